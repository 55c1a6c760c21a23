// The fixture of the page tests with windows: the page installation of PageTest, the
// forms test driver, a stand-in main frame (an MDI frame form that records what the views
// ask of the frame's tools and order entry) and fake views of every kind registered with
// the view factory.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "frame/PlainParts.h"
#include "mainframe/tests/FrameTrace.h"
#include "datacore/TUtilData.h"
#include "forms/Forms.h"
#include "forms/FormsDriver.h"
#include "pages/PageTable.h"
#include "pages/StkList.h"
#include "pages/TChildView.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/TTranspWnd.h"
#include "pages/ViewFactory.h"
#include "pages/tests/PageTestSupport.h"
#include "pages/tests/StandInChildView.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"


class TraceMenus : public PlainFrameMenus {
 public:
  void ShowToolGroup(bool visible, int group) override {
    FrameTrace().push_back("ShowToolGroup " + std::to_string(group) + (visible ? " 1" : " 0"));
  }
  void RebuildPageMenu(int checked) override { FrameTrace().push_back("RebuildPageMenu " + std::to_string(checked)); }
  void MarkPeriod(int code) override { FrameTrace().push_back("MarkPeriod " + std::to_string(code)); }
  void MarkValueAxis(int mode) override { FrameTrace().push_back("MarkValueAxis " + std::to_string(mode)); }
  void ToggleLineButton() override { FrameTrace().push_back("ToggleLineButton"); }
};

class TracePanel : public PlainTradingPanel {
 public:
  bool SetOrderContract(const STKPTR &stk) override {
    FrameTrace().push_back("SetOrderContract " + std::to_string(stk.market) + ":" + std::to_string(stk.index));
    return true;
  }
  bool SetOrderPriceFromChart(const STKPTR &stk, double price, bool buy) override {
    char text[64];
    std::snprintf(text, sizeof text, "SetOrderPriceFromChart %d:%d %.2f %s", stk.market, stk.index, price,
                  buy ? "buy" : "sell");
    FrameTrace().push_back(text);
    return true;
  }
};

// The main frame as the page sees it: an MDI frame form of 806 x 629 client pixels.
class TestFrame final : public IMainFrame {
 public:
  TestFrame() {
    previousMain_ = Application->MainForm();
    form = new TForm(nullptr);
    form->SetName("TestFrame");
    form->SetBorderStyle(bsNone);
    form->SetFormStyle(fsMDIForm);
    form->SetBounds(0, 0, 806, 629);
    Application->SetMainForm(form);
    form->Show();
  }
  ~TestFrame() {
    Application->SetMainForm(previousMain_);
    delete form;
  }
  TCustomForm *Form() override { return form; }
  HWND FrameWindow() override { return form->Handle(); }
  void NotifyViews(int code, const STKPTR &stk, DWORD param, DWORD) override {
    FrameTrace().push_back("NotifyViews " + std::to_string(code) + " " + std::to_string(stk.market) + ":" +
                           std::to_string(stk.index) + " " + std::to_string(param));
  }
  void UpdatePushSubscription(bool) override {}
  int ConnectionState() override { return 0; }
  bool HasMarketRight(int, int) override { return true; }
  bool HasServiceRight(int) override { return true; }
  int ConnectInfoClient(HWND, int, int, int) override { return 0; }
  void StartRealData(HWND, int) override {}
  bool ModalDialogOpen() const override { return modalOpen; }
  void SetModalDialogOpen(bool open) override {
    modalOpen = open;
    FrameTrace().push_back(open ? "ModalDialogOpen 1" : "ModalDialogOpen 0");
  }
  IPageHost *PageHost() override { return nullptr; }
  ITradingPanel *TradingPanel() override { return &panel; }
  ITradingEngine *TradingEngine() override { return nullptr; }
  IQuoteStrip *QuoteStrip() override { return nullptr; }
  IFrameMenus *Menus() override { return &menus; }
  FrameStatus &Status() override { return status; }

  TForm *form = nullptr;
  TraceMenus menus;
  TracePanel panel;
  FrameStatus status;
  bool modalOpen = false;

 private:
  TCustomForm *previousMain_ = nullptr;
};

