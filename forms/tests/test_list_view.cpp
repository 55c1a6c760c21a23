// List views in report view: 5,000 rows inserted at the top paint only the rows in view
// (custom-draw calls counted), also after Page Down and End; a header whose window
// procedure is replaced paints through the replacement (erase and paint); a column dragged
// to a new place and a column sized by its divider; selection by mouse and keys with its
// events; the list view messages the program sends.
#include <set>

#include "forms/tests/ListTestSupport.h"

namespace {

using listtest::DragAt;
using listtest::HostForm;
using listtest::Put;
using ListViews = FormsTest;

struct ColumnDef {
  const char *caption;
  int width;
  TAlignment alignment;
};
const ColumnDef kOrderColumns[] = {{"委托时间", 78, taLeftJustify}, {"合约", 60, taLeftJustify},
                                   {"买卖", 42, taCenter},          {"委托价格", 78, taRightJustify},
                                   {"委手", 46, taRightJustify},    {"状态", 120, taLeftJustify}};

void AddColumns(TListView *lv) {
  for (const ColumnDef &c : kOrderColumns) {
    TListColumn *col = lv->Columns()->Add();
    col->SetCaption(c.caption);
    col->SetWidth(c.width);
    col->SetAlignment(c.alignment);
  }
}

TListItem *AddOrder(TListView *lv, int n, bool atTop) {
  TListItem *it = atTop ? lv->Items()->Insert(0) : lv->Items()->Add();
  char time[16];
  std::snprintf(time, sizeof(time), "09:%02d:%02d", (n / 60) % 60, n % 60);
  it->SetCaption(time);
  it->SubItems()->Add(n % 2 ? "IF2406" : "au2408");
  it->SubItems()->Add(n % 3 ? "买入" : "卖出");
  it->SubItems()->Add(std::to_string(3500 + n % 100) + ".00");
  it->SubItems()->Add(std::to_string(1 + n % 9));
  it->SubItems()->Add(n % 4 ? "已成交" : "未成交，申请撤单");
  it->SetData(reinterpret_cast<void *>(static_cast<intptr_t>(n)));
  return it;
}

// Paints a row as the order list does: alternating backgrounds, the highlight for a
// selected row, each cell 6 pixels in and aligned as its column; default drawing off.
void PaintOrderRow(TCustomListView *lv, TListItem *item, TCustomDrawState state) {
  TCanvas *c = lv->Canvas();
  RECT row = item->DisplayRect(drBounds);
  const bool selected = (state & cdsSelected) != 0;
  c->Brush()->SetColor(selected ? clHighlight : (item->Index() % 2 ? TColor(0xF5F5F5) : clWhite));
  c->FillRect(row);
  c->Brush()->SetStyle(bsClear);
  int x = row.left;
  std::vector<int> order(static_cast<size_t>(lv->Columns()->Count()));
  SendMessage(lv->Handle(), LVM_GETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
  for (int idx : order) {
    TListColumn *col = lv->Columns()->Items(idx);
    RECT cell{x + 6, row.top, x + col->Width() - 6, row.bottom};
    const std::string text = idx == 0 ? item->Caption() : item->SubItems()->Get(idx - 1);
    c->Font()->SetColor(selected ? clHighlightText : (text == "买入" ? TColor(0x0000FF) : clWindowText));
    const UINT align = col->Alignment() == taRightJustify ? DT_RIGHT : col->Alignment() == taCenter ? DT_CENTER : DT_LEFT;
    c->DrawText(text, cell, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    x += col->Width();
  }
  c->Brush()->SetStyle(bsSolid);
  if (state & cdsFocused) c->DrawFocusRect(row);
}

TEST_F(ListViews, FiveThousandRowsAtTheTopPaintOnlyTheRowsInView) {
  TForm *f = HostForm(440, 320);
  auto *lv = Put<TListView>(f, 10, 10, 420, 300, "XPListView1");
  AddColumns(lv);
  lv->SetRowSelect(true);
  int drawn = 0;
  std::set<int> rows;
  lv->OnCustomDrawItem = [&](TCustomListView *s, TListItem *item, TCustomDrawState state, bool &def) {
    ++drawn;
    rows.insert(item->Index());
    PaintOrderRow(s, item, state);
    def = false;
  };
  f->Show();
  driver_.Pump();
  for (int n = 0; n < 5000; ++n) AddOrder(lv, n, true);
  drawn = 0;
  rows.clear();
  driver_.Pump();
  ASSERT_EQ(lv->Items()->Count(), 5000);
  EXPECT_EQ(lv->Items()->Item(0)->Data(), reinterpret_cast<void *>(4999));  // the last inserted is first
  const int page = lv->VisibleRowCount();
  ASSERT_GT(page, 5);
  EXPECT_GE(drawn, page);
  EXPECT_LE(drawn, page + 1);
  EXPECT_EQ(*rows.begin(), 0);
  EXPECT_LE(*rows.rbegin(), page);
  // The painted rows carry their texts.
  const auto shown = driver_.FindText(lv, lv->Items()->Item(0)->Caption());
  ASSERT_TRUE(shown.has_value());

  // Page Down goes to the last row shown, then a page further; End to the last row.
  driver_.Click(lv, POINT{100, lv->Items()->Item(0)->DisplayRect(drBounds).top + 3});
  EXPECT_EQ(lv->Selected(), lv->Items()->Item(0));
  driver_.PressKey("PgDn");
  EXPECT_EQ(lv->ItemFocused()->Index(), page - 1);
  EXPECT_EQ(lv->TopItem()->Index(), 0);
  drawn = 0;
  rows.clear();
  driver_.PressKey("PgDn");
  EXPECT_EQ(lv->ItemFocused()->Index(), 2 * page - 2);
  EXPECT_EQ(lv->TopItem()->Index(), page - 1);
  EXPECT_LE(drawn, page + 1);
  EXPECT_GE(*rows.begin(), page - 1);
  drawn = 0;
  driver_.PressKey("End");
  EXPECT_EQ(lv->Selected()->Index(), 4999);
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETTOPINDEX, 0, 0), 5000 - page);
  EXPECT_LE(drawn, page + 1);
  driver_.SavePng(f, "forms_list_view_orders.png");
  delete f;
}

// The flat header painters of the control pack, installed by replacing the header's
// window procedure.
WNDPROC g_oldHeaderProc = nullptr;
int g_headerErases = 0;
int g_headerPaints = 0;
constexpr COLORREF kRule = 0xB99D7F;

void FlatHeaderErase(HWND header, HDC dc) {
  RECT r;
  GetClientRect(header, &r);
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &r, white);
  DeleteObject(white);
  HPEN pen = CreatePen(PS_SOLID, 1, kRule);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 0, r.bottom - 1, nullptr);
  LineTo(dc, r.right, r.bottom - 1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void FlatHeaderPaint(HWND header, HDC dc) {
  const int n = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  if (n <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, kRule);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(header, WM_GETFONT, 0, 0)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < n; ++i) {
    char text[260] = {};
    HDITEM hd{};
    hd.mask = HDI_TEXT | HDI_FORMAT | HDI_ORDER;
    hd.pszText = text;
    hd.cchTextMax = 259;
    SendMessage(header, HDM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
    RECT r{};
    SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    RECT t{r.left + 6, r.top, r.right - 6, r.bottom};
    const UINT align = hd.fmt == HDF_CENTER ? DT_CENTER : hd.fmt == HDF_RIGHT ? DT_RIGHT : DT_LEFT;
    DrawText(dc, text, -1, &t, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | align);
    MoveToEx(dc, r.right, r.top - 1, nullptr);
    LineTo(dc, r.right, r.bottom);
  }
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

LRESULT CALLBACK OrderListHeaderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    ++g_headerPaints;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    FlatHeaderPaint(h, dc);
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_ERASEBKGND) {
    ++g_headerErases;
    FlatHeaderErase(h, reinterpret_cast<HDC>(w));
    return 1;
  }
  return CallWindowProc(g_oldHeaderProc, h, m, w, l);
}

