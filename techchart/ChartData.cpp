/*
 * Answers the chart's questions about instruments, bars, quotes, cached files and rights from the
 * program's shared data. MarketData keeps no state: lookups by instrument go to the market tables
 * of TDataIO, calls by agent number to CDataAgent, and server requests to RequestOperations if
 * there is a request link. An unknown market, instrument or agent gives null, zero, -1, false or
 * an empty value. ViewChartData hands out the source set by SetViewChartData, or the shared
 * MarketData when none is set.
 */
#include "techchart/ChartData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/CacheFreshness.h"
#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TDataIO.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "frame/MainFrame.h"

namespace {

// The section of the base-information index that holds the information mines.
constexpr int kInfoMineSection = 2;

class MarketData final : public IChartData {
 public:
  const STKNAME *NameEntry(const STKPTR &stk) override {
    return stk.IsEmpty() ? nullptr : TDataIO::GetNameEntry(stk.Packed());
  }
  const char *TradeCode(const STKPTR &stk) override {
    return stk.IsEmpty() ? nullptr : TDataIO::GetTradeCode(stk.Packed());
  }
  int MarketKind(int market) override {
    const TMarketData *m = TDataIO::Market(market);
    // -1 marks an unknown market, so comparisons with particular kinds simply fail.
    return m == nullptr ? -1 : m->Kind();
  }
  bool WeightsPath(const STKPTR &stk, char *out, size_t size) override {
    const TMarketData *m = TDataIO::Market(stk.market);
    char code[8];
    // The order matters: CodeOf fills code before the path is built from it, and a failure on the
    // way skips the rest.
    return m != nullptr && CodeOf(stk, code) && WeightsFilePath(out, size, *m, code);
  }
  bool InfoMinePath(const STKPTR &stk, char *out, size_t size) override {
    const TMarketData *m = TDataIO::Market(stk.market);
    char code[8];
    return m != nullptr && CodeOf(stk, code) && BaseIndexFilePath(out, size, *m, code, kInfoMineSection);
  }
  // Both ask the request link, which checks the user's rights and the cached file's
  // freshness before anything is sent; the information-mine index is section 2.
  void RequestWeights(const STKPTR &stk, DWORD requestTag) override {
    // Without a request link the request is dropped, not queued.
    if (RequestLink() == nullptr || stk.IsEmpty()) return;
    RequestOperations().RequestWeights(stk.market, stk.index, requestTag);
  }
  void RequestBaseIndex(const STKPTR &stk, DWORD requestTag) override {
    if (RequestLink() == nullptr || stk.IsEmpty()) return;
    RequestOperations().RequestBaseIndex(stk.market, stk.index, kInfoMineSection, requestTag);
  }
  // The leading :: picks the global function; without it the method would call itself.
  bool HasMarketRight(int market, int category) override { return ::HasMarketRight(market, category); }

  int Attach(const STKPTR &stk, int kind, int period, HWND window) override {
    return CDataAgent::Attach(stk, kind, period, window);
  }
  void Detach(int agent, HWND window) override {
    // A negative number means no agent, so callers may detach without checking first.
    if (agent >= 0) CDataAgent::Detach(agent, window);
  }
  const BarRecord *Bars(int agent, int *count) override {
    *count = 0;
    const CDataAgent *a = CDataAgent::At(agent);
    // The kind is checked because the untyped data is cast to BarRecord below; another kind's
    // records would be misread.
    if (a == nullptr || !a->IsBarKind()) return nullptr;
    int n = 0;
    const void *data = CDataAgent::GetData(agent, &n);
    if (data == nullptr || n <= 0) return nullptr;
    *count = n;
    return static_cast<const BarRecord *>(data);
  }
  int StableBars(int agent) override {
    const CDataAgent *a = CDataAgent::At(agent);
    if (a == nullptr || !a->IsBarKind()) return 0;
    // One bar fewer than the file holds, limited to the bars in memory: fileBars 100 with count
    // 120 gives 99, with count 50 gives 50, and fileBars 0 gives 0. The inner max keeps clamp's
    // upper bound from falling below its lower one.
    return std::clamp(a->fileBars - 1, 0, std::max(a->count, 0));
  }
  void Reload(int agent) override {
    if (CDataAgent::At(agent) != nullptr) CDataAgent::Reload(agent);
  }
  void RequestMore(int agent) override {
    if (CDataAgent::At(agent) != nullptr) CDataAgent::RequestMore(agent);
  }
  STKPTR AgentInstrument(int agent) override {
    const CDataAgent *a = CDataAgent::At(agent);
    return a == nullptr ? STKPTR() : a->stk;
  }

