// The ranking board on a page: its nine panels, a stage reply filling the top and the bottom
// list in order with their colours, the bad reply values, panel moves by keys and mouse,
// Enter posting the chart to the frame, the layout's re-requests and the empty block.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/ReplyMessages.h"
#include "datacore/TDataIO.h"
#include "datacore/TempFolder.h"
#include "frame/FrameMessages.h"
#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "quoteviews/TInteSort.h"
#include "sim/DataFixtures.h"

namespace {

// One record of a stage reply: market, index, then up to three floats.
void AddRecord(std::string *bytes, const STKPTR &s, std::initializer_list<float> values, int size) {
  std::string r(static_cast<size_t>(size), '\0');
  r[0] = static_cast<char>(s.market);
  std::memcpy(&r[1], &s.index, 2);
  size_t at = 3;
  for (float v : values) {
    if (at + 4 > r.size()) break;
    std::memcpy(&r[at], &v, 4);
    at += 4;
  }
  bytes->append(r);
}

class InteSortViewTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[五个]\r\nI1=SHFE cu2405\r\nI2=SHFE al2405\r\n"
                   "I3=SHFE fu2405\r\nI4=SHFE au2405\r\nI5=SHFE ag2405\r\n\r\n[空板块]\r\n");
    ReloadBlocks();
    five = TBlockGroup::FindBlockByName("五个")->number;
    replies = tree.root + "/replies";
    ASSERT_EQ(mkdir(replies.c_str(), 0755), 0);
    SetTempFolder(sim::WinPath(replies, true).c_str());
    RegisterInteSortView();
    platform::RecordDrawnTexts(true);
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    SetTempFolder("");
    BoardTest::TearDown();
  }

  TInteSort *OpenRanking(int block) {
    OpenPage(1);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_RANKING, &attr);
    // The ranked block is entry 0 of the item list; the block field stays the default
    // instrument's, as when the frame opens the board.
    attr.items[0] = static_cast<WORD>(block);
    page_->ReplaceView(Child(0)->node, attr, false);
    driver_.Pump();
    return dynamic_cast<TInteSort *>(Child(0));
  }
  // The board's member i of the five-member block.
  STKPTR Member(int i) const { return TBlockGroup::GetBlock(five)->members[i].stk; }
  // Hands the board a reply file of a stage as the reply dispatch does.
  void Reply(TInteSort *board, int stage, const std::string &bytes, int number = 77) {
    const std::string path = replies + "/" + std::to_string(number) + ".tmp";
    ASSERT_TRUE(sim::WriteBytes(path, bytes.data(), bytes.size()));
    SendMessage(board->Handle(), WM_REPORT_DATAFILE, static_cast<WPARAM>(number), static_cast<LPARAM>(stage));
    driver_.Pump();
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0) << "the reply file is deleted";
  }
  static std::vector<int> Order(TInteSort *board, int panel) {
    std::vector<int> out;
    const EArray<ISCI> &list = board->panels[panel]->list;
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(list.GetItems()[i].stk.index);
    return out;
  }
  // The drawn texts of a panel row (name, first value, second value).
  std::vector<platform::DrawnText> RowTexts(TInteSort *board, int panel, int row) {
    std::vector<platform::DrawnText> out;
    const int r = board->drawing.rowHeight;
    const int top = r * (row + 1) + 2;
    for (const auto &t : platform::DrawnTexts(board->panels[panel]->m_hWnd)) {
      if (t.rect.top >= top - 1 && t.rect.bottom <= top + r + 1) out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.rect.left < b.rect.left; });
    return out;
  }

  // Stage 5 of the five-member block: member i's amount is 1000 (i + 1).
  void ReplyAmounts(TInteSort *board) {
    std::string bytes;
    for (int i = 0; i < 5; ++i) AddRecord(&bytes, Member(i), {static_cast<float>(1000 * (i + 1))}, 8);
    Reply(board, 5, bytes);
  }

  static COLORREF PanelPixel(InteSortChild *panel, int x, int y) {
    HDC dc = GetDC(panel->m_hWnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(panel->m_hWnd, dc);
    return c;
  }

  int five = -1;
  std::string replies;
};

