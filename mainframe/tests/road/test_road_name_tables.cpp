// The server's new name table of the day against what the trader keeps, through the quote
// peer's real reply: every table lists a new contract ahead of the others, so that every
// instrument index of the market moves.
//   - A block saved while a table arrives (between two parts of its reply, or with one
//     market's table in and the other's still coming) keeps every member on its contract.
//   - A save of the user blocks that fails is said once; the block outlives the next name
//     table and a restart, written once the disk takes it (before the store is made again,
//     or at the close).
//   - A K-line chart keeps its contract, its bars and its overlays (one whose contract left
//     the table goes); a block member added from it and the page saved afterwards name its
//     contract.
//   - A chart entered from the sorted board pages through the board's rows as they were
//     listed, passing over a row whose contract left; 后退 brings back a chart on its own
//     contract; an F10 view whose contract left shows no instrument's text instead.
//   - A view of each kind whose contract left the table shows no contract, neither the
//     one that left nor another, also after the commands a trader gives it.
//   - A table without an entry (a server not ready) is not taken, pushed or downloaded at
//     the login: the market keeps its table and its file, the blocks, the alerts and the
//     board keep their contracts, and the quote links' debug log says so.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/QuoteProto.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "pages/PageStore.h"
#include "pages/TPageMngr.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/Profile.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TSelStockDlg.h"
#include "sim/quote/QuoteWire.h"
#include "pages/StkList.h"
#include "pages/ViewRoutines.h"
#include "quoteviews/TTextForm.h"
#include "techchart/TDrawView.h"
#include "techchart/TTechForm.h"

namespace {

class RoadNameTables : public RoadTest {
 protected:
  static STKPTR Contract(int market, const std::string &code) {
    const int i = TDataIO::Market(market)->IndexOfCode(code.c_str());
    return i < 0 ? STKPTR() : STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(i));
  }
  // "<short name> <code>", as the block file and the page file name an instrument.
  static std::string Text(int market, const std::string &code) {
    return std::string(TDataIO::Market(market)->Folder()) + " " + code;
  }
  static std::string Text(const STKPTR &stk) {
    return TDataIO::Market(stk.market) ? Text(stk.market, CodeOf(stk)) : std::string("(no instrument)");
  }


  TReport *Board() { return dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT))); }
  // A right click on the board's row of the contract (its current row then), the popup
  // answered with `path`.
  void BoardRowMenu(const std::string &code, const std::string &path) {
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    int row = -1;
    for (int r = 0; r < board->RowCount() && row < 0; ++r)
      if (CodeOf(board->RowInstrument(r)) == code) row = r + 1;
    ASSERT_GT(row, 0) << code << " is not on the board";
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    driver.AnswerPopupMenu(path);
    driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    driver.Pump();
  }
  // 加入自选 of the board's row of the contract into the user block.
  void AddFromBoard(const std::string &code, const char *block) {
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    BoardRowMenu(code, board->A1->Caption + "/" + block);
  }

  // The block's members in the store and in the user's block file, as "<short name>
  // <code>".
  static std::vector<std::string> Members(const char *block) {
    std::vector<std::string> out;
    const BLOCKINFO *b = TBlockGroup::FindBlockByName(block);
    for (int i = 0; b != nullptr && i < b->count; ++i) out.push_back(Text(b->members[i].stk));
    return out;
  }
  static std::vector<std::string> FileMembers(const char *block) {
    char path[MAX_PATH];
    UserFilePath(path, sizeof path, kUserBlockFileName);
    platform::FlushProfileCache();
    std::vector<std::string> out;
    for (int i = 1;; ++i) {
      char value[64];
      const std::string key = "I" + std::to_string(i);
      GetPrivateProfileString(block, key.c_str(), "", value, sizeof value, path);
      if (value[0] == '\0') return out;
      out.push_back(value);
    }
  }
  // A user block of the contracts through the store's own 新建 (the block dialog's).
  static void MakeUserBlock(const char *name, const std::vector<STKPTR> &members) {
    BLOCKINFO image{};
    std::vector<BLOCKITEM> rows;
    for (const STKPTR &stk : members) rows.push_back(BLOCKITEM{stk, 0, 0, 0});
    platform::CopyGbkField(image.name, sizeof image.name, name);
    image.kind = BLOCK_USER;
    image.count = static_cast<WORD>(rows.size());
    image.members = rows.data();
    ASSERT_NE(AddUserBlock(image), nullptr) << name;
  }

  // A click on the board's grid row (1 = the first row), then Enter or another key on it.
  void KeyOnRow(TReport *board, int row, const char *key) {
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    ASSERT_EQ(board->DrawGrid1->Row(), row);
    board->DrawGrid1->SetFocus();
    driver.PressKey(key);
    Run(3000);
  }
  // The grid row (1 = the first) showing the contract, or -1.
  static int RowOf(TReport *board, const std::string &code) {
    for (int r = 0; r < board->RowCount(); ++r)
      if (CodeOf(board->RowInstrument(r)) == code) return r + 1;
    return -1;
  }
  // The frame's "后退" tool button.
  void Back() {
    TControl *back = driver.FindByCaption("后退", frame);
    ASSERT_NE(back, nullptr);
    driver.Click(back);
    Run(2000);
  }

  // The bars' times and closes.
  static std::vector<std::pair<uint32_t, uint32_t>> TimesAndCloses(const BarRecord *bars, size_t n) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (size_t i = 0; i < n; ++i) out.emplace_back(bars[i].time, bars[i].close);
    return out;
  }
};

