// TMFrame: the hub of the program's own messages (frame/FrameMessages.h): the window procedure,
// the message map, the quote push and view requests, the server replies and the broadcast
// to the views.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/CDataAgent.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/EMem.h"
#include "formula/CNrIndexManager.h"
#include "frame/FrameMessages.h"
#include "mainframe/TMFrame.h"
#include "pages/StkList.h"
#include "platform/MessageBox.h"
#include "platform/OutsideChannel.h"
#include "platform/Profile.h"
#include "quoteviews/TAlarm.h"

// The formula store tells the frame of an edited formula with its own name for 2125.
static_assert(WM_FRAME_TECHFORWARD == kNrFormulaChangedMessage);

namespace {

// The trading panel's login page (its page number as the panel shows it).
constexpr int kTradeLoginPage = 0;

// Runs a function on the frame's thread (StartRealData from the login's start-up thread).
constexpr UINT kFrameGuiCall = WM_APP + 0x100;

bool IsChart(const IView *v) { return v && (v->Kind() == VIEW_TREND || v->Kind() == VIEW_TECH); }

// The views of the page from the last to the first; the array is read again at every step,
// so a view that goes meanwhile is not visited.
template <class F>
void ForEachView(IPageHost *host, F &&f) {
  if (!host) return;
  for (int i = host->ViewCount() - 1; i >= 0; --i) {
    if (i >= host->ViewCount()) continue;
    if (IView *v = host->ViewAt(i)) f(v);
  }
}

// The headline's time (hhmm << 20 | yymmdd, both decimal) at local trading time.
void FlashLine(const NEWSITEM &item, char *out, size_t size) {
  const DWORD date = item.time & 0xFFFFF;
  const DWORD hhmm = item.time >> 20;
  const uint32_t year = 2000 + (date / 10000) % 100;
  uint32_t month = (date / 100) % 100, day = date % 100, hour = hhmm / 100, minute = hhmm % 100;
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60) {
    PACKTIME t = PackTime(year, month, day, hour, minute);
    TTradeTime::ShiftTime(0, 0, t);
    month = PackTimeMonth(t);
    day = PackTimeDay(t);
    hour = PackTimeHour(t);
    minute = PackTimeMinute(t);
  }
  char title[sizeof item.title + 1] = {};
  std::memcpy(title, item.title, sizeof item.title);
  std::snprintf(out, size, "  %2d/%02d %2d:%02d %s", static_cast<int>(month), static_cast<int>(day),
                static_cast<int>(hour), static_cast<int>(minute), title);
}

}  // namespace

// ---- Window procedure and message map ----

