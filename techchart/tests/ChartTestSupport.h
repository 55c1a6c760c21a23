// Test support of the technical chart's model: prepared price series behind IChartData, a
// host that records what the model asked of its window, the standard formulas in the
// program's formula store, and a scratch user folder for SETTING.INI.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFormulaTexts.h"
#include "formula/NrScratch.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "techchart/TechChart.h"

namespace chart_test {

// Lets chart model code run against in-memory data and a recording window. FakeChartData answers
// the model's queries from maps that a test fills, most of them found by a packed instrument key,
// and logs its requests; RecordingHost turns the model's window calls into strings that a test can
// count. ChartTest sets up both for each test, along with the formula store, the user path and the
// chart settings, and puts the shared state back afterwards. ChartUnderTest then joins data, host,
// agents and a page record into one constructed chart, so it has to be created after SetUp has
// run.
inline STKPTR Stk(int market, int index) { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
// Puts the market in the low half and the index in the high 16 bits: Stk(3, 1) gives 3 + 65536 =
// 65539. The same number appears in the recorded request texts and in file names, so tests can
// build the expected strings with it.
inline DWORD Key(const STKPTR &s) { return static_cast<DWORD>(s.market) | (static_cast<DWORD>(s.index) << 16); }

// Day bars from `first` (every calendar day), prices around `price`.
inline std::vector<BarRecord> DayBars(PACKTIME first, int n, DWORD price, int step = 0) {
  std::vector<BarRecord> out;
  PACKTIME t = first;
  // The date moves on in the loop header together with i, so bar i lies exactly i days after the
  // first and times strictly rise.
  for (int i = 0; i < n; ++i, PackedDateNextDay(t)) {
    BarRecord b{};
    b.time = t;
    const DWORD c = static_cast<DWORD>(static_cast<int>(price) + step * (i % 7) - step * 3);
    b.open = c - 2;
    b.close = c;
    b.high = c + 5;
    b.low = c - 6;
    b.volume = static_cast<float>(100 + i % 13);
    b.amount = 1000;
    out.push_back(b);
  }
  return out;
}

// Prepared instruments and series. Every Attach makes a new agent index (the model must
// detach each one); the series of an agent is its instrument's, read at each call.
class FakeChartData : public IChartData {
 public:
  struct Agent {
    STKPTR stk;
    int kind;
    int period;
    HWND window;
    bool attached;
  };

  // Adding the same instrument again replaces its name entry, but a null trade code leaves an
  // earlier one in place. A code too long for the field is cut.
  void AddInstrument(const STKPTR &stk, const char *code, DWORD divisor = 100, const char *trade = nullptr) {
    STKNAME e{};
    e.market = stk.market;
    std::snprintf(e.code, sizeof e.code, "%s", code);
    e.priceDivisor = divisor;
    e.volumeUnit = 1;
    e.decimals = 2;
    names[Key(stk)] = e;
    if (trade != nullptr) trades[Key(stk)] = std::string(trade);
  }

  // The pointer leads into the map, whose nodes stay put when other instruments are added, so it
  // remains good until that entry is erased.
  const STKNAME *NameEntry(const STKPTR &stk) override {
    auto it = names.find(Key(stk));
    return it == names.end() ? nullptr : &it->second;
  }
  const char *TradeCode(const STKPTR &stk) override {
    auto it = trades.find(Key(stk));
    return it == trades.end() ? nullptr : it->second.c_str();
  }
  int MarketKind(int market) override {
    auto it = marketKinds.find(market);
    // A market without an entry counts as kind 2, so a test fills marketKinds only for a different
    // kind.
    return it == marketKinds.end() ? 2 : it->second;
  }
  bool WeightsPath(const STKPTR &stk, char *out, size_t size) override {
    if (folder.empty()) return false;
    // For key 65539 the file is w65539.wgt in the test's folder. With no folder set the method
    // fails and leaves the buffer untouched.
    std::snprintf(out, size, "%s/w%u.wgt", folder.c_str(), Key(stk));
    return true;
  }
  bool InfoMinePath(const STKPTR &stk, char *out, size_t size) override {
    if (folder.empty()) return false;
    // The 2 after the key is literal text: key 65539 gives m655392.idx.
    std::snprintf(out, size, "%s/m%u2.idx", folder.c_str(), Key(stk));
    return true;
  }
  void RequestWeights(const STKPTR &stk, DWORD) override { requests.push_back("weights " + std::to_string(Key(stk))); }
  void RequestBaseIndex(const STKPTR &stk, DWORD) override { requests.push_back("base " + std::to_string(Key(stk))); }
  bool HasMarketRight(int market, int) override { return market != refusedMarket; }
  bool IndexCategory(const STKPTR &stk) override { return indexes.count(Key(stk)) != 0; }

  int Attach(const STKPTR &stk, int kind, int period, HWND window) override {
    // The position in the list is the agent number. Detached entries stay in place, so numbers are
    // never reused and a stale one can be recognised.
    agents.push_back({stk, kind, period, window, true});
    return static_cast<int>(agents.size()) - 1;
  }
  void Detach(int agent, HWND) override {
    if (agent >= 0 && agent < static_cast<int>(agents.size())) {
      // A second detach of the same agent fails the test but lets it run on; numbers outside the
      // list, such as -1 for no agent, are ignored.
      EXPECT_TRUE(agents[agent].attached) << "agent " << agent << " detached twice";
      agents[agent].attached = false;
    }
  }
  // An unknown or detached agent, a kind below the bar kinds and a missing or empty series all
  // give null with a count of 0. Otherwise the pointer leads into the test's own vector, so
  // growing that vector can invalidate it.
  const BarRecord *Bars(int agent, int *count) override {
    *count = 0;
    if (agent < 0 || agent >= static_cast<int>(agents.size()) || !agents[agent].attached) return nullptr;
    if (agents[agent].kind < AGENT_BARS5) return nullptr;
    auto it = series.find(Key(agents[agent].stk));
    if (it == series.end() || it->second.empty()) return nullptr;
    *count = static_cast<int>(it->second.size());
    return it->second.data();
  }
  // Bars supplies the current length, and the test's value is clamped to it: 50 stable bars on a
  // series of 40 give 40, and a detached agent gives 0.
  int StableBars(int agent) override {
    int n = 0;
    Bars(agent, &n);
    return std::clamp(stableBars, 0, n);
  }
  void Reload(int agent) override { reloads.push_back(agent); }
  void RequestMore(int agent) override { more.push_back(agent); }
  // Unlike Bars, this still answers for a detached agent, because its entry is kept.
  STKPTR AgentInstrument(int agent) override {
    return agent >= 0 && agent < static_cast<int>(agents.size()) ? agents[agent].stk : STKPTR();
  }

  // Agents still attached for an instrument (any kind with kind >= 5 when barsOnly).
  int AttachedFor(const STKPTR &stk, bool barsOnly = true) const {
    int n = 0;
    // Each true condition adds 1 to the sum.
    for (const Agent &a : agents) n += a.attached && a.stk.SameAs(stk) && (!barsOnly || a.kind >= AGENT_BARS5);
    return n;
  }
  int AttachedCount() const {
    int n = 0;
    for (const Agent &a : agents) n += a.attached;
    return n;
  }

  std::map<DWORD, STKNAME> names;
  std::map<DWORD, std::string> trades;
  std::map<int, int> marketKinds;
  std::map<DWORD, std::vector<BarRecord>> series;
  std::vector<Agent> agents;
  std::vector<int> reloads, more;
  std::vector<std::string> requests;
  std::string folder;
  int stableBars = 0;  // leading bars a live notice keeps (the test sets what it changed)
  // The default -1 equals no instrument's market, since that is stored as a byte, so nothing is
  // refused until a test sets it.
  int refusedMarket = -1;  // a market the user has no right for
  std::set<DWORD> indexes;  // instruments of an index category
};

// The standard formulas (formula/std) as the program's formula store.
inline void LoadStandardFormulaStore() {
  FormulaStore.Clear();
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  ASSERT_TRUE(ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &groups, &error)) << error;
  for (const NrFormulaTextGroup &g : groups) {
    auto *group = new CNrIndexGroup(g.name.c_str());
    for (const NrFormulaText &t : g.formulas) {
      auto *f = new CNrIndex;
      ASSERT_TRUE(LoadFormulaTextDefinition(t, kNrSystemFormula, f));
      // Compiling comes after the definition is loaded because it works on the source text that
      // the load put into the formula.
      ASSERT_TRUE(f->Compile(f->source, true)) << t.name;
      group->Add(f);
    }
    FormulaStore.AddGroup(group);
  }
}

// Records what the model asks of its window.
class RecordingHost : public IChartHost {
 public:
  HWND ChartWindow() override { return nullptr; }
  RECT ChartArea() override { return area; }
  void PaintChart() override { calls.push_back("PaintChart"); }
  void RefreshChart() override { calls.push_back("RefreshChart"); }
  void SetLoadProgress(int percent) override { calls.push_back("SetLoadProgress " + std::to_string(percent)); }
  void FillInfoBox() override { calls.push_back("FillInfoBox"); }
  void DrawQuoteLine() override { calls.push_back("DrawQuoteLine"); }
  void LoadDrawnLines() override { calls.push_back("LoadDrawnLines"); }
  void SaveDrawnLines() override { calls.push_back("SaveDrawnLines"); }
  void LoadRefLines() override { calls.push_back("LoadRefLines"); }
  void QuotePanelPaint() override { calls.push_back("QuotePanelPaint"); }
  void TickListRefill(bool full) override { calls.push_back(full ? "TickListRefill full" : "TickListRefill"); }
  void ResetTickList() override { calls.push_back("ResetTickList"); }
  void RequestBrokerQueue() override { calls.push_back("RequestBrokerQueue"); }
  void PostToFrame(UINT m, WPARAM, LPARAM) override { calls.push_back("post " + std::to_string(m)); }
  void SendToFrame(UINT m, WPARAM, LPARAM) override { calls.push_back("send " + std::to_string(m)); }
  LPARAM FrameViewParam() override { return 77; }
  bool IsActiveView() override { return active; }
  void SetOrderContract(const STKPTR &stk) override { calls.push_back("SetOrderContract " + std::to_string(Key(stk))); }
  void TickValueScale() override { calls.push_back("TickValueScale"); }
  DWORD RequestTag() override { return 5000; }

