# Helpers shared by every folder of the suite.

# ks_glob_sources(<var> <dir>): the .cpp files directly in <dir>, re-globbed when files come or go.
# A folder that is not there is an error: a deleted folder must not build as nothing.
function(ks_glob_sources var dir)
  if(NOT IS_DIRECTORY ${dir})
    message(FATAL_ERROR "ks_glob_sources: the folder ${dir} does not exist")
  endif()
  file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# ks_add_library(<name> [STATIC] SOURCES ... LIBS ...): a library of the suite, shared unless
# STATIC. A library without sources is an error, never an empty library.
function(ks_add_library name)
  cmake_parse_arguments(A "STATIC" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    message(FATAL_ERROR "ks_add_library: the library ${name} has no sources")
  endif()
  set(kind SHARED)
  if(A_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# ks_add_test_suite(<name> LABEL <label> [FILTER <gtest filter>] SOURCES ... LIBS ...): one
# GoogleTest program whose tests are registered one by one with CTest (so each test runs in a
# process of its own). FILTER keeps tests out of the registration ("-Inner.*"): those that only
# one of the program's own tests runs, in a setting it makes for them.
function(ks_add_test_suite name)
  cmake_parse_arguments(A "" "LABEL;FILTER" "SOURCES;LIBS" ${ARGN})
  if(KS_FUZZ)
    return()
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "ks_add_test_suite: the test program ${name} has no sources")
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KS_TEST_OUTPUT_DIRECTORY})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${A_LIBS})
  set(filter)
  if(A_FILTER)
    set(filter TEST_FILTER "${A_FILTER}")
  endif()
  gtest_discover_tests(${name}
    ${filter}
    PROPERTIES LABELS "${A_LABEL}"
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST)
endfunction()
