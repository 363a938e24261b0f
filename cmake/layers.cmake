# The layers of the tree, lowest first, and what each folder may include: itself and the folders named
# in its entry, all of them below it. The build holds this order: each folder's sources are compiled
# with an include root of their own, a folder of the build holding one link for each folder they may
# include (include-roots/<folder>/<seen> -> the source's <seen>/), so an include from above fails to
# compile; tests/layers_test.sh checks that it does, and tests/include_graph_test.py that no file names
# a folder its layer may not see. Both builds (this desktop one and cmake/web.cmake) take it.
#
#   engine                      the 2D platform, nothing of this game
#   shell                       the switcher, the layout, build settings, script play hooks
#   store, audio, run           the settings store; sound; the run state and its rules (run sees store, audio)
#   toolkit                     the game's own widgets, panels and the HUD
#   services                    the outside services' managers (their panels are the toolkit's)
#   scenes                      the screens and the questions
#   app                         start-up, the automation driver, the script runner
#   server                      the online service (its own program): the engine's replay reader, no game
set(BW_LAYER_engine engine)
set(BW_LAYER_shell engine shell)
set(BW_LAYER_store engine shell store)
set(BW_LAYER_audio engine shell audio)
set(BW_LAYER_run engine shell store audio run)
set(BW_LAYER_toolkit engine shell store audio run toolkit)
set(BW_LAYER_services engine shell store audio run toolkit services)
set(BW_LAYER_scenes engine shell store audio run toolkit services scenes)
set(BW_LAYER_app engine shell store audio run toolkit services scenes app)
set(BW_LAYER_server engine server)
set(BW_LAYERS engine shell store audio run toolkit services scenes app server)

# One header of each folder, for the test that a folder reaches what it may and nothing more.
set(BW_LAYER_HEADER_engine engine/Api.h)
set(BW_LAYER_HEADER_shell shell/SceneSwitcher.h)
set(BW_LAYER_HEADER_store store/Settings.h)
set(BW_LAYER_HEADER_audio audio/SoundManager.h)
set(BW_LAYER_HEADER_run run/GameTracker.h)
set(BW_LAYER_HEADER_toolkit toolkit/Buttons.h)
set(BW_LAYER_HEADER_services services/AdManager.h)
set(BW_LAYER_HEADER_scenes scenes/questions/Question.h)
set(BW_LAYER_HEADER_app app/Script.h)
set(BW_LAYER_HEADER_server server/RunStore.h)

# include-roots/<folder>, made at configure time (the links of an earlier configure removed first, the
# links only); BW_INCLUDE_ROOT_<folder> names it.
foreach(layer ${BW_LAYERS})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${layer})
  file(MAKE_DIRECTORY ${root})
  file(GLOB old LIST_DIRECTORIES true ${root}/*)
  foreach(link ${old})
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
  endforeach()
  foreach(seen ${BW_LAYER_${layer}})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${root}/${seen} SYMBOLIC)
  endforeach()
  set(BW_INCLUDE_ROOT_${layer} ${root})
endforeach()

# Every source of the game's folders and of app/ is compiled with its own folder's root.
function(bw_use_layer_roots)
  foreach(layer ${BW_LAYERS})
    if(layer STREQUAL "engine")
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cpp)
    if(sources)
      set_source_files_properties(${sources} PROPERTIES INCLUDE_DIRECTORIES ${BW_INCLUDE_ROOT_${layer}})
    endif()
  endforeach()
endfunction()
