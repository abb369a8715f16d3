# Where every program is slow to start (the sanitizers' runtime, 32-bit
# emulation), a fifth of a second goes to starting a test program before its
# first case runs: a test program's cases then run in a few shards, each one
# process (GoogleTest's sharding), instead of one process per case. In the
# 64-bit Release build every case still runs in a process of its own.
if(GLIMMO_SANITIZE OR GLIMMO_M32)
  set(GLIMMO_TEST_SHARDS 4)
else()
  set(GLIMMO_TEST_SHARDS 0)
endif()

# glimmo_discover_tests(TARGET [FILTER gtest-filter] [PROPERTIES props...])
# Every case of a GoogleTest executable (those FILTER matches) as a CTest test
# of its own. A case's name is its suite, test and parameter's name or index,
# never its parameter's bytes, which hold addresses that change from run to run.
function(glimmo_discover_tests target)
  cmake_parse_arguments(ARG "" "FILTER" "PROPERTIES" ${ARGN})
  set(filter)
  if(ARG_FILTER)
    set(filter TEST_FILTER ${ARG_FILTER})
  endif()
  gtest_discover_tests(${target} ${filter} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120
    PROPERTIES ${ARG_PROPERTIES})
endfunction()

# glimmo_add_test(NAME SOURCES... [LIBS libs...] [PROPERTIES props...]
#                 [SHARDS n] [FILTER gtest-filter])
# One GoogleTest executable; every test case becomes a CTest test, or, where
# test programs are slow to start, each of its shards does: 4, or SHARDS for a
# program of long cases, whose shards then start first (COST). The test code
# itself is compiled without optimisation in every configuration, which halves
# its compile time; the libraries and programs under test keep their
# configuration's flags. FILTER keeps to the cases it matches.
function(glimmo_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS;FILTER" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main glimmo_warnings)
  if(GLIMMO_TEST_SHARDS EQUAL 0)
    glimmo_discover_tests(${name} FILTER "${ARG_FILTER}" PROPERTIES ${ARG_PROPERTIES})
    return()
  endif()
  set(shards ${GLIMMO_TEST_SHARDS})
  set(cost 0)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
    set(cost 10)
  endif()
  # A case's time limit does not fit a shard of cases: a shard has the test
  # command's own (ctest --timeout), and a case that hangs still fails it.
  set(shard_properties ${ARG_PROPERTIES})
  list(FIND shard_properties TIMEOUT at)
  if(at GREATER -1)
    list(REMOVE_AT shard_properties ${at})
    list(REMOVE_AT shard_properties ${at})
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(test ${name}.shard-${index})
    # An executable target as the command: CTest runs it through the
    # configuration's emulator, if it has one.
    add_test(NAME ${test} COMMAND ${name})
    if(shard_properties)
      set_tests_properties(${test} PROPERTIES ${shard_properties})
    endif()
    set(environment "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    if(ARG_FILTER)
      list(APPEND environment "GTEST_FILTER=${ARG_FILTER}")
    endif()
    set_tests_properties(${test} PROPERTIES COST ${cost} ENVIRONMENT "${environment}")
  endforeach()
endfunction()
