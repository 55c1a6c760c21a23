// Saved alerts across a restart, as a trader meets them: alerts set in one session are in
// the user's ALARM.SET; the next start shows "预警开关(&O)" checked and, with no visit to
// the alert settings, a quote pushed by the peer across a limit fires the alert: the
// fired-alert window comes up listing it and the alert sound is played.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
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
  // The engine's alerts replaced by one upper price limit on each instrument of the market
  // given, `limit` plus `step` times its index; the instruments' codes, in order.
  std::vector<std::string> UpperLimitAlerts(BYTE market, std::initializer_list<WORD> indexes, float limit,
                                            float step = 0.0f) {
    std::vector<std::string> codes;
    EXPECT_NE(AlarmEngine, nullptr);
    if (!AlarmEngine) return codes;
    while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
    for (WORD index : indexes) {
      AlarmData a;
      a.instrument = STKPTR(market, 0, index);
      a.priceUpper = limit + step * index;
      EXPECT_GE(AlarmEngine->Add(a), 0);
      codes.push_back(CodeOf(a.instrument));
    }
    return codes;
  }
  // 工具 / 预警设置, a click on the row of the list window's grid (1 = the first alert).
  TAlartfm *AlertListOnRow(int row) {
    if (!ChooseFromMenuBar("工具", MenuCaption("S1"))) return nullptr;
    auto *list = dynamic_cast<TAlartfm *>(VisibleForm("预警设置"));
    if (!list) return nullptr;
    const RECT cell = list->BaseGrid->CellRect(0, row);
    driver.Click(list->BaseGrid, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    EXPECT_EQ(list->BaseGrid->Row(), row);
    return list;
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

// A question of the program stays up (断开连接's) while the server's new name table lists a
// new contract ahead of the others, so that every index of market 1 moves, and a price of
// an alerted contract crosses the alert's limit: the alert fires at once, on its own
// contract, and the fired-alert window comes up over the question; the alert whose
// contract now has the first one's old index stays armed. The push subscription has
// followed the new indexes meanwhile. Once the question is answered the alert stays fired
// (it does not fire a second time) and both alerts are on their contracts.
TEST_F(RoadAlerts, RoadAnAlertFiresOnItsOwnContractWhenANewNameTableComesUnderABox) {
  ASSERT_TRUE(StartShown());
  // Above every generated quote.
  const std::vector<std::string> codes = UpperLimitAlerts(1, {2, 3}, 900000.0f);
  ASSERT_EQ(codes.size(), 2u);
  const std::string crossed = codes[0], next = codes[1];
  const STKNAME *entry = TDataIO::GetNameEntry(STKPTR(1, 0, 2).Packed());
  ASSERT_NE(entry, nullptr);
  const std::string name(entry->name, strnlen(entry->name, sizeof entry->name));
  const std::string fresh = NextTable(1);
  // Whether the newest subscription of the push link lists the instrument.
  auto subscribed = [&](const STKPTR &stk) {
    for (const sim::quote::WireStkMs &s : peer.Subscribed())
      if (s.market == stk.market && s.index == stk.index) return true;
    return false;
  };

  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::Answer answer;
  answer.result = IDNO;
  bool asked = false;
  answer.onShow = [&] {
    asked = true;
    RequestOperations().RequestNameTable(1);
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return CodeOf(STKPTR(1, 0, 0)) == fresh;
    })) << "no new name table";
    const STKPTR moved(1, 0, 3);
    ASSERT_EQ(CodeOf(moved), crossed);
    EXPECT_TRUE(Until([&] { return subscribed(moved) && subscribed(STKPTR(1, 0, 4)); }))
        << "the alerts' contracts are not subscribed on their new indexes";
    PushPrice(moved, 900100.0);
    EXPECT_TRUE(Until([&] {
      driver.Pump();
      return AlarmEngine->Count() == 2 && AlarmEngine->At(0).reasons != 0;
    })) << "the alert was not tested under the box";
    ASSERT_EQ(AlarmEngine->Count(), 2);
    EXPECT_EQ(CodeOf(AlarmEngine->At(0).instrument), crossed);
    EXPECT_EQ(CodeOf(AlarmEngine->At(1).instrument), next);
    EXPECT_EQ(AlarmEngine->At(1).reasons, 0u) << next << " fired on the quote of " << crossed;
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return VisibleForm("预警系统") != nullptr;
    })) << "no fired-alert window";
    TCustomForm *fired = VisibleForm("预警系统");
    driver.Pump();
    const auto texts = driver.DrawnTexts(fired);
    EXPECT_NE(platform::FindDrawnText(texts, name), nullptr) << name;
    EXPECT_NE(platform::FindDrawnText(texts, "超过价格上限"), nullptr);
    Shot(fired, "alert_fired_under_a_box_after_a_new_name_table");
  };
  platform::MessageBoxScript::Queue(answer);
  ASSERT_TRUE(ChooseFromMenuBar("系统", "断开连接(&D)"));
  ASSERT_TRUE(asked) << "no question";
  Run(2000);
  ASSERT_EQ(AlarmEngine->Count(), 2);
  EXPECT_EQ(CodeOf(AlarmEngine->At(0).instrument), crossed);
  EXPECT_EQ(CodeOf(AlarmEngine->At(1).instrument), next);
  EXPECT_NE(AlarmEngine->At(0).reasons, 0u) << "armed again once the box went";
  EXPECT_EQ(AlarmEngine->At(1).reasons, 0u);
  if (TCustomForm *fired = VisibleForm("预警系统")) fired->Close();
  driver.Pump();
}

