// The technical chart's indicator commands: the number of panes, the parameters and
// reference lines of a formula, editing the stored definition of the selected formula and
// deleting it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "elib/ECriticalSection.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formulaui/FormulaUiText.h"
#include "formulaui/TIndexManagerDlg.h"
#include "formulaui/TIndexParamDlg.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/MessageBox.h"
#include "techchart/TTechForm.h"

namespace {

// Sets the frame's modal flag for the life of the object, so that its key hook keeps out.
class ModalShown {
 public:
  explicit ModalShown(TMultiViewMain *page) : frame_(page != nullptr ? &page->Frame() : MFrame) {
    if (frame_ != nullptr) frame_->SetModalDialogOpen(true);
  }
  ~ModalShown() {
    if (frame_ != nullptr) frame_->SetModalDialogOpen(false);
  }
  ModalShown(const ModalShown &) = delete;
  ModalShown &operator=(const ModalShown &) = delete;

 private:
  IMainFrame *frame_;
};

}  // namespace

void TTechForm::N7Click(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item == nullptr) return;
  const int n = static_cast<int>(item->Tag());
  if (n < 1 || n > kMaxChartPanes) return;
  item->SetChecked(true);
  const uint32_t count = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  if (static_cast<uint32_t>(n) < count) {
    for (uint32_t i = static_cast<uint32_t>(n); i < count; ++i) RemovePaneLines(i);
    LineCount = DrawnLines.LineCount;
    SaveDrawnLines();
  }
  chart.SetPaneCount(static_cast<uint32_t>(n));
  PaintChart();
  RefreshChart();
}

CNrIndex *TTechForm::FormulaToEdit(const char *spreadText, const char *noneText) {
  TTechChart &c = chart;
  CNrIndex *main = c.PaneFormulas[0];
  const HWND owner = HandleAllocated() ? Handle() : nullptr;
  CNrIndex *chosen = nullptr;
  if (main != nullptr && main->selected) {
    if (c.SpreadMode()) {
      MessageBox(owner, spreadText, "提示", MB_OK | MB_ICONINFORMATION);
      return nullptr;
    }
    chosen = main;
  }
  for (COverlappedStock *o = c.Overlays; chosen == nullptr && o != nullptr; o = o->next) {
    if (o->formula != nullptr && o->formula->selected) chosen = main;  // overlays share the main formula's values
  }
  if (chosen == nullptr && c.Overlays == nullptr && main != nullptr) {
    for (CNrIndex *f = main->next; f != nullptr && chosen == nullptr; f = f->next) {
      if (f->selected) chosen = f;
    }
  }
  const uint32_t panes = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  for (uint32_t i = 1; i < panes && chosen == nullptr; ++i) {
    for (CNrIndex *f = c.PaneFormulas[i]; f != nullptr && chosen == nullptr; f = f->next) {
      if (f->selected) chosen = f;
    }
  }
  if (chosen == nullptr) MessageBox(owner, noneText, "提示", MB_OK | MB_ICONINFORMATION);
  return chosen;
}

void TTechForm::N3Click(TObject *) {
  CNrIndex *f = FormulaToEdit("套利分析无需设置参数。  ", "请先选中要修改参数的指标。  ");
  if (f == nullptr) return;
  const int period = attributes.period;
  auto *dialog = new TIndexParamDlg(f, this, period);
  bool ok = false;
  {
    ModalShown modal(page);
    ok = dialog->ShowModal() == mrOk;
  }
  if (!ok) {
    delete dialog;
    return;
  }
  bool changed = false;
  for (uint32_t i = 0; i < f->paramCount && i < 16; ++i) {
    CNrIndexParam p = *f->ParamAt(i);
    const double value = formulaui::TextToDouble(dialog->Edits[i]->GetText());
    if (value == p.current || value < p.min || value > p.max) continue;
    p.current = value;
    f->SetParam(i, p);
    changed = true;
  }
  const bool allPeriods = dialog->CheckBox1->Checked();
  delete dialog;
  if (!changed && !allPeriods) return;
  f->SaveParamValues(allPeriods ? 0 : period);
  if (f == chart.PaneFormulas[0]) {
    // The overlaid instruments are drawn with the main formula's values.
    for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
      if (o->formula == nullptr) continue;
      for (uint32_t i = 0; i < f->paramCount && i < o->formula->paramCount && i < 16; ++i) {
        o->formula->SetParam(i, *f->ParamAt(i));
      }
      chart.RecalculateOverlay(o);
    }
  }
  chart.RecalculateFormula(f);
  PaintChart();
  RefreshChart();
  PostToFrame(WM_TECH_PERIOD_PARAMS, reinterpret_cast<WPARAM>(this), allPeriods ? 0 : period);
}

void TTechForm::R3Click(TObject *) {
  CNrIndex *main = chart.PaneFormulas[0];
  if (main == nullptr) return;
  // The dialog edits levels of its own, taken when the command is given: the instrument's
  // from the reference-line file (a spread analysis: the spread's own). After 确定 they go
  // to that instrument, whatever the chart shows once the dialog's loop has ended (the
  // chart may have been reloaded or have followed a linked view meanwhile).
  const bool spread = chart.SpreadMode();
  const LineFileKey key = LineKey();
  CNrIndex levels;
  if (spread) {
    for (uint32_t i = 0; i < main->refLineCount && i < 16; ++i) {
      levels.AddRefLine(main->refLines[i].value, main->refLines[i].decimals);
    }
  } else {
    LoadRefLinesOf(key, &levels);
  }
  auto *dialog = new TIndexRefLineDlg(&levels, this);
  bool ok = false;
  {
    ModalShown modal(page);
    ok = dialog->ShowModal() == mrOk;
  }
  delete dialog;
  if (!ok) return;
  if (!spread) SaveRefLinesOf(key, &levels);
  CNrIndex *shown = chart.PaneFormulas[0];
  if (shown != nullptr && chart.SpreadMode() == spread && SameLineFileKey(LineKey(), key, false)) {
    shown->refLineCount = 0;
    for (uint32_t i = 0; i < levels.refLineCount && i < 16; ++i) {
      shown->AddRefLine(levels.refLines[i].value, levels.refLines[i].decimals);
    }
  }
  PaintChart();
  RefreshChart();
}

void TTechForm::F1Click(TObject *) {
  const CNrIndex *f = FormulaToEdit("套利分析的公式不可修改。  ", "请先选中要修改的指标。  ");
  if (f == nullptr) return;
  const std::string name = f->name;
  // The store stays locked until the save has been started: its save thread waits.
  EAutoLock hold(FormulaStore.lock);
  CNrIndex *stored = FormulaStore.FindFormula(name.c_str());
  if (stored == nullptr) return;
  int result = -1;
  {
    ModalShown modal(page);
    result = EditStoredFormula(this, stored);
  }
  if (result >= 0) FormulaStore.SaveAsync();
}

void TTechForm::EraseIdxClick(TObject *) {
  if (!HandleAllocated()) return;
  PostMessage(Handle(), WM_KEYDOWN, VK_DELETE, 0);
  PostMessage(Handle(), WM_KEYUP, VK_DELETE, 0);
}
