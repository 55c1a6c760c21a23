// The technical chart's model: settings, construction, series, time axis, zoom, ex-rights
// records and markers. Overlays, spread and formula work: TechChartFormulas.cpp; messages
// and notifications: TechChartEvents.cpp.
#include "techchart/TechChart.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "chartdraw/ChartFlags.h"
#include "datacore/CDataAgent.h"
#include "datacore/ChartSearch.h"
#include "datacore/ScopedFile.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "pages/ViewDefaults.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

// The starting values of ReverseSub and MaOnK equal the defaults passed to ReadParameter, so code
// that runs before the settings are read sees the same state as with a settings file that lacks
// both keys.
BYTE ReverseSub = 1;
BYTE MaOnK = 1;

namespace {

constexpr char kParameterSection[] = "PARAMETER";
constexpr char kNoMemoryText[] = "内存不足，无法显示指标。  ";
constexpr char kErrorTitle[] = "错误";

bool g_chartSettingsRead = false;  // "KLineMode" still unread while false

// "%sSETTING.INI" of the user folder.
std::string SettingFile() {
  char path[600];
  UserFilePath(path, sizeof path, "SETTING.INI");
  return path;
}

int ReadParameter(const char *key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileInt(kParameterSection, key, defaultValue, SettingFile().c_str()));
}

// A zero, negative or too large MaxDataRecords is replaced by the default, not clamped to the
// limit.
int BarCapacitySetting() {
  const int n = MaxDataRecords;
  return n > 0 && n <= kMaxDataRecordsLimit ? n : kDefaultMaxDataRecords;
}

}  // namespace

// The flag is set before the reads, so a second chart costs nothing. ReverseSub is not among the
// values RereadChartColourSettings takes again; a changed ReverseSub in the file has no effect
// through that call.
void ReadChartSettingsOnce() {
  if (g_chartSettingsRead) return;
  g_chartSettingsRead = true;
  ReverseSub = ReadParameter("ReverseSub", 1) != 0;
  RereadChartColourSettings();
}

void ResetChartSettingsForTests() { g_chartSettingsRead = false; }

void RereadChartColourSettings() {
  KLineMode = ReadParameter("KLineMode", kDefaultKLineMode) != 0;
  MaOnK = ReadParameter("MaOnK", 1) != 0;
  AntiAlias = ReadParameter("AntiAlias", 1) != 0;
}

// A stored level outside 0..kZoomLevels-1 is not clamped to the nearest end; it is replaced by
// kDefaultZoomLevel.
int ReadZoomLevelSetting() {
  const int level = ReadParameter("ZoomLevel", kDefaultZoomLevel);
  return level >= 0 && level < kZoomLevels ? level : kDefaultZoomLevel;
}

void WriteChartSetting(const char *key, const char *value) {
  WritePrivateProfileString(kParameterSection, key, value, SettingFile().c_str());
}

// Changes the file alone. The variable MaOnK keeps its value until RereadChartColourSettings reads
// the key back.
void WriteMaOnKSetting() { WriteChartSetting("MaOnK", "1"); }

// The whole slot is zeroed first and at most kFormulaNameBytes-1 characters are copied, so the
// last byte stays the terminator and nothing of a longer old name remains behind a shorter new
// one. A null name clears the slot. The name must not point into the slot itself, since it would
// be wiped before the copy.
void SetPaneName(VIEW_ATTR_12 &attributes, int pane, const char *name) {
  if (pane < 0 || pane >= kMaxChartPanes) return;
  char *slot = attributes.paneNames[pane];
  std::memset(slot, 0, kFormulaNameBytes);
  if (name != nullptr) std::strncpy(slot, name, kFormulaNameBytes - 1);
}

COverlappedStock::~COverlappedStock() {
  delete formula;
  // The rest of the chain, one node at a time (no deep recursion on long chains).
  COverlappedStock *n = next;
  next = nullptr;
  while (n != nullptr) {
    COverlappedStock *after = n->next;
    // Cut off before the delete, so that the node's own destructor finds no rest of the chain to
    // walk and each node is deleted once.
    n->next = nullptr;
    delete n;
    n = after;
  }
}

// ---------------------------------------------------------------------------------------

TTechChart::TTechChart(IChartHost &host, IChartData &data, ChartBaseAgents &baseAgents, VIEW_ATTR_12 &attributes)
    : attributes(attributes), host_(host), data_(data), base_(baseAgents) {
  // One pane's proportions hold until Construct puts the record's own in their place.
  DefaultPaneRatios(1, PaneRatios);
}

TTechChart::~TTechChart() { Close(); }

