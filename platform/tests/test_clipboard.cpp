// Global memory blocks and the clipboard: locking, GBK text round trips, ownership and
// WM_DESTROYCLIPBOARD, one thread at a time, and the share with other programs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Files.h"
#include "platform/GlobalMemory.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

// Exercises global memory blocks and the clipboard from the side of a program with two windows.
// Text goes in through CopyText and comes back through PasteText, both of which open and close the
// clipboard themselves. OwnerProc notes every WM_DESTROYCLIPBOARD in this list, which SetUp
// clears, so a test can see which window lost its data. Block ownership is checked by comparing
// LiveGlobalBlocks before and after a step. FakeShare plays the other programs and must be
// detached before it goes out of scope for good use of the clipboard by the next test.
std::vector<HWND> g_destroyNotices;

LRESULT OwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROYCLIPBOARD) g_destroyNotices.push_back(h);
  return DefWindowProc(h, m, wp, lp);
}

HWND MakeOwner() {
  // A class name can be registered once per process, so the static keeps the result for later
  // calls; a second RegisterClass would fail.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "ClipboardTestOwner";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowEx(0, "ClipboardTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

HGLOBAL TextBlock(const std::string &text) {
  // GHND zeroes the block and memcpy leaves the extra byte alone, so that byte ends the text. "a"
  // takes two bytes: 'a' and 0.
  HGLOBAL block = GlobalAlloc(GHND, text.size() + 1);
  char *p = static_cast<char *>(GlobalLock(block));
  std::memcpy(p, text.data(), text.size());
  GlobalUnlock(block);
  // The block is the caller's until SetClipboardData accepts it; after that the clipboard frees
  // it.
  return block;
}

// Puts text on the clipboard as CF_TEXT the way the program does.
bool CopyText(HWND owner, const std::string &text) {
  if (!OpenClipboard(owner)) return false;
  // Emptying frees the previous data and makes the opening window the owner. It has to come before
  // SetClipboardData, or the old owner would stay.
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_TEXT, TextBlock(text)) != nullptr;
  CloseClipboard();
  return ok;
}

// Reads CF_TEXT the way the program does; "<none>" when there is none.
std::string PasteText(HWND owner) {
  if (!OpenClipboard(owner)) return "<not opened>";
  std::string text = "<none>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const char *p = static_cast<const char *>(GlobalLock(h));
    // The block's size bounds the search for the terminator, so a block without one is not read
    // past its end.
    text.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  // The text is copied out before this, because a block lent by the clipboard may be freed at
  // close.
  CloseClipboard();
  return text;
}

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_destroyNotices.clear();
    owner_ = MakeOwner();
    other_ = MakeOwner();
  }
  void TearDown() override {
    // The share lives on the stack of a test body that has already ended, so it is detached before
    // the emptying below could call it.
    platform::SetClipboardShare(nullptr);
    // Frees whatever block the test left on the clipboard, so that the next test starts with no
    // data and no owner.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    DestroyWindow(owner_);
    DestroyWindow(other_);
    platform::PumpUntilIdle();
  }
  HWND owner_ = nullptr;
  HWND other_ = nullptr;
};

TEST(GlobalMemory, MoveableBlocksCountLocksAndRefuseStaleHandles) {
  // Counts are compared with this starting value, not with zero, since other code in the process
  // may hold blocks.
  const size_t before = platform::LiveGlobalBlocks();
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 64u);
  auto *p = static_cast<unsigned char *>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << "GMEM_ZEROINIT";
  // The second lock gives the same address and raises the count to 2, so two unlocks are needed.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // The odd value shows that the next call really writes NO_ERROR. Unlock returns FALSE both when
  // the count reaches zero and when it was zero already; the last error tells the two apart.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(platform::LiveGlobalBlocks(), before + 1);

  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(platform::LiveGlobalBlocks(), before);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalSize(h), 0u);
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(h), h) << "freeing twice is refused";

  HGLOBAL fixed = GlobalAlloc(GPTR, 3);
  EXPECT_EQ(GlobalLock(fixed), static_cast<void *>(fixed)) << "a fixed block is its own address";
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  // A request of 2^40 bytes is refused with null and an error code.
  EXPECT_EQ(GlobalAlloc(GHND, size_t{1} << 40), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(ClipboardTest, GbkTextRoundTripsAndTheOldBlocksAreFreed) {
  const std::string text = "上海期货交易所,cu2501 沪铜\r\n第二行";
  const size_t before = platform::LiveGlobalBlocks();
  ASSERT_TRUE(CopyText(owner_, text));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Only the format that was set is offered; no Unicode form is derived from CF_TEXT.
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(PasteText(other_), text);
  EXPECT_EQ(GetClipboardOwner(), owner_);

  // A second copy replaces the first block; emptying frees the second.
  ASSERT_TRUE(CopyText(other_, "大商所,m2505"));
  EXPECT_EQ(PasteText(owner_), "大商所,m2505");
  // Two copies were made but one block is left: the second copy's EmptyClipboard freed the first.
  EXPECT_EQ(platform::LiveGlobalBlocks(), before + 1);
  ASSERT_TRUE(OpenClipboard(owner_));
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(platform::LiveGlobalBlocks(), before);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ClipboardTest, TheOwnerHearsWhenItsDataIsEmptiedAway) {
  ASSERT_TRUE(CopyText(owner_, "a"));
  ASSERT_TRUE(CopyText(other_, "b"));
  // The first copy found no owner to tell, so there is one notice. No messages are pumped in
  // between, so it has to arrive during the second EmptyClipboard.
  ASSERT_EQ(g_destroyNotices.size(), 1u);
  EXPECT_EQ(g_destroyNotices[0], owner_);
  EXPECT_EQ(GetClipboardOwner(), other_);
}

TEST_F(ClipboardTest, CallsNeedTheClipboardOpenByThisThread) {
  SetLastError(0);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
  HGLOBAL block = TextBlock("x");
  // A refused block still belongs to the test, which is why the same one can be offered again
  // below.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), nullptr);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  EXPECT_FALSE(CloseClipboard());

  ASSERT_TRUE(OpenClipboard(owner_));
  EXPECT_EQ(GetOpenClipboardWindow(), owner_);
  BOOL otherOpened = TRUE;
  DWORD otherError = 0;
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    // The last error is kept per thread, so it must be read inside the thread that failed to open.
    otherError = GetLastError();
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_EQ(otherError, ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, block), nullptr) << "drawing objects are not kept";
  EXPECT_EQ(SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(&otherError)), nullptr) << "not a global block";
  // Success returns the handle and passes ownership to the clipboard. The test must not free the
  // block; TearDown's emptying does.
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

