// Page files: every stored version read into the same current state, the version-12 writer
// (byte-exact round trip, sizes, whole-file replacement), the tabs and instruments taken by
// name, the overlaid instruments, and the checks that refuse damaged or crafted trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PageFixtures.h"
#include "PageTestSupport.h"
#include "pages/PageStore.h"
#include "platform/MessageBox.h"

namespace {

using page_fixture::EncodePage;
using page_fixture::RawPage;
using page_fixture::NodeRecord;

// The side says which part of the parent's rectangle the node takes (1 left, 2 right, 3 top, 4
// bottom) and the ratio how much of the parent's width or height, as PagePartRect reads them.
std::unique_ptr<PageFileNode> Leaf(int side, float ratio, std::unique_ptr<PageFileView> view) {
  auto n = std::make_unique<PageFileNode>();
  n->side = side;
  n->ratio = ratio;
  n->view = std::move(view);
  return n;
}

// Takes over both children. The view stays null, and that makes the encoder write two child
// offsets instead of view records.
std::unique_ptr<PageFileNode> Split(int side, float ratio, std::unique_ptr<PageFileNode> first,
                                    std::unique_ptr<PageFileNode> second) {
  auto n = std::make_unique<PageFileNode>();
  n->side = side;
  n->ratio = ratio;
  n->first = std::move(first);
  n->second = std::move(second);
  return n;
}

// The range is not checked, so at + n must lie within the page.
std::vector<uint8_t> Bytes(const std::vector<uint8_t> &page, size_t at, size_t n) {
  return std::vector<uint8_t>(page.begin() + at, page.begin() + at + n);
}

// Board, Chart and Trend are built in the very state a read should give back, so the same tree
// serves as input for the encoder and as the expected result.
class PageFileTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Must come before the defaults are read, so that they hold these values. The 9 is also what
    // VersionEleven expects as the property of a version-11 page.
    SetDefUi({{"DetailItem", "31,30,7"}, {"Property", "9"}});
    defaults = ReadViewUserDefaults();
  }
  void TearDown() override {
    // The hook and the recorded boxes outlive the test object. Resetting them here works even when
    // an ASSERT has ended the test body early.
    pages_internal::SetReplaceHookForTests(nullptr);
    platform::MessageBoxScript::Clear();
    PageTest::TearDown();
  }

  // Fills an attribute record or a view-data record, which both have these two fields. Versions 11
  // and older have no room for them and the reader fills them from defui.ini, so the builders
  // store the same values and one expected tree fits every version.
  template <typename R>
  void UserDefaultsInto(R *r) const {
    std::memcpy(r->detail, defaults.detail, sizeof r->detail);
    r->property = defaults.property;
  }

  std::unique_ptr<PageFileView> Board() const {
    auto v = std::make_unique<PageFileView>();
    VIEW_ATTR_12 &a = v->attr;
    a.kind = VIEW_REPORT;
    a.stk = Stk(0, "cu2405");
    const BYTE columns[] = {0, 1, 6, 24, 25, 26, 28, 29, 7, 10, 8, 30, 3, 4, 5, 11};
    // The entries are single bytes, so sizeof counts them: 16 columns.
    a.columnCount = sizeof columns;
    std::memcpy(a.columns, columns, sizeof columns);
    a.fixedColumns = 2;
    a.sortField = 6;
    // The item list here and the tab list in the view data must name the same blocks, because the
    // reader makes the two agree.
    a.itemCount = 2;
    a.items[0] = static_cast<WORD>(blockA);
    a.items[1] = static_cast<WORD>(blockB);
    a.blockNo = static_cast<DWORD>(blockA);
    // The attribute image of versions 5 and 7 ends before fontStep and firstRow. Both must
    // therefore hold what the reader fills in: 1 and, for a board, -1, while the charts below use
    // 1 for firstRow.
    a.fontStep = 1;
    a.firstRow = -1;
    UserDefaultsInto(&a);
    MVCDATA_12 &d = v->data;
    d.tabCount = 2;
    d.tabs[0] = static_cast<WORD>(blockA);
    d.tabs[1] = static_cast<WORD>(blockB);
    d.blockNo = static_cast<DWORD>(blockA);
    d.columnCount = a.columnCount;
    std::memcpy(d.columns, columns, sizeof columns);
    d.sortField = 6;
    d.fixedColumns = 2;
    // The empty handle is the mark that ends the overlay list, so a view without overlays has it
    // in the first slot.
    for (STKPTR &s : d.overlays) s = STKPTR::Empty();
    d.linked = 1;
    UserDefaultsInto(&d);
    return v;
  }

  std::unique_ptr<PageFileView> Chart() const {
    auto v = std::make_unique<PageFileView>();
    VIEW_ATTR_12 &a = v->attr;
    a.kind = VIEW_TECH;
    a.stk = Stk(1, "m2405");
    a.blockNo = 1;
    a.paneCount = 3;
    SetText(a.paneNames[0], "K");
    SetText(a.paneNames[1], "VOL");
    SetText(a.paneNames[2], "MACD");
    a.period = 8;
    a.fontStep = 1;
    a.firstRow = 1;
    UserDefaultsInto(&a);
    MVCDATA_12 &d = v->data;
    d.blockNo = 1;
    d.techPanes = 3;
    std::memcpy(d.paneNames, a.paneNames, sizeof d.paneNames);
    SetText(d.overlayNames[0], "MA");
    for (STKPTR &s : d.overlays) s = STKPTR::Empty();
    // The handles and overlayTexts further down must name the same instruments. Version 8 is read
    // by the handles and versions 10 and later by the texts, and both ways have to end in the same
    // state.
    d.overlays[0] = Stk(0, "al2405");
    d.overlays[1] = Stk(1, "a2405");
    d.overlaySetting = 7;
    // Runs from byte 480 up to 3808 (1536 + 1792 bytes) and must stay ahead of the assignments
    // below, which it would otherwise wipe out.
    std::memset(d.Bytes() + 480, 0xFF, 2016 - 480 + 1792);  // reference lines and parameters unset
    // The four middle bytes are spelled out as 0xFF like the unset memory around them, because
    // trees are compared byte by byte.
    d.refLines[0][0] = VIEW_REFLINE{1, {0xFF, 0xFF, 0xFF, 0xFF}, 10.5};
    d.refLines[0][1] = VIEW_REFLINE{2, {0xFF, 0xFF, 0xFF, 0xFF}, 20.0};
    d.params[0][0] = 5;
    d.params[0][1] = 10;
    d.overlayParams[0][0] = 12;
    d.overlayParams[0][1] = 26;
    d.overlayDisplay = 1;
    d.infoVisible = 1;
    d.paneFractions[0] = 0.5f;
    d.paneFractions[1] = 0.25f;
    d.paneFractions[2] = 0.25f;
    SetText(d.overlayTexts[0], "SHFE al2405");
    SetText(d.overlayTexts[1], "DCE a2405");
    UserDefaultsInto(&d);
    return v;
  }

  // The pane count of a trend chart is matched by trendPanes in the view data, where the technical
  // chart uses techPanes.
  std::unique_ptr<PageFileView> Trend() const {
    auto v = std::make_unique<PageFileView>();
    v->attr.kind = VIEW_TREND;
    v->attr.stk = Stk(2, "SR2405");
    v->attr.blockNo = 2;
    v->attr.paneCount = 2;
    v->attr.options = kTrendTickMode;
    v->attr.fontStep = 1;
    v->attr.firstRow = 1;
    UserDefaultsInto(&v->attr);
    for (STKPTR &s : v->data.overlays) s = STKPTR::Empty();
    v->data.trendPanes = 2;
    v->data.infoVisible = 1;
    v->data.linked = 1;
    UserDefaultsInto(&v->data);
    return v;
  }

  // A board on the left, a technical chart over a trend chart on the right.
  std::unique_ptr<PageFileNode> ThreeViews() const {
    // In pre-order this is split, board, split, chart, trend: five node records and three views,
    // the counts that the size check in WritingReplacesTheWholeFileOrNothing relies on.
    return Split(1, 1.0f, Leaf(1, 0.4f, Board()),
                 Split(2, 0.6f, Leaf(3, 0.5f, Chart()), Leaf(4, 0.5f, Trend())));
  }

  std::unique_ptr<PageFileNode> OneView(std::unique_ptr<PageFileView> view) const {
    return Leaf(1, 1.0f, std::move(view));
  }

  // Names are resolved against the block store and name table as they are at the time of the call,
  // so the same bytes can give another result after the blocks change.
  PageParseResult Parse(const std::vector<uint8_t> &image, PageFileTree *tree) {
    return ParsePageImage(image.data(), image.size(), StorePageLookups(), tree);
  }

  std::string UserFile(const char *name) const { return DefaultUserFolder() + "/" + name; }
  // The page functions take Windows paths, while the sim helpers, ReadAll and Exists take native
  // ones. Tests that go through files need both forms of a path.
  static std::string Win(const std::string &native) { return sim::WinPath(native); }

  ViewUserDefaults defaults{};
};