void TMFrame::WndProc(TMessage &m) {
  // Through the outside channel only the messenger's announcement is taken: no other
  // message of the program may come from another process (several carry pointers).
  if (platform::CurrentChannelOrigin() && m.Msg != WM_FRAME_MESSENGER) {
    m.Result = 0;
    return;
  }
  switch (m.Msg) {
    case WM_GETMINMAXINFO: {
      auto *info = reinterpret_cast<MINMAXINFO *>(m.LParam);
      RECT work;
      if (info && SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0)) {
        info->ptMaxPosition = POINT{work.left, work.top};
        info->ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
      }
      if (info) info->ptMinTrackSize = restoredOnce_ ? POINT{250, 275} : POINT{640, 480};
      m.Result = 0;
      return;
    }
    case WM_SYSCOMMAND:
      // Alt pressed and released alone: the skinned menu bar takes the keys.
      if ((m.WParam & 0xFFF0) == SC_KEYMENU && m.LParam == 0) {
        if (menuBar) menuBar->EnterKeyboardMode();
        m.Result = 0;
        return;
      }
      break;
    case WM_FRAME_VIEWNOTIFY:
      OnViewNotify(m);
      return;
    case WM_FRAME_TECHFORWARD:
    case WM_FRAME_TECHFORWARD_PERIODS:
      SendToTechCharts(m.Msg, m.WParam, m.LParam);
      return;
    case WM_FRAME_STYLECHANGED:
      OnStyleChanged(m.LParam);
      return;
    case WM_FRAME_TOGGLETRADE:
      // The panel shown at the last exit comes back at the start.
      tradingPanel_->FollowTradeButton();
      loginKeysAtStart_ = tradingPanel_->PanelVisible() && tradingPanel_->ShownPageId() == kTradeLoginPage;
      return;
    case WM_ENDSESSION:
      if (m.WParam) EndSession();
      m.Result = 0;
      return;
    case WM_FRAME_REQUESTINFO:
      if (RequestLink()) RequestOperations().RequestSysMessages();
      return;
    case WM_FRAME_CONNECTIONEVENT:
      OnConnectionEvent(m.WParam, m.LParam);
      return;
    case WM_FRAME_SHOWALARMS:
      alertWindows_->ShowFiredAlertsUnasked();
      return;
    case WM_FRAME_SHOWMESSENGER:
      ShowMessenger();
      return;
    case WM_FRAME_SERVERNOTICE:
      if (TNormalClnt *link = RequestLink()) {
        MessageBox(Handle(), link->MessageText(), "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      }
      return;
    case WM_FRAME_TICKERMESSAGE:
      OnTickerMessage(reinterpret_cast<const NEWSITEM *>(m.LParam));
      return;
    case WM_FRAME_LINKVIEWS:
      OnLinkViews(m.LParam);
      return;
    case WM_FRAME_MESSENGER:
      if (m.WParam == kMessengerAnnounce) OnMessengerAnnounce(m.LParam);
      return;
    case WM_FRAME_TRADEOPTION:
      return;
    case WM_FRAME_TRADEEVENT:
      tradingEngine_->OnTradeEvent(m.WParam, m.LParam);
      return;
    case WM_FRAME_FOCUSCHECK:
      tradingPanel_->FocusCheck(reinterpret_cast<TControl *>(m.LParam));
      return;
    case WM_FRAME_SERVERREPLY:
      OnServerReply(m.WParam, m.LParam);
      return;
    case WM_FRAME_RESUBSCRIBE:
      UpdatePushSubscription(true);
      return;
    case WM_FRAME_BLOCKREMOVED:
      OnBlockRemoved(LOWORD(m.WParam));
      return;
    case WM_FRAME_TECHREFRESH:
      ForEachView(pageHost_, [](IView *v) {
        if (v->Kind() == VIEW_TECH && v->AsChart()) v->AsChart()->ReloadAll();
      });
      return;
    case kFrameGuiCall:
      (*reinterpret_cast<const std::function<void()> *>(m.LParam))();
      return;
    default:
      break;
  }
  TForm::WndProc(m);
  if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_RESTORE) restoredOnce_ = true;
}

void TMFrame::Dispatch(TMessage &m) {
  if (m.Msg == WM_ACTIVATE) {
    const bool activating = LOWORD(m.WParam) != WA_INACTIVE;
    PostToActiveView(activating ? CM_ACTIVATE : CM_DEACTIVATE);
    // An activation while the frame is already the active window (full screen posts one when
    // it ends) leaves the keys where the trader had them: the view, or the panel's field.
    const HWND focus = GetFocus();
    if (activating && Active() && HandleAllocated() && !IsIconic(Handle()) && focus &&
        (focus == Handle() || IsChild(Handle(), focus)) && GetActiveWindow() == Handle()) {
      Perform(CM_ACTIVATE);
      m.Result = 1;
      return;
    }
    TForm::Dispatch(m);
    m.Result = 1;
    // The panel shown at the start on its login page: while the start box was up the quote
    // board took the focus (its first list came), and the frame would give it back there.
    // As after F12 the login page has the keys (the customer number, or the password when
    // the number is saved), so that a login typed blind reaches no view.
    if (activating && loginKeysAtStart_ && HandleAllocated() && !IsIconic(Handle())) {
      loginKeysAtStart_ = false;
      if (tradingPanel_->TradeButtonDown() && tradingPanel_->PanelVisible() &&
          tradingPanel_->ShownPageId() == kTradeLoginPage)
        tradingPanel_->FollowTradeButton();
    }
    return;
  }
  if (m.Msg == WM_NCMOUSEMOVE) PostToActiveView(WM_NCMOUSEMOVE);
  TForm::Dispatch(m);
}

