// libFuzzer target for the news index file "news.ntl": loaded as at start-up, read back
// by kind, and saved again.
//
// Input: the file.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "datacore/TNewsIndex.h"
#include "sim/DataFixtures.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_root;
std::string g_list;

void Seeds(fuzz::Seeds &seeds) {
  const std::string folder = fuzz::ScratchFolder("news-seeds");
  const std::string path = folder + "/news.ntl";
  if (sim::WriteNewsIndexFile(path, sim::MakeNewsItems(20, 100))) seeds.Add("twenty", fuzz::ReadFile(path));
  if (sim::WriteNewsIndexFile(path, sim::MakeNewsItems(2, 7, 1))) seeds.Add("two", fuzz::ReadFile(path));
  if (sim::WriteNewsIndexFile(path, {})) seeds.Add("empty", fuzz::ReadFile(path));
  sim::RemoveTree(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_root = fuzz::ScratchFolder("news");
  if (g_root.empty()) return 1;
  // The list's folder is made here: the input is written into it before the reader runs.
  const sim::InstallTree tree = sim::MakeInstallTree(g_root);
  g_list = sim::NewsIndexPath(tree);
  std::error_code error;
  std::filesystem::create_directories(tree.data + "/info", error);
  if (error) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!fuzz::WriteFile(g_list, data, size)) return 0;
  TNewsIndex index((sim::WinPath(g_root, true)).c_str());
  index.Load();
  NEWSITEM latest[8];
  for (DWORD kind = 0; kind < 4; ++kind) index.GetLatest(kind, latest, 8);
  index.dirty = 1;
  index.Save();
  return 0;
}
