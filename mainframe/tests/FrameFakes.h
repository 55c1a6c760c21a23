// Recording fakes of the main frame's parts, for the frame's tests and for the tests of
// the work that builds the real parts (include this header; it needs nothing but the
// mainframe library). Every fake writes what it is asked into one trace (FrameTrace) in
// order, keeps its own counters, and registers itself in Fakes() when a factory of
// RecordingFrameServices() makes it.
//
//   SetFrameServices(RecordingFrameServices());
//   LoginScript() = {kLoginOffline};           // the login dialog's answer
//   TMFrame *frame = NewForm<TMFrame>(Application);
//   frame->Show();                             // the page host: Fakes().pageHost
//   FakeView *board = Fakes().pageHost->Add(VIEW_REPORT, STKPTR(0, 0, 3));
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/FrameServices.h"
#include "frame/PlainParts.h"
#include "mainframe/tests/FrameTrace.h"
#include "platform/Message.h"
#include "platform/Window.h"

// ---- The trace ----
inline void Trace(const std::string &entry) { FrameTrace().push_back(entry); }
// Gives market and index as decimal numbers, so instrument 3 of market 1 reads "1:3". The trace
// entries use this form, and expected entries in tests must match it exactly.
inline std::string StkText(const STKPTR &s) { return std::to_string(s.market) + ":" + std::to_string(s.index); }
// Entries of the trace that start with prefix, in order.
inline std::vector<std::string> TraceOf(const std::string &prefix) {
  std::vector<std::string> out;
  for (const auto &e : FrameTrace())
    if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
  return out;
}
// Finds the first entry whose whole text equals the one asked for. When there is none it gives the
// largest size_t, which would sort after every real position, so callers must test for it before
// comparing positions.
inline size_t TraceIndex(const std::string &entry) {
  for (size_t i = 0; i < FrameTrace().size(); ++i)
    if (FrameTrace()[i] == entry) return i;
  return static_cast<size_t>(-1);
}

// Every entry is in the trace, in this order (a gtest failure names the first that is not).
inline ::testing::AssertionResult TraceInOrder(const std::vector<std::string> &entries) {
  // Starting at 0 lets the first entry stand at any position, since no index is below 0.
  size_t last = 0;
  for (const std::string &entry : entries) {
    // The search starts from the front of the trace each time, so an entry recorded more than once
    // is judged by its first occurrence. With the trace A, B, A, asking for B then A finds 1 and
    // then 0 and fails with "A comes too early".
    const size_t at = TraceIndex(entry);
    if (at == static_cast<size_t>(-1)) return ::testing::AssertionFailure() << entry << " is not in the trace";
    // Equal positions pass, so listing the same entry twice asks for no second occurrence. Other
    // entries may lie between the listed ones.
    if (at < last) return ::testing::AssertionFailure() << entry << " comes too early";
    last = at;
  }
  return ::testing::AssertionSuccess();
}

