# The window's icon: assets/icon/brainwarp3.svg rendered at 256 x 256 into BW_ASSET_DIR/icon.png, which
# the engine sets on the window (the desktop entry uses the SVG itself).
set(BW_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/icon/brainwarp3.svg)
set(BW_ICON_PNG ${BW_ASSET_DIR}/icon.png)
find_program(BW_ICON_RSVG rsvg-convert REQUIRED)
add_custom_command(OUTPUT ${BW_ICON_PNG}
  COMMAND ${BW_ICON_RSVG} -w 256 -h 256 -o ${BW_ICON_PNG} ${BW_ICON_SVG}
  DEPENDS ${BW_ICON_SVG} COMMENT "Rendering the window icon")
add_custom_target(icon ALL DEPENDS ${BW_ICON_PNG})
