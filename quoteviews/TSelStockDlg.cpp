/*
 * Lets the user pick one instrument from a modal dialog: a list of blocks on the left fills a grid
 * with the members of the current block, and radio panels below add the choices the layout needs.
 * The member stands in `chosen`, which is reset whenever the grid is refilled and changed by grid
 * clicks or by an instrument handed in from outside. ShowStockPicker runs the dialog and registers
 * it as the active picker for that time, which is how HandToStockPicker finds it. The choice
 * functions read the radio buttons afterwards, so the dialog must still exist then.
 */
#include "quoteviews/TSelStockDlg.h"

#include "controls/TXPRadioButton.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"

#include <cstring>
#include <string>

namespace {

// Members run left to right, then down: member i is at column i % 4, row i / 4. Filling, clicking
// and reselecting all depend on this same mapping.
constexpr int kColumns = 4;
constexpr int kRowHeight = 18;
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 236;
constexpr int kPanelHeight = 26;
constexpr int kPanelGap = 2;
constexpr int kListBottom = 228;

}  // namespace

TSelStockDlg::TSelStockDlg(TComponent *owner, int layout, int firstEntry) : TForm(owner), layout_(layout) {
  SetName("SelStockDlg");
  SetCaption("选择商品");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(462);
  SetClientHeight(358);

  ListBox1 = new TListBox(this);
  ListBox1->SetParent(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetBounds(8, 8, 124, kListBottom - 8);
  ListBox1->OnClick = Method(this, &TSelStockDlg::ListBox1Click);

  StringGrid1 = new TStringGrid(this);
  StringGrid1->SetParent(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetBounds(138, 8, 316, kListBottom - 8);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetColCount(kColumns);
  StringGrid1->SetRowCount(1);
  StringGrid1->SetDefaultRowHeight(kRowHeight);
  StringGrid1->SetDefaultColWidth(75);
  StringGrid1->SetOptions(goDrawFocusSelected);
  StringGrid1->SetScrollBars(ssVertical);
  StringGrid1->OnClick = Method(this, &TSelStockDlg::StringGrid1Click);
  StringGrid1->OnDblClick = Method(this, &TSelStockDlg::Button1Click);

  struct PanelDef {
    const char *caption;
    int first, count;
    int checked;
    int width;
  };
  static const char *const kRadioCaptions[9] = {"绝对坐标",        "相对坐标",        "开盘价",
                                                "最高价",          "最低价",          "收盘价",
                                                "差价（D1 - D2）", "比价（D1 / D2）", "差价及比价"};
  // The radio buttons are numbered 0 to 8 across the three panels, and `first` and `checked` are
  // such numbers, not places within a panel: 5 in the second row is the last of its buttons 2 to
  // 5. AxisChoice, DataItemChoice and SpreadKind rely on these ranges.
  const PanelDef defs[3] = {{"坐标:", 0, 2, 1, 90}, {"数据项:", 2, 4, 5, 76}, {"类型:", 6, 3, 6, 124}};
  TPanel **panels[3] = {&Panel1, &Panel2, &Panel3};
  for (int p = 0; p < 3; ++p) {
    auto *panel = new TPanel(this);
    panel->SetParent(this);
    panel->SetName("Panel" + std::to_string(p + 1));
    panel->SetCaption("");
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(kPanelLeft, kPanelTop + p * (kPanelHeight + kPanelGap), 446, kPanelHeight);
    auto *label = new TLabel(this);
    label->SetParent(panel);
    label->SetName("PanelLabel" + std::to_string(p + 1));
    label->SetCaption(defs[p].caption);
    label->SetBounds(4, 6, 56, 16);
    for (int i = 0; i < defs[p].count; ++i) {
      const int n = defs[p].first + i;
      auto *radio = new TXPRadioButton(this);
      radio->SetParent(panel);
      radio->SetName("RadioButton" + std::to_string(n + 1));
      radio->SetCaption(kRadioCaptions[n]);
      radio->SetBounds(62 + i * (defs[p].width + 8), 4, defs[p].width, 18);
      radio->SetChecked(n == defs[p].checked);
      RadioButton[n] = radio;
    }
    *panels[p] = panel;
  }

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetName("Label1");
  Label1->SetCaption("提示: 可以使用智能键盘");
  Button1 = new TButton(this);
  Button1->SetParent(this);
  Button1->SetName("Button1");
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  // OK goes through a handler rather than a preset modal result, as a double click in the grid and
  // TakeInstrument close the dialog the same way.
  Button1->OnClick = Method(this, &TSelStockDlg::Button1Click);
  Button2 = new TButton(this);
  Button2->SetParent(this);
  Button2->SetName("Button2");
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  // The panels the layout shows; the hint goes below the lowest one and the buttons beside
  // the hint, and the dialog ends 40 pixels below the buttons.
  int lowest = kListBottom;
  int hintGap = 14;
  if (layout == kStockPickerAxis) {
    Panel2->SetVisible(false);
    Panel3->SetVisible(false);
    lowest = Panel1->Top() + Panel1->Height();
  } else if (layout == kStockPickerSpread) {
    Panel1->SetVisible(false);
    // Panel2 moves up into the hidden Panel1's place first, because Panel3 is then placed from
    // Panel2's new position.
    Panel2->SetTop(Panel1->Top());
    Panel3->SetTop(Panel2->Top() + Panel2->Height() + 5);
    lowest = Panel3->Top() + Panel3->Height();
    hintGap = 16;
  } else {
    Panel1->SetVisible(false);
    Panel2->SetVisible(false);
    Panel3->SetVisible(false);
  }
  // With the spread layout Panel3 starts at 236 + 26 + 5 = 267 and ends at 293, so the hint is at
  // 309, the buttons at 305 and the height is 305 + 25 + 40 = 370. The axis layout gives 262, 276,
  // 272 and 337.
  const int hintTop = lowest + hintGap;
  Label1->SetBounds(kPanelLeft + 4, hintTop, 200, 16);
  Button1->SetBounds(296, hintTop - 4, 75, 25);
  Button2->SetBounds(379, hintTop - 4, 75, 25);
  SetHeight(Button1->Top() + Button1->Height() + 40);

  FillMarketList(firstEntry);
}

// Fills the block list: markets first, then preset blocks, then user blocks, up to kMaxBlocks.
// blocks_ grows in step with the list box, so a list line is also the index of its block; n is the
// line to select.
void TSelStockDlg::FillMarketList(int n) {
  chosen = STKPTR::Empty();
  blocks_.clear();
  ListBox1->Items()->Clear();
  auto add = [this](BLOCKINFO *b) {
    if (b == nullptr || blocks_.size() >= static_cast<size_t>(kMaxBlocks)) return;
    blocks_.push_back(b);
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    ListBox1->Items()->Add(std::string(b->name, strnlen(b->name, sizeof b->name)));
  };
  for (int m = 0; m < TDataIO::marketCount; ++m) add(TBlockGroup::FindBlockByOrdinal(BLOCK_MARKET, m));
  // The total block count serves as the limit for both kinds; ordinals that yield no block are
  // dropped by add.
  for (const int kind : {BLOCK_PRESET, BLOCK_USER})
    for (int o = 0; o < TBlockGroup::blockCount; ++o) add(TBlockGroup::FindBlockByOrdinal(kind, o));
  if (n < 0 || n >= static_cast<int>(blocks_.size())) n = 0;
  if (!blocks_.empty()) ListBox1->SetItemIndex(n);
  ListMembers();
}

// Refills the grid from the current list line and makes the block's first member the choice. With
// no line or an empty block the choice stays empty, and ShowStockPicker then reports failure even
// after OK.
void TSelStockDlg::ListMembers() {
  chosen = STKPTR::Empty();
  StringGrid1->SetRowCount(1);
  // A block of one to three members writes only part of the first row, so that row is blanked
  // beforehand.
  for (int c = 0; c < kColumns; ++c) StringGrid1->SetCells(c, 0, "");
  const int entry = ListBox1->ItemIndex();
  if (entry < 0 || entry >= static_cast<int>(blocks_.size())) return;
  const BLOCKINFO *b = blocks_[static_cast<size_t>(entry)];
  const int count = b->count;
  // Rounds up to whole rows: 9 members give (9 + 3) / 4 = 3 rows. An empty block keeps one blank
  // row.
  StringGrid1->SetRowCount(count > 0 ? (count + kColumns - 1) / kColumns : 1);
  for (int i = 0; i < count; ++i) {
    // A member without a name entry gets a blank cell instead of being left out, which keeps the
    // later cells aligned with their members.
    const STKNAME *e = TDataIO::GetNameEntry(b->members[i].stk.Packed());
    StringGrid1->SetCells(i % kColumns, i / kColumns, e != nullptr ? std::string(e->name, strnlen(e->name, sizeof e->name)) : "");
  }
  if (count == 0) return;
  StringGrid1->SetRow(0);
  StringGrid1->SetCol(0);
  chosen = b->members[0].stk;
}

void TSelStockDlg::ListBox1Click(TObject *) { ListMembers(); }

void TSelStockDlg::StringGrid1Click(TObject *) {
  const int entry = ListBox1->ItemIndex();
  if (entry < 0 || entry >= static_cast<int>(blocks_.size())) return;
  const BLOCKINFO *b = blocks_[static_cast<size_t>(entry)];
  const int i = StringGrid1->Row() * kColumns + StringGrid1->Col();
  // Cells after the last member leave the choice as it was: with 9 members, row 2, column 1 is
  // index 9 and is ignored.
  if (i < 0 || i >= b->count) return;
  chosen = b->members[i].stk;
}

void TSelStockDlg::Button1Click(TObject *) { SetModalResult(mrOk); }

// Takes an instrument from outside and closes the dialog as OK does; it need not belong to the
// block shown.
void TSelStockDlg::TakeInstrument(const STKPTR &stk) {
  chosen = stk;
  Button1Click(this);
}

void TSelStockDlg::FollowNameTable(const TMarketData &market) {
  // Saved first because ListMembers resets the choice to the first member. Only a choice from the
  // replaced market is looked up again, and it becomes empty when that fails.
  STKPTR keep = chosen;
  if (!keep.IsEmpty() && keep.market == market.marketNo && !market.FollowReplacedTable(&keep)) keep = STKPTR::Empty();
  ListMembers();
  // Put back even when empty, so a lost instrument is not silently replaced by the block's first
  // member.
  chosen = keep;
  const int entry = ListBox1->ItemIndex();
  if (keep.IsEmpty() || entry < 0 || entry >= static_cast<int>(blocks_.size())) return;
  const BLOCKINFO *b = blocks_[static_cast<size_t>(entry)];
  for (int i = 0; i < b->count; ++i) {
    if (b->members[i].stk != keep) continue;
    StringGrid1->SetRow(i / kColumns);
    StringGrid1->SetCol(i % kColumns);
    return;
  }
}

int TSelStockDlg::AxisChoice() const { return RadioButton[0]->Checked() ? 0 : 1; }

int TSelStockDlg::DataItemChoice() const {
  for (int i = 0; i < 4; ++i)
    if (RadioButton[2 + i]->Checked()) return i;
  // The fallback matches the button checked at the start: 3 is button 5.
  return 3;
}

int TSelStockDlg::SpreadKind() const {
  for (int i = 0; i < 3; ++i)
    if (RadioButton[6 + i]->Checked()) return i;
  return 0;
}

// Runs the dialog, which the caller still owns and reads `chosen` from. The previous active picker
// is restored afterwards, so a picker opened over another hands the role back.
bool ShowStockPicker(TSelStockDlg *dialog) {
  TSelStockDlg *const before = ActiveStockPicker;
  ActiveStockPicker = dialog;
  const bool ok = dialog->ShowModal() == mrOk;
  ActiveStockPicker = before;
  return ok && !dialog->chosen.IsEmpty();
}

// False tells the caller that no picker is open and the instrument was not taken.
bool HandToStockPicker(const STKPTR &stk) {
  if (ActiveStockPicker == nullptr) return false;
  ActiveStockPicker->TakeInstrument(stk);
  return true;
}

HWND StockPickerWindow() {
  return ActiveStockPicker != nullptr && ActiveStockPicker->HandleAllocated() ? ActiveStockPicker->Handle() : nullptr;
}

bool ChooseAlertInstrument(STKPTR *chosen) {
  auto *dialog = new TSelStockDlg(Application, kStockPickerPlain, 3);
  const bool ok = ShowStockPicker(dialog);
  // Copied before the dialog is deleted; after a cancel the caller's value is untouched.
  if (ok && chosen != nullptr) *chosen = dialog->chosen;
  delete dialog;
  return ok;
}