// A view of any kind: records what the page and the frame call on it.
class PageFakeView : public StandInChildView, public IChartView {
 public:
  PageFakeView(int16_t kind, TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
           const VIEW_ATTR_12 *attributes)
      : StandInChildView(page, node, history, data, attributes) {
    TakeAttributes(kind, attributes);
    if (kind == VIEW_TECH) {
      const int ids[3] = {3, 4, 1};
      SetCommands(ids, 3);
    }
  }
  ~PageFakeView() override { ReleaseStkList(attributes.list); }

  // Code 1 as the charts take it: the instrument, and the record's instrument list (the
  // view's own let go, the record's list fields cleared) unless takesList is off.
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override {
    notices.push_back(code);
    if (code != 1) return;
    attributes.stk = stk, attributes.blockNo = param;
    auto *given = reinterpret_cast<VIEW_ATTR_12 *>(extra);
    if (!given || !takesList) return;
    ReleaseStkList(attributes.list);
    attributes.list = given->list;
    attributes.listPos = given->listPos;
    given->list = 0;
    given->listPos = 0;
  }
  void OnFirstShow() override { ++firstShows; }
  void RedrawFastChangeColumn() override { ++fastChangeRedraws; }
  void ShowArrivedNote(const char *fileName) override { arrivedNotes.push_back(fileName); }
  void OnActivated() override { ++activations; }
  void KeyDown(WORD &key, TShiftState shift) override {
    keyDowns.push_back(key);
    TChildView::KeyDown(key, shift);
  }
  void ChartKey(WORD key, TShiftState shift) override { keys.push_back(key | (shift << 16)); }
  void ShowHistoryDay(DWORD date) override { historyDay = date; }
  IChartView *AsChart() override {
    return attributes.kind == VIEW_TREND || attributes.kind == VIEW_TECH ? this : nullptr;
  }
  bool TickMode() const override { return (attributes.options & kTrendTickMode) != 0; }
  void ToggleTickMode() override {
    attributes.options ^= kTrendTickMode;
    ++toggles;
  }
  IChartState *ChartState() override { return chartState; }
  void RepaintInfoBox() override {}
  void SetZoomLevel(int) override {}
  void ReloadAll() override {}
  void ViewCommand(int) override {}
  bool TickListBrowsing() const override { return false; }

  IChartState *chartState = nullptr;
  bool takesList = true;
  std::vector<int> notices;
  std::vector<DWORD> keys;
  std::vector<WORD> keyDowns;
  int firstShows = 0;
  int fastChangeRedraws = 0;
  std::vector<std::string> arrivedNotes;
  int activations = 0;
  int toggles = 0;
  DWORD historyDay = 0;
};

template <int16_t K>
class FakeKindView : public PageFakeView {
 public:
  FakeKindView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
               const VIEW_ATTR_12 *attributes)
      : PageFakeView(K, page, node, history, data, attributes) {}
};

inline void RegisterFakeViews() {
  ClearViewKinds();
  RegisterViewClass<FakeKindView<VIEW_REPORT>>(VIEW_REPORT);
  RegisterViewClass<FakeKindView<VIEW_TREND>>(VIEW_TREND);
  RegisterViewClass<FakeKindView<VIEW_TECH>>(VIEW_TECH);
  RegisterViewClass<FakeKindView<VIEW_F10>>(VIEW_F10);
  RegisterViewClass<FakeKindView<VIEW_NEWS>>(VIEW_NEWS);
  RegisterViewClass<FakeKindView<VIEW_RANKING>>(VIEW_RANKING);
  RegisterViewClass<FakeKindView<VIEW_NOTES>>(VIEW_NOTES);
}

constexpr COLORREF kTestBack = 0x000000;
constexpr COLORREF kTestFrame = 0x808080;
constexpr COLORREF kTestActive = 0x00FFFF;

