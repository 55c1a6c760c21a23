// The frame's view commands against recording views: zoom, the chart buttons and items,
// notes, back, the chart's own functions, the drawing tools with their box and the formula
// manager holding the store's lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formulaui/IndicatorMenu.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/CommandFrameSupport.h"
#include "pages/StkList.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"

namespace {

// A drawing-tool box that records its buttons; its form is a plain form of the frame.
class RecordingLineToolBox : public ILineToolBox {
 public:
  explicit RecordingLineToolBox(TCustomForm *owner) {
    form_ = NewForm<TForm>(owner);
    form_->SetBounds(0, 0, 60, 300);
    alive_ = form_->AliveToken();
  }
  // The frame frees the form when it closes.
  TCustomForm *Form() override { return alive_.expired() ? nullptr : form_; }
  void SetButtonDown(int tool, bool down) override {
    Trace("box.SetButtonDown " + std::to_string(tool) + " " + (down ? "1" : "0"));
  }
  void ReleaseButton() override { Trace("box.ReleaseButton"); }

 private:
  TForm *form_;
  std::weak_ptr<void> alive_;
};

class ViewCommandsTest : public CommandFrameTest {
 protected:
  void Customise(FrameServices &s) override {
    s.menus = MakeFrameMenus;
    s.lineToolBox = [this](IMainFrame &f) -> std::unique_ptr<ILineToolBox> {
      ++boxesMade;
      return std::make_unique<RecordingLineToolBox>(f.Form());
    };
  }
  void SetUp() override {
    CommandFrameTest::SetUp();
    liveLists_ = LiveStkListCount();
  }
  void TearDown() override {
    if (host) host->views.clear();
    EXPECT_EQ(LiveStkListCount(), liveLists_) << "an instrument list was left behind";
    CommandFrameTest::TearDown();
  }
  TFrameMenus *Menus() { return static_cast<TFrameMenus *>(frame->Menus()); }
  CommandView *Active(int16_t kind, STKPTR stk = STKPTR(0, 0, 3)) {
    CommandView *v = host->AddView(kind, stk);
    host->active = v->index;
    return v;
  }
  void Choose(const std::string &path) {
    TMenuItem *item = frame->MainMenu1->FindPath(path);
    ASSERT_NE(item, nullptr) << path;
    ASSERT_TRUE(driver.ChooseMenu(frame, item->Command())) << path;
    driver.Pump();
  }
  bool Traced(const std::string &entry) {
    const auto &t = FrameTrace();
    return std::find(t.begin(), t.end(), entry) != t.end();
  }
  void ClickButton(const char *name) {
    auto *b = dynamic_cast<TControl *>(frame->FindComponent(name));
    ASSERT_NE(b, nullptr) << name;
    driver.Click(b);
    driver.Pump();
  }

