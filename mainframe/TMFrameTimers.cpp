// TMFrame: Timer1, the terminal's one-second pulse (heartbeats, the connection animation,
// the reconnect schedule, the periodic notices to the views, the new trading day, the
// trading engine's tick), and Timer2, which scrolls the status-bar ticker.
#include <cstdlib>

#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TUtilData.h"
#include "elib/EUtil.h"
#include "elib/PackTime.h"
#include "frame/FrameMessages.h"
#include "mainframe/TMFrame.h"
#include "platform/Clock.h"
#include "platform/Profile.h"

namespace {

constexpr DWORD kRealTimeIdleMs = 10000;
constexpr DWORD kHeartbeatTicks = 57;
constexpr DWORD kNewDayTicks = 63;
constexpr DWORD kReconnectTicks = 5;

// A category starts a new trading day: it is open, its market's clock is on a weekday and
// its trading date is not the clock's date.
bool NewDayDue(const TMarketData &m, int category) {
  const int weekday = DayOfWeek(m.clock);
  return m.IsCategoryOpen(category) && weekday != 0 && weekday != 6 &&
         PackTimeDate(m.tradingDate[category]) != PackTimeDate(m.clock);
}

}  // namespace

void TMFrame::ReadTimerSettings() {
  timerState.sortTime = GetPrivateProfileInt("Parameter", "SortTime", 30, kSharedSettingFile);
  timerState.pageTime = GetPrivateProfileInt("Parameter", "PageTime", 15, kSharedSettingFile);
  timerState.refreshTime = GetPrivateProfileInt("Parameter", "RefreshTime", 30, kSharedSettingFile);
}

