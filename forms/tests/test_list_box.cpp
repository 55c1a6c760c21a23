// List boxes: owner-drawn items get their states through the reflected WM_DRAWITEM (0xBC2B)
// and only the visible ones are drawn; keys, clicks, double clicks, the wheel and the
// scroll bar move the selection and the view; multi-selection with Shift and Ctrl; items
// and selection survive a remade window; the check list box toggles by click and Space;
// a list in columns flows its items down and across, scrolls sideways by its bar and moves
// across columns by the arrow keys.
#include <map>

#include "forms/tests/ListTestSupport.h"

namespace {

using listtest::HostForm;
using listtest::Put;
using ListBoxes = FormsTest;

struct DrawCall {
  int index;
  RECT rect;
  TOwnerDrawState state;
};

// A list box as the control pack derives it: it sees the reflected draw notices and its
// own scroll messages in WndProc.
class TSeenListBox : public TListBox {
 public:
  explicit TSeenListBox(TComponent *owner) : TListBox(owner) {}
  std::vector<DRAWITEMSTRUCT> reflected;
  std::vector<std::pair<int, int>> vscrolls;  // code, position
  void WndProc(TMessage &m) override {
    if (m.Msg == CN_DRAWITEM) reflected.push_back(*reinterpret_cast<const DRAWITEMSTRUCT *>(m.LParam));
    TListBox::WndProc(m);
    if (m.Msg == WM_VSCROLL) vscrolls.push_back({LOWORD(m.WParam), HIWORD(m.WParam)});
  }
};

TEST_F(ListBoxes, OwnerDrawnItemsGetTheirStatesAndOnlyVisibleOnesAreDrawn) {
  TForm *f = HostForm();
  auto *box = Put<TSeenListBox>(f, 10, 10, 160, 104);
  auto *other = Put<TEdit>(f, 200, 10, 100, 21);
  box->SetStyle(lbOwnerDrawFixed);
  box->SetItemHeight(20);
  for (int i = 0; i < 40; ++i) box->Items()->Add("合约" + std::to_string(i));
  std::vector<DrawCall> calls;
  box->OnDrawItem = [&](TWinControl *c, int index, RECT r, TOwnerDrawState st) {
    EXPECT_EQ(c, box);
    calls.push_back({index, r, st});
    TCanvas *canvas = box->Canvas();
    canvas->FillRect(r);
    canvas->TextOut(r.left + 2, r.top + 3, box->Items()->Get(index));
  };
  f->Show();
  driver_.Pump();
  // 100 client pixels show rows 0..4 (the fifth in part); nothing below is drawn.
  std::map<int, DrawCall> last;
  for (const DrawCall &c : calls) last[c.index] = c;
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.begin()->first, 0);
  EXPECT_LE(last.rbegin()->first, 5);
  EXPECT_EQ(last[2].rect.top, 40);
  EXPECT_EQ(last[2].rect.bottom - last[2].rect.top, 20);
  EXPECT_EQ(last[0].state & (odSelected | odFocused), 0u);

  // The reflected notice carries the list box's DRAWITEMSTRUCT.
  ASSERT_FALSE(box->reflected.empty());
  EXPECT_EQ(box->reflected.back().CtlType, ODT_LISTBOX);
  EXPECT_EQ(box->reflected.back().hwndItem, box->Handle());

  calls.clear();
  driver_.Click(box, POINT{20, 50});  // row 2
  EXPECT_EQ(box->ItemIndex(), 2);
  last.clear();
  for (const DrawCall &c : calls) last[c.index] = c;
  ASSERT_TRUE(last.count(2));
  EXPECT_EQ(last[2].state & (odSelected | odFocused), odSelected | odFocused);

  // Without the focus the selected item is selected but not focused.
  calls.clear();
  other->SetFocus();
  driver_.Pump();
  last.clear();
  for (const DrawCall &c : calls) last[c.index] = c;
  ASSERT_TRUE(last.count(2));
  EXPECT_EQ(last[2].state & (odSelected | odFocused), odSelected);

  // Disabled.
  calls.clear();
  box->SetEnabled(false);
  driver_.Pump();
  ASSERT_FALSE(calls.empty());
  EXPECT_NE(calls.front().state & odDisabled, 0u);
  delete f;
}