  int boxesMade = 0;
  int liveLists_ = 0;
};

// The items of "变换周期(&C)" carry the charts' period codes: choosing one switches the
// active chart to that period, and the chart's period marks the item of its code alone.
TEST_F(ViewCommandsTest, PeriodItemsCarryTheChartsCodesAndTheChartsPeriodMarksOne) {
  TMenuItem *periods = frame->MainMenu1->FindPath("图表/变换周期(&C)");
  ASSERT_NE(periods, nullptr);
  ASSERT_EQ(periods->Count(), 14);
  // The captions may carry the hot keys' texts after the period's name.
  auto item = [&](const std::string &name) -> TMenuItem * {
    for (int i = 0; i < periods->Count(); ++i) {
      const std::string caption = periods->Items(i)->Caption;
      if (caption == name || caption.rfind(name + " ", 0) == 0) return periods->Items(i);
    }
    return nullptr;
  };
  const struct {
    const char *caption;
    int code;
  } items[] = {{"日线", 8}, {"周线", 9}, {"季线", 11}, {"任意天", 12}, {"1分钟", 1},
               {"5分钟", 4}, {"120分钟", 13}, {"240分钟", 14}, {"任意分", 3}};
  CommandView *tech = Active(VIEW_TECH);
  for (const auto &c : items) {
    SCOPED_TRACE(c.caption);
    TMenuItem *i = item(c.caption);
    ASSERT_NE(i, nullptr);
    FrameTrace().clear();
    ASSERT_TRUE(driver.ChooseMenu(frame, i->Command()));
    driver.Pump();
    EXPECT_TRUE(Traced(tech->Name() + ".ChangePeriod " + std::to_string(c.code)));
  }
  auto checked = [&] {
    std::vector<TMenuItem *> out;
    for (int i = 0; i < periods->Count(); ++i)
      if (periods->Items(i)->Checked) out.push_back(periods->Items(i));
    return out;
  };
  frame->Menus()->MarkPeriod(9);
  EXPECT_EQ(checked(), std::vector<TMenuItem *>{item("周线")});
  frame->Menus()->MarkPeriod(4);
  EXPECT_EQ(checked(), std::vector<TMenuItem *>{item("5分钟")});
  // Codes outside 1..14 leave the mark where it is.
  for (int code : {0, 15, -1}) {
    frame->Menus()->MarkPeriod(code);
    EXPECT_EQ(checked(), std::vector<TMenuItem *>{item("5分钟")}) << code;
  }
}

TEST_F(ViewCommandsTest, ZoomSendsTheStepToBoardsAndArrowKeysToTrendCharts) {
  struct Case {
    const char *button;
    int16_t kind;
    DWORD step;  // the Notify parameter; 0 where a key is expected
    UINT key;
  };
  const Case cases[] = {
      {"ToolButton7", VIEW_REPORT, static_cast<DWORD>(-1), 0},
      {"ToolButton6", VIEW_REPORT, 1, 0},
      {"ToolButton6", VIEW_TECH, 1, 0},
      {"ToolButton7", VIEW_TREND, 0, VK_DOWN},
      {"ToolButton6", VIEW_TREND, 0, VK_UP},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.button) + " kind " + std::to_string(c.kind));
    CommandView *view = Active(c.kind);
    HWND w = view->Window();
    ShowWindow(w, SW_SHOW);
    SetFocus(w);
    driver.Pump();
    ASSERT_EQ(GetFocus(), w);
    // The handler of the button (a click would activate the frame, whose window does not
    // hold this stand-in view).
    auto *button = dynamic_cast<TControl *>(frame->FindComponent(c.button));
    ASSERT_NE(button, nullptr);
    button->OnClick(button);
    driver.Pump();
    if (c.key == 0) {
      ASSERT_EQ(view->notices.size(), 1u);
      EXPECT_EQ(view->notices[0].code, 15);
      EXPECT_EQ(view->notices[0].param, c.step);
      EXPECT_EQ(CountRecorded(w, WM_KEYDOWN), 0u);
    } else {
      EXPECT_TRUE(view->notices.empty());
      ASSERT_EQ(CountRecorded(w, WM_KEYDOWN), 1u);
      EXPECT_EQ(WindowRecords()[w].back().wParam, c.key);
    }
  }
}

TEST_F(ViewCommandsTest, TrendButtonActsOnlyFromChartsBoardsAndF10) {
  for (int16_t kind : {VIEW_NEWS, VIEW_TREND, VIEW_NOTES}) {
    Active(kind);
    FrameTrace().clear();
    ClickButton("ToolButton2");
    EXPECT_FALSE(Traced("page.ReplaceView view" + std::to_string(host->active) + " " + std::to_string(VIEW_TREND)))
        << kind;
  }
  // From a board: a trend chart that pages through the board's rows, at the current row.
  CommandView *board = Active(VIEW_REPORT, STKPTR(0, 0, 7));
  board->rows = {STKPTR(0, 0, 5), STKPTR(0, 0, 7), STKPTR(1, 0, 2)};
  board->currentRow = 2;
  const int at = board->index;
  ClickButton("ToolButton2");
  CommandView *chart = host->At(at);
  ASSERT_EQ(chart->Kind(), VIEW_TREND);
  EXPECT_EQ(chart->attributes.stk, STKPTR(0, 0, 7));
  STKLIST *list = StkListOf(chart->heldList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3u);
  EXPECT_EQ(list->entries[2], STKPTR(1, 0, 2));
  EXPECT_EQ(chart->attributes.listPos, 1);
}