void TMFrame::PostToActiveView(UINT message) {
  IView *active = pageHost_ ? pageHost_->ActiveView() : nullptr;
  if (active && active->Window()) PostMessage(active->Window(), message, 0, 0);
}

void TMFrame::RunOnGuiThread(const std::function<void()> &f) {
  if (GetCurrentThreadId() == guiThread_) {
    f();
  } else {
    SendMessage(Handle(), kFrameGuiCall, 0, reinterpret_cast<LPARAM>(&f));
  }
}

// ---- Broadcast to the views ----

void TMFrame::NotifyViews(int code, const STKPTR &stk, DWORD param, DWORD extra) {
  if (code == kNotifyMarketData && quoteStrip_ && quoteStrip_->Visible() &&
      quoteStrip_->BlockNumber() == static_cast<int>(param)) {
    StripChanged();
  }
  ForEachView(pageHost_, [&](IView *v) {
    if (v->ShownOnce() && v->Kind() != VIEW_EMPTY) v->Notify(code, stk, param, extra);
  });
}

void TMFrame::ApplyColourScheme() {
  TUtilData::ReadColors(CurrentTheme);
  TUtilData::ReadFonts(CurrentTheme);
  if (pageHost_) pageHost_->RecreateViewFonts();
  ForEachView(pageHost_, [](IView *v) { v->ApplyColors(); });
  if (infoWindows_) infoWindows_->ApplyColors();
  Panel3->Invalidate();
  if (pageHost_) pageHost_->Repaint();
  // The strip's grid in COLOR17 of the scheme, as at creation.
  quoteStrip_->SetGridColor(ColorTable[16]);
  StripChanged();
}

void TMFrame::StripChanged() {
  quoteStrip_->Layout();
  UpdatePushSubscription(true);
  quoteStrip_->Repaint();
}

// ---- 2026: open a view, the server clock, the quote push ----

void TMFrame::OnViewNotify(TMessage &m) {
  const int h = HIWORD(m.WParam);
  const int l = LOWORD(m.WParam);
  if (h == 0 && l == 0) {
    const auto *attributes = reinterpret_cast<const VIEW_ATTR_12 *>(m.LParam);
    if (!attributes) return;
    // The record's instrument list goes with the notice: one that no view took is freed.
    const DWORD list = attributes->list;
    if (pageHost_ && !pageHost_->ShowInLinkedViews(*attributes, pageHost_->ZoomedView() != nullptr)) {
      IView *view = pageHost_->ReplaceView(pageHost_->ActiveView(), *attributes, true);
      if (view && view->Kind() == VIEW_TREND && view->AsChart() &&
          view->AsChart()->TickMode() != menus_->Checked(FrameMenuFlag::TickFirst)) {
        view->AsChart()->ToggleTickMode();
      }
    }
    FreeUnheldStkList(list);
    return;
  }
  if (h == 0 && l == 2) {
    const int minute = static_cast<int>(m.LParam);
    status_.clock = minute;
    Panel6->Invalidate();
    const int before = (previousClock_ / 60 + 8) % 24;
    const int now = (minute / 60 + 8) % 24;
    if (before == 23 && now == 0) {
      // Midnight at UTC+8: the alerts start a new day.
      if (AlarmEngine) AlarmEngine->RearmAll();
      UpdatePushSubscription(true);
    }
    previousClock_ = minute;
    return;
  }
  if (h != 1 || l != 5) return;
  const auto *entry = reinterpret_cast<const _nrapp_pkg_ *>(m.LParam);
  if (!entry) return;
  const STKPTR stk = entry->stk;
  const DWORD mask = entry->mask;
  TMarketData *market = TDataIO::Market(stk.market);
  if (!market || stk.index >= market->count) return;
  const STKREAL *quote = &market->quotes[stk.index];
  // 1. The views.
  NotifyViews(kNotifyQuote, stk, 0, mask);
  // 2. Stops and condition orders of the instrument.
  tradingEngine_->CheckStopsOnQuote(stk, quote);
  // 3. The order entry of that instrument.
  const STKPTR entryStk = tradingPanel_->OrderEntryInstrument();
  if (!entryStk.IsEmpty() && entryStk == stk &&
      (!tradingPanel_->SimpleOrderEntry() || tradingPanel_->PriceFieldText() == "当前价")) {
    tradingPanel_->UpdateOrderPanelQuote(quote);
  }
  // 4. The alerts (they follow a new name table at once, whatever loop runs).
  if (menus_->Checked(FrameMenuFlag::AlarmSwitch) && AlarmEngine) AlarmEngine->CheckQuote(stk, quote);
  // 5. The price series.
  CDataAgent::DispatchRealData(stk, quote, mask);
  // 6. The status bar's index instruments.
  FrameIndexInstrument *index = nullptr;
  if (stk.market == 0 && status_.index1.index >= 0 && stk.index == status_.index1.index) index = &status_.index1;
  if (stk.market == 1 && status_.index2.index >= 0 && stk.index == status_.index2.index) index = &status_.index2;
  if (index) {
    index->reference = quote->reference;
    index->last = quote->last;
    index->amount = quote->amount;
    Panel2->Invalidate();
  }
  // 7. The quote strip.
  if (quoteStrip_->Visible()) quoteStrip_->RedrawInstrument(stk);
}

