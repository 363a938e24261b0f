# Pictures: every assets/art/NAME.svg becomes NAME.png, NAME@2x.png and NAME@4x.png in
# BW_ASSET_DIR, rendered by rsvg-convert at zoom 1, 2 and 4 of the size written on the SVG's root.
# The crack overlay is the one JPEG the game loads: crackoverlay.svg becomes crackoverlay.jpg
# (+@2x, @4x), flattened on black so that its "screen" blend leaves the uncracked parts untouched.
#
# Include after BW_ASSET_DIR is set. Targets:
#   art            (ALL) every picture, rebuilt only when its own SVG changes
#   contact-sheet  ${CMAKE_BINARY_DIR}/contact-sheet.png, the whole 1x set on the paper colour with names

if(NOT DEFINED BW_ASSET_DIR OR BW_ASSET_DIR STREQUAL "")
  message(FATAL_ERROR "art.cmake: set BW_ASSET_DIR (the folder the game loads its assets from) before including it.")
endif()

find_program(BW_RSVG_CONVERT rsvg-convert)
if(NOT BW_RSVG_CONVERT)
  message(FATAL_ERROR
    "rsvg-convert was not found; it renders the game's pictures from assets/art/*.svg. "
    "Install the Debian package librsvg2-bin (apt-get install librsvg2-bin).")
endif()

# Names of pictures the game loads as JPEG instead of PNG: opaque ones that JPEG keeps without visible
# loss, at quality 92 unless BW_ART_JPEG_QUALITY_<name> says otherwise. The backdrop, which every
# screen and the first above all downloads, is a soft texture: at quality 85 (colour at half
# resolution) its @4x file is 60 KB against 1.28 MB as PNG, 49 dB PSNR.
set(BW_ART_JPEG_NAMES crackoverlay background)
set(BW_ART_JPEG_QUALITY_background 85)