// Runs once: closed_ turns the later call from the destructor into nothing. It still calls host_
// and data_, so both must be usable at that time. Every pointer is nulled and every count zeroed
// with its buffer, so that methods called afterwards see an empty chart instead of freed memory.
void TTechChart::Close() {
  if (closed_) return;
  closed_ = true;
  const HWND w = host_.ChartWindow();
  if (Overlays != nullptr) {
    // The agent handles are kept in the overlay nodes, so they are released while the nodes still
    // exist.
    ReleaseOverlayAgents(Overlays);
    delete Overlays;
    Overlays = nullptr;
  }
  for (CNrIndex *&f : PaneFormulas) {
    delete f;
    f = nullptr;
  }
  if (MainAgent >= 0) data_.Detach(MainAgent, w);
  MainAgent = -1;
  std::free(Bars);
  Bars = nullptr;
  BarCount = BarCapacity = 0;
  std::free(TimeAxis);
  TimeAxis = nullptr;
  TimeAxisCount = TimeAxisCapacity = 0;
  std::free(WeightRecords);
  WeightRecords = nullptr;
  WeightCount = WeightCapacity = 0;
  std::free(InfoMineRecords);
  InfoMineRecords = nullptr;
  InfoMineCount = 0;
}

// Turns the page's period and PeriodMultiple into the pair that Attach expects. SubscribeSeries
// uses one such pair for the main series and the overlays, which keeps them all on the same
// period.
void TTechChart::KindAndMultiple(int *kind, int *multiple) const {
  CDataAgent::CycleToKind(attributes.period, PeriodMultiple, kind, multiple);
}

// The result is an index into TimeAxis, not into Bars. Without a valid cursor the last entry is
// taken: with 100 entries, a CursorBar of -1 or 100 gives 99, a CursorBar of 40 gives 40. An empty
// axis gives -1.
int TTechChart::ShownEntry() const {
  if (TimeAxis == nullptr || TimeAxisCount == 0) return -1;
  return CursorBar >= 0 && static_cast<uint32_t>(CursorBar) < TimeAxisCount ? CursorBar
                                                                            : static_cast<int>(TimeAxisCount - 1);
}

// Goes from axis entry to bar by time, because overlays can put times into the axis that the main
// series does not have; the two indexes then differ.
int TTechChart::ShownBar() const {
  const int entry = ShownEntry();
  return entry < 0 ? -1 : FindBarByTime(Bars, static_cast<int>(BarCount), TimeAxis[entry]);
}

namespace {

int ChainLength(const CNrIndex *head) {
  int n = 0;
  for (const CNrIndex *f = head; f != nullptr; f = f->next) ++n;
  return n;
}

}  // namespace

// A null or empty name fails without asking the store. Any result of the store other than 1 counts
// as not loaded.
bool TTechChart::LoadPaneFormula(CNrIndex *formula, const char *name) {
  return formula != nullptr && name != nullptr && name[0] != 0 && FormulaStore.LoadFormula(name, formula) == 1;
}

