# libFuzzer targets for every parser of outside data. Built only in a clang build with
# -DNORVON_FUZZ=ON (scripts/fuzz makes one in build/fuzz); the gcc build never sees them.
#
# clang has no GBK execution character set, so every source a target compiles is first
# converted to GBK with iconv into the build tree (fuzz-gbk/<folder>/...) and compiled as it
# is: clang keeps the bytes of string literals, which gives the same run-time texts as the
# GBK build. The converted headers come before the source tree on the include path.
#
# The fuzz libraries are the program's own libraries, compiled once with the fuzzer's
# coverage instrumentation and the sanitizers; each target links the ones it needs. The
# compiler target keeps its own list of units (a compiled formula is never calculated there).
#
# norvon_fuzz_target(<name> <source> FLOOR <edges> [LIBS <fuzz libraries>...])
#   One libFuzzer program bin/<name>. Its source defines LLVMFuzzerTestOneInput and writes
#   its seed inputs, made by the project's generators, when run as `<name> -write_seeds=DIR`.
#   FLOOR is the coverage (libFuzzer's "cov:", covered edges) its seeds must reach, so that
#   the smoke run (scripts/fuzz --smoke) fails when a target no longer reaches its parser:
#   about halfway between what the seeds cover and what an input that stops early covers
#   (the empty input, or "\n", which libFuzzer runs when it has no seeds); nine tenths of
#   the seeds' figure where such an input covers about as much as they do. Measured with
#   the clang of the test machine; when a change moves a target's coverage, measure again.