// A name-table reply that waits after each of its parts (of two entries each) until the
// test lets the next one go: the `skip` name-table requests before it are answered whole.
sim::quote::ReplyFault PartByPart(int skip) {
  sim::quote::ReplyFault f;
  f.role = static_cast<int>(sim::quote::Role::Info);
  f.requestType = sim::quote::kReqNameTable;
  f.skip = skip;
  f.action = sim::quote::ReplyFault::Action::Hold;
  f.partPayload = 1 + 2 * sizeof(STKNAME);
  f.writeChunk = sim::quote::kHeadSize + f.partPayload;
  f.stepwise = true;
  return f;
}

TEST_F(RoadNameTables, RoadABlockSavedWhileANameTableArrivesKeepsEveryMember) {
  ASSERT_TRUE(StartShown());
  ASSERT_GE(TDataIO::Market(0)->count, 8);
  ASSERT_GE(TDataIO::Market(1)->count, 8);
  const struct Case {
    const char *name;
    int held;  // the market whose reply arrives part by part
  } cases[] = {
      {"between two parts of market 0's reply", 0},
      {"market 0's table in, market 1's still arriving", 1},
  };
  int made = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A block of contracts of both markets, among them the last ones of market 0 (past the
    // first parts of its reply).
    const std::string block = "名单" + std::to_string(++made);
    const int last = TDataIO::Market(0)->count - 2;
    std::vector<STKPTR> members{STKPTR(0, 0, 1), STKPTR(1, 0, 6), STKPTR(0, 0, static_cast<WORD>(last)),
                                STKPTR(1, 0, 2), STKPTR(0, 0, 4)};
    MakeUserBlock(block.c_str(), members);
    std::vector<std::string> expected;
    for (const STKPTR &stk : members) expected.push_back(Text(stk));
    ASSERT_EQ(FileMembers(block.c_str()), expected);
    const std::string added = CodeOf(STKPTR(0, 0, 6));
    expected.push_back(Text(0, added));

    const std::string fresh0 = NextTable(0), fresh1 = NextTable(1);
    const std::string &held = c.held == 0 ? fresh0 : fresh1;
    peer.AddFault(PartByPart(c.held));
    RequestOperations().RequestNameTable(0);
    RequestOperations().RequestNameTable(1);
    // The held reply's first part is in; in the second case market 0's table before it.
    ASSERT_TRUE(Until([&] { return peer.HeldCount() == 1; })) << "the reply was not held";
    Run(1000);
    if (c.held == 1) ASSERT_EQ(CodeOf(STKPTR(0, 0, 0)), fresh0);
    ASSERT_NE(CodeOf(STKPTR(static_cast<BYTE>(c.held), 0, 0)), held);

    // 加入自选 from the board (market 0's contracts) saves the block meanwhile.
    AddFromBoard(added, block.c_str());
    EXPECT_EQ(Members(block.c_str()), expected);
    EXPECT_EQ(FileMembers(block.c_str()), expected) << "saved while the table arrives";

    // The rest of the reply, part by part.
    ASSERT_TRUE(Until([&] {
      peer.ReleaseHeld();
      driver.Pump();
      return CodeOf(STKPTR(static_cast<BYTE>(c.held), 0, 0)) == held;
    })) << "the held reply never ended";
    Run(2000);
    peer.ClearFaults();
    EXPECT_EQ(Members(block.c_str()), expected);
    EXPECT_EQ(FileMembers(block.c_str()), expected);
    // The board made its rows again from the new table and kept its current row's contract.
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    ASSERT_GT(board->CurrentRow(), 0);
    EXPECT_EQ(CodeOf(board->RowInstrument(board->CurrentRow() - 1)), added);
  }
}