// A share as a screen backend gives it: what the program set, and another program's text.
class FakeShare : public platform::ClipboardShare {
 public:
  void ProgramSetText(const std::string &text) override { set.push_back(text); }
  void ProgramCleared() override { ++cleared; }
  bool ReadOtherText(std::string *text) override {
    // Counts attempts, including those that find nothing to offer.
    ++reads;
    if (!offers) return false;
    *text = offered;
    return true;
  }
  std::vector<std::string> set;
  int cleared = 0;
  int reads = 0;
  bool offers = true;
  std::string offered = "郑商所,SR505";
};

TEST_F(ClipboardTest, TheShareCarriesTextBothWays) {
  FakeShare share;
  platform::SetClipboardShare(&share);
  // Nothing of the program's own yet: the other programs' clipboard is read.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(PasteText(owner_), "郑商所,SR505");
  // Text read from another program leaves no window of this program as the owner.
  EXPECT_EQ(GetClipboardOwner(), nullptr);

  // The program copies: the share hears the text once, at close, and is not asked again.
  ASSERT_TRUE(CopyText(owner_, "上期所,au2506"));
  ASSERT_EQ(share.set.size(), 1u);
  EXPECT_EQ(share.set[0], "上期所,au2506");
  // Earlier queries have already read the share, so the paste is checked against this count rather
  // than against zero.
  const int reads = share.reads;
  EXPECT_EQ(PasteText(other_), "上期所,au2506");
  EXPECT_EQ(share.reads, reads);

  // Another program copies: the program's block goes, its owner hears it, paste asks.
  const size_t blocks = platform::LiveGlobalBlocks();
  share.offered = "copied elsewhere";
  platform::ClipboardOwnedElsewhere();
  // The clipboard is closed here, so the program's block is freed at once.
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks - 1);
  ASSERT_FALSE(g_destroyNotices.empty());
  EXPECT_EQ(g_destroyNotices.back(), owner_);
  EXPECT_EQ(PasteText(owner_), "copied elsewhere");
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks - 1) << "the other program's text is freed at close";
  share.offers = false;
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(PasteText(owner_), "<none>");

  // Emptying without text tells the share the clipboard is cleared.
  ASSERT_TRUE(OpenClipboard(owner_));
  EmptyClipboard();
  CloseClipboard();
  // One, although CopyText emptied the clipboard too: there, text followed before the close, so
  // the share heard the text and no clearing.
  EXPECT_EQ(share.cleared, 1);
}

TEST_F(ClipboardTest, AnotherProgramTakingItWhileOpenWaitsForTheClose) {
  FakeShare share;
  platform::SetClipboardShare(&share);
  ASSERT_TRUE(CopyText(owner_, "mine"));
  ASSERT_TRUE(OpenClipboard(owner_));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  // The notice arrives while the block is lent out, so its release has to be put off until
  // CloseClipboard.
  platform::ClipboardOwnedElsewhere();
  // The block lent out stays valid while the clipboard is open.
  EXPECT_STREQ(static_cast<const char *>(GlobalLock(h)), "mine");
  GlobalUnlock(h);
  CloseClipboard();
  // A freed handle has size 0, as the GlobalMemory test shows.
  EXPECT_EQ(GlobalSize(h), 0u) << "freed at close";
  EXPECT_EQ(PasteText(other_), "郑商所,SR505");
}

}  // namespace
