// The fired-alert window (TAlarmWin) and the alert windows the frame owns: the fired
// alerts newest first with their time, price and reason, the commands, and showing,
// refreshing and hiding through IAlertWindows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "forms/FormsDriver.h"
#include "frame/ViewRecords.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Sound.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/tests/AlarmTestSupport.h"
#include "quoteviews/tests/QuoteFormsSupport.h"
#include "quoteviews/tests/QuoteViewsFrame.h"
#include "sim/WaveFixture.h"

namespace {

class AlertWindowsTest : public AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    ui_.SetUp(false);
    frame_ = std::make_unique<QuoteViewsFrame>();
    frame_->page = &page_;
    AlarmEngine = &Engine();
  }
  void TearDown() override {
    windows_.reset();
    driver_.Pump();
    AlarmEngine = nullptr;
    frame_.reset();
    ui_.TearDown();
    AlarmTest::TearDown();
  }
  void Save(TWinControl *form, const char *name) { ui_.Save(form, name); }

  // An alert on instrument `index` fired with the given reasons at 10:05 local time.
  void AddFired(int index, DWORD reasons, DWORD last) {
    AlarmData a = Alert(index, 1000);
    ASSERT_GE(engine->Add(a), 0);
    AlarmData &stored = engine->At(engine->Count() - 1);
    stored.reasons = reasons;
    stored.firedTime = platform::MakeSystemTime(2024, 5, 7, 10, 5);
    M(0)->quotes[index].last = last;
  }
  static std::vector<std::string> Row(TStringGrid *grid, int r) {
    std::vector<std::string> out;
    for (int c = 0; c < grid->ColCount(); ++c) out.push_back(grid->Cells(c, r));
    return out;
  }
  std::string Name(int index) {
    const STKNAME &e = M(0)->names[index];
    return std::string(e.name, strnlen(e.name, sizeof e.name));
  }

  QuoteFormsState ui_;
  forms::FormsDriver &driver_ = ui_.driver;
  std::unique_ptr<QuoteViewsFrame> frame_;
  FakePageHost page_;
  std::unique_ptr<QuoteAlertWindows> windows_ = std::make_unique<QuoteAlertWindows>();
};

