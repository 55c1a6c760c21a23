// CDataAgent: the shared price series of {instrument, data kind, period}.
//
// Windows never read a series file themselves: they attach to the agent of the series they
// show (created and loaded on first use, shared by every window that asks for the same
// series), read the records in place and detach when they close. An agent keeps its series
// current: it merges every quote push of its instrument, rebuilds today's bars, reloads
// when the request link reports a file, and tells its windows with WM_DATAAGENT_NOTIFY
// (sent, wParam 0 live data, 100 reloaded, 1..99 download progress; lParam the agent's
// index). Bar series hang on a base series (the minute detail of the same instrument)
// from which they build today's bars.
//
// All agents live in one program-wide growable array and are named by their index. Growing
// moves the records, so nobody keeps a pointer to an agent across a call that may create
// one (Attach): take At(index) again afterwards. Notices are sent synchronously; a
// window's notice handler may read the series but must not attach or detach.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class TMarketData;

constexpr UINT WM_DATAAGENT_NOTIFY = 2559;
constexpr WPARAM kAgentNotifyLive = 0;
constexpr WPARAM kAgentNotifyReloaded = 100;

// Agent kinds.
enum : int {
  AGENT_TICKS = 1,      // TickRecord, today's deals
  AGENT_DEALS = 2,      // TickRecord, the latest deals
  AGENT_MINUTES = 3,    // MinuteRecord, today's minute detail
  AGENT_BARS5 = 5,      // accepted, holds no bars
  AGENT_MINBARS = 6,    // BarRecord, n minutes
  AGENT_DAYBARS = 7,    // BarRecord, n days
  AGENT_WEEKS = 8,
  AGENT_MONTHS = 9,
  AGENT_QUARTERS = 10,
  AGENT_BARS11 = 11,    // accepted, holds no bars
};

// Subscriber types.
enum : int { AGENT_SUB_WINDOW = 0, AGENT_SUB_AGENT = 1 };

constexpr int kAgentMaxWindows = 64;
constexpr int kAgentMaxDependents = 32;
constexpr int kAgentInitialCapacity = 64;
constexpr int kTickSeriesMinimum = 12800;  // records of a tick block at least
constexpr int kTickSeriesSpare = 516;      // records beyond the file's
constexpr int kDealSeriesCapacity = 566;
constexpr int kLatestDealsShown = 50;
constexpr int kMinuteSeriesCapacity = 1441;
constexpr int kTodayBarCapacity = 1444;
constexpr int kSeriesReloadMargin = 64;    // a live series reloads this many records before full

// One element of the agent array (an in-memory record; zero means unused).
struct CDataAgent {
  STKPTR stk;
  int8_t kind;
  int32_t period;         // n of kinds 6 and 7 (kinds 8-11 keep what they were given); 0 for kinds 1-3
  int32_t liveCount;      // kinds 1 and 2: records appended by pushes since the last file load
  void *series;           // the records (EMemAlloc, owned)
  BarRecord *todayBars;   // bar kinds: today's 1-minute bars (1,444, owned)
  int32_t recordSize;     // 20, 20, 28 or 32
  int32_t count;          // records in the series
  float buyVolume;        // buyer-initiated volume plus half of the unmarked
  float sellVolume;       // seller-initiated volume plus half of the unmarked
  float money;            // sum of price x volume (markets other than kinds 1 and 6)
  float moneyVolume;      // sum of volume for the average price (same markets)
  int32_t fileBars;       // bar kinds: bars from files, ahead of today's
  BYTE lastBarComplete;   // bar kinds: the next live day starts a new bar (any days)
  float fileVolume;       // bar kinds: volume of the last file bar
  float fileAmount;       // bar kinds: amount of the last file bar
  DWORD id;               // one per created agent, sent with its requests
  int32_t base;           // index of the base agent, -1 for none
  HWND windows[kAgentMaxWindows];
  int32_t windowCount;
  int32_t dependents[kAgentMaxDependents];
  int32_t dependentCount;
  int32_t capacity;       // records the series block holds
  float lastTotalVolume;  // kinds 1 and 2: the day's cumulative volume at the last record