file(GLOB BW_ART_SVGS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/art/*.svg")
list(SORT BW_ART_SVGS)
if(NOT BW_ART_SVGS)
  message(WARNING "No pictures found in ${CMAKE_SOURCE_DIR}/assets/art (*.svg); the game will miss its art.")
endif()

set(BW_ART_NEEDS_IM_CONVERT OFF)
foreach(_svg IN LISTS BW_ART_SVGS)
  get_filename_component(_name "${_svg}" NAME_WLE)
  if(_name IN_LIST BW_ART_JPEG_NAMES)
    set(BW_ART_NEEDS_IM_CONVERT ON)
  endif()
endforeach()
if(BW_ART_NEEDS_IM_CONVERT)
  find_program(BW_IM_CONVERT NAMES convert convert-im6.q16)
  if(NOT BW_IM_CONVERT)
    message(FATAL_ERROR
      "ImageMagick's convert was not found; it turns crackoverlay into the JPEG the game loads. "
      "Install the Debian package imagemagick (apt-get install imagemagick).")
  endif()
endif()

# Catch the usual slips at configure time, with the file named, instead of a wrongly sized picture at run time.
function(bw_art_check_svg svg)
  file(READ "${svg}" _text)
  string(REGEX MATCH "<svg[^>]*>" _root "${_text}")
  if(_root STREQUAL "")
    message(FATAL_ERROR "${svg}: no <svg> root element found.")
  endif()
  foreach(_attr width height viewBox)
    if(NOT _root MATCHES "[ \t\r\n]${_attr}=[\"'][^\"']+[\"']")
      message(FATAL_ERROR
        "${svg}: the <svg> root has no ${_attr}=\"...\". Every picture needs width, height and "
        "viewBox=\"0 0 W H\" set to the size at which the game draws it.")
    endif()
  endforeach()
  if(_text MATCHES "<image[ \t\r\n>]")
    message(FATAL_ERROR "${svg}: uses <image>. Pictures are plain vector drawings with no embedded or linked images.")
  endif()
  if(_text MATCHES "(xlink:)?href=[\"'](https?:|file:|data:|[^#\"'])")
    message(FATAL_ERROR "${svg}: has an external reference (href to something other than #id). Pictures must stand alone.")
  endif()
endfunction()

set(BW_ART_OUTPUTS "")
set(BW_ART_1X_OUTPUTS "")
set(_bw_art_tmp "${CMAKE_BINARY_DIR}/art-tmp")

foreach(_svg IN LISTS BW_ART_SVGS)
  bw_art_check_svg("${_svg}")
  get_filename_component(_name "${_svg}" NAME_WLE)
  file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_svg}")

  if(_name IN_LIST BW_ART_JPEG_NAMES)
    set(_quality 92)
    if(DEFINED BW_ART_JPEG_QUALITY_${_name})
      set(_quality ${BW_ART_JPEG_QUALITY_${_name}})
    endif()
    set(_outs "")
    set(_cmds "")
    foreach(_zoom 1 2 4)
      if(_zoom EQUAL 1)
        set(_suffix "")
      else()
        set(_suffix "@${_zoom}x")
      endif()
      set(_png "${_bw_art_tmp}/${_name}${_suffix}.png")
      set(_jpg "${BW_ASSET_DIR}/${_name}${_suffix}.jpg")
      list(APPEND _outs "${_jpg}")
      list(APPEND _cmds
        COMMAND "${BW_RSVG_CONVERT}" -z ${_zoom} -f png -o "${_png}" "${_svg}"
        COMMAND "${BW_IM_CONVERT}" "${_png}" -background black -alpha remove -alpha off -quality ${_quality} "${_jpg}")
    endforeach()
    add_custom_command(
      OUTPUT ${_outs}
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${BW_ASSET_DIR}" "${_bw_art_tmp}"
      ${_cmds}
      DEPENDS "${_svg}"
      COMMENT "Rendering picture ${_rel} (JPEG)"
      VERBATIM)
    list(GET _outs 0 _one)
  else()
    set(_one "${BW_ASSET_DIR}/${_name}.png")
    set(_two "${BW_ASSET_DIR}/${_name}@2x.png")
    set(_four "${BW_ASSET_DIR}/${_name}@4x.png")
    set(_outs "${_one}" "${_two}" "${_four}")
    add_custom_command(
      OUTPUT ${_outs}
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${BW_ASSET_DIR}"
      COMMAND "${BW_RSVG_CONVERT}" -z 1 -f png -o "${_one}" "${_svg}"
      COMMAND "${BW_RSVG_CONVERT}" -z 2 -f png -o "${_two}" "${_svg}"
      COMMAND "${BW_RSVG_CONVERT}" -z 4 -f png -o "${_four}" "${_svg}"
      DEPENDS "${_svg}"
      COMMENT "Rendering picture ${_rel}"
      VERBATIM)
  endif()
  list(APPEND BW_ART_OUTPUTS ${_outs})
  list(APPEND BW_ART_1X_OUTPUTS "${_one}")
endforeach()

add_custom_target(art ALL DEPENDS ${BW_ART_OUTPUTS})

# Review sheet. Only built on request (cmake --build <dir> --target contact-sheet).
set(BW_CONTACT_SHEET "${CMAKE_BINARY_DIR}/contact-sheet.png")
set(BW_CONTACT_SHEET_LIST "${CMAKE_BINARY_DIR}/contact-sheet.txt")
string(REPLACE ";" "\n" _bw_sheet_lines "${BW_ART_1X_OUTPUTS}")
file(GENERATE OUTPUT "${BW_CONTACT_SHEET_LIST}" CONTENT "${_bw_sheet_lines}\n")
add_custom_command(
  OUTPUT "${BW_CONTACT_SHEET}"
  COMMAND sh "${CMAKE_SOURCE_DIR}/tools/contact_sheet.sh" "${BW_CONTACT_SHEET}" "${BW_CONTACT_SHEET_LIST}"
  DEPENDS ${BW_ART_1X_OUTPUTS} "${BW_CONTACT_SHEET_LIST}" "${CMAKE_SOURCE_DIR}/tools/contact_sheet.sh"
  COMMENT "Making the picture contact sheet ${BW_CONTACT_SHEET}"
  VERBATIM)
add_custom_target(contact-sheet DEPENDS "${BW_CONTACT_SHEET}")