// Each version's encoder narrows, moves or drops fields, and the reader has to undo that or fill
// the gap, so that one expected tree holds for all of them.
TEST_F(PageFileTest, EveryVersionLoadsIntoTheSameState) {
  const std::unique_ptr<PageFileNode> page = ThreeViews();
  // Version 6 is left out because the reader knows no such magic; the one-view test below checks
  // that it is refused.
  for (int version : {5, 7, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE(version);
    PageFileTree tree;
    ASSERT_EQ(Parse(EncodePage(version, *page), &tree), kPageOk);
    EXPECT_EQ(tree.version, version);
    EXPECT_STREQ(tree.name, "测试页面");
    // Built anew on each pass, since the version-5 case changes it.
    std::unique_ptr<PageFileNode> expected = ThreeViews();
    if (version == 5) {
      // Version 5 stores no pane fractions.
      float *fractions = expected->second->first->view->data.paneFractions;
      std::fill(fractions, fractions + 5, 0.0f);
    }
    EXPECT_EQ(FirstDifference(Flatten(tree.top.get()), Flatten(expected.get())), "");
  }
}

// The input comes from the fixture's own encoder and not from the writer under test, so a mistake
// shared by reader and writer would still show as a difference in bytes.
TEST_F(PageFileTest, Version12RoundTripIsByteExact) {
  const std::vector<uint8_t> image = EncodePage(12, *ThreeViews());
  PageFileTree tree;
  ASSERT_EQ(Parse(image, &tree), kPageOk);
  EXPECT_EQ(BuildPageImage(tree.name, tree.top.get(), StorePageLookups()), image);

  // Through the files: a silent save keeps the stored name.
  const std::string path = UserFile("nrpage0.npg");
  ASSERT_TRUE(sim::WriteBytes(path, image.data(), image.size()));
  PageFileTree read;
  ASSERT_EQ(ReadPageFile(Win(path).c_str(), &read), kPageLoaded);
  ASSERT_EQ(WritePageFile(Win(path).c_str(), nullptr, read.top.get()), 1);
  EXPECT_EQ(ReadAll(path), image);
  EXPECT_FALSE(Exists(path + ".tmp"));
}

TEST_F(PageFileTest, OneViewPageHoldsOneRecordOneAttributeRecordAndOneViewData) {
  const std::unique_ptr<PageFileNode> top = OneView(Board());
  std::vector<uint8_t> image = BuildPageImage(nullptr, top.get(), StorePageLookups());
  // One node record, then 376 bytes of attribute image, 64 block names of 16 bytes and 32 bytes of
  // instrument text (1432), then the view data. That makes 5580 bytes after the 76-byte head, a
  // file of 5656.
  const uint32_t n = 20 + 1432 + 4128;
  ASSERT_EQ(image.size(), 76 + n);
  uint32_t stored;
  std::memcpy(&stored, &image[72], 4);
  EXPECT_EQ(stored, n);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 8), "nrpage12");
  // Record: no children, a view, side 1, ratio 1.
  EXPECT_EQ(Bytes(image, 76, 20), NodeRecord(0, 0, 1, 1, 1.0f));
  // The block names of the tabs and the instrument text follow the image.
  EXPECT_STREQ(reinterpret_cast<const char *>(&image[96 + 376]), "自选一");
  EXPECT_STREQ(reinterpret_cast<const char *>(&image[96 + 376 + 16]), "自选二");
  // The board has two tabs, so the third name slot is empty.
  EXPECT_EQ(image[96 + 376 + 32], 0);
  // The text begins after the image and all 64 name slots, used or not: 376 + 64 * 16 = 1400.
  EXPECT_STREQ(reinterpret_cast<const char *>(&image[96 + 1400]), "SHFE cu2405");

  PageFileTree tree;
  ASSERT_EQ(Parse(image, &tree), kPageOk);
  // N one too small (or too large) is refused; so are other magics and short files.
  for (uint32_t wrong : {n - 1, n + 1}) {
    // Only the stored length changes, to 5579 or 5581, while the image keeps its 5656 bytes. The
    // length must match exactly what follows the head.
    std::vector<uint8_t> bad = image;
    std::memcpy(&bad[72], &wrong, 4);
    EXPECT_EQ(Parse(bad, &tree), kPageBadLength);
  }
  std::vector<uint8_t> bad = image;
  std::memcpy(bad.data(), "nrpage06", 8);
  EXPECT_EQ(Parse(bad, &tree), kPageBadMagic);
  // The magic is compared with its case.
  std::memcpy(bad.data(), "NRPAGE12", 8);
  EXPECT_EQ(Parse(bad, &tree), kPageBadMagic);
  // A bare head of 76 bytes is too short, because at least one byte of tree data must follow.
  EXPECT_EQ(Parse(Bytes(image, 0, 76), &tree), kPageTooShort);
  // A tree data of one byte passes the head but holds no record.
  EXPECT_EQ(Parse(RawPage({0}), &tree), kPageOutside);

  const std::string path = UserFile("nrpage1.npg");
  bad = image;
  const uint32_t shortN = n - 1;
  std::memcpy(&bad[72], &shortN, 4);
  ASSERT_TRUE(sim::WriteBytes(path, bad.data(), bad.size()));
  PageParseResult why = kPageOk;
  // The return value tells only that the file was refused; the parser's reason comes back through
  // the last argument.
  EXPECT_EQ(ReadPageFile(Win(path).c_str(), &tree, &why), kPageRefused);
  EXPECT_EQ(why, kPageBadLength);
  // Reading must not repair or rewrite a refused file.
  EXPECT_EQ(ReadAll(path), bad);
  // A missing file and an empty path give a result of their own, so a caller can tell them from a
  // damaged page.
  EXPECT_EQ(ReadPageFile(Win(UserFile("none.npg")).c_str(), &tree), kPageMissing);
  EXPECT_EQ(ReadPageFile("", &tree), kPageMissing);
}

