// TXPListView: the flat frame and the three extended styles added at the first frame paint,
// OnLButtonDblClk after the stock double click, and the header painters installed the way
// the forms install them (the header found with LVM_GETHEADER, its window procedure
// replaced): white with the bottom rule, captions with an end ellipsis 6 pixels before the
// separator, alignment only for exactly HDF_CENTER or HDF_RIGHT, a dragged column repainted
// in its new place.
#include "controls/TXPListView.h"
#include "controls/tests/ControlsTestSupport.h"
#include "forms/tests/ListTestSupport.h"

namespace {

using ctltest::ControlsTest;
using ctltest::ExpectFramed;
using ctltest::FlatHeader;

class XPListView : public ControlsTest {
 protected:
  static void AddColumn(TXPListView *lv, const char *caption, int width) {
    TListColumn *c = lv->Columns()->Add();
    c->SetCaption(caption);
    c->SetWidth(width);
  }
  static COLORREF HeaderPixel(HWND header, int x, int y) {
    return platform::ColorFromPixel(platform::WindowSurface(header)->Pixel(x, y));
  }
};

TEST_F(XPListView, FrameExtendedStylesAndDoubleClick) {
  auto *lv = Put<TXPListView>(10, 10, 300, 150);
  AddColumn(lv, "合约", 80);
  AddColumn(lv, "价格", 80);
  for (int i = 0; i < 5; ++i) {
    TListItem *it = lv->Items()->Add();
    it->SetCaption("IF240" + std::to_string(i));
    it->SubItems()->Add("3850.0");
  }
  std::vector<std::string> order;
  POINT at{};
  lv->OnDblClick = [&](TObject *) { order.push_back("stock"); };
  lv->OnLButtonDblClk = [&](int x, int y) {
    order.push_back("pack");
    at = POINT{x, y};
  };
  Show();
  ExpectFramed(Whole(lv), "list view");
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) &
                (LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP),
            static_cast<LRESULT>(LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
  EXPECT_TRUE(lv->RowSelect());
  const RECT row = lv->Items()->Item(1)->DisplayRect(drBounds);
  driver_.DoubleClick(lv, POINT{40, (row.top + row.bottom) / 2});
  EXPECT_EQ(order, (std::vector<std::string>{"stock", "pack"}));
  EXPECT_EQ(at.x, 40);
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(1));
}

TEST_F(XPListView, AHeaderWithoutColumnsIsWhiteWithTheRule) {
  auto *lv = Put<TXPListView>(10, 10, 300, 150);
  Show();
  FlatHeader flat(lv);
  driver_.Pump();
  HWND header = flat.Handle();
  RECT r;
  GetClientRect(header, &r);
  ASSERT_GT(r.bottom, 2);
  EXPECT_EQ(HeaderPixel(header, 50, 2), 0xFFFFFFu);
  EXPECT_EQ(HeaderPixel(header, 50, r.bottom - 1), flatlook::kFrame);
  EXPECT_EQ(HeaderPixel(header, 299 - 2, r.bottom - 1), flatlook::kFrame);
  EXPECT_TRUE(platform::DrawnTexts(header).empty());
}

TEST_F(XPListView, CaptionsSeparatorsAlignmentAndADraggedColumn) {
  auto *lv = Put<TXPListView>(10, 10, 360, 150);
  AddColumn(lv, "委托时间", 78);
  AddColumn(lv, "成交均价与委托价格之差", 70);  // too long for its column
  AddColumn(lv, "状态", 90);
  lv->Items()->Add()->SetCaption("09:30:01");
  Show();
  FlatHeader flat(lv);
  driver_.Pump();
  HWND header = flat.Handle();
  // Exactly HDF_CENTER centres; with another flag it stays left.
  HDITEM hd{};
  hd.mask = HDI_FORMAT;
  hd.fmt = HDF_CENTER;
  SendMessage(header, HDM_SETITEM, 2, reinterpret_cast<LPARAM>(&hd));
  hd.fmt = HDF_RIGHT | HDF_STRING;
  SendMessage(header, HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&hd));
  InvalidateRect(header, nullptr, TRUE);
  driver_.Pump();
  const auto texts = platform::DrawnTexts(header);
  RECT r0, r1, r2;
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  SendMessage(header, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
  const platform::DrawnText *time = platform::FindDrawnText(texts, "委托时间");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->rect.left, r0.left + 6);  // left despite HDF_RIGHT, because of HDF_STRING
  const platform::DrawnText *state = platform::FindDrawnText(texts, "状态");
  ASSERT_NE(state, nullptr);
  EXPECT_NEAR((state->rect.left + state->rect.right) / 2, (r2.left + r2.right) / 2, 1);
  // The long caption ends in "..." within 6 pixels of the separator.
  const platform::DrawnText *cut = nullptr;
  for (const platform::DrawnText &t : texts)
    if (t.text.size() > 3 && t.text.compare(t.text.size() - 3, 3, "...") == 0) cut = &t;
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->text.compare(0, 4, "成交"), 0);
  EXPECT_GE(cut->rect.left, r1.left + 6);
  EXPECT_LE(cut->rect.right, r1.right - 6);
  // Separators after each column, the rule at the bottom, white elsewhere.
  for (const RECT &r : {r0, r1, r2}) EXPECT_EQ(HeaderPixel(header, r.right, 4), flatlook::kFrame);
  EXPECT_EQ(HeaderPixel(header, r2.right + 20, 4), 0xFFFFFFu);
  EXPECT_EQ(HeaderPixel(header, r2.right + 20, r2.bottom - 1), flatlook::kFrame);

  // The first column dragged behind the third: repainted there with its caption.
  listtest::DragAt(driver_, header, POINT{30, 8}, POINT{r2.right - 10, 8});
  driver_.Pump();
  int order[3] = {};
  SendMessage(lv->Handle(), LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
  EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
  const auto after = platform::DrawnTexts(header);
  const platform::DrawnText *moved = platform::FindDrawnText(after, "委托时间");
  ASSERT_NE(moved, nullptr);
  RECT now;
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&now));
  EXPECT_EQ(moved->rect.left, now.left + 6);
  EXPECT_GT(now.left, r1.left);
  EXPECT_EQ(HeaderPixel(header, now.right, 4), flatlook::kFrame);
  driver_.SavePng(form_, "pack_list_header.png");
}

}  // namespace
