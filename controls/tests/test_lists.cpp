// TXPListBox, TXPCheckListBox and TXPTreeView: the flat frame; OnDrawItem2 in place of the
// stock owner drawing (and the stock drawing and OnDrawItem without it); the scroll events
// after the list has scrolled.
#include <map>

#include "controls/TXPCheckListBox.h"
#include "controls/TXPListBox.h"
#include "controls/TXPTreeView.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using ctltest::ExpectFramed;
using XPLists = ControlsTest;

TEST_F(XPLists, FramedListsKeepTheirStockBehaviour) {
  auto *list = Put<TXPListBox>(10, 10, 120, 80);
  auto *checks = Put<TXPCheckListBox>(140, 10, 120, 80);
  auto *tree = Put<TXPTreeView>(270, 10, 120, 120);
  for (const char *s : {"螺纹钢", "铁矿石", "焦炭"}) {
    list->Items()->Add(s);
    checks->Items()->Add(s);
  }
  // The root stays collapsed, so the search at the end looks for its caption and not for those of
  // the children.
  TTreeNode *root = tree->Items()->Add(nullptr, "上海期货交易所");
  tree->Items()->AddChild(root, "铜");
  tree->Items()->AddChild(root, "铝");
  Show();
  ExpectFramed(Whole(list), "list box");
  ExpectFramed(Whole(checks), "check list box");
  ExpectFramed(Whole(tree), "tree view");
  driver_.Click(list, POINT{20, 5});
  EXPECT_EQ(list->ItemIndex(), 0);
  driver_.Click(checks, POINT{6, 20});  // the check box of the second item
  EXPECT_TRUE(checks->Checked(1));
  EXPECT_TRUE(driver_.FindText(tree, "上海期货交易所").has_value());
}

// The arguments of one OnDrawItem2 call, kept for checking after the paint. The dc is only a
// record and must not be drawn on later, since it is valid just during the call.
struct Drawn {
  HDC dc;
  int index;
  RECT rect;
  TOwnerDrawState state;
};

TEST_F(XPLists, OnDrawItem2ReplacesTheStockDrawing) {
  // Within the one-pixel frame 100 pixels remain, five rows of 20, so the 12 items do not all fit.
  auto *box = Put<TXPListBox>(10, 10, 150, 102);
  box->SetStyle(lbOwnerDrawFixed);
  box->SetItemHeight(20);
  for (int i = 0; i < 12; ++i) box->Items()->Add("合约" + std::to_string(i));
  int stock = 0;
  box->OnDrawItem = [&](TWinControl *, int, RECT, TOwnerDrawState) { ++stock; };
  std::vector<Drawn> drawn;
  // Fills each row with one plain colour that depends on selection, so a single pixel read later
  // tells which state was drawn last.
  box->OnDrawItem2 = [&](TObject *sender, HDC dc, int index, const RECT &r, TOwnerDrawState state) {
    EXPECT_EQ(sender, box);
    drawn.push_back({dc, index, r, state});
    flatlook::FillSolid(dc, r, (state & odSelected) ? RGB(0, 0, 128) : RGB(240, 248, 255));
  };
  Show();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(stock, 0);
  std::map<int, Drawn> last;
  // An item may be painted more than once; the map keeps the latest call for each index. Item 2
  // then starts at 2 * 20 = 40, and the pixel at y = 45 is inside it.
  for (const Drawn &d : drawn) last[d.index] = d;
  EXPECT_EQ(last.begin()->first, 0);
  EXPECT_EQ(last[2].rect.top, 40);
  EXPECT_EQ(Client(box, 50, 45), RGB(240, 248, 255));
  drawn.clear();
  driver_.Click(box, POINT{30, 45});
  last.clear();
  for (const Drawn &d : drawn) last[d.index] = d;
  // Checked first because operator[] would quietly insert a zeroed entry for an item that was not
  // redrawn.
  ASSERT_TRUE(last.count(2));
  EXPECT_EQ(last[2].state & (odSelected | odFocused), odSelected | odFocused);
  EXPECT_EQ(Client(box, 50, 45), RGB(0, 0, 128));
  EXPECT_EQ(stock, 0);
  // The answer to the notice is 1.
  DRAWITEMSTRUCT dis{};
  // Builds by hand the notice that a parent reflects to its list, with the rectangle of item 1, to
  // test the result and the translation of the state flags directly.
  dis.CtlType = ODT_LISTBOX;
  dis.hwndItem = box->Handle();
  dis.itemID = 1;
  dis.hDC = GetDC(box->Handle());
  dis.rcItem = RECT{0, 20, 148, 40};
  dis.itemState = ODS_SELECTED | ODS_NOFOCUSRECT | 0x4000;  // a flag outside the set is not carried
  EXPECT_EQ(box->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), 1);
  EXPECT_EQ(drawn.back().state, static_cast<TOwnerDrawState>(odSelected | odNoFocusRect));
  ReleaseDC(box->Handle(), dis.hDC);

  // Without OnDrawItem2 the stock drawing and OnDrawItem work as in the base class.
  box->OnDrawItem2 = nullptr;
  // The stock count was still 0 before the handler was removed, so a positive count must come from
  // the stock path.
  box->Invalidate();
  driver_.Pump();
  EXPECT_GT(stock, 0);
}

TEST_F(XPLists, ScrollEventsAfterTheListScrolled) {
  auto *box = Put<TXPListBox>(10, 10, 150, 80);
  for (int i = 0; i < 40; ++i) box->Items()->Add("行情" + std::to_string(i));
  std::vector<std::pair<UINT, int>> seen;
  // Records the top index at the time of the call instead of the position passed, which shows
  // whether the list moved before the event fired.
  box->OnVScroll = [&](TObject *, UINT code, UINT pos) {
    seen.push_back({code, box->TopIndex()});
    (void)pos;
  };
  Show();
  box->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  box->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(static_cast<UINT>(SB_LINEDOWN), 1));  // already scrolled
  EXPECT_EQ(seen[1].first, static_cast<UINT>(SB_BOTTOM));
  // The last top index is 40 less the rows that fit, so this holds while fewer than 10 rows fit in
  // the box.
  EXPECT_GT(seen[1].second, 30);
  UINT hpos = 0, hcode = 0;
  box->OnHScroll = [&](TObject *, UINT code, UINT pos) {
    hcode = code;
    hpos = pos;
  };
  // The scroll code travels in the low word and the position in the high word; the event must
  // deliver them apart.
  box->Perform(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 7), 0);
  EXPECT_EQ(hcode, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_EQ(hpos, 7u);
}

}  // namespace