TEST_F(AlertWindowsTest, FiredWindowListsTheNewestFirst) {
  // Prices in tenths shown with one decimal; the fired time (10:05 local, the markets'
  // time) is shown as 10:05 in the exchange's zone, although market 0 keeps its own clock
  // 3 hours ahead.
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
  EXPECT_EQ(Row(grid, 1), (std::vector<std::string>{Name(5), "2024-05-07 10:05", "3100.0", "高出单笔上限"}));
  EXPECT_EQ(Row(grid, 2), (std::vector<std::string>{Name(4), "2024-05-07 10:05", "2999.0", "低于价格下限"}));
  EXPECT_EQ(Row(grid, 3), (std::vector<std::string>{Name(1), "2024-05-07 10:05", "3456.7", "超过价格上限"}));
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

// ---- The alert editor ----

TEST_F(AlertWindowsTest, EditorShowsTheLimitsAndWritesThemOnOk) {
  for (int i = 0; i < M(0)->count; ++i) M(0)->names[i].decimals = 1;
  AlarmData a = Alert(3, 3456.7f);
  a.volumeLimit = 1200;
  std::strcpy(a.wavePath, kWave);
  std::unique_ptr<TModifyAlert> owned(NewForm<TModifyAlert>(Application, a));
  TModifyAlert *dlg = owned.get();
  dlg->Show();
  driver_.Pump();
  Save(dlg, "alert_editor.png");
  EXPECT_EQ(dlg->Caption(), "修改预警条件");
  EXPECT_EQ(dlg->Label1->Caption(), Name(3) + "(" + std::string(M(0)->names[3].code) + ")");
  const char *texts[5] = {"3456.7", "", "", "1200", ""};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dlg->Edits[i]->Text(), texts[i]) << i;
    EXPECT_EQ(dlg->Edits[i]->Enabled(), texts[i][0] != 0) << i;
    EXPECT_EQ(dlg->CheckBoxes[i]->Checked(), texts[i][0] != 0) << i;
  }
  EXPECT_EQ(dlg->Edit6->Text(), kWave);
  const auto drawn = driver_.DrawnTexts(dlg);
  for (const char *t : {"价格上限", "持仓（金额）上限", "预警声音（如不填则播放默认提示音）:", "浏览...", "确定", "取消"})
    EXPECT_NE(platform::FindDrawnText(drawn, t), nullptr) << platform::GbkToUtf8(t);
  // The play button's triangle.
  for (POINT p : {POINT{6, 6}, POINT{6, 16}, POINT{8, 7}, POINT{15, 11}, POINT{6, 13}})
    EXPECT_EQ(driver_.PixelAt(dlg->XPButton2, p), clBlack) << p.x << "," << p.y;
  EXPECT_NE(driver_.PixelAt(dlg->XPButton2, POINT{17, 11}), clBlack);

  // Unchecking empties and disables; a checked edit that holds no number gives 0.
  driver_.Click(dlg->CheckBoxes[3]);
  EXPECT_EQ(dlg->Edits[3]->Text(), "");
  EXPECT_FALSE(dlg->Edits[3]->Enabled());
  driver_.Click(dlg->CheckBoxes[2]);
  EXPECT_TRUE(dlg->Edits[2]->Enabled());
  dlg->Edits[2]->SetText(" x9 ");
  driver_.Click(dlg->Button1);
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  EXPECT_FLOAT_EQ(dlg->Alarm().priceUpper, 3456.7f);
  EXPECT_FALSE(IsAlarmLimitSet(dlg->Alarm().priceLower));
  EXPECT_EQ(dlg->Alarm().handLimit, 0.0f);
  EXPECT_FALSE(IsAlarmLimitSet(dlg->Alarm().volumeLimit));
  EXPECT_STREQ(dlg->Alarm().wavePath, kWave);
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(AlertWindowsTest, EditorRefusesNoLimitAndAsksForAMissingWave) {
  AlarmData a = Alert(3, AlarmUnsetLimit());
  std::unique_ptr<TModifyAlert> owned(NewForm<TModifyAlert>(Application, a));
  TModifyAlert *dlg = owned.get();
  dlg->Show();
  // Only a wave file: refused.
  dlg->Edit6->SetText(kWave);
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->Button1);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "必须设定至少一项报警条件。  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");
  EXPECT_EQ(dlg->ModalResult(), mrNone);

  // A wave file that is not there: Yes keeps the dialog, No drops the file and closes.
  driver_.Click(dlg->CheckBoxes[0]);
  dlg->Edits[0]->SetText("3000");
  dlg->Edit6->SetText(".\\gone.wav");
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(dlg->Button1);
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[1].text, "指定的报警声音“.\\gone.wav”不存在或路径太深，是否重新指定？  ");
  EXPECT_EQ(driver_.MessageBoxes()[1].caption, "提示");
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  driver_.AnswerNextMessageBox(IDNO);
  driver_.Click(dlg->Button1);
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  EXPECT_STREQ(dlg->Alarm().wavePath, "");
  EXPECT_FLOAT_EQ(dlg->Alarm().priceUpper, 3000.0f);

  // The play button: a missing file is reported, an empty edit plays the default sound.
  ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/alarm.wav", sim::MakeWave(sim::WaveShape{})));
  platform::ClearPlayedSounds();
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(dlg->XPButton2);
  EXPECT_EQ(driver_.MessageBoxes().back().text, "指定的报警声音不存在。  ");
  dlg->Edit6->SetText("");
  driver_.Click(dlg->XPButton2);
  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].name, kAlarmDefaultWave);
}

// 确定 with a sound file that is not there, then 是 (another one is wanted): the sound field
// takes the keys with its text selected, so that the path the trader types next replaces
// the one refused instead of being appended to it.
TEST_F(AlertWindowsTest, AnotherSoundWantedSelectsTheRefusedPath) {
  AlarmData a = Alert(3, 3000);
  std::unique_ptr<TModifyAlert> owned(NewForm<TModifyAlert>(Application, a));
  TModifyAlert *dlg = owned.get();
  dlg->Show();
  driver_.Pump();
  driver_.Click(dlg->Edit6);
  driver_.TypeText(".\\gone.wav");
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(dlg->Button1);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "指定的报警声音“.\\gone.wav”不存在或路径太深，是否重新指定？  ");
  EXPECT_EQ(dlg->ModalResult(), mrNone);
  EXPECT_EQ(driver_.FocusedControl(), dlg->Edit6);
  Save(dlg, "alert_editor_sound_refused.png");
  driver_.TypeText(kWave);
  EXPECT_EQ(dlg->Edit6->Text(), kWave);
  driver_.Click(dlg->Button1);
  EXPECT_EQ(dlg->ModalResult(), mrOk);
  EXPECT_STREQ(dlg->Alarm().wavePath, kWave);
}

