// Helpers of the formula-store, parameter-file and export tests: a scratch installation
// (<root>/bin as the working folder, <root>/cfg, <root>/user as the user folder), formulas
// made from source texts, enciphered files written and read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "elib/CDesEnc.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaRecord.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"

namespace store_test {

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline std::vector<uint8_t> Encipher(const std::vector<uint8_t> &plain, const char *key) {
  std::vector<uint8_t> out;
  CDesEnc cipher(key);
  EXPECT_EQ(cipher.EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &out), 1);
  return out;
}

inline std::vector<uint8_t> Decipher(const std::vector<uint8_t> &file, const char *key) {
  std::vector<uint8_t> out;
  CDesEnc cipher(key);
  cipher.DecryptFromMemory(file.data(), file.size(), &out);
  return out;
}

inline bool Contains(const std::vector<uint8_t> &haystack, const std::vector<uint8_t> &needle) {
  if (needle.empty() || needle.size() > haystack.size()) return needle.empty();
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (std::memcmp(haystack.data() + i, needle.data(), needle.size()) == 0) return true;
  }
  return false;
}

inline CNrIndexParam MakeParam(const char *name, double min, double max, double def, double current) {
  CNrIndexParam p{};
  std::snprintf(p.name, sizeof(p.name), "%s", name);
  p.min = min;
  p.max = max;
  p.defaultValue = def;
  p.step = 1;
  p.current = current;
  return p;
}

// A compiled formula (the test fails when the source does not compile).
inline CNrIndex *MakeFormula(const char *name, const char *source, uint32_t flags = 0,
                             std::initializer_list<CNrIndexParam> params = {}) {
  CNrIndex *f = new CNrIndex;
  std::snprintf(f->name, sizeof(f->name), "%s", name);
  for (const CNrIndexParam &p : params) f->AddParam(p);
  f->flags = flags;
  EXPECT_TRUE(f->Compile(source, true)) << name << ": " << f->errorText;
  return f;
}

// A formula definition whose source is stored as given, without a compile (for records
// that will not compile when read).
inline CNrIndex *MakeUncompiled(const char *name, const char *source, uint32_t flags = 0) {
  CNrIndex *f = new CNrIndex;
  std::snprintf(f->name, sizeof(f->name), "%s", name);
  StoreFormulaText(f->source, source, std::strlen(source));
  f->flags = flags;
  return f;
}

inline std::vector<uint8_t> RecordOf(const CNrIndex &f) {
  std::vector<uint8_t> bytes;
  NrAppendFormulaRecord(f, &bytes);
  return bytes;
}

// Names of the formulas of the store in FormulaAt order, as "group/name" items.
inline std::vector<std::string> Listing(const CNrIndexManager &store) {
  std::vector<std::string> out;
  for (const CNrIndexGroup *g = store.groups; g; g = g->next) {
    for (const CNrIndex *f = g->formulas; f; f = f->next) out.push_back(std::string(g->name) + "/" + f->name);
  }
  return out;
}

// A scratch installation; the working folder is <root>/bin while the test runs.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("nrstore"));
    root = scratch_.root;
    bin = root + "/bin";
    cfg = root + "/cfg";
    user = root + "/user";
    for (const std::string &d : {bin, cfg, user}) ASSERT_EQ(mkdir(d.c_str(), 0777), 0);
    ASSERT_EQ(chdir(bin.c_str()), 0);
    std::snprintf(savedUserPath_, sizeof(savedUserPath_), "%s", UserPath);
    std::snprintf(UserPath, sizeof(UserPath), "%s/", user.c_str());
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    systemPath = cfg + "/NrIndexS.dat";
    userPath = user + "/nrindexu.dat";
  }

  void TearDown() override {
    platform::MessageBoxScript::Clear();
    std::snprintf(UserPath, sizeof(UserPath), "%s", savedUserPath_);
    EXPECT_TRUE(scratch_.Remove());
    platform::FlushProfileCache();
  }

  // A store reading and writing the scratch files.
  void Point(CNrIndexManager &store) const { store.SetStorePaths(systemPath.c_str(), userPath.c_str()); }

  static std::vector<platform::MessageBoxRecord> Boxes() { return platform::MessageBoxScript::Records(); }

  std::string root, bin, cfg, user;
  std::string systemPath, userPath;

 private:
  ScratchFolder scratch_;
  char savedUserPath_[260] = {};
};

}  // namespace store_test
