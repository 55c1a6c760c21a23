// The trend view's keys and its own menu commands: Enter and Esc, the previous and next
// instrument, the cross-hair cursor keys, the tick chart's paging and zoom, the days of the
// minute trend (Up and Down, the history recall, a chosen date) and the pane combination.
#include <algorithm>
#include <cmath>

#include "datacore/CDataAgent.h"
#include "datacore/TMarketData.h"
#include "forms/DateUtils.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "pages/StkList.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewRoutines.h"
#include "platform/Window.h"
#include "techchart/LineDialogs.h"
#include "trendchart/TRendForm.h"
#include "trendchart/TrendInstrument.h"

namespace {

constexpr int kMaxTrendDays = 10;
constexpr float kMaxPixelsPerTick = 5.0f;

}  // namespace

// ---------------------------------------------------------------------------------------
// Keys

void TRendForm::FormKeyDown(TObject *, WORD &key, TShiftState shift) {
  // Clearing key marks it as used; a return without clearing leaves it for other handlers. The
  // list modes use only Esc here, and the other keys pass through them untouched.
  const int32_t mode = Mode();
  const bool lists = (mode & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION)) != 0;
  const bool chart = !lists;
  const bool listLock = TickListScrolling != 0;
  const bool ticks = TickMode();
  switch (key) {
    case VK_RETURN:
      if (!chart) return;
      if ((attributes.property & kTrendOptionEnterCrossHair) != 0) {
        if (CrossHairOn) {
          EraseTrendCrossHair();
        } else {
          CrossHairOn = 1;
          CrossHairValues[0] = CrossHairValues[1] = 0;
          ShowCursorAtPointer();
        }
      } else {
        KeckfmClick(nullptr);
      }
      key = 0;
      return;
    case VK_ESCAPE:
      // Esc undoes one layer per press: first a list mode, then the cross-hair, and only then does
      // it ask the page to go back.
      if (lists) {
        attributes.options &= ~(TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION);
        if ((attributes.options & TREND_MODE_TICKS) != 0) Tick.Follow();
        Panel2->SetVisible(false);
        Panel3->SetVisible(false);
        Rebuild(true);
        if (CanFocus()) SetFocus();
      } else if (CrossHairOn) {
        EraseTrendCrossHair();
      } else if (page != nullptr && page->HandleAllocated()) {
        // Posted rather than sent, so this handler finishes before the page acts. The cast to
        // TMultiViewChild comes first because the receiver gets a bare number and can only turn it
        // back into the exact pointer type it was made from.
        PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
      }
      key = 0;
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (!chart || listLock) return;
      StepInstrument(key == VK_NEXT);
      key = 0;
      return;
    case VK_HOME:
    case VK_END:
      if (!chart || listLock) return;
      if (key == VK_HOME) {
        CursorToFirst();
      } else {
        CursorToLast();
      }
      key = 0;
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      if (!chart) return;
      const bool back = key == VK_LEFT;
      if (ticks && (shift & ssCtrl) != 0) {
        back ? TickPageBack() : TickPageForward();
      } else if (ticks && (shift & ssShift) != 0) {
        back ? TickHalfPageBack() : TickHalfPageForward();
      } else if (ticks) {
        TickCursorKey(back ? -1 : 1);
      } else {
        MinuteCursorKey(back ? -1 : 1);
      }
      key = 0;
      return;
    }
    case VK_UP:
    case VK_DOWN:
      if (!chart) return;
      if (ticks) {
        TickZoom(key == VK_UP);
      } else if (!(listLock && Panel1->Visible())) {
        // While the tick list scrolls with Panel1 visible this step is skipped, yet the key is
        // still cleared below, unlike the paging keys, which return uncleared.
        if (key == VK_UP) {
          FewerDays();
        } else {
          MoreDays();
        }
      }
      key = 0;
      return;
    default:
      return;
  }
}

void TRendForm::ChartKey(WORD key, TShiftState shift) {
  // The handler clears its key argument, so it gets a copy; callers of ChartKey can't learn
  // whether the key was used.
  WORD k = key;
  FormKeyDown(this, k, shift);
}

