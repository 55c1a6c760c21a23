// libFuzzer target: compiles arbitrary bytes as a formula text, with and without the
// instrument check, in a formula that has parameters; then recompiles the formula's own
// upper-cased source and hands the formula on with LoadFrom.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/InstrumentLookup.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

class FuzzLookup : public CNrInstrumentLookup {
 public:
  int MarketCount() const override { return 4; }
  bool FindInMarket(const char *code, int market, STKPTR *found) const override {
    if (std::strcmp(code, market == 2 ? "CU1009" : "600000") != 0) return false;
    found->market = static_cast<BYTE>(market);
    found->index = 1;
    return true;
  }
};

CNrIndexParam MakeParam(const char *name, double value) {
  CNrIndexParam p{};
  std::strncpy(p.name, name, sizeof(p.name) - 1);
  p.defaultValue = p.current = value;
  return p;
}

// The SOURCE texts of the standard formulas (formula/std/*.txt).
void Seeds(fuzz::Seeds &seeds) {
  std::vector<std::string> files;
  if (DIR *d = opendir(NORVON_STD_FORMULA_DIR)) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) files.push_back(name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  int n = 0;
  for (const std::string &name : files) {
    std::ifstream in(std::string(NORVON_STD_FORMULA_DIR) + "/" + name);
    std::string line, source;
    bool inSource = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (inSource && line == "END") {
        seeds.Add("std-" + std::to_string(++n), source.data(), source.size());
        inSource = false;
      } else if (inSource) {
        source += line + "\r\n";
      } else if (line == "SOURCE") {
        inSource = true;
        source.clear();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzLookup lookup;
  SetInstrumentLookup(&lookup);
  std::string text(reinterpret_cast<const char *>(data), size);  // NUL-terminated copy

  CNrIndex formula;
  formula.AddParam(MakeParam("N", 5));
  formula.AddParam(MakeParam("M", 3));
  bool checked = formula.Compile(text.c_str(), false);
  bool unchecked = formula.Compile(text.c_str(), true);
  if (unchecked) {
    // A compiled formula's own text compiles again, in place.
    if (!formula.Compile(formula.source, true)) __builtin_trap();
    CNrIndex copy;
    if (!copy.LoadFrom(formula)) __builtin_trap();
  } else if (checked) {
    __builtin_trap();  // the instrument check can only add errors
  }
  if (formula.errorPos < 0 || static_cast<size_t>(formula.errorPos) > size) __builtin_trap();
  return 0;
}