TEST_F(PageFileTest, BoardTabsAreFoundAgainByBlockName) {
  const std::string path = Win(UserFile("nrpage2.npg"));
  ASSERT_EQ(WritePageFile(path.c_str(), nullptr, OneView(Board()).get()), 1);

  // The first block has been deleted since: one tab, on the second.
  ASSERT_EQ(TBlockGroup::FreeBlock(blockA), 1);
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(path.c_str(), &tree), kPageLoaded);
  // The reads below put new nodes into the tree, so this reference serves only the checks up to
  // the next read.
  const PageFileView &v = *tree.top->view;
  EXPECT_EQ(v.attr.itemCount, 1u);
  // The second tab moves up into the free place, and the place it leaves is cleared to 0.
  EXPECT_EQ(v.attr.items[0], blockB);
  EXPECT_EQ(v.attr.items[1], 0);
  EXPECT_EQ(v.data.tabCount, 1u);
  EXPECT_EQ(v.data.tabs[0], blockB);

  // Both gone: one tab on block 0.
  ASSERT_EQ(TBlockGroup::FreeBlock(blockB), 1);
  ASSERT_EQ(ReadPageFile(path.c_str(), &tree), kPageLoaded);
  EXPECT_EQ(tree.top->view->attr.itemCount, 1u);
  EXPECT_EQ(tree.top->view->attr.items[0], 0);

  // Blocks made again in another order get their new numbers.
  WriteBlockFile(UserBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[其他]\r\n\r\n[自选二]\r\n\r\n[自选一]\r\n");
  ReloadBlocks();
  ASSERT_EQ(ReadPageFile(path.c_str(), &tree), kPageLoaded);
  const VIEW_ATTR_12 &a = tree.top->view->attr;
  EXPECT_EQ(a.itemCount, 2u);
  // Tabs keep the order in which they were saved, although the second block now stands ahead of
  // the first in the store.
  EXPECT_EQ(a.items[0], TBlockGroup::FindBlockByName("自选一")->number);
  EXPECT_EQ(a.items[1], TBlockGroup::FindBlockByName("自选二")->number);
}