TEST_F(InteSortViewTest, NinePanelsWithTheirTitlesAndLayout) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Kind(), VIEW_RANKING);
  EXPECT_EQ(board->instrumentCount, 5);
  EXPECT_EQ(board->activePanel, 0);
  EXPECT_EQ(board->panels[0]->selected, 0);
  RECT client{};
  GetClientRect(board->Handle(), &client);
  const int w = client.right, h = client.bottom;
  ASSERT_GT(w, 300);
  // Font height from the width, kept within 15..25; rows from the height.
  int fh = (w / 3 - 4) / 13;
  fh = fh < 15 ? 15 : fh > 25 ? 25 : fh;
  EXPECT_EQ(board->drawing.fontHeight, fh);
  EXPECT_EQ(board->drawing.rows, (h - 3 * board->drawing.rowHeight) / (3 * board->drawing.rowHeight));
  for (int i = 0; i < kRankingPanels; ++i) {
    RECT r{};
    GetWindowRect(board->panels[i]->m_hWnd, &r);
    POINT p{r.left, r.top};
    ScreenToClient(board->Handle(), &p);
    EXPECT_EQ(p.x, (w / 3) * (i % 3)) << i;
    EXPECT_EQ(p.y, (h / 3) * (i / 3)) << i;
    EXPECT_EQ(r.right - r.left, w / 3) << i;
    const auto texts = platform::DrawnTexts(board->panels[i]->m_hWnd);
    const platform::DrawnText *title = platform::FindDrawnText(texts, TInteSort::kTitles[i]);
    ASSERT_NE(title, nullptr) << platform::GbkToUtf8(TInteSort::kTitles[i]);
    EXPECT_EQ(title->color, ColorTable[16] ^ 0xFFFFFF);
  }
  // "联动(&S)" toggles the linked flag; its check mark shows it.
  const bool wasLinked = board->IsLinked();
  board->NISS1Click(board->NISS1);
  EXPECT_NE(board->IsLinked(), wasLinked);
  board->PopupMenu1Popup(board->BoardMenu);
  EXPECT_EQ(board->NISS1->Checked, board->IsLinked());
  // The shared back bitmap is as large as a panel.
  EXPECT_GE(board->drawing.backWidth, w / 3);
  EXPECT_GE(board->drawing.backHeight, h / 3);

  // Esc: back to the view the board replaced.
  std::vector<LPARAM> back;
  Application->OnMessage = [&](MSG &msg, bool &) {
    if (msg.hwnd == page_->Handle() && msg.message == WM_PAGE_BACK) back.push_back(msg.lParam);
  };
  PostMessage(board->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  driver_.Pump();
  Application->OnMessage = nullptr;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(board)));
  EXPECT_NE(Child(0)->Kind(), VIEW_RANKING);
}