TEST_F(ListViews, ASubclassedHeaderPaintsThroughItsReplacementAndAColumnIsDragged) {
  TForm *f = HostForm(440, 200);
  auto *lv = Put<TListView>(f, 10, 10, 420, 180);
  AddColumns(lv);
  for (int n = 0; n < 6; ++n) AddOrder(lv, n, false);
  f->Show();
  driver_.Pump();
  // As the control pack does at its first frame paint: the three extended styles added.
  const LRESULT ex = SendMessage(lv->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  SendMessage(lv->Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
              ex | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
            static_cast<LRESULT>(LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP));
  EXPECT_TRUE(lv->RowSelect());

  HWND header = reinterpret_cast<HWND>(SendMessage(lv->Handle(), LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(GetParent(header), lv->Handle());
  g_oldHeaderProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OrderListHeaderProc)));
  g_headerErases = g_headerPaints = 0;
  InvalidateRect(header, nullptr, TRUE);
  driver_.Pump();
  EXPECT_GE(g_headerErases, 1);
  EXPECT_GE(g_headerPaints, 1);
  RECT hr;
  GetClientRect(header, &hr);
  HDC hdc = GetDC(header);
  EXPECT_EQ(GetPixel(hdc, 400, 3), 0xFFFFFFu);  // white, past the columns
  EXPECT_EQ(GetPixel(hdc, 400, hr.bottom - 1), kRule);
  // The captions, aligned as their columns.
  const auto texts = platform::DrawnTexts(header);
  const platform::DrawnText *price = platform::FindDrawnText(texts, "委托价格");
  ASSERT_NE(price, nullptr);
  RECT priceRect;
  SendMessage(header, HDM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&priceRect));
  EXPECT_EQ(price->rect.right, priceRect.right - 6);
  EXPECT_EQ(GetPixel(hdc, priceRect.right, 5), kRule);
  ReleaseDC(header, hdc);

  // Column 0 dragged past column 2: the order is 1, 2, 0 and both the header and the rows
  // show it there.
  RECT first;
  SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  DragAt(driver_, header, POINT{30, 8}, POINT{78 + 60 + 30, 8});
  int order[6] = {};
  ASSERT_TRUE(SendMessage(lv->Handle(), LVM_GETCOLUMNORDERARRAY, 6, reinterpret_cast<LPARAM>(order)));
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{1, 2, 0, 3, 4, 5}));
  HDITEM hd{};
  hd.mask = HDI_ORDER;
  SendMessage(header, HDM_GETITEM, 0, reinterpret_cast<LPARAM>(&hd));
  EXPECT_EQ(hd.iOrder, 2);
  driver_.Pump();
  const auto after = platform::DrawnTexts(header);
  const platform::DrawnText *moved = platform::FindDrawnText(after, "委托时间");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->rect.left, 60 + 42 + 6);
  const auto cell = driver_.FindText(lv, lv->Items()->Item(0)->Caption());
  ASSERT_TRUE(cell.has_value());
  EXPECT_GE(cell->rect.left, 60 + 42);
  EXPECT_LT(cell->rect.left, 60 + 42 + 78);

  // A divider dragged 30 pixels to the right widens its column; the rows follow.
  RECT contract;
  SendMessage(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&contract));  // first from the left now
  DragAt(driver_, header, POINT{contract.right, 8}, POINT{contract.right + 30, 8});
  EXPECT_EQ(lv->Columns()->Items(1)->Width(), 60 + 30);
  driver_.Pump();
  const auto sideOf = driver_.FindText(lv, "卖出");
  ASSERT_TRUE(sideOf.has_value());
  EXPECT_GE(sideOf->rect.left, 90);
  driver_.SavePng(f, "forms_list_view_header.png");

  // Without header drag and drop the same drag moves nothing.
  SendMessage(lv->Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, 0);
  DragAt(driver_, header, POINT{30, 8}, POINT{300, 8});
  SendMessage(lv->Handle(), LVM_GETCOLUMNORDERARRAY, 6, reinterpret_cast<LPARAM>(order));
  EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{1, 2, 0, 3, 4, 5}));
  SetWindowLongPtr(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_oldHeaderProc));
  delete f;
}