TEST_F(PageFileTest, OlderVersionsReadAtMostTheirSixteenBlockNames) {
  // Forty tabs claimed; versions 7 to 10 store 16 names. In version 10 the instrument text
  // follows them: here it holds a block name, which must not be read as a 17th name.
  std::unique_ptr<PageFileNode> top = OneView(Board());
  VIEW_ATTR_12 &a = top->view->attr;
  a.itemCount = 40;
  // Blocks alternate, so odd positions hold blockB. The checks of items 15 and 59 depend on that.
  for (int i = 0; i < 40; ++i) a.items[i] = static_cast<WORD>(i % 2 == 0 ? blockA : blockB);
  for (int version : {7, 8, 9, 10}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> image = EncodePage(version, *top, [&](int, std::vector<uint8_t> &attr, std::vector<uint8_t> &) {
      if (version == 10) {
        // Byte 532 follows the 276-byte image and 16 names of 16 bytes. Clearing all 32 bytes
        // first leaves the name properly ended.
        std::memset(&attr[276 + 256], 0, 32);
        std::memcpy(&attr[276 + 256], "自选一", std::strlen("自选一"));
      }
    });
    PageFileTree tree;
    ASSERT_EQ(Parse(image, &tree), kPageOk);
    EXPECT_EQ(tree.top->view->attr.itemCount, 16u);
    // The view data was written with two tabs. Sixteen here shows that the reader makes the tab
    // list again from the attribute record's items.
    EXPECT_EQ(tree.top->view->data.tabCount, 16u);
  }
  // Version 12 keeps up to 60.
  a.itemCount = 60;
  for (int i = 0; i < 60; ++i) a.items[i] = static_cast<WORD>(i % 2 == 0 ? blockA : blockB);
  PageFileTree tree;
  // All 60 names fit into the 64 slots of this version.
  ASSERT_EQ(Parse(EncodePage(12, *top), &tree), kPageOk);
  EXPECT_EQ(tree.top->view->attr.itemCount, 60u);
  EXPECT_EQ(tree.top->view->attr.items[59], blockB);
  // Version 5 stores no names: its 16 block numbers are taken as they are.
  a.itemCount = 40;
  ASSERT_EQ(Parse(EncodePage(5, *top), &tree), kPageOk);
  EXPECT_EQ(tree.top->view->attr.itemCount, 16u);
  EXPECT_EQ(tree.top->view->attr.items[15], blockB);
}