TEST_F(ViewCommandsTest, ChartButtonsShowALinkedChartWithoutActivatingItAndAlignItsTicks) {
  frame->Menus()->SetChecked(FrameMenuFlag::TickFirst, true);
  CommandView *trend = host->AddView(VIEW_TREND, STKPTR(0, 0, 1));
  trend->linked = true;
  trend->tickMode = false;
  CommandView *tech = Active(VIEW_TECH, STKPTR(0, 0, 9));
  ClickButton("ToolButton2");
  EXPECT_EQ(host->active, tech->index);
  EXPECT_EQ(trend->stk, STKPTR(0, 0, 9));
  EXPECT_TRUE(trend->tickMode) << "闪电图优先 checked: minutes switch to ticks";
  EXPECT_FALSE(Traced("page.ReplaceView view" + std::to_string(tech->index) + " " + std::to_string(VIEW_TREND)));

  // "K 线图(&K)" with a technical chart active does nothing; from the trend chart it shows
  // the linked technical chart without an attribute record.
  FrameTrace().clear();
  Choose("图表/K 线图(&K)");
  EXPECT_TRUE(FrameTrace().empty());
  tech->linked = true;
  host->active = trend->index;
  Choose("图表/K 线图(&K)");
  ASSERT_FALSE(tech->notices.empty());
  EXPECT_EQ(tech->notices.back().code, 1);
  EXPECT_EQ(tech->notices.back().extra, 0);
  EXPECT_EQ(host->active, trend->index);
}

TEST_F(ViewCommandsTest, TickAndMinuteItemsBringUpATrendChartInThatMode) {
  // 闪电图 from a board: a new trend chart, in ticks.
  CommandView *board = Active(VIEW_REPORT);
  const int at = board->index;
  Choose("图表/闪电图(&T)");
  CommandView *chart = host->At(at);
  ASSERT_EQ(chart->Kind(), VIEW_TREND);
  EXPECT_TRUE(chart->tickMode);
  // 闪电图 again with the chart in ticks changes nothing; 分时图 switches it to minutes.
  Choose("图表/闪电图(&T)");
  EXPECT_TRUE(chart->tickMode);
  Choose("图表/分时图(&M)");
  EXPECT_FALSE(chart->tickMode);
}

TEST_F(ViewCommandsTest, NotesItemsFindOrMakeTheNotesView) {
  const int at = Active(VIEW_REPORT)->index;
  Choose("新闻/深证信息");
  CommandView *notes = host->At(at);
  ASSERT_EQ(notes->Kind(), VIEW_NOTES);
  EXPECT_EQ(notes->attributes.blockNo, 2u);
  // Found: made active and told list 0.
  host->AddView(VIEW_REPORT);
  host->active = 1;
  Choose("新闻/上证信息");
  EXPECT_EQ(host->active, notes->index);
  ASSERT_FALSE(notes->notices.empty());
  EXPECT_EQ(notes->notices.back().param, 0u);
}