TEST_F(ListViews, SelectionByMouseAndKeysWithItsEvents) {
  TForm *f = HostForm(440, 340);
  auto *lv = Put<TListView>(f, 10, 10, 420, 320);
  AddColumns(lv);
  lv->SetMultiSelect(true);
  for (int n = 0; n < 12; ++n) AddOrder(lv, n, false);
  std::vector<std::pair<int, bool>> selects;
  lv->OnSelectItem = [&](TObject *, TListItem *item, bool sel) { selects.push_back({item->Index(), sel}); };
  int clicks = 0, doubles = 0;
  lv->OnClick = [&](TObject *) { ++clicks; };
  lv->OnDblClick = [&](TObject *) { ++doubles; };
  TListColumn *clicked = nullptr;
  lv->OnColumnClick = [&](TObject *, TListColumn *c) { clicked = c; };
  f->Show();
  driver_.Pump();
  auto rowY = [&](int i) { return static_cast<int>(lv->Items()->Item(i)->DisplayRect(drBounds).top) + 4; };

  // Without RowSelect only the first column selects; with it the whole row.
  driver_.Click(lv, POINT{200, rowY(1)});
  EXPECT_EQ(lv->SelCount(), 0);
  EXPECT_EQ(clicks, 1);
  driver_.Click(lv, POINT{20, rowY(1)});
  EXPECT_TRUE(lv->Items()->Item(1)->Selected());
  EXPECT_TRUE(lv->Items()->Item(1)->Focused());
  lv->SetRowSelect(true);
  driver_.KeyDown(VK_SHIFT);
  driver_.Click(lv, POINT{200, rowY(4)});
  driver_.KeyUp(VK_SHIFT);
  EXPECT_EQ(lv->SelCount(), 4);
  driver_.KeyDown(VK_CONTROL);
  driver_.Click(lv, POINT{200, rowY(2)});
  driver_.KeyUp(VK_CONTROL);
  EXPECT_EQ(lv->SelCount(), 3);
  std::vector<int> selected;
  for (TListItem *it = lv->GetNextItem(nullptr, sdAll, isSelected); it; it = lv->GetNextItem(it, sdAll, isSelected))
    selected.push_back(it->Index());
  EXPECT_EQ(selected, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(lv->GetNextItem(lv->Items()->Item(4), sdAbove, isSelected), lv->Items()->Item(3));
  EXPECT_EQ(selects.back(), (std::pair<int, bool>{2, false}));

  // Keys: Down moves the selection, Shift+Down extends it, Ctrl+Down only the focus.
  driver_.PressKey("Down");
  EXPECT_EQ(lv->SelCount(), 1);
  EXPECT_EQ(lv->Selected()->Index(), 3);
  driver_.PressKey("Shift+Down");
  EXPECT_EQ(lv->SelCount(), 2);
  driver_.PressKey("Ctrl+Down");
  EXPECT_EQ(lv->ItemFocused()->Index(), 5);
  EXPECT_EQ(lv->SelCount(), 2);
  driver_.PressKey("Ctrl+Space");
  EXPECT_EQ(lv->SelCount(), 3);
  driver_.TypeText("09:00:1");  // type-ahead over the captions
  EXPECT_EQ(lv->Selected()->Index(), 10);

  // A click on no row clears the selection; a double click runs OnDblClick; the header's
  // click names its column.
  driver_.Click(lv, POINT{200, 290});
  EXPECT_EQ(lv->SelCount(), 0);
  driver_.DoubleClick(lv, POINT{200, rowY(6)});
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(lv->Selected()->Index(), 6);
  HWND header = lv->HeaderHandle();
  listtest::ClickAt(driver_, header, 78 + 30, 8);
  EXPECT_EQ(clicked, lv->Columns()->Items(1));

  // Hit tests and rectangles.
  EXPECT_EQ(lv->GetItemAt(20, rowY(7)), lv->Items()->Item(7));
  EXPECT_EQ(lv->GetItemAt(20, 2), nullptr);  // on the header
  const RECT label = lv->Items()->Item(7)->DisplayRect(drLabel);
  EXPECT_EQ(label.left, 0);
  EXPECT_EQ(label.right, 78);
  // Deleting the selected row and clearing.
  lv->Items()->Delete(6);
  EXPECT_EQ(lv->Items()->Count(), 11);
  EXPECT_EQ(lv->SelCount(), 0);
  EXPECT_EQ(lv->Items()->Item(6)->Data(), reinterpret_cast<void *>(7));
  lv->Items()->Clear();
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 0);
  delete f;
}