// A save of the user blocks that the disk refuses (the platform's file-fault injection,
// every disk call failing from the save on): one box; the block outlives the next name
// table and a restart, written before the block store is made again once the disk takes it
// again, or else at the close.
TEST_F(RoadNameTables, RoadAFailedBlockSaveIsSaidOnceAndTheBlockOutlivesANameTableAndARestart) {
  const struct Case {
    const char *name;
    bool liftedBeforeTheTable;
  } cases[] = {{"the disk back before the name table", true}, {"the disk back only before the close", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    ASSERT_TRUE(StartShown());
    const std::string block = c.liftedBeforeTheTable ? "失败甲" : "失败乙";
    MakeUserBlock(block.c_str(), {});
    const std::string first = CodeOf(STKPTR(0, 0, 3)), second = CodeOf(STKPTR(0, 0, 5));
    const std::vector<std::string> expected{Text(0, first), Text(0, second)};

    // The disk comes back whatever happens below (a failed assertion leaves the case).
    struct DiskBackAtEnd {
      ~DiskBackAtEnd() { platform::ClearFileFault(); }
    } diskBack;
    platform::InjectFileFault(1, platform::FileFault::Stop);
    AddFromBoard(first, block.c_str());
    EXPECT_EQ(Boxes(kBlockSaveFailedText), 1u);
    AddFromBoard(second, block.c_str());
    EXPECT_EQ(Boxes(kBlockSaveFailedText), 1u) << "said once";
    if (c.liftedBeforeTheTable) platform::ClearFileFault();
    EXPECT_TRUE(FileMembers(block.c_str()).empty());

    const std::string fresh = NextTable(0);
    RequestOperations().RequestNameTable(0);
    ASSERT_TRUE(Took(0, fresh)) << "no new name table";
    EXPECT_EQ(Members(block.c_str()), expected) << "after the name table";
    EXPECT_EQ(FileMembers(block.c_str()), c.liftedBeforeTheTable ? expected : std::vector<std::string>{});
    platform::ClearFileFault();
    EXPECT_EQ(Boxes(kBlockSaveFailedText), 1u);

    platform::MessageBoxScript::QueueAnswer(IDNO);  // the default page's changes not kept
    ASSERT_TRUE(Close());
    DeleteFrame();
    EXPECT_EQ(FileMembers(block.c_str()), expected) << "after the close";
    ASSERT_TRUE(StartShown());
    EXPECT_EQ(Members(block.c_str()), expected) << "after a restart";
    platform::MessageBoxScript::QueueAnswer(IDNO);
    ASSERT_TRUE(Close());
    DeleteFrame();
  }
}

// The quote links' debug texts while a test listens.
std::vector<std::string> &DebugTexts() {
  static std::vector<std::string> texts;
  return texts;
}
void KeepDebugText(const char *text) { DebugTexts().push_back(text); }

// The name table of market 0, then of market 1, comes back without an entry. Each time the
// market keeps its table and its file; a user block of both markets' contracts keeps its
// members (in the store and in its file), two alerts keep their contracts, the board its
// rows; the debug log names the market. The next whole table is taken again.
TEST_F(RoadNameTables, RoadAnEmptyNameTableIsNotTaken) {
  ASSERT_TRUE(StartShown());
  DebugTexts().clear();
  SetDebugLogHook(KeepDebugText);
  struct HookOffAtEnd {
    ~HookOffAtEnd() { SetDebugLogHook(nullptr); }
  } hookOff;
  const std::vector<STKPTR> members{STKPTR(0, 0, 1), STKPTR(1, 0, 2), STKPTR(0, 0, 4), STKPTR(1, 0, 5)};
  MakeUserBlock("空表前", members);
  std::vector<std::string> block;
  for (const STKPTR &stk : members) block.push_back(Text(stk));
  ASSERT_NE(AlarmEngine, nullptr);
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
  for (const STKPTR &stk : {STKPTR(0, 0, 3), STKPTR(1, 0, 6)}) {
    AlarmData alert;
    alert.instrument = stk;
    alert.priceUpper = 1e9f;
    ASSERT_GE(AlarmEngine->Add(alert), 0);
  }
  auto alerts = [] {
    std::vector<std::string> out;
    for (int i = 0; i < AlarmEngine->Count(); ++i) out.push_back(Text(AlarmEngine->At(i).instrument));
    return out;
  };
  const std::vector<std::string> alerted = alerts();
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  auto rows = [board] {
    std::vector<std::string> out;
    for (int r = 0; r < board->RowCount(); ++r) out.push_back(CodeOf(board->RowInstrument(r)));
    return out;
  };
  const std::vector<std::string> listed = rows();
  ASSERT_FALSE(listed.empty());

  for (int market : {0, 1}) {
    SCOPED_TRACE(market);
    TMarketData *m = TDataIO::Market(market);
    ASSERT_NE(m, nullptr);
    const int count = m->count;
    auto codes = [m, market] {
      std::vector<std::string> out;
      for (int i = 0; i < m->count; ++i) out.push_back(CodeOf(STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(i))));
      return out;
    };
    const std::vector<std::string> held = codes();
    char path[MAX_PATH];
    ASSERT_TRUE(m->FilePath(path, sizeof path, MarketFile::NameTable));
    const std::string file = ReadText(platform::ResolvePath(path));
    ASSERT_EQ(file.size(), static_cast<size_t>(count) * sizeof(STKNAME));
    std::vector<sim::quote::WireStkName> whole;
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      whole = d.names[market];
      d.names[market].clear();
    });
    const unsigned loads = TBlockGroup::loadCount;
    const size_t asked = peer.FramesOf(sim::quote::kReqNameTable).size();
    const std::string said = "市场 " + std::to_string(market) + " 的名称表为空";
    RequestOperations().RequestNameTable(market);
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return peer.FramesOf(sim::quote::kReqNameTable).size() > asked && RequestRing().Count() == 0;
    })) << "the name table was not answered";
    Run(2000);
    EXPECT_EQ(m->count, count);
    EXPECT_EQ(codes(), held);
    EXPECT_EQ(ReadText(platform::ResolvePath(path)), file) << "the name-table file was written";
    EXPECT_EQ(TBlockGroup::loadCount, loads) << "the block store was made again";
    EXPECT_EQ(Members("空表前"), block);
    EXPECT_EQ(FileMembers("空表前"), block);
    EXPECT_EQ(alerts(), alerted);
    EXPECT_EQ(rows(), listed);
    EXPECT_TRUE(std::any_of(DebugTexts().begin(), DebugTexts().end(),
                            [&](const std::string &t) { return t.find(said) != std::string::npos; }))
        << "not logged";
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) { d.names[market] = whole; });
  }
  Shot(board, "board_after_an_empty_name_table");

  // A whole table is taken again.
  const std::string fresh = NextTable(1);
  RequestOperations().RequestNameTable(1);
  ASSERT_TRUE(Took(1, fresh)) << "no new name table";
  EXPECT_EQ(Members("空表前"), block);
  EXPECT_EQ(alerts(), alerted);
}