void TRendForm::FormKeyUp(TObject *, WORD &key, TShiftState) {
  if (key != VK_PRIOR && key != VK_NEXT) return;
  // StepInstrument sets this flag on each step of a held key. Releasing the key clears it and asks
  // the frame to subscribe again, after the last step.
  SetTrendInstrumentKeyHeld(false);
  PostToFrame(WM_FRAME_RESUBSCRIBE, 0, 0);
}

// Looks for the neighbour in the browse list, then in the current block, then in market order.
// attributes.stk is not assigned here: the target goes out through Notify, with the block number
// beside it.
void TRendForm::StepInstrument(bool next) {
  Tick.Follow();
  SetTrendInstrumentKeyHeld(true);
  const STKPTR current = attributes.stk;
  STKPTR target = current;
  const STKLIST *list = StkListOf(BrowseList);
  if (const int place = list != nullptr ? StepStkList(*list, BrowsePos, next) : -1; place >= 0) {
    BrowsePos = place;
    target = list->entries[BrowsePos];
    FromBrowseList = 1;
  } else {
    target = next ? NextContractInBlock(static_cast<int>(attributes.blockNo), current)
                  : PrevContractInBlock(static_cast<int>(attributes.blockNo), current);
    if (target.SameAs(current)) {
      const TrendInstrument inst = TrendInstrument::Of(current);
      if (inst.market != nullptr) target = next ? inst.market->NextStock(current) : inst.market->PrevStock(current);
    }
  }
  Notify(kNotifyLinked, target, attributes.blockNo, 0);
  if (CanFocus()) SetFocus();
}

// ---------------------------------------------------------------------------------------
// The cross-hair cursor

void TRendForm::PlacePointer(int x, int y) {
  LastMouseX = x;
  LastMouseY = y;
  MouseX = x;
  MouseY = y;
  if (!HandleAllocated()) return;
  POINT p{x, y};
  ::ClientToScreen(Handle(), &p);
  // Set before the pointer moves, since SetCursorPos makes Windows deliver a mouse move that would
  // otherwise be treated as the user's own.
  IgnoreNextMouseMove = 1;
  SetCursorPos(p.x, p.y);
}

void TRendForm::ShowCursorAtPointer() {
  const int x = LastMouseX, y = LastMouseY;
  if (TickMode()) {
    TrackTickCursor(x, y, Tick.SetCursorAtX(x), false);
  } else {
    bool history = false;
    const TrendPoint *point = MultiTrend.PointAtX(x, &history);
    MultiTrend.SetCursorAtX(x);
    TrackMinuteCursor(x, y, point, history);
  }
}

int TRendForm::MinuteKeyY() const {
  const _TickData *first = MultiTrend.Day(0);
  if (first == nullptr) return LastMouseY;
  const RECT &pane = first->PricePane();
  const int top = pane.top + 2 * first->Margins().title;
  // Outside the plot the middle is used: a pane from 0 to 300 with title 20 has top = 40, giving
  // 340 / 2 + 1 = 171.
  if (LastMouseY < top || LastMouseY >= pane.bottom) return (top + pane.bottom) / 2 + 1;
  return LastMouseY;
}

// The caller must already have moved MultiTrend's cursor to this point, because the history flag
// is read from CursorDay. A null point leaves pointer and cross-hair as they were; any other
// switches the cross-hair on.
void TRendForm::ShowMinuteCursor(const TrendPoint *point, int x) {
  if (point == nullptr) return;
  const int y = MinuteKeyY();
  CrossHairOn = 1;
  PlacePointer(x, y);
  const _TickData *day = MultiTrend.Day(MultiTrend.CursorDay());
  TrackMinuteCursor(x, y, point, day != nullptr && day->IsHistory());
}

void TRendForm::ShowTickCursor(const TickRecord *trade) {
  if (trade == nullptr) return;
  const int x = Tick.CursorX(), y = Tick.CursorY();
  CrossHairOn = 1;
  PlacePointer(x, y);
  TrackTickCursor(x, y, trade, true);
}

