// libFuzzer target for the formula store files ("NrIndexS.dat", "nrindexu.dat"): the
// enciphered file as read at start-up, and the plain store behind the cipher.
//
// Input: byte 0 bit 0 set: the rest is a plain store, read as a load reads the deciphered
// file; clear: the rest is the file as it is, loaded. Bit 1 chooses the system or the user
// store.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "elib/CDesEnc.h"
#include "formula/CNrIndexManager.h"
#include "formula/fuzz/FuzzFormulas.h"
#include "platform/Paths.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_folder;

void Seeds(fuzz::Seeds &seeds) {
  CNrIndexManager store;
  fuzz::AddStandardFormulas(store, 3, 3);
  std::vector<uint8_t> plain;
  store.BuildPlainStore(false, &plain);
  std::vector<uint8_t> b{1};
  b.insert(b.end(), plain.begin(), plain.end());
  seeds.Add("plain-user", b);
  b[0] = 3;
  seeds.Add("plain-system", b);
  std::vector<uint8_t> file;
  CDesEnc(CNrIndexManager::StoreKey().c_str()).EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &file);
  file.insert(file.begin(), 0);
  seeds.Add("file-user", file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_folder = fuzz::ScratchFolder("formulastore");
  return g_folder.empty() ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const bool system = (data[0] & 2) != 0;
  const std::string path = g_folder + (system ? "/NrIndexS.dat" : "/nrindexu.dat");
  const std::string missing = g_folder + "/missing.dat";
  CNrIndexManager store;
  if (data[0] & 1) {
    // The plain store behind the cipher, read as a load reads it once deciphered.
    int failed = 0;
    bool damaged = false;
    store.ReadPlainStore(data + 1, size - 1, system, &failed, &damaged);
    store.Clear();
    return 0;
  }
  if (!fuzz::WriteFile(path, data + 1, size - 1)) return 0;
  const std::string p = platform::WindowsPathFromNative(path), q = platform::WindowsPathFromNative(missing);
  store.SetStorePaths(system ? p.c_str() : q.c_str(), system ? q.c_str() : p.c_str());
  store.Load();
  for (int i = 0; i < store.FormulaCount(); ++i) store.FormulaAt(i);
  store.Clear();
  ::unlink(path.c_str());
  return 0;
}
