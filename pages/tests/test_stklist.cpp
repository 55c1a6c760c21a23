// Instrument lists: handles in the program-wide table, unknown handles counting as none,
// and the holder rules (a new list has no holder; the last release frees it).
#include <gtest/gtest.h>

#include <vector>

#include "elib/EMem.h"
#include "pages/StkList.h"

namespace {

TEST(StkListTest, HandlesNameListsUntilTheLastHolderLetsGo) {
  const int before = LiveStkListCount();
  const std::vector<STKPTR> entries = {STKPTR(0, 0, 3), STKPTR(1, 0, 7), STKPTR(2, 0, 1)};
  const DWORD h = NewStkList(entries.data(), static_cast<int>(entries.size()));
  ASSERT_NE(h, 0u);
  STKLIST *list = StkListOf(h);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 3u);
  EXPECT_EQ(list->holders, 0u);
  EXPECT_EQ(list->entries[1], STKPTR(1, 0, 7));
  EXPECT_EQ(reinterpret_cast<const void *>(list->entries), reinterpret_cast<const void *>(list + 1));

  // Handed to two views, let go by both: freed with the second release.
  HoldStkList(h);
  HoldStkList(h);
  EXPECT_EQ(HeldStkListCount(), 1);
  ReleaseStkList(h);
  ASSERT_NE(StkListOf(h), nullptr);
  EXPECT_EQ(StkListOf(h)->holders, 1u);
  ReleaseStkList(h);
  EXPECT_EQ(StkListOf(h), nullptr);
  EXPECT_EQ(LiveStkListCount(), before);

  // A list nobody took is freed by its one release; a stale handle stays unknown.
  const DWORD g = NewStkList(entries.data(), 1);
  ASSERT_NE(g, 0u);
  EXPECT_NE(g, h);
  ReleaseStkList(g);
  EXPECT_EQ(StkListOf(g), nullptr);
  HoldStkList(h);
  ReleaseStkList(h);
  EXPECT_EQ(LiveStkListCount(), before);
}

TEST(StkListTest, ZeroUnknownAndFailedListsAreNone) {
  EXPECT_EQ(StkListOf(0), nullptr);
  EXPECT_EQ(StkListOf(0xFFFFFFF0u), nullptr);
  HoldStkList(0xFFFFFFF0u);
  ReleaseStkList(0xFFFFFFF0u);
  EXPECT_EQ(NewStkList(nullptr, -1), 0u);
  const DWORD empty = NewStkList(nullptr, 0);
  ASSERT_NE(empty, 0u);
  EXPECT_EQ(StkListOf(empty)->count, 0u);
  ReleaseStkList(empty);

  elib::EMemFailAfterForTests(0);
  const STKPTR one(0, 0, 1);
  EXPECT_EQ(NewStkList(&one, 1), 0u);
  elib::EMemFailAfterForTests(-1);
}

}  // namespace
