// libFuzzer target for importing indicator export files (".nio"): the enciphered file as
// the import dialog reads it, and the plain stream behind the cipher, into a store that
// already holds formulas (some protected), answering every overwrite question in turn.
//
// Input: byte 0 bit 0 set: the rest is a plain stream read with NrImportStream; clear: the
// rest is the file, read with NrImportFormulas. Bits 1-2 choose the overwrite answers,
// bit 3 whether a password is given.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formula/NrExport.h"
#include "formula/fuzz/FuzzFormulas.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_folder;

void Seeds(fuzz::Seeds &seeds) {
  CNrIndexManager store;
  fuzz::AddStandardFormulas(store, 2, 3);
  std::vector<NrExportGroup> all;
  for (int i = 0; i < store.FormulaCount(); ++i) {
    const auto one = NrSelectFormula(store, store.FormulaAt(i));
    all.insert(all.end(), one.begin(), one.end());
  }
  std::vector<uint8_t> plain;
  int formulas = 0;
  NrBuildExportStream(all, &plain, &formulas);
  std::vector<uint8_t> b{1};
  b.insert(b.end(), plain.begin(), plain.end());
  seeds.Add("plain", b);
  const std::string folder = fuzz::ScratchFolder("nio-seeds");
  const std::string path = folder + "/export.nio";
  NrExportFormulas(platform::WindowsPathFromNative(path).c_str(), all, [](const CNrIndex &, std::string *, bool *) { return false; });
  std::vector<uint8_t> file{0};
  const std::vector<uint8_t> bytes = fuzz::ReadFile(path);
  file.insert(file.end(), bytes.begin(), bytes.end());
  seeds.Add("file", file);
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_folder = fuzz::ScratchFolder("nio");
  platform::MessageBoxScript::Clear();
  return g_folder.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // A store of a few standard formulas, fresh for each input (an import changes it).
  CNrIndexManager store;
  store.SetStorePaths(platform::WindowsPathFromNative(g_folder + "/s.dat").c_str(),
                      platform::WindowsPathFromNative(g_folder + "/u.dat").c_str());
  fuzz::AddStandardFormulas(store, 2, 2);
  int question = 0;
  const int answers = (data[0] >> 1) & 3;
  auto overwrite = [&](const char *) {
    const int a = (answers + question++) % 3;
    return a == 0 ? IDYES : a == 1 ? IDNO : IDCANCEL;
  };
  const bool givePassword = (data[0] & 8) != 0;
  auto password = [&](const CNrIndex &, std::string *text, bool *forAll) {
    *text = "pw";
    *forAll = false;
    return givePassword;
  };
  if (data[0] & 1) {
    NrImportStream(store, data + 1, size - 1, overwrite, password);
  } else {
    const std::string path = g_folder + "/in.nio";
    if (!fuzz::WriteFile(path, data + 1, size - 1)) return 0;
    NrImportFormulas(store, platform::WindowsPathFromNative(path).c_str(), overwrite, password);
  }
  platform::MessageBoxScript::Clear();
  return 0;
}
