// A test installation for the page tests: the fixture markets with their block store, two
// user blocks, a formula store of named formulas of each kind, defui.ini in the user
// folder and [PARAMETER] SysBlocks in the shared settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "datacore/tests/BlockTestSupport.h"
#include "formula/CNrIndexManager.h"
#include "pages/PageFile.h"
#include "pages/ViewDefaults.h"
#include "platform/Profile.h"

class PageTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    Install(10);
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\nI2=DCE m2405\r\n\r\n"
                   "[自选二]\r\nI1=CZCE SR2405\r\n\r\n[空板块]\r\n");
    BuildBlocks();
    blockA = TBlockGroup::FindBlockByName("自选一")->number;
    blockB = TBlockGroup::FindBlockByName("自选二")->number;
    SetFormulas({{"K", 2}, {"MA", 1}, {"BOLL", 1}, {"VOL", 0}, {"MACD", 0}, {"KDJ", 0}, {"RSI", 0}});
    SetDefUi({});
  }
  void TearDown() override {
    FormulaStore.Clear();
    BlockTest::TearDown();
  }

  // The formula store holds one group of uncompiled formulas with these names and kind bits.
  static void SetFormulas(std::initializer_list<std::pair<const char *, uint32_t>> formulas) {
    FormulaStore.Clear();
    auto *group = new CNrIndexGroup("test");
    for (const auto &f : formulas) {
      auto *formula = new CNrIndex;
      std::snprintf(formula->name, sizeof formula->name, "%s", f.first);
      formula->flags = f.second;
      group->Add(formula);
    }
    FormulaStore.AddGroup(group);
  }

  // defui.ini [UI] with these keys (the others take their defaults).
  void SetDefUi(const std::vector<std::pair<std::string, std::string>> &keys) {
    ASSERT_TRUE(sim::WriteIni(DefaultUserFolder() + "/defui.ini", {{"UI", keys}}));
    platform::FlushProfileCache();
  }
  // [PARAMETER] SysBlocks of the shared SETTING.INI.
  static void SetSysBlocks(const std::string &list) {
    ASSERT_TRUE(WritePrivateProfileString("PARAMETER", "SysBlocks", list.c_str(), kSharedSettingFile));
    platform::FlushProfileCache();
  }

  // The handle of instrument `code` of a fixture market.
  STKPTR Stk(int market, const char *code) const {
    const int index = TDataIO::markets[market]->IndexOfCode(code);
    EXPECT_GE(index, 0) << code;
    return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index));
  }

  static std::vector<uint8_t> ReadAll(const std::string &path) {
    const std::string text = sim::ReadFileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
  }

  int blockA = -1;
  int blockB = -1;
};

// Copies a text into a fixed field, zero-padded.
template <size_t N>
void SetText(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  std::snprintf(field, N, "%s", text);
}

// A page tree flattened in pre-order for comparisons: per node its side, ratio, whether it
// holds a view and the bytes of its two records.
struct FlatNode {
  int side;
  float ratio;
  bool view;
  std::vector<uint8_t> attr;
  std::vector<uint8_t> data;
};

inline void Flatten(const PageFileNode *node, std::vector<FlatNode> *out) {
  if (node == nullptr) return;
  FlatNode f{node->side, node->ratio, node->view != nullptr, {}, {}};
  if (node->view) {
    f.attr.assign(node->view->attr.Bytes(), node->view->attr.Bytes() + sizeof(VIEW_ATTR_12));
    f.data.assign(node->view->data.Bytes(), node->view->data.Bytes() + sizeof(MVCDATA_12));
  }
  out->push_back(std::move(f));
  Flatten(node->first.get(), out);
  Flatten(node->second.get(), out);
}

inline std::vector<FlatNode> Flatten(const PageFileNode *top) {
  std::vector<FlatNode> out;
  Flatten(top, &out);
  return out;
}

// "" when two flattened trees are equal, else where they first differ.
inline std::string FirstDifference(const std::vector<FlatNode> &a, const std::vector<FlatNode> &b) {
  if (a.size() != b.size()) return "node count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string node = "node " + std::to_string(i) + ": ";
    if (a[i].side != b[i].side || a[i].ratio != b[i].ratio || a[i].view != b[i].view) return node + "record";
    for (size_t k = 0; k < a[i].attr.size(); ++k) {
      if (a[i].attr[k] != b[i].attr[k]) {
        return node + "attribute byte " + std::to_string(k) + ": " + std::to_string(a[i].attr[k]) + " vs " +
               std::to_string(b[i].attr[k]);
      }
    }
    for (size_t k = 0; k < a[i].data.size(); ++k) {
      if (a[i].data[k] != b[i].data[k]) {
        return node + "data byte " + std::to_string(k) + ": " + std::to_string(a[i].data[k]) + " vs " +
               std::to_string(b[i].data[k]);
      }
    }
  }
  return std::string();
}