// Builds the chart's state from a page record: settings, pane formulas, overlays or spread
// partner, then positions and pane proportions. PaneFormulas and Overlays are overwritten without
// being freed, so it must run on a chart that holds none yet. The series is not loaded here;
// FirstShow does that afterwards.
void TTechChart::Construct(const MVCDATA_12 *record) {
  // Declared outside the branch because record points to it until the end of the method.
  MVCDATA_12 defaults;
  if (record == nullptr) {
    DefaultViewData(&defaults);
    record = &defaults;
  }
  // Settings.
  ZoomLevel = static_cast<uint32_t>(ReadZoomLevelSetting());
  // Must come before the panes are built: MaOnK decides further down whether the main pane gets
  // its averages.
  ReadChartSettingsOnce();
  // The period multiple the page kept; pages of other versions hold 0 there.
  const int32_t kept = static_cast<int32_t>(attributes.periodMultiple);
  // The value is tested as a signed number, so a stored 0 and anything above 0x7FFFFFFF both
  // become 1. The corrected value is written back to the attributes.
  PeriodMultiple = kept > 0 ? kept : 1;
  attributes.periodMultiple = static_cast<DWORD>(PeriodMultiple);

  // Panes: a count of 0 is one pane; so is a count above the six slots (the count used is
  // what the attributes keep).
  FirstBar = -1;
  uint32_t panes = record->techPanes;
  if (panes == 0 || panes > kMaxChartPanes) panes = 1;
  attributes.paneCount = panes;
  // All slots are copied, also those beyond the pane count, so names of panes not shown now are
  // kept. The detour through a local buffer guarantees a terminator even when the record's bytes
  // fill the slot completely.
  for (int i = 0; i < kMaxChartPanes; ++i) {
    char name[kFormulaNameBytes];
    std::memcpy(name, record->paneNames[i], kFormulaNameBytes);
    name[kFormulaNameBytes - 1] = 0;
    SetPaneName(attributes, i, name);
  }
  // With several panes the last one is current: 3 panes give index 2.
  CurrentPane = panes >= 2 ? panes - 1 : 0;
  Overlays = nullptr;
  for (StoredPaneFormula &s : StoredPanes) s = StoredPaneFormula{};
  StoredChainedCount = 0;
  StandInMa = false;

  // Market 0xFF marks an unused overlay slot. The chained formulas of the main pane are loaded
  // only if the first slot is unused, that is, when the page has no overlaid instruments.
  const bool noOverlays = record->overlays[0].market == 0xFF;
  // Marks by place which chained formulas were loaded; the loop after the panes stores the
  // unmarked ones.
  bool chainedLoaded[kMaxOverlays] = {};
  for (uint32_t i = 0; i < panes; ++i) {
    CNrIndex *f = new (std::nothrow) CNrIndex;
    PaneFormulas[i] = f;
    // Without memory the pane's pointer stays null, so users of PaneFormulas have to test it, as
    // the MaOnK step below does.
    if (f == nullptr) continue;
    bool loaded = LoadPaneFormula(f, attributes.paneNames[i]);
    if (!loaded) {
      // The stand-in is shown; the page keeps the stored formula until the trader puts
      // another one into the pane.
      if (attributes.paneNames[i][0] != 0) {
        StoredPaneFormula &s = StoredPanes[i];
        s.held = true;
        std::memcpy(s.name, attributes.paneNames[i], sizeof s.name);
        std::memcpy(s.params, record->params[i], sizeof s.params);
        std::memcpy(s.refLines, record->refLines[i], sizeof s.refLines);
      }
      // The main pane falls back to "K", every other pane to "VOL". If that cannot be loaded
      // either, the pane keeps an unloaded formula object and the loop moves on.
      SetPaneName(attributes, static_cast<int>(i), i == 0 ? "K" : "VOL");
      loaded = LoadPaneFormula(f, attributes.paneNames[i]);
    }
    if (!loaded) continue;
    if (i == 0) {
      // The main pane's reference levels come from the reference-line file.
      f->refLineCount = 0;
      if (noOverlays) {
        CNrIndex *tail = f;
        for (int j = 0; j < kMaxOverlays; ++j) {
          char name[kFormulaNameBytes];
          std::memcpy(name, record->overlayNames[j], kFormulaNameBytes);
          name[kFormulaNameBytes - 1] = 0;
          // An empty name ends the list, while a name the store cannot load is merely skipped.
          // With the names A, B, C and B missing, A and C are chained and place 1 stays unmarked.
          if (name[0] == 0) break;
          CNrIndex *extra = new (std::nothrow) CNrIndex;
          if (extra == nullptr) break;
          if (!LoadPaneFormula(extra, name)) {
            delete extra;
            continue;
          }
          tail->next = extra;
          tail = extra;
          chainedLoaded[j] = true;
        }
      }
    }
    // The parameter values of the period, for the chained formulas too.
    f->LoadParamValues(attributes.period);
    // Colour numbering starts at 3 in each pane and is carried along the chain: each formula
    // begins with the number the one before it returned.
    int colour = 3;
    for (CNrIndex *c = f; c != nullptr; c = c->next) colour = c->AssignColors(colour);
  }
  // The stored chained formulas not loaded (missing from the store, or a page with
  // overlaid instruments) stay in the page.
  for (int j = 0; j < kMaxOverlays && record->overlayNames[j][0] != 0; ++j) {
    if (chainedLoaded[j]) continue;
    StoredChainedFormula &c = StoredChained[StoredChainedCount++];
    // The original place is kept beside the name, so a formula between two loaded ones can be told
    // from one at the end. In the example A, B, C with B missing, the one entry is B with place 1.
    c.place = j;
    std::memcpy(c.name, record->overlayNames[j], sizeof c.name);
    c.name[sizeof c.name - 1] = 0;
    std::memcpy(c.params, record->overlayParams[j], sizeof c.params);
  }

  if (MaOnK && PaneFormulas[0] != nullptr && strcasecmp(attributes.paneNames[0], "K") == 0) {
    // The chain is measured before and after, because its growth is what shows that the call added
    // something. StandInMa is set only if it grew and the "K" in the main pane stands in for a
    // stored formula that could not be loaded.
    const int before = ChainLength(PaneFormulas[0]);
    SetPaneIndicator("MA", false);
    StandInMa = StoredPanes[0].held && ChainLength(PaneFormulas[0]) > before;
  }

  const STKPTR first = record->overlays[0];
  if (first.market != 0xFF && !first.IsEmpty()) {
    // A spread needs its partner in the name table. If the partner is unknown, the else branch
    // runs and adds those listed instruments that are known as plain overlays.
    if (record->spread != 0 && data_.NameEntry(first) != nullptr) {
      SetSpreadPartner(first, static_cast<int32_t>(record->overlaySetting), record->overlayDisplay, false);
    } else {
      // The list ends at the first slot with market 0xFF; an instrument without a name entry is
      // passed over and the next one is still tried.
      for (int j = 0; j < kMaxOverlays && record->overlays[j].market != 0xFF; ++j) {
        if (data_.NameEntry(record->overlays[j]) != nullptr) {
          AddOverlay(record->overlays[j], record->overlayDisplay != 0, false);
        }
      }
    }
  }

  // State.
  MainAgent = -1;
  BarCount = 0;
  CursorBar = -1;
  TimeAxisCount = 0;
  ChartRect = RECT{0, 0, 0, 0};
  std::memset(PaneRects, 0, sizeof PaneRects);
  std::memset(PaneRanges, 0, sizeof PaneRanges);
  FirstBar = -1;
  LoadProgress = 100;

  // Uses the corrected pane count, not the record's, so that the proportions fit the panes really
  // built.
  PaneRatiosFromRecord(static_cast<int>(panes), record->paneFractions, PaneRatios);
}