TEST_F(PageFileTest, OverlaidInstrumentsKeptInOldVersionsAndResolvedByTextFromVersion10) {
  const STKPTR unnamed(0, 0, 500);  // past the name table
  std::unique_ptr<PageFileNode> top = OneView(Chart());
  MVCDATA_12 &d = top->view->data;
  d.overlays[0] = unnamed;
  d.overlays[1] = Stk(0, "al2405");
  d.overlays[2] = STKPTR::Empty();
  PageFileTree tree;
  ASSERT_EQ(Parse(EncodePage(8, *top), &tree), kPageOk);
  const MVCDATA_12 &v8 = tree.top->view->data;
  // Without a stored text the handle is kept even if no name entry exists for it.
  EXPECT_EQ(v8.overlays[0], unnamed);
  EXPECT_EQ(v8.overlays[1], Stk(0, "al2405"));
  EXPECT_TRUE(v8.overlays[2].IsEmpty());
  // The texts are made from the handles on reading: none for the unnamed instrument, and al2405 in
  // the second slot although the view had another text there.
  EXPECT_STREQ(v8.overlayTexts[0], "");
  EXPECT_STREQ(v8.overlayTexts[1], "SHFE al2405");

  // Version 10: the texts decide; the first that no longer resolves ends the list.
  d.overlays[0] = Stk(1, "l2405");
  d.overlays[1] = Stk(1, "v2405");
  d.overlays[2] = Stk(1, "b2405");
  // Handles and texts disagree on purpose, to show which one wins. The lower-case market and
  // upper-case code must still resolve.
  SetText(d.overlayTexts[0], "shfe AL2405");
  SetText(d.overlayTexts[1], "SHFE xx9999");
  SetText(d.overlayTexts[2], "DCE a2405");
  for (int version : {10, 11, 12}) {
    ASSERT_EQ(Parse(EncodePage(version, *top), &tree), kPageOk);
    const MVCDATA_12 &v10 = tree.top->view->data;
    EXPECT_EQ(v10.overlays[0], Stk(0, "al2405"));
    EXPECT_TRUE(v10.overlays[1].IsEmpty());
    // Slots after the end mark are left as stored: the handle b2405 stays, although its text names
    // a2405.
    EXPECT_EQ(v10.overlays[2], Stk(1, "b2405"));
    // Written again, the texts follow the instruments up to the end mark.
    const std::vector<uint8_t> image = BuildPageImage(nullptr, tree.top.get(), StorePageLookups());
    EXPECT_STREQ(reinterpret_cast<const char *>(&image[96 + 1432 + 3832]), "SHFE al2405");
    // The second text starts 32 bytes after the first and is empty, because the second overlay is
    // now the end mark. The first was written in its proper case, not as it was read.
    EXPECT_EQ(image[96 + 1432 + 3832 + 32], 0);
  }
}

TEST_F(PageFileTest, InstrumentsByTextAndWhatBelongsToTheSavingRun) {
  // Version 10: the stored text wins over a stored handle that now names another contract.
  std::unique_ptr<PageFileNode> top = OneView(Trend());
  top->view->attr.stk = Stk(2, "CF2405");
  PageFileTree tree;
  const std::vector<uint8_t> v10 = EncodePage(10, *top, [&](int, std::vector<uint8_t> &attr, std::vector<uint8_t> &) {
    std::memset(&attr[532], 0, 32);
    // The text is 11 characters long, and the cleared bytes behind it end it.
    std::memcpy(&attr[532], "CZCE SR2405", 11);
  });
  ASSERT_EQ(Parse(v10, &tree), kPageOk);
  EXPECT_EQ(tree.top->view->attr.stk, Stk(2, "SR2405"));

  // No name entry: {0, 0, 0}.
  top->view->attr.stk = STKPTR(1, 0, 999);
  // Index 999 has no name entry, so the encoder has no text to write and the handle itself cannot
  // be resolved either.
  ASSERT_EQ(Parse(EncodePage(8, *top), &tree), kPageOk);
  EXPECT_EQ(tree.top->view->attr.stk, STKPTR(0, 0, 0));

  // Charts and F10 views drop the item list and the instrument list; other kinds only the
  // instrument list. Bytes 220..223 are carried.
  for (int kind : {VIEW_TREND, VIEW_TECH, VIEW_F10, VIEW_RANKING, VIEW_NEWS}) {
    SCOPED_TRACE(kind);
    top->view->attr.kind = static_cast<int16_t>(kind);
    top->view->attr.itemCount = 1;
    // A plain number that need not be an existing block: block names are stored for boards only,
    // so for other kinds it is not looked up again.
    top->view->attr.items[0] = 11;
    top->view->attr.listPos = 3;
    top->view->attr.list = 0x1234;
    top->view->attr.periodMultiple = 0xABCD;
    ASSERT_EQ(Parse(EncodePage(12, *top), &tree), kPageOk);
    const VIEW_ATTR_12 &a = tree.top->view->attr;
    const bool chart = kind == VIEW_TREND || kind == VIEW_TECH || kind == VIEW_F10;
    EXPECT_EQ(a.items[0], chart ? 0 : 11);
    // For charts only the items are cleared and the count stays, so a count of 1 can stand beside
    // an item of 0.
    EXPECT_EQ(a.itemCount, 1u);
    EXPECT_EQ(a.listPos, 0);
    // A list handle has meaning only in the run that made it, so a stored one must not reach the
    // view.
    EXPECT_EQ(a.list, 0u);
    EXPECT_EQ(a.periodMultiple, 0xABCDu);
  }
}

