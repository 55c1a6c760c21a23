// The program's own window messages: one table of numbers, owned by the main frame. Each
// number is defined once; the numbers the market-data core and the alert engine send are
// defined beside their senders and only named here by including their headers. The formula
// store, which stands below the frame, sends 2125 under a name of its own
// (kNrFormulaChangedMessage); the frame checks that the two agree.
//
//  number  name                        receiver      sender / meaning
//  883     WM_ESOCK_EVENT              socket window socket events (elib/ESock.h)
//  1025    WM_NEWS_SHOWITEM            news view     frame (ticker double-click): open that headline
//  1042    WM_UPDATE_SOCKET            update window update-link socket event
//  1724    WM_UPDATE_FINISH            update window download finished (1 success, 0 failure)
//  2026    WM_FRAME_VIEWNOTIFY         frame         real-time link: quote push (0x10005, sent),
//                                                    clock (2, posted); boards: open a view (0, sent)
//  2125    WM_FRAME_TECHFORWARD        frame         a formula was edited: passed to every technical chart
//  2126    WM_FRAME_TECHFORWARD_PERIODS frame        period parameters changed: passed to every technical chart
//  2127    WM_VIEW_INFOPANELRESIZED    chart view    its information panel was resized
//  2128    WM_FRAME_STYLECHANGED       frame         lParam 0/1 colours and fonts, 3 zoom level, other chart style
//  2129    WM_FRAME_TOGGLETRADE        frame         show or hide the trading panel as "交易" says
//  2526    WM_FRAME_REQUESTINFO        frame         ask for the system messages (first showing)
//  2527    WM_FRAME_CONNECTIONEVENT    frame         links and timer: 0 closed, 1 reconnect failed, 2 forced off
//  2529    WM_REPORT_DATAFILE          boards        a sort-reply file is ready
//  2530    WM_FRAME_SHOWALARMS         frame         alert engine: show the fired-alert window
//  2531    WM_FRAME_SHOWMESSENGER      frame         bring up the messenger
//  2532    WM_REPORT_SETSORT           quote board   sort by a field
//  2533    WM_FRAME_SERVERNOTICE       frame         show the request link's message text
//  2534-38 WM_PAGE_ZOOM ... CLOSEVIEW  page          zoom, restore, split h/v, close a view (lParam the view)
//  2539-44 WM_PAGE_SETVIEWTYPE + n     page          replace the view (board, tick, minute, technical, F10, news)
//  2545    WM_PAGE_BACK                page          back to the previous view of the slot
//  2546    WM_VIEW_FIRSTSHOW           view          first show of a view
//  2547    WM_FRAME_TICKERMESSAGE      frame         real-time link: a news flash (NEWSITEM, sent)
//  2548-49 WM_PAGE_ARROWKEY (+1)       page          left, right arrow for the charts
//  2550    WM_FRAME_LINKVIEWS          frame         a linked chart changed its instrument (lParam the view)
//  2552    WM_REPORT_DROP              board, chart  an instrument was dropped (file number, screen point)
//  2559    WM_DATAAGENT_NOTIFY         subscribers   price series changed (0 live, 100 reloaded, progress)
//  2564    WM_FRAME_MESSENGER          frame, messenger  0: the messenger's window; 3: quit (to it)
//  2565    WM_FRAME_TRADEOPTION        frame         trading option dialog: taken and ignored
//  2566    WM_FRAME_TRADEEVENT         frame         trading event (code | status << 16, block)
//  2567    WM_FRAME_FOCUSCHECK         frame         focus left a trading control (lParam the control)
//  2624    WM_FRAME_SERVERREPLY        frame         a server reply (type << 16 | sub-code)
//  2626    WM_FRAME_RESUBSCRIBE        frame         rebuild the push subscription
//  2627    WM_FRAME_BLOCKREMOVED       frame         a block was deleted (its number in the low word)
//  2628    WM_FRAME_TECHREFRESH        frame         refresh every technical chart
//  2725-27 WM_DATAIO_FAILED/PROGRESS/DONE  login dialog  market store progress
//  2728-30 WM_CONNECT_SEARCH/SERVER/VERSION login dialog  request-link progress
//  2731    WM_CONNECT_MARKETS          login dialog  frame: updating the market settings
//  2744    WM_LOGIN_NEXTSERVER         login dialog  try the next server
//  0xB000  CM_ACTIVATE, 0xB001 CM_DEACTIVATE (forms/Messages.h): posted to the page's active view
// The chart views post 32777 to the frame when activated; the frame gives it no meaning.
#pragma once

#include <cstdint>

#include "datacore/CDataAgent.h"       // 2559
#include "datacore/ReplyMessages.h"    // 2529, 2533 (and 2026, 2547, 2624 through TRealDataClnt.h)
#include "datacore/TDataIO.h"          // 2725, 2726, 2727
#include "datacore/TNormalClnt.h"      // 2527, 2728, 2729, 2730
#include "datacore/TRealDataClnt.h"    // 2026, 2547, 2624
#include "elib/ESock.h"                // 883
#include "forms/Messages.h"            // CM_ACTIVATE, CM_DEACTIVATE
#include "frame/AlarmFrame.h"          // 2530, 2626
#include "platform/WinTypes.h"

