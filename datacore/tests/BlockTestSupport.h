// A test installation with a market store and the block store built on it, and helpers
// for the two block files (the shared "..\cfg\blocks.ini" and the user's blocks.ini).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MarketTestSupport.h"
#include "datacore/TBlockGroup.h"
#include "platform/Profile.h"

class BlockTest : public MarketTest {
 protected:
  void TearDown() override {
    blockStore.reset();
    MarketTest::TearDown();
  }

  // Builds the market store (Install first) and then the block store.
  void BuildBlocks() {
    ASSERT_TRUE(store != nullptr || Build());
    ReloadBlocks();
  }
  // A new block store from the files as they are now.
  void ReloadBlocks() {
    blockStore.reset();
    platform::FlushProfileCache();
    blockStore = std::make_unique<TBlockGroup>();
  }

  std::string UserBlockFile() const { return DefaultUserFolder() + "/blocks.ini"; }
  std::string PresetBlockFile() const { return tree.cfg + "/blocks.ini"; }
  // Replaces a block file (CRLF line ends are the caller's).
  static void WriteBlockFile(const std::string &path, const std::string &text) {
    ASSERT_TRUE(sim::WriteTextFile(path, text));
    platform::FlushProfileCache();
  }
  static std::string ReadBlockFile(const std::string &path) { return sim::ReadFileText(path); }

  // The block numbers of the user group.
  static std::vector<int> UserBlocks() {
    std::vector<int> out;
    if (const BLOCKGROUP *g = TBlockGroup::FindUserGroup()) out.assign(g->blocks, g->blocks + g->blockCount);
    return out;
  }
  // "<short name> <code>" of a block's members, in order.
  static std::vector<std::string> MemberTexts(const BLOCKINFO *b) {
    std::vector<std::string> out;
    for (int i = 0; b != nullptr && i < b->count; ++i) {
      const STKPTR &s = b->members[i].stk;
      const STKNAME *e = TDataIO::GetNameEntry(s.Packed());
      const TMarketData *m = TDataIO::Market(s.market);
      if (e == nullptr || m == nullptr) {
        out.push_back("?");
        continue;
      }
      out.push_back(std::string(m->info.folder, strnlen(m->info.folder, sizeof m->info.folder)) + " " +
                    std::string(e->code, strnlen(e->code, sizeof e->code)));
    }
    return out;
  }

  std::unique_ptr<TBlockGroup> blockStore;
};
