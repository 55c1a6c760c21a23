// Formulas for the seeds of the formula-file fuzz targets: the first groups of the standard
// formula texts (compiled as the shipped store is), in a store of their own.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaTexts.h"

namespace fuzz {

// Fills `store` with up to `groups` groups of the standard texts; aborts when they cannot be
// read (a seed writer without its texts has nothing to write).
// At most `perGroup` formulas of each group.
inline void AddStandardFormulas(CNrIndexManager &store, size_t groups, size_t perGroup = 1000) {
  static std::vector<NrFormulaTextGroup> texts;
  std::string error;
  if (texts.empty() && !ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &texts, &error)) std::abort();
  for (size_t g = 0; g < texts.size() && g < groups; ++g) {
    auto *group = new CNrIndexGroup(texts[g].name.c_str());
    for (size_t i = 0; i < texts[g].formulas.size() && i < perGroup; ++i) {
      const NrFormulaText &t = texts[g].formulas[i];
      auto *f = new CNrIndex;
      if (LoadFormulaTextDefinition(t, 0, f)) {
        group->Add(f);
      } else {
        delete f;
      }
    }
    store.AddGroup(group);
  }
}

}  // namespace fuzz