  bool IsLive() const { return windowCount > 0 || dependentCount > 0; }
  bool IsBarKind() const { return kind >= AGENT_BARS5 && kind <= AGENT_BARS11; }

  // ---- The program-wide agents ----
  // Subscribes a window (type 0, subscriber a HWND) or a dependent agent (type 1, subscriber
  // its index) to the series; the agent's index, or -1 when the array cannot grow or the
  // kind is not one of 1-3, 5-11.
  static int Attach(const STKPTR &stk, int kind, int period, LPARAM subscriber, int type);
  static int Attach(const STKPTR &stk, int kind, int period, HWND window) {
    return Attach(stk, kind, period, reinterpret_cast<LPARAM>(window), AGENT_SUB_WINDOW);
  }
  // Removes that subscriber once; the agent is released with its last subscriber.
  static void Detach(int agent, LPARAM subscriber, int type);
  static void Detach(int agent, HWND window) { Detach(agent, reinterpret_cast<LPARAM>(window), AGENT_SUB_WINDOW); }
  // The series in place and its count (kind 2: the last 50 records); null and 0 for none.
  static const void *GetData(int agent, int *count);
  // Reloads and notifies with 100.
  static void Reload(int agent);
  // Asks the server for older bars.
  static void RequestMore(int agent);
  // Tick series (kinds 1 and 2), counted as GetData shows them: from the second-last record
  // down to record `from`, an open interest (the amount field) not above 0 takes the next
  // record's value, in the shared series itself. The number of records changed; 0 for
  // another kind or an agent not in use.
  static int FillOpenInterest(int agent, int from);
  // A quote push: merged into every live agent of the instrument.
  static void DispatchRealData(const STKPTR &stk, const STKREAL *quote, DWORD mask);
  // A file of the request link arrived (code 100) or is being downloaded (1..99).
  static void DispatchHistory(const STKPTR &stk, int kind, int period, int code);
  static void ReloadInstrument(const STKPTR &stk);
  // market and category 255: any.
  static void ReloadMarket(int market, int category);
  // The market's name table was replaced (TMarketData::ReplaceNameTable): every agent of
  // the market takes its instrument's index in the new table, so that each series still
  // belongs to the instrument its windows show. An agent whose instrument the new table
  // no longer lists takes the empty handle, as the views that showed it do: reloaded, it
  // holds no records. Nothing is reloaded here; the number of agents that took that
  // handle. `windows` (may be null) gets the windows of the market's series, each once.
  static int FollowNameTable(int market, std::vector<HWND> *windows = nullptr);
  // The kind and period of a chart period code (n for the codes of any minutes or days).
  static void CycleToKind(int code, int n, int *kind, int *period);

  // The element (null for an index outside the array or an unused element).
  static CDataAgent *At(int agent);
  // Elements of the array, used or not.
  static int ArraySize();
  static int LiveCount();
  // Bytes held by the agents: the array and every series block.
  static size_t MemoryUsed();
  // Releases every agent and empties the array (program exit; tests).
  static void ReleaseAll();
  // Tests: true when bar agent `agent` holds what a build of its bars from scratch without
  // a file read gives (today's bars all made anew, every bar checked for its time); the
  // agent is left as it was.
  static bool MatchesRebuildForTests(int agent);
};

// The price series as the reply dispatcher's IReplySeries: a quote snapshot's day data
// reaches an instrument's series through CDataAgent::ReloadInstrument. The main frame
// installs it (SetReplySeries).
class IReplySeries;
IReplySeries &DataAgentReplySeries();

// The rule of CDataAgent::FillOpenInterest over `count` deals of a caller's own buffer.
int FillTickOpenInterest(TickRecord *records, int count, int from);

// Today's 1-minute bars from a minute-detail series of k records into out (capacity bars):
// the number of bars, never more than capacity.
int MakeIntradayBars(const MinuteRecord *records, int k, BarRecord *out, int capacity, const TMarketData &market,
                     int category);
