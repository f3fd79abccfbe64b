# Man pages made by help2man from the programs' own --help, so a page never drifts from the
# program it describes. quorrel-cli's page also carries every command's own --help, gathered
# from the built tool by docs/man/commands-h2m.sh. The pages are part of `all` and are
# installed into share/man/man1, and so into the Debian package.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(WARNING "help2man not found: no man pages (scripts/lib/deps.sh installs it)")
  return()
endif()

set(QUORREL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(QUORREL_MAN_SOURCE ${CMAKE_SOURCE_DIR}/docs/man)

# quorrel_man_page(PROGRAM NAME_LINE [COMMANDS command...]): PROGRAM.1 from PROGRAM --help and
# docs/man/PROGRAM.h2m; with COMMANDS, the synopsis, description and a COMMANDS section come
# from the program's and each command's --help.
function(quorrel_man_page program name)
  cmake_parse_arguments(PARSE_ARGV 2 MAN "" "" "COMMANDS")
  set(page ${QUORREL_MAN_DIR}/${program}.1)
  set(static ${QUORREL_MAN_SOURCE}/${program}.h2m)
  # The programs run without a display and with no desktop chosen, as from a shell without X,
  # so the page never depends on where the build ran.
  set(no_desktop --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QUORREL_DESKTOP)
  set(includes)
  set(generate)
  set(depends ${program} ${static})
  if(MAN_COMMANDS)
    set(generated ${QUORREL_MAN_DIR}/${program}-commands.h2m)
    set(generate COMMAND ${CMAKE_COMMAND} -E env ${no_desktop}
                         bash ${QUORREL_MAN_SOURCE}/commands-h2m.sh $<TARGET_FILE:${program}>
                         ${generated} ${MAN_COMMANDS})
    # First: it replaces the description that the static file then adds to.
    list(APPEND includes --include=${generated})
    list(APPEND depends ${QUORREL_MAN_SOURCE}/commands-h2m.sh)
  endif()
  list(APPEND includes --include=${static})
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORREL_MAN_DIR}
    ${generate}
    COMMAND ${CMAKE_COMMAND} -E env ${no_desktop} ${HELP2MAN_EXECUTABLE} --no-info --section=1 --name=${name}
            --version-string=${PROJECT_VERSION} --source=Quorrel --manual=Quorrel
            ${includes} --output=${page} $<TARGET_FILE:${program}>
    DEPENDS ${depends}
    COMMENT "Man page ${program}.1"
    VERBATIM)
  add_custom_target(${program}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION share/man/man1)
endfunction()

quorrel_man_page(quorrel-cli "read and play Glimmerhob from picture files or the screen"
                 COMMANDS board window text windows capture play)
if(WITH_QT)
  quorrel_man_page(quorrel "Glimmerhob assistant: shows the best move, or plays it")
endif()
