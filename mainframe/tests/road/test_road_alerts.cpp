// Saved alerts across a restart, as a trader meets them: alerts set in one session are in
// the user's ALARM.SET; the next start shows "预警开关(&O)" checked and, with no visit to
// the alert settings, a quote pushed by the peer across a limit fires the alert: the
// fired-alert window comes up listing it and the alert sound is played.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TReport.h"
#include "sim/MarketFixtures.h"

namespace {

class RoadAlerts : public RoadTest {
 protected:
  static std::string CodeOf(const STKPTR &stk) {
    const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
    return e ? std::string(e->code, strnlen(e->code, sizeof e->code)) : std::string("?");
  }
  // The caption of the frame's menu item of that name, as the menu shows it (with its key).
  std::string MenuCaption(const char *name) {
    auto *item = dynamic_cast<TMenuItem *>(frame->FindComponent(name));
    return item ? item->Caption : std::string();
  }
  // The peer pushes one quote of the instrument at `price` (shown units), one lot more.
  void PushPrice(const STKPTR &stk, double price) {
    const STKNAME *name = TDataIO::GetNameEntry(stk.Packed());
    ASSERT_NE(name, nullptr);
    const DWORD divisor = name->priceDivisor == 0 ? 1 : name->priceDivisor;
    STKREAL q = TDataIO::Market(stk.market)->quotes[stk.index];
    q.last = static_cast<DWORD>(price * divisor);
    if (q.reference == 0) q.reference = q.last - divisor;
    q.volume += 1;
    const std::vector<unsigned char> bytes = sim::PushQuoteBytes(stk.market, stk.index, CodeOf(stk).c_str(), q);
    ASSERT_EQ(peer.PushRecords(std::vector<uint8_t>(bytes.begin(), bytes.end())), 1);
  }
};

TEST_F(RoadAlerts, RoadSavedAlertsFireAfterARestartWithNoVisitToTheSettings) {
  // The first session sets an upper price limit no generated quote reaches and ends.
  ASSERT_TRUE(StartShown());
  const int index = 3;
  const STKPTR alerted(0, 0, index);
  const STKNAME *name = TDataIO::GetNameEntry(alerted.Packed());
  ASSERT_NE(name, nullptr);
  // The board's quotes come from the peer; a slow start may not have them all yet.
  ASSERT_TRUE(Until([&] { return TDataIO::Market(0)->quotes && TDataIO::Market(0)->quotes[index].last != 0; }))
      << "no quote for the instrument";
  // Half as high again as the last price: no generated quote reaches it.
  const float limit = static_cast<float>(std::ceil(1.5 * TDataIO::Market(0)->quotes[index].last /
                                                   (name->priceDivisor == 0 ? 1 : name->priceDivisor)));
  ASSERT_NE(AlarmEngine, nullptr);
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
  AlarmData alert;
  alert.instrument = alerted;
  alert.priceUpper = limit;
  ASSERT_GE(AlarmEngine->Add(alert), 0);
  // Closing: the default page's changes are not kept.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  DeleteFrame();
  EXPECT_EQ(AlarmEngine, nullptr);
  char path[MAX_PATH + 16];
  UserFilePath(path, sizeof path, "ALARM.SET");
  EXPECT_EQ(ReadText(platform::ResolvePath(path)).size(), 10u + 296u);

  // The second start: the switch is on and the alert is back, armed.
  platform::MessageBoxScript::Clear();
  platform::ClearPlayedSounds();
  ASSERT_TRUE(StartShown());
  TMenuItem *alarmSwitch = frame->MainMenu1->FindPath("工具/预警开关(&O)");
  ASSERT_NE(alarmSwitch, nullptr);
  EXPECT_TRUE(alarmSwitch->Checked);
  ASSERT_NE(AlarmEngine, nullptr);
  ASSERT_EQ(AlarmEngine->Count(), 1);
  EXPECT_TRUE(AlarmEngine->At(0).instrument.SameAs(alerted));
  EXPECT_EQ(AlarmEngine->At(0).reasons, 0u);
  EXPECT_EQ(VisibleForm("预警系统"), nullptr);

  // The peer pushes a quote above the limit (the name table is the new start's).
  name = TDataIO::GetNameEntry(alerted.Packed());
  ASSERT_NE(name, nullptr);
  const std::string code(name->code, strnlen(name->code, sizeof name->code));
  const DWORD divisor = name->priceDivisor == 0 ? 1 : name->priceDivisor;
  ASSERT_TRUE(Until([&] { return TDataIO::Market(0)->quotes && TDataIO::Market(0)->quotes[index].last != 0; }))
      << "no quote for the instrument";
  STKREAL q = TDataIO::Market(0)->quotes[index];
  q.last = static_cast<DWORD>(limit + 25.0f) * divisor;
  char price[32];
  std::snprintf(price, sizeof price, "%.*f", static_cast<int>(name->decimals), static_cast<double>(q.last) / divisor);
  if (q.reference == 0) q.reference = q.last - divisor;
  q.volume += 1;
  const std::vector<unsigned char> bytes = sim::PushQuoteBytes(0, index, code.c_str(), q);
  ASSERT_EQ(peer.PushRecords(std::vector<uint8_t>(bytes.begin(), bytes.end())), 1);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return VisibleForm("预警系统") != nullptr;
  })) << "no fired-alert window";
  EXPECT_EQ(AlarmEngine->At(0).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
  TCustomForm *fired = VisibleForm("预警系统");
  ASSERT_NE(fired, nullptr);
  driver.Pump();
  const auto texts = driver.DrawnTexts(fired);
  EXPECT_NE(platform::FindDrawnText(texts, "超过价格上限"), nullptr);
  EXPECT_NE(platform::FindDrawnText(texts, price), nullptr) << price;
  EXPECT_NE(platform::FindDrawnText(texts, std::string(name->name, strnlen(name->name, sizeof name->name))), nullptr);
  Shot(fired, "alert_fired_after_restart");
  // The alert's sound: the engine's beep comes on the clock the sound thread waits on.
  EXPECT_TRUE(Until([&] {
    driver.Advance(500);
    for (const platform::PlayedSound &s : platform::PlayedSounds())
      if (s.kind == platform::PlayedSound::Kind::kBeep) return true;
    return false;
  })) << "no alert sound";
  // Nothing asked the user for the switch.
  for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
  fired->Close();
  driver.Pump();
}

