// The popup menu of the chart views on a page: what it shows when it opens, the view
// switches, adding the instrument to a user block and to the alerts, changing the
// instrument, the information panel, "back", linking and the hot-key captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TSelStockDlg.h"
#include "sim/DataFixtures.h"
#include "techchart/DrawnObjects.h"
#include "pages/tests/StandInChildView.h"
#include "techchart/tests/ChartViewTestSupport.h"

using namespace chart_view_test;

namespace {

// A plain view of another kind: what a view switch puts in the chart's place.
template <int16_t K>
class OtherView : public StandInChildView {
 public:
  OtherView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data, const VIEW_ATTR_12 *given)
      : StandInChildView(page, node, history, data, given) {
    TakeAttributes(K, given);
  }
  ~OtherView() override { ReleaseStkList(attributes.list); }
};

class ChartMenuTest : public ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    std::memcpy(savedKeys_, HotKeyTable, sizeof savedKeys_);
    RegisterViewClass<OtherView<VIEW_REPORT>>(VIEW_REPORT);
    RegisterViewClass<OtherView<VIEW_TREND>>(VIEW_TREND);
    RegisterViewClass<OtherView<VIEW_NEWS>>(VIEW_NEWS);
  }
  void TearDown() override {
    std::memcpy(HotKeyTable, savedKeys_, sizeof savedKeys_);
    AlarmEngine = nullptr;
    ChartViewTest::TearDown();
  }
  // The captions of the user-block items after the menu opened.
  static std::vector<std::string> BlockItems(TTechForm *chart) {
    std::vector<std::string> out;
    for (int i = 0; i < chart->AddBk->Count(); ++i) out.push_back(chart->AddBk->Items(i)->Caption);
    return out;
  }
  int Notified(int block) const {
    int n = 0;
    const std::string told = "NotifyViews 10 " + std::to_string(kMain.market) + ":" + std::to_string(kMain.index) +
                             " " + std::to_string(block);
    for (const auto &t : FrameTrace()) n += t == told;
    return n;
  }

 private:
  HOTKEYITEM savedKeys_[kHotKeyCount];
};

TEST_F(ChartMenuTest, OpeningPreparesTheItems) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  struct Case {
    bool index;
    int kind;
    bool linked;
  } cases[] = {{false, 2, false}, {true, 1, true}, {false, 6, false}};
  for (const Case &c : cases) {
    if (c.index) data.indexes[Key(kMain)] = true; else data.indexes.clear();
    data.marketKinds[kMain.market] = c.kind;
    chart->linked = c.linked ? 1 : 0;
    chart->PopupMenu1->OnPopup(chart->PopupMenu1);
    EXPECT_EQ(chart->Tickfm->Visible, !c.index) << c.kind;
    EXPECT_TRUE(chart->Minfm->Visible);
    EXPECT_EQ(chart->showbroker->Visible, c.kind == 6) << c.kind;
    // The bar table behind "成交报表"; the distribution is the trend chart's alone.
    EXPECT_TRUE(chart->Detailfm->Visible);
    EXPECT_FALSE(chart->Barfm->Visible);
    EXPECT_EQ(chart->NSync->Checked, c.linked);
    // The user's blocks, made again at every opening (no item left from the last one).
    EXPECT_EQ(BlockItems(chart), (std::vector<std::string>{"自选一", "自选二", "空板块"}));
    EXPECT_EQ(chart->AddBk->Items(1)->Tag(), blockB);
  }
}

// The K chart's menu as a right click on the chart shows it: "变换画面" offers the views and
// the bar table ("成交报表" with its key) but no price-volume distribution, which only the
// trend chart has (the chart's own view command for it does nothing).
TEST_F(ChartMenuTest, RightClickShowsTheViewSwitchesWithoutTheDistribution) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenuNothing();
  driver_.RightClick(chart, POINT{chart->chart.ChartRect.left + 200, chart->chart.PaneRects[0].top + 60});
  const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  const platform::ShownMenuItem *views = nullptr;
  for (const platform::ShownMenuItem &item : shown[0].items) {
    if (item.text == "变换画面(&G)") views = &item;
  }
  ASSERT_NE(views, nullptr);
  std::vector<std::string> captions;
  for (const platform::ShownMenuItem &item : views->children) captions.push_back(item.text);
  EXPECT_EQ(captions, (std::vector<std::string>{"报价画面(&P)", "闪电图        0", "分时图(&M)", "K线图         F5",
                                                "新闻资讯      F9", "", "成交报表      F1"}));
  // The distribution's command leaves the chart as it was.
  chart->ViewCommand(30);
  EXPECT_FALSE(chart->DrawGrid1->Visible());
  EXPECT_EQ(chart->attributes.options & 0x02u, 0u) << "the bar-table flag";
}

