# The web build: the game compiled to WebAssembly with emscripten (tools/web-build drives it).
#
# The libraries come from BW_WEB_SYSROOT, where tools/web-deps built them from Debian's sources. The
# pictures, sounds and font are the native build's (they are made by host tools); tools/web-build
# packs them beside the output. emcc emits only brainwarp3.js and brainwarp3.wasm: the page, the
# manifest and the service worker are our own files in web/.
if(NOT BW_WEB_SYSROOT)
  message(FATAL_ERROR "web.cmake: set BW_WEB_SYSROOT to the folder tools/web-deps filled")
endif()

add_library(bw_web_libs INTERFACE)
foreach(lib SDL2_image SDL2_ttf freetype SDL2_mixer SDL2 box2d sqlite3)
  set(path ${BW_WEB_SYSROOT}/lib/lib${lib}.a)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "web.cmake: ${path} is missing (tools/web-deps builds it)")
  endif()
  target_link_libraries(bw_web_libs INTERFACE ${path})
endforeach()
target_include_directories(bw_web_libs INTERFACE ${BW_WEB_SYSROOT}/include ${BW_WEB_SYSROOT}/include/SDL2)

# The parts of the native build's set-up that make sources: the font's copy and the outside services'
# settings. The packed assets come from the native build (tools/web-build).
set(BW_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)
include(cmake/font.cmake)
# A web build goes online when the game's own service serves its page (server/Site.cpp says so in a
# header of the page's files), and stays on the device's boards on any other host.
if(NOT DEFINED CACHE{BW_ONLINE_SERVER})
  set(BW_ONLINE_SERVER page CACHE STRING "Build setting (service)")
endif()
include(cmake/build_settings.cmake)

include(cmake/sources.cmake)
# Each layer sees only itself and those below it, as in the desktop build.
include(cmake/layers.cmake)

# What SDL's own JavaScript calls in the page (its audio resumes itself on a gesture; its callbacks go
# through dynCall); emscripten's SDL port asks for the same.
set(BW_WEB_SDL_JS_NEEDS ${CMAKE_SOURCE_DIR}/cmake/web-sdl-js-needs.json)

# The font comes in the first package (assets-common), which the page loads before the game starts:
# the program carries no second copy (135 KB), so the built-in font is an empty one here.
set(BW_WEB_NO_BUILTIN_FONT ${CMAKE_BINARY_DIR}/generated/NoBuiltinFont.cpp)
file(WRITE ${BW_WEB_NO_BUILTIN_FONT}.new
  "// Made by cmake/web.cmake: the web build's font is its font file, in its first package.\n"
  "#include \"engine/display/BuiltinFont.h\"\n"
  "namespace eng {\nFontBytes builtinFont() { return {}; }\n}  // namespace eng\n")
configure_file(${BW_WEB_NO_BUILTIN_FONT}.new ${BW_WEB_NO_BUILTIN_FONT} COPYONLY)

# Built for size: a phone downloads the whole program before its first screen (at -O2 the game's code
# is 45 KB more with Brotli, for no fewer slow frames at 4x CPU throttling: tools/web-bench). The
# libraries are built at -Oz too (tools/web-deps).
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
# The game uses exceptions (a script's failures, errors caught where each event is dispatched).
set(BW_WEB_FLAGS -fexceptions)
add_executable(brainwarp3 ${BW_ENGINE_SOURCES} ${BW_GAME_SOURCES} ${BW_APP_SOURCES} ${BW_WEB_NO_BUILTIN_FONT})
# nlohmann-json and utfcpp (header-only, Debian's nlohmann-json3-dev and libutfcpp-dev) through a folder
# of their own: the host's /usr/include as a whole must not reach the WebAssembly build.
set(BW_WEB_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${BW_WEB_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${BW_WEB_JSON_INCLUDE}/nlohmann SYMBOLIC)
file(CREATE_LINK /usr/include/utf8cpp ${BW_WEB_JSON_INCLUDE}/utf8cpp SYMBOLIC)
# Every source sees the engine; a game or app/ source also its own folder's root (bw_use_layer_roots).
target_include_directories(brainwarp3 PRIVATE ${BW_INCLUDE_ROOT_engine} ${BW_GENERATED_DIR} ${BW_WEB_JSON_INCLUDE})
bw_use_layer_roots()
target_compile_options(brainwarp3 PRIVATE ${BW_WEB_FLAGS} -Wall -Wextra -Wno-missing-field-initializers)
target_compile_definitions(brainwarp3 PRIVATE BW_VERSION="${PROJECT_VERSION}")
target_link_libraries(brainwarp3 PRIVATE bw_web_libs)
set(BW_WEB_JS_LIBRARY ${CMAKE_SOURCE_DIR}/engine/platform/web/library_brainwarp.js)
target_link_options(brainwarp3 PRIVATE ${BW_WEB_FLAGS} -Oz
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s INITIAL_MEMORY=67108864"
  "SHELL:-s TOTAL_STACK=1048576"
  "SHELL:-s MIN_WEBGL_VERSION=1"
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${BW_WEB_SDL_JS_NEEDS}"
  "SHELL:-s EXIT_RUNTIME=0"
  "SHELL:-s FORCE_FILESYSTEM=1"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','callMain','ccall','addRunDependency','removeRunDependency','allocateUTF8']"
  "SHELL:-s INVOKE_RUN=0"
  # A script's input goes out to the browser and waits for it to come back (asyncify): only the calls
  # on the way from main to that wait are instrumented for it, so the game's frames pay nothing. The
  # calls between them may go through emscripten's exception trampolines (invoke_*).
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_IMPORTS=@${CMAKE_SOURCE_DIR}/cmake/web-asyncify-imports.json"
  "SHELL:-s ASYNCIFY_ONLY=@${CMAKE_SOURCE_DIR}/cmake/web-asyncify-only.json"
  "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
  "SHELL:--js-library ${BW_WEB_JS_LIBRARY}")
set_target_properties(brainwarp3 PROPERTIES LINK_DEPENDS ${BW_WEB_JS_LIBRARY} SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The floor the start-up is measured against: the same SDL libraries, one frame, in the same page.
add_executable(bare_sdl ${CMAKE_SOURCE_DIR}/tools/bare_sdl.cpp)
target_link_libraries(bare_sdl PRIVATE bw_web_libs)
target_link_options(bare_sdl PRIVATE "SHELL:-s ENVIRONMENT=web" "SHELL:-s EXIT_RUNTIME=0"
                    "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${BW_WEB_SDL_JS_NEEDS}")
set_target_properties(bare_sdl PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