// ---- Windows that record what reaches them ----
struct RecordedWindowMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// One map for the whole process, keyed by window handle. RecordingFrameServices() empties the
// trace and the registry but not this map, so records stay after their window is destroyed.
inline std::map<HWND, std::vector<RecordedWindowMessage>> &WindowRecords() {
  static std::map<HWND, std::vector<RecordedWindowMessage>> records;
  return records;
}
inline LRESULT CALLBACK RecordingPartWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CLOSE and WM_NCMOUSEMOVE lie below WM_USER and so are named separately. These messages end
  // here with 0: were WM_CLOSE passed on, DefWindowProc would destroy the window behind the fake
  // that owns it.
  if (message >= WM_USER || message == WM_CLOSE || message == WM_NCMOUSEMOVE) {
    WindowRecords()[hwnd].push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
inline HWND CreatePartWindow() {
  // A window class name can be registered only once in a process, while many fakes ask for a
  // window, so the first call registers it for all of them.
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    // Fields not set below (icon, cursor, menu, instance) must be null rather than stack leftovers
    // when RegisterClass reads them.
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = RecordingPartWindowProc;
    wc.lpszClassName = "FrameFakePart";
    RegisterClass(&wc);
    registered = true;
  }
  // A top-level window with no parent and no WS_VISIBLE: it stays hidden, and no parent window
  // will destroy it, so the caller has to.
  return CreateWindowEx(0, "FrameFakePart", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}
inline size_t CountRecorded(HWND hwnd, UINT message) {
  size_t n = 0;
  // Each match adds 1, since the comparison converts to 0 or 1. Asking for a handle with no
  // records inserts an empty list and counts 0.
  for (const auto &m : WindowRecords()[hwnd]) n += m.message == message;
  return n;
}

// ---- Views and the page host ----
struct NotifyCall {
  int code;
  STKPTR stk;
  DWORD param;
  LPARAM extra;
};

// One class plays every kind of view; kind decides which of the facets below it admits to. The
// fields are public: a test sets the ones that hold answers and reads the ones that count or
// collect calls. Some calls go to the trace, some only to a counter or list, so check the method
// before expecting a trace entry.
class FakeView : public IView,
                 public IQuoteBoardView,
                 public INewsView,
                 public IChartView,
                 public INotesView,
                 public IF10View {
 public:
  // The number only serves Name() and stays the same for the life of the view, even when the kind
  // or the instrument is replaced.
  FakeView(int number, int16_t kind, STKPTR stk) : number_(number), kind(kind), stk(stk) {}
  ~FakeView() override {
    if (window_) DestroyWindow(window_);
  }
  std::string Name() const { return "view" + std::to_string(number_); }

  int16_t Kind() const override { return kind; }
  bool ShownOnce() const override { return shownOnce; }
  // The window is made on the first request and then kept, so a view nobody asks for a window
  // never creates one, and the destructor has nothing to destroy.
  HWND Window() override {
    if (!window_) window_ = CreatePartWindow();
    return window_;
  }
  STKPTR Instrument() const override { return stk; }
  DWORD BlockNumber() const override { return block; }
  bool IsLinked() const override { return linked; }
  void SetLinked(bool on) override { linked = on; }
  // Kept twice: as values in notices and as text in the trace, where its order against other parts
  // shows. Code 5 for instrument 1:3 with param 0 and extra 7, sent to the first view, reads
  // "view0.Notify 5 1:3 0 7".
  void Notify(int code, const STKPTR &s, DWORD param, LPARAM extra) override {
    notices.push_back({code, s, param, extra});
    Trace(Name() + ".Notify " + std::to_string(code) + " " + StkText(s) + " " + std::to_string(param) + " " +
          std::to_string(extra));
  }
  void Reload() override {
    ++reloads;
    Trace(Name() + ".Reload");
  }
  void OnFirstShow() override {
    ++firstShows;
    Trace(Name() + ".OnFirstShow");
  }
  MVCDATA_12 *ViewData() override { return &viewData; }
  // A fake of the facets the frame's other parts use; the frame's commands are tested on
  // CommandView (CommandFakes.h) and on the real views.
  IViewCommands *Commands() override { return nullptr; }
  // Appends without clearing, so one list can gather the contracts of several views.
  void CollectSubscriptions(EArray<STKMS> *list) override {
    for (const STKMS &e : subscriptions) list->Add(e);
  }
  void ApplyColors() override { ++colourChanges; }

  // The facet getters test kind at each call, so a view changed by ReplaceView() offers the facet
  // of its new kind at once. For a kind none of them names, all five give null.
  IQuoteBoardView *AsQuoteBoard() override { return kind == VIEW_REPORT ? this : nullptr; }
  INewsView *AsNewsView() override { return kind == VIEW_NEWS ? this : nullptr; }
  IChartView *AsChart() override { return kind == VIEW_TREND || kind == VIEW_TECH ? this : nullptr; }
  INotesView *AsNotesView() override { return kind == VIEW_NOTES ? this : nullptr; }
  IF10View *AsF10View() override { return kind == VIEW_F10 ? this : nullptr; }

  // Quote board.
  int SortField() const override { return sortField; }
  void ResortAfterReconnect() override {
    ++resorts;
    Trace(Name() + ".Resort");
  }
  void RepaintGrid() override {
    ++gridRepaints;
    Trace(Name() + ".RepaintGrid");
  }
  // Raises gridRepaints just as RepaintGrid() does; only the trace tells the two apart.
  void SetGridLines(bool on) override {
    gridLines = on;
    ++gridRepaints;
    Trace(Name() + ".SetGridLines " + (on ? "1" : "0"));
  }
  void AddVisibleContracts(EArray<STKMS> *list) override {
    for (const STKMS &e : visibleRows) list->Add(e);
  }
  void OnBlockDeleted(int b) override {
    deletedBlocks.push_back(b);
    Trace(Name() + ".OnBlockDeleted " + std::to_string(b));
  }
  int RowCount() const override { return static_cast<int>(rows.size()); }
  // The row is not checked: it must be from 0 to RowCount() - 1, so a test fills rows first.
  STKPTR RowInstrument(int row) const override { return rows[static_cast<size_t>(row)]; }
  int CurrentRow() const override { return currentRow; }
  HWND GridWindow() override { return nullptr; }
  void AddBlockTab() override { Trace(Name() + ".AddBlockTab"); }
  void CloseBlockTab() override { Trace(Name() + ".CloseBlockTab"); }
  int TabCount() const override { return static_cast<int>(tabs.size()); }
  // Each tab is a pair of block number and caption; the index must be below TabCount().
  int TabBlock(int tab) const override { return tabs[static_cast<size_t>(tab)].first; }
  void SelectTab(int tab) override {
    Trace(Name() + ".SelectTab " + std::to_string(tab));
    selectedTab = tab;
  }
  // The new tab becomes the selected one: with two tabs present, the third is added and
  // selectedTab becomes 2. The text must not be null, as it is copied into a string.
  void AppendTab(int b, const char *text) override {
    tabs.emplace_back(b, text);
    selectedTab = TabCount() - 1;
    Trace(Name() + ".AppendTab " + std::to_string(b) + " " + text);
  }
  // Needs at least one tab, because pop_back on an empty vector is undefined. selectedTab keeps
  // its value here; among these methods only SelectTab() and AppendTab() move it.
  void DropLastTab() override {
    Trace(Name() + ".DropLastTab");
    tabs.pop_back();
  }
  // News view.
  int NewsType() const override { return newsType; }
  void RefreshNewsList() override { ++newsRefreshes; }
  void AddHeadline(const char *line, DWORD id) override { headlines.emplace_back(line, id); }
  // An empty name is reported as null, not as an empty string. The pointer is into shownNewsFile
  // and holds only until that field changes.
  const char *ShownNewsFile() const override { return shownNewsFile.empty() ? nullptr : shownNewsFile.c_str(); }
  void ShowNewsText() override { ++newsTextShows; }
  void NewsBack() override { Trace(Name() + ".NewsBack"); }
  // Charts.
  bool TickMode() const override { return tickMode; }
  void ToggleTickMode() override { tickMode = !tickMode; }
  void RepaintInfoBox() override { ++infoBoxRepaints; }
  void SetZoomLevel(int level) override { zoomLevel = level; }
  void ReloadAll() override { ++reloadAlls; }
  void ViewCommand(int id) override { Trace(Name() + ".ViewCommand " + std::to_string(id)); }
  bool TickListBrowsing() const override { return browsing; }
  // Notes.
  int ListNumber() const override { return listNumber; }
  void LoadNoteList() override { ++noteListLoads; }
  // F10.
  void LoadSection(int flag) override { sections.push_back(flag); }

  int16_t kind;
  STKPTR stk;
  DWORD block = 0;
  // Starts true, so a new view counts as shown already. A test of the first showing sets it to
  // false; OnFirstShow() counts the call but leaves this flag alone.
  bool shownOnce = true;
  bool linked = false;
  std::vector<STKMS> subscriptions;
  std::vector<STKMS> visibleRows;
  int sortField = 0;
  bool gridLines = false;
  int newsType = 0;
  std::string shownNewsFile;
  bool tickMode = false;
  int listNumber = 0;
  std::vector<STKPTR> rows;
  // Starts at 1 while rows starts empty, so at least two rows are needed before
  // RowInstrument(CurrentRow()) may be called.
  int currentRow = 1;
  std::vector<std::pair<int, std::string>> tabs;
  int selectedTab = -1;
  bool browsing = false;

  std::vector<NotifyCall> notices;
  int reloads = 0, colourChanges = 0, resorts = 0, gridRepaints = 0, newsRefreshes = 0, newsTextShows = 0;
  int firstShows = 0;
  MVCDATA_12 viewData{kZeroFilled};
  int infoBoxRepaints = 0, zoomLevel = 0, reloadAlls = 0, noteListLoads = 0;
  std::vector<int> deletedBlocks;
  std::vector<std::pair<std::string, DWORD>> headlines;
  std::vector<int> sections;

 private:
  int number_;
  HWND window_ = nullptr;
};

// Owns its views and plays the page. A test adds views, picks the active and zoomed ones by index,
// and sets what SavePage() and ShowInLinkedViews() answer. Its deletion is traced, so a test can
// check when the page goes relative to the other parts.
class FakePageHost : public IPageHost {
 public:
  FakePageHost() { window_ = CreatePartWindow(); }
  ~FakePageHost() override {
    Trace("page.delete");
    if (window_) DestroyWindow(window_);
  }
  // The view's number is the list size before it is added, so the first is view0 and the second
  // view1, and the number equals its index. The returned pointer stays good as the list grows,
  // because the vector moves only the unique_ptrs, not the views.
  FakeView *Add(int16_t kind, STKPTR stk = STKPTR()) {
    views.push_back(std::make_unique<FakeView>(static_cast<int>(views.size()), kind, stk));
    return views.back().get();
  }

  HWND Window() override { return window_; }
  int ViewCount() override { return static_cast<int>(views.size()); }
  // An index outside the list gives null. That covers the starting value -1 of active and zoomed,
  // which means no such view.
  IView *ViewAt(int index) override { return index >= 0 && index < ViewCount() ? views[index].get() : nullptr; }
  IView *ActiveView() override { return ViewAt(active); }
  IView *ZoomedView() override { return ViewAt(zoomed); }
  // View ids here are plain list indexes. An id such as 0xFFFFFFFF turns into -1 in the cast and
  // finds nothing.
  IView *FindView(DWORD viewId) override { return ViewAt(static_cast<int>(viewId)); }
  const char *PagePath() override { return path.c_str(); }
  // Only recorded: path and views stay as the test set them. A null page name is traced as empty
  // text, so mode 2 then reads "page.SwitchPage  2" with two spaces.
  void SwitchPage(const char *to, int mode) override {
    Trace("page.SwitchPage " + std::string(to ? to : "") + " " + std::to_string(mode));
  }
  bool SavePage(int kind) override {
    Trace("page.SavePage " + std::to_string(kind));
    // Runs after the trace entry, so whatever the hook traces follows the save. It runs even when
    // saveSucceeds is false.
    if (onSave) onSave(kind);
    return saveSucceeds;
  }
  // What a save does besides (a save under a new name writes a page file and reads the page
  // table again).
  std::function<void(int)> onSave;
  bool ShowInLinkedViews(const VIEW_ATTR_12 &, bool zoom) override {
    Trace(std::string("page.ShowInLinkedViews ") + (zoom ? "1" : "0"));
    return linkedTakes;
  }
  // Changes the matching view in place and returns the same pointer, so its number, window and
  // counters carry over and a test's FakeView pointer still refers to it. A view that is not on
  // this page gives null and leaves no trace.
  IView *ReplaceView(IView *view, const VIEW_ATTR_12 &attributes, bool) override {
    for (auto &v : views) {
      if (v.get() != view) continue;
      // The downcast holds because the pointer has just been matched against one of this host's
      // own FakeViews.
      Trace("page.ReplaceView " + static_cast<FakeView *>(view)->Name());
      v->kind = attributes.kind;
      v->stk = attributes.stk;
      return v.get();
    }
    return nullptr;
  }
  void FollowNameTable(int market) override { followedMarkets.push_back(market); }
  void RecreateViewFonts() override { ++fontRecreations; }
  void Repaint() override { ++repaints; }

  std::vector<std::unique_ptr<FakeView>> views;
  std::string path;
  int active = -1;
  int zoomed = -1;
  bool saveSucceeds = true;
  bool linkedTakes = false;
  int fontRecreations = 0, repaints = 0;
  std::vector<int> followedMarkets;  // FollowNameTable's markets, in order

 private:
  HWND window_ = nullptr;
};

// ---- The frame's other parts ----
class RecordingTradingEngine : public PlainTradingEngine {
 public:
  void CheckStopsOnQuote(const STKPTR &stk, const STKREAL *) override { Trace("engine.CheckStopsOnQuote " + StkText(stk)); }
  void OnTradeEvent(WPARAM w, LPARAM l) override {
    Trace("engine.OnTradeEvent " + std::to_string(w) + " " + std::to_string(l));
  }
  // Counted and kept out of the trace, so comparing traces does not depend on how many ticks ran.
  void TradingTick() override { ++ticks; }
  void ClearLoginCheck() override { Trace("engine.ClearLoginCheck"); }
  void GetInvestorAccount(char out[16]) override {
    Trace("engine.GetInvestorAccount");
    // The call still goes to the base after it is recorded, since this override itself writes
    // nothing into the caller's 16 bytes.
    PlainTradingEngine::GetInvestorAccount(out);
  }
  void TradeFinalize() override { Trace("engine.TradeFinalize"); }
  void FreeContractTable() override { Trace("engine.FreeContractTable"); }
  int ticks = 0;
};

// Only the methods overridden here are traced; anything else keeps the behaviour of
// PlainFrameMenus. The overrides record and do not call the base.
class RecordingMenus : public PlainFrameMenus {
 public:
  void UpdateMenuHotKeys() override { Trace("menus.UpdateMenuHotKeys"); }
  void BuildDataMenus() override { Trace("menus.BuildDataMenus"); }
  void BuildSchemeAndZoneMenus() override { Trace("menus.BuildSchemeAndZoneMenus"); }
  void BuildWebMenu() override { Trace("menus.BuildWebMenu"); }
  // The flag comes first here and last in ShowViewTool(): showing group 2 reads
  // "menus.ShowToolGroup 1 2", while hiding tool 2 reads "menus.ShowViewTool 2 0".
  void ShowToolGroup(bool visible, int group) override {
    Trace("menus.ShowToolGroup " + std::to_string(visible ? 1 : 0) + " " + std::to_string(group));
  }
  void ShowViewTool(FrameViewTool tool, bool visible) override {
    Trace("menus.ShowViewTool " + std::to_string(static_cast<int>(tool)) + " " + std::to_string(visible ? 1 : 0));
  }
  void FollowLineToolBox(bool technicalChart) override {
    Trace(std::string("menus.FollowLineToolBox ") + (technicalChart ? "1" : "0"));
  }
  void RebuildUserBlockMenu() override { Trace("menus.RebuildUserBlockMenu"); }
};

class RecordingStrip : public PlainQuoteStrip {
 public:
  void SetBlock(int number, BLOCKINFO *b) override {
    Trace("strip.SetBlock " + std::to_string(number));
    // The one call of this strip that is also passed to the plain strip; the others end at their
    // trace entry.
    PlainQuoteStrip::SetBlock(number, b);
  }
  void ReadSettings() override { Trace("strip.ReadSettings"); }
  void WriteSettings() override { Trace("strip.WriteSettings"); }
  void Layout() override { Trace("strip.Layout"); }
  void Repaint() override { Trace("strip.Repaint"); }
  void RedrawInstrument(const STKPTR &stk) override { Trace("strip.RedrawInstrument " + StkText(stk)); }
  // Answers false for whatever width is offered.
  bool FitColumns(int available) override {
    Trace("strip.FitColumns " + std::to_string(available));
    return false;
  }
};

// Overrides nothing, so it adds no trace entries, and the registry has no slot for it.
class RecordingStatusBar : public PlainStatusBar {};

class RecordingTradingPanel : public PlainTradingPanel {
 public:
  void ReplaceWindowProcs() override { Trace("panel.ReplaceWindowProcs"); }
  void SetupTradeSession(int stage) override { Trace("panel.SetupTradeSession " + std::to_string(stage)); }
  // Recorded and then carried out by the plain panel, unlike the other overrides of this class.
  void FollowTradeButton() override {
    Trace("panel.FollowTradeButton");
    PlainTradingPanel::FollowTradeButton();
  }
  void UpdateOrderPanelQuote(const STKREAL *) override { Trace("panel.UpdateOrderPanelQuote"); }
  // The false answer is fixed, so code under test always takes its path for a panel that did not
  // take the contract.
  bool SetOrderContract(const STKPTR &stk) override {
    Trace("panel.SetOrderContract " + StkText(stk));
    return false;
  }
  void FocusCheck(TControl *) override { Trace("panel.FocusCheck"); }
};

class RecordingAlertWindows : public PlainAlertWindows {
 public:
  void ShowFiredAlerts() override { Trace("alerts.ShowFiredAlerts"); }
  // Answers false, as if there were no visible alarm window to refresh.
  bool RefreshAlarmWinIfVisible() override {
    Trace("alerts.RefreshAlarmWinIfVisible");
    return false;
  }
  void RefreshAlartfmIfVisible() override { Trace("alerts.RefreshAlartfmIfVisible"); }
  void ShowAlertSettings() override { Trace("alerts.ShowAlertSettings"); }
  void CloseAll() override { Trace("alerts.CloseAll"); }
};

class RecordingMessageWindows : public PlainMessageWindows {
 public:
  void ShowSystemMessages() override { Trace("messages.ShowSystemMessages"); }
  void ShowInstantMessages(LPARAM value) override { Trace("messages.ShowInstantMessages " + std::to_string(value)); }
};

class RecordingInfoWindows : public PlainInfoWindows {
 public:
  void BaseIndexArrived(const STKPTR &stk, int section) override {
    Trace("info.BaseIndexArrived " + StkText(stk) + " " + std::to_string(section));
  }
  void BaseTextArrived(const STKPTR &stk, int section) override {
    Trace("info.BaseTextArrived " + StkText(stk) + " " + std::to_string(section));
  }
  void ApplyColors() override { Trace("info.ApplyColors"); }
  void RefreshSecondInstrument() override { Trace("info.RefreshSecondInstrument"); }
};

// The registry holds no pointer to the wizard, so the create and delete entries are how a test
// sees its lifetime.
class RecordingKeyboardWizard : public IKeyboardWizard {
 public:
  RecordingKeyboardWizard() { Trace("wizard.create"); }
  ~RecordingKeyboardWizard() override { Trace("wizard.delete"); }
};

// The login dialog's script: its answer, and whether it logs in first (ConnectInfoClient
// on the GUI thread, then StartRealData on a start-up thread of its own while the dialog's
// modal loop runs, as the real dialog does).
struct LoginScriptData {
  // Returned by ShowModal(), except when connect is set and ConnectInfoClient fails; then the
  // answer is kLoginCancelled.
  int result = kLoginOffline;
  bool connect = false;
  // Passed unchanged to ConnectInfoClient, as is useCached; neither is used unless connect is set.
  int refresh = 1;
  int useCached = 0;
  int connectResult = -1;  // what ConnectInfoClient gave (-1: not called)
};
// Shared by all scripted dialogs and not reset by RecordingFrameServices(); the fixture assigns a
// fresh LoginScriptData before each test.
inline LoginScriptData &LoginScript() {
  static LoginScriptData script;
  return script;
}

// Reads the script when ShowModal() runs, not when the dialog is made, so a test may still change
// it in between.
class ScriptedLogin : public ILoginDialog {
 public:
  ScriptedLogin(IMainFrame &frame, int mode) : frame_(frame), mode_(mode) {}
  void SetOfflineEnabled(bool enabled) override { Trace(std::string("login.SetOfflineEnabled ") + (enabled ? "1" : "0")); }
  void SetCancelCaption(const char *caption) override { Trace(std::string("login.SetCancelCaption ") + caption); }
  int ShowModal() override {
    // The suffix shows whether the frame had marked a modal dialog as open by this moment: mode 1
    // gives "login.ShowModal 1 modal" if it had, "login.ShowModal 1" if not.
    Trace("login.ShowModal " + std::to_string(mode_) + (frame_.ModalDialogOpen() ? " modal" : ""));
    LoginScriptData &script = LoginScript();
    if (!script.connect) return script.result;
    script.connectResult = frame_.ConnectInfoClient(nullptr, mode_, script.refresh, script.useCached);
    // Any result but 0 is a failed connection: no start-up thread is made and the scripted result
    // is not used.
    if (script.connectResult != 0) return kLoginCancelled;
    volatile bool done = false;
    // Fetched on the GUI thread before the start-up thread exists, so that thread only uses the
    // finished value.
    HWND frameWindow = frame_.FrameWindow();
    std::thread startUp([&] {
      frame_.StartRealData(nullptr, mode_);
      // Set before the message is posted: the message wakes the loop, which must then find the
      // flag true. In the other order the loop could wake, see false and wait again.
      done = true;
      PostMessage(frameWindow, WM_NULL, 0, 0);
    });
    // This thread must go on handling messages while the start-up runs. A SendMessage from the
    // other thread to a window of this one returns only once it is handled here, so joining
    // straight away could block both.
    platform::RunModalLoop(&done);
    // The thread uses done and frameWindow by reference, so it must end before this function's
    // locals go. Destroying a thread that was not joined would also terminate the program.
    startUp.join();
    return script.result;
  }

 private:
  IMainFrame &frame_;
  int mode_;
};

// The fakes the factories made last (null before).
struct FakePartsRegistry {
  // These pointers do not own: a part belongs to whoever called its factory. Nothing here sets a
  // pointer back to null when its part is deleted, so use one only while the part lives.
  RecordingTradingEngine *engine = nullptr;
  RecordingMenus *menus = nullptr;
  RecordingStrip *strip = nullptr;
  RecordingTradingPanel *panel = nullptr;
  RecordingAlertWindows *alerts = nullptr;
  RecordingMessageWindows *messages = nullptr;
  RecordingInfoWindows *info = nullptr;
  FakePageHost *pageHost = nullptr;
  std::vector<std::string> openedUrls;
  int columnSchemeSaves = 0;
  int splitterOverlayDeletes = 0;
};
inline FakePartsRegistry &Fakes() {
  static FakePartsRegistry registry;
  return registry;
}

// Every factory a recording fake; the registry and the trace start empty.
inline FrameServices RecordingFrameServices() {
  // A second call forgets the parts made so far and empties the trace, so call it before making
  // the frame, not while one is in use.
  Fakes() = FakePartsRegistry{};
  FrameTrace().clear();
  FrameServices s;
  // Notes the raw pointer in the registry slot and hands the unique_ptr on, so the caller becomes
  // the owner. made is taken by value, which lets the return move it and convert it to the
  // interface type.
  auto make = [](auto *&slot, auto made) {
    slot = made.get();
    return made;
  };
  // make is captured by copy because the factories run after this function has returned. Fakes()
  // is looked up at each call, so the slot names the part made last.
  s.tradingEngine = [make](IMainFrame &) -> std::unique_ptr<ITradingEngine> {
    return make(Fakes().engine, std::make_unique<RecordingTradingEngine>());
  };
  s.menus = [make](IMainFrame &) -> std::unique_ptr<IFrameMenus> {
    return make(Fakes().menus, std::make_unique<RecordingMenus>());
  };
  s.statusBar = [](IMainFrame &) -> std::unique_ptr<IStatusBar> { return std::make_unique<RecordingStatusBar>(); };
  s.quoteStrip = [make](IMainFrame &) -> std::unique_ptr<IQuoteStrip> {
    return make(Fakes().strip, std::make_unique<RecordingStrip>());
  };
  s.tradingPanel = [make](IMainFrame &) -> std::unique_ptr<ITradingPanel> {
    return make(Fakes().panel, std::make_unique<RecordingTradingPanel>());
  };
  s.alertWindows = [make](IMainFrame &) -> std::unique_ptr<IAlertWindows> {
    return make(Fakes().alerts, std::make_unique<RecordingAlertWindows>());
  };
  s.messageWindows = [make](IMainFrame &) -> std::unique_ptr<IMessageWindows> {
    return make(Fakes().messages, std::make_unique<RecordingMessageWindows>());
  };
  s.infoWindows = [make](IMainFrame &) -> std::unique_ptr<IInfoWindows> {
    return make(Fakes().info, std::make_unique<RecordingInfoWindows>());
  };
  s.keyboardWizard = [](IMainFrame &) -> std::unique_ptr<IKeyboardWizard> {
    return std::make_unique<RecordingKeyboardWizard>();
  };
  s.loginDialog = [](IMainFrame &frame, int mode) -> std::unique_ptr<ILoginDialog> {
    return std::make_unique<ScriptedLogin>(frame, mode);
  };
  // Unlike the other factories this one returns a raw pointer, so the receiver has to delete the
  // host. The mode is traced before the host is built; the page name is ignored.
  s.pageHost = [](IMainFrame &, int mode, const char *) -> IPageHost * {
    Trace("page.create " + std::to_string(mode));
    Fakes().pageHost = new FakePageHost;
    return Fakes().pageHost;
  };
  // Only counted, while saving the column schemes is both counted and traced.
  s.deleteSplitterOverlay = [] { ++Fakes().splitterOverlayDeletes; };
  s.saveColumnSchemes = [] {
    Trace("columns.Save");
    ++Fakes().columnSchemeSaves;
  };
  // Keeps the address and reports success without opening anything.
  s.openUrl = [](const std::string &url) {
    Fakes().openedUrls.push_back(url);
    return true;
  };
  return s;
}