// ---- The alert list window ----

class AlertListTest : public AlertWindowsTest {
 protected:
  TAlartfm *Open() {
    windows_->ShowAlertSettings();
    EXPECT_NE(Alartfm, nullptr);
    driver_.Pump();
    return Alartfm;
  }
  TModifyAlert *Editor() {
    auto *editor = driver_.Find<TModifyAlert>("ModifyAlert");
    if (editor == nullptr) {
      ADD_FAILURE() << "no alert editor";
      if (TCustomForm *f = driver_.ActiveForm()) f->SetModalResult(mrCancel);
    }
    return editor;
  }
  size_t Resubscribes() const { return frame_->Messages(WM_FRAME_RESUBSCRIBE).size(); }
};

// On a machine set to another zone (here UTC-3) the fired alert is stamped, and listed, in
// the markets' time: the frame's clock, UTC + 8, for the same moment.
TEST_F(AlertWindowsTest, AFiredAlertShowsTheMarketsTimeInAnyMachineZone) {
  for (int i = 0; i < M(0)->count; ++i) M(0)->names[i].decimals = 1;
  const char *zone = std::getenv("TZ");
  const std::string savedZone = zone ? zone : "";
  setenv("TZ", "<-03>3", 1);
  tzset();
  engine->StopSoundThread();
  platform::UseRealClock();
  // The frame's clock of the moment, as its status bar shows it: UTC + 8 hours.
  auto frameClock = [] {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    int64_t ms = 0;
    platform::UnixMillisFromSystemTime(utc, &ms);
    const SYSTEMTIME t = platform::SystemTimeFromUnixMillis(ms + 8 * 3600000LL);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return std::string(text);
  };
  const std::string before = frameClock();
  AlarmData a = Alert(1, 3000);
  engine->Add(a);
  const STKREAL q = Quote(34567);
  engine->CheckQuote(Stk(0, 1), &q);
  const std::string after = frameClock();
  if (zone) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  ASSERT_EQ(engine->At(0).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
  windows_->ShowFiredAlerts();
  ASSERT_NE(AlarmWin, nullptr);
  driver_.Pump();
  const std::string shown = AlarmWin->StringGrid1->Cells(1, 1);
  EXPECT_TRUE(shown == before || shown == after) << shown << " against " << before;
}

// On a screen that shows pictures the questions are small forms: the one of "删除" stands
// over the list window, which stays on top, and takes a click on 是.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND, const platform::Surface &) override {}
};

TEST_F(AlertListTest, TheDeleteQuestionTakesAClickOnYes) {
  AlarmData a = Alert(1, 5000), b = Alert(2, 5000);
  engine->Add(a);
  engine->Add(b);
  platform::SetScreenBackend(std::make_unique<PicturesScreen>());
  TAlartfm *w = Open();
  w->BaseGrid->SetRow(2);
  bool overWindow = false;
  bool clickAnswered = false;
  driver_.AnswerNextModal([&] {
    TCustomForm *box = driver_.ActiveForm();
    ASSERT_NE(box, nullptr);
    RECT both;
    const RECT boxRect = box->BoundsRect(), listRect = w->BoundsRect();
    overWindow = IntersectRect(&both, &boxRect, &listRect) != 0;
    Save(box, "alert_delete_question.png");
    driver_.Click(driver_.FindByCaption("是(&Y)", box));
    driver_.Pump();
    clickAnswered = box->ModalResult() != 0;
    if (!clickAnswered) driver_.PressKey("Esc");  // the box must not stay up
  });
  driver_.Click(w->BEraise);
  platform::SetScreenBackend(nullptr);
  EXPECT_TRUE(overWindow);
  EXPECT_TRUE(clickAnswered);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].result, IDYES);
  ASSERT_EQ(engine->Count(), 1);
  EXPECT_EQ(engine->At(0).instrument, Stk(0, 1));
}

