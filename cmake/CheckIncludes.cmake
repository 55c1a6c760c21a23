# The include rules of the layers, run by CTest as the test "include_layers":
#
#  - frame/ (the frame's interfaces) stands on the layers below it: it includes only
#    platform/, forms/, controls/, elib/, datacore/, frame/ itself and the trading plug-in's
#    record layouts (tradegate/TradeGateRecords.h, the records that cross the plug-in
#    boundary), never mainframe/ or a view folder;
#  - no product file outside mainframe/ (the frame's implementation and the program's
#    wiring, the program's entry included) includes mainframe/.
#
# Tests (every tests/ folder) may include what they test; fuzz targets (fuzz/ folders), the
# benchmarks (bench/) and the test peers (sim/) are not the product. Every include that breaks
# a rule is printed as "file:line: text" with the rule; the script fails when there is one.
#
#   cmake -DSOURCE_DIR=<source tree> [-DBINARY_DIR=<build tree>] -P cmake/CheckIncludes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(BINARY_DIR)
  get_filename_component(BINARY_DIR "${BINARY_DIR}" ABSOLUTE)
endif()

set(frame_allowed_folders platform forms controls elib datacore frame)
set(frame_allowed_headers tradegate/TradeGateRecords.h)
set(not_product_folders bench sim)

# The folders of the tree (build trees and hidden folders left out): an include whose first
# part names one of them is one of the project's headers.
file(GLOB tops LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(folders "")
foreach(top IN LISTS tops)
  set(dir "${SOURCE_DIR}/${top}")
  if(NOT IS_DIRECTORY "${dir}" OR top MATCHES "^\\." OR top STREQUAL "build" OR EXISTS "${dir}/CMakeCache.txt"
     OR (BINARY_DIR AND dir STREQUAL BINARY_DIR))
    continue()
  endif()
  list(APPEND folders "${top}")
endforeach()

set(files "")
foreach(top IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.hpp" "${SOURCE_DIR}/${top}/*.c"
    "${SOURCE_DIR}/${top}/*.cc" "${SOURCE_DIR}/${top}/*.cpp")
  list(APPEND files ${found})
endforeach()

set(include_regex "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
set(failures 0)
set(checked 0)
foreach(file IN LISTS files)
  string(REPLACE "/" ";" parts "${file}")
  list(GET parts 0 top)
  list(REMOVE_AT parts -1)  # the folders only
  if("tests" IN_LIST parts)
    continue()
  endif()
  set(in_frame FALSE)
  set(product TRUE)
  if(top STREQUAL "frame")
    set(in_frame TRUE)
  endif()
  if(top STREQUAL "mainframe" OR top IN_LIST not_product_folders OR "fuzz" IN_LIST parts)
    set(product FALSE)
  endif()
  if(NOT in_frame AND NOT product)
    continue()
  endif()

  file(READ "${SOURCE_DIR}/${file}" text)
  if(NOT in_frame AND NOT text MATCHES "mainframe/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  # One list element per line: the characters CMake's lists treat specially are kept out.
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<lbracket>" text "${text}")
  string(REPLACE "]" "<rbracket>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "${include_regex}")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "/.*" "" first "${header}")
    set(rule "")
    if(in_frame)
      if(first IN_LIST folders AND NOT first IN_LIST frame_allowed_folders AND NOT header IN_LIST frame_allowed_headers)
        set(rule "frame/ includes only platform/, forms/, controls/, elib/, datacore/ and frame/")
      endif()
    elseif(first STREQUAL "mainframe")
      set(rule "only mainframe/ and its tests include mainframe/")
    endif()
    if(rule)
      string(REPLACE "<semicolon>" ";" line "${line}")
      string(REPLACE "<lbracket>" "[" line "${line}")
      string(REPLACE "<rbracket>" "]" line "${line}")
      string(REPLACE "<backslash>" "\\" line "${line}")
      string(STRIP "${line}" line)
      message("${file}:${number}: ${line}  (${rule})")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files total)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layers' rules")
endif()
message("The layers' include rules hold (${total} files, ${checked} read)")
