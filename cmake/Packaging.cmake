# `cpack` in a build folder makes the Debian package of the desktop program from what the
# install rules lay out; in the Windows build it makes the zip a Windows user unpacks:
# quorrel-cli.exe with the README beside it. The package is made from the programs already
# built: installing never builds everything first (the test suites are not part of it).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_PACKAGE_NAME quorrel)
set(CPACK_PACKAGE_VENDOR "Quorrel")
set(CPACK_PACKAGE_CONTACT "Quorrel <support@quorrel.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Glimmerhob assistant: shows the best move, or plays it")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorrel reads the Glimmerhob puzzle game from the screen of a web browser, finds the\n"
    "best triple and shows it as a hint or plays it with the mouse, clicking through the\n"
    "game's end and message screens.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.quorrel.net/")
# The shared libraries the programs link decide the dependencies (dpkg-shlibdeps); Qt's X11,
# sound and TLS plugins come with the libraries that load them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
