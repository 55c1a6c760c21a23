// Recording fakes of the facets the frame's commands and key routing use: a view with
// IViewCommands (its attribute record, history, list, tabs, rows; every call traced), a
// frame with IFrameHandlers (every handler traced), and a page host whose ReplaceView
// makes such views and takes the attribute record whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "mainframe/TMFrame.h"
#include "mainframe/tests/FrameFakes.h"
#include "pages/StkList.h"

// A window that records every message (keys too), for the grid of a board.
inline LRESULT CALLBACK AllRecordingWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if ((message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_LBUTTONDOWN)
    WindowRecords()[hwnd].push_back({message, wParam, lParam});
  return RecordingPartWindowProc(hwnd, message, wParam, lParam);
}
inline HWND CreateKeyRecordingWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = AllRecordingWindowProc;
    wc.lpszClassName = "FrameFakeKeys";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "FrameFakeKeys", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

class CommandView : public FakeView, public IViewCommands, public ITechChartView, public IRankingBoardView {
 public:
  CommandView(int number, int16_t kind, STKPTR stk) : FakeView(number, kind, stk), attributes(kZeroFilled) {
    attributes.kind = kind;
    attributes.stk = stk;
  }
  ~CommandView() override {
    if (heldList) ReleaseStkList(heldList);
    if (grid_) DestroyWindow(grid_);
    if (window_) DestroyWindow(window_);
  }

  IViewCommands *Commands() override { return this; }
  ITechChartView *AsTechChart() override { return kind == VIEW_TECH ? this : nullptr; }
  IRankingBoardView *AsRankingBoard() override { return kind == VIEW_RANKING ? this : nullptr; }

  // Code 1 shows the instrument (and block), as a view does; with an attribute record it
  // takes the record and its list (whose holder count was raised for it). The trace shows
  // extra as 1 for a record.
  void Notify(int code, const STKPTR &s, DWORD param, LPARAM extra) override {
    const auto *a = code == kNotifyLinked ? reinterpret_cast<const VIEW_ATTR_12 *>(extra) : nullptr;
    FakeView::Notify(code, s, param, a ? 1 : extra);
    if (code != kNotifyLinked) return;
    stk = s;
    block = param;
    if (a) {
      if (heldList) ReleaseStkList(heldList);
      heldList = a->list;
      attributes = *a;
    }
  }
  void MakeActive() override {
    Trace(Name() + ".MakeActive");
    if (host) host->active = index;
  }
  VIEW_ATTR_12 &Attributes() override { return attributes; }
  VIEW_ATTR_12 *LatestHistoryEntry(int16_t k) override {
    for (auto it = history.rbegin(); it != history.rend(); ++it)
      if (it->kind == k) return &*it;
    return nullptr;
  }
  DWORD ListHandle() const override { return heldList; }
  int32_t ListPosition() const override { return attributes.listPos; }
  bool CurrentRowInstrument(STKPTR *out) const override {
    if (!rankingRow) return false;
    *out = rankingStk;
    return true;
  }
  HWND CommandStripWindow() override { return hasStrip ? Window() : nullptr; }
  // The view's window records keys too.
  HWND Window() override {
    if (!window_) window_ = CreateKeyRecordingWindow();
    return window_;
  }
  HWND GridWindow() override {
    if (!grid_) grid_ = CreateKeyRecordingWindow();
    return grid_;
  }
  void ChangePeriod(int period) override {
    Trace(Name() + ".ChangePeriod " + std::to_string(period));
    attributes.period = static_cast<BYTE>(period);
  }
  void SetPaneIndicator(const char *formula) override { Trace(Name() + ".SetPaneIndicator " + formula); }
  int ExRightsMode() const override { return exRights; }
  void SetExRights(int mode) override {
    Trace(Name() + ".SetExRights " + std::to_string(mode));
    exRights = mode;
  }
  bool FirstOverlay(bool *hasFormula, int *mode) const override {
    if (!overlaid) return false;
    *hasFormula = overlayFormula;
    *mode = overlayMode;
    return true;
  }
  bool AxisInverted() const override { return axisInverted; }
  bool SubChartInverted() const override { return subChartInverted; }
  void ChartMenuCommand(int id) override { Trace(Name() + ".ChartMenuCommand " + std::to_string(id)); }
  void Print() override { Trace(Name() + ".Print"); }
  void AddToUserBlock(int b) override { Trace(Name() + ".AddToUserBlock " + std::to_string(b)); }
  void UpdateHotKeyCaptions() override { Trace(Name() + ".UpdateHotKeyCaptions"); }
  void RunMenuCommand(ViewMenuCommand c, int arg) override {
    Trace(Name() + ".RunMenuCommand " + std::to_string(static_cast<int>(c)) + " " + std::to_string(arg));
  }