void TMFrame::Timer1Timer(TObject *) {
  FrameTimerState &t = timerState;
  // 1.
  const DWORD now = GetTickCount();
  // 2. A disabled active window hands the activation on.
  HWND active = GetActiveWindow();
  if (active && !IsWindowEnabled(active)) {
    if (HWND next = GetWindow(active, GW_HWNDNEXT)) SetActiveWindow(next);
  }
  ++t.tickCount;
  // While the login dialog replaces the links (its start-up thread makes them), the timer
  // touches none of them and does not reconnect.
  TNormalClnt *const requestLink = loginDialogOpen_ ? nullptr : RequestLink();
  TRealDataClnt *const realTimeLink = loginDialogOpen_ ? nullptr : RealTimeLink();
  // 3. The real-time link after 10 seconds without traffic.
  bool realTimeBeat = false;
  if (TRealDataClnt *rt = realTimeLink) {
    if (TickTimedOut(rt->LastActivity(), now, kRealTimeIdleMs)) {
      rt->SendHeartbeat();
      realTimeBeat = true;
    }
  }
  // 4. Both links every 57 ticks, never twice on the real-time link in one tick.
  if (t.tickCount % kHeartbeatTicks == 0) {
    if (requestLink) requestLink->SendHeartbeat();
    if (realTimeLink && !realTimeBeat) realTimeLink->SendHeartbeat();
  }
  // 5. The name tables of the new day.
  if (t.nameTableCountdown != 0) {
    --t.nameTableCountdown;
    if (t.nameTableCountdown == 0 && requestLink) {
      RequestOperations().RequestNameTable(0);
      RequestOperations().RequestNameTable(1);
    }
  }
  // 6. The connection animation, or the reconnect schedule while a link is missing.
  if (requestLink && realTimeLink) {
    const bool slow = realTimeLink->IsSlowNetwork() != 0;
    intptr_t tag = Panel5->Tag();
    if (tag == 0) {
      Panel5->SetHint(slow ? "已联机，行情堵塞" : "已联机，网络正常");
      tag = slow ? -1 : 1;
    } else if (tag > 0) {
      if (slow) {
        Panel5->SetHint("已联机，行情堵塞");
        tag = -(tag + 1);
      } else {
        tag = tag + 1;
      }
    } else {
      if (slow) {
        tag = tag - 1;
      } else {
        Panel5->SetHint("已联机，网络正常");
        tag = 1 - tag;
      }
    }
    if (tag == 5) tag = 1;
    if (tag == -5) tag = -1;
    Panel5->SetTag(tag);
    Panel5->Invalidate();
  } else {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    status_.clock = utc.wHour * 60 + utc.wMinute;
    Panel6->Invalidate();
    if (loginDialogOpen_) {
      // the dialog is making the links
    } else if (reconnectCounter == kReconnectAttempts) {
      reconnectCounter = kReconnectAttempts - 1;
      AutoReconnect();
    } else if (t.tickCount % kReconnectTicks == 0) {
      if (reconnectCounter > 0) {
        --reconnectCounter;
        AutoReconnect();
      } else if (reconnectCounter == 0) {
        reconnectCounter = -1;
        PostMessage(Handle(), WM_FRAME_CONNECTIONEVENT, kConnectionReconnectFailed, 0);
      }
    }
  }
  // 7. The periodic notices.
  if (t.tickCount - t.lastResortTick >= t.sortTime) {
    t.lastResortTick = t.tickCount;
    NotifyViews(kNotifyTimer, NoInstrument(), kTimerResort, 0);
  }
  if (quoteCycling && t.tickCount - t.lastNextPageTick >= t.pageTime) {
    t.lastNextPageTick = t.tickCount;
    NotifyViews(kNotifyTimer, NoInstrument(), kTimerNextPage, 0);
  }
  if (t.tickCount - t.lastRefreshTick >= t.refreshTime) {
    t.lastRefreshTick = t.tickCount;
    NotifyViews(kNotifyTimer, NoInstrument(), kTimerRefresh, 0);
  }
  if (pageHost_) {
    for (int i = pageHost_->ViewCount() - 1; i >= 0; --i) {
      if (i >= pageHost_->ViewCount()) continue;
      IView *v = pageHost_->ViewAt(i);
      if (v && (v->Kind() == VIEW_TREND || v->Kind() == VIEW_TECH)) v->Notify(kNotifyTimer, NoInstrument(), kTimerTick, 0);
    }
  }
  // 8. The new trading day.
  if (t.tickCount % kNewDayTicks == 0) {
    TMarketData *first = TDataIO::Market(0);
    if (requestLink && first && first->CategoryCount() > 0 && NewDayDue(*first, 0)) {
      std::srand(now);
      t.nameTableCountdown = std::rand() % 300 + 1;
    }
    for (int m = 0; m < kMaxMarkets; ++m) {
      TMarketData *market = TDataIO::markets[m];
      if (!market) continue;
      bool any = false;
      for (int c = 0; c < market->CategoryCount(); ++c) {
        if (!NewDayDue(*market, c)) continue;
        market->ResetCategory(c);
        any = true;
        if (m == 0 && c == 0) {
          for (FrameIndexInstrument *index : {&status_.index1, &status_.index2}) {
            index->reference = 0;
            index->last = 0;
            index->amount = 0;
          }
          Panel2->Invalidate();
        }
      }
      if (!any) continue;
      UpdatePushSubscription(true);
      if (pageHost_) {
        for (int i = 0; i < pageHost_->ViewCount(); ++i) {
          IView *v = pageHost_->ViewAt(i);
          if (v && v->Kind() == VIEW_REPORT && v->AsQuoteBoard()) v->AsQuoteBoard()->RepaintGrid();
        }
      }
      for (int c = 0; c < market->CategoryCount(); ++c) {
        if (!NewDayDue(*market, c)) continue;
        market->tradingDate[c] = market->clock;
        CDataAgent::ReloadMarket(m, c);
        // The charts of the category once no dialog of the program is open.
        ReloadChartsWhenNoModal(m, c);
      }
    }
  }
  // The request ring's time-outs.
  CheckRequestTimeouts();
  // 9. The trading engine.
  tradingEngine_->TradingTick();
}

void TMFrame::Timer2Timer(TObject *) {
  TickerNode *first = status_.tickerList;
  if (!first) return;
  ++status_.tickerOffset;
  const int panel = Panel1->Width();
  if (status_.tickerOffset >= first->width + panel) {
    status_.tickerOffset = 0;
    if (first->next) {
      status_.tickerList = first->next;
      delete first;
      status_.tickerOffset = panel - 30;
    }
  }
  Panel1->Invalidate();
  if (Panel1->HandleAllocated()) UpdateWindow(Panel1->Handle());
}