  const STKREAL *Quote(const STKPTR &stk) override {
    const TMarketData *m = TDataIO::Market(stk.market);
    if (m == nullptr || m->quotes == nullptr || stk.IsEmpty() || stk.index >= m->count) return nullptr;
    // Points into the market's own table: the caller must not free it, and it holds only as long
    // as that table stays in place.
    return &m->quotes[stk.index];
  }
  bool IndexCategory(const STKPTR &stk) override {
    const TMarketData *m = TDataIO::Market(stk.market);
    if (m == nullptr || stk.IsEmpty() || stk.index >= m->count) return false;
    const int category = m->GetCategory(stk.index);
    // The category number is checked against the table before it is used as an index.
    return category >= 0 && category < 15 && m->info.categories[category].flag != 0;
  }
  PACKTIME MarketDate(int market) override {
    const TMarketData *m = TDataIO::Market(market);
    return m == nullptr ? 0 : ::MarketDate(*m);
  }
  bool CacheFilePath(const STKPTR &stk, MarketFile file, char *out, size_t size) override {
    const TMarketData *m = TDataIO::Market(stk.market);
    char code[8];
    return m != nullptr && CodeOf(stk, code) && m->FilePath(out, size, file, code);
  }
  bool InfoClientConnected() override { return MFrame != nullptr && (MFrame->ConnectionState() & 2) != 0; }

  bool TradeTotals(int agent, TradeDetailTotals *out) override {
    const CDataAgent *a = CDataAgent::At(agent);
    // Totals are taken from minute agents alone; on false, out is left untouched.
    if (a == nullptr || a->kind != AGENT_MINUTES || out == nullptr) return false;
    out->outer = a->buyVolume;
    out->inner = a->sellVolume;
    out->turnover = a->money;
    out->volume = a->moneyVolume;
    return true;
  }
  const TickRecord *Ticks(int agent, int *count) override {
    *count = 0;
    const CDataAgent *a = CDataAgent::At(agent);
    // Tick and deal agents both hold TickRecord data, which the cast below relies on.
    if (a == nullptr || (a->kind != AGENT_TICKS && a->kind != AGENT_DEALS)) return nullptr;
    int n = 0;
    const void *data = CDataAgent::GetData(agent, &n);
    if (data == nullptr || n <= 0) return nullptr;
    *count = n;
    return static_cast<const TickRecord *>(data);
  }
  const STKDAY *DayRecord(const STKPTR &stk) override {
    const TMarketData *m = InStore(stk);
    return m != nullptr && m->days != nullptr ? &m->days[stk.index] : nullptr;
  }
  const STKEXT *ExtraRecord(const STKPTR &stk) override {
    const TMarketData *m = InStore(stk);
    return m != nullptr && m->extras != nullptr ? &m->extras[stk.index] : nullptr;
  }
  int Category(const STKPTR &stk) override {
    const TMarketData *m = InStore(stk);
    return m != nullptr ? m->GetCategory(stk.index) : -1;
  }
  void CategoryName(const STKPTR &stk, char *out, size_t size) override {
    if (size == 0) return;
    // Emptied first, so the early return for an unknown category still leaves a terminated string.
    out[0] = 0;
    const TMarketData *m = InStore(stk);
    const int c = m != nullptr ? m->GetCategory(stk.index) : -1;
    if (c < 0 || c >= kMaxCategories) return;
    const MKCATEGORY &k = m->info.categories[c];
    // The name may fill its whole array without a terminator, so its length is measured within the
    // array and given as the precision.
    std::snprintf(out, size, "%.*s", static_cast<int>(strnlen(k.name, sizeof k.name)), k.name);
  }
  void RequestStockExtra(const STKPTR &stk) override {
    const STKNAME *e = NameEntry(stk);
    if (RequestLink() == nullptr || e == nullptr) return;
    // Uses the index stored in the name entry, not stk.index.
    RequestOperations().RequestStockExtra(stk.market, e->selfIndex);
  }

 private:
  // The instrument's market when the instrument lies within its tables, else null.
  static const TMarketData *InStore(const STKPTR &stk) {
    // Indexes run from 0 to count - 1, so an index equal to count is already outside.
    const TMarketData *m = TDataIO::Market(stk.market);
    return m == nullptr || stk.IsEmpty() || stk.index >= m->count ? nullptr : m;
  }
  bool CodeOf(const STKPTR &stk, char code[8]) {
    const STKNAME *e = NameEntry(stk);
    if (e == nullptr) return false;
    // At most seven characters plus the terminator fit the callers' 8-byte buffers. An empty code
    // counts as a failure.
    std::snprintf(code, 8, "%.7s", e->code);
    return code[0] != 0;
  }
};

}  // namespace

IChartData &MarketChartData() {
  // Built on the first call and shared by all callers.
  static MarketData data;
  return data;
}

namespace {
// Not owned: nothing here deletes it, so the object must outlive its use by the views.
IChartData *g_viewData = nullptr;
}

IChartData &ViewChartData() { return g_viewData != nullptr ? *g_viewData : MarketChartData(); }
// Passing null goes back to the shared market data.
void SetViewChartData(IChartData *data) { g_viewData = data; }
