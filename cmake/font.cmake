# The game's one font: Comfortaa Bold from Debian's fonts-comfortaa, copied into the build.
set(BW_FONT_SOURCE /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
if(NOT EXISTS ${BW_FONT_SOURCE})
  message(FATAL_ERROR "The game's font is missing: install the Debian package fonts-comfortaa (make deps does).")
endif()
set(BW_FONT_FILE ${BW_ASSET_DIR}/fonts/Comfortaa-Bold.ttf)
add_custom_command(OUTPUT ${BW_FONT_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BW_ASSET_DIR}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy ${BW_FONT_SOURCE} ${BW_FONT_FILE}
  DEPENDS ${BW_FONT_SOURCE} COMMENT "Copying the font")
add_custom_target(font ALL DEPENDS ${BW_FONT_FILE})

# A second copy of the font is built into the game itself, so that texts still show when the copied
# file is missing or damaged.
set(BW_BUILTIN_FONT ${CMAKE_BINARY_DIR}/generated/BuiltinFont.cpp)
add_custom_command(OUTPUT ${BW_BUILTIN_FONT}
  COMMAND ${CMAKE_COMMAND} -DFONT=${BW_FONT_SOURCE} -DOUT=${BW_BUILTIN_FONT} -P ${CMAKE_SOURCE_DIR}/cmake/embed_font.cmake
  DEPENDS ${BW_FONT_SOURCE} ${CMAKE_SOURCE_DIR}/cmake/embed_font.cmake COMMENT "Building the font into the game")