// The order matters: the ex-rights records must be there before the bars are adjusted with them,
// the subscription supplies the agent the bars are copied from, and the formulas are calculated
// last, on the finished series.
void TTechChart::FirstShow() {
  LoadWeights();
  SubscribeSeries(0, true);
  LoadBarSeries(true, true, 0);
  LoadInfoMineIndex(true);
  RecalculateFormulas(nullptr, false);
}

int TTechChart::OverlayCount() const {
  int n = 0;
  for (const COverlappedStock *o = Overlays; o != nullptr; o = o->next) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------
// Series and time axis.

void TTechChart::FillSeriesCode(const STKPTR &stk, char code[8], const STKNAME **entry) {
  std::memset(code, 0, 8);
  const STKNAME *e = data_.NameEntry(stk);
  if (entry != nullptr) *entry = e;
  const char *trade = data_.TradeCode(stk);
  if (trade != nullptr && trade[0] != 0) {
    std::memcpy(code, trade, 7);
  } else if (e != nullptr) {
    std::memcpy(code, e->code, 7);
  }
  code[7] = 0;
  for (int i = 0; i < 8 && code[i] != 0; ++i) {
    if (code[i] >= 'a' && code[i] <= 'z') code[i] = static_cast<char>(code[i] - 'a' + 'A');
  }
}

// Mode 0 replaces the subscriptions, mode 1 has the existing agents reload. Any other mode just
// refreshes the code and name entry and asks for the broker queue.
void TTechChart::SubscribeSeries(int mode, bool withOverlays) {
  FillSeriesCode(attributes.stk, MainSeriesCode, &MainInstrument);
  const HWND w = host_.ChartWindow();
  if (mode == 0) {
    // Each old handle is detached before its variable is overwritten; otherwise the window would
    // stay attached to an agent nobody can name any more. An empty instrument leaves the handles
    // at -1.
    if (MainAgent >= 0) data_.Detach(MainAgent, w);
    MainAgent = -1;
    if (base_.TradeAgent >= 0) data_.Detach(base_.TradeAgent, w);
    base_.TradeAgent = attributes.stk.IsEmpty() ? -1 : data_.Attach(attributes.stk, AGENT_MINUTES, 0, w);
    if (base_.NntAgent >= 0) data_.Detach(base_.NntAgent, w);
    base_.NntAgent = attributes.stk.IsEmpty() ? -1 : data_.Attach(attributes.stk, AGENT_DEALS, 0, w);
    if (base_.TickAgent >= 0) data_.Detach(base_.TickAgent, w);
    base_.TickAgent = -1;
    int kind = 0, multiple = 0;
    KindAndMultiple(&kind, &multiple);
    if (!attributes.stk.IsEmpty()) MainAgent = data_.Attach(attributes.stk, kind, multiple, w);
    host_.TickListRefill(true);
    if (withOverlays) {
      for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
        if (o->agent >= 0) data_.Detach(o->agent, w);
        // Overlays are attached with the main series' kind and multiple, so their bar times can be
        // merged into one axis.
        o->agent = data_.Attach(o->stkptr, kind, multiple, w);
      }
    }
  } else if (mode == 1) {
    if (base_.NntAgent >= 0) data_.Reload(base_.NntAgent);
    if (base_.TickAgent >= 0) data_.Reload(base_.TickAgent);
    // The minutes agent is reloaded only in place of a missing main agent.
    if (MainAgent >= 0) {
      data_.Reload(MainAgent);
    } else if (base_.TradeAgent >= 0) {
      data_.Reload(base_.TradeAgent);
    }
    if (withOverlays) {
      for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
        if (o->agent >= 0) data_.Reload(o->agent);
      }
    }
  }
  host_.RequestBrokerQueue();
}