TEST_F(ChartMenuTest, RightPressOnThePanelOrTheListOpensTheMenu) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  int openings = 0;
  auto prepare = chart->PopupMenu1->OnPopup;
  chart->PopupMenu1->OnPopup = [&](TObject *s) {
    ++openings;
    prepare(s);
  };
  for (TControl *control : {static_cast<TControl *>(chart->MsgPage), static_cast<TControl *>(chart->StringGrid1)}) {
    openings = 0;
    driver_.AnswerPopupMenuNothing();
    driver_.RightClick(control, POINT{20, 10});
    EXPECT_EQ(openings, 1) << control->Name();
    EXPECT_EQ(page_->ActiveView(), static_cast<IView *>(chart));
  }
}

TEST_F(ChartMenuTest, AddToUserBlockOnceAndAlwaysNotifies) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->PopupMenu1->OnPopup(chart->PopupMenu1);
  const BLOCKINFO *b = TBlockGroup::GetBlock(blockB);
  ASSERT_NE(b, nullptr);
  const int before = b->count;
  FrameTrace().clear();
  chart->AddBk->Items(1)->Click();  // "自选二"
  chart->AddBk->Items(1)->Click();
  ASSERT_EQ(b->count, before + 1);
  EXPECT_TRUE(b->members[before].stk.SameAs(kMain));
  EXPECT_EQ(b->members[before].ordinal, before);
  EXPECT_EQ(Notified(blockB), 2);
  const std::string code(M(kMain.market)->names[kMain.index].code,
                         strnlen(M(kMain.market)->names[kMain.index].code, sizeof M(kMain.market)->names[kMain.index].code));
  EXPECT_NE(sim::ReadFileText(UserBlockFile()).find(code), std::string::npos);

  // A full block takes nothing more; the views still hear of it.
  BLOCKINFO *full = TBlockGroup::GetBlock(blockA);
  for (int i = full->count; i < kMaxBlockMembers; ++i) full->members[i] = full->members[0];
  full->count = kMaxBlockMembers;
  FrameTrace().clear();
  chart->AddToUserBlock(blockA);
  EXPECT_EQ(full->count, kMaxBlockMembers);
  EXPECT_EQ(Notified(blockA), 1);
}

