// The market store: building it from mkinfo.cfg and the name tables, its progress
// messages and failures, the market-table size rules, the name-table download through the
// request link, the snapshot, and the instrument-handle categories it derives.
#include <cstring>
#include <fstream>
#include <vector>

#include "MarketTestSupport.h"
#include "elib/EMem.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

struct ProgressMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<ProgressMessage> g_progress;

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_DATAIO_FAILED && message <= WM_DATAIO_DONE) {
    g_progress.push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class MarketStoreTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    g_progress.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = ProgressProc;
    wc.lpszClassName = "MarketStoreProgress";
    RegisterClass(&wc);
    progress = CreateWindowEx(0, "MarketStoreProgress", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(progress, nullptr);
  }
  void TearDown() override {
    DestroyWindow(progress);
    MarketTest::TearDown();
  }
  std::vector<UINT> ProgressKinds() const {
    std::vector<UINT> out;
    for (const ProgressMessage &p : g_progress) out.push_back(p.message);
    return out;
  }
  std::vector<unsigned char> ReadBytes(const std::string &path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  HWND progress = nullptr;
};

TEST_F(MarketStoreTest, BuildsEveryMarketWithItsNamesSnapshotAndProgress) {
  Install(40);
  ASSERT_TRUE(Build(progress));
  EXPECT_EQ(TDataIO::rebuildFlag, 0);
  ASSERT_EQ(TDataIO::marketCount, 4);
  for (int market = 0; market < 4; ++market) {
    TMarketData *m = M(market);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->marketNo, market);
    EXPECT_EQ(m->count, 40);
    EXPECT_STREQ(m->Folder(), sim::FixtureMarkets()[market].folder);
    for (int i = 0; i < m->count; ++i) {
      EXPECT_EQ(m->names[i].selfIndex, i);
      EXPECT_EQ(Code(market, i), m->names[i].code);
    }
    // The snapshot of the last run is in the quote records, no history yet.
    const std::vector<STKREAL> quotes = sim::MakeSnapshot(install.names[market], static_cast<uint32_t>(market + 1));
    EXPECT_EQ(std::memcmp(m->quotes, quotes.data(), 40 * sizeof(STKREAL)), 0);
    // Only the market of number 3 has trade codes.
    EXPECT_EQ(m->tradeCodes != nullptr, market == kTradeCodeMarket);
  }
  EXPECT_EQ(std::string(M(3)->tradeCodes[0], strnlen(M(3)->tradeCodes[0], 7)), "000001");

  // One progress message per market (count, market), then done.
  ASSERT_EQ(g_progress.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g_progress[i].message, WM_DATAIO_PROGRESS);
    EXPECT_EQ(g_progress[i].wParam, 4u);
    EXPECT_EQ(g_progress[i].lParam, i);
  }
  EXPECT_EQ(g_progress[4].message, WM_DATAIO_DONE);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(MarketStoreTest, MarketTableSizeRules) {
  const std::vector<MKINFO> records = sim::ManyMarketRecords(48, 16);
  std::vector<unsigned char> bytes = sim::MarketTableBytes(records);
  const std::string path = sim::MarketTablePath(tree);
  auto table = [&](size_t size) {
    std::vector<unsigned char> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = bytes[i % bytes.size()];
    ASSERT_TRUE(sim::WriteBytes(path, b.data(), b.size()));
  };
  struct Case {
    size_t size;
    int read;       // markets read from the table
    int accepted;   // as a download: the records, or 0 when refused
  };
  const Case cases[] = {
      {3180, 2, 2},
      {3000, 1, 0},            // a partial record is ignored, and refused as a download
      {0, 0, 0},
      {48 * 1590, 48, 48},
      {49 * 1590, 48, 0},      // never more than 48 markets
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    table(c.size);
    ASSERT_EQ(TDataIO::ReadMarketTable(), 1);
    EXPECT_EQ(TDataIO::marketCount, c.read);
    EXPECT_EQ(TDataIO::CheckMarketTableFile("..\\CFG\\MKINFO.CFG"), c.accepted);
  }
  EXPECT_EQ(TDataIO::CheckMarketTableFile("..\\cfg\\missing.cfg"), 0);

  // A store of a 3,000-byte table holds the one whole market.
  Install(10, sim::FixtureMarketRecords(100));
  table(3000);
  ASSERT_TRUE(Build());
  EXPECT_EQ(TDataIO::marketCount, 1);
  EXPECT_NE(M(0), nullptr);
  EXPECT_EQ(M(1), nullptr);
}

