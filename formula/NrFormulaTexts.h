// The readable formula texts: the standard indicator formulas are written once, as UTF-8
// text files (formula/std/*.txt), from which the build makes the shipped system store
// (tools/nrstoregen.cpp) and which the compiler's tests and benchmarks read.
//
// A folder's files ending in ".txt" are read in the order of their names. Each holds one
// group:
//
//   # comment                         (outside USAGE and SOURCE texts)
//   GROUP <group name>                (at most 31 bytes at run time)
//   FORMULA <name>                    (at most 15 bytes at run time; starts a formula)
//   DESCRIPTION <text>
//   KIND <0 own sub-pane | 1 overlay on the main pane | 2 the main pane>
//   RELATIVE                          (relative overlay)
//   PARAM <name> <min> <max> <default> <step>
//   PASSWORD <text>                   (protects the formula against editing)
//   USAGE / SOURCE                    (the lines up to a line END, joined with CR LF)
//
// Texts are turned into the run-time character set (GBK) as they are read. A malformed
// line, a formula without SOURCE, a repeated group or formula name (compared without
// regard to case, across the whole folder) or a repeated parameter is an error naming the
// file and line ("<path>:<line>: <what>", in UTF-8 for people).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formula/CNrIndex.h"

// One formula's definition as written; texts in GBK.
struct NrFormulaText {
  std::string where;  // "<path>:<line>" of its FORMULA line
  std::string name;
  std::string description;
  std::string password;
  std::string usage;
  std::string source;
  uint32_t kind = 0;  // pane kind 0..2
  bool relative = false;
  std::vector<CNrIndexParam> params;  // current = default
};

// One file: one group with its formulas in the order written.
struct NrFormulaTextGroup {
  std::string where;  // the file's path
  std::string name;   // GBK
  std::vector<NrFormulaText> formulas;
};

// Reads one file. False with `error` set when it cannot be read or is malformed.
bool ReadFormulaTextFile(const std::string &path, NrFormulaTextGroup *group, std::string *error);

// Reads every "*.txt" of `folder` in name order. False with `error` set when the folder
// cannot be listed, holds no such file, a file fails, or a group or formula name repeats.
bool ReadFormulaTextFolder(const std::string &folder, std::vector<NrFormulaTextGroup> *groups,
                           std::string *error);

// Fills `formula` with the definition: name, description, password, flags (pane kind,
// relative overlay, password) or'ed with `extraFlags`, parameters, usage and source texts;
// nothing compiled. False when a text cannot be stored.
bool LoadFormulaTextDefinition(const NrFormulaText &text, uint32_t extraFlags, CNrIndex *formula);
