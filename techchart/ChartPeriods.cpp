// The technical chart's period commands: switching the period (asking for the number of
// minutes or days of the "any" periods), keeping the period marks of the chart's menu and
// of the main frame in step, and throwing away the cached bar files to reload them.
#include "techchart/ChartPeriods.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "datacore/TUtilData.h"
#include "elib/EUtil.h"
#include "formula/CNrIndex.h"
#include "formulaui/TInputTextDlg.h"
#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"

namespace {

// The program-wide memory of the last refresh: one instrument and its tick time.
bool g_refreshed = false;
// Meaningful only while g_refreshed is true. Every chart form shares these three values, so a
// refresh in one chart also holds back another that shows the same instrument.
STKPTR g_refreshStk;
uint32_t g_refreshTick = 0;

std::string SettingFile() {
  char path[600];
  UserFilePath(path, sizeof path, "SETTING.INI");
  return path;
}

}  // namespace

// Reads digits until the first other character: "15x" gives 15, while "-5", an empty text and null
// give 0. The limit is checked after each digit, so n stays far below the 64-bit range however
// long the text is.
int64_t LeadingNumber(const char *text) {
  int64_t n = 0;
  for (const char *p = text; p != nullptr && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    n = n * 10 + (*p - '0');
    if (n > 0x7FFFFFFF) return 0;  // does not fit the multiple: refused like 0
  }
  return n;
}

// The multiple matters only for code 3: 7 gives class 1 and the one-minute file, 15 gives class 2
// and falls through to the five-minute file, 120 gives class 3 and the hour file.
MarketFile PeriodCacheFile(int code, int multiple) {
  // 60 is tested before 5 because every multiple of 60 also divides by 5 and would otherwise end
  // in class 2.
  const int multipleClass = multiple % 60 == 0 ? 3 : (multiple % 5 == 0 ? 2 : 1);
  if (code == 1 || code == 2 || (code == 3 && multipleClass == 1)) return MarketFile::Min1;
  if (code >= 8 && code <= 12) return MarketFile::Day;
  if (code == 7 || code == 13 || code == 14 || (code == 3 && multipleClass == 3)) return MarketFile::Hour;
  return MarketFile::Min5;
}

void ForgetChartRefreshForTests() { g_refreshed = false; }

// ---------------------------------------------------------------------------------------

void TTechForm::N12Click(TObject *Sender) {
  // The sender's Tag carries the period code; a sender that is not a menu item is ignored.
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item != nullptr) ChangePeriod(static_cast<int>(item->Tag()));
}

void TTechForm::ChangePeriod(int code) {
  // Codes 3 and 12 go on even when already current, since the user may want another number of
  // minutes or days.
  if (code == attributes.period && code != 3 && code != 12) return;
  if (code < 1 || code > 14) return;
  if (code == 3 || code == 12) {
    const bool minutes = code == 3;
    const char *key = minutes ? "LastAnyMin" : "LastAnyDay";
    const std::string ini = SettingFile();
    const unsigned last = GetPrivateProfileInt("PARAMETER", key, 1, ini.c_str());
    IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
    auto *dialog = new TInputTextDlg(this);
    dialog->Setup(minutes ? "任意分钟技术分析" : "任意天技术分析", minutes ? "请输入分钟数:" : "请输入天数:", nullptr,
                  0, 10);
    dialog->Edit1->SetText(std::to_string(last));
    // The flag is raised just for the time of the dialog and lowered before the result is looked
    // at, so a cancelled input can't leave it set.
    if (frame != nullptr) frame->SetModalDialogOpen(true);
    std::string text;
    const bool ok = InputText(dialog, &text);
    if (frame != nullptr) frame->SetModalDialogOpen(false);
    delete dialog;
    const int64_t number = ok ? LeadingNumber(text.c_str()) : 0;
    // Cancel, no leading digit, zero and a too large number all end here, before any period state
    // has changed, so the marks are set from the period still in force.
    if (number <= 0) {
      SyncPeriodMarks();
      return;
    }
    // The number is at most 0x7FFFFFFF here, so the cast keeps its value. Chart and attributes
    // each hold a copy of the multiple, and both must change together.
    chart.PeriodMultiple = static_cast<int32_t>(number);
    attributes.periodMultiple = static_cast<DWORD>(chart.PeriodMultiple);
    char value[16];
    std::snprintf(value, sizeof value, "%u", static_cast<unsigned>(number));
    WritePrivateProfileString("PARAMETER", key, value, ini.c_str());
  }
  attributes.period = static_cast<BYTE>(code);
  // Pane and overlay formulas take the new period's parameters before RecalculateFormulas runs
  // below.
  for (CNrIndex *f : chart.PaneFormulas) {
    if (f != nullptr) f->LoadParamValues(code);
  }
  for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
    if (o->formula != nullptr) o->formula->LoadParamValues(code);
  }
  chart.SubscribeSeries(0, true);
  chart.LoadBarSeries(true, true, 0);
  chart.RecalculateFormulas(nullptr, false);
  SyncPeriodMarks();
  PaintChart();
  RefreshChart();
}

void TTechForm::SyncPeriodMarks() {
  const int code = attributes.period;
  if (code < 1 || code > 14) return;
  for (TMenuItem *item : PeriodItems) {
    if (item != nullptr && item->Tag() == code) item->SetChecked(true);
  }
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr && frame->Menus() != nullptr) frame->Menus()->MarkPeriod(code);
}

void TTechForm::RefreshData() {
  const uint32_t now = GetTickCount();
  const STKPTR stk = attributes.stk;
  // Only the last refresh is remembered: the same instrument must wait out the 2000 ms, while a
  // different one passes at once and replaces the entry.
  if (g_refreshed && g_refreshStk.SameAs(stk) && !TickTimedOut(g_refreshTick, now, 2000)) return;
  g_refreshed = true;
  g_refreshStk = stk;
  g_refreshTick = now;

  IChartData &data = ViewChartData();
  // This check stands before the deletions, so without a connection, or for an instrument with no
  // name entry, the cached files stay on disk.
  if (!data.InfoClientConnected() || data.NameEntry(stk) == nullptr) return;
  const int code = attributes.period;
  const MarketFile file = PeriodCacheFile(code, chart.PeriodMultiple);
  // Paths come only from the market store's builders, which take plain names alone.
  auto remove = [&data](const STKPTR &s, MarketFile f) {
    char path[600];
    if (data.CacheFilePath(s, f, path, sizeof path)) DeleteFile(path);
  };
  remove(stk, file);
  remove(stk, MarketFile::Trd);
  remove(stk, MarketFile::Nnt);
  // Overlays lose the same kind of bar file as the main instrument, but their Trd and Nnt files go
  // only for an intraday period.
  for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
    remove(o->stkptr, file);
    if (IntradayPeriod(code)) {
      remove(o->stkptr, MarketFile::Trd);
      remove(o->stkptr, MarketFile::Nnt);
    }
  }
  // Loading follows the deletions so that the removed files can't serve the old bars again;
  // formulas are then recalculated on the loaded series before painting.
  chart.SubscribeSeries(0, true);
  chart.LoadBarSeries(false, true, 2);
  chart.RecalculateFormulas(nullptr, false);
  PaintChart();
  RefreshChart();
}