// The name tables of markets 0 and 1 come back without an entry at the next login: each
// market keeps the table of its file and the file itself, a user block of both markets'
// contracts keeps its members (in the store and in its file), and the debug log names each
// market.
TEST_F(RoadNameTables, RoadAnEmptyNameTableAtTheLoginIsNotTaken) {
  ASSERT_TRUE(StartShown());
  const std::vector<STKPTR> members{STKPTR(0, 0, 1), STKPTR(1, 0, 2), STKPTR(0, 0, 4), STKPTR(1, 0, 5)};
  MakeUserBlock("登录空表", members);
  std::vector<std::string> block;
  for (const STKPTR &stk : members) block.push_back(Text(stk));
  ASSERT_EQ(FileMembers("登录空表"), block);
  struct Held {
    std::vector<std::string> codes;
    std::string file;
  };
  auto held = [](int market) {
    Held h;
    TMarketData *m = TDataIO::Market(market);
    if (m == nullptr) return h;
    for (int i = 0; i < m->count; ++i) h.codes.push_back(CodeOf(STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(i))));
    char path[MAX_PATH];
    if (m->FilePath(path, sizeof path, MarketFile::NameTable)) h.file = ReadText(platform::ResolvePath(path));
    return h;
  };
  const Held before[] = {held(0), held(1)};
  for (const Held &h : before) {
    ASSERT_FALSE(h.codes.empty());
    ASSERT_EQ(h.file.size(), h.codes.size() * sizeof(STKNAME));
  }
  platform::MessageBoxScript::QueueAnswer(IDNO);  // the default page's changes not kept
  ASSERT_TRUE(Close());
  DeleteFrame();

  std::vector<sim::quote::WireStkName> whole[2];
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    for (int market : {0, 1}) {
      whole[market] = d.names[market];
      d.names[market].clear();
    }
  });
  DebugTexts().clear();
  SetDebugLogHook(KeepDebugText);
  struct HookOffAtEnd {
    ~HookOffAtEnd() { SetDebugLogHook(nullptr); }
  } hookOff;
  ASSERT_TRUE(StartShown());
  for (int market : {0, 1}) {
    SCOPED_TRACE(market);
    const Held after = held(market);
    EXPECT_EQ(after.codes, before[market].codes);
    EXPECT_EQ(after.file, before[market].file) << "the name-table file was written";
    const std::string said = "市场 " + std::to_string(market) + " 的名称表为空";
    EXPECT_TRUE(std::any_of(DebugTexts().begin(), DebugTexts().end(),
                            [&](const std::string &t) { return t.find(said) != std::string::npos; }))
        << "not logged";
  }
  EXPECT_EQ(Members("登录空表"), block);
  EXPECT_EQ(FileMembers("登录空表"), block);
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    for (int market : {0, 1}) d.names[market] = whole[market];
  });
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  DeleteFrame();
}