// The buffer is made once and kept until Close, so a MaxDataRecords changed in between does not
// affect a chart that already has its bars.
bool TTechChart::AllocateBars() {
  if (Bars != nullptr) return true;
  const uint32_t capacity = static_cast<uint32_t>(BarCapacitySetting());
  Bars = static_cast<BarRecord *>(std::malloc(static_cast<size_t>(capacity) * sizeof(BarRecord)));
  if (Bars == nullptr) return false;
  BarCapacity = capacity;
  return true;
}

// The chart works on its own copy because the ex-rights adjustment rewrites the bars in place.
// BarCount is zeroed first, so without an agent or data the series is empty rather than the
// previous one.
void TTechChart::CopyMainSeries() {
  BarCount = 0;
  if (MainAgent < 0) return;
  int n = 0;
  const BarRecord *src = data_.Bars(MainAgent, &n);
  if (src == nullptr || n <= 0) return;
  const uint32_t count = std::min(static_cast<uint32_t>(n), BarCapacity);
  std::memcpy(Bars, src, static_cast<size_t>(count) * sizeof(BarRecord));
  BarCount = count;
  // LoadBarSeriesLive compares this with the agent's first bar to notice that old bars were
  // dropped.
  rawFirstTime_ = src[0].time;
}

// Works on bars from up to, but not including, to. They must be fresh from the agent: a second run
// over the same bars would adjust them twice.
void TTechChart::AdjustRange(uint32_t from, uint32_t to) {
  if (from >= to || WeightCount == 0) return;
  if (ExRightsMode == kExRightsForward) {
    ::AdjustBarsForward(Bars + from, to - from, WeightRecords, WeightCount);
  } else if (ExRightsMode == kExRightsBackward) {
    ::AdjustBarsBackward(Bars + from, to - from, WeightRecords, WeightCount);
  }
}

// Unlike AdjustRange, these two take the whole series and do not look at ExRightsMode.
void TTechChart::AdjustBarsForward() { ::AdjustBarsForward(Bars, BarCount, WeightRecords, WeightCount); }
void TTechChart::AdjustBarsBackward() { ::AdjustBarsBackward(Bars, BarCount, WeightRecords, WeightCount); }

// Mode 1 asks for more history for each attached overlay. Mode 0 asks only for those whose first
// bar is later than the chart's first bar. Other values, such as the 2 of the live path, ask for
// nothing.
void TTechChart::AskOverlaysForMore(int historyMode) {
  if (historyMode != 0 && historyMode != 1) return;
  for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
    if (o->agent < 0) continue;
    if (historyMode == 1) {
      data_.RequestMore(o->agent);
      continue;
    }
    int n = 0;
    const BarRecord *theirs = data_.Bars(o->agent, &n);
    if (theirs == nullptr || n <= 0 || BarCount == 0) continue;
    PACKTIME ours = Bars[0].time, first = theirs[0].time;
    // From daily bars up only the dates are compared; a different time of day on the same date
    // must not cause a request.
    if (DayOrLonger()) {
      ours = PackTimeDate(ours);
      first = PackTimeDate(first);
    }
    if (ours < first) data_.RequestMore(o->agent);
  }
}

// Positions are axis indexes, so this has to follow the rebuilding of the axis. With 200 entries,
// position 199 stays and 200 becomes -1, the value for no position.
void TTechChart::ValidatePositions(bool resetPosition) {
  if (resetPosition) {
    FirstBar = CursorBar = -1;
    return;
  }
  if (FirstBar != -1 && (FirstBar < 0 || static_cast<uint32_t>(FirstBar) >= TimeAxisCount)) FirstBar = -1;
  if (CursorBar != -1 && (CursorBar < 0 || static_cast<uint32_t>(CursorBar) >= TimeAxisCount)) CursorBar = -1;
}

