# Registers the tests of one GoogleTest program with CTest in groups: the tests of one
# suite run in one process, at most GROUP of them at a time. Included by the test program's
# CTest include file (written by norvon_discover_tests) when CTest starts and the program is
# newer than the list it wrote last time.
#
# A sanitized test process costs several thousand fresh pages before its first test (the
# sanitizers' bookkeeping of the program's globals, the leak check's scan of them at the
# end, the libraries' relocations); with one process per test that start was most of the
# cost of the short tests. A group keeps the suite's tests together: a suite is the unit the
# tests' fixtures are written for, and a failing group names its failing tests in its output.
#
# Names: a group of one test is <prefix><suite>.<test>; a suite in one group is
# <prefix><suite>; a suite cut into groups is <prefix><suite>#1, #2, ...

function(norvon_write_test_groups)
  cmake_parse_arguments(ARG "" "EXECUTABLE;WORKING_DIRECTORY;PREFIX;GROUP;TIMEOUT;CTEST_FILE" "PROPERTIES" ${ARGN})
  execute_process(
    COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${ARG_EXECUTABLE} failed (${result}):\n${output}")
  endif()

  # The listing: a line "Suite." (a parameterised suite "Prefix/Suite.  # TypeParam = ...")
  # starts a suite; each line "  Test" (a parameterised test "  Test/Name  # GetParam() = ...")
  # is one of its tests. Comments go; names have no spaces.
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^  +(.+)$")
      if(suite STREQUAL "")
        continue()
      endif()
      list(APPEND "tests_${suite}" "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+)\\.$")
      list(APPEND suites "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" suite)
    endif()
  endforeach()

  set(script "")
  foreach(suiteName IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suiteName}" id)
    set(tests ${tests_${id}})
    list(LENGTH tests count)
    if(count EQUAL 0)
      continue()
    endif()
    set(groups 1)
    if(ARG_GROUP GREATER 0 AND count GREATER ARG_GROUP)
      math(EXPR groups "(${count} + ${ARG_GROUP} - 1) / ${ARG_GROUP}")
    endif()
    math(EXPR per "(${count} + ${groups} - 1) / ${groups}")
    set(at 0)
    foreach(g RANGE 1 ${groups})
      if(at GREATER_EQUAL count)
        break()
      endif()
      set(filter "")
      set(n 0)
      while(n LESS per AND at LESS count)
        list(GET tests ${at} test)
        list(APPEND filter "${suiteName}.${test}")
        math(EXPR n "${n} + 1")
        math(EXPR at "${at} + 1")
      endwhile()
      if(n EQUAL 1)
        set(name "${ARG_PREFIX}${suiteName}.${test}")
      elseif(groups EQUAL 1)
        set(name "${ARG_PREFIX}${suiteName}")
        set(filter "${suiteName}.*")
      else()
        set(name "${ARG_PREFIX}${suiteName}#${g}")
      endif()
      string(JOIN ":" filter ${filter})
      # Each test of a group has the time-out of one test beside a share of the others'.
      math(EXPR timeout "${ARG_TIMEOUT} + 60 * (${n} - 1)")
      if(timeout GREATER 1200)
        set(timeout 1200)
      endif()
      string(APPEND script "add_test([==[${name}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
      set(props "")
      foreach(p IN LISTS ARG_PROPERTIES)
        string(APPEND props " [==[${p}]==]")
      endforeach()
      # A test alone that skips itself is reported skipped; a group reports its skipped
      # tests in its output.
      if(n EQUAL 1)
        string(APPEND props " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
      endif()
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==] TIMEOUT ${timeout}${props})\n")
    endforeach()
  endforeach()
  file(WRITE "${ARG_CTEST_FILE}" "${script}")
endfunction()