// A K-line chart of a contract of market 0 with overlays of contracts of markets 0 and 1;
// market 0's new table lists a new contract ahead of them all and leaves out one overlay's
// contract, then market 1's new table moves the other market's overlay. The chart keeps
// its contract and its bars, each overlay still listed its contract; the one whose
// contract left goes. A block member added from the chart afterwards is the chart's
// contract, and the page saved afterwards names the chart's contract and its overlays.
TEST_F(RoadNameTables, RoadAChartKeepsItsContractBarsAndOverlaysAcrossANewNameTable) {
  ASSERT_TRUE(StartShown());
  ASSERT_GE(TDataIO::Market(0)->count, 8);
  const std::string code = CodeOf(STKPTR(0, 0, 3)), kept = CodeOf(STKPTR(0, 0, 5)), gone = CodeOf(STKPTR(0, 0, 6));
  const std::string other = CodeOf(STKPTR(1, 0, 2));

  BoardRowMenu(code, "变换画面(&P)/K线图(&K)");
  Run(3000);
  auto *chart = dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH)));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(CodeOf(chart->attributes.stk), code);
  auto history = [&] {
    return Until([&] {
      driver.Pump();
      const TTechChart &t = chart->chart;
      return t.TimeAxisCount > 1 && PackTimeDate(t.TimeAxis[0]) < PackTimeDate(t.TimeAxis[t.TimeAxisCount - 1]);
    });
  };
  ASSERT_TRUE(history()) << "the chart shows no history";
  // 商品叠加 three times: the market's block in the chooser, the contract's cell, 确定.
  const std::pair<int, std::string> overlays[] = {{0, kept}, {0, gone}, {1, other}};
  for (const auto &[market, overlay] : overlays) {
    driver.AnswerNextModal([&, market = market, overlay = overlay] {
      auto *picker = dynamic_cast<TSelStockDlg *>(driver.ActiveForm());
      if (picker == nullptr) return ADD_FAILURE() << "no instrument chooser";
      const RECT entry = picker->ListBox1->ItemRect(market);
      driver.Click(picker->ListBox1, POINT{entry.left + 10, (entry.top + entry.bottom) / 2});
      const int i = Contract(market, overlay).index;
      const RECT cell = picker->StringGrid1->CellRect(i % 4, i / 4);
      driver.Click(picker->StringGrid1, POINT{cell.left + 10, (cell.top + cell.bottom) / 2});
      EXPECT_TRUE(picker->chosen.SameAs(Contract(market, overlay)));
      driver.Click(picker->Button1);
    });
    driver.AnswerPopupMenu(chart->N29->Caption);
    driver.RightClick(chart, POINT{chart->ClientWidth() / 3, chart->ClientHeight() / 3});
    Run(2000);
  }
  ASSERT_EQ(chart->chart.OverlayCount(), 3);
  const std::vector<BarRecord> bars(chart->chart.Bars, chart->chart.Bars + chart->chart.BarCount);
  ASSERT_GT(bars.size(), 20u);
  // Each overlay's contract, on its own and by its series.
  auto overlayCodes = [&] {
    std::vector<std::string> out;
    for (const COverlappedStock *o = chart->chart.Overlays; o != nullptr; o = o->next) {
      out.push_back(CodeOf(o->stkptr));
      if (CodeOf(CDataAgent::At(o->agent)->stk) != out.back()) out.back() += " (series of another)";
    }
    return out;
  };

  const std::string fresh = NextTable(0, gone);
  RequestOperations().RequestNameTable(0);
  ASSERT_TRUE(Took(0, fresh)) << "no new name table";
  ASSERT_EQ(chart, dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH))));
  ASSERT_TRUE(history());
  Shot(chart, "chart_after_a_new_name_table");

  // The chart's contract and bars.
  EXPECT_EQ(CodeOf(chart->attributes.stk), code);
  EXPECT_EQ(chart->attributes.stk, Contract(0, code));
  EXPECT_EQ(platform::GbkUpper(chart->chart.MainSeriesCode), platform::GbkUpper(code));
  EXPECT_EQ(CodeOf(CDataAgent::At(chart->chart.MainAgent)->stk), code);
  EXPECT_EQ(TimesAndCloses(chart->chart.Bars, chart->chart.BarCount), TimesAndCloses(bars.data(), bars.size()));
  // The overlays whose contracts are still listed, on those contracts; the other gone.
  EXPECT_EQ(overlayCodes(), (std::vector<std::string>{kept, other}));

  // Market 1's table moves the other market's overlay.
  const std::string fresh1 = NextTable(1);
  RequestOperations().RequestNameTable(1);
  ASSERT_TRUE(Took(1, fresh1)) << "no new name table of market 1";
  EXPECT_EQ(overlayCodes(), (std::vector<std::string>{kept, other}));

  // 加入自选 from the chart: the chart's contract.
  driver.AnswerPopupMenu(chart->AddBk->Caption + "/我的板块");
  driver.RightClick(chart, POINT{chart->ClientWidth() / 3, chart->ClientHeight() / 3});
  driver.Pump();
  EXPECT_EQ(Members("我的板块"), std::vector<std::string>{Text(0, code)});
  EXPECT_EQ(FileMembers("我的板块"), std::vector<std::string>{Text(0, code)});

  // 另存页面: the page names the chart's contract and its overlay.
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TPageMngr *>(driver.ActiveForm());
    if (dialog == nullptr) return ADD_FAILURE() << "no page manager";
    dialog->Edit1->SetText("码表之后");
    driver.Click(dialog->Button1);
  });
  ASSERT_TRUE(ChooseFromMenuBar("页面", "另存页面(&E)"));
  Run(1000);
  const std::string path = frame->PageHost()->PagePath();
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(path.c_str(), &tree), kPageLoaded) << path;
  std::function<const PageFileView *(const PageFileNode *)> technical = [&](const PageFileNode *n) -> const PageFileView * {
    if (n == nullptr) return nullptr;
    if (n->view) return n->view->attr.kind == VIEW_TECH ? n->view.get() : nullptr;
    const PageFileView *v = technical(n->first.get());
    return v ? v : technical(n->second.get());
  };
  const PageFileView *found = technical(tree.top.get());
  ASSERT_NE(found, nullptr) << "no chart in the saved page";
  const PageFileView &saved = *found;
  EXPECT_EQ(CodeOf(saved.attr.stk), code);
  EXPECT_EQ(std::string(saved.data.overlayTexts[0]), Text(0, kept));
  EXPECT_EQ(std::string(saved.data.overlayTexts[1]), Text(1, other));
  EXPECT_EQ(saved.data.overlayTexts[2][0], '\0');

  // A table that leaves out the chart's own contract: the chart keeps no instrument (the
  // empty handle, not market 0's first contract), and neither does its series.
  const std::string later = NextTable(0, code);
  RequestOperations().RequestNameTable(0);
  ASSERT_TRUE(Took(0, later)) << "no new name table";
  EXPECT_TRUE(chart->attributes.stk.IsEmpty());
  EXPECT_STREQ(chart->chart.MainSeriesCode, "");
  EXPECT_TRUE(CDataAgent::At(chart->chart.MainAgent)->stk.IsEmpty());
  EXPECT_EQ(CDataAgent::At(chart->chart.MainAgent)->count, 0);
  EXPECT_EQ(overlayCodes(), (std::vector<std::string>{kept, other}));
}

// A chart entered from the board sorted by 涨跌 (Enter on its second row) pages through the
// board's rows in their order. The new table lists a new contract ahead of them all and
// leaves out the fourth row's: Page Down and Page Up visit the rows' contracts as the
// board listed them, passing over the one that left. The trend chart (走势图优先, as a
// fresh user has it) and the K-line chart.
TEST_F(RoadNameTables, RoadAChartEnteredFromASortedBoardPagesThroughItsRowsAfterANewNameTable) {
  ASSERT_TRUE(StartShown());
  const struct Case {
    const char *name;
    int16_t kind;
  } cases[] = {{"trend chart", VIEW_TREND}, {"K-line chart", VIEW_TECH}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == VIEW_TECH) ASSERT_TRUE(ChooseFromMenuBar("工具", "走势图优先(&M)"));
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    SortByChange(board);
    KeyOnRow(board, 2, "Enter");
    IView *view = FindView(c.kind);
    ASSERT_NE(view, nullptr) << "Enter opened no chart of that kind";
    auto *chart = dynamic_cast<TDrawView *>(ViewControl(view));
    ASSERT_NE(chart, nullptr);
    // The list it pages through: the sorted board's rows.
    const STKLIST *list = StkListOf(chart->BrowseList);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    std::vector<int> indexes;
    for (DWORD i = 0; i < list->count; ++i) {
      rows.push_back(CodeOf(list->entries[i]));
      indexes.push_back(list->entries[i].index);
    }
    ASSERT_GE(rows.size(), 8u);
    ASSERT_FALSE(std::is_sorted(indexes.begin(), indexes.end())) << "the list is in the table's order";
    ASSERT_EQ(CodeOf(view->Instrument()), rows[1]);

    const std::string fresh = NextTable(0, rows[3]);
    RequestOperations().RequestNameTable(0);
    ASSERT_TRUE(Took(0, fresh)) << "no new name table";
    ASSERT_EQ(view, FindView(c.kind));
    EXPECT_EQ(CodeOf(view->Instrument()), rows[1]);

    const struct Step {
      WORD key;
      size_t row;  // of the list as the board made it
    } steps[] = {{VK_NEXT, 2}, {VK_NEXT, 4}, {VK_NEXT, 5}, {VK_PRIOR, 4}, {VK_PRIOR, 2}, {VK_PRIOR, 1}, {VK_PRIOR, 0}};
    for (const Step &step : steps) {
      chart->SetFocus();
      driver.PressKey(step.key);
      Run(1000);
      EXPECT_EQ(CodeOf(view->Instrument()), rows[step.row]) << (step.key == VK_NEXT ? "Page Down" : "Page Up");
    }
    Shot(chart, std::string("paged_after_a_new_name_table_") + (c.kind == VIEW_TECH ? "kline" : "trend"));
    Back();
    ASSERT_NE(Board(), nullptr) << "后退 did not bring the board back";
  }
}