  // Compares whole strings, so "TickListRefill" does not count "TickListRefill full", and a
  // progress call is found only with its percentage.
  int Count(const std::string &call) const {
    int n = 0;
    for (const std::string &c : calls) n += c == call;
    return n;
  }
  bool Has(const std::string &call) const { return Count(call) > 0; }

  std::vector<std::string> calls;
  RECT area{0, 0, 600, 400};
  bool active = false;
};

// The standard formulas (formula/std) in FormulaStore, a scratch user folder.
class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("techchart"));
    std::snprintf(savedUserPath_, sizeof savedUserPath_, "%s", UserPath);
    // The trailing slash is part of the path. The old path is saved just before, and the profile
    // cache is flushed after the switch so that the settings reset does not work from the former
    // folder's entries.
    std::snprintf(UserPath, sizeof UserPath, "%s/", scratch_.root.c_str());
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    ResetChartSettingsForTests();
    LoadStandardFormulas();
    data.folder = scratch_.root;
    data.AddInstrument(kMain, "ag2406");
    data.AddInstrument(kOther, "cu2406");
    data.AddInstrument(kThird, "al2406");
    MaxDataRecords = kDefaultMaxDataRecords;
  }
  void TearDown() override {
    FormulaStore.Clear();
    ReleaseFormulaScratch();
    platform::MessageBoxScript::Clear();
    // The path goes back before the flush and the reset, so both act on the original folder; the
    // scratch folder is removed last.
    std::snprintf(UserPath, sizeof UserPath, "%s", savedUserPath_);
    platform::FlushProfileCache();
    ResetChartSettingsForTests();
    scratch_.Remove();
  }

  // A test may call this again to add one formula of its own: the store is rebuilt and the extra
  // formula goes into a separate group after the standard ones. A compile error is reported with
  // its text, yet the formula is still added.
  static void LoadStandardFormulas(const char *extraName = nullptr, const char *extraSource = nullptr,
                                   uint32_t extraFlags = 0) {
    LoadStandardFormulaStore();
    if (extraName != nullptr) {
      auto *group = new CNrIndexGroup("test");
      auto *f = new CNrIndex;
      std::snprintf(f->name, sizeof f->name, "%s", extraName);
      f->flags = extraFlags;
      EXPECT_TRUE(f->Compile(extraSource, true)) << f->errorText;
      group->Add(f);
      FormulaStore.AddGroup(group);
    }
  }
  // A page record with panes and names; overlays none.
  static MVCDATA_12 Record(std::vector<const char *> panes) {
    MVCDATA_12 r(kZeroFilled);
    r.overlays[0] = STKPTR();
    r.techPanes = static_cast<DWORD>(panes.size());
    // Copies at most six names, each cut to 15 characters plus the terminator; names not given
    // stay empty from the zero fill.
    for (size_t i = 0; i < panes.size() && i < 6; ++i) std::snprintf(r.paneNames[i], 16, "%s", panes[i]);
    return r;
  }

  std::string UserFile(const char *name) const { return scratch_.root + "/" + name; }

  const STKPTR kMain = Stk(3, 1);
  const STKPTR kOther = Stk(3, 2);
  const STKPTR kThird = Stk(3, 3);

  FakeChartData data;
  RecordingHost host;
  ChartBaseAgents agents;

 private:
  ScratchFolder scratch_;
  char savedUserPath_[260] = {};
};

// A chart on the fixture's data and host with attributes of a technical chart.
struct ChartUnderTest {
  // The chart is created while the attributes are still zero; kind, instrument and period are
  // filled in before Construct runs. The fixture argument is unused.
  ChartUnderTest(ChartTest * /*fixture*/, FakeChartData &data, RecordingHost &host, ChartBaseAgents &agents,
                 const MVCDATA_12 &record, const STKPTR &stk, int period = 8)
      : attributes(kZeroFilled), chart(host, data, agents, attributes) {
    attributes.kind = VIEW_TECH;
    attributes.stk = stk;
    attributes.period = static_cast<BYTE>(period);
    chart.Construct(&record);
  }
  // Must stay declared before the chart: members are initialised in declaration order, and the
  // chart's constructor receives this one.
  VIEW_ATTR_12 attributes;
  TTechChart chart;
};

}  // namespace chart_test
