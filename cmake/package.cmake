# The Debian package: `make package` (or `cpack -G DEB` in the build folder) turns the install rules
# (the game and its built assets under lib/brainwarp3, the launcher link in bin, the desktop entry and
# the icon) into build/brainwarp3_VERSION_ARCH.deb. The font is bundled with the assets (Comfortaa
# Bold, SIL Open Font License); the libraries come from Debian, found by dpkg-shlibdeps, plus libcurl,
# which the game opens only when its first transfer starts.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "brainwarp3")
set(CPACK_PACKAGE_VENDOR "Norvane Games")
set(CPACK_PACKAGE_CONTACT "Norvane Games <games@norvanegames.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fifty trick questions against the clock")
set(CPACK_PACKAGE_DESCRIPTION
    "Brainwarp 3 is a trick-question game: fifty puzzles in a fixed order, a clock and ten lives. The obvious answer is usually the wrong one.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl4t64")
# Fast to build and to unpack; the pictures are PNGs already.
set(CPACK_DEBIAN_COMPRESSION_TYPE "gzip")
set(CPACK_STRIP_FILES ON)
# The font's licence goes with it.
set(BW_FONT_COPYRIGHT /usr/share/doc/fonts-comfortaa/copyright)
if(EXISTS ${BW_FONT_COPYRIGHT})
  install(FILES ${BW_FONT_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright.comfortaa)
endif()
include(CPack)