// 预警设置 → 修改 on a fired alert, left open while the server's clock passes midnight at
// UTC+8: the day's re-arm reaches the alert under edit, which is still in the list; 取消
// puts it at the end of the list, armed, and the list shows it so.
TEST_F(RoadAlerts, RoadAnAlertUnderModifyOverMidnightIsArmedAgainAndGoesLastOnCancel) {
  ASSERT_TRUE(StartShown());
  const std::vector<std::string> codes = UpperLimitAlerts(1, {2, 4, 6}, 900000.0f);
  ASSERT_EQ(codes.size(), 3u);
  // The first fires.
  PushPrice(AlarmEngine->At(0).instrument, 900100.0);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return AlarmEngine->At(0).reasons != 0;
  })) << "the alert did not fire";
  if (TCustomForm *fired = VisibleForm("预警系统")) fired->Close();
  // 23:59 at UTC+8.
  ASSERT_EQ(peer.PushClock(959), 1);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return frame->Status().clock == 959;
  }));

  TAlartfm *list = AlertListOnRow(1);
  ASSERT_NE(list, nullptr);
  TStringGrid *grid = list->BaseGrid;
  ASSERT_EQ(grid->Cells(7, 1), "  ") << "not shown fired";
  bool edited = false;
  driver.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TModifyAlert *>(driver.ActiveForm());
    ASSERT_NE(editor, nullptr) << "no alert editor";
    // Midnight while the editor is open.
    ASSERT_EQ(peer.PushClock(960), 1);
    EXPECT_TRUE(Until([&] {
      driver.Pump();
      return frame->Status().clock == 960;
    }));
    int armed = 0;
    for (int i = 0; i < AlarmEngine->Count(); ++i) armed += AlarmEngine->At(i).reasons == 0;
    EXPECT_EQ(AlarmEngine->Count(), 3) << "the alert under edit is out of the list";
    EXPECT_EQ(armed, 3);
    driver.Click(editor->Button2);
    edited = true;
  });
  driver.Click(list->BModify);
  driver.Pump();
  ASSERT_TRUE(edited);
  ASSERT_EQ(AlarmEngine->Count(), 3);
  const std::vector<std::string> order{codes[1], codes[2], codes[0]};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CodeOf(AlarmEngine->At(i).instrument), order[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(AlarmEngine->At(i).reasons, 0u) << order[static_cast<size_t>(i)];
    EXPECT_EQ(grid->Cells(0, i + 1), order[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(grid->Cells(7, i + 1), " ") << "row " << i + 1 << " not shown armed";
  }
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_TRUE(DrawnStartingWith(grid, codes[0]));
  Shot(list, "alert_list_after_modify_over_midnight");
  list->Close();
  driver.Pump();
}

// The display is lost while 预警设置 → 修改 is open on an alert: the program's last words
// write ALARM.SET with that alert in it, so that the next start (whatever the program did
// not live to write) lists every alert in its place.
TEST_F(RoadAlerts, RoadTheLastWordsUnderModifyLeaveTheAlertForTheNextStart) {
  ASSERT_TRUE(StartShown());
  const std::vector<std::string> codes = UpperLimitAlerts(1, {2, 4, 6}, 900000.0f, 1.0f);
  ASSERT_EQ(codes.size(), 3u);
  char path[MAX_PATH + 16];
  UserFilePath(path, sizeof path, "ALARM.SET");
  const std::string file = platform::ResolvePath(path);

  TAlartfm *list = AlertListOnRow(2);
  ASSERT_NE(list, nullptr);
  std::string lastWords;
  driver.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TModifyAlert *>(driver.ActiveForm());
    ASSERT_NE(editor, nullptr) << "no alert editor";
    // The display goes: the last words run inside the editor's loop, and the process
    // would end there.
    frame->SaveOnLostScreen();
    lastWords = ReadText(file);
    driver.Click(editor->Button2);
  });
  driver.Click(list->BModify);
  driver.Pump();
  ASSERT_EQ(lastWords.size(), 10u + 3u * 296u) << "ALARM.SET without the alert under edit";
  list->Close();
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  DeleteFrame();
  // What the lost display left on the disk.
  ASSERT_TRUE(sim::WriteBytes(file, lastWords.data(), lastWords.size()));

  platform::MessageBoxScript::Clear();
  ASSERT_TRUE(StartShown());
  ASSERT_NE(AlarmEngine, nullptr);
  ASSERT_EQ(AlarmEngine->Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CodeOf(AlarmEngine->At(i).instrument), codes[static_cast<size_t>(i)]) << i;
    EXPECT_FLOAT_EQ(AlarmEngine->At(i).priceUpper, 900000.0f + 2 * (i + 1)) << i;
  }
}