TEST_F(MarketStoreTest, MissingMarketTableFailsWithoutAMessage) {
  EXPECT_FALSE(Build(progress));
  EXPECT_EQ(TDataIO::status, -1);
  EXPECT_EQ(TDataIO::marketCount, 0);
  EXPECT_TRUE(g_progress.empty());
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(MarketStoreTest, OfflineStartWithoutANameTableStopsAtThatMarket) {
  Install(20);
  std::remove(FilePath(2, MarketFile::NameTable).c_str());
  EXPECT_FALSE(Build(progress));
  EXPECT_EQ(TDataIO::status, -1);
  const std::vector<UINT> expected = {WM_DATAIO_PROGRESS, WM_DATAIO_PROGRESS, WM_DATAIO_PROGRESS, WM_DATAIO_FAILED};
  EXPECT_EQ(ProgressKinds(), expected);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "市场信息不存在，不能脱机浏览。请连接服务器查看。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);
  // The markets built before it stay.
  ASSERT_NE(M(0), nullptr);
  EXPECT_EQ(M(0)->count, 20);
  EXPECT_EQ(M(1)->count, 20);
  EXPECT_EQ(M(3), nullptr);
}

TEST_F(MarketStoreTest, OutOfMemoryForAMarketIsReported) {
  Install(5, sim::FixtureMarketRecords(50));
  // The arrays of a market that cannot be allocated mark it; no array of it is used.
  elib::EMemFailAfterForTests(2);
  TMarketData direct(0, Record(0));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(direct.status, kMarketNoMemory);
  EXPECT_EQ(direct.Load(1), 0);

  // The store fails, sends 2725 and shows the message.
  elib::EMemFailAfterForTests(0);
  EXPECT_FALSE(Build(progress));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(ProgressKinds(), std::vector<UINT>{WM_DATAIO_FAILED});
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "内存不足，初始化失败。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
}

TEST_F(MarketStoreTest, NameTablesComeFromTheRequestLinkWhenItExists) {
  Install(12);
  RecordingOps ops;
  for (int market = 0; market < 4; ++market) {
    std::vector<STKNAME> t = install.names[market];
    for (STKNAME &e : t) {
      // As the server sends them: blank-padded, no own index, a category of its own.
      const size_t n = strnlen(e.code, sizeof e.code);
      std::memset(e.code + n, ' ', sizeof e.code - n - 1);
      e.selfIndex = 0xBEEF;
      e.category = 14;
    }
    ops.tables.push_back(t);
  }
  SetRequestOps(&ops);
  ASSERT_TRUE(Build());
  ASSERT_EQ(ops.calls.size(), 4u);
  for (int market = 0; market < 4; ++market) {
    EXPECT_EQ(ops.calls[market].op, "DownloadNameTable");
    TMarketData *m = M(market);
    ASSERT_EQ(m->count, 12);
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(m->names[i].selfIndex, i);
      EXPECT_EQ(Code(market, i), m->names[i].code);  // blanks cut
      EXPECT_EQ(m->names[i].category, m->CategoryCount() - 1);  // out of range: the last category
    }
  }
}

TEST_F(MarketStoreTest, AFailedDownloadDropsTheLink) {
  Install(12);
  RecordingOps ops;
  ops.tables = install.names;
  ops.failDownload = 1;
  SetRequestOps(&ops);
  EXPECT_FALSE(Build(progress));
  ASSERT_EQ(ops.calls.size(), 3u);
  EXPECT_EQ(ops.calls[2].op, "DropLink");
  EXPECT_EQ(GetRequestOps(), nullptr);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "网络故障，下载市场信息失败。  ");
  EXPECT_EQ(ProgressKinds().back(), WM_DATAIO_FAILED);
}

TEST_F(MarketStoreTest, TheStoreDerivesInstrumentCategories) {
  Install(40);
  // Market 0's last entry claims a category the market does not have.
  std::vector<STKNAME> t = install.names[0];
  t[39].category = 200;
  ASSERT_TRUE(sim::WriteRecords(FilePath(0, MarketFile::NameTable), t));
  ASSERT_TRUE(Build());
  EXPECT_EQ(GetMarketTable(), store.get());

  struct Case {
    int market;
    int index;
    int category;
  };
  const Case cases[] = {
      {0, 2, 1},       // fu: energy
      {0, 3, 2},       // au: precious metals
      {1, 2, 1},       // l: chemicals
      {0, 39, 2},      // out-of-range category byte: the last category
      {0, 500, 2},     // past the table: the last category
      {2, 0, 0},
      {0, 0xFFFF, 255},
      {7, 1, 255},     // no such market
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.market << "/" << c.index);
    const STKPTR p(static_cast<BYTE>(c.market), 77, static_cast<WORD>(c.index));
    EXPECT_EQ(p.category, c.category);
    const STKPTR copy = p;
    EXPECT_EQ(copy.category, c.category);
  }
  store.reset();
  EXPECT_EQ(GetMarketTable(), nullptr);
  EXPECT_EQ(STKPTR(0, 0, 2).category, 255);
}

