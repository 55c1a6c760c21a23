// The formula store with 500 formulas: loading the user store (read, decipher, parse and
// compile every formula) and saving both stores (build, encipher, write through a
// temporary file, flush and rename), each against deciphering the same file alone in the
// same run. The counters load_to_decipher and save_to_decipher are those ratios; the
// reported time is one load or one save.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elib/CDesEnc.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaTexts.h"

namespace {

constexpr int kFormulas = 500;
constexpr int kGroups = 10;
constexpr int kDecipherRepeats = 8;

// The monotonic clock in seconds (<chrono> cannot be used under the GBK execution set).
double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder with a system store (empty) and a user store of 500 formulas made from
// the standard formula texts (formula/std/) under new names.
struct Fixture {
  std::string folder, systemPath, userPath;
  bool ok = false;

  Fixture() {
    char pattern[] = "/tmp/nrbenchXXXXXX";
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    systemPath = folder + "/NrIndexS.dat";
    userPath = folder + "/nrindexu.dat";
    std::vector<NrFormulaText> texts;
    std::vector<NrFormulaTextGroup> textGroups;
    std::string error;
    if (!ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &textGroups, &error)) return;
    for (const NrFormulaTextGroup &g : textGroups) texts.insert(texts.end(), g.formulas.begin(), g.formulas.end());
    if (texts.empty()) return;
    CNrIndexManager store;
    store.SetStorePaths(systemPath.c_str(), userPath.c_str());
    for (int g = 0; g < kGroups; ++g) {
      char name[32];
      std::snprintf(name, sizeof(name), "组%02d", g);
      store.AddGroup(new CNrIndexGroup(name));
    }
    CNrIndexGroup *group = store.groups;
    for (int i = 0; i < kFormulas; ++i) {
      CNrIndex *f = new CNrIndex;
      LoadFormulaTextDefinition(texts[static_cast<size_t>(i) % texts.size()], 0, f);
      std::snprintf(f->name, sizeof(f->name), "F%03d", i);
      f->SetUsage("用法说明：用于基准测试的指标。");
      if (!f->Compile(f->source, true)) {
        delete f;
        return;
      }
      group->Add(f);
      group = group->next ? group->next : store.groups;
    }
    ok = store.Save() == 1;
  }
  ~Fixture() {
    std::remove(systemPath.c_str());
    std::remove(userPath.c_str());
    rmdir(folder.c_str());
  }
};

Fixture &Files() {
  static Fixture fixture;
  return fixture;
}

// Deciphering the user store file alone: read and decipher, kDecipherRepeats times.
double DecipherSeconds(const std::string &path) {
  CDesEnc cipher(kNrStoreKeyDefault);
  double t0 = Now();
  for (int r = 0; r < kDecipherRepeats; ++r) {
    std::vector<uint8_t> file = ReadBytes(path);
    std::vector<uint8_t> plain;
    cipher.DecryptFromMemory(file.data(), file.size(), &plain);
    benchmark::DoNotOptimize(plain.data());
  }
  return (Now() - t0) / kDecipherRepeats;
}

void BM_LoadStore500(benchmark::State &state) {
  Fixture &files = Files();
  if (!files.ok) {
    state.SkipWithError("the fixture store could not be made");
    return;
  }
  double loadSeconds = 0, decipherSeconds = 0;
  int loaded = 0;
  for (auto _ : state) {
    double t0 = Now();
    {
      CNrIndexManager store;
      store.SetStorePaths(files.systemPath.c_str(), files.userPath.c_str());
      store.Load();
      loaded = store.FormulaCount();
    }
    double t1 = Now();
    loadSeconds += t1 - t0;
    decipherSeconds += DecipherSeconds(files.userPath);
    state.SetIterationTime(t1 - t0);
  }
  if (loaded != kFormulas) state.SkipWithError("not every formula loaded");
  state.counters["load_to_decipher"] = decipherSeconds > 0 ? loadSeconds / decipherSeconds : 0;
  state.counters["file_bytes"] = static_cast<double>(ReadBytes(files.userPath).size());
}
BENCHMARK(BM_LoadStore500)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveStore500(benchmark::State &state) {
  Fixture &files = Files();
  if (!files.ok) {
    state.SkipWithError("the fixture store could not be made");
    return;
  }
  CNrIndexManager store;
  store.SetStorePaths(files.systemPath.c_str(), files.userPath.c_str());
  store.Load();
  double saveSeconds = 0, decipherSeconds = 0;
  int saved = 1;
  for (auto _ : state) {
    double t0 = Now();
    saved &= store.Save();
    double t1 = Now();
    saveSeconds += t1 - t0;
    decipherSeconds += DecipherSeconds(files.userPath);
    state.SetIterationTime(t1 - t0);
  }
  if (!saved) state.SkipWithError("a save failed");
  state.counters["save_to_decipher"] = decipherSeconds > 0 ? saveSeconds / decipherSeconds : 0;
}
BENCHMARK(BM_SaveStore500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