// 后退 after a new name table: a trend chart put aside for the news (F9) comes back on its
// own contract, found by its code; one whose contract left the table comes back with no
// instrument (the empty handle, not market 0's first contract).
TEST_F(RoadNameTables, RoadBackReturnsToTheChartsContractAfterANewNameTable) {
  ASSERT_TRUE(StartShown());
  const struct Case {
    const char *name;
    bool left;
  } cases[] = {{"its contract moved", false}, {"its contract left the table", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    ASSERT_GE(board->RowCount(), 6);
    const std::string code = CodeOf(board->RowInstrument(3));
    KeyOnRow(board, 4, "Enter");
    IView *chart = FindView(VIEW_TREND);
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(CodeOf(chart->Instrument()), code);
    ViewControl(chart)->SetFocus();
    driver.PressKey("F9");
    Run(2000);
    ASSERT_NE(FindView(VIEW_NEWS), nullptr) << "F9 showed no news in the chart's place";

    const std::string fresh = NextTable(0, c.left ? code : "");
    RequestOperations().RequestNameTable(0);
    ASSERT_TRUE(Took(0, fresh)) << "no new name table";
    Back();
    chart = FindView(VIEW_TREND);
    ASSERT_NE(chart, nullptr) << "后退 did not bring the chart back";
    if (c.left) {
      EXPECT_TRUE(chart->Instrument().IsEmpty());
      EXPECT_NE(CodeOf(chart->Instrument()), fresh);
    } else {
      EXPECT_EQ(CodeOf(chart->Instrument()), code);
      EXPECT_EQ(chart->Instrument(), Contract(0, code));
    }
    Back();
    ASSERT_NE(Board(), nullptr) << "后退 did not bring the board back";
  }
}

// An F10 view of a contract (F10 on the board's row): a new table that moves the contract
// keeps its band and text; one that leaves it out makes the view show that it has no
// instrument (the empty handle) instead of the old contract's name, code and text, and
// shows no other contract either (not market 0's first, which the new table puts at its
// old place in the order).
TEST_F(RoadNameTables, RoadAnF10ViewWhoseContractLeftTheTableShowsNoInstrument) {
  std::string code, own;
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    const sim::quote::WireStkName &e = d.names[0][3];
    code.assign(e.code, strnlen(e.code, sizeof e.code));
    code.erase(code.find_last_not_of(' ') + 1);
    own = "公司概况：" + code + "的概况。";
    sim::quote::WireBaseIndex r{};
    r.date = 20240507;
    r.time = 93000;
    std::snprintf(r.title, sizeof r.title, "合约概况");
    std::snprintf(r.key, sizeof r.key, "K-%s", code.c_str());
    r.length = static_cast<int32_t>(own.size());
    d.SetBase(0, 3, 1, {r}, own);
  });
  ASSERT_TRUE(StartShown());
  ASSERT_EQ(CodeOf(STKPTR(0, 0, 3)), code);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const int row = RowOf(board, code);
  ASSERT_GT(row, 0);
  KeyOnRow(board, row, "F10");
  IView *view = FindView(VIEW_F10);
  ASSERT_NE(view, nullptr) << "F10 showed no F10 view";
  auto *f10 = dynamic_cast<TTextForm *>(ViewControl(view));
  ASSERT_NE(f10, nullptr);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return f10->RichEdit1->Text().find(own) != std::string::npos;
  })) << "the F10 text never came";
  driver.Pump();
  ASSERT_TRUE(DrawnStartingWith(f10, code));

  // The contract moves.
  const std::string fresh = NextTable(0);
  RequestOperations().RequestNameTable(0);
  ASSERT_TRUE(Took(0, fresh)) << "no new name table";
  EXPECT_EQ(view->Instrument(), Contract(0, code));
  EXPECT_TRUE(DrawnStartingWith(f10, code));
  EXPECT_NE(f10->RichEdit1->Text().find(own), std::string::npos);

  // The contract leaves the table.
  const std::string later = NextTable(0, code);
  RequestOperations().RequestNameTable(0);
  ASSERT_TRUE(Took(0, later)) << "no new name table";
  ASSERT_EQ(view, FindView(VIEW_F10));
  EXPECT_TRUE(view->Instrument().IsEmpty());
  EXPECT_FALSE(DrawnStartingWith(f10, code)) << "the band still names the contract that left";
  EXPECT_FALSE(DrawnStartingWith(f10, later)) << "the band shows market 0's first contract";
  EXPECT_EQ(f10->RichEdit1->Text().find(own), std::string::npos) << "the text of the contract that left is still shown";
  Shot(f10, "f10_whose_contract_left_the_table");
}

}  // namespace