TEST_F(ViewCommandsTest, BackPostsEscToTheFocusedControlInsideTheView) {
  CommandView *view = Active(VIEW_TECH);
  HWND w = view->Window();
  ClickButton("ToolButton1");
  ASSERT_EQ(CountRecorded(w, WM_KEYDOWN), 1u);
  EXPECT_EQ(WindowRecords()[w].back().wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(WindowRecords()[w].back().lParam, 0);
}

TEST_F(ViewCommandsTest, ChartFunctionsGoOnlyToATechnicalChart) {
  struct Case {
    const char *path;
    std::string call;
  };
  const Case cases[] = {
      {"分析/商品叠加", "ChartMenuCommand 67"},
      {"分析/套利分析", "ChartMenuCommand 68"},
      {"分析/坐标反转(&E)/启用", "ChartMenuCommand 73"},
      {"分析/叠加坐标(&D)/绝对坐标(&A)", "RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::OverlayAxis)) + " 1"},
      {"分析/对数坐标(&L)", "RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::ValueAxis)) + " 2"},
      {"分析/除权状态(&W)/后复权", "SetExRights 2"},
      {"分析/除权状态(&W)/不除权(&R)", "SetExRights 0"},
      {"分析/指标参数(&P)", "RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::IndicatorParams)) + " 0"},
      {"分析/参考线(&R)", "RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::ReferenceLines)) + " 0"},
  };
  frame->Menus()->ShowToolGroup(true, 0);
  CommandView *board = Active(VIEW_REPORT);
  CommandView *tech = host->AddView(VIEW_TECH);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    host->active = board->index;
    FrameTrace().clear();
    Choose(c.path);
    EXPECT_TRUE(FrameTrace().empty());
    host->active = tech->index;
    Choose(c.path);
    EXPECT_TRUE(Traced(tech->Name() + "." + c.call));
  }
}

// Items that act on whatever view is active: 打印 prints it, 信息地雷 sends it the
// information-mine notice; 报价画面 brings up the own-instruments board unless a board is
// active already.
TEST_F(ViewCommandsTest, PrintInformationMineAndBoardItemsReachTheActiveView) {
  for (int16_t kind : {VIEW_REPORT, VIEW_TECH, VIEW_NEWS}) {
    SCOPED_TRACE(kind);
    CommandView *view = Active(kind);
    FrameTrace().clear();
    Choose("系统/打印(&P)");
    EXPECT_TRUE(Traced(view->Name() + ".Print"));
    view->notices.clear();
    Choose("新闻/信息地雷");
    ASSERT_EQ(view->notices.size(), 1u);
    EXPECT_EQ(view->notices[0].code, 20);
    EXPECT_TRUE(view->notices[0].stk.market == 0 && view->notices[0].stk.category == 0 &&
                view->notices[0].stk.index == 0);
    EXPECT_EQ(view->notices[0].param, 0u);
    EXPECT_EQ(view->notices[0].extra, 0);
  }
  // 报价画面 with a board active: nothing; with a chart active: the board shows the user's
  // block (the active chart is replaced by a board, there being none on the page).
  host->views.clear();
  CommandView *board = Active(VIEW_REPORT);
  FrameTrace().clear();
  Choose("图表/报价画面(&P)");
  EXPECT_FALSE(std::any_of(FrameTrace().begin(), FrameTrace().end(),
                           [](const std::string &t) { return t.rfind("page.ReplaceView", 0) == 0; }));
  EXPECT_TRUE(board->notices.empty());
  host->views.clear();
  const std::string chart = Active(VIEW_TREND)->Name();  // the page replaces the view object
  FrameTrace().clear();
  Choose("图表/报价画面(&P)");
  EXPECT_TRUE(Traced("page.ReplaceView " + chart + " " + std::to_string(VIEW_REPORT)));
}

// "选择指标(&I)" lists the formula store as it is each time "分析" opens (one submenu per
// group, no leftovers of the opening before); a chosen indicator goes into the active
// technical chart by its name and nowhere else.
TEST_F(ViewCommandsTest, IndicatorItemsListTheStoreAtEachOpeningAndGoOnlyToATechnicalChart) {
  struct Formula {
    const char *group, *name, *description;
  };
  const Formula formulas[] = {{"测试趋向", "MACD", "平滑异同移动平均线"},
                              {"测试趋向", "DMI", "趋向指标"},
                              {"测试超买", "KDJ", "随机指标"}};
  std::vector<CNrIndexGroup *> added;
  for (const Formula &f : formulas) {
    CNrIndexGroup *g = FormulaStore.FindGroup(f.group);
    if (!g) {
      g = new CNrIndexGroup(f.group);
      FormulaStore.AddGroup(g);
      added.push_back(g);
    }
    auto *x = new CNrIndex;
    std::snprintf(x->name, sizeof x->name, "%s", f.name);
    std::snprintf(x->description, sizeof x->description, "%s", f.description);
    g->Add(x);
  }
  struct StoreCleanup {
    std::vector<CNrIndexGroup *> &groups;
    ~StoreCleanup() {
      for (CNrIndexGroup *g : groups) {
        FormulaStore.RemoveGroup(g);
        g->next = nullptr;
        delete g;
      }
    }
  } cleanup{added};

  frame->Menus()->ShowToolGroup(true, 0);
  TMenuItem *indicators = frame->MainMenu1->FindPath("分析/选择指标(&I)");
  ASSERT_NE(indicators, nullptr);
  TMenuItem *analysis = frame->MainMenu1->FindPath("分析");
  for (int opening = 0; opening < 2; ++opening) {
    analysis->Click();  // the menu bar runs it before it shows the submenu
    int groups = 0;
    for (const CNrIndexGroup *g = FormulaStore.groups; g; g = g->next) ++groups;
    ASSERT_EQ(indicators->Count(), groups) << "opening " << opening;
  }
  for (const Formula &f : formulas) {
    TMenuItem *group = indicators->Find(f.group);
    ASSERT_NE(group, nullptr) << f.group;
    const CNrIndex *stored = FormulaStore.FindFormula(f.name);
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(group->Find(IndicatorItemCaption(*stored)), nullptr) << f.name;
  }

  Active(VIEW_REPORT);
  CommandView *tech = host->AddView(VIEW_TECH);
  const std::string path = std::string("分析/选择指标(&I)/测试超买/") + IndicatorItemCaption(*FormulaStore.FindFormula("KDJ"));
  FrameTrace().clear();
  analysis->Click();
  Choose(path);
  EXPECT_TRUE(FrameTrace().empty());
  host->active = tech->index;
  analysis->Click();
  Choose(path);
  EXPECT_TRUE(Traced(tech->Name() + ".SetPaneIndicator KDJ"));
}

// 全部删除 deletes the lines of the chart it asked about: a chart that shows another
// instrument by the answer (a linked chart's notice taken while the question was up), or
// another chart made active meanwhile, loses nothing.
TEST_F(ViewCommandsTest, DeletingAllLinesActsOnTheChartItAskedAbout) {
  CommandView *tech = Active(VIEW_TECH);
  CommandView *other = host->AddView(VIEW_TECH, STKPTR(0, 0, 5));
  const std::string deleteAll = ".RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::DeleteAllLines)) + " 0";
  struct Case {
    const char *name;
    std::function<void()> meanwhile;
    bool deleted;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, true},
      {"the chart moved to another instrument", [&] { tech->stk = STKPTR(0, 0, 4); }, false},
      {"another chart made active", [&] { host->active = other->index; }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    tech->stk = STKPTR(0, 0, 3);
    host->active = tech->index;
    FrameTrace().clear();
    platform::MessageBoxScript::Answer answer;
    answer.result = IDYES;
    answer.onShow = c.meanwhile;
    platform::MessageBoxScript::Queue(answer);
    Choose("分析/画线工具/全部删除");
    EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "删除所有的自画线吗？  ");
    EXPECT_EQ(Traced(tech->Name() + deleteAll), c.deleted);
    EXPECT_FALSE(Traced(other->Name() + deleteAll));
  }
}

TEST_F(ViewCommandsTest, DrawingToolsNeedATechnicalChartAndKeepTheirBox) {
  // With a board active a tool shows no box and chooses nothing.
  Active(VIEW_REPORT);
  Menus()->LineClick(frame->MainMenu1->FindPath("分析/画线工具/平行线"));
  EXPECT_EQ(boxesMade, 0);
  EXPECT_EQ(frame->currentDrawingTool, -1);

  CommandView *tech = Active(VIEW_TECH);
  TMenuItem *parallel = frame->MainMenu1->FindPath("分析/画线工具/平行线");
  Menus()->LineClick(parallel);
  ASSERT_EQ(boxesMade, 1);
  TCustomForm *box = Menus()->LineToolBox()->Form();
  EXPECT_TRUE(frame->LineBtn->Down());
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(GetParent(box->Handle()), frame->Handle());
  EXPECT_TRUE(GetWindowLongPtr(box->Handle(), GWL_STYLE) & WS_CHILD);
  EXPECT_EQ(box->Left(), frame->Width() - 204);
  EXPECT_EQ(box->Top(), 52);
  EXPECT_EQ(box->Width(), 83);
  // The frame keeps the box at its right edge when it is resized.
  EXPECT_EQ(frame->lineToolBox, box);
  frame->SetWidth(frame->Width() - 40);
  driver.Pump();
  EXPECT_EQ(box->Left(), frame->Width() - 204);
  EXPECT_EQ(frame->currentDrawingTool, 3);
  EXPECT_TRUE(Traced("box.SetButtonDown 3 1"));
  EXPECT_TRUE(Traced(tech->Name() + ".RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::LineToolCheck)) + " 1"));
  // The same tool again stays chosen.
  FrameTrace().clear();
  Menus()->LineClick(parallel);
  EXPECT_EQ(frame->currentDrawingTool, 3);
  EXPECT_TRUE(TraceInOrder({"box.SetButtonDown 3 0", "box.SetButtonDown 3 1"}));

  // 全部删除 answered No deletes nothing and leaves the tool's button released.
  FrameTrace().clear();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  Menus()->LineClick(frame->MainMenu1->FindPath("分析/画线工具/全部删除"));
  ASSERT_FALSE(platform::MessageBoxScript::Records().empty());
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text, "删除所有的自画线吗？  ");
  EXPECT_EQ(platform::MessageBoxScript::Records().back().caption, "确认");
  const std::string deleteAll = tech->Name() + ".RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::DeleteAllLines)) + " 0";
  EXPECT_FALSE(Traced(deleteAll));
  EXPECT_TRUE(Traced("box.SetButtonDown 3 0"));
  EXPECT_EQ(frame->currentDrawingTool, 3);
  platform::MessageBoxScript::QueueAnswer(IDYES);
  Menus()->LineClick(frame->MainMenu1->FindPath("分析/画线工具/全部删除"));
  EXPECT_TRUE(Traced(deleteAll));

  // The button up hides the box and releases its button; 螺历 toggles its check.
  FrameTrace().clear();
  frame->LineBtn->SetDown(false);
  frame->LineBtn->OnClick(frame->LineBtn);
  EXPECT_FALSE(box->Visible());
  EXPECT_TRUE(Traced("box.ReleaseButton"));
  TMenuItem *spiral = frame->MainMenu1->FindPath("分析/画线工具/螺历");
  Menus()->Line28Click(spiral);
  EXPECT_TRUE(spiral->Checked);
  EXPECT_TRUE(box->Visible());
  EXPECT_TRUE(Traced("box.SetButtonDown 28 1"));
  EXPECT_TRUE(Traced(tech->Name() + ".RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::SpiralCalendar)) + " 1"));
  EXPECT_EQ(boxesMade, 1);
}

// The formula store's lock as another thread sees it.
struct StoreLockPeek : ECriticalSection {
  static CRITICAL_SECTION *Of(ECriticalSection &lock) { return &static_cast<StoreLockPeek &>(lock).m_cs; }
};

TEST_F(ViewCommandsTest, FormulaManagerHoldsTheStoreLockWhileOpen) {
  frame->Menus()->ShowToolGroup(true, 0);
  bool otherThreadGotIt = true;
  bool modalFlag = false;
  driver.AnswerNextModal([&] {
    TCustomForm *form = driver.ActiveForm();
    ASSERT_NE(form, nullptr);
    modalFlag = frame->ModalDialogOpen();
    std::thread saver([&] {
      otherThreadGotIt = TryEnterCriticalSection(StoreLockPeek::Of(FormulaStore.lock)) != 0;
      if (otherThreadGotIt) LeaveCriticalSection(StoreLockPeek::Of(FormulaStore.lock));
    });
    saver.join();
    form->SetModalResult(mrCancel);
  });
  Choose("分析/指标管理");
  EXPECT_TRUE(modalFlag);
  EXPECT_FALSE(otherThreadGotIt) << "the saver could write while the manager was open";
  EXPECT_FALSE(frame->ModalDialogOpen());
  // Afterwards the lock is free again.
  bool freeAfter = false;
  std::thread later([&] {
    freeAfter = TryEnterCriticalSection(StoreLockPeek::Of(FormulaStore.lock)) != 0;
    if (freeAfter) LeaveCriticalSection(StoreLockPeek::Of(FormulaStore.lock));
  });
  later.join();
  EXPECT_TRUE(freeAfter);
}

}  // namespace

// The chart's own items reach the frame: its scale item marks the frame's one alone, its
// drawing-tool item turns the frame's button over and runs it.
TEST_F(ViewCommandsTest, ChartScaleMarksAndDrawingToolToggleTheFramesItems) {
  Active(VIEW_TECH);
  const char *paths[3] = {"分析/数值坐标(&V)", "分析/百分比坐标(&P)", "分析/对数坐标(&L)"};
  for (int mode : {1, 2, 0}) {
    Menus()->MarkValueAxis(mode);
    for (int i = 0; i < 3; ++i) {
      TMenuItem *item = frame->MainMenu1->FindPath(paths[i]);
      ASSERT_NE(item, nullptr) << paths[i];
      EXPECT_EQ(item->Checked, i == mode) << mode << " " << paths[i];
    }
  }
  ASSERT_FALSE(frame->LineBtn->Down());
  Menus()->ToggleLineButton();
  EXPECT_TRUE(frame->LineBtn->Down());
  ASSERT_EQ(boxesMade, 1);
  EXPECT_TRUE(Menus()->LineToolBox()->Form()->Visible());
  Menus()->ToggleLineButton();
  EXPECT_FALSE(frame->LineBtn->Down());
  EXPECT_FALSE(Menus()->LineToolBox()->Form()->Visible());
}
