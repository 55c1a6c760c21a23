// TMFrame: the connection to the quote server (both links, the login dialog, reconnects,
// connection events), the rights, and the push subscription.
#include <algorithm>
#include <cstring>
#include <new>

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "elib/EMem.h"
#include "frame/FrameMessages.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/TMFrame.h"
#include "platform/MessageBox.h"
#include "quoteviews/TAlarm.h"

namespace {

constexpr UINT kTopError = MB_OK | MB_ICONERROR | MB_TOPMOST;

// A list of instruments under construction: rights and repeats checked, at most 256.
class SubscriptionList {
 public:
  // The list is borrowed, not owned: the caller makes and frees it. The 256 limit and the repeat
  // test read that list itself, so elements the caller adds to it directly count for both.
  explicit SubscriptionList(EArray<STKMS> *list) : list_(list) {}
  bool Full() const { return list_->GetSize() >= kMaxSubscription; }
  // Appends the instrument when the account has the right to its market and category and
  // it is not in the list yet.
  void Add(int market, int index) {
    // Whatever comes after the list is full is dropped without notice, so the order in which
    // sources are added decides what survives.
    if (Full()) return;
    TMarketData *m = TDataIO::Market(market);
    // The index must be checked against the market's count before the name table is read below,
    // since the category for the rights test comes from the instrument's own entry.
    if (!m || index < 0 || index >= m->count) return;
    if (!HasMarketRight(market, m->names[index].category)) return;
    if (Contains(market, index)) return;
    list_->Add(STKMS{static_cast<BYTE>(market), static_cast<WORD>(index)});
  }
  bool Contains(int market, int index) const {
    for (int i = 0; i < list_->GetSize(); ++i) {
      const STKMS &e = list_->GetItems()[i];
      if (e.market == market && e.index == index) return true;
    }
    return false;
  }
  EArray<STKMS> *list_;
};

bool SameElement(const STKMS &a, const STKMS &b) { return a.market == b.market && a.index == b.index; }

}  // namespace

// ---- Rights and state ----

int TMFrame::ConnectionState() {
  // The two links are separate bits, so a caller can test for one of them, for both, or for 0,
  // which means no link at all.
  return (RequestLink() ? kConnectionRequestLink : 0) | (RealTimeLink() ? kConnectionRealTimeLink : 0);
}

bool TMFrame::HasMarketRight(int market, int category) { return ClientRights().HasMarketRight(market, category); }

bool TMFrame::HasServiceRight(int service) { return ClientRights().HasServiceRight(service); }

void TMFrame::DeleteRequestLink() {
  TNormalClnt *link = RequestLink();
  if (!link) return;
  // The link is detached before it is deleted, so that RequestLink() does not hand out an object
  // whose destructor is running.
  DetachRequestLink();
  delete link;
}

void TMFrame::DeleteRealTimeLink() {
  TRealDataClnt *link = RealTimeLink();
  if (!link) return;
  SetRealTimeLink(nullptr);
  delete link;
}

void TMFrame::OfflineNow() {
  // Only the connection panel changes here. The links and reconnectCounter are left as they are,
  // and callers that end a connection see to those themselves.
  Panel5->SetTag(0);
  Panel5->SetHint("未联机");
  Panel5->Invalidate();
}

// ---- The login dialog ----