TEST_F(InteSortViewTest, StageOneFillsTheRiseAndFallListsInOrderWithTheirColours) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  // +10 %, -5 %, no quote at all, a previous close of 0, unchanged.
  std::string bytes;
  AddRecord(&bytes, Member(0), {33000, 30000}, 11);
  AddRecord(&bytes, Member(1), {28500, 30000}, 11);
  AddRecord(&bytes, Member(2), {0, 0}, 11);
  AddRecord(&bytes, Member(3), {31000, 0}, 11);
  AddRecord(&bytes, Member(4), {30000, 30000}, 11);
  Reply(board, 1, bytes);

  const int m[5] = {Member(0).index, Member(1).index, Member(2).index, Member(3).index, Member(4).index};
  EXPECT_EQ(Order(board, 0), (std::vector<int>{m[0], m[4], m[1], m[2], m[3]}));
  EXPECT_EQ(Order(board, 3), (std::vector<int>{m[1], m[4], m[0], m[2], m[3]}));
  // The quote records took the reply's prices.
  EXPECT_EQ(M(0)->quotes[m[0]].last, 33000u);
  EXPECT_EQ(M(0)->quotes[m[3]].reference, 0u);
  // Other panels wait for their stages.
  for (int p : {1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(board->panels[p]->list.GetSize(), 0) << p;

  const ISCI &up = board->panels[0]->list.GetItems()[0];
  EXPECT_DOUBLE_EQ(up.firstValue, 330.0);
  EXPECT_NEAR(up.secondValue, 10.0, 1e-9);
  EXPECT_EQ(up.flags, static_cast<uint32_t>(ISCI_PRICE_UP | ISCI_SECOND_RISE));
  const ISCI &none = board->panels[0]->list.GetItems()[3];
  EXPECT_EQ(none.flags, static_cast<uint32_t>(ISCI_PRICE_NONE | ISCI_SECOND_NEUTRAL));

  // Drawn: name in 47, rise price in 21, flat in 20, fall in 19; no quote: 0 in 48. Prices
  // with their instrument's decimals (one here), the percentages with two.
  struct Case {
    int panel, row;
    const char *first, *second;
    int firstColor, secondColor;
  };
  const Case cases[] = {
      {0, 0, "330.0", "10.00", 20, 20},  {0, 1, "300.0", "0.00", 19, 19}, {0, 2, "285.0", "-5.00", 18, 18},
      {0, 3, "0.0", "0.00", 47, 47},     {3, 0, "285.0", "-5.00", 18, 18},
  };
  for (const Case &c : cases) {
    const auto texts = RowTexts(board, c.panel, c.row);
    ASSERT_EQ(texts.size(), 3u) << c.panel << "/" << c.row;
    EXPECT_EQ(ColorIndexOf(texts[0].color), 46);
    EXPECT_EQ(texts[1].text, c.first);
    EXPECT_EQ(ColorIndexOf(texts[1].color), c.firstColor) << c.panel << "/" << c.row;
    EXPECT_EQ(texts[2].text, c.second);
    EXPECT_EQ(ColorIndexOf(texts[2].color), c.secondColor) << c.panel << "/" << c.row;
    // Right-aligned within the panel.
    EXPECT_LE(texts[2].rect.right, board->panels[c.panel]->m_nWidth - 4);
  }
  EXPECT_TRUE(driver_.SavePng(board, pngFolder_ + "/intesort_board.png"));
}

TEST_F(InteSortViewTest, ReplyValuesThatAreNoPriceLeaveTheQuoteAndTheDefault) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  STKREAL before[5];
  for (int i = 0; i < 5; ++i) before[i] = M(0)->quotes[Member(i).index];
  std::string bytes;
  AddRecord(&bytes, Member(0), {33000, 30000}, 11);
  AddRecord(&bytes, Member(1), {NAN, 30000}, 11);
  AddRecord(&bytes, Member(2), {-5, 30000}, 11);
  AddRecord(&bytes, Member(3), {1e12f, 30000}, 11);
  // Member 4's record is cut short: it keeps the default.
  bytes.append(5, '\0');
  Reply(board, 1, bytes);
  EXPECT_EQ(M(0)->quotes[Member(0).index].last, 33000u);
  for (int i = 1; i < 5; ++i)
    EXPECT_EQ(std::memcmp(&M(0)->quotes[Member(i).index], &before[i], sizeof before[i]), 0) << i;
  // Only member 0 has a value; the others keep -1e15 in block order.
  EXPECT_EQ(Order(board, 0).front(), Member(0).index);
  double values[5];
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  STKPTR members[5];
  for (int i = 0; i < 5; ++i) members[i] = Member(i);
  ComputeRankingValues(1, false, data.data(), data.size(), members, 5, RankingDay{}, false, values);
  EXPECT_NEAR(values[0], 10.0, 1e-9);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(values[i], -1e15) << i;
  ComputeRankingValues(1, true, data.data(), data.size(), members, 5, RankingDay{}, false, values);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(values[i], 1e15) << i;
}

TEST_F(InteSortViewTest, AValueWiderThanItsColumnIsShownAsAStar) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  std::string bytes;
  AddRecord(&bytes, Member(0), {4.0e9f, 30000}, 11);  // 40,000,000.00
  AddRecord(&bytes, Member(1), {33000, 30000}, 11);
  Reply(board, 1, bytes);
  ASSERT_EQ(Order(board, 0).front(), Member(0).index);
  const auto wide = RowTexts(board, 0, 0);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[1].text, "*");
  const auto plain = RowTexts(board, 0, 1);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[1].text, "330.0");
}

TEST_F(InteSortViewTest, OnlyCategoriesOneTwoAndFiveOfTheFirstTwoMarketsAreRanked) {
  // The fixture: the first market has three categories, the second two.
  const int m = TDataIO::marketCount;
  ASSERT_EQ(TDataIO::Market(0)->CategoryCount(), 3);
  struct Case {
    int block;
    bool ranked;
    int market, category;
  };
  const Case cases[] = {
      {m + 1, true, 0, 1}, {m + 2, true, 0, 2}, {m + 4, true, 1, 1},  // m + c0 + 1
      {m + 0, false, 0, 0}, {m + 3, false, 0, 0},                     // categories 0
      {m + 5, false, 0, 0},  // m + c0 + 2: the third market's first category here
      {0, false, 0, 0},      {blockA, false, 0, 0},
  };
  for (const Case &c : cases) {
    int market = -1, category = -1;
    EXPECT_EQ(TInteSort::IsRankedBlock(c.block, &market, &category), c.ranked) << c.block - m;
    if (c.ranked) {
      EXPECT_EQ(market, c.market) << c.block - m;
      EXPECT_EQ(category, c.category) << c.block - m;
    }
  }
}