TEST_F(PageFileTest, VersionEleven) {
  // Version 11 takes DetailItem and Property from defui.ini; version 12 keeps its own.
  std::unique_ptr<PageFileNode> top = OneView(Trend());
  // Two values that differ from each other and from the 9 in defui.ini, so each record is seen to
  // keep its own in version 12.
  top->view->attr.property = 77;
  top->view->data.property = 78;
  PageFileTree tree;
  ASSERT_EQ(Parse(EncodePage(12, *top), &tree), kPageOk);
  EXPECT_EQ(tree.top->view->attr.property, 77u);
  EXPECT_EQ(tree.top->view->data.property, 78u);
  ASSERT_EQ(Parse(EncodePage(11, *top), &tree), kPageOk);
  EXPECT_EQ(tree.top->view->attr.property, 9u);
  EXPECT_EQ(tree.top->view->data.property, 9u);
}

TEST_F(PageFileTest, CountsAndNamesFromAFileStayWithinTheRecords) {
  std::unique_ptr<PageFileNode> top = OneView(Chart());
  PageFileTree tree;
  // The edit works on the finished records, so these values reach the reader without passing
  // through the builders' fields.
  const std::vector<uint8_t> image = EncodePage(12, *top, [](int, std::vector<uint8_t> &attr, std::vector<uint8_t> &data) {
    page_fixture::PutU32(attr, 8, 1000);       // columns
    // All bits set would be -1 in a signed comparison and slip under an upper limit.
    page_fixture::PutU32(attr, 84, 0xFFFFFFFF);  // items
    page_fixture::PutU32(attr, 224, 99);       // panes
    std::memset(&attr[228], 'A', 96);          // pane names without their ends
    page_fixture::PutU32(data, 0, 500);        // tabs
    // 65 columns, and 7 panes below, are each one past the limit and catch a bound that is off by
    // one.
    page_fixture::PutU32(data, 136, 65);       // columns
    page_fixture::PutU32(data, 216, 7);        // panes
    std::memset(&data[316], 'B', 128);         // overlay names without their ends
  });
  ASSERT_EQ(Parse(image, &tree), kPageOk);
  const VIEW_ATTR_12 &a = tree.top->view->attr;
  const MVCDATA_12 &d = tree.top->view->data;
  EXPECT_EQ(a.columnCount, 64u);
  EXPECT_EQ(a.itemCount, 60u);
  EXPECT_EQ(a.paneCount, 6u);
  // Each of the six names has 16 bytes, and the reader ends the last one within its own field,
  // leaving 15 characters.
  EXPECT_EQ(std::strlen(a.paneNames[5]), 15u);
  EXPECT_EQ(d.tabCount, 64u);
  EXPECT_EQ(d.columnCount, 64u);
  EXPECT_EQ(d.techPanes, 6u);
  EXPECT_EQ(std::strlen(d.overlayNames[7]), 15u);
}