TEST_F(AlertListTest, GridShowsEveryAlertWithItsState) {
  for (int i = 0; i < M(0)->count; ++i) M(0)->names[i].decimals = 1;
  AlarmData a = Alert(1, 3456.7f, 3000);
  a.amountLimit = 50000;
  engine->Add(a);
  AddFired(2, ALARM_PRICE_UPPER, 34567);
  TAlartfm *w = Open();
  Save(w, "alert_list_window.png");
  EXPECT_EQ(w->Caption(), "预警设置");
  EXPECT_EQ(Row(w->BaseGrid, 0), (std::vector<std::string>{"代码", "名称", "价格上限", "价格下限", "现手上限",
                                                           "成交量上限", "持仓（金额）上限", "状态"}));
  ASSERT_EQ(w->BaseGrid->RowCount(), 3);
  EXPECT_EQ(Row(w->BaseGrid, 1), (std::vector<std::string>{M(0)->names[1].code, Name(1), "3456.7", "3000.0", "", "",
                                                           "50000", " "}));
  EXPECT_EQ(w->BaseGrid->Cells(7, 2), "  ");
  // The state pictures: armed green, fired red.
  const RECT armed = w->BaseGrid->CellRect(7, 1), fired = w->BaseGrid->CellRect(7, 2);
  const TColor armedColour = driver_.PixelAt(w->BaseGrid, POINT{armed.left + 11, (armed.top + armed.bottom) / 2});
  const TColor firedColour = driver_.PixelAt(w->BaseGrid, POINT{fired.left + 11, (fired.top + fired.bottom) / 2});
  EXPECT_GT(GetGValue(armedColour), GetRValue(armedColour));
  EXPECT_GT(GetRValue(firedColour), GetGValue(firedColour));
  const auto drawn = driver_.DrawnTexts(w);
  for (const char *t : {"添加", "修改", "删除", "清空列表", "报警记录", "预警时播放声音", "持仓（金额）上限"})
    EXPECT_NE(platform::FindDrawnText(drawn, t), nullptr) << platform::GbkToUtf8(t);
  EXPECT_FALSE(w->CBPopWin->Visible());
  EXPECT_TRUE(w->CBSound->Checked());
  driver_.Click(w->CBSound);
  EXPECT_FALSE(engine->soundOption);

  // The tool bar follows "工具栏(&T)"; Esc hides the window.
  w->N8->Click();
  EXPECT_FALSE(w->ToolBar1->Visible());
  w->BaseGrid->SetFocus();
  driver_.PressKey(VK_ESCAPE);
  EXPECT_FALSE(w->Visible());

  // An empty list shows one empty row.
  engine->alarmList.RemoveAll();
  windows_->ShowAlertSettings();
  EXPECT_EQ(w->BaseGrid->RowCount(), 2);
  EXPECT_EQ(w->BaseGrid->Cells(7, 1), "");
}

// 报警记录 of the list shows the fired alerts in front of the list, also when they were up
// already behind it; the list shown again by the frame's command comes over them.
TEST_F(AlertListTest, TheWindowJustShownIsInFrontAndActive) {
  auto front = [] {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (IsWindowVisible(h)) return h;
    return static_cast<HWND>(nullptr);
  };
  TAlartfm *w = Open();
  ASSERT_EQ(front(), w->Handle());
  for (int round = 0; round < 2; ++round) {
    driver_.Click(w->tbToolBar1);
    driver_.Pump();
    ASSERT_NE(AlarmWin, nullptr);
    EXPECT_EQ(front(), AlarmWin->Handle()) << "round " << round;
    EXPECT_EQ(GetActiveWindow(), AlarmWin->Handle());
    windows_->ShowAlertSettings();
    driver_.Pump();
    EXPECT_EQ(front(), w->Handle()) << "round " << round;
    EXPECT_EQ(GetActiveWindow(), w->Handle());
    EXPECT_TRUE(AlarmWin->Visible());
  }
  AlarmWin->Hide();
}

TEST_F(AlertListTest, AddIsRefusedAtTheLimitAndOtherwiseTakesTheEditedAlert) {
  TAlartfm *w = Open();
  // No chooser: nothing is added.
  driver_.Click(w->BAdd);
  EXPECT_EQ(engine->Count(), 0);
  w->ChooseInstrument = [](STKPTR *chosen) {
    *chosen = Stk(0, 6);
    return true;
  };
  driver_.AnswerNextModal([&] {
    TModifyAlert *editor = Editor();
    if (editor == nullptr) return;
    EXPECT_TRUE(frame_->ModalDialogOpen());
    driver_.Click(editor->CheckBoxes[0]);
    editor->Edits[0]->SetText("4000");
    driver_.Click(editor->Button1);
  });
  driver_.Click(w->BAdd);
  ASSERT_EQ(engine->Count(), 1);
  EXPECT_EQ(engine->At(0).instrument, Stk(0, 6));
  EXPECT_FLOAT_EQ(engine->At(0).priceUpper, 4000.0f);
  EXPECT_FALSE(frame_->ModalDialogOpen());
  EXPECT_EQ(w->BaseGrid->Cells(2, 1), "4000");
  EXPECT_EQ(Resubscribes(), 1u);

  while (engine->Count() < TAlarm::kMaxAlarms) {
    AlarmData more = Alert(1, 5000);
    engine->Add(more);
  }
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(w->BAdd);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "报警项目个数已达到上限，无法添加。  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");
  EXPECT_EQ(driver_.MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_TOPMOST));
  EXPECT_EQ(engine->Count(), TAlarm::kMaxAlarms);
}