TEST_F(InteSortViewTest, EachStageComputesItsValue) {
  STKPTR members[1];
  OpenRanking(five);
  members[0] = Member(0);
  struct Case {
    int stage;
    std::vector<float> record;
    RankingDay day;
    double expected;
  };
  const Case cases[] = {
      {6, {105, 100}, {}, 5.0},              // fast rise
      {6, {105, 0.5f}, {}, 0.0},             // reference truncated to 0: default
      {2, {30, 10}, {}, 50.0},               // bid-ask ratio
      {2, {0, 0}, {}, 0.0},
      {3, {110, 90, 100}, {}, 20.0},         // amplitude
      {3, {110, 90, 0}, {}, 0.0},
      {4, {600, 100}, {240, 59}, 24.0},      // volume ratio: 240 * 600 / 100 / 60
      {4, {600, 0.001f}, {240, 59}, 1.0},    // average out of range: default 1
      {5, {123456, 0}, {}, 12.3456},         // amount in units of 10,000
  };
  for (const Case &c : cases) {
    std::string bytes;
    AddRecord(&bytes, members[0], {}, RankingRecordSize(c.stage));
    std::memcpy(&bytes[3], c.record.data(), std::min<size_t>(c.record.size() * 4, bytes.size() - 3));
    double out = -7;
    ComputeRankingValues(c.stage, false, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), members, 1,
                         c.day, false, &out);
    EXPECT_NEAR(out, c.expected, 1e-6) << "stage " << c.stage;
  }
  // The chain and where each stage goes.
  std::vector<int> chain;
  for (int s = 1; s != 0; s = NextRankingStage(s)) chain.push_back(RankingStageField(s));
  EXPECT_EQ(chain, (std::vector<int>{11, 21, 20, 12, 13, 8}));
}

TEST_F(InteSortViewTest, ArrowKeysMoveBetweenPanelsAndKeepTheRow) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  ASSERT_GT(board->drawing.rows, 2);
  const int last = board->drawing.rows - 1;
  struct Case {
    int panel, row;
    WORD key;
    int toPanel, toRow;
  };
  const Case cases[] = {
      {1, 0, VK_UP, 7, last},   {8, last, VK_DOWN, 2, 0}, {3, 2, VK_LEFT, 5, 2},
      {5, 1, VK_RIGHT, 3, 1},   {4, 2, VK_UP, 4, 1},      {4, 2, VK_DOWN, 4, 3},
      {0, 1, VK_LEFT, 2, 1},
  };
  for (const Case &c : cases) {
    board->panels[board->activePanel]->selected = -1;
    board->activePanel = c.panel;
    board->panels[c.panel]->selected = c.row;
    PostMessage(board->Handle(), WM_KEYDOWN, c.key, 0);
    driver_.Pump();
    EXPECT_EQ(board->activePanel, c.toPanel) << c.panel << " key " << c.key;
    EXPECT_EQ(board->panels[c.toPanel]->selected, c.toRow) << c.panel << " key " << c.key;
    if (c.toPanel != c.panel) {
      EXPECT_EQ(board->panels[c.panel]->selected, -1);
    }
  }
  // The selection is framed in colour 25.
  const int r = board->drawing.rowHeight;
  const int row = board->panels[board->activePanel]->selected;
  EXPECT_EQ(ColorIndexOf(PanelPixel(board->panels[board->activePanel], 2, r * (row + 1) + 2 + r / 2)), 25);
}