// Hand-made trees: what a damaged or crafted file can hold.
TEST_F(PageFileTest, CraftedTreesAreRefusedWithoutTouchingTheFile) {
  using page_fixture::PutU32;
  // Joins records into tree data. Child offsets count from the start of that data, so the records
  // of a plain tree lie at 0, 20 and 40.
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<uint8_t> leafL = NodeRecord(0, 0, 0, 1, 0.5f);
  const std::vector<uint8_t> leafR = NodeRecord(0, 0, 0, 2, 0.5f);
  // A chain of `depth` levels: every interior node has the next one first and an empty
  // leaf second.
  auto chain = [](int depth) {
    std::vector<uint8_t> tree;
    for (int level = 1; level < depth; ++level) {
      const uint32_t at = static_cast<uint32_t>(tree.size());
      // Each level adds 40 bytes: this node, then its leaf at +20, with the next level at +40.
      // Depth 3 thus has nodes at 0, 40 and 80 and leaves at 20 and 60. Only the top has ratio 1.
      const std::vector<uint8_t> node = NodeRecord(at + 40, at + 20, 0, 1, level == 1 ? 1.0f : 0.5f);
      tree.insert(tree.end(), node.begin(), node.end());
      const std::vector<uint8_t> leaf = NodeRecord(0, 0, 0, 2, 0.5f);
      tree.insert(tree.end(), leaf.begin(), leaf.end());
    }
    // Side 1, to pair with the side-2 leaf of the level above.
    const std::vector<uint8_t> last = NodeRecord(0, 0, 0, 1, 0.5f);
    tree.insert(tree.end(), last.begin(), last.end());
    return tree;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *what;
    std::vector<uint8_t> tree;
    PageParseResult result;
  };
  // Offset 0 means no child. With three records N is 60: a child at 40 ends exactly there, while
  // one at 41 would need 61. Offset 2^32 - 1 plus the record's 20 bytes wraps to 19 in 32 bits, so
  // the bound must hold without that sum. The view past N lacks a single byte of its data. Depth
  // 64 is the last one accepted.
  const std::vector<Case> cases = {
      {"an empty leaf", NodeRecord(0, 0, 0, 1, 1.0f), kPageOk},
      {"two empty leaves", cat({NodeRecord(20, 40, 0, 1, 1.0f), leafL, leafR}), kPageOk},
      {"children in either order", cat({NodeRecord(20, 40, 0, 1, 1.0f), NodeRecord(0, 0, 0, 4, 0.3f), NodeRecord(0, 0, 0, 3, 0.7f)}),
       kPageOk},
      {"depth 64", chain(64), kPageOk},
      {"self-reference", cat({NodeRecord(20, 40, 0, 1, 1.0f), NodeRecord(20, 40, 0, 1, 0.5f), leafR}), kPageReachedTwice},
      {"a grandchild shared with its uncle", cat({NodeRecord(20, 40, 0, 1, 1.0f), NodeRecord(60, 40, 0, 1, 0.5f), leafR,
                                     NodeRecord(0, 0, 0, 1, 0.5f)}),
       kPageReachedTwice},
      {"one record twice", cat({NodeRecord(20, 20, 0, 1, 1.0f), leafL}), kPageReachedTwice},
      {"a child past N", cat({NodeRecord(20, 4000, 0, 1, 1.0f), leafL}), kPageOutside},
      {"a child at the last byte", cat({NodeRecord(20, 40, 0, 1, 1.0f), leafL, NodeRecord(0, 0, 0, 2, 0.5f)}), kPageOk},
      {"a child cut by N", cat({NodeRecord(20, 41, 0, 1, 1.0f), leafL, NodeRecord(0, 0, 0, 2, 0.5f)}), kPageOutside},
      {"a child at 2^32 - 1", cat({NodeRecord(20, 0xFFFFFFFFu, 0, 1, 1.0f), leafL}), kPageOutside},
      {"a view past N", cat({NodeRecord(0, 0, 1, 1, 1.0f), std::vector<uint8_t>(1432 + 4127, 0)}), kPageOutside},
      {"one child", cat({NodeRecord(20, 0, 0, 1, 1.0f), leafL}), kPageOneChild},
      {"one second child", cat({NodeRecord(0, 20, 0, 1, 1.0f), leafL}), kPageOneChild},
      {"sides 1 with 3", cat({NodeRecord(20, 40, 0, 1, 1.0f), leafL, NodeRecord(0, 0, 0, 3, 0.5f)}), kPageBadSides},
      {"sides 1 with 1", cat({NodeRecord(20, 40, 0, 1, 1.0f), leafL, leafL}), kPageBadSides},
      {"side 0", NodeRecord(0, 0, 0, 0, 1.0f), kPageBadSides},
      {"side 5", cat({NodeRecord(20, 40, 0, 1, 1.0f), leafL, NodeRecord(0, 0, 0, 5, 0.5f)}), kPageBadSides},
      {"NaN ratio", cat({NodeRecord(20, 40, 0, 1, 1.0f), leafL, NodeRecord(0, 0, 0, 2, nan)}), kPageBadRatio},
      {"infinite ratio", NodeRecord(0, 0, 0, 1, std::numeric_limits<float>::infinity()), kPageBadRatio},
      {"ratio 0", cat({NodeRecord(20, 40, 0, 1, 1.0f), NodeRecord(0, 0, 0, 1, 0.0f), leafR}), kPageBadRatio},
      {"negative ratio", cat({NodeRecord(20, 40, 0, 1, 1.0f), NodeRecord(0, 0, 0, 1, -0.5f), leafR}), kPageBadRatio},
      {"ratio above 1", NodeRecord(0, 0, 0, 1, 1.001f), kPageBadRatio},
      {"depth 65", chain(65), kPageTooDeep},
      {"depth 70", chain(70), kPageTooDeep},
  };
  const std::string path = UserFile("nrpage3.npg");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> page = RawPage(c.tree);
    PageFileTree tree;
    EXPECT_EQ(Parse(page, &tree), c.result);
    // A refused page hands back no partial tree.
    EXPECT_EQ(tree.top != nullptr, c.result == kPageOk);
    ASSERT_TRUE(sim::WriteBytes(path, page.data(), page.size()));
    PageParseResult why = kPageOk;
    EXPECT_EQ(ReadPageFile(Win(path).c_str(), &tree, &why), c.result == kPageOk ? kPageLoaded : kPageRefused);
    EXPECT_EQ(why, c.result);
    EXPECT_EQ(ReadAll(path), page);
  }
  // What a page keeps of a refused file is a message naming it.
  ShowPageRefused(nullptr, Win(path).c_str());
  const auto boxes = platform::MessageBoxScript::Records();
  // Just one box after all the refused reads above: ReadPageFile shows none itself and leaves the
  // message to its caller.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "无法打开页面文件 " + Win(path) + "。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
}