TEST_F(AlertListTest, ModifyPutsTheAlertLastCancelKeepsItFiredOkRearmsIt) {
  AddFired(1, ALARM_PRICE_UPPER, 34567);
  AlarmData b = Alert(2, 5000), c = Alert(3, 6000);
  engine->Add(b);
  engine->Add(c);
  TAlartfm *w = Open();
  w->BaseGrid->SetRow(1);
  driver_.AnswerNextModal([&] {
    if (TModifyAlert *editor = Editor()) driver_.Click(editor->Button2);
  });
  driver_.Click(w->BModify);
  ASSERT_EQ(engine->Count(), 3);
  EXPECT_EQ(engine->At(0).instrument, Stk(0, 2));
  EXPECT_EQ(engine->At(2).instrument, Stk(0, 1));
  EXPECT_EQ(engine->At(2).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
  EXPECT_EQ(w->BaseGrid->Row(), 3);
  EXPECT_EQ(w->BaseGrid->Cells(7, 3), "  ");
  // Either answer has the subscription rebuilt: it may have been rebuilt while the alert was
  // out of the list (the frame keeps the quotes of armed alerts only, so this fired one
  // still adds nothing).
  driver_.Pump();
  EXPECT_EQ(Resubscribes(), 1u);

  // OK re-arms it; a double click on the grid is "修改" too.
  driver_.AnswerNextModal([&] {
    if (TModifyAlert *editor = Editor()) {
      editor->Edits[0]->SetText("3500");
      driver_.Click(editor->Button1);
    }
  });
  const RECT cell = w->BaseGrid->CellRect(1, 3);
  driver_.DoubleClick(w->BaseGrid, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  ASSERT_EQ(engine->Count(), 3);
  EXPECT_EQ(engine->At(2).reasons, 0u);
  EXPECT_FLOAT_EQ(engine->At(2).priceUpper, 3500.0f);
  EXPECT_EQ(w->BaseGrid->Cells(7, 3), " ");
  // Armed again: the frame is asked to subscribe its instrument again.
  driver_.Pump();
  EXPECT_EQ(Resubscribes(), 2u);

  // Its quotes fire it again once one passes the new limit.
  const STKREAL below = Quote(34990), beyond = Quote(35010);
  engine->CheckQuote(Stk(0, 1), &below);
  EXPECT_EQ(engine->At(2).reasons, 0u);
  engine->CheckQuote(Stk(0, 1), &beyond);
  EXPECT_EQ(engine->At(2).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
}

TEST_F(AlertListTest, DeleteAndClearAskFirst) {
  AlarmData a = Alert(1, 5000), b = Alert(2, 5000);
  engine->Add(a);
  engine->Add(b);
  TAlartfm *w = Open();
  w->BaseGrid->SetRow(2);
  driver_.AnswerNextMessageBox(IDNO);
  driver_.Click(w->BEraise);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "删除 " + Name(2) + " ？  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "确认");
  EXPECT_EQ(engine->Count(), 2);
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(w->BEraise);
  ASSERT_EQ(engine->Count(), 1);
  EXPECT_EQ(engine->At(0).instrument, Stk(0, 1));
  EXPECT_EQ(Resubscribes(), 1u);

  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(w->BRemoveAll);
  EXPECT_EQ(driver_.MessageBoxes().back().text, "删除全部项目？  ");
  EXPECT_EQ(engine->Count(), 0);
  EXPECT_EQ(Resubscribes(), 2u);
  // Nothing to clear: no question.
  driver_.Click(w->BRemoveAll);
  EXPECT_EQ(driver_.MessageBoxes().size(), 3u);

  // "报警记录" shows the fired-alert window.
  driver_.Click(w->tbToolBar1);
  ASSERT_NE(AlarmWin, nullptr);
  EXPECT_TRUE(AlarmWin->Visible());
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