// ---- 2624: server replies ----

void TMFrame::OnServerReply(WPARAM wParam, LPARAM lParam) {
  const int type = HIWORD(wParam);
  const int low = LOWORD(wParam);
  const STKPTR stk = STKPTR::FromPacked(static_cast<DWORD>(lParam));
  auto ofInstrument = [&](IView *v) { return v->Instrument() == stk; };
  switch (type) {
    case kReplyNameTable:
      OnNameTableReply(static_cast<int>(lParam));
      break;
    case kReplySnapshot:
      ForEachView(pageHost_, [](IView *v) {
        if (v->Kind() == VIEW_REPORT && v->AsQuoteBoard()) v->AsQuoteBoard()->RepaintGrid();
      });
      ForEachView(pageHost_, [](IView *v) {
        if (IsChart(v)) v->Notify(kNotifySnapshot, v->Instrument(), 0, 0);
      });
      break;
    case kReplyTradeDetails:
      CDataAgent::DispatchHistory(stk, AGENT_MINUTES, 0, low);
      break;
    case kReplyLatestDeals:
      CDataAgent::DispatchHistory(stk, AGENT_DEALS, 0, low);
      break;
    case kReplyTicks:
      CDataAgent::DispatchHistory(stk, AGENT_TICKS, 0, low);
      break;
    case kReplyBars: {
      const int fileKind = low & 0xFF;
      const int progress = (low >> 8) & 0xFF;
      if (fileKind == BARFILE_MIN1) {
        CDataAgent::DispatchHistory(stk, AGENT_MINBARS, 1, progress);
      } else if (fileKind == BARFILE_MIN5) {
        CDataAgent::DispatchHistory(stk, AGENT_MINBARS, 5, progress);
      } else if (fileKind == BARFILE_HOUR) {
        CDataAgent::DispatchHistory(stk, AGENT_MINBARS, 60, progress);
      } else {
        CDataAgent::DispatchHistory(stk, AGENT_DAYBARS, 1, progress);
      }
      break;
    }
    case kReplyNews:
      if (low == 0) {
        ForEachView(pageHost_, [](IView *v) {
          if (v->Kind() == VIEW_NEWS && v->AsNewsView()) v->AsNewsView()->RefreshNewsList();
        });
      } else if (low == 2) {
        char file[32];
        std::snprintf(file, sizeof file, "%08u", static_cast<unsigned>(lParam));
        std::strcat(file, ".txt");
        ForEachView(pageHost_, [&](IView *v) {
          INewsView *news = v->Kind() == VIEW_NEWS ? v->AsNewsView() : nullptr;
          const char *shown = news ? news->ShownNewsFile() : nullptr;
          if (shown && std::strcmp(shown, file) == 0) news->ShowNewsText();
        });
      }
      break;
    case kReplyNotesList:
      if (low == 0) {
        ForEachView(pageHost_, [&](IView *v) {
          INotesView *notes = v->Kind() == VIEW_NOTES ? v->AsNotesView() : nullptr;
          if (notes && notes->ListNumber() == static_cast<int>(lParam)) notes->LoadNoteList();
        });
      }
      break;
    case kReplyWeights:
      ForEachView(pageHost_, [&](IView *v) {
        if (v->Kind() == VIEW_TECH) v->Notify(kNotifyWeights, stk, 0, 0);
      });
      break;
    case kReplyWholeBase:
      ForEachView(pageHost_, [&](IView *v) {
        if (v->Kind() == VIEW_F10 && v->AsF10View() && ofInstrument(v)) v->AsF10View()->LoadSection(1);
      });
      break;
    case kReplyTrendDay: {
      // Sent with a pointer to {u32 instrument, u32 day} of the dispatcher.
      const auto *record = reinterpret_cast<const DWORD *>(lParam);
      if (!record) break;
      const STKPTR day = STKPTR::FromPacked(record[0]);
      const DWORD when = record[1];
      ForEachView(pageHost_, [&](IView *v) {
        if (v->Kind() == VIEW_TREND) v->Notify(kNotifyTrendDay, day, when, 0);
      });
      break;
    }
    case kReplyAdvice:
      ForEachView(pageHost_, [&](IView *v) {
        if (v->Kind() == VIEW_TECH) v->Notify(kNotifyAdvice, stk, 0, 0);
      });
      break;
    case kReplyBaseIndex: {
      const int16_t kind = low == 1 ? VIEW_F10 : (low == 2 ? VIEW_TECH : VIEW_TREND);
      ForEachView(pageHost_, [&](IView *v) {
        if (v->Kind() == kind && ofInstrument(v)) v->Notify(kNotifyBaseInfo, stk, 0, 0);
      });
      if (low != 1 && infoWindows_) infoWindows_->BaseIndexArrived(stk, low);
      break;
    }
    case kReplyBaseText:
      if (low == 1) {
        ForEachView(pageHost_, [&](IView *v) {
          if (v->Kind() == VIEW_F10 && ofInstrument(v)) v->Notify(kNotifyBaseInfo, stk, 1, 0);
        });
      } else if (infoWindows_) {
        infoWindows_->BaseTextArrived(stk, low);
      }
      break;
    case kReplyStockExtra:
      ForEachView(pageHost_, [&](IView *v) {
        if (IsChart(v) && v->AsChart() && ofInstrument(v)) v->AsChart()->RepaintInfoBox();
      });
      break;
    case kReplySysMessages:
      if (messageWindows_) messageWindows_->ShowSystemMessages();
      break;
    case kReplyInstantMessages:
      if (messageWindows_) messageWindows_->ShowInstantMessages(lParam);
      break;
    default:
      break;
  }
}