// At start-up the server's system message comes up while alerts saved in the last session
// fire on the first quotes: the fired-alert window comes up in front, and the keys stay with
// 系统消息, which Esc closes; the fired-alert window stays.
TEST_F(RoadAlerts, RoadEscClosesTheSystemMessageWhenAlertsFireAtStartUp) {
  ASSERT_TRUE(StartShown());
  // Every quote reaches the limits.
  ASSERT_EQ(UpperLimitAlerts(0, {1, 2, 3}, 0.01f).size(), 3u);
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  DeleteFrame();

  platform::MessageBoxScript::Clear();
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  ASSERT_TRUE(Until([&] {
    Run(1000);
    return VisibleForm("系统消息") != nullptr && VisibleForm("预警系统") != nullptr;
  })) << "no system message or no fired alert";
  Run(1000);
  TCustomForm *message = VisibleForm("系统消息");
  TCustomForm *fired = VisibleForm("预警系统");
  ASSERT_TRUE(message && fired);
  EXPECT_EQ(GetActiveWindow(), message->Handle()) << "the keys left the system message";
  driver.PressKey("Esc");
  driver.Pump();
  EXPECT_EQ(VisibleForm("系统消息"), nullptr) << "Esc did not close the system message";
  EXPECT_NE(VisibleForm("预警系统"), nullptr);
  if (TCustomForm *still = VisibleForm("预警系统")) still->Close();
  driver.Pump();
}

}  // namespace