TEST_F(ListBoxes, KeysClicksWheelAndScrollBarMoveSelectionAndView) {
  TForm *f = HostForm();
  auto *box = Put<TSeenListBox>(f, 10, 10, 160, 120);
  box->SetName("ListBox1");
  const char *names[] = {"apple", "banana", "白银", "黄金", "blueberry", "cherry", "原油", "铜", "铝", "锌",
                         "镍", "锡", "铅", "大豆", "豆粕", "豆油", "玉米", "棉花", "白糖", "橡胶"};
  for (const char *n : names) box->Items()->Add(n);
  int clicks = 0, doubles = 0;
  box->OnClick = [&](TObject *) { ++clicks; };
  box->OnDblClick = [&](TObject *) { ++doubles; };
  f->Show();
  driver_.Pump();
  const int page = static_cast<int>(box->ClientHeight() / SendMessage(box->Handle(), LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(page, 2);

  driver_.Click(box, POINT{20, 5});
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(clicks, 1);
  driver_.PressKey("Down");
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(clicks, 2);  // a selection by key runs OnClick too
  driver_.PressKey("End");
  EXPECT_EQ(box->ItemIndex(), 19);
  EXPECT_EQ(box->TopIndex(), 20 - page);
  driver_.PressKey("Home");
  EXPECT_EQ(box->ItemIndex(), 0);
  driver_.PressKey("PgDn");
  EXPECT_EQ(box->ItemIndex(), page - 1);
  // Type-ahead: "b" goes to the next item starting with b, "bl" to blueberry.
  driver_.PressKey("Home");
  driver_.TypeText("b");
  EXPECT_EQ(box->ItemIndex(), 1);
  driver_.TypeText("l");
  EXPECT_EQ(box->ItemIndex(), 4);
  driver_.Advance(1500);
  driver_.TypeText("白");  // a double-byte character: the next item after blueberry
  EXPECT_EQ(box->ItemIndex(), 18);
  driver_.Advance(1500);
  driver_.TypeText("白");  // and round again
  EXPECT_EQ(box->ItemIndex(), 2);

  // A click on the selected item does not run OnClick again; a double click runs OnDblClick.
  driver_.PressKey("Home");
  const int before = clicks;
  driver_.Click(box, POINT{20, 5});
  EXPECT_EQ(clicks, before);
  driver_.DoubleClick(box, POINT{20, 5});
  EXPECT_EQ(doubles, 1);
  // The driver's double click stays one even when the first click's handlers outlast the
  // double-click time (a loaded machine).
  box->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { platform::AdvanceTestClock(600); };
  driver_.DoubleClick(box, POINT{20, 5});
  EXPECT_EQ(doubles, 2);
  box->OnMouseDown = nullptr;

  // The wheel and the scroll bar scroll the view; the scroll message reaches WndProc.
  driver_.Wheel(box, -120);
  EXPECT_EQ(box->TopIndex(), 3);
  SendMessage(box->Handle(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
  EXPECT_EQ(box->TopIndex(), 3 + page);
  ASSERT_FALSE(box->vscrolls.empty());
  EXPECT_EQ(box->vscrolls.back().first, SB_PAGEDOWN);
  EXPECT_EQ(box->ItemIndex(), 0);  // scrolling leaves the selection
  delete f;
}

TEST_F(ListBoxes, MultiSelectionSortingAndARemadeWindow) {
  TForm *f = HostForm();
  auto *box = Put<TListBox>(f, 10, 10, 160, 200);
  box->SetSorted(true);
  for (const char *n : {"delta", "Alpha", "charlie", "bravo", "echo"}) box->Items()->Add(n);
  EXPECT_EQ(box->Items()->CommaText(), "Alpha,bravo,charlie,delta,echo");
  TObject marker;
  box->Items()->SetObjects(2, &marker);
  box->SetMultiSelect(true);
  f->Show();
  driver_.Pump();
  EXPECT_EQ(SendMessage(box->Handle(), LB_GETITEMDATA, 2, 0), reinterpret_cast<LRESULT>(&marker));

  const int h = static_cast<int>(SendMessage(box->Handle(), LB_GETITEMHEIGHT, 0, 0));
  driver_.Click(box, POINT{20, h / 2});  // Alpha
  driver_.KeyDown(VK_SHIFT);
  driver_.Click(box, POINT{20, 2 * h + h / 2});  // ... to charlie
  driver_.KeyUp(VK_SHIFT);
  driver_.KeyDown(VK_CONTROL);
  driver_.Click(box, POINT{20, 4 * h + h / 2});  // and echo
  driver_.Click(box, POINT{20, 1 * h + h / 2});  // but not bravo
  driver_.KeyUp(VK_CONTROL);
  EXPECT_EQ(box->SelCount(), 3);
  EXPECT_TRUE(box->Selected(0));
  EXPECT_FALSE(box->Selected(1));
  EXPECT_TRUE(box->Selected(2));
  EXPECT_TRUE(box->Selected(4));

  // A change of style remakes the window: items, objects and selection stay.
  box->SetBorderStyle(ebsNone);
  driver_.Pump();
  EXPECT_EQ(box->Count(), 5);
  EXPECT_EQ(box->SelCount(), 3);
  EXPECT_TRUE(box->Selected(4));
  EXPECT_EQ(SendMessage(box->Handle(), LB_GETITEMDATA, 2, 0), reinterpret_cast<LRESULT>(&marker));
  // Deleting shifts the selection with the items.
  box->Items()->Delete(0);
  EXPECT_TRUE(box->Selected(1));  // charlie
  EXPECT_TRUE(box->Selected(3));  // echo
  EXPECT_EQ(box->SelCount(), 2);
  delete f;
}

// The client point of the horizontal bar's right arrow, below the client area.
POINT RightArrowOf(TWinControl *c) {
  return listtest::ScreenAt(c->Handle(), c->ClientWidth() - 8, c->ClientHeight() + 8);
}

DWORD StyleOf(TWinControl *c) { return static_cast<DWORD>(GetWindowLongPtr(c->Handle(), GWL_STYLE)); }

TEST_F(ListBoxes, ColumnsFlowDownThenAcrossAndScrollSideways) {
  TForm *f = HostForm();
  auto *box = Put<TListBox>(f, 10, 10, 300, 120);
  box->SetColumns(3);
  const int n = 40, last = n - 1;
  for (int i = 0; i < n; ++i) box->Items()->Add("item" + std::to_string(i));
  int clicks = 0;
  box->OnClick = [&](TObject *) { ++clicks; };
  f->Show();
  driver_.Pump();
  const int h = static_cast<int>(SendMessage(box->Handle(), LB_GETITEMHEIGHT, 0, 0));
  const int rows = box->ClientHeight() / h;
  const int width = box->ClientWidth() / 3;
  ASSERT_GE(rows, 3);
  ASSERT_GT(n, 3 * rows);  // more columns than fit
  // Sideways only: a horizontal bar and no vertical one.
  EXPECT_NE(StyleOf(box) & WS_HSCROLL, 0u);
  EXPECT_EQ(StyleOf(box) & WS_VSCROLL, 0u);

  // Items run down a column, then on at the top of the next, a third of the width each.
  auto at = [&](const std::string &text) {
    const std::vector<platform::DrawnText> texts = driver_.DrawnTexts(box);
    const platform::DrawnText *t = listtest::TextIn(texts, text);
    return t ? POINT{t->rect.left, t->rect.top} : POINT{-1000, -1000};
  };
  struct Place {
    int item, column, row;
  };
  for (const Place &p : {Place{0, 0, 0}, Place{1, 0, 1}, Place{rows - 1, 0, rows - 1}, Place{rows, 1, 0},
                         Place{2 * rows + 1, 2, 1}}) {
    const POINT pt = at("item" + std::to_string(p.item));
    EXPECT_GE(pt.x, p.column * width) << p.item;
    EXPECT_LT(pt.x, p.column * width + 8) << p.item;
    EXPECT_GE(pt.y, p.row * h) << p.item;
    EXPECT_LT(pt.y, (p.row + 1) * h) << p.item;
    const RECT r = box->ItemRect(p.item);
    EXPECT_EQ(r.left, p.column * width) << p.item;
    EXPECT_EQ(r.top, p.row * h) << p.item;
  }

  // A click picks the item under the pointer in its column.
  driver_.Click(box, POINT{2 * width + 10, h + h / 2});
  EXPECT_EQ(box->ItemIndex(), 2 * rows + 1);
  EXPECT_EQ(clicks, 1);
  // Below the last full row of a column is no item.
  EXPECT_EQ(box->ItemAtPos(POINT{10, rows * h + 1}, true), -1);

  // A click on the bar's right arrow shows the next column; the first column is gone.
  driver_.MouseAt(WM_MOUSEMOVE, RightArrowOf(box));
  driver_.MouseAt(WM_LBUTTONDOWN, RightArrowOf(box));
  driver_.MouseAt(WM_LBUTTONUP, RightArrowOf(box));
  EXPECT_EQ(box->TopIndex(), rows);
  EXPECT_EQ(at("item0").x, -1000);
  EXPECT_LT(at("item" + std::to_string(rows)).x, 8);
  EXPECT_GE(at("item" + std::to_string(3 * rows)).x, 2 * width);
  EXPECT_EQ(GetScrollPos(box->Handle(), SB_HORZ), 1);

  // The arrow keys: Left and Right a column across, Up and Down one item; the view follows.
  driver_.Click(box, POINT{10, h / 2});  // the top of the first column shown
  EXPECT_EQ(box->ItemIndex(), rows);
  driver_.PressKey("Right");
  EXPECT_EQ(box->ItemIndex(), 2 * rows);
  driver_.PressKey("Down");
  EXPECT_EQ(box->ItemIndex(), 2 * rows + 1);
  driver_.PressKey("Left");
  driver_.PressKey("Left");
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(box->TopIndex(), 0);  // scrolled back to show the first column
  driver_.PressKey("Left");  // nothing further left
  EXPECT_EQ(box->ItemIndex(), 1);
  driver_.PressKey("End");
  EXPECT_EQ(box->ItemIndex(), last);
  const int lastColumn = last / rows;
  EXPECT_EQ(box->TopIndex(), (lastColumn - 2) * rows);
  EXPECT_GE(at("item" + std::to_string(last)).x, 2 * width);
  // Right from the second-last column reaches the last item, in a short last column.
  driver_.PressKey("Home");
  for (int c = 0; c < lastColumn - 1; ++c) driver_.PressKey("Right");
  for (int r = 0; r < rows - 1; ++r) driver_.PressKey("Down");
  EXPECT_EQ(box->ItemIndex(), lastColumn * rows - 1);
  driver_.PressKey("Right");
  EXPECT_EQ(box->ItemIndex(), std::min(last, lastColumn * rows + rows - 1));
  driver_.SavePng(f, "forms_list_box_columns.png");

  // When the columns fit, the bar goes; a wider list widens its columns.
  while (box->Items()->Count() > 3 * rows) box->Items()->Delete(box->Items()->Count() - 1);
  driver_.Pump();
  EXPECT_EQ(StyleOf(box) & WS_HSCROLL, 0u);
  EXPECT_EQ(box->TopIndex(), 0);
  box->SetBounds(10, 10, 390, 120);
  driver_.Pump();
  // Without the bar a column holds the rows of the taller client area.
  const int fullRows = box->ClientHeight() / h;
  EXPECT_EQ(box->ItemRect(fullRows).left, box->ClientWidth() / 3);
  EXPECT_EQ(box->ItemRect(fullRows - 1).left, 0);
  // The place after the last item, for a drop: below it in its column or right of its
  // column; a short last column leaves room below.
  box->Items()->Delete(box->Items()->Count() - 1);
  driver_.Pump();
  const int count = box->Items()->Count();
  const RECT lastRect = box->ItemRect(count - 1);
  EXPECT_EQ(box->ItemAtPos(POINT{lastRect.left + 4, lastRect.bottom + 2}, false), count);
  EXPECT_EQ(box->ItemAtPos(POINT{lastRect.right + 4, 2}, false), count);
  EXPECT_EQ(box->ItemAtPos(POINT{lastRect.left + 4, lastRect.bottom + 2}, true), -1);
  EXPECT_EQ(box->ItemAtPos(POINT{lastRect.left - 4, lastRect.top + 2}, false), count - 1 - fullRows);
  delete f;
}

TEST_F(ListBoxes, OwnerDrawnColumnsGetColumnRectsAndSurviveARemadeWindow) {
  TForm *f = HostForm();
  auto *box = Put<TSeenListBox>(f, 10, 10, 244, 84);
  box->SetStyle(lbOwnerDrawFixed);
  box->SetItemHeight(20);
  box->SetColumns(2);
  for (int i = 0; i < 9; ++i) box->Items()->Add(std::to_string(i));
  std::map<int, RECT> drawn;
  box->OnDrawItem = [&](TWinControl *, int index, RECT r, TOwnerDrawState) {
    drawn[index] = r;
    box->Canvas()->FillRect(r);
  };
  f->Show();
  driver_.Pump();
  const int rows = box->ClientHeight() / 20, width = box->ClientWidth() / 2;
  ASSERT_GE(rows, 2);
  ASSERT_TRUE(drawn.count(rows + 1));
  EXPECT_EQ(drawn[rows + 1].left, width);
  EXPECT_EQ(drawn[rows + 1].right, 2 * width);
  EXPECT_EQ(drawn[rows + 1].top, 20);

  // The bar's page-right scrolls a view of columns; a remade window keeps the first column.
  SendMessage(box->Handle(), WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
  const int top = box->TopIndex();
  EXPECT_EQ(top % rows, 0);
  EXPECT_GT(top, 0);
  box->SetColumns(3);  // remakes the window with the new column count
  driver_.Pump();
  // The nine items fit three columns of the full height: no bar, the view back at the start.
  EXPECT_EQ(StyleOf(box) & WS_HSCROLL, 0u);
  EXPECT_EQ(box->TopIndex(), 0);
  const int fullRows = box->ClientHeight() / 20;
  EXPECT_EQ(box->ItemRect(fullRows).left, box->ClientWidth() / 3);
  EXPECT_EQ(StyleOf(box) & WS_VSCROLL, 0u);
  // Back to a single column: the vertical bar is back and the items run down.
  box->SetColumns(0);
  driver_.Pump();
  EXPECT_EQ(box->ItemRect(rows).left, 0);
  EXPECT_NE(StyleOf(box) & WS_VSCROLL, 0u);
  delete f;
}

TEST_F(ListBoxes, CheckListBoxTogglesByClickAndSpace) {
  TForm *f = HostForm();
  auto *list = Put<TCheckListBox>(f, 10, 10, 180, 120);
  for (const char *n : {"最新", "均价", "涨跌", "昨收"}) list->Items()->Add(n);
  list->SetChecked(1, true);
  int checks = 0;
  list->OnClickCheck = [&](TObject *) { ++checks; };
  f->Show();
  driver_.Pump();
  const int h = static_cast<int>(SendMessage(list->Handle(), LB_GETITEMHEIGHT, 0, 0));
  // The tick of item 1 is dark inside its box; item 0's box is empty.
  auto darkIn = [&](int row) {
    int dark = 0;
    for (int y = row * h; y < (row + 1) * h; ++y)
      for (int x = 4; x < 14; ++x) dark += Rgb(driver_.PixelAt(list, POINT{x, y})) == 0 ? 1 : 0;
    return dark;
  };
  EXPECT_GT(darkIn(1), 5);
  EXPECT_EQ(darkIn(0), 0);

  driver_.Click(list, POINT{8, h / 2});  // the box of item 0
  EXPECT_TRUE(list->Checked(0));
  EXPECT_EQ(checks, 1);
  EXPECT_GT(darkIn(0), 5);
  driver_.Click(list, POINT{80, 2 * h + h / 2});  // the text of item 2 selects only
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_FALSE(list->Checked(2));
  driver_.PressKey("Space");
  EXPECT_TRUE(list->Checked(2));
  EXPECT_EQ(checks, 2);
  // Items inserted before keep the checks with their items.
  list->Items()->Insert(0, "开盘");
  EXPECT_TRUE(list->Checked(1));
  EXPECT_TRUE(list->Checked(3));
  EXPECT_FALSE(list->Checked(0));
  driver_.Pump();
  driver_.SavePng(f, "forms_check_list_box.png");
  delete f;
}

}  // namespace