// Alerts on three contracts of market 1; the server's new name table of the day lists a new
// contract ahead of them and drops one between them (their indexes all change). After the
// real reply from the peer every alert is on its own contract, in the list window too, and
// fires on its own contract's quotes.
TEST_F(RoadAlerts, RoadAlertsKeepTheirContractsAcrossANewNameTable) {
  ASSERT_TRUE(StartShown());
  TMarketData *m1 = TDataIO::Market(1);
  ASSERT_NE(m1, nullptr);
  ASSERT_GE(m1->count, 9);
  ASSERT_NE(AlarmEngine, nullptr);
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
  const int picked[3] = {2, 5, 7};
  std::vector<std::string> codes;
  for (int index : picked) {
    AlarmData a;
    a.instrument = STKPTR(1, 0, static_cast<WORD>(index));
    a.priceUpper = 900000.0f;  // above every generated quote
    ASSERT_GE(AlarmEngine->Add(a), 0);
    codes.push_back(CodeOf(a.instrument));
  }
  const std::string dropped = CodeOf(STKPTR(1, 0, 4));

  // The new table at the peer: "zz9999" first, entry 4 gone.
  peer.EditData([](sim::quote::GeneratedQuoteData &d) {
    std::vector<sim::quote::WireStkName> &names = d.names[1];
    sim::quote::WireStkName fresh = names[0];
    std::memset(fresh.code, ' ', sizeof fresh.code);
    std::memcpy(fresh.code, "zz9999", 6);
    names.erase(names.begin() + 4);
    names.insert(names.begin(), fresh);
  });
  RequestOperations().RequestNameTable(1);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return CodeOf(STKPTR(1, 0, 0)) == "zz9999";
  })) << "no new name table";
  Run(2000);
  EXPECT_LT(m1->IndexOfCode(dropped.c_str()), 0);

  ASSERT_EQ(AlarmEngine->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CodeOf(AlarmEngine->At(i).instrument), codes[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(AlarmEngine->At(i).reasons, 0u);
  }
  // 预警设置 lists them on their codes.
  ASSERT_TRUE(ChooseFromMenuBar("工具", MenuCaption("S1")));
  TCustomForm *list = VisibleForm("预警设置");
  ASSERT_NE(list, nullptr);
  driver.Pump();
  for (const std::string &code : codes) EXPECT_TRUE(DrawnStartingWith(list, code)) << code;
  Shot(list, "alerts_after_new_name_table");
  list->Close();
  driver.Pump();

  // Each fires on a quote of its own contract beyond its limit, the others stay armed.
  for (int i = 0; i < 3; ++i) {
    const STKPTR stk = AlarmEngine->At(i).instrument;
    PushPrice(stk, 900100.0);
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return AlarmEngine->At(i).reasons != 0;
    })) << codes[static_cast<size_t>(i)];
    for (int j = i + 1; j < 3; ++j) EXPECT_EQ(AlarmEngine->At(j).reasons, 0u) << j;
  }
  if (TCustomForm *fired = VisibleForm("预警系统")) fired->Close();
  driver.Pump();
}