  FakePageHost *host = nullptr;
  int index = 0;
  VIEW_ATTR_12 attributes;
  std::vector<VIEW_ATTR_12> history;
  DWORD heldList = 0;
  bool rankingRow = true;
  STKPTR rankingStk;
  bool hasStrip = true;
  int exRights = 0;
  bool overlaid = false;  // a first overlaid instrument
  bool overlayFormula = false;
  int overlayMode = 0;
  bool axisInverted = false;
  bool subChartInverted = false;

 private:
  HWND grid_ = nullptr;
  HWND window_ = nullptr;
};

// A page whose ReplaceView puts a new CommandView made from the attributes (taking their
// list) in the old view's place.
class CommandPageHost : public FakePageHost {
 public:
  // Runs on every view ReplaceView makes (a test's defaults of the new view).
  std::function<void(CommandView &)> onMake;
  CommandView *AddView(int16_t kind, STKPTR stk = STKPTR()) {
    auto view = std::make_unique<CommandView>(static_cast<int>(views.size()), kind, stk);
    view->host = this;
    view->index = static_cast<int>(views.size());
    CommandView *v = view.get();
    views.push_back(std::move(view));
    return v;
  }
  CommandView *At(int i) { return static_cast<CommandView *>(views[static_cast<size_t>(i)].get()); }
  IView *ReplaceView(IView *view, const VIEW_ATTR_12 &a, bool) override {
    for (size_t i = 0; i < views.size(); ++i) {
      if (views[i].get() != view) continue;
      Trace("page.ReplaceView " + static_cast<FakeView *>(view)->Name() + " " + std::to_string(a.kind));
      auto made = std::make_unique<CommandView>(static_cast<int>(i), a.kind, a.stk);
      made->host = this;
      made->index = static_cast<int>(i);
      made->attributes = a;
      // The new view takes over the old one's view data, as a page hands it on.
      std::memcpy(made->viewData.Bytes(), static_cast<FakeView *>(view)->viewData.Bytes(), sizeof made->viewData);
      if (onMake) onMake(*made);
      made->tickMode = a.kind == VIEW_TREND && (a.options & kTrendTickMode) != 0;
      if (a.list) {
        HoldStkList(a.list);
        made->heldList = a.list;
      }
      views[i] = std::move(made);
      return views[i].get();
    }
    return nullptr;
  }
};

// A frame whose menu and tool-button handlers are traced.
class HandlerFrame : public TMFrame {
 public:
  using TMFrame::TMFrame;
  void N55Click(TObject *) override { Trace("frame.N55Click"); }
  void MenuItem95Click(TObject *) override {
    Trace("frame.MenuItem95Click");
    Menus()->SetChecked(FrameMenuFlag::FullScreen, !Menus()->Checked(FrameMenuFlag::FullScreen));
  }
  void ToolButton23Click(TObject *) override { Trace("frame.ToolButton23Click"); }
  void ToolButton9Click(TObject *) override { Trace("frame.ToolButton9Click"); }
  void ToolButton22Click(TObject *) override { Trace("frame.ToolButton22Click"); }
  void MenuItem109Click(TObject *) override { Trace("frame.MenuItem109Click"); }
  void S1Click(TObject *) override { Trace("frame.S1Click"); }
  void Y1Click(TObject *) override { Trace("frame.Y1Click"); }
  void OpenPageClick(TObject *, int page) override { Trace("frame.OpenPageClick " + std::to_string(page)); }
  void N37Click(TObject *) override {
    Trace("frame.N37Click");
    if (ITradingPanel *p = TradingPanel()) {
      p->SetTradeButtonDown(!p->TradeButtonDown());
      p->FollowTradeButton();
    }
  }
  void OnTradeMinimizeClick(TObject *) override {
    Trace("frame.OnTradeMinimizeClick");
    if (ITradingPanel *p = TradingPanel()) {
      p->SetTradeButtonDown(false);
      p->FollowTradeButton();
    }
  }
};

// Services whose page host is a CommandPageHost (Fakes().pageHost points at it too).
inline CommandPageHost *&CommandHost() {
  static CommandPageHost *host = nullptr;
  return host;
}
inline FrameServices CommandFrameServices() {
  FrameServices s = RecordingFrameServices();
  CommandHost() = nullptr;
  s.pageHost = [](IMainFrame &, int mode, const char *) -> IPageHost * {
    Trace("page.create " + std::to_string(mode));
    CommandHost() = new CommandPageHost;
    Fakes().pageHost = CommandHost();
    return CommandHost();
  };
  return s;
}