// The menu is a modal loop: a new name table while it is up reloads the block store, which
// numbers the user blocks anew after one was deleted, and the chart may follow another
// instrument. A 加入自选 item adds the instrument the menu was opened on to the block it
// names, found by its name when chosen; nothing when that block is gone.
TEST_F(ChartMenuTest, AddToUserBlockItemKeepsItsBlockAndInstrumentAcrossTheMenu) {
  const STKPTR other = AddOther();
  auto code = [&](const STKPTR &stk) {
    const STKNAME &e = M(stk.market)->names[stk.index];
    return std::string(M(stk.market)->info.folder, strnlen(M(stk.market)->info.folder, sizeof M(stk.market)->info.folder)) +
           " " + std::string(e.code, strnlen(e.code, sizeof e.code));
  };
  const std::string shown = code(kMain);
  const std::string userBlocks = ReadBlockFile(UserBlockFile());
  // A new name table of the chart's market: the chart's instrument and a third one in each
  // other's place.
  const STKPTR third = chart_test::Stk(kMain.market, 3);
  auto reorderMarket = [&] {
    TMarketData *m = M(kMain.market);
    std::swap(m->names[kMain.index], m->names[third.index]);
    m->names[kMain.index].selfIndex = kMain.index;
    m->names[third.index].selfIndex = third.index;
  };
  struct Case {
    const char *what;
    bool deleteFirst;    // 自选一 deleted (自选二 takes its number at the reload)
    bool deleteChosen;   // 自选二 deleted
    bool follow;         // the chart shows another instrument
    bool reorder;        // the table puts the instrument at another index
    STKPTR added;        // the handle the instrument has after the menu
  } cases[] = {
      {"blocks numbered anew", true, false, false, false, kMain},
      {"the chosen block gone", false, true, false, false, kMain},
      {"another instrument shown", false, false, true, false, kMain},
      {"the instrument at another index", false, false, false, true, third},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ClosePage();
    WriteBlockFile(UserBlockFile(), userBlocks);
    ReloadBlocks();
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    blockA = TBlockGroup::FindBlockByName("自选一")->number;
    blockB = TBlockGroup::FindBlockByName("自选二")->number;
    FrameTrace().clear();
    platform::SetPopupMenuHandler([&](HMENU, UINT, int, int, HWND) -> UINT {
      UINT command = 0;
      for (int i = 0; i < chart->AddBk->Count(); ++i) {
        if (chart->AddBk->Items(i)->Caption == "自选二") command = chart->AddBk->Items(i)->Command();
      }
      if (k.deleteFirst) EXPECT_EQ(DeleteUserBlock(blockA), 1);
      if (k.deleteChosen) EXPECT_EQ(DeleteUserBlock(blockB), 1);
      if (k.follow) chart->Notify(1, other, 0, 0);
      if (k.reorder) reorderMarket();
      TBlockGroup::Load();
      return command;
    });
    const RECT &pane = chart->chart.PaneRects[0];
    driver_.RightClick(chart, POINT{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
    platform::SetPopupMenuHandler({});
    driver_.Pump();
    if (k.deleteFirst) {
      ASSERT_NE(TBlockGroup::GetBlock(blockB), nullptr);
      ASSERT_STREQ(TBlockGroup::GetBlock(blockB)->name, "空板块") << "the blocks were numbered anew";
    }
    const BLOCKINFO *second = TBlockGroup::FindBlockByName("自选二");
    if (k.deleteChosen) {
      EXPECT_EQ(second, nullptr);
      for (const std::string &t : FrameTrace()) EXPECT_NE(t.rfind("NotifyViews", 0), 0u) << t << ": nothing added, nobody told";
    } else {
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(MemberTexts(second), (std::vector<std::string>{"CZCE SR2405", shown}));
      EXPECT_EQ(std::count(FrameTrace().begin(), FrameTrace().end(),
                           "NotifyViews 10 " + std::to_string(k.added.market) + ":" + std::to_string(k.added.index) +
                               " " + std::to_string(second->number)),
                1);
      EXPECT_NE(ReadBlockFile(UserBlockFile()).find(shown.substr(shown.find(' ') + 1)), std::string::npos);
    }
    EXPECT_EQ(TBlockGroup::FindBlockByName("空板块")->count, 0);
  }
}

TEST_F(ChartMenuTest, ViewSwitchesReplaceTheChartForItsInstrument) {
  struct Case {
    const char *item;
    int16_t kind;
  } cases[] = {{"Repfm", VIEW_REPORT}, {"Minfm", VIEW_TREND}, {"Newsfm", VIEW_NEWS}};
  for (const Case &c : cases) {
    ClosePage();
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    TreeNode *node = chart->node;
    auto *item = dynamic_cast<TMenuItem *>(chart->FindComponent(c.item));
    ASSERT_NE(item, nullptr) << c.item;
    item->Click();
    driver_.Pump();
    ASSERT_NE(node->view, nullptr);
    EXPECT_EQ(node->view->Kind(), c.kind) << c.item;
    EXPECT_TRUE(node->view->Instrument().SameAs(kMain)) << c.item;
  }
}

TEST_F(ChartMenuTest, AddAlertThroughTheEditor) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // No alert engine: nothing opens.
  chart->A2Click(chart->A2);
  TAlarm engine;
  AlarmEngine = &engine;
  for (bool ok : {false, true}) {
    MSG m{};
    while (PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE)) {
    }
    driver_.AnswerNextModal([&] {
      auto *editor = driver_.Find<TModifyAlert>("ModifyAlert");
      if (editor == nullptr) return ADD_FAILURE() << "no alert editor";
      EXPECT_EQ(editor->Label1->Caption(), "白银(ag2406)");
      EXPECT_TRUE(frame_->ModalDialogOpen()) << "the frame's keys are held while the editor is open";
      for (TXPCheckBox *box : editor->CheckBoxes) EXPECT_FALSE(box->Checked());  // every limit unset
      if (!ok) return driver_.Click(editor->Button2);
      driver_.Click(editor->CheckBoxes[0]);
      editor->Edits[0]->SetText("6000");
      driver_.Click(editor->Button1);
    });
    chart->A2Click(chart->A2);
    ASSERT_EQ(engine.Count(), ok ? 1 : 0);
    EXPECT_EQ(PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE) != 0, ok);
  }
  EXPECT_FALSE(frame_->ModalDialogOpen());
  EXPECT_TRUE(engine.At(0).instrument.SameAs(kMain));
  EXPECT_FLOAT_EQ(engine.At(0).priceUpper, 6000.0f);
}