void TMFrame::OnNameTableReply(int marketNo) {
  TMarketData *market = TDataIO::Market(marketNo);
  if (market == nullptr) return;
  // The reply has just replaced the market's name table in one step (and nothing has run
  // since). Whatever holds instruments of the market by their index follows them into the
  // new table at once, found by the codes they had, so that no save, push or command meets
  // an index of the old table: the block store's members, every view's instrument (one the
  // new table no longer lists becomes the empty handle, and the view shows no instrument)
  // with its history, view data and what its kind holds, the instrument lists the views
  // page through, the information-mine window and the open instrument chooser, the alerts (armed again, as a reload leaves them) and the price
  // series. Then the quote records and day data of the old order go, the status bar's
  // index instruments are looked up again, the market's series reloaded from their files
  // and the push subscription rebuilt on the new indexes, so that the views and the alerts
  // get their contracts' quotes also while a box stays up. The block store, the boards and
  // the charts are rebuilt once no modal loop runs: a dialog waiting meanwhile keeps the
  // block numbers and the drawn lines it was opened on; every chart with a series of the
  // market is reloaded then (an overlay's too, and one whose instrument left the table).
  TBlockGroup::FollowNameTable(marketNo);
  if (pageHost_) pageHost_->FollowNameTable(marketNo);
  if (infoWindows_) infoWindows_->FollowNameTable(marketNo);
  if (AlarmEngine) AlarmEngine->FollowNameTable(*market);
  std::vector<HWND> seriesWindows;
  const bool seriesLeft = CDataAgent::FollowNameTable(marketNo, &seriesWindows) > 0;
  for (int c = 0; c < market->CategoryCount(); ++c) {
    market->ClearQuotes(c);
    market->ClearDayData(c);
  }
  FindIndexInstruments();
  for (int c = 0; c < market->CategoryCount(); ++c) CDataAgent::ReloadMarket(marketNo, c);
  if (seriesLeft) CDataAgent::ReloadInstrument(STKPTR::Empty());
  // The trading engine's contracts, positions and condition orders, whose stops and
  // conditions are tested on every quote, follow at once too.
  if (tradingEngine_) tradingEngine_->FollowNameTable(marketNo);
  UpdatePushSubscription(false);
  waitingReloads_.nameTable = true;
  for (HWND w : seriesWindows) {
    std::vector<HWND> &charts = waitingReloads_.chartWindows;
    if (std::find(charts.begin(), charts.end(), w) == charts.end()) charts.push_back(w);
  }
  ReloadChartsWhenNoModal(marketNo, 255);
}

