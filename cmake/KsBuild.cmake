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

# ks_add_test_suite(<name> LABEL <label> [FILTER <gtest filter>] [COST <n>] [LONGEST <gtest filter>]
#                   [LOCK <resource>] SOURCES ... LIBS ...):
# one GoogleTest program whose tests are registered one by one with CTest (so each test runs in a
# process of its own). FILTER keeps tests out of the registration ("-Inner.*"): those that only
# one of the program's own tests runs, in a setting it makes for them. COST: tests that run for
# long, which CTest then starts first, beside the rest. LONGEST: the program's tests that run
# longest of the whole suite (a positive filter, none of them kept out by FILTER); CTest starts
# them before any other, so that a run does not end waiting on one of them started late. LOCK:
# something the program's tests share with other tests that only one may use at a time.
set(KS_LONGEST_TEST_COST 1000)
function(ks_add_test_suite name)
  cmake_parse_arguments(A "" "LABEL;FILTER;COST;LONGEST;LOCK" "SOURCES;LIBS" ${ARGN})
  if(KS_FUZZ)
    return()
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "ks_add_test_suite: the test program ${name} has no sources")
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KS_TEST_OUTPUT_DIRECTORY})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${A_LIBS})
  # Tests that share something only one may use at a time (a virtual display) wait for each other.
  set(lock)
  if(A_LOCK)
    set(lock RESOURCE_LOCK ${A_LOCK})
  endif()
  if(A_LONGEST)
    gtest_discover_tests(${name}
      TEST_FILTER "${A_LONGEST}"
      PROPERTIES LABELS "${A_LABEL}" COST ${KS_LONGEST_TEST_COST} ${lock}
      DISCOVERY_TIMEOUT 120
      DISCOVERY_MODE PRE_TEST)
    # The rest: the filter's exclusions and the longest tests.
    if(A_FILTER MATCHES "-")
      set(A_FILTER "${A_FILTER}:${A_LONGEST}")
    else()
      set(A_FILTER "${A_FILTER}-${A_LONGEST}")
    endif()
  endif()
  set(filter)
  if(A_FILTER)
    set(filter TEST_FILTER "${A_FILTER}")
  endif()
  set(cost)
  if(A_COST)
    set(cost COST ${A_COST})
  endif()
  gtest_discover_tests(${name}
    ${filter}
    PROPERTIES LABELS "${A_LABEL}" ${cost} ${lock}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST)
endfunction()

# ks_use_test_locale(<test program>): the program's tests may set a locale with a decimal comma
# (de_DE.UTF-8, found through LOCPATH=KS_TEST_LOCALES), to check that numbers ignore the process
# locale. The machines have no locales installed: the build makes this one from the Debian
# locale sources into its own folder, once for every program that uses it.
function(ks_use_test_locale target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(test_locales ${CMAKE_BINARY_DIR}/locale)
  if(NOT TARGET ks_test_locale)
    find_program(KS_LOCALEDEF localedef REQUIRED)
    add_custom_command(OUTPUT ${test_locales}/de_DE.UTF-8/LC_NUMERIC
      COMMAND ${KS_LOCALEDEF} -c -i de_DE -f UTF-8 ${test_locales}/de_DE.UTF-8
      COMMENT "Making the test locale de_DE.UTF-8")
    add_custom_target(ks_test_locale DEPENDS ${test_locales}/de_DE.UTF-8/LC_NUMERIC)
  endif()
  add_dependencies(${target} ks_test_locale)
  target_compile_definitions(${target} PRIVATE KS_TEST_LOCALES="${test_locales}")
endfunction()