// Loads the series whole: copy, adjust, merge the time axis, check the positions, then the lines
// if wanted. historyMode 1 asks for older bars of the main series and overlays, 0 only for
// overlays that start too late, 2 for none.
bool TTechChart::LoadBarSeries(bool withLines, bool resetPosition, int historyMode) {
  BarCount = 0;
  if (!AllocateBars()) {
    CursorBar = FirstBar = -1;
    MessageBox(nullptr, kNoMemoryText, kErrorTitle, MB_ICONERROR);
    return false;
  }
  CopyMainSeries();
  // Comes after the copy, so this call shows the bars the agent held before the request.
  if (historyMode == 1 && MainAgent >= 0) data_.RequestMore(MainAgent);
  AdjustRange(0, BarCount);
  if (SpreadMode()) {
    BuildMergedTimeAxis();
    AskOverlaysForMore(historyMode);
  } else {
    AskOverlaysForMore(historyMode);
    BuildMergedTimeAxis();
  }
  ValidatePositions(resetPosition);
  if (withLines) {
    host_.LoadDrawnLines();
    host_.LoadRefLines();
  }
  return true;
}

// Replaces only the tail of the series that can still change. With 500 bars held, 501 at the agent
// and 499 of them stable, bars 499 and 500 are copied and *changedFrom becomes 499. Whenever the
// tail cannot be fitted on, the whole series is loaded and *changedFrom stays 0, meaning
// everything may have changed.
bool TTechChart::LoadBarSeriesLive(uint32_t *changedFrom) {
  if (changedFrom != nullptr) *changedFrom = 0;
  // Only the main series' own axis can be extended in place; overlays merge their times.
  const bool axisIsMain = Overlays == nullptr || SpreadMode();
  // Equal counts are required because the tail is written to the same indexes in Bars and
  // TimeAxis.
  if (Bars == nullptr || MainAgent < 0 || BarCount == 0 || TimeAxis == nullptr || !axisIsMain ||
      TimeAxisCount != BarCount) {
    return LoadBarSeries(false, false, 2);
  }
  int n = 0;
  const BarRecord *src = data_.Bars(MainAgent, &n);
  if (src == nullptr || n <= 0) return LoadBarSeries(false, false, 2);
  const uint32_t count = std::min(static_cast<uint32_t>(n), BarCapacity);
  uint32_t stable = static_cast<uint32_t>(std::max(data_.StableBars(MainAgent), 0));
  // Limited by both counts, so that stable - 1 is a valid index in the copy and in the source.
  stable = std::min({stable, BarCount, count});
  // The series must still start where the copy starts (it did not drop its oldest bars)
  // and agree on the last stable bar's time.
  if (stable == 0 || src[0].time != rawFirstTime_ || src[stable - 1].time != Bars[stable - 1].time) {
    return LoadBarSeries(false, false, 2);
  }
  // Room is made before Bars is touched. If it fails, GrowAxis has already discarded the axis.
  if (count > TimeAxisCapacity && !GrowAxis(count)) return false;
  // The raw bars overwrite the adjusted ones from stable on, and AdjustRange then covers exactly
  // that part; the bars before it keep their single adjustment.
  std::memcpy(Bars + stable, src + stable, static_cast<size_t>(count - stable) * sizeof(BarRecord));
  BarCount = count;
  AdjustRange(stable, count);
  for (uint32_t i = stable; i < count; ++i) TimeAxis[i] = Bars[i].time;
  TimeAxisCount = count;
  ValidatePositions(false);
  if (changedFrom != nullptr) *changedFrom = stable;
  return true;
}

void TTechChart::AxisOutOfMemory() {
  MessageBox(host_.ChartWindow(), kNoMemoryText, kErrorTitle, MB_ICONERROR | MB_TOPMOST);
}

// Doubles the capacity until it suffices: from 1000 entries, a need of 1001 gives 2000. On failure
// the old axis is freed, its count is 0 and the user has been told, so callers must return without
// using TimeAxis.
bool TTechChart::GrowAxis(uint32_t needed) {
  // Starts from at least 1, since doubling 0 would never end; 64 bits keep the doubling from
  // wrapping.
  uint64_t capacity = std::max<uint64_t>(TimeAxisCapacity, 1);
  while (capacity < needed) capacity *= 2;
  // Refuses a capacity whose size in bytes would not fit into 32 bits.
  uint32_t *grown = capacity > 0xFFFFFFFFull / 4 ? nullptr
                                                   : static_cast<uint32_t *>(std::malloc(capacity * sizeof(uint32_t)));
  if (grown == nullptr) {
    TimeAxisCount = 0;
    std::free(TimeAxis);
    TimeAxis = nullptr;
    TimeAxisCapacity = 0;
    AxisOutOfMemory();
    return false;
  }
  if (TimeAxis != nullptr && TimeAxisCount > 0) std::memcpy(grown, TimeAxis, TimeAxisCount * sizeof(uint32_t));
  std::free(TimeAxis);
  TimeAxis = grown;
  TimeAxisCapacity = static_cast<uint32_t>(capacity);
  return true;
}