void TMFrame::FinishNameTable() {
  // The strip's block is kept by its name, shown or hidden: the block store made again
  // below may give its number to another block or to none.
  {
    const BLOCKINFO *block = quoteStrip_->Block();
    WriteUserString("Parameter", "QuoteBlock", block ? block->name : "");
  }
  TBlockGroup::Load();
  if (infoWindows_) infoWindows_->RefreshSecondInstrument();
  ForEachView(pageHost_, [](IView *v) {
    if (v->Kind() == VIEW_REPORT) v->Notify(kNotifyMarketData, NoInstrument(), v->BlockNumber(), 0);
  });
}

void TMFrame::ReloadChartsWhenNoModal(int market, int category) {
  const std::pair<int, int> key{market, category};
  if (std::find(waitingReloads_.charts.begin(), waitingReloads_.charts.end(), key) == waitingReloads_.charts.end())
    waitingReloads_.charts.push_back(key);
  ScheduleWaitingReloads();
}

void TMFrame::ScheduleWaitingReloads() {
  if (waitingReloads_.scheduled) return;
  waitingReloads_.scheduled = true;
  Application->RunWhenNoModal([this, alive = AliveToken()] {
    if (alive.expired()) return;
    RunWaitingReloads();
  });
}

void TMFrame::RunWaitingReloads() {
  WaitingReloads waiting = std::move(waitingReloads_);
  waitingReloads_ = WaitingReloads();
  if (shutDown_) return;
  if (waiting.nameTable) FinishNameTable();
  auto wanted = [&](const STKPTR &stk) {
    for (const auto &[market, category] : waiting.charts) {
      if (market == 255) return true;
      if (stk.IsEmpty() || stk.market != market) continue;
      if (category == 255 || stk.category == category) return true;
    }
    return false;
  };
  auto byWindow = [&](IView *v) {
    const std::vector<HWND> &charts = waiting.chartWindows;
    return !charts.empty() && std::find(charts.begin(), charts.end(), v->Window()) != charts.end();
  };
  ForEachView(pageHost_, [&](IView *v) {
    if (IsChart(v) && (wanted(v->Instrument()) || byWindow(v))) v->Reload();
  });
  if (!waiting.nameTable) return;
  {
    char name[64] = {};
    ReadUserString("Parameter", "QuoteBlock", "", name, sizeof name);
    BLOCKINFO *block = TBlockGroup::FindBlockByName(name);
    quoteStrip_->SetBlock(block ? block->number : -1, block);
    quoteStrip_->Layout();
    quoteStrip_->Repaint();
  }
  UpdatePushSubscription(false);
}

