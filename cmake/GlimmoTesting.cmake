# glimmo_add_test(NAME SOURCES... [LIBS libs...])
# One GoogleTest executable; every test case becomes a CTest test. The test code
# itself is compiled without optimisation in every configuration, which halves
# its compile time; the libraries and programs under test keep their
# configuration's flags.
function(glimmo_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main glimmo_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${ARG_PROPERTIES})
endfunction()
