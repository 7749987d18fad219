# Fuzz targets. One call per target:
#
#   ks_add_fuzz_target(<name> LABEL <label> SOURCES ... LIBS ... [DEPENDS ...] [CORPUS <folder>]
#                      [RUNS <n>] [COST <seconds>])
#
# The sources define LLVMFuzzerTestOneInput and check their property there (a failed check aborts).
# CORPUS is the committed seed corpus (default <folder>/fuzz/corpus/<name>); it also keeps every
# input that once failed. RUNS is the number of inputs of the CTest run (default 200000). DEPENDS
# names targets that must be built before the target runs (a module it loads). COST: about how many
# seconds the run takes on an idle machine; CTest starts the longest runs first, so that the preset
# ends with its longest run rather than after it.
#
# Preset "fuzz" (KS_FUZZ): clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer;
# the CTest entry "<name>" (label "fuzz") runs the target with a fixed seed. New inputs go into
# build-fuzz/fuzz/work/<name>/corpus and findings into build-fuzz/fuzz/work/<name>/, never into the source tree.
# Other presets: the same sources make the replayer "<name>_replay", whose CTest entry
# "<name>.Replay" (label <label>) runs every file of the corpus through the same checks.
set(KS_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../fuzz/FuzzReplay.cpp)

# The targets' private folders lie in memory where the machine has a tmpfs: the ini and XML
# targets replace files, and the flush of each on a disk took most of their runs.
set(KS_FUZZ_TMPDIR "")
if(IS_DIRECTORY /dev/shm)
  set(KS_FUZZ_TMPDIR /dev/shm)
endif()

function(ks_add_fuzz_target name)
  cmake_parse_arguments(A "" "LABEL;CORPUS;RUNS;COST" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  if(NOT A_RUNS)
    set(A_RUNS 200000)
  endif()
  if(NOT A_COST)
    set(A_COST 0)
  endif()
  if(NOT EXISTS ${A_CORPUS})
    message(FATAL_ERROR "${name}: the seed corpus ${A_CORPUS} is missing")
  endif()
  set(work ${CMAKE_BINARY_DIR}/fuzz/work/${name})
  if(KS_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz ${name})
    if(A_DEPENDS)
      add_dependencies(${name} ${A_DEPENDS})
    endif()
    # Each run starts from the committed corpus alone, so that the fixed seed gives the same run.
    add_test(NAME ${name}.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${work})
    set_tests_properties(${name}.clean PROPERTIES LABELS fuzz FIXTURES_SETUP ${name}.work)
    add_test(NAME ${name}
      COMMAND $<TARGET_FILE:${name}> -runs=${A_RUNS} -seed=1 -create_missing_dirs=1
              -artifact_prefix=${work}/ -print_final_stats=1 ${work}/corpus ${A_CORPUS})
    set(tmp ${work})
    if(KS_FUZZ_TMPDIR)
      set(tmp ${KS_FUZZ_TMPDIR})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS fuzz FIXTURES_REQUIRED ${name}.work
      ENVIRONMENT "TMPDIR=${tmp}" COST ${A_COST})
  else()
    add_executable(${name}_replay ${A_SOURCES} ${KS_FUZZ_REPLAY_MAIN})
    target_link_libraries(${name}_replay PRIVATE ${A_LIBS})
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KS_TEST_OUTPUT_DIRECTORY})
    if(A_DEPENDS)
      add_dependencies(${name}_replay ${A_DEPENDS})
    endif()
    add_test(NAME ${name}.Replay COMMAND $<TARGET_FILE:${name}_replay> ${A_CORPUS})
    set_tests_properties(${name}.Replay PROPERTIES LABELS ${A_LABEL} ENVIRONMENT "TMPDIR=${work}")
    file(MAKE_DIRECTORY ${work})
  endif()
endfunction()
