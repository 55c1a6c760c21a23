# The include check on copies of the project's own tree and the build's layers file: the
# copy as it is passes; one bad include added to it fails, named by file and line.
#
#   cmake -DSOURCE_DIR=<source tree> -DLAYERS=<build tree>/IncludeLayers.cmake
#         -DWORK=<scratch folder> -P cmake/tests/CheckIncludesTest.cmake

cmake_minimum_required(VERSION 3.25)

set(check "${SOURCE_DIR}/cmake/CheckIncludes.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The project's folders, as the check finds them.
set(PROJECT_FOLDERS_ONLY TRUE)
include("${check}")
unset(PROJECT_FOLDERS_ONLY)
project_folders("${SOURCE_DIR}" tops)
set(folders "")
foreach(top IN LISTS tops)
  list(APPEND folders "${SOURCE_DIR}/${top}")
endforeach()

set(failed 0)

set(tree "${WORK}/tree")
file(MAKE_DIRECTORY "${tree}")
file(COPY ${folders} DESTINATION "${tree}" PATTERN "build" EXCLUDE)

# Runs the check on the copy with `text` appended to `file` (relative to the tree; made
# when missing) and compares the outcome with `expect` (PASS or FAIL); when it fails, the
# output must name `where` (file:line). The file is put back afterwards.
function(expect_check name file text expect where)
  if(file)
    set(existed FALSE)
    if(EXISTS "${tree}/${file}")
      set(existed TRUE)
      file(READ "${tree}/${file}" before)
    endif()
    file(APPEND "${tree}/${file}" "${text}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -DLAYERS=${LAYERS} -P "${check}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(ok TRUE)
  if(expect STREQUAL "PASS" AND NOT code EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "FAIL")
    string(FIND "${out}" "${where}: " at)
    if(code EQUAL 0 OR at EQUAL -1)
      set(ok FALSE)
    endif()
  endif()
  if(NOT ok)
    message("${name}: expected ${expect} ${where}, the check said (exit ${code}):\n${out}")
    math(EXPR failed "${failed} + 1")
    set(failed ${failed} PARENT_SCOPE)
  else()
    message("${name}: ${expect} as expected")
  endif()
  if(file AND existed)
    file(WRITE "${tree}/${file}" "${before}")
  elseif(file)
    file(REMOVE "${tree}/${file}")
  endif()
endfunction()

# The line number the appended text gets in a copied file.
function(line_after file out)
  file(READ "${SOURCE_DIR}/${file}" text)
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends n)
  math(EXPR n "${n} + 1")
  set(${out} ${n} PARENT_SCOPE)
endfunction()

expect_check(as_it_is "" "" PASS "")

line_after(elib/EMenuBar.cpp at)
expect_check(low_layer_reaches_up elib/EMenuBar.cpp "#include \"datacore/TDataIO.h\"\n" FAIL "elib/EMenuBar.cpp:${at}")

line_after(quoteviews/TReport.cpp at)
expect_check(relative_climb quoteviews/TReport.cpp "#include \"../mainframe/TMFrame.h\"\n" FAIL "quoteviews/TReport.cpp:${at}")

line_after(platform/Window.h at)
expect_check(angle_brackets platform/Window.h "#  include <forms/Forms.h>\n" FAIL "platform/Window.h:${at}")

expect_check(inline_file frame/Records.inl "// inline parts\n#include \"pages/PageServices.h\"\n" FAIL "frame/Records.inl:2")

expect_check(sub_folder_takes_parent trading/detail/Parts.hh "\n\n#include \"tradepanel/TTradePanel.h\"\n" FAIL "trading/detail/Parts.hh:3")

expect_check(header_only_library_grants_its_headers frame/Other.h "#include \"tradegate/TradeGateRecords.h\"\n#include \"tradegate/TradeGate.h\"\n" FAIL "frame/Other.h:2")

# Nothing to check is a failure, not a pass.
file(MAKE_DIRECTORY "${WORK}/empty")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK}/empty -DLAYERS=${LAYERS} -P "${check}"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(code EQUAL 0)
  message("empty_tree: the check passed on an empty folder:\n${out}")
  math(EXPR failed "${failed} + 1")
else()
  message("empty_tree: FAIL as expected")
endif()

file(REMOVE_RECURSE "${WORK}")
if(failed GREATER 0)
  message(FATAL_ERROR "${failed} case(s) of the include check went wrong")
endif()
