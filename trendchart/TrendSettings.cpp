// The trend view's settings dialog: the info panel's place, the order of the tick list, the
// Enter key, the centre of the minute chart, the tick chart's average and the items of the
// quote panel, read from and written back into the view's options word and item list.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "techchart/TQuoteOptionDlg.h"
#include "trendchart/TRendForm.h"
#include "trendchart/TrendInstrument.h"

namespace {

// Options word: the tick list runs from bottom to top; the info panel is on the left.
constexpr DWORD kTrendOptionTicksUpward = 0x1;
constexpr DWORD kTrendOptionPanelLeft = 0x4;

std::string ItemText(const BYTE *detail, size_t size) {
  std::string out;
  for (size_t i = 0; i < size && detail[i] != 0; ++i) {
    if (!out.empty()) out += ",";
    out += std::to_string(detail[i]);
  }
  return out;
}

// The codes of "a,b,c" into the item list (0 ends it); true when it changed.
bool TakeItems(const std::string &text, BYTE *detail, size_t size) {
  BYTE codes[sizeof(VIEW_ATTR_12::detail)] = {};
  size_t n = 0;
  for (const char *p = text.c_str(); *p != 0 && n < size && n < sizeof codes;) {
    const long code = std::strtol(p, nullptr, 10);
    if (code > 0 && code < 256) codes[n++] = static_cast<BYTE>(code);
    while (*p != 0 && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  bool changed = false;
  for (size_t i = 0; i < size && i < sizeof codes; ++i) {
    changed = changed || detail[i] != codes[i];
    detail[i] = codes[i];
  }
  return changed;
}

void SetBit(DWORD &word, DWORD bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

}  // namespace

void TRendForm::NPropertyClick(TObject *) {
  auto *dialog = new TQuoteOptionDlg(this);
  dialog->SetInstrument(attributes.stk);
  dialog->XPListBox1->SetVisible(false);
  dialog->Panel2->SetVisible(false);
  dialog->Panel1->SetVisible(true);
  dialog->GroupBox2->SetVisible(false);
  const DWORD options = attributes.property;
  dialog->XPCheckBox1->SetChecked(Panel1->Visible());
  dialog->XPCheckBox2->SetChecked(Panel1->Align() == alLeft);
  dialog->XPCheckBox3->SetChecked((options & kTrendOptionTicksUpward) != 0);
  dialog->XPCheckBox4->SetChecked((options & kTrendOptionEnterCrossHair) == 0);
  dialog->XPCheckBox5->SetChecked((options & kTrendOptionRangeCentre) == 0);
  dialog->XPCheckBox6->SetChecked((options & kTrendOptionNoTickAverage) == 0);
  dialog->FillDetailItems(ItemText(attributes.detail, sizeof attributes.detail).c_str());
  // A flagged category of a market that shows amounts keeps its items.
  const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
  if (inst.categoryFlag != 0 && inst.SumsAmount()) {
    for (TControl *c : {static_cast<TControl *>(dialog->XPCheckListBox1), static_cast<TControl *>(dialog->Label2),
                        static_cast<TControl *>(dialog->XPButton3), static_cast<TControl *>(dialog->XPButton4)}) {
      c->SetEnabled(false);
    }
  }
  IMainFrame *frame = FrameOf();
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = dialog->ShowModal() == mrOk;
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  if (ok) ApplySettings(dialog);
  delete dialog;
}

void TRendForm::ApplySettings(TQuoteOptionDlg *dialog) {
  // 1. The info panel's side and visibility.
  const bool left = dialog->XPCheckBox2->Checked();
  const bool sideChanged = (Panel1->Align() == alLeft) != left;
  Panel1->SetAlign(left ? alLeft : alRight);
  SetBit(attributes.property, kTrendOptionPanelLeft, left);
  if (Panel1->Visible() != dialog->XPCheckBox1->Checked()) {
    N5Click(nullptr);
  } else if (sideChanged) {
    ChartRect = RECT{0, 0, 0, 0};
    FormResize(this);
  }
  // 2. The minute chart's centre and the tick chart's average.
  const DWORD before = attributes.property;
  SetBit(attributes.property, kTrendOptionRangeCentre, !dialog->XPCheckBox5->Checked());
  SetBit(attributes.property, kTrendOptionNoTickAverage, !dialog->XPCheckBox6->Checked());
  Tick.SetAverageOption((attributes.property & kTrendOptionNoTickAverage) == 0);
  if (before != attributes.property) Rebuild(true);
  // 3. The quote panel's items.
  if (TakeItems(dialog->DetailItemText(), attributes.detail, sizeof attributes.detail)) PaintQuotePanel();
  // 4. The order of the tick list.
  const bool upward = dialog->XPCheckBox3->Checked();
  if (upward != ((attributes.property & kTrendOptionTicksUpward) != 0)) {
    SetBit(attributes.property, kTrendOptionTicksUpward, upward);
    TickListScrolling = 0;
    FillTickList(true);
    StringGrid1->Invalidate();
  }
  // 5. Enter.
  SetBit(attributes.property, kTrendOptionEnterCrossHair, !dialog->XPCheckBox4->Checked());
}