constexpr UINT WM_NEWS_SHOWITEM = 1025;
constexpr UINT WM_UPDATE_SOCKET = 1042;
constexpr UINT WM_UPDATE_FINISH = 1724;
constexpr UINT WM_FRAME_TECHFORWARD = 2125;  // the formula store's kNrFormulaChangedMessage
constexpr UINT WM_FRAME_TECHFORWARD_PERIODS = 2126;
constexpr UINT WM_VIEW_INFOPANELRESIZED = 2127;
constexpr UINT WM_FRAME_STYLECHANGED = 2128;
constexpr UINT WM_FRAME_TOGGLETRADE = 2129;
constexpr UINT WM_FRAME_REQUESTINFO = 2526;
constexpr UINT WM_FRAME_SHOWMESSENGER = 2531;
constexpr UINT WM_REPORT_SETSORT = 2532;
constexpr UINT WM_PAGE_ZOOM = 2534;
constexpr UINT WM_PAGE_RESTORE = 2535;
constexpr UINT WM_PAGE_SPLITH = 2536;
constexpr UINT WM_PAGE_SPLITV = 2537;
constexpr UINT WM_PAGE_CLOSEVIEW = 2538;
constexpr UINT WM_PAGE_SETVIEWTYPE = 2539;  // + 0..5: quote board, tick, minute, technical, F10, news
constexpr int kPageSetViewTypes = 6;
constexpr UINT WM_PAGE_BACK = 2545;
constexpr UINT WM_VIEW_FIRSTSHOW = 2546;
constexpr UINT WM_PAGE_ARROWKEY = 2548;     // left; + 1 right
constexpr UINT WM_FRAME_LINKVIEWS = 2550;
constexpr UINT WM_REPORT_DROP = 2552;
constexpr UINT WM_FRAME_MESSENGER = 2564;
constexpr UINT WM_FRAME_TRADEOPTION = 2565;
constexpr UINT WM_FRAME_TRADEEVENT = 2566;
constexpr UINT WM_FRAME_FOCUSCHECK = 2567;
constexpr UINT WM_FRAME_BLOCKREMOVED = 2627;
constexpr UINT WM_FRAME_TECHREFRESH = 2628;
constexpr UINT WM_CONNECT_MARKETS = 2731;
constexpr UINT WM_LOGIN_NEXTSERVER = 2744;
constexpr UINT kChartActivatedValue = 32777;

// wParam of WM_FRAME_VIEWNOTIFY (high word h, low word l): open a view (h 0, l 0; lParam a
// VIEW_ATTR_12), the server clock (h 0, l 2; lParam the minute of the day in UTC), a quote
// push (h 1, l 5; lParam a change entry _nrapp_pkg_).
constexpr WPARAM kViewNotifyOpenView = 0;
// wParam of WM_FRAME_MESSENGER.
constexpr WPARAM kMessengerAnnounce = 0;
constexpr WPARAM kMessengerQuit = 3;
// wParam of WM_FRAME_CONNECTIONEVENT.
constexpr WPARAM kConnectionLinkClosed = 0;
constexpr WPARAM kConnectionReconnectFailed = 1;
// (kConnectionForcedLogout = 2 is the real-time link's, TRealDataClnt.h)

// Codes of the view operation Notify (instrument, parameter, extra).
enum : int {
  kNotifyQuote = 0,       // the pushed instrument, 0, the change mask
  kNotifyLinked = 1,      // the linked view's instrument, its block number
  kNotifyTimer = 8,       // no instrument; parameter below
  kNotifyMarketData = 10, // no instrument; the board's block, or the block that changed
  kNotifyBaseInfo = 14,   // the instrument; 0 index arrived, 1 text arrived
  kNotifyZoom = 15,       // no instrument; +1 larger, -1 smaller (board font, chart zoom)
  kNotifyAdvice = 16,     // the instrument
  kNotifySnapshot = 17,   // the view's own instrument
  kNotifyWeights = 18,    // the instrument
  kNotifyTrendDay = 19,   // the instrument; the day
};
// "No instrument" of the Notify codes (timer notices, market data): market 0, category 0,
// index 0.
inline STKPTR NoInstrument() {
  STKPTR s;
  s.market = 0;
  s.category = 0;
  s.index = 0;
  return s;
}

// Parameters of kNotifyTimer.
enum : DWORD { kTimerNextPage = 0, kTimerResort = 1, kTimerRefresh = 2, kTimerTick = 3 };

// Server reply types of WM_FRAME_SERVERREPLY the frame handles (the high word of wParam).
enum : int {
  kReplyNameTable = 6,
  kReplySnapshot = 9,
  kReplyTradeDetails = 10,
  kReplyLatestDeals = 11,
  kReplyBars = 12,
  kReplyNews = 15,
  kReplyNotesList = 16,
  kReplyWeights = 18,
  kReplyTicks = 20,
  kReplyWholeBase = 21,
  kReplyTrendDay = 31,
  kReplyAdvice = 33,
  kReplyBaseIndex = 40,
  kReplyBaseText = 41,
  kReplyStockExtra = 102,
  kReplySysMessages = 203,
  kReplyInstantMessages = 204,
};
