/*
 * Edits the column widths of three lists in a private table, so that nothing outside the dialog
 * changes until 确定. The table is filled from the lists' present widths, and the current tab shows
 * its part of it. A click on a width cell lays one shared field with its up-down over that cell.
 * XPEdit1Exit carries the typed value back into the table, and it has to run before the tab
 * changes or the table is written.
 */
#include "tradepanel/TSetPositionColDlg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "frame/DialogParts.h"

using namespace tradepanel;
using dialogparts::Place;

TSetPositionColDlg::TSetPositionColDlg(TComponent *owner, TCustomListView *const lists[3], std::string investorFile,
                                       std::string sharedFile)
    : TForm(owner), investorFile_(std::move(investorFile)), sharedFile_(std::move(sharedFile)) {
  // Only the pointers are kept, and 确定 writes to these lists again, so they must outlive the
  // dialog.
  for (int i = 0; i < 3; ++i) lists_[i] = lists[i];
  TakeColumnWidths(lists_, table_);
  SetName("SetPositionColDlg");
  SetCaption("设置列宽");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(300);
  SetClientHeight(400);

  Label1 = dialogparts::Label(this, this, "Label1",
                              "在此可以设置当日委托、当日成交、持仓列表中每一列的宽度。将列宽设为 0 即可隐藏该列。 "
                              "点击“恢复默认值”可将列宽设置恢复为初始状态。",
                              8, 8);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetBounds(8, 8, 284, 44);
  XPTabControl1 = Place<TXPTabControl>(this, this, "XPTabControl1", 8, 56, 284, 296);
  for (const char *t : {"当日委托", "当日成交", "持仓"}) XPTabControl1->Tabs()->Add(t);
  XPListView1 = Place<TXPListView>(this, XPTabControl1, "XPListView1", 6, 28, 272, 262);
  XPListView1->SetViewStyle(vsReport);
  XPListView1->SetRowSelect(true);
  TListColumn *name = XPListView1->Columns()->Add();
  name->SetCaption("列名");
  name->SetWidth(80);
  TListColumn *width = XPListView1->Columns()->Add();
  width->SetCaption("宽度");
  width->SetWidth(120);
  XPEdit1 = Place<TXPEdit>(this, this, "XPEdit1", 0, 0, 60, 18);
  XPUpDown1 = Place<TXPUpDown>(this, this, "XPUpDown1", 0, 0, 16, 18);
  XPUpDown1->SetMin(0);
  XPUpDown1->SetMax(500);
  XPUpDown1->SetAssociate(XPEdit1);

  XPButton3 = Place<TXPButton>(this, this, "XPButton3", 8, 364, 90, 24);
  XPButton3->SetCaption("恢复默认值");
  XPButton1 = Place<TXPButton>(this, this, "XPButton1", 136, 364, 74, 24);
  XPButton1->SetCaption("确定");
  XPButton1->SetDefault(true);
  XPButton2 = Place<TXPButton>(this, this, "XPButton2", 218, 364, 74, 24);
  XPButton2->SetCaption("取消");
  XPButton2->SetCancel(true);
  XPButton2->SetModalResult(mrCancel);

  XPTabControl1->OnChange = Method(this, &TSetPositionColDlg::XPTabControl1Change);
  XPTabControl1->OnChanging = Method(this, &TSetPositionColDlg::XPTabControl1Changing);
  XPListView1->OnMouseDown = Method(this, &TSetPositionColDlg::XPListView1MouseDown);
  XPEdit1->OnExit = Method(this, &TSetPositionColDlg::XPEdit1Exit);
  XPButton3->OnClick = Method(this, &TSetPositionColDlg::XPButton3Click);
  XPButton1->OnClick = Method(this, &TSetPositionColDlg::XPButton1Click);
  // Called directly and last, because it reparents the controls made above and fills the first tab
  // through them.
  FormCreate(this);
}

void TSetPositionColDlg::FormCreate(TObject *) {
  TXPListView::UseFlatHeader(XPListView1);
  XPEdit1->SetNumbersOnly(true);
  XPEdit1->SetVisible(false);
  XPUpDown1->SetVisible(false);
  // As children of the list, the field and its up-down can take the cell rectangles from
  // DisplayRect as their bounds without converting coordinates.
  XPEdit1->SetParent(XPListView1);
  XPUpDown1->SetParent(XPListView1);
  XPTabControl1->SetTabIndex(0);
  XPTabControl1Change(nullptr);
}

