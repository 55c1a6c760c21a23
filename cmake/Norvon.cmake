# Helpers shared by every folder's CMakeLists.txt.
#
# norvon_library(<name> [DEPS <targets>...])
#   A static library of every *.cpp directly in the calling folder. The folder's parent
#   is on the include path, so code includes "elib/EArray.h", "platform/Files.h".
#
# norvon_tests(<name> [ALONE] [DEPS <targets>...])
#   One GoogleTest program <name>_tests of every *.cpp in the folder's tests/, registered
#   with CTest by norvon_discover_tests (below). Tests run in the build's tests/ folder. Every test program
#   compiles against one precompiled header (GoogleTest and the standard headers nearly
#   every test file includes), built once by norvon_test_pch and reused, which saves most
#   of each test file's parsing.

function(norvon_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY NORVON_LIBRARIES ${name})
endfunction()

# The shared precompiled header of the test programs. It is built by a program of one
# empty source in the top-level folder, so that it sees exactly the compile options every
# test program gets (a library would be compiled -fPIC, which makes the header unusable
# for the -fPIE test programs); a program with extra definitions of its own (paths of helper
# programs) still reuses it, since none of them appears in these headers.
set(NORVON_TEST_PCH_HEADERS
  <gtest/gtest.h> <string> <vector> <cstring> <cstdio> <cstdint> <algorithm> <memory>
  <functional> <map> <set> <fstream> <cmath> <thread> <atomic>)

# Extra compile options of the test programs and of their precompiled header (which must be
# built with the same optimisation level to be used). The test command compiles the tests'
# own code without optimisation: it is most of the build's compile time, and the code under
# test keeps the build's level.
set(NORVON_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test programs")
separate_arguments(NORVON_TEST_OPTIONS_LIST UNIX_COMMAND "${NORVON_TEST_COMPILE_OPTIONS}")

# The test programs' files are compiled a few at a time as one unit: most of a test file's
# compile time is the headers and templates it shares with its neighbours, so a batch of
# eight compiles in little more than the time of two. Turn it off to compile a single test
# file alone while working on it.
option(NORVON_TEST_UNITY "Compile the test programs' files in batches" ON)
set(NORVON_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together as one unit")

# Called once from the top-level list, after GoogleTest is found.
function(norvon_test_pch_setup)
  if(NOT NORVON_PCH OR NOT NORVON_TESTS)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/norvon_test_pch.cpp
    "// Builds the test programs' shared precompiled header.\nint main() { return 0; }\n")
  add_executable(norvon_test_pch EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/norvon_test_pch.cpp)
  target_link_libraries(norvon_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(norvon_test_pch PRIVATE ${NORVON_TEST_PCH_HEADERS})
  target_compile_options(norvon_test_pch PRIVATE ${NORVON_TEST_OPTIONS_LIST})
endfunction()

# Every test program: the shared precompiled header and the tests' compile options.
function(norvon_test_pch_for target)
  if(TARGET norvon_test_pch)
    target_precompile_headers(${target} REUSE_FROM norvon_test_pch)
  endif()
  target_compile_options(${target} PRIVATE ${NORVON_TEST_OPTIONS_LIST})
  if(NORVON_TEST_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NORVON_TEST_UNITY_BATCH})
  endif()
endfunction()

function(norvon_tests name)
  if(NOT NORVON_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ALONE" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # X11's headers define short macros (Below, None, Status ...) that would reach the files
  # compiled after them in one unit: a test file that includes them is compiled alone.
  foreach(src ${srcs})
    file(STRINGS ${src} x11 REGEX "^#include <X11/" LIMIT_COUNT 1)
    if(x11)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  add_executable(${name}_tests ${srcs})
  norvon_test_pch_for(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_ALONE)
    norvon_discover_tests(${name}_tests PREFIX "${name}." ALONE)
  else()
    norvon_discover_tests(${name}_tests PREFIX "${name}.")
  endif()
endfunction()

# The test command runs the short tests of one suite in one process (cmake/NorvonTestGroups.cmake):
# NORVON_TEST_GROUP tests at most. 1 registers each test alone, by its own name.
set(NORVON_TEST_GROUP 16 CACHE STRING "Tests of one suite run in one test process, at most")

# norvon_discover_tests(<target> PREFIX <prefix> [ALONE] [PROPERTIES <name> <value>...])
#   Registers the tests of a GoogleTest program with CTest when CTest starts, in groups of
#   one suite's tests; ALONE: each test alone, for the programs whose tests run the program
#   or its frame in-process against the peers and displays: they take seconds each, and
#   what one leaves in the process (links, the program's globals) must not meet the next.
#   Tests run in the build's tests/ folder, each with a time-out of 300 seconds.
function(norvon_discover_tests target)
  cmake_parse_arguments(ARG "ALONE" "PREFIX" "PROPERTIES" ${ARGN})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(group ${NORVON_TEST_GROUP})
  if(ARG_ALONE)
    set(group 1)
  endif()
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS [==[$<TARGET_FILE:${target}>]==])
  if(NOT EXISTS [==[${ctest_file}]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR
     NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${PROJECT_SOURCE_DIR}/cmake/NorvonTestGroups.cmake]==])
    norvon_write_test_groups(
      EXECUTABLE [==[$<TARGET_FILE:${target}>]==]
      WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}/tests]==]
      PREFIX [==[${ARG_PREFIX}]==]
      GROUP ${group}
      TIMEOUT 300
      CTEST_FILE [==[${ctest_file}]==]
      PROPERTIES [==[${ARG_PROPERTIES}]==])
  endif()
  include([==[${ctest_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# norvon_bench(<name> <sources>... [DEPS <targets>...])
function(norvon_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