void TRendForm::MinuteCursorKey(int step) {
  if (MultiTrend.DayCount() == 0) return;
  // Each press starts from LastMouseX, not from where the cursor last stood, so a mouse move
  // between two presses sets the new start.
  if (MultiTrend.SetCursorAtX(LastMouseX) == nullptr) {
    // No minute under the pointer: start from the last one.
    const _TickData *day = MultiTrend.Newest();
    if (day == nullptr || day->PointCount() == 0) return;
    MultiTrend.SetCursorAtX(day->PricePoints()[day->PointCount() - 1].x);
  }
  const TrendPoint *point = nullptr;
  int x = MultiTrend.CursorX();
  // Runs at most twice. A second step follows only when the first one lands on LastMouseX from
  // another column; after that, x either differs from LastMouseX or equals before.
  for (;;) {
    const int before = x;
    point = step < 0 ? MultiTrend.CursorPrev(&x) : MultiTrend.CursorNext(&x);
    if (point == nullptr || x != LastMouseX || x == before) break;
  }
  ShowMinuteCursor(point, x);
}

void TRendForm::TickCursorKey(int step) {
  if (Tick.ShownCount() == 0) return;
  // An existing cursor is kept here, whatever the pointer did; the pointer's x is used only when
  // there is none, and the last shown trade when that fails too.
  if (Tick.CursorTick() < 0 && Tick.SetCursorAtX(LastMouseX) == nullptr) {
    Tick.SetCursorAtX(Tick.PricePoints()[Tick.ShownCount() - 1].x);
  }
  const int k = Tick.CursorTick();
  // At an edge the window moves by one trade and is rebuilt before the cursor steps, so that the
  // step has somewhere to go. With trades 100 to 199 shown, Left on 100 scrolls to 99 first; on
  // trade 0 nothing scrolls.
  if (step < 0 && k == Tick.ShownStart() && k > 0) {
    Tick.ScrollTo(std::max(0, Tick.ShownStart() - 1));
    Rebuild(false);
  } else if (step > 0 && k == Tick.ShownEnd() - 1) {
    if (Tick.ShownEnd() < Tick.TickCount()) {
      Tick.ScrollTo(Tick.ShownStart() + 1);
    } else {
      Tick.Follow();
    }
    Rebuild(false);
  }
  ShowTickCursor(step < 0 ? Tick.CursorPrev(nullptr, nullptr) : Tick.CursorNext(nullptr, nullptr));
}

void TRendForm::CursorToFirst() { CursorToEnd(false); }

void TRendForm::CursorToLast() { CursorToEnd(true); }

void TRendForm::CursorToEnd(bool last) {
  if (TickMode()) {
    // Home and End stay inside the shown window; they don't scroll to the first or last trade of
    // the day.
    const int n = Tick.ShownCount();
    if (n == 0) return;
    ShowTickCursor(Tick.SetCursorAtX(Tick.PricePoints()[last ? n - 1 : 0].x));
    return;
  }
  // With several days shown, the jump stays within the day that holds the cursor, or the newest
  // one when no day does.
  const _TickData *day = MultiTrend.Day(MultiTrend.CursorDay());
  if (day == nullptr) day = MultiTrend.Newest();
  if (day == nullptr || day->PointCount() == 0) return;
  const int x = day->PricePoints()[last ? day->PointCount() - 1 : 0].x;
  ShowMinuteCursor(MultiTrend.SetCursorAtX(x), x);
}

// ---------------------------------------------------------------------------------------
// The tick chart's window and zoom

void TRendForm::TickPageBack() {
  Tick.ScrollBack(false);
  Rebuild(false);
}

void TRendForm::TickPageForward() {
  Tick.ScrollForward(false);
  Rebuild(false);
}

void TRendForm::TickHalfPageBack() {
  Tick.ScrollBack(true);
  Rebuild(false);
}

void TRendForm::TickHalfPageForward() {
  Tick.ScrollForward(true);
  Rebuild(false);
}