TEST_F(MarketStoreTest, SnapshotIsWrittenOnDestructionAndAWrongSizeIsIgnored) {
  Install(30);
  const std::string snapshot = FilePath(1, MarketFile::Snapshot);
  ASSERT_TRUE(Build());
  M(1)->quotes[5].last = 123456;
  store.reset();
  const std::vector<unsigned char> bytes = ReadBytes(snapshot);
  ASSERT_EQ(bytes.size(), 30 * sizeof(STKREAL));
  STKREAL q;
  std::memcpy(&q, bytes.data() + 5 * sizeof(STKREAL), sizeof q);
  EXPECT_EQ(q.last, 123456u);

  // A snapshot that is not whole records leaves every quote zero.
  std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 7);
  ASSERT_TRUE(sim::WriteBytes(snapshot, cut.data(), cut.size()));
  ASSERT_TRUE(Build());
  const STKREAL zero{};
  for (int i = 0; i < 30; ++i) EXPECT_EQ(std::memcmp(&M(1)->quotes[i], &zero, sizeof zero), 0);
  store.reset();

  // A market that never got its name table keeps the snapshot of the last run.
  const std::vector<unsigned char> before = ReadBytes(FilePath(3, MarketFile::Snapshot));
  std::remove(FilePath(3, MarketFile::NameTable).c_str());
  EXPECT_FALSE(Build());
  store.reset();
  EXPECT_EQ(ReadBytes(FilePath(3, MarketFile::Snapshot)), before);
}

TEST_F(MarketStoreTest, DamagedNameTablesAndTradeCodesKeepTheirWholeRecords) {
  std::vector<MKINFO> records = sim::FixtureMarketRecords(30);
  Install(30, records);
  // Market 1: a torn last entry. Market 2: more entries than its capacity. Market 3: half
  // of its trade codes.
  std::vector<unsigned char> torn(29 * sizeof(STKNAME) + 11, 'x');
  std::memcpy(torn.data(), install.names[1].data(), 29 * sizeof(STKNAME));
  ASSERT_TRUE(sim::WriteBytes(FilePath(1, MarketFile::NameTable), torn.data(), torn.size()));
  ASSERT_TRUE(sim::WriteRecords(FilePath(2, MarketFile::NameTable), sim::MakeNameTable(records[2], 2, 45)));
  const std::vector<sim::TradeCode> codes = sim::MakeTradeCodes(install.names[3]);
  ASSERT_TRUE(sim::WriteBytes(FilePath(3, MarketFile::TradeCodes), codes.data(), 15 * 7 + 3));
  ASSERT_TRUE(Build());
  EXPECT_EQ(M(1)->count, 29);
  EXPECT_EQ(Code(1, 28), M(1)->names[28].code);
  EXPECT_EQ(M(2)->count, 30);
  EXPECT_EQ(std::string(TDataIO::GetTradeCode(Packed(3, 14)), 6), "000015");
  EXPECT_EQ(TDataIO::GetTradeCode(Packed(3, 15))[0], '0');  // the torn code: its bytes as read
  EXPECT_EQ(TDataIO::GetTradeCode(Packed(3, 16))[0], '\0');  // beyond the file: empty
  EXPECT_EQ(TDataIO::FindByTradeCode("000017", 3), nullptr);

  // A day file shorter than one bar has no day bars.
  ASSERT_TRUE(sim::WriteBytes(FilePath(2, MarketFile::Day, "SR2405"), "short", 5));
  BarRecord out[2];
  EXPECT_EQ(TDataIO::LoadBars(2, "SR2405", PackTime(2024, 5, 6), out), 0);
}

TEST_F(MarketStoreTest, NewTradingDayClearsOneCategory) {
  Install(10);
  ASSERT_TRUE(Build());
  TMarketData *m = M(0);  // kind 2: open interest is kept
  const float interest = m->quotes[2].amount;  // fu, category 1
  m->histories[2].last[0] = 5;
  m->days[2].received = 1;
  m->days[0].received = 1;
  ASSERT_EQ(m->ResetCategory(1), 1);
  EXPECT_EQ(m->quotes[2].last, 0u);
  EXPECT_EQ(m->quotes[2].amount, interest);
  EXPECT_EQ(m->histories[2].last[0], 0u);
  EXPECT_EQ(m->days[2].received, 0);
  EXPECT_NE(m->quotes[0].last, 0u);  // category 0 untouched
  EXPECT_EQ(m->days[0].received, 1);
  // The snapshot holds every capacity record now.
  EXPECT_EQ(ReadBytes(FilePath(0, MarketFile::Snapshot)).size(), 4000 * sizeof(STKREAL));

  // In the other market kinds the third value is the day's amount and starts again at 0.
  for (const int market : {2, 3}) {
    SCOPED_TRACE(market);
    TMarketData *other = M(market);
    ASSERT_NE(other->Kind(), 2);
    const int category = other->GetCategory(1);
    other->quotes[1].amount = 12345.0f;
    ASSERT_EQ(other->ResetCategory(category), 1);
    EXPECT_EQ(other->quotes[1].amount, 0.0f);
    EXPECT_EQ(other->quotes[1].last, 0u);
  }
}

}  // namespace
