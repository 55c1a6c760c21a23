// The fired-alert window (TAlarmWin) and the alert windows the frame owns: the fired
// alerts newest first with their time, price and reason, the commands, and showing,
// refreshing and hiding through IAlertWindows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "forms/FormsDriver.h"
#include "pages/ViewRecords.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/tests/AlarmTestSupport.h"
#include "quoteviews/tests/QuoteViewsFrame.h"

namespace {

class AlertWindowsTest : public AlarmTest {
 protected:
  AlertWindowsTest() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) testFolder_ = cwd;
  }
  void SetUp() override {
    AlarmTest::SetUp();
    platform::ResetInputState();
    platform::MessageBoxScript::Clear();
    forms::ClearModalAnswers();
    Application->Initialize();
    Application->Handle();
    driver_.Pump();
    windowsBefore_ = platform::LiveWindowCount();
    frame_ = std::make_unique<QuoteViewsFrame>();
    frame_->page = &page_;
    platform::RecordDrawnTexts(true);
    AlarmEngine = &Engine();
  }
  void TearDown() override {
    windows_.reset();
    driver_.Pump();
    AlarmEngine = nullptr;
    frame_.reset();
    EXPECT_EQ(platform::LiveWindowCount(), windowsBefore_) << "a window was left behind";
    AlarmTest::TearDown();
  }
  void Save(TWinControl *form, const char *name) { EXPECT_TRUE(driver_.SavePng(form, testFolder_ + "/" + name)); }

  // An alert on instrument `index` fired with the given reasons at 10:05 local time.
  void AddFired(int index, DWORD reasons, DWORD last) {
    AlarmData a = Alert(index, 1000);
    ASSERT_GE(engine->Add(a), 0);
    AlarmData &stored = engine->At(engine->Count() - 1);
    stored.reasons = reasons;
    stored.firedTime = platform::MakeSystemTime(2024, 5, 7, 10, 5);
    M(0)->quotes[index].last = last;
  }
  static std::vector<std::string> Row(TXPStringGrid *grid, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < grid->ColCount(); ++c) out.push_back(grid->Cells(c, r));
    return out;
  }
  std::string Name(int index) {
    const STKNAME &e = M(0)->names[index];
    return std::string(e.name, strnlen(e.name, sizeof e.name));
  }

  forms::FormsDriver driver_;
  std::unique_ptr<QuoteViewsFrame> frame_;
  FakePageHost page_;
  std::unique_ptr<QuoteAlertWindows> windows_ = std::make_unique<QuoteAlertWindows>();
  std::string testFolder_;
  size_t windowsBefore_ = 0;
};

TEST_F(AlertWindowsTest, FiredWindowListsTheNewestFirst) {
  // Prices in tenths shown with one decimal; the fired time (10:05 local) is shown in the
  // time of market 0, which the fixture's trading-time table puts 3 hours back.
  for (int i = 0; i < M(0)->count; ++i) M(0)->names[i].decimals = 1;
  AddFired(1, ALARM_PRICE_UPPER, 34567);
  AlarmData armed = Alert(2, 5000);
  engine->Add(armed);
  AddFired(4, ALARM_PRICE_LOWER | ALARM_VOLUME, 29990);
  AddFired(5, ALARM_HAND, 31000);
  windows_->ShowFiredAlerts();
  ASSERT_NE(AlarmWin, nullptr);
  driver_.Pump();
  Save(AlarmWin, "alert_fired_window.png");
  TXPStringGrid *grid = AlarmWin->StringGrid1;
  EXPECT_EQ(AlarmWin->Caption(), "预警系统");
  EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{"商品名称", "报警时间", "当前价格", "报警原因"}));
  ASSERT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{Name(5), "2024-05-07 07:05", "3100.0", "高出单笔上限"}));
  EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{Name(4), "2024-05-07 07:05", "2999.0", "低于价格下限"}));
  EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{Name(1), "2024-05-07 07:05", "3456.7", "超过价格上限"}));
  EXPECT_EQ(AlarmWin->RowInstruments().GetSize(), 3);
  const auto texts = driver_.DrawnTexts(AlarmWin);
  for (const char *t : {"商品名称", "报警原因", "低于价格下限", "3456.7", "中止声音", "查看走势", "设置", "关闭"})
    EXPECT_NE(platform::FindDrawnText(texts, t), nullptr) << platform::GbkToUtf8(t);
  EXPECT_EQ(AlarmWin->FormStyle(), fsStayOnTop);

  // Closing only hides; a refresh while hidden does nothing, showing again refreshes.
  AlarmWin->Close();
  driver_.Pump();
  ASSERT_NE(AlarmWin, nullptr);
  EXPECT_FALSE(AlarmWin->Visible());
  engine->RearmAll();
  EXPECT_FALSE(windows_->RefreshAlarmWinIfVisible());
  EXPECT_EQ(grid->RowCount(), 4);
  windows_->ShowFiredAlerts();
  EXPECT_TRUE(AlarmWin->Visible());
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_TRUE(windows_->RefreshAlarmWinIfVisible());
}