class PageGuiTest : public PageTest {
 protected:
  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) pngFolder_ = cwd;
    PageTest::SetUp();
    platform::UseTestClock(1000000, platform::MakeSystemTime(2024, 3, 1, 10, 0, 0));
    platform::ResetInputState();
    platform::MessageBoxScript::Clear();
    platform::PopupMenuScript::Clear();
    forms::ClearModalAnswers();
    Application->Initialize();
    Application->Handle();
    driver_.Pump();
    windowsBefore_ = platform::LiveWindowCount();
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    ColorTable[0] = kTestBack;
    ColorTable[39] = kTestFrame;
    ColorTable[40] = kTestActive;
    FrameTrace().clear();
    RegisterFakeViews();
    frame_ = new TestFrame;
    driver_.Pump();
  }
  void TearDown() override {
    ClosePage();
    DeleteSplitterOverlay();
    delete frame_;
    frame_ = nullptr;
    ClearViewKinds();
    DeleteViewFonts();
    driver_.Pump();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
    EXPECT_EQ(platform::LiveWindowCount(), windowsBefore_) << "a window was left behind";
    EXPECT_EQ(HeldStkListCount(), 0);
    FreeAllStkLists();
    FreePageTable();
    platform::UseRealClock();
    PageTest::TearDown();
  }

  // A page as the frame makes it (mode 1: one empty view).
  TMultiViewMain *OpenPage(int mode = 1, const char *path = "") {
    page_ = NewForm<TMultiViewMain>(*frame_, mode, path);
    driver_.Pump();
    return page_;
  }
  // As the frame closes it: WM_CLOSE, then delete.
  void ClosePage() {
    if (!page_) return;
    SendMessage(page_->Handle(), WM_CLOSE, 0, 0);
    delete page_;
    page_ = nullptr;
    driver_.Pump();
  }

  PageFakeView *View(int index) { return dynamic_cast<PageFakeView *>(page_->views.GetAt(index)); }
  TMultiViewChild *Child(int index) { return page_->views.GetAt(index); }
  void Post(UINT message, TMultiViewChild *view, WPARAM wParam = 0) {
    PostMessage(page_->Handle(), message, wParam, reinterpret_cast<LPARAM>(view));
    driver_.Pump();
  }
  // Posts a kind change (or any page message) for a view; the view now in its pane.
  TMultiViewChild *Change(TMultiViewChild *view, UINT message, WPARAM wParam = 0) {
    TreeNode *node = view->node;
    Post(message, view, wParam);
    return node->view;
  }
  // The frame colour at a page client point.
  COLORREF PageColour(int x, int y) { return static_cast<COLORREF>(driver_.PixelAt(page_, POINT{x, y})); }

  // Pixels where a window's picture differs from the one a repaint of the whole window and
  // its children shows (-1 when the size changed).
  int DifferFromRepaint(TWinControl *control) {
    const platform::Surface shown = driver_.Picture(control);
    RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    driver_.Pump();
    const platform::Surface repainted = driver_.Picture(control);
    if (shown.width != repainted.width || shown.height != repainted.height) return -1;
    int differ = 0;
    for (int y = 0; y < shown.height; ++y) {
      for (int x = 0; x < shown.width; ++x) differ += shown.Pixel(x, y) != repainted.Pixel(x, y);
    }
    return differ;
  }

  // A right click at `at` on a view and the menu item `item` chosen: the modal window it
  // opens is the active window, captioned `caption`, and is closed with the key `close`.
  void ExpectDialogFromMenu(TControl *view, POINT at, const char *item, const char *caption, WORD close) {
    std::string shown = "(none)";
    bool inFront = false;
    driver_.AnswerNextModal([&] {
      TCustomForm *form = driver_.ActiveForm();
      shown = form != nullptr ? form->Caption() : std::string("(none)");
      inFront = form != nullptr && form->HandleAllocated() && GetActiveWindow() == form->Handle();
      driver_.PressKey(close);
    });
    driver_.AnswerPopupMenu(item);
    driver_.RightClick(view, at);
    driver_.Pump();
    EXPECT_EQ(shown, caption) << item;
    EXPECT_TRUE(inFront) << item;
    EXPECT_EQ(forms::PendingModalAnswers(), 0u) << item;
  }

  // Saves a PNG of a window in the folder the tests started in.
  void SavePng(TWinControl *control, const std::string &name) {
    EXPECT_TRUE(driver_.SavePng(control, pngFolder_ + "/" + name));
  }

  forms::FormsDriver driver_;
  std::string pngFolder_ = ".";
  TestFrame *frame_ = nullptr;
  TMultiViewMain *page_ = nullptr;
  size_t windowsBefore_ = 0;
  COLORREF savedColors_[kColorCount] = {};
};