if(NOT (NORVON_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
  return()
endif()

find_program(NORVON_ICONV iconv REQUIRED)
set(NORVON_FUZZ_GBK ${CMAKE_BINARY_DIR}/fuzz-gbk)
set(NORVON_FUZZ_FLAGS -Wall -Wextra -Wno-invalid-source-encoding -Wno-unused-parameter -g -O1
    -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined)

# GBK copies of sources (absolute paths below the source tree); their paths go to out_var.
function(norvon_fuzz_gbk out_var)
  set(outs "")
  get_property(done GLOBAL PROPERTY NORVON_FUZZ_GBK_DONE)
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    set(out ${NORVON_FUZZ_GBK}/${rel})
    list(APPEND outs ${out})
    if(out IN_LIST done)
      continue()
    endif()
    list(APPEND done ${out})
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${NORVON_ICONV} -f UTF-8 -t GBK ${src} -o ${out}
      DEPENDS ${src} VERBATIM)
  endforeach()
  set_property(GLOBAL PROPERTY NORVON_FUZZ_GBK_DONE ${done})
  set(${out_var} ${outs} PARENT_SCOPE)
endfunction()

set(fuzz_folders platform elib techchart datacore sim sim/broker sim/update formula tradegate forms frame pages Loader)
set(fuzz_headers "")
foreach(folder ${fuzz_folders})
  file(GLOB h CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/fuzz/*.h)
  list(APPEND fuzz_headers ${h})
endforeach()
norvon_fuzz_gbk(fuzz_gbk_headers ${fuzz_headers})
add_custom_target(norvon_fuzz_headers DEPENDS ${fuzz_gbk_headers})

function(norvon_fuzz_setup target)
  add_dependencies(${target} norvon_fuzz_headers)
  target_include_directories(${target} BEFORE PRIVATE ${NORVON_FUZZ_GBK} ${PROJECT_SOURCE_DIR})
  set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${NORVON_FUZZ_FLAGS} ${ARGN})
endfunction()

# norvon_fuzz_library(<name> <sources>... [DEPS <libraries>...])
function(norvon_fuzz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  norvon_fuzz_gbk(gbk ${ARG_UNPARSED_ARGUMENTS})
  add_library(${name} STATIC ${gbk})
  norvon_fuzz_setup(${name} -fsanitize=fuzzer-no-link)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

function(norvon_fuzz_sources out_var folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  set(${out_var} ${srcs} PARENT_SCOPE)
endfunction()

find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(OpenSSL REQUIRED)
# The platform's printer writes PDF with cairo, its sounds go to ALSA, its real screen is X11.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(FUZZ_ALSA REQUIRED IMPORTED_TARGET alsa)
find_package(X11 REQUIRED)
norvon_fuzz_sources(srcs platform)
norvon_fuzz_library(fuzz_platform ${srcs} DEPS Threads::Threads ${CMAKE_DL_LIBS} Freetype::Freetype PNG::PNG
  PkgConfig::FUZZ_CAIRO PkgConfig::FUZZ_ALSA X11::X11 X11::Xext X11::Xcursor)
norvon_fuzz_sources(srcs elib)
norvon_fuzz_library(fuzz_elib ${srcs} ${PROJECT_SOURCE_DIR}/chartdraw/ChartUtil.cpp
  ${PROJECT_SOURCE_DIR}/datacore/ChartSearch.cpp DEPS fuzz_platform)
# The cipher's rounds are no parser: comparisons traced there only slow the targets that
# read enciphered files (the formula store, .nio) and guide nothing.
set_source_files_properties(${NORVON_FUZZ_GBK}/elib/CDesEnc.cpp PROPERTIES COMPILE_OPTIONS
  -fno-sanitize-coverage=trace-cmp)
norvon_fuzz_sources(srcs datacore)
norvon_fuzz_library(fuzz_datacore ${srcs} DEPS fuzz_elib OpenSSL::Crypto ZLIB::ZLIB)
norvon_fuzz_sources(srcs sim)
norvon_fuzz_library(fuzz_sim ${srcs} DEPS fuzz_datacore)
norvon_fuzz_sources(srcs formula)
norvon_fuzz_library(fuzz_formula ${srcs} DEPS fuzz_datacore)
norvon_fuzz_sources(srcs tradegate)
norvon_fuzz_library(fuzz_tradegate ${srcs} DEPS fuzz_elib fuzz_datacore)

function(norvon_fuzz_target name source)
  cmake_parse_arguments(ARG "" "FLOOR" "LIBS" ${ARGN})
  if(NOT ARG_FLOOR MATCHES "^[0-9]+$")
    message(FATAL_ERROR "fuzz target ${name} states no coverage FLOOR")
  endif()
  norvon_fuzz_gbk(gbk ${PROJECT_SOURCE_DIR}/${source} ${ARG_UNPARSED_ARGUMENTS})
  add_executable(${name} ${gbk})
  norvon_fuzz_setup(${name} -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_property(GLOBAL APPEND PROPERTY NORVON_FUZZ_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY NORVON_FUZZ_FLOORS "${name} ${ARG_FLOOR}")
endfunction()

# The formula compiler alone: its units, the few sources of other folders it needs, and the
# fuzz-only stub of the built-in functions' entry points.
set(compile_units CNrIndex.cpp CNrIndexExpr.cpp CNrIndexStatement.cpp NrLexer.cpp NrFunctions.cpp
  InstrumentLookup.cpp SeriesSource.cpp fuzz/BuiltinStubs.cpp)
list(TRANSFORM compile_units PREPEND ${PROJECT_SOURCE_DIR}/formula/)
norvon_fuzz_target(fuzz_compile formula/fuzz/fuzz_compile.cpp FLOOR 330 ${compile_units}
  ${PROJECT_SOURCE_DIR}/elib/EMem.cpp ${PROJECT_SOURCE_DIR}/platform/VirtualMemory.cpp ${PROJECT_SOURCE_DIR}/elib/PackTime.cpp
  ${PROJECT_SOURCE_DIR}/platform/Gbk.cpp
  ${PROJECT_SOURCE_DIR}/datacore/StockTypes.cpp ${PROJECT_SOURCE_DIR}/datacore/MarketTable.cpp)
target_compile_definitions(fuzz_compile PRIVATE NORVON_STD_FORMULA_DIR="${PROJECT_SOURCE_DIR}/formula/std")

norvon_fuzz_target(fuzz_frames datacore/fuzz/fuzz_frames.cpp FLOOR 600 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_dispatch datacore/fuzz/fuzz_dispatch.cpp FLOOR 580 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_realtime datacore/fuzz/fuzz_realtime.cpp FLOOR 270 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_proxy datacore/fuzz/fuzz_proxy.cpp FLOOR 630 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_marketfiles datacore/fuzz/fuzz_marketfiles.cpp FLOOR 330 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_systime datacore/fuzz/fuzz_systime.cpp FLOOR 400 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_newsindex datacore/fuzz/fuzz_newsindex.cpp FLOOR 470 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_secret datacore/fuzz/fuzz_secret.cpp FLOOR 310 LIBS fuzz_sim)
norvon_fuzz_target(fuzz_ini platform/fuzz/fuzz_ini.cpp FLOOR 760 LIBS fuzz_platform)
norvon_fuzz_target(fuzz_dbf elib/fuzz/fuzz_dbf.cpp FLOOR 360 LIBS fuzz_elib)

# The formula files; their seeds are made from the standard formula texts.
set(floor_fuzz_formulastore 970)
set(floor_fuzz_nio 1120)
set(floor_fuzz_paramfile 470)
foreach(target fuzz_formulastore fuzz_nio fuzz_paramfile)
  norvon_fuzz_target(${target} formula/fuzz/${target}.cpp FLOOR ${floor_${target}} LIBS fuzz_formula fuzz_sim)
  target_compile_definitions(${target} PRIVATE NORVON_STD_FORMULA_DIR="${PROJECT_SOURCE_DIR}/formula/std")
endforeach()

# The broker's replies and pushes; the seeds are the broker peer's own texts.
norvon_fuzz_library(fuzz_brokerpeer ${PROJECT_SOURCE_DIR}/sim/broker/BrokerAccount.cpp
  ${PROJECT_SOURCE_DIR}/sim/broker/BrokerPeer.cpp ${PROJECT_SOURCE_DIR}/sim/broker/BrokerWire.cpp DEPS Threads::Threads)
norvon_fuzz_target(fuzz_broker tradegate/fuzz/fuzz_broker.cpp FLOOR 200 LIBS fuzz_tradegate fuzz_brokerpeer)

# The wave file reader, alone with the platform.
norvon_fuzz_target(fuzz_wave platform/fuzz/fuzz_wave.cpp FLOOR 16 LIBS fuzz_platform)

# The rich edit's RTF reader: its one source and the platform's GBK helpers (the rest of
# the class library is never built here).
norvon_fuzz_target(fuzz_rtf forms/fuzz/fuzz_rtf.cpp FLOOR 280 ${PROJECT_SOURCE_DIR}/forms/RtfReader.cpp LIBS fuzz_platform)

# The page-file reader and writer; the target answers the block and instrument lookups.
norvon_fuzz_target(fuzz_pagefile pages/fuzz/fuzz_pagefile.cpp FLOOR 110 ${PROJECT_SOURCE_DIR}/pages/PageFile.cpp
  ${PROJECT_SOURCE_DIR}/frame/ViewRecords.cpp LIBS fuzz_datacore)

# The update loader's frame receiver, with fuzz-only stubs of the platform calls and the file
# side (nothing is shown, sent or written); the seeds come from the update-server peer.
norvon_fuzz_target(fuzz_receive Loader/fuzz/fuzz_receive.cpp FLOOR 60 ${PROJECT_SOURCE_DIR}/Loader/ESock.cpp
  ${PROJECT_SOURCE_DIR}/Loader/fuzz/FuzzStubs.cpp ${PROJECT_SOURCE_DIR}/Loader/fuzz/ReceiveSeeds.cpp
  ${PROJECT_SOURCE_DIR}/sim/update/UpdatePeer.cpp ${PROJECT_SOURCE_DIR}/sim/update/UpdateKey.cpp
  ${PROJECT_SOURCE_DIR}/sim/quote/SocketIo.cpp ${PROJECT_SOURCE_DIR}/sim/quote/TcpServer.cpp LIBS fuzz_elib OpenSSL::Crypto)

# Every fuzz target (the rest of a clang build is not meant to be built), and their names
# and coverage floors for scripts/fuzz.
get_property(all_fuzz_targets GLOBAL PROPERTY NORVON_FUZZ_TARGETS)
add_custom_target(norvon_fuzz DEPENDS ${all_fuzz_targets})
list(JOIN all_fuzz_targets "\n" fuzz_target_lines)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${fuzz_target_lines}\n")
get_property(all_fuzz_floors GLOBAL PROPERTY NORVON_FUZZ_FLOORS)
list(JOIN all_fuzz_floors "\n" fuzz_floor_lines)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-floors.txt "${fuzz_floor_lines}\n")