int TMFrame::QuoteLogin(int mode) {
  // Cancelled is the starting value, so a start-up without a login dialog factory, or with one
  // that returns no dialog, ends like a login the user gave up.
  int result = kLoginCancelled;
  if (const FrameServices &services = GetFrameServices(); services.loginDialog) {
    std::unique_ptr<ILoginDialog> dialog = services.loginDialog(*this, mode);
    if (dialog) {
      if (mode == 1) {
        dialog->SetOfflineEnabled(false);
        dialog->SetCancelCaption("取      消");
      }
      modalDialogOpen_ = true;
      // Set only while ShowModal runs. The login's threads replace the links in that time, and the
      // one-second timer must not reconnect over them.
      loginDialogOpen_ = true;
      result = dialog->ShowModal();
      loginDialogOpen_ = false;
      modalDialogOpen_ = false;
    }
  }
  ReadQuoteAccount();
  if (result == kLoginCancelled) {
    // Only a cancelled start-up closes the frame; a cancelled reconnect just returns 0 and the
    // terminal stays open. The flag is set before the close is posted, so it already holds when
    // WM_CLOSE is handled.
    if (mode == 0) {
      closingAtStartup = 1;
      PostMessage(Handle(), WM_CLOSE, 0, 0);
    }
    return 0;
  }
  if (result == kLoginOffline) {
    MessageBox(Handle(), "脱机浏览时不会显示即时数据。  ", "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    // Offline browsing still needs a market store. It is built without a dialog to report progress
    // to, and an existing one is kept.
    if (!marketStore) marketStore = new TDataIO(nullptr);
    if (TDataIO::status != 0) {
      MessageBox(Handle(), "初始化数据失败。  ", "提示", kTopError);
      closingAtStartup = 1;
      PostMessage(Handle(), WM_CLOSE, 0, 0);
      return 0;
    }
  }
  return 1;
}

int TMFrame::ConnectInfoClient(HWND dialog, int mode, int refresh, int useCached) {
  // The old link goes first. The new one stays in a local variable until every step has passed, so
  // RequestLink() is null during the attempt and after a failure.
  DeleteRequestLink();
  auto *link = new (std::nothrow) TNormalClnt;
  if (!link) {
    MessageBox(Handle(), "内存不足，无法连接服务器。  ", "错误", kTopError);
    return kConnectFailed;
  }
  const int e = link->Connect(dialog, useCached);
  if (e != kConnectOk) {
    // The dialog learns of each failure with its code. A box follows only for codes other than the
    // two unreachable ones, and only when the link has a text; that text belongs to the link, so
    // the link is deleted after the box.
    if (dialog) SendMessage(dialog, WM_DATAIO_FAILED, 0, e);
    if (e != kConnectFirstUnreachable && e != kConnectInfoUnreachable && link->MessageText()[0]) {
      MessageBox(Handle(), link->MessageText(), "错误", kTopError);
    }
    delete link;
    return e;
  }
  // Shared exit for a link that connected and then failed a later step. It deletes the link, so
  // callers must return its result at once and not touch the link again.
  auto networkFailure = [&] {
    delete link;
    if (dialog) SendMessage(dialog, WM_DATAIO_FAILED, 0, 0);
    MessageBox(Handle(), "网络故障，与服务器的连接已断开。  ", "登录提示", kTopError);
    return kConnectFailed;
  };
  // The version is checked at start-up only; a reconnect (mode 1) goes straight on to the markets.
  if (mode == 0 && link->CheckVersion(dialog) != 0) return networkFailure();
  if (dialog) SendMessage(dialog, WM_CONNECT_MARKETS, 0, 0);
  if (refresh && link->UpdateConfigFiles() != 0) return networkFailure();
  AttachRequestLink(link);
  return kConnectOk;
}

void TMFrame::StartRealData(HWND dialog, int mode) {
  if (mode == 0) {
    // The market store is built here, on the login's start-up thread; its progress goes to
    // the dialog.
    auto *store = new (std::nothrow) TDataIO(dialog);
    // The store is kept in the frame before it is tested, so the frame owns it even when the
    // start-up fails just below.
    marketStore = store;
    if (!store || TDataIO::status != 0 || !RequestLink()) {
      RunOnGuiThread([this] {
        MessageBox(Handle(), "初始化数据失败。  ", "提示", kTopError);
        closingAtStartup = 1;
        PostMessage(Handle(), WM_CLOSE, 0, 0);
      });
      return;
    }
  }
  // Sockets and their notices belong to the GUI thread.
  RunOnGuiThread([this] {
    // The real-time link is only created here, not logged in; on a reconnect C1Click calls its
    // ConnectAndLogin once the dialog has closed. If it can't be created, the request link is
    // still started.
    DeleteRealTimeLink();
    if (auto *rt = new (std::nothrow) TRealDataClnt) {
      SetRealTimeLink(rt);
    } else {
      MessageBox(Handle(), "内存不足，无法取得即时数据。  ", "提示", kTopError);
    }
    if (TNormalClnt *link = RequestLink()) link->StartAsync();
  });
}

// ---- Reconnecting ----

void TMFrame::ReRequestAfterConnect(bool withRequestLinkPart) {
  reconnectCounter = kReconnectAttempts;
  // Quotes and day data of every loaded market are emptied, so that values from before the break
  // do not stand beside the new ones.
  for (int m = 0; m < kMaxMarkets; ++m) {
    TMarketData *market = TDataIO::markets[m];
    if (!market) continue;
    for (int c = 0; c < market->CategoryCount(); ++c) {
      market->ClearQuotes(c);
      market->ClearDayData(c);
    }
  }
  CDataAgent::ReloadMarket(255, 255);
  bool resorted = false;
  if (pageHost_) {
    for (int i = pageHost_->ViewCount() - 1; i >= 0; --i) {
      // The count is read again on each pass because the calls in the loop may remove views; an
      // index now past the end is skipped.
      if (i >= pageHost_->ViewCount()) continue;
      IView *v = pageHost_->ViewAt(i);
      if (!v) continue;
      if (v->Kind() == VIEW_REPORT && v->AsQuoteBoard()) {
        // Boards sorted by one of these fields keep their order; a board sorted by any other field
        // is sorted again.
        static constexpr int kKeptOrders[] = {0, 1, 9, 22, 23, 30, 31};
        const int field = v->AsQuoteBoard()->SortField();
        if (std::find(std::begin(kKeptOrders), std::end(kKeptOrders), field) == std::end(kKeptOrders)) {
          v->AsQuoteBoard()->ResortAfterReconnect();
          resorted = true;
        }
      }
    }
  }
  // A chart's reload makes its drawn objects anew: under a dialog of the program it waits
  // for the dialog to close.
  ReloadChartsWhenNoModal(255, 255);
  // One resorted board is enough to skip this call. Although it asks for an incremental update, a
  // link that has no previous subscription gets the whole list.
  if (!resorted) UpdatePushSubscription(true);
  // C1Click passes false because it calls RequestLinkPart itself, which it does even when the
  // real-time login failed.
  if (withRequestLinkPart) RequestLinkPart();
}

void TMFrame::RequestLinkPart() {
  if (!RequestLink()) return;
  NewsIndex.listRequested = 1;
  RequestOperations().RequestNews(0, 0);
  if (!pageHost_) return;
  for (int i = pageHost_->ViewCount() - 1; i >= 0; --i) {
    if (i >= pageHost_->ViewCount()) continue;
    IView *v = pageHost_->ViewAt(i);
    if (v && v->Kind() == VIEW_NEWS && v->AsNewsView()) v->AsNewsView()->RefreshNewsList();
  }
}

void TMFrame::AutoReconnect() {
  // Each call tries only the links that are missing and shows no box. If the request link connects
  // but the real-time login fails, the request link stays attached, and the next call retries the
  // real-time link alone. Data is asked for again only once both are up.
  if (RequestLink() && RealTimeLink()) return;
  if (!RequestLink()) {
    auto *link = new (std::nothrow) TNormalClnt;
    if (!link) return;
    if (link->Connect(nullptr, 0) != kConnectOk) {
      delete link;
      return;
    }
    AttachRequestLink(link);
    link->StartAsync();
  }
  if (!RealTimeLink()) {
    auto *rt = new (std::nothrow) TRealDataClnt;
    if (!rt) return;
    if (!rt->ConnectAndLogin()) {
      delete rt;
      return;
    }
    // Unlike in C1Click, the link is set only after its login succeeded, so a failed attempt is
    // never seen through RealTimeLink().
    SetRealTimeLink(rt);
  }
  ReRequestAfterConnect(true);
}

void TMFrame::C1Click(TObject *) {
  // The command disconnects only when both links are up. With one of them missing it drops the
  // other too and goes through the login again.
  if (RequestLink() && RealTimeLink()) {
    if (MessageBox(Handle(), "断开与服务器的连接？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
      // With the counter idle, the break the user asked for does not start the automatic
      // reconnect.
      reconnectCounter = -1;
      DeleteRequestLink();
      DeleteRealTimeLink();
      OfflineNow();
    }
    return;
  }
  DeleteRequestLink();
  DeleteRealTimeLink();
  TUtilData::UpdateDate();
  // The return value is not needed: whether the login worked shows in which links exist
  // afterwards.
  QuoteLogin(1);
  if (!RequestLink()) return;
  if (TRealDataClnt *rt = RealTimeLink()) {
    if (rt->ConnectAndLogin()) {
      ReRequestAfterConnect(false);
    } else {
      MessageBox(Handle(), "连接服务器失败，无法取得即时数据。  ", "网络错误", kTopError);
      DeleteRealTimeLink();
    }
  }
  // Tested again because the error box above runs a message loop, in which a link-closed event can
  // delete the request link.
  if (RequestLink()) {
    RequestOperations().RequestSysMessages();
    RequestLinkPart();
  }
  if (messengerWindow && ConnectionState() != 0) {
    // The messenger's window is announced again, so that it is handled anew with the connection
    // now up; one link is enough for this.
    PostMessage(Handle(), WM_FRAME_MESSENGER, kMessengerAnnounce, reinterpret_cast<LPARAM>(messengerWindow));
  }
}

void TMFrame::OnConnectionEvent(WPARAM wParam, LPARAM lParam) {
  if (wParam == kConnectionLinkClosed) {
    if (lParam == 0) {
      // The notice may arrive late, after a new link has taken the old one's place. The link is
      // deleted only if its own socket is closed, so a working successor is left alone.
      if (TNormalClnt *link = RequestLink(); link && link->m_hSocket == INVALID_SOCKET) DeleteRequestLink();
    } else if (lParam == kConnectionRealTimeClosed) {
      if (TRealDataClnt *rt = RealTimeLink(); rt && rt->m_hSocket == INVALID_SOCKET) DeleteRealTimeLink();
    }
    return;
  }
  if (wParam == kConnectionReconnectFailed) {
    OfflineNow();
    if (MessageBox(Handle(), "网络故障，与服务器的连接已断开。是否重新连接？  ", "错误",
                   MB_YESNO | MB_ICONERROR | MB_TOPMOST) == IDYES) {
      C1Click(this);
    }
    return;
  }
  if (wParam == kConnectionForcedLogout) {
    // Links, counter and panel are settled before the box is shown, because timers keep running
    // under it and could otherwise start a reconnect.
    DeleteRequestLink();
    DeleteRealTimeLink();
    reconnectCounter = -1;
    OfflineNow();
    // The real-time link's notice block (EMemAlloc): its text from byte 20, read within the
    // block and terminated; the frame frees it. Without a block, or a notice without text,
    // the fixed text.
    char text[kLogoutNoticeSize - 20 + 1] = {};
    if (lParam != 0) {
      auto *block = reinterpret_cast<BYTE *>(lParam);
      std::memcpy(text, block + 20, kLogoutNoticeSize - 20);
      EMemFree(block);
    }
    MessageBox(Handle(), text[0] ? text : "由于其他同名用户登录，您已被行情服务器断开。  ", "提示",
               MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
}

// ---- The push subscription ----

void TMFrame::UpdatePushSubscription(bool incremental) {
  TRealDataClnt *rt = RealTimeLink();
  if (!RequestLink() || !rt || !pageHost_) return;
  // Both lists are made on the heap because Subscribe and RequestQuotes take them over. They are
  // deleted here only on the paths that do not pass them on.
  auto *push = new EArray<STKMS>(kMaxSubscription);
  auto *snapshots = new EArray<STKMS>(kMaxSubscription);
  CollectSubscriptionLists(push, snapshots);
  const EArray<STKMS> *previous = rt->Subscription();
  if (incremental && previous) {
    const int newCount = PlanIncrementalSubscription(push, *previous);
    // A negative count means the server already has this set. A count of 0 is still sent, since it
    // tells that instruments were dropped.
    if (newCount < 0) {
      delete push;
    } else {
      rt->Subscribe(push, newCount, 1);
    }
  } else {
    rt->Subscribe(push, push->GetSize(), 1);
  }
  if (snapshots->GetSize() == 0) {
    delete snapshots;
  } else {
    if (snapshots->GetSize() > kMaxSubscription) snapshots->SetSize(kMaxSubscription);
    RequestOperations().RequestQuotes(snapshots);
  }
}

int PlanIncrementalSubscription(EArray<STKMS> *list, const EArray<STKMS> &previous) {
  // With previous A, B, C and a new list C, D, A, added gets D and kept gets C, A; the list
  // becomes D, C, A and 1 is returned. B is simply absent from the result.
  EArray<STKMS> added(kMaxSubscription), kept(kMaxSubscription);
  for (int i = 0; i < list->GetSize(); ++i) {
    const STKMS e = list->GetItems()[i];
    bool before = false;
    for (int k = 0; k < previous.GetSize() && !before; ++k) before = SameElement(previous.GetItems()[k], e);
    (before ? kept : added).Add(e);
  }
  if (added.GetSize() > 0) {
    list->RemoveAll();
    for (int i = 0; i < added.GetSize(); ++i) list->Add(added.GetItems()[i]);
    for (int i = 0; i < kept.GetSize(); ++i) list->Add(kept.GetItems()[i]);
    return added.GetSize();
  }
  // Nothing is new here, so fewer kept than before means some were dropped: previous A, B, C
  // against A, B gives 2 < 3 and returns 0. Previous A, B against B, A gives 2 of 2 and returns
  // -1, as order does not matter.
  return kept.GetSize() < previous.GetSize() ? 0 : -1;
}

void TMFrame::CollectSubscriptionLists(EArray<STKMS> *push, EArray<STKMS> *snapshots) {
  // The sources share one limit of 256, so their order is their priority: positions and condition
  // orders are placed first, and the quote strip gets what room is left.
  SubscriptionList list(push);
  SubscriptionList snap(snapshots);
  // 1. Open positions.
  const EArray<InvestorPosition_Lite> &positions = tradingEngine_->Positions();
  for (int i = 0; i < positions.GetSize() && !list.Full(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (p.market != 255) list.Add(p.market, p.index);
  }
  // 2. Condition orders.
  const EArray<ConditionOrder> &orders = tradingEngine_->Arrays().conditionOrders;
  for (int i = 0; i < orders.GetSize() && !list.Full(); ++i) {
    list.Add(orders.GetItems()[i].stk.market, orders.GetItems()[i].stk.index);
  }
  // 3. Armed alerts.
  if (AlarmEngine) {
    for (int i = 0; i < AlarmEngine->Count() && !list.Full(); ++i) {
      const AlarmData &a = AlarmEngine->At(i);
      // An alert counts as armed while its reasons are 0; others take no place in the list.
      if (a.reasons == 0) list.Add(a.instrument.market, a.instrument.index);
    }
  }
  // 4. The views, last to first; their snapshots on the way.
  EArray<STKMS> collected(64);
  // Without a page host the loop starts at -1 and does not run. It also ends once the push list is
  // full, so the remaining views add no snapshots either.
  for (int i = pageHost_ ? pageHost_->ViewCount() - 1 : -1; i >= 0 && !list.Full(); --i) {
    IView *v = pageHost_->ViewAt(i);
    if (!v) continue;
    collected.RemoveAll();
    v->CollectSubscriptions(&collected);
    for (int k = 0; k < collected.GetSize() && !list.Full(); ++k) list.Add(collected.GetItems()[k].market, collected.GetItems()[k].index);
    // A full snapshot list stops only the snapshots; the later views still add to the push list.
    if (snap.Full()) continue;
    if (v->Kind() == VIEW_REPORT && v->AsQuoteBoard()) {
      collected.RemoveAll();
      v->AsQuoteBoard()->AddVisibleContracts(&collected);
      for (int k = 0; k < collected.GetSize(); ++k) snap.Add(collected.GetItems()[k].market, collected.GetItems()[k].index);
    } else if (v->Kind() == VIEW_TREND || v->Kind() == VIEW_TECH) {
      const STKPTR stk = v->Instrument();
      TMarketData *m = TDataIO::Market(stk.market);
      // A chart's instrument needs a snapshot only while the first byte of its day record is 0.
      // The empty and range tests must come first, as they guard the access to days.
      if (!stk.IsEmpty() && m && stk.index < m->count && reinterpret_cast<const BYTE *>(&m->days[stk.index])[0] == 0) {
        snap.Add(stk.market, stk.index);
      }
    }
  }
  // 5. Live price series.
  for (int i = 0; i < CDataAgent::ArraySize() && !list.Full(); ++i) {
    const CDataAgent *a = CDataAgent::At(i);
    if (a && a->IsLive()) list.Add(a->stk.market, a->stk.index);
  }
  // 6. The status-bar index instruments, without the rights and repeat tests.
  if (status_.index1.index >= 0 && push->GetSize() < kMaxSubscription) {
    push->Add(STKMS{0, static_cast<WORD>(status_.index1.index)});
  }
  if (status_.index2.index >= 0 && push->GetSize() < kMaxSubscription) {
    push->Add(STKMS{1, static_cast<WORD>(status_.index2.index)});
  }
  // 7. The quote strip's tiles.
  if (quoteStrip_->Visible()) {
    if (const BLOCKINFO *block = quoteStrip_->Block()) {
      // The strip may have more tiles than its block has members, or fewer; the smaller number
      // keeps the loop inside both.
      const int n = std::min<int>(quoteStrip_->TileCount(), block->count);
      for (int i = 0; i < n && !list.Full() && block->members; ++i) {
        list.Add(block->members[i].stk.market, block->members[i].stk.index);
      }
    }
  }
  if (push->GetSize() > kMaxSubscription) push->SetSize(kMaxSubscription);
}