TEST_F(InteSortViewTest, PressSelectsAndEnterOpensTheChartOfTheEntry) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  ReplyAmounts(board);
  ASSERT_EQ(Order(board, 8), (std::vector<int>{Member(4).index, Member(3).index, Member(2).index, Member(1).index,
                                               Member(0).index}));
  // A press on row 2 of panel 8 (the title row gives row 0).
  InteSortChild *panel = board->panels[8];
  const int r = board->drawing.rowHeight;
  SendMessage(panel->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, r * 3 + 1));
  driver_.Pump();
  EXPECT_EQ(board->activePanel, 8);
  EXPECT_EQ(panel->selected, 2);
  EXPECT_EQ(board->panels[0]->selected, -1);
  SendMessage(panel->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 3));
  EXPECT_EQ(panel->selected, 0);
  SendMessage(panel->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, r * 3 + 1));

  // A double click is Enter: the technical chart of the entry goes to the frame.
  std::vector<LPARAM> opened;
  Application->OnMessage = [&](MSG &msg, bool &) {
    if (msg.hwnd == frame_->FrameWindow() && msg.message == WM_FRAME_VIEWNOTIFY && msg.wParam == 0)
      opened.push_back(msg.lParam);
  };
  SendMessage(panel->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, r * 3 + 1));
  driver_.Pump();
  ASSERT_EQ(opened.size(), 1u);
  const VIEW_ATTR_12 *attr = reinterpret_cast<const VIEW_ATTR_12 *>(opened[0]);
  ASSERT_EQ(attr, &board->chartAttributes);
  EXPECT_EQ(attr->kind, VIEW_TECH);
  EXPECT_EQ(attr->stk, Member(2));
  EXPECT_EQ(attr->blockNo, static_cast<DWORD>(five));

  // With the frame's "走势图优先(&M)" checked, Enter opens the trend chart instead.
  frame_->Menus()->SetChecked(FrameMenuFlag::TrendFirst, true);
  PostMessage(board->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  driver_.Pump();
  ASSERT_EQ(opened.size(), 2u);
  attr = reinterpret_cast<const VIEW_ATTR_12 *>(opened[1]);
  EXPECT_EQ(attr->kind, VIEW_TREND);
  EXPECT_EQ(attr->stk, Member(2));
  EXPECT_EQ(attr->blockNo, static_cast<DWORD>(five));
  frame_->Menus()->SetChecked(FrameMenuFlag::TrendFirst, false);

  // Enter on a row without an entry does nothing.
  ASSERT_GT(board->drawing.rows, 5);
  panel->selected = 5;
  PostMessage(board->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  driver_.Pump();
  EXPECT_EQ(opened.size(), 2u);
  Application->OnMessage = nullptr;
}

// A click on an entry frames its row in COLOR26, and the panel that had the selection
// loses its frame.
TEST_F(InteSortViewTest, AClickFramesTheRowItSelects) {
  TInteSort *board = OpenRanking(five);
  ASSERT_NE(board, nullptr);
  ReplyAmounts(board);
  const int r = board->drawing.rowHeight;
  // The frame of row `row` of a panel: its left, right, top and bottom edges.
  auto framed = [&](InteSortChild *panel, int row) {
    const int w = panel->m_nWidth, top = r * (row + 1) + 2, bottom = r * (row + 2);
    const int x = w / 2, y = (top + bottom) / 2;
    for (const POINT p : {POINT{2, y}, POINT{w - 3, y}, POINT{x, top}, POINT{x, bottom}})
      if (ColorIndexOf(PanelPixel(panel, p.x, p.y)) != 25) return false;
    return true;
  };
  ASSERT_TRUE(framed(board->panels[0], 0));
  for (const auto &[panel, row] : {std::pair{8, 2}, std::pair{8, 4}, std::pair{1, 1}}) {
    SCOPED_TRACE("panel " + std::to_string(panel) + " row " + std::to_string(row));
    InteSortChild *p = board->panels[panel];
    const int before = board->activePanel, beforeRow = board->panels[before]->selected;
    RECT place;
    GetWindowRect(p->m_hWnd, &place);
    const POINT at{place.left + 20, place.top + r * (row + 1) + r / 2};
    driver_.MouseAt(WM_MOUSEMOVE, at);
    driver_.MouseAt(WM_LBUTTONDOWN, at);
    driver_.MouseAt(WM_LBUTTONUP, at);
    driver_.Pump();
    ASSERT_EQ(board->activePanel, panel);
    ASSERT_EQ(p->selected, row);
    EXPECT_TRUE(framed(p, row));
    if (before != panel || beforeRow != row) EXPECT_FALSE(framed(board->panels[before], beforeRow));
  }
  SavePng(board, "ranking_selected_row.png");
}

TEST_F(InteSortViewTest, EmptyOrMissingBlockGivesEmptyPanels) {
  for (int block : {emptyBlock(), 499}) {
    TInteSort *board = OpenRanking(block);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->instrumentCount, 0);
    std::string bytes;
    AddRecord(&bytes, Stk(0, "cu2405"), {33000, 30000}, 11);
    Reply(board, 1, bytes);
    for (InteSortChild *p : board->panels) EXPECT_EQ(p->list.GetSize(), 0);
    EXPECT_TRUE(board->HandleKey(VK_RETURN));
    ClosePage();
  }
}

}  // namespace