namespace {

// A view of each kind that holds a contract, opened from the board's row; the next name
// table leaves the contract out. The view shows no contract: it holds the empty handle, not
// market 0's first contract (which the new table puts at index 0), its series serve none,
// and it draws neither contract's code or name. Then what a trader does with it: 加入预警
// opens no editor and adds no alert, 加入自选 adds no member, printing prints it as it is,
// another period and F5 show the kinds of chart empty too, and the page saved names no
// contract (opened again, it takes the handle {0, 0, 0} of a page whose instrument no
// longer resolves).
TEST_F(RoadNameTables, RoadAViewWhoseContractLeftTheTableShowsNoneForEveryCommand) {
  ASSERT_TRUE(StartShown());
  ASSERT_NE(AlarmEngine, nullptr);
  struct Case {
    const char *name;
    int16_t kind;
    std::function<void(const std::string &code, int row)> open;
    const char *period;  // the 图表 menu's path to another period of the kind (none for F10)
  } cases[] = {
      {"tick chart", VIEW_TREND, [&](const std::string &, int row) { KeyOnRow(Board(), row, "Enter"); },
       "分时图(&M)"},
      {"trend chart", VIEW_TREND,
       [&](const std::string &, int row) {
         ASSERT_TRUE(ChooseFromMenuBar("工具", "闪电图优先(&T)"));
         KeyOnRow(Board(), row, "Enter");
       },
       "闪电图(&T)"},
      {"technical chart", VIEW_TECH,
       [&](const std::string &code, int) {
         BoardRowMenu(code, "变换画面(&P)/K线图(&K)");
         Run(3000);
       },
       "变换周期(&C)/周线"},
      {"F10 text", VIEW_F10, [&](const std::string &, int row) { KeyOnRow(Board(), row, "F10"); }, nullptr},
  };
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag = std::string("no_contract_") + c.name;
    std::replace(tag.begin(), tag.end(), ' ', '_');
    ++round;
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return board->RowCount() >= 8;
    })) << "the board shows " << board->RowCount() << " rows";
    const int row = 2 + round;
    const std::string code = CodeOf(board->RowInstrument(row - 1));
    const STKNAME *entry = TDataIO::GetNameEntry(board->RowInstrument(row - 1).Packed());
    ASSERT_NE(entry, nullptr);
    const std::string name(entry->name, strnlen(entry->name, sizeof entry->name));
    c.open(code, row);
    IView *view = FindView(c.kind);
    ASSERT_NE(view, nullptr) << "no view of the kind opened";
    ASSERT_EQ(CodeOf(view->Instrument()), code);

    const std::string later = NextTable(0, code);
    RequestOperations().RequestNameTable(0);
    ASSERT_TRUE(Took(0, later)) << "no new name table";
    const STKNAME *first = TDataIO::GetNameEntry(STKPTR(0, 0, 0).Packed());
    ASSERT_NE(first, nullptr);
    const std::string firstName(first->name, strnlen(first->name, sizeof first->name));

    // What a view of now shows: no contract, neither the one that left nor market 0's
    // first; a chart's series none.
    auto showsNone = [&](IView *v, const std::string &what) {
      SCOPED_TRACE(what);
      ASSERT_NE(v, nullptr);
      EXPECT_TRUE(v->Instrument().IsEmpty()) << "holds " << CodeOf(v->Instrument());
      TWinControl *control = ViewControl(v);
      control->Invalidate();
      driver.Pump();
      // Nor an empty pair of brackets where a chart's caption names its contract.
      for (const std::string &text : {code, name, later, firstName, std::string("()")}) {
        for (const auto &t : driver.DrawnTexts(control))
          EXPECT_EQ(t.text.find(text), std::string::npos) << "draws " << t.text;
      }
      if (auto *chart = dynamic_cast<TDrawView *>(control)) {
        std::vector<int> agents{chart->TickAgent, chart->NntAgent, chart->TradeAgent};
        if (auto *tech = dynamic_cast<TTechForm *>(chart)) {
          agents.push_back(tech->chart.MainAgent);
          EXPECT_EQ(tech->chart.BarCount, 0u);
          // No pane is drawn, nor the mark of the current one: the chart below its command
          // strip is one colour.
          const platform::Surface picture = driver.Picture(tech);
          const RECT &area = tech->chart.ChartRect;
          const uint32_t ground = picture.Pixel(area.left + 1, area.bottom - 1) & 0xFFFFFF;
          int other = 0;
          for (int y = area.top + 30; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) other += (picture.Pixel(x, y) & 0xFFFFFF) != ground;
          EXPECT_EQ(other, 0) << "pixels drawn on the chart of no contract";
        }
        for (int agent : agents) {
          if (agent < 0) continue;
          const CDataAgent *a = CDataAgent::At(agent);
          ASSERT_NE(a, nullptr);
          EXPECT_TRUE(a->stk.IsEmpty()) << "a series of " << CodeOf(a->stk);
          EXPECT_EQ(a->count, 0);
        }
      }
    };
    ASSERT_EQ(view, FindView(c.kind)) << "the view was replaced";
    showsNone(view, "after the new table");
    Shot(ViewControl(view), tag);

    // 加入预警 from a chart's menu (the F10 text's menu has none): no editor, no alert.
    if (c.kind != VIEW_F10) {
      const int alerts = AlarmEngine->Count();
      bool editor = false;
      driver.AnswerNextModal([&] {
        editor = true;
        driver.PressKey("Esc");
      });
      driver.AnswerPopupMenu("加入预警(&A)");
      driver.RightClick(ViewControl(view), POINT{ViewControl(view)->ClientWidth() / 3, ViewControl(view)->ClientHeight() / 3});
      driver.Pump();
      if (!editor) forms::ClearModalAnswers();
      EXPECT_FALSE(editor) << "an alert editor opened";
      EXPECT_EQ(AlarmEngine->Count(), alerts);
    }

    // 加入自选 of a chart, from its menu and by its key (the block chosen in the chooser):
    // the user block gets no member.
    if (c.kind != VIEW_F10) {
      ASSERT_NE(TBlockGroup::FindBlockByName("我的板块"), nullptr);
      const std::vector<std::string> members = Members("我的板块");
      TWinControl *control = ViewControl(view);
      auto *chart = dynamic_cast<TDrawView *>(control);
      ASSERT_NE(chart, nullptr);
      driver.AnswerPopupMenu(chart->AddBk->Caption + "/我的板块");
      driver.RightClick(control, POINT{control->ClientWidth() / 3, control->ClientHeight() / 3});
      driver.Pump();
      bool chooser = false;
      driver.AnswerNextModal([&] {
        auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
        ASSERT_NE(dialog, nullptr);
        chooser = true;
        const std::vector<int> numbers = dialog->ListedNumbers();
        for (size_t i = 0; i < numbers.size(); ++i)
          if (numbers[i] == TBlockGroup::FindBlockByName("我的板块")->number) dialog->BlockList->SetItemIndex(static_cast<int>(i));
        driver.Click(dialog->OkBtn);
      });
      control->SetFocus();
      driver.Pump();
      driver.PressKey("Ctrl+Z");
      driver.Pump();
      if (!chooser) forms::ClearModalAnswers();
      EXPECT_TRUE(chooser) << "Ctrl+Z opened no block chooser";
      EXPECT_EQ(Members("我的板块"), members);
      EXPECT_EQ(FileMembers("我的板块"), members);
    }

    // 系统 → 打印: the view as it is, no box.
    platform::MessageBoxScript::Clear();
    platform::ClearPrintedDocuments();
    platform::PrintTarget target;
    target.format = platform::PrintFormat::kPng;
    target.outputPath = tree.root + "/" + tag + "_print.png";
    driver.AnswerPrintDialog(target);
    ASSERT_TRUE(ChooseFromMenuBar("系统", "打印(&P)"));
    platform::PumpUntilIdle();
    EXPECT_EQ(platform::PrintedDocuments().size(), 1u);
    for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
    ASSERT_EQ(view, FindView(c.kind));
    showsNone(view, "printed");

    // Another period from the 图表 menu: the minute trend and the ticks, the week's bars.
    IView *active = view;
    if (c.period != nullptr) {
      ViewControl(view)->SetFocus();
      driver.Pump();
      ASSERT_TRUE(ChooseFromMenuBar("图表", c.period));
      Run(2000);
      active = frame->PageHost()->ActiveView();
      ASSERT_NE(active, nullptr);
      EXPECT_EQ(active->Kind(), c.kind);
      if (auto *tech = dynamic_cast<TTechForm *>(ViewControl(active))) EXPECT_EQ(tech->attributes.period, PERIOD_WEEK);
      if (IChartView *trend = c.kind == VIEW_TREND ? active->AsChart() : nullptr)
        EXPECT_NE(trend->TickMode(), c.name == cases[0].name) << "the period did not change";
      showsNone(active, "another period");
    }

    // F5 twice: the other chart kind and back (the F10 text: the trend chart, then the
    // technical chart), each of no contract.
    for (int k = 0; k < 2; ++k) {
      const int16_t next = active->Kind() == VIEW_TREND ? VIEW_TECH : VIEW_TREND;
      ViewControl(active)->SetFocus();
      driver.Pump();
      driver.PressKey("F5");
      Run(2000);
      active = frame->PageHost()->ActiveView();
      ASSERT_NE(active, nullptr);
      EXPECT_EQ(active->Kind(), next);
      showsNone(active, next == VIEW_TREND ? "F5 to the trend chart" : "F5 to the technical chart");
    }
    Shot(ViewControl(active), tag + "_after_commands");
    const int16_t lastKind = active->Kind();

    // The page saved names no contract; opened again, the view takes {0, 0, 0}, as a page
    // whose instrument no longer resolves does.
    SaveAndReopenThePage("无合约" + std::to_string(round));
    const std::string path = frame->PageHost()->PagePath();
    std::vector<char> bytes;
    {
      std::ifstream in(platform::ResolvePath(path.c_str()), std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(bytes.empty()) << path;
    for (const std::string &text : {Text(0, code), Text(0, later)})
      EXPECT_EQ(std::search(bytes.begin(), bytes.end(), text.begin(), text.end()), bytes.end()) << "the page names " << text;
    IView *reopened = FindView(lastKind);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Instrument(), STKPTR(0, 0, 0));

    // The board of market 0's block again for the next kind (板块 → the market → 所有品种).
    TMenuItem *all = nullptr;
    TMenuItem *blocks = frame->MainMenu1->FindPath("板块");
    for (int i = 0; blocks && i < blocks->Count() && !all; ++i)
      for (int k = 0; k < blocks->Items(i)->Count() && !all; ++k)
        if (blocks->Items(i)->Items(k)->Caption == "所有品种" && blocks->Items(i)->Items(k)->Tag() == 0)
          all = blocks->Items(i)->Items(k);
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
    Run(2000);
  }
}

}  // namespace