// Above 1 the scale moves by whole pixels, below it by halving and doubling, so zooming in goes
// 0.25, 0.5, 1, 2 and so on to 5. The min keeps a doubled 0.6 from jumping over 1.
void TRendForm::TickZoom(bool in) {
  float p = Tick.PixelsPerTick();
  if (in) {
    if (p >= kMaxPixelsPerTick) return;
    p = p >= 1.0f ? p + 1.0f : std::min(1.0f, p * 2.0f);
    Tick.Follow();
  } else if (p > 1.0f) {
    p -= 1.0f;
  } else {
    // Halving ends once every trade of the day is in the window, since a smaller scale would show
    // nothing more.
    const bool wholeDay = Tick.ShownStart() == 0 && Tick.ShownEnd() == Tick.TickCount();
    if (wholeDay) return;
    p /= 2.0f;
  }
  Tick.SetPixelsPerTick(p);
  Rebuild(true);
}

// ---------------------------------------------------------------------------------------
// Days of the minute trend

void TRendForm::LoadCurrentDay(_TickData *day) {
  if (day != nullptr) {
    day->SetHistory(false);
    day->SetDate(CurrentTradingDate(attributes.stk));
  }
  int count = 0;
  const auto *series = TradeAgent >= 0 ? static_cast<const MinuteRecord *>(CDataAgent::GetData(TradeAgent, &count)) : nullptr;
  MultiTrend.LoadToday(series, series != nullptr ? count : 0, series != nullptr ? count : 0, attributes.stk);
}

void TRendForm::ReadRecalledDay(_TickData *day, PACKTIME date) {
  day->SetDate(date);
  day->SetHistory(true);
  // The old count and read state are reset before loading, so minutes of the previous date can't
  // stand under the new one.
  day->SetRecordCount(0);
  day->SetReadState(DayReadState::NotRead);
  LoadHistoryDay(day, true);
}

void TRendForm::FewerDays() {
  const int n = MultiTrend.DayCount();
  // A single recalled day isn't removed but exchanged for the weekday before it; a single current
  // day stays as it is.
  if (n == 1 && MultiTrend.Day(0)->IsHistory()) {
    _TickData *day = MultiTrend.Day(0);
    const PACKTIME date = StepToWeekday(day->Date(), -1);
    if (date == 0) return;
    ReadRecalledDay(day, date);
    Rebuild(true);
  } else if (n >= 2) {
    MultiTrend.RemoveOldest();
    Rebuild(true);
  }
}

void TRendForm::MoreDays() {
  const int n = MultiTrend.DayCount();
  if (n == 0 || n >= kMaxTrendDays) return;
  if (n == 1 && MultiTrend.Day(0)->IsHistory()) {
    _TickData *day = MultiTrend.Day(0);
    const PACKTIME date = StepToWeekday(day->Date(), 1);
    if (date == 0) return;
    const PACKTIME today = CurrentTradingDate(attributes.stk);
    // Stepping forward from history ends in the current minute series once the date reaches the
    // current trading date.
    if (date < today) {
      ReadRecalledDay(day, date);
    } else {
      LoadCurrentDay(day);
    }
    Rebuild(true);
    return;
  }
  const _TickData *previousFirst = MultiTrend.Day(0);
  // Date and read state are taken now because AddHistoryDay makes the new day Day(0).
  const PACKTIME date = StepToWeekday(previousFirst->Date(), -1);
  const bool previousRead = previousFirst->ReadState() == DayReadState::Read;
  if (date == 0 || !MultiTrend.AddHistoryDay(nullptr, 0, attributes.stk)) return;
  _TickData *day = MultiTrend.Day(0);
  day->SetDate(date);
  day->SetReadState(DayReadState::NotRead);
  // An older day is loaded only when the one after it has been read. With two days the newer is
  // the current day, which needs no such wait.
  if (MultiTrend.DayCount() == 2 || previousRead) LoadHistoryDay(day, true);
  Rebuild(true);
}