// Rebuilds the rows from the table. XPEdit1Exit works out the table slot from the row number, so
// the keys of one list must stand in column order in kColumnKeys.
void TSetPositionColDlg::XPTabControl1Change(TObject *) {
  const int tab = XPTabControl1->TabIndex();
  TListItems *items = XPListView1->Items();
  items->BeginUpdate();
  items->Clear();
  for (const ColumnKey &k : kColumnKeys) {
    if (k.list != tab) continue;
    TListItem *item = items->Add();
    item->SetCaption(k.caption);
    item->SubItems()->Add(std::to_string(table_[ColumnSlot(k)]));
  }
  items->EndUpdate();
}

// Runs while TabIndex still names the old tab, so a width being edited is stored under the list it
// was typed for.
void TSetPositionColDlg::XPTabControl1Changing(TObject *, bool &) { XPEdit1Exit(nullptr); }

void TSetPositionColDlg::XPListView1MouseDown(TObject *, TMouseButton, TShiftState, int X, int Y) {
  TListItem *item = XPListView1->GetItemAt(X, Y);
  // The column under the cursor: the widths summed from the left edge (moved by the scroll).
  int left = 0;
  if (TListItem *top = XPListView1->TopItem()) left = top->DisplayRect(drBounds).left;
  const int nameWidth = XPListView1->Columns()->Items(0)->Width();
  // With the list scrolled 30 pixels to the right and columns of 80 and 120, left is -30 and the
  // width cell reaches from 50 up to, but not including, 170.
  const int widthLeft = left + nameWidth, widthRight = widthLeft + XPListView1->Columns()->Items(1)->Width();
  if (!item || X < widthLeft || X >= widthRight) {
    XPEdit1->SetVisible(false);
    XPUpDown1->SetVisible(false);
    return;
  }
  const RECT cell = item->DisplayRect(drBounds);
  const int h = cell.bottom - cell.top;
  const int upLeft = widthRight - XPUpDown1->Width();
  // Unscrolled, with columns of 80 and 120 and an up-down of 16, the field runs from 85 to 184.
  // The lower bound of 0 covers a width column dragged too narrow for both.
  XPEdit1->SetBounds(widthLeft + 5, cell.top, std::max(0, upLeft - widthLeft - 5), h);
  XPUpDown1->SetBounds(upLeft, cell.top, XPUpDown1->Width(), h);
  editRow_ = item->Index();
  // The tag tells XPEdit1Exit which row the text belongs to.
  XPEdit1->SetTag(editRow_);
  const std::string text = item->SubItems()->Count() > 0 ? item->SubItems()->Strings(0) : std::string();
  XPEdit1->SetVisible(true);
  XPUpDown1->SetVisible(true);
  XPEdit1->SetText(text);
  XPUpDown1->SetPosition(std::clamp(std::atoi(text.c_str()), 0, 500));
  SetActiveControl(XPEdit1);
}

void TSetPositionColDlg::XPEdit1Exit(TObject *) {
  const int tab = XPTabControl1->TabIndex();
  // Visibility marks an edit in progress. A second call, or one after the field was hidden, stores
  // nothing.
  if (XPEdit1->Visible() && tab >= 0) {
    const int row = static_cast<int>(XPEdit1->Tag());
    if (row >= 0 && row < XPListView1->Items()->Count() && row < kColumnBlock) {
      // The value as typed; the up-down's range only bounds its arrows.
      const std::string text = XPEdit1->Text();
      TListItem *item = XPListView1->Items()->Item(row);
      if (item->SubItems()->Count() > 0) item->SubItems()->SetStrings(0, text);
      const long long typed = std::strtoll(text.c_str(), nullptr, 10);
      // Empty text counts as 0, which hides the column, and 99999999999 is held at INT_MAX instead
      // of wrapping in the cast.
      table_[tab * kColumnBlock + row] = static_cast<int>(std::clamp<long long>(typed, 0, INT_MAX));
    }
  }
  XPEdit1->SetVisible(false);
  XPUpDown1->SetVisible(false);
}

// Only the table is reloaded; the lists and the investor's file wait for 确定. The field is hidden
// without being stored, so a later XPEdit1Exit cannot put an old entry over a restored width.
void TSetPositionColDlg::XPButton3Click(TObject *) {
  ReadColumnWidths(sharedFile_, true, table_);
  XPEdit1->SetVisible(false);
  XPUpDown1->SetVisible(false);
  XPTabControl1Change(nullptr);
}

void TSetPositionColDlg::XPButton1Click(TObject *) {
  // Enter presses this default button without moving the focus, so the open edit has to be stored
  // here before the table is used.
  XPEdit1Exit(nullptr);
  WriteColumnWidths(investorFile_, table_);
  ApplyColumnWidths(lists_, table_);
  SetModalResult(mrOk);
}