// ---- Other handled messages ----

void TMFrame::SendToTechCharts(UINT message, WPARAM wParam, LPARAM lParam) {
  ForEachView(pageHost_, [&](IView *v) {
    if (v->Kind() == VIEW_TECH && v->Window()) SendMessage(v->Window(), message, wParam, lParam);
  });
}

void TMFrame::OnStyleChanged(LPARAM lParam) {
  if (lParam == 0 || lParam == 1) {
    ApplyColourScheme();
    return;
  }
  if (lParam == 3) {
    const int zoom = ReadUserInt("PARAMETER", "ZoomLevel", 16);
    ForEachView(pageHost_, [&](IView *v) {
      if (v->Kind() == VIEW_TECH && v->AsChart()) v->AsChart()->SetZoomLevel(zoom);
    });
    return;
  }
  ForEachView(pageHost_, [](IView *v) {
    if (v->Kind() == VIEW_TECH) v->ApplyColors();
  });
}

void TMFrame::OnTickerMessage(const NEWSITEM *flash) {
  if (!flash) return;
  // The real-time link reuses its flash buffer: everything is copied out first.
  const NEWSITEM item = *flash;
  if (auto *node = new (std::nothrow) TickerNode) {
    std::memcpy(node->title, item.title, sizeof node->title);
    node->title[sizeof node->title - 1] = 0;
    node->width = statusBar_->TickerTextWidth(node->title);
    TickerNode **tail = &status_.tickerList;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
  }
  const int kind = static_cast<int>(item.kindRead >> 1);
  char line[160];
  FlashLine(item, line, sizeof line);
  ForEachView(pageHost_, [&](IView *v) {
    INewsView *news = v->Kind() == VIEW_NEWS ? v->AsNewsView() : nullptr;
    if (news && (news->NewsType() == 0 || news->NewsType() == kind)) news->AddHeadline(line, item.id);
  });
}

void TMFrame::OnLinkViews(LPARAM lParam) {
  IView *view = nullptr;
  ForEachView(pageHost_, [&](IView *v) {
    if (reinterpret_cast<LPARAM>(v) == lParam) view = v;
  });
  if (!view || !view->IsLinked()) return;
  // The other linked charts follow; with the view's browsing list and place in it when it
  // has one, so that each pages on through the same list.
  VIEW_ATTR_12 shown(kZeroFilled);
  shown.stk = view->Instrument();
  shown.blockNo = view->BlockNumber();
  if (IViewCommands *c = view->Commands()) {
    shown.list = c->ListHandle();
    shown.listPos = c->ListPosition();
  }
  ForEachView(pageHost_, [&](IView *v) {
    if (v == view || !IsChart(v) || !v->IsLinked()) return;
    if (shown.list != 0) {
      NotifyWithOwnList(v, shown);
    } else {
      v->Notify(kNotifyLinked, shown.stk, shown.blockNo, 0);
    }
  });
}

void TMFrame::OnBlockRemoved(int block) {
  // Shown or hidden: a hidden strip keeping the number would show whichever block takes
  // it next.
  if (quoteStrip_->BlockNumber() == block) {
    quoteStrip_->SetBlock(-1, nullptr);
    StripChanged();
  }
  ForEachView(pageHost_, [&](IView *v) {
    if (v->Kind() == VIEW_REPORT && v->AsQuoteBoard()) v->AsQuoteBoard()->OnBlockDeleted(block);
  });
}