TEST_F(AlertWindowsTest, NoFiredAlertGivesOneEmptyRowAndNoChart) {
  AlarmData armed = Alert(2, 5000);
  engine->Add(armed);
  windows_->ShowFiredAlerts();
  TXPStringGrid *grid = AlarmWin->StringGrid1;
  ASSERT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{"", "", "", ""}));
  driver_.Click(AlarmWin->XPButton1);
  EXPECT_TRUE(TraceOf("page.").empty());
  EXPECT_TRUE(AlarmWin->Visible());
}

TEST_F(AlertWindowsTest, TrendChartOfTheRowGoesToTheLinkedChartOrReplacesTheActiveView) {
  AddFired(3, ALARM_PRICE_UPPER, 34567);
  windows_->ShowFiredAlerts();
  // No linked trend chart: the active view is replaced; a new chart in tick mode is
  // switched to minutes while "闪电图优先" is off.
  FakeView *board = page_.Add(VIEW_REPORT);
  page_.active = 0;
  board->tickMode = true;
  driver_.Click(AlarmWin->XPButton1);
  EXPECT_TRUE(TraceInOrder({"page.ShowInLinkedViews 0", "page.ReplaceView " + board->Name()}));
  EXPECT_EQ(board->kind, VIEW_TREND);
  EXPECT_EQ(board->stk, Stk(0, 3));
  EXPECT_FALSE(board->tickMode);
  EXPECT_FALSE(AlarmWin->Visible());

  // A linked trend chart takes it and shows the mode the frame asks for.
  FrameTrace().clear();
  FakeView *chart = page_.Add(VIEW_TREND);
  chart->linked = true;
  chart->tickMode = false;
  frame_->menus.SetChecked(FrameMenuFlag::TickFirst, true);
  page_.zoomed = 0;
  windows_->ShowFiredAlerts();
  driver_.Click(AlarmWin->XPButton1);
  EXPECT_EQ(TraceOf("page."), std::vector<std::string>{"page.ShowInLinkedViews 1"});
  EXPECT_TRUE(chart->tickMode);
  EXPECT_FALSE(AlarmWin->Visible());
}

TEST_F(AlertWindowsTest, StopSoundsSettingsAndClose) {
  AddAndFireTwo(*engine);
  ASSERT_LT(engine->FreeSoundSlots(), TAlarm::kSoundSlots);
  windows_->ShowFiredAlerts();
  driver_.Click(AlarmWin->XPButton4);
  EXPECT_EQ(engine->FreeSoundSlots(), TAlarm::kSoundSlots);
  EXPECT_TRUE(AlarmWin->Visible());
  int settings = 0;
  AlarmWin->OnShowSettings = [&] { ++settings; };
  driver_.Click(AlarmWin->XPButton2);
  EXPECT_EQ(settings, 1);
  EXPECT_FALSE(AlarmWin->Visible());
  windows_->ShowFiredAlerts();
  driver_.Click(AlarmWin->XPButton3);
  EXPECT_FALSE(AlarmWin->Visible());
  windows_->CloseAll();
  EXPECT_EQ(AlarmWin, nullptr);
}

TEST(AlertReasonText, FirstSetBitInOrder) {
  struct Case {
    DWORD reasons;
    const char *text;
  };
  const Case cases[] = {
      {0x01, "超过价格上限"}, {0x02 | 0x20, "低于价格下限"}, {0x10 | 0x40, "高出单笔上限"},
      {0x20, "成交量上限"},   {0x40, "金额/持仓上限"},       {0, ""},
  };
  for (const Case &c : cases) EXPECT_STREQ(AlarmReasonText(c.reasons), c.text) << c.reasons;
}

}  // namespace