// The fired-alert window's 设置 is the frame's 预警设置: with the alert switch off the
// trader is asked to turn it on, and the list window comes up.
TEST_F(RoadAlerts, RoadSettingsOfTheFiredAlertWindowAsksForTheSwitch) {
  ASSERT_TRUE(StartShown());
  TMenuItem *alarmSwitch = frame->MainMenu1->FindPath("工具/预警开关(&O)");
  ASSERT_NE(alarmSwitch, nullptr);
  ASSERT_TRUE(ChooseFromMenuBar("工具", MenuCaption("O1")));
  ASSERT_FALSE(alarmSwitch->Checked);
  // 预警列表 with the switch left off.
  platform::MessageBoxScript::Clear();
  driver.AnswerNextMessageBox(IDNO);
  ASSERT_TRUE(ChooseFromMenuBar("工具", MenuCaption("L1")));
  ASSERT_NE(AlarmWin, nullptr);
  ASSERT_TRUE(AlarmWin->Visible());
  EXPECT_FALSE(alarmSwitch->Checked);

  platform::MessageBoxScript::Clear();
  driver.AnswerNextMessageBox(IDYES);
  driver.Click(AlarmWin->XPButton2);
  driver.Pump();
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "预警功能已禁用。要启用吗?  ");
  EXPECT_EQ(boxes[0].caption, "确认");
  EXPECT_TRUE(alarmSwitch->Checked);
  EXPECT_FALSE(AlarmWin->Visible());
  TCustomForm *list = VisibleForm("预警设置");
  ASSERT_NE(list, nullptr);
  list->Close();
  driver.Pump();
}

// 预警设置 stays open beside the board while the trader adds an alert with the board's
// 加入预警: the list shows it at once, and its current row stays on the alert the trader
// chose there. A new name table that drops another alert's contract moves that alert up a
// row: the current row goes with it.
TEST_F(RoadAlerts, RoadTheOpenAlertListShowsAnAlertAddedOnTheBoardAndKeepsItsRow) {
  ASSERT_TRUE(StartShown());
  auto *board = dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT)));
  ASSERT_NE(board, nullptr);
  ASSERT_GE(board->RowCount(), 3);
  const int boardRow = 2;  // grid row of the board the alert is added on
  const STKPTR added = board->RowInstrument(boardRow - 1);
  const std::string addedCode = CodeOf(added);
  // Three alerts on contracts of market 1 other than the board's.
  ASSERT_NE(AlarmEngine, nullptr);
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
  std::vector<std::string> codes;
  for (int index = 2; codes.size() < 3; index += 2) {
    AlarmData a;
    a.instrument = STKPTR(1, 0, static_cast<WORD>(index));
    if (a.instrument.SameAs(added)) continue;
    a.priceUpper = 900000.0f;  // above every generated quote
    ASSERT_GE(AlarmEngine->Add(a), 0);
    codes.push_back(CodeOf(a.instrument));
  }

  // 预警设置, the third alert chosen in its grid.
  ASSERT_TRUE(ChooseFromMenuBar("工具", MenuCaption("S1")));
  auto *list = dynamic_cast<TAlartfm *>(VisibleForm("预警设置"));
  ASSERT_NE(list, nullptr);
  TStringGrid *grid = list->BaseGrid;
  const RECT third = grid->CellRect(0, 3);
  driver.Click(grid, POINT{(third.left + third.right) / 2, (third.top + third.bottom) / 2});
  ASSERT_EQ(grid->Row(), 3);

  // The board's 加入预警 on its row, an upper limit, 确定.
  bool edited = false;
  driver.AnswerPopupMenu(board->N8->Command());
  driver.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TModifyAlert *>(driver.ActiveForm());
    ASSERT_NE(editor, nullptr) << "no alert editor";
    if (!editor->CheckBoxes[0]->Checked()) driver.Click(editor->CheckBoxes[0]);
    editor->Edits[0]->SetText("900000");
    driver.Click(editor->Button1);
    edited = editor->ModalResult() == mrOk;
  });
  const RECT cell = board->DrawGrid1->CellRect(1, boardRow);
  driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  driver.Pump();
  ASSERT_TRUE(edited);
  ASSERT_EQ(AlarmEngine->Count(), 4);
  ASSERT_TRUE(list->Visible());
  // The new row, drawn, under the three; the current row still on the third alert.
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->Cells(0, 4), addedCode);
  EXPECT_TRUE(DrawnStartingWith(grid, addedCode)) << addedCode;
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->Cells(0, grid->Row()), codes[2]);
  Shot(list, "alert_list_after_board_add");

  // The first alert's contract leaves the new name table: the list is read again and the
  // third alert is now on row 2, the current row with it.
  const std::string fresh = NextTable(1, codes[0]);
  RequestOperations().RequestNameTable(1);
  ASSERT_TRUE(Took(1, fresh)) << "no new name table";
  ASSERT_EQ(AlarmEngine->Count(), 3);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_FALSE(DrawnStartingWith(grid, codes[0])) << codes[0];
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Cells(0, grid->Row()), codes[2]);
  list->Close();
  driver.Pump();
}

}  // namespace