TEST_F(PageFileTest, WritingReplacesTheWholeFileOrNothing) {
  const std::string native = UserFile("nrpage4.npg");
  const std::string path = Win(native);
  char name[64] = {};
  std::snprintf(name, sizeof name, "%s", "分屏");
  ASSERT_EQ(WritePageFile(path.c_str(), name, ThreeViews().get()), 1);
  const std::vector<uint8_t> split = ReadAll(native);
  // Five node records and three views: 76 + 100 + 16680 = 16856 bytes, against 5656 for the
  // one-view page that replaces it.
  EXPECT_EQ(split.size(), 76u + 5 * 20 + 3 * (1432 + 4128));

  // A smaller page leaves no tail; the name of the file is kept.
  ASSERT_EQ(WritePageFile(path.c_str(), nullptr, OneView(Trend()).get()), 1);
  const std::vector<uint8_t> one = ReadAll(native);
  EXPECT_EQ(one.size(), 76u + 20 + 1432 + 4128);
  EXPECT_STREQ(reinterpret_cast<const char *>(&one[8]), "分屏");

  // A save that fails after the new contents were written leaves the old file whole.
  pages_internal::SetReplaceHookForTests([](const char *, const char *) { return false; });
  EXPECT_EQ(WritePageFile(path.c_str(), name, ThreeViews().get()), 0);
  pages_internal::SetReplaceHookForTests(nullptr);
  // The old contents are compared in full, and the check after it makes sure that the temporary
  // file is gone too.
  EXPECT_EQ(ReadAll(native), one);
  EXPECT_FALSE(Exists(native + ".tmp"));

  // The built-in default page is never written.
  const std::string defaultPage = tree.cfg + "/Default.npg";
  // Here tree is the fixture's installation folders, not a PageFileTree as in most other tests.
  ASSERT_TRUE(sim::WriteBytes(defaultPage, split.data(), split.size()));
  // The full path is recognised in either case, but the bare word only as "Default", as the
  // IsDefaultPagePath checks show. An empty path is refused as well.
  for (const char *p : {"..\\CFG\\Default.npg", "..\\cfg\\DEFAULT.NPG", "Default", ""}) {
    EXPECT_EQ(WritePageFile(p, nullptr, OneView(Trend()).get()), 0) << p;
  }
  EXPECT_EQ(ReadAll(defaultPage), split);
  EXPECT_FALSE(Exists(tree.bin + "/Default"));
  EXPECT_TRUE(IsDefaultPagePath("Default"));
  EXPECT_FALSE(IsDefaultPagePath("default"));

  // A save into a folder that does not exist fails and says so when the user asked for it.
  EXPECT_EQ(WritePageFile(Win(DefaultUserFolder() + "/none/p.npg").c_str(), name, OneView(Trend()).get()), 0);
  ShowPageSaveFailed(nullptr, "p.npg");
  // The failed writes above showed no box of their own, so the only one comes from
  // ShowPageSaveFailed.
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "无法保存页面文件 p.npg。  ");
}

TEST_F(PageFileTest, TheWriterCallsBackForEveryViewBeforeWritingIt) {
  std::unique_ptr<PageFileNode> top = ThreeViews();
  int marker = 0;
  // The link travels with the node and lets the callback find the object that a leaf belongs to.
  top->second->second->link = &marker;
  std::vector<int> kinds;
  const std::vector<uint8_t> image = BuildPageImage(nullptr, top.get(), StorePageLookups(), [&](PageFileNode &leaf) {
    kinds.push_back(leaf.view->attr.kind);
    // The callback runs before the leaf's bytes are taken, so a change made here ends up in the
    // image: 4 panes instead of the builder's 2.
    if (leaf.link == &marker) leaf.view->data.trendPanes = 4;
  });
  // Views are visited in pre-order, the order in which their records are written.
  EXPECT_EQ(kinds, (std::vector<int>{VIEW_REPORT, VIEW_TECH, VIEW_TREND}));
  PageFileTree tree;
  ASSERT_EQ(Parse(image, &tree), kPageOk);
  EXPECT_EQ(tree.top->second->second->view->data.trendPanes, 4u);
  // A node with no view and no children is written as an empty leaf.
  PageFileNode empty;
  ASSERT_EQ(Parse(BuildPageImage(nullptr, &empty, StorePageLookups()), &tree), kPageOk);
  EXPECT_EQ(tree.top->view, nullptr);
  EXPECT_EQ(tree.top->first, nullptr);
}

TEST(PagePartRectTest, PartsOfTheParentRectangle) {
  // Odd width and height, so that halves do not come out even and the rounding shows.
  const PageRect parent{10, 20, 301, 99};
  struct Case {
    int side;
    float ratio;
    PageRect rect;
  };
  // Sides 2 and 4 are placed from the far edge: 10 + 301 - 151 = 160, and 20 + 99 - 25 = 94 for
  // the quarter. Two halves of 151 in a width of 301 share one pixel column. A side outside 1 to 4
  // gives the whole parent.
  const Case cases[] = {
      {1, 0.5f, {10, 20, 151, 99}},   // 150.5 rounds up
      {2, 0.5f, {160, 20, 151, 99}},  // aligned to the right edge
      {3, 0.5f, {10, 20, 301, 50}},   // 49.5 rounds up
      {4, 0.5f, {10, 69, 301, 50}},
      {2, 1.0f, {10, 20, 301, 99}},
      {4, 0.25f, {10, 94, 301, 25}},  // 24.75
      {7, 0.5f, {10, 20, 301, 99}},
  };
  for (const Case &c : cases) {
    const PageRect r = PagePartRect(parent, c.side, c.ratio);
    EXPECT_EQ(r.left, c.rect.left) << c.side;
    EXPECT_EQ(r.top, c.rect.top) << c.side;
    EXPECT_EQ(r.width, c.rect.width) << c.side;
    EXPECT_EQ(r.height, c.rect.height) << c.side;
  }
}

}  // namespace
