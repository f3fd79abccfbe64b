# What the Windows cross build needs beyond the toolchain: GoogleTest compiled for mingw from
# Debian's sources, the header-only libraries without the host's include folder, and test
# programs run through Wine in a prefix of the build's own.

# Debian's CMake configs of the header-only libraries add -isystem /usr/include, which would
# put glibc's headers before mingw's. Their headers are copied into a folder of their own.
set(QUORREL_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(COPY /usr/include/nlohmann /usr/include/CLI DESTINATION ${QUORREL_HOST_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json CLI11::CLI11 PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${QUORREL_HOST_HEADERS}
  INTERFACE_INCLUDE_DIRECTORIES ${QUORREL_HOST_HEADERS})
set(STB_INCLUDE_DIR /usr/include/stb) # stb's own folder: only its headers

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM) # makes GTest::*

# Wine keeps its prefix inside the build folder, never in the user's ~/.wine; it is made once,
# quietly, without asking to install Mono or Gecko (nothing here needs them).
set(QUORREL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
find_program(QUORREL_WINE wine REQUIRED)
set(QUORREL_WINE_ENV WINEPREFIX=${QUORREL_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
if(NOT EXISTS ${QUORREL_WINEPREFIX}/system.reg)
  message(STATUS "Making the Wine prefix ${QUORREL_WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${QUORREL_WINE_ENV} ${QUORREL_WINE} wineboot -i
                  OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${QUORREL_WINE_ENV} wineserver -w)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${QUORREL_WINE_ENV} ${QUORREL_WINE})