// Makes the sorted union of the main series' times and those of the overlays: 1, 3, 5 merged with
// 2, 3, 6 gives 1, 2, 3, 5, 6. The main series must be in ascending order, as each overlay time is
// placed by a search in what is there already.
bool TTechChart::BuildMergedTimeAxis() {
  TimeAxisCount = 0;
  if (TimeAxis == nullptr) {
    // The first allocation takes the largest of the bar count, the capacity setting and the
    // overlays' lengths, so that later growth is seldom needed.
    uint32_t capacity = std::max(BarCount, static_cast<uint32_t>(BarCapacitySetting()));
    if (!SpreadMode()) {
      for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
        int n = 0;
        if (o->agent >= 0 && data_.Bars(o->agent, &n) != nullptr) capacity = std::max(capacity, static_cast<uint32_t>(n));
      }
    }
    TimeAxis = static_cast<uint32_t *>(std::malloc(static_cast<size_t>(capacity) * sizeof(uint32_t)));
    if (TimeAxis == nullptr) {
      TimeAxisCapacity = 0;
      AxisOutOfMemory();
      return false;
    }
    TimeAxisCapacity = capacity;
  }
  if (BarCount > TimeAxisCapacity && !GrowAxis(BarCount)) return false;
  for (uint32_t i = 0; i < BarCount; ++i) TimeAxis[i] = Bars[i].time;
  TimeAxisCount = BarCount;
  // In spread mode the axis is the main series' own; the partner adds no times.
  if (SpreadMode()) return true;
  for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
    if (o->agent < 0) continue;
    int n = 0;
    const BarRecord *theirs = data_.Bars(o->agent, &n);
    for (int i = 0; theirs != nullptr && i < n; ++i) {
      const uint32_t t = theirs[i].time;
      const uint32_t pos = LowerBoundTime(TimeAxis, TimeAxisCount, t);
      // A time already on the axis is not entered twice.
      if (TimeAxisCount > 0 && pos < TimeAxisCount && TimeAxis[pos] == t) continue;
      // Growing moves the axis to another buffer, but pos is an index and stays right.
      if (TimeAxisCount >= TimeAxisCapacity && !GrowAxis(TimeAxisCapacity * 2)) return false;
      // Source and target overlap, hence memmove: the later entries move up by one to free the
      // place at pos.
      std::memmove(TimeAxis + pos + 1, TimeAxis + pos, (TimeAxisCount - pos) * sizeof(uint32_t));
      TimeAxis[pos] = t;
      ++TimeAxisCount;
    }
  }
  return true;
}

// With the value axis shown, a chart 800 wide and an AxisWidth of 60 leave 740 for the bars.
int32_t TTechChart::UsableWidth() const {
  int32_t w = ChartRect.right - ChartRect.left;
  if (ValueAxisShown()) w -= AxisWidth;
  return w;
}

int32_t TTechChart::FirstVisibleBar() const {
  // Worked out anew at each call from the current width, zoom and axis length, so nothing has to
  // be updated after a resize or zoom.
  return ::FirstVisibleBar(FirstBar, TimeAxisCount, UsableWidth(), static_cast<int>(ZoomLevel));
}

int32_t TTechChart::VisibleBarCount() const {
  return ::VisibleBarCount(FirstVisibleBar(), TimeAxisCount, UsableWidth(), static_cast<int>(ZoomLevel));
}

// An invalid or unchanged level returns without repainting. Otherwise the chart is painted into
// the back buffer first, because RefreshChart puts that buffer on the window.
void TTechChart::SetZoomLevel(int level) {
  if (level < 0 || level >= kZoomLevels || static_cast<uint32_t>(level) == ZoomLevel) return;
  ZoomLevel = static_cast<uint32_t>(level);
  host_.PaintChart();
  host_.RefreshChart();
}

// ---------------------------------------------------------------------------------------
// Ex-rights records and information mines.