// With 100 alerts the chart's 加入预警, chosen from its menu, opens no editor: the list is
// full, and the trader is told so instead of being shown an editor whose OK keeps nothing.
TEST_F(ChartMenuTest, AddAlertWithAFullListIsRefusedBeforeTheEditor) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TAlarm engine;
  AlarmEngine = &engine;
  while (engine.Count() < TAlarm::kMaxAlarms) {
    AlarmData a;
    a.instrument = kMain;
    a.priceUpper = 1.0f;
    ASSERT_GE(engine.Add(a), 0);
  }
  MSG m{};
  while (PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE)) {
  }
  bool editorOpened = false;
  driver_.AnswerNextModal([&] {
    editorOpened = driver_.Find<TModifyAlert>("ModifyAlert") != nullptr;
    if (TCustomForm *f = driver_.ActiveForm()) f->SetModalResult(mrCancel);
  });
  platform::MessageBoxScript::Clear();
  driver_.AnswerNextMessageBox(IDOK);
  driver_.AnswerPopupMenu(chart->A2->Caption);
  driver_.RightClick(chart->MsgPage, POINT{20, 10});
  driver_.Pump();
  EXPECT_FALSE(editorOpened);
  EXPECT_EQ(forms::PendingModalAnswers(), 1u);  // no modal dialog ran
  forms::ClearModalAnswers();
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "报警项目个数已达到上限，无法添加。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(engine.Count(), TAlarm::kMaxAlarms);
  EXPECT_EQ(PeekMessage(&m, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE), 0);
}

TEST_F(ChartMenuTest, ChangeTheInstrumentThroughTheChooser) {
  const STKPTR other = AddOther();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // Cancelled: the chart keeps its instrument.
  driver_.AnswerNextModal([&] { driver_.Click(driver_.Find<TSelStockDlg>("SelStockDlg")->Button2); });
  chart->N2Click(chart->N2);
  EXPECT_TRUE(chart->attributes.stk.SameAs(kMain));
  driver_.AnswerNextModal([&] {
    auto *dialog = driver_.Find<TSelStockDlg>("SelStockDlg");
    if (dialog == nullptr) return ADD_FAILURE() << "no chooser";
    EXPECT_EQ(ActiveStockPicker, dialog);
    dialog->TakeInstrument(other);
  });
  chart->N2Click(chart->N2);
  EXPECT_TRUE(chart->attributes.stk.SameAs(other));
  EXPECT_EQ(ActiveStockPicker, nullptr);
}

TEST_F(ChartMenuTest, PanelBackAndLinking) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The information panel follows the item's tick.
  chart->N5Click(chart->N5);
  EXPECT_FALSE(chart->N5->Checked);
  EXPECT_FALSE(chart->Panel1->Visible());
  chart->N5Click(chart->N5);
  EXPECT_TRUE(chart->N5->Checked);
  EXPECT_TRUE(chart->Panel1->Visible());

  // "Back" is the Esc key of the view.
  MSG m{};
  while (PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }
  chart->BackClick(chart->Back);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(VK_ESCAPE));
  TWinControl *active = chart->ActiveControl();
  EXPECT_EQ(m.hwnd, active != nullptr ? active->Handle() : chart->Handle());

  // Linking off unticks the frame's "联动(&S)".
  auto *frameItem = new TMenuItem(frame_->form);
  frameItem->SetName("N11");
  frameItem->Checked = true;
  chart->NSyncClick(chart->NSync);
  EXPECT_EQ(chart->linked, 1);
  EXPECT_TRUE(frameItem->Checked);
  chart->NSyncClick(chart->NSync);
  EXPECT_EQ(chart->linked, 0);
  EXPECT_FALSE(frameItem->Checked);
}

TEST_F(ChartMenuTest, HotKeyCaptions) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  for (int entry : {0, 35, 43, 27, 29, 64, 80, 65}) {
    HotKeyTable[entry].keys = 0;
    HotKeyTable[entry].chars[0] = 0;
  }
  HotKeyTable[35].keys = HK_F12;
  chart->TDrawView::UpdateHotKeyCaptions();
  EXPECT_EQ(chart->A2->Caption, "加入预警(&A)");
  EXPECT_EQ(chart->Keckfm->Caption, "K线图         F12");
  EXPECT_EQ(chart->Tickfm->Caption, "闪电图        ");  // the blanks stay, no key
  EXPECT_EQ(chart->N5->Caption, "信息窗口      ");
  HotKeyTable[80].keys = HK_F11;
  chart->TDrawView::UpdateHotKeyCaptions();
  EXPECT_EQ(chart->A2->Caption, "加入预警      F11");
}

}  // namespace
