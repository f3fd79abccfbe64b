# One sanitizer set for the whole build, so every library and test agrees.
if(QUORREL_SANITIZE)
  add_compile_options(-fsanitize=${QUORREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUORREL_SANITIZE})
endif()

# With fuzzers on, every library carries coverage instrumentation, so the fuzzers see into
# the parsers they drive. The sanitizer runtime supplies the coverage hooks to the programs
# that are not fuzzers, so this needs a sanitizer build.
if(QUORREL_FUZZ AND QUORREL_SANITIZE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(QUORREL_FUZZ_SECONDS 15 CACHE STRING "How long each fuzzer runs inside the test suite")

# quorrel_fuzzer(name source libs...): a libFuzzer target under clang, run briefly by ctest
# over its seed folder fuzz/corpus/<name>; with other compilers a replay driver feeds it the
# seed files, so the target still builds and runs.
function(quorrel_fuzzer name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  if(QUORREL_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/corpus-${name})
    file(MAKE_DIRECTORY ${work})
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${QUORREL_FUZZ_SECONDS} -rss_limit_mb=2048 -malloc_limit_mb=512
                     -print_final_stats=1 ${work} ${seeds})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME fuzz.${name} COMMAND ${name} ${seeds})
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