TEST_F(ListViews, SubItemsDrawnByTheHandlerOrInItsColours) {
  TForm *f = HostForm(440, 200);
  auto *lv = Put<TListView>(f, 10, 10, 420, 180);
  AddColumns(lv);
  for (int n = 0; n < 3; ++n) AddOrder(lv, n, false);
  std::vector<std::pair<int, int>> cells;  // row, sub-item
  lv->OnCustomDrawItem = [](TCustomListView *, TListItem *, TCustomDrawState, bool &) {};
  lv->OnCustomDrawSubItem = [&](TCustomListView *s, TListItem *item, int sub, TCustomDrawState, bool &def) {
    cells.push_back({item->Index(), sub});
    if (sub == 2) {
      s->Canvas()->Font()->SetColor(TColor(0x0000FF));  // the side in red by the default drawing
    } else if (sub == 5) {
      def = false;  // the status is left out
    }
  };
  f->Show();
  driver_.Pump();
  EXPECT_EQ(cells.size(), 3u * 6u);
  const auto side = driver_.FindText(lv, "卖出");
  ASSERT_TRUE(side.has_value());
  EXPECT_EQ(side->color, static_cast<COLORREF>(0x0000FF));
  EXPECT_EQ(driver_.FindText(lv, "已成交"), std::nullopt);
  EXPECT_NE(driver_.FindText(lv, "IF2406"), std::nullopt);
  const auto contract = driver_.FindText(lv, "IF2406");
  EXPECT_EQ(contract->color, ColorToRGB(clWindowText));
  delete f;
}