bool TTechChart::LoadWeights() {
  // Zeroed first, so that no early return leaves the previous instrument's records in force.
  WeightCount = 0;
  const STKPTR &stk = attributes.stk;
  // The one case that returns false: an empty instrument or a market of another kind. A missing or
  // unreadable file returns true with a count of 0.
  if (stk.IsEmpty() || data_.MarketKind(stk.market) != 1) return false;
  // Sent before the file is looked for, so records are requested even when there is no local file
  // yet.
  data_.RequestWeights(stk, host_.RequestTag());
  char path[520];
  if (!data_.WeightsPath(stk, path, sizeof path)) return true;
  ScopedFile file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (!file.ok()) return true;
  // The division drops an incomplete record at the end of the file.
  const uint32_t count = file.Size() / sizeof(WeightRecord);
  if (count == 0) return true;
  // The buffer is reused and replaced only when too small. The old records are not needed, so it
  // is freed before the new one is allocated.
  if (WeightRecords == nullptr || WeightCapacity < count) {
    std::free(WeightRecords);
    WeightRecords = static_cast<WeightRecord *>(std::malloc(count * sizeof(WeightRecord) + 1116));
    WeightCapacity = WeightRecords == nullptr ? 0 : count;
    if (WeightRecords == nullptr) return true;
  }
  // The count is set only after a complete read, so a failed one leaves no half-filled records
  // visible.
  if (file.ReadAt(0, WeightRecords, count * static_cast<uint32_t>(sizeof(WeightRecord)))) WeightCount = count;
  return true;
}

// Takes the newest part of the local index and, with request set, asks for a fresh one. The
// request does not depend on whether a file was found, but it is limited to markets 0 and 1 for
// which the user has the right.
bool TTechChart::LoadInfoMineIndex(bool request) {
  InfoMineCount = 0;
  const STKPTR &stk = attributes.stk;
  char path[520];
  if (!stk.IsEmpty() && data_.InfoMinePath(stk, path, sizeof path)) {
    ScopedFile file(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    const uint32_t n = file.ok() ? file.Size() / static_cast<uint32_t>(kInfoMineRecordSize) : 0;
    if (n > 0) {
      if (InfoMineRecords == nullptr) {
        InfoMineRecords = static_cast<uint8_t *>(std::malloc(kInfoMineKept * kInfoMineRecordSize));
      }
      if (InfoMineRecords != nullptr) {
        // Only the last kInfoMineKept records are read. If 200 were kept, a file of 500 would be
        // read from record 300 on; a shorter file is read whole.
        const uint32_t take = std::min<uint32_t>(n, kInfoMineKept);
        if (file.ReadAt((n - take) * static_cast<uint32_t>(kInfoMineRecordSize), InfoMineRecords,
                        take * static_cast<uint32_t>(kInfoMineRecordSize))) {
          InfoMineCount = take;
        }
      }
    }
  }
  if (request && !stk.IsEmpty() && stk.market <= 1 && data_.HasMarketRight(stk.market, stk.category)) {
    data_.RequestBaseIndex(stk, host_.RequestTag());
  }
  return true;
}

int TTechChart::FindInfoMine(uint32_t from, uint32_t to) const {
  // InfoMineRecords can still be null here; InfoMineCount is then 0.
  return ::FindInfoMine(InfoMineRecords, InfoMineCount, from, to);
}
bool TTechChart::HasWeightEvent(uint32_t from, uint32_t to) const {
  return ::HasWeightEvent(WeightRecords, WeightCount, from, to);
}
bool TTechChart::InfoMineTip(char *text, size_t size, uint32_t from, uint32_t to) {
  return ::InfoMineTip(InfoMineRecords, InfoMineCount, text, size, from, to);
}
bool TTechChart::WeightTip(char *text, size_t size, uint32_t from, uint32_t to) const {
  // An instrument without a name entry gets two decimals and a divisor of 1. MainInstrument is set
  // by SubscribeSeries.
  const int decimals = MainInstrument != nullptr ? MainInstrument->decimals : 2;
  const uint32_t divisor = MainInstrument != nullptr ? MainInstrument->priceDivisor : 1;
  return ::WeightTip(WeightRecords, WeightCount, text, size, from, to, decimals, divisor);
}

// ---------------------------------------------------------------------------------------
// Layout.

void TTechChart::LayoutChart() {
  LayoutPanes(ChartRect, static_cast<int>(attributes.paneCount), PaneRatios, PaneRects);
}

// The reverse of LayoutChart: the present rectangles become the proportions, so the next layout,
// at whatever size, divides the chart the same way.
void TTechChart::StorePaneRatios() {
  ::StorePaneRatios(PaneRects, static_cast<int>(attributes.paneCount), PaneRatios);
}