void TRendForm::HistoryRecall(int tag) {
  if (Mode() != TREND_MODE_MINUTES) return;
  if (tag == 10) {
    ChooseHistoryDate();
    return;
  }
  if (tag < 0 || tag > 9) return;
  const int wanted = tag + 1;
  int count = MultiTrend.DayCount();
  const PACKTIME today = CurrentTradingDate(attributes.stk);
  // 1.
  if (wanted == 1 && count == 1) {
    _TickData *day = MultiTrend.Day(0);
    if (PackTimeDate(day->Date()) != today || day->IsHistory()) {
      LoadCurrentDay(day);
      Rebuild(true);
    }
    return;
  }
  // 2.
  if (wanted < count) {
    while (MultiTrend.DayCount() > wanted) MultiTrend.RemoveOldest();
    Rebuild(true);
    return;
  }
  if (wanted == count) return;
  // 3.
  if (count == 1 && MultiTrend.Day(0)->IsHistory()) LoadCurrentDay(MultiTrend.Day(0));
  if (count == 0) LoadCurrentDay(nullptr);
  count = MultiTrend.DayCount();
  int added = 0;
  while (MultiTrend.DayCount() < wanted && MultiTrend.AddHistoryDay(nullptr, 0, attributes.stk)) ++added;
  // Runs from the newest added day to the oldest, because each date is counted back from the day
  // after it. Going from 1 day to 4 adds 3 and handles indexes 2, 1 and 0.
  for (int i = added - 1; i >= 0; --i) {
    _TickData *day = MultiTrend.Day(i);
    const _TickData *newer = MultiTrend.Day(i + 1);
    const PACKTIME date = StepToWeekday(newer->Date(), -1);
    day->SetDate(date);
    day->SetHistory(true);
    day->SetReadState(DayReadState::NotRead);
    // As in MoreDays, a day behind an unread history day gets its date but is not loaded here.
    const bool newerMissing = newer->IsHistory() && newer->ReadState() != DayReadState::Read;
    if (date != 0 && !newerMissing) LoadHistoryDay(day, true);
  }
  Rebuild(true);
}

void TRendForm::ChooseHistoryDate() {
  IMainFrame *frame = FrameOf();
  auto *dialog = new TDatePickerDlg(this);
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = dialog->ShowModal() == mrOk;
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  int year = 0, month = 0, day = 0;
  if (ok) DecodeDate(dialog->MonthCalendar1->Date(), year, month, day);
  delete dialog;
  if (!ok || year <= 0) return;
  ShowHistoryDay(PackTime(static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day)));
}

void TRendForm::ShowHistoryDay(DWORD given) {
  // An invalid date is ignored; a weekend day becomes the Friday before; a later date than
  // the current trading date becomes that date.
  PACKTIME date = WeekdayOnOrBefore(static_cast<PACKTIME>(given));
  if (date == 0) return;
  const PACKTIME today = CurrentTradingDate(attributes.stk);
  if (today != 0 && date > today) date = today;
  if (MultiTrend.DayCount() == 0) LoadCurrentDay(nullptr);
  if (MultiTrend.DayCount() > 1) MultiTrend.KeepNewest();
  _TickData *day = MultiTrend.Newest();
  if (day == nullptr) return;
  // A day that already has the date is kept as it is; the view is rebuilt all the same,
  // since the older days may just have been dropped (chart, title and cross-hair then
  // show the one day left).
  if (PackTimeDate(day->Date()) != date) {
    if (date == today) {
      LoadCurrentDay(day);
    } else {
      ReadRecalledDay(day, date);
    }
  }
  Rebuild(true);
}

// ---------------------------------------------------------------------------------------
// Pane combination

void TRendForm::N7Click(TObject *sender) {
  const DWORD stored = viewData != nullptr ? viewData->trendPanes : attributes.paneCount;
  // The item chosen is the combination shown, also when it was already checked (a toggle
  // would turn "二图组合" into one pane); without an item the combination toggles.
  DWORD panes = stored == 1 ? 2 : 1;
  if (sender != nullptr && sender == N7) panes = 1;
  if (sender != nullptr && sender == N8) panes = 2;
  // Stored first, because ApplyPaneCombination gets no argument.
  if (viewData != nullptr) viewData->trendPanes = panes;
  ApplyPaneCombination();
  Rebuild(true);
}
