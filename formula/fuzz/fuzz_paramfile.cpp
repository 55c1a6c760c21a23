// libFuzzer target for the parameter file "iparam.dat": a formula with parameters loads
// its values for a slot from the file, then saves them back into it (which reads the file
// again to keep the other records).
//
// Input: byte 0 chooses the slot (0 to 16); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrParamFile.h"
#include "formula/fuzz/FuzzFormulas.h"
#include "platform/Paths.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_folder;
CNrIndexManager *g_store = nullptr;

CNrIndex *FormulaWithParams(const CNrIndexManager &store) {
  for (int i = 0; i < store.FormulaCount(); ++i) {
    CNrIndex *f = store.FormulaAt(i);
    if (f && f->paramCount > 0) return f;
  }
  return store.FormulaCount() > 0 ? store.FormulaAt(0) : nullptr;
}

void Seeds(fuzz::Seeds &seeds) {
  CNrIndexManager store;
  fuzz::AddStandardFormulas(store, 2);
  const std::string folder = fuzz::ScratchFolder("param-seeds");
  const std::string path = folder + "/iparam.dat";
  for (int i = 0; i < store.FormulaCount() && i < 6; ++i) NrSaveParamValues(store.FormulaAt(i), 0, platform::WindowsPathFromNative(path).c_str(), &store);
  std::vector<uint8_t> file{3};
  const std::vector<uint8_t> bytes = fuzz::ReadFile(path);
  file.insert(file.end(), bytes.begin(), bytes.end());
  seeds.Add("iparam", file);
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_folder = fuzz::ScratchFolder("param");
  g_store = new CNrIndexManager;
  fuzz::AddStandardFormulas(*g_store, 2);
  return g_folder.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string path = g_folder + "/iparam.dat";
  if (!fuzz::WriteFile(path, data + 1, size - 1)) return 0;
  CNrIndex *formula = FormulaWithParams(*g_store);
  if (formula == nullptr) return 0;
  const int slot = data[0] % (kNrParamSlots + 1);
  const std::string win = platform::WindowsPathFromNative(path);
  NrLoadParamValues(formula, slot, win.c_str(), g_store);
  NrSaveParamValues(formula, slot, win.c_str(), g_store);
  return 0;
}