TEST_F(ListViews, ScrollMessagesAndARemadeWindow) {
  TForm *f = HostForm(440, 240);
  auto *lv = Put<TListView>(f, 10, 10, 300, 150);
  AddColumns(lv);
  for (int n = 0; n < 60; ++n) AddOrder(lv, n, false);  // before the window exists
  lv->Items()->Item(30)->SetSelected(true);
  f->Show();
  driver_.Pump();
  HWND h = lv->Handle();
  EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 60);
  const int page = static_cast<int>(SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 3);
  SendMessage(h, LVM_ENSUREVISIBLE, 40, FALSE);
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 40 - page + 1);
  SendMessage(h, LVM_ENSUREVISIBLE, 10, FALSE);
  EXPECT_EQ(SendMessage(h, LVM_GETTOPINDEX, 0, 0), 10);
  driver_.Wheel(lv, -120);
  EXPECT_EQ(lv->TopItem()->Index(), 13);
  SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(lv->TopItem()->Index(), 60 - page);
  // Columns wider than the list scroll sideways, the header with them.
  SendMessage(h, WM_HSCROLL, SB_LINERIGHT, 0);
  RECT hr;
  GetWindowRect(lv->HeaderHandle(), &hr);
  EXPECT_EQ(lv->ScreenToClient(POINT{hr.left, hr.top}).x, -8);

  // A remade window keeps rows, texts, selection and columns.
  lv->Columns()->Items(2)->SetWidth(55);
  lv->SetBorderStyle(ebsNone);
  driver_.Pump();
  ASSERT_NE(lv->Handle(), h);
  EXPECT_EQ(SendMessage(lv->Handle(), LVM_GETITEMCOUNT, 0, 0), 60);
  EXPECT_TRUE(lv->Items()->Item(30)->Selected());
  EXPECT_EQ(lv->Columns()->Items(2)->Width(), 55);
  char buf[64] = {};
  LVITEM item{};
  item.iSubItem = 5;
  item.pszText = buf;
  item.cchTextMax = sizeof(buf);
  SendMessage(lv->Handle(), LVM_GETITEMTEXT, 4, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(buf, "未成交，申请撤单");
  delete f;
}

}  // namespace
