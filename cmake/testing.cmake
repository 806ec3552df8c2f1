# Test tiers: unit (GoogleTest), e2e (pytest over the built programs), fuzz (libFuzzer).
# Helpers: qv_add_unit_test, qv_add_e2e, qv_add_fuzz.
set(QV_TESTS OFF)
if(NOT QV_RELEASE32_ONLY AND NOT QV_RELEASE)
  set(QV_TESTS ON)
  enable_testing()
endif()

set(QV_PYTHON /usr/bin/python3 CACHE FILEPATH "Interpreter that sees Debian's python3-pytest")

if(QV_TESTS)
  include(GoogleTest)
  if(CMAKE_CROSSCOMPILING)
    # mingw has no packaged GoogleTest: build it from Debian's sources.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    add_library(qv_gtest INTERFACE)
    target_link_libraries(qv_gtest INTERFACE gtest_main gmock)
  else()
    find_package(GTest REQUIRED)
    add_library(qv_gtest INTERFACE)
    target_link_libraries(qv_gtest INTERFACE GTest::gtest_main GTest::gmock)
  endif()
endif()

# Unit test executable discovered by ctest at test time, so building never needs
# a display; under cross-compiling ctest runs it through scripts/wine-run.
function(qv_add_unit_test name)
  if(NOT QV_TESTS)
    return()
  endif()
  # RESOURCE_LOCK: tests that run a built program which allows one instance at a
  # time share the e2e suites' lock, or the two refuse each other's runs.
  cmake_parse_arguments(arg "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} qv_gtest)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(lock)
  if(arg_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${arg_RESOURCE_LOCK})
  endif()
  # A unit test takes seconds; one that outlives two minutes hangs (under wine a
  # process has been seen to hang in its own exit, its last thread in a read).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS unit TIMEOUT 120 ENVIRONMENT "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${lock})
endfunction()

# A helper program of the tests, built into <build>/tests where the e2e helpers
# find it. WIDE_MAIN: its Windows entry is wmain; GUI: a windowless Windows program.
function(qv_add_test_program name)
  cmake_parse_arguments(arg "WIDE_MAIN;GUI" "" "SOURCES;LIBS" ${ARGN})
  if(arg_GUI)
    add_executable(${name} WIN32 ${arg_SOURCES})
  else()
    add_executable(${name} ${arg_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  if(WIN32 AND arg_WIDE_MAIN)
    target_link_options(${name} PRIVATE -municode)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# A pytest folder as one ctest test. The tests find the programs through QV_BIN_DIR and
# run Windows programs through QV_WINE (empty natively).
function(qv_add_e2e name dir)
  if(NOT QV_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "TIMEOUT" "DEPENDS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 900)
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(platform windows)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " wine)
  else()
    set(platform native)
    set(wine "")
  endif()
  add_test(NAME ${name}
    COMMAND ${QV_PYTHON} -m pytest -q -p no:cacheprovider ${dir}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  # One e2e folder at a time: the package manager refuses a second instance of
  # the same program file, and the host stand-ins are found by window class, so
  # suites running side by side would meet each other's processes and windows.
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT ${arg_TIMEOUT} RESOURCE_LOCK e2e
    ENVIRONMENT "QV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QV_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/tests;QV_WINE=${wine};QV_PLATFORM=${platform};QV_SOURCE_DIR=${CMAKE_SOURCE_DIR};QV_BUILD_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1")
endfunction()

# A libFuzzer target, run for QV_FUZZ_SECONDS over its corpus folder when it exists.
# DICT: a dictionary of the constructs that nest or grow; MALLOC_LIMIT_MB: the
# largest single allocation an input may cause (default: the 2048 MB RSS limit).
function(qv_add_fuzz name)
  if(NOT QV_FUZZ OR NOT QV_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "CORPUS;DICT;MALLOC_LIMIT_MB" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set(work ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus)
  set(seed_args "")
  if(arg_CORPUS)
    set(seed_args ${arg_CORPUS})
  endif()
  set(limit_args "")
  if(arg_DICT)
    list(APPEND limit_args -dict=${arg_DICT})
  endif()
  if(arg_MALLOC_LIMIT_MB)
    list(APPEND limit_args -malloc_limit_mb=${arg_MALLOC_LIMIT_MB})
  endif()
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      $<TARGET_FILE:${name}> -max_total_time=${QV_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
      ${limit_args} -max_len=65536 -print_final_stats=0 ${work} ${seed_args})
  add_test(NAME fuzz.${name}.corpusdir COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(fuzz.${name}.corpusdir PROPERTIES FIXTURES_SETUP fuzzdir.${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600 FIXTURES_REQUIRED fuzzdir.${name})
endfunction()
