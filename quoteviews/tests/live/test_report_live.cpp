// The quote board live, headless: the program entry runs in-process with the scripted
// login against the quote-server peer on loopback; the frame's page is the real page whose
// default view is the quote board. The board's visible rows reach the peer's push
// subscription and its snapshot request; pushed quotes mark the changed cells until 16
// timer ticks of the test clock; the frame's refresh tick asks the peer for the fast-change
// values of the visible rows and the column repaints with them; the column schemes are
// written when the frame closes. Server sorts of a market, a category and a user block come
// back as sorted-data replies and order the rows by the peer's keys.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/TDataIO.h"
#include "../ColorProbe.h"
#include "frame/FrameMessages.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TChildView.h"
#include "pages/ViewRoutines.h"
#include "platform/DrawnTexts.h"
#include "datacore/ReplyMessages.h"
#include "datacore/TBlockGroup.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/ColumnSchemes.h"
#include "quoteviews/TReport.h"
#include "techchart/TQuoteOptionDlg.h"

namespace {

class ReportLiveTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) pngFolder = cwd;
    ConnectedFrameTest::SetUp();
    FrameServices services = RecordingFrameServices();
    ClearViewKinds();
    AddPageServices(services);
    AddReportServices(services);
    SetFrameServices(services);
    FreeColumnSchemes();
    platform::RecordDrawnTexts(true);
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    ClearViewKinds();
    DeleteViewFonts();
    FreeColumnSchemes();
    ConnectedFrameTest::TearDown();
  }

  // The instruments of the board's visible rows, top to bottom.
  static std::vector<std::pair<int, int>> VisibleRows(TReport *board) {
    std::vector<std::pair<int, int>> out;
    const int top = board->DrawGrid1->TopRow();
    for (int row = top; row <= top + board->VisibleRows() && row <= board->rowCount; ++row) {
      const STKPTR &s = board->rows[row - 1].stk;
      out.emplace_back(s.market, s.index);
    }
    return out;
  }
  static int ColumnOf(TReport *board, int field) {
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c) {
      if (board->attributes.columns[c] == field) return c;
    }
    return -1;
  }
  static int ColorIndexAt(TReport *board, int x, int y) {
    const platform::Surface picture = forms::FormsDriver().Picture(board->DrawGrid1);
    return ColorIndexOf(platform::ColorFromPixel(picture.Pixel(x, y)));
  }
  // The drawn text of a cell, or "".
  static std::string CellText(TReport *board, int col, int row, COLORREF *color = nullptr) {
    const RECT r = board->DrawGrid1->CellRect(col, row);
    for (const auto &t : platform::DrawnTexts(board->DrawGrid1->Handle(), false)) {
      if (t.rect.left >= r.left && t.rect.right <= r.right && t.rect.top >= r.top && t.rect.bottom <= r.bottom) {
        if (color != nullptr) *color = t.color;
        return t.text;
      }
    }
    return "";
  }
  // The peer's quote of an instrument moves until it has a deal at a new price.
  void StepUntilDeal(int market, int index) {
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      sim::quote::WirePushQuote q;
      d.Quote(market, index, &q);
      const uint32_t before = q.last;
      for (int k = 0; k < 50 && q.last == before; ++k) d.StepQuote(market, index, &q);
    });
  }

  // A picture of the live board for people to look at.
  void SavePictureForPeople(TReport *board) {
    EXPECT_TRUE(forms::FormsDriver().SavePng(board, pngFolder + "/report_live.png"));
  }
  std::string pngFolder = ".";

  // The program against the peer, `body` on the frame's loop (the frame need not be
  // connected yet).
  void RunWithFrame(const std::function<void(TMFrame &)> &body) { RunProgram(body, false); }

  // Advances the test clock by 100 ms and lets the loop run what is due.
  static void Tick() {
    platform::AdvanceTestClock(100);
    platform::PumpUntilIdle();
  }
};

TEST_F(ReportLiveTest, TheBoardSubscribesMarksPushesAndRefreshesItsFastChangeColumn) {
  RunWithFrame([&](TMFrame &f) {
    ASSERT_EQ(f.ConnectionState(), 3);
    IPageHost *host = f.PageHost();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->ViewCount(), 1);
    auto *board = dynamic_cast<TReport *>(host->ViewAt(0));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(Until([&] { return board->ShownOnce(); }));
    ASSERT_GT(board->rowCount, 0);
    const BLOCKINFO *block = board->shownBlock;
    ASSERT_NE(block, nullptr);
    // Colours that are all different, so that a pixel tells its colour number.
    UseDistinctColors();
    board->ApplyColors();
    board->DrawGrid1->Repaint();

    // The visible rows reach the peer's subscription (at most 256) and, as their day
    // records are empty, its snapshot request: the day records arrive.
    const auto visible = VisibleRows(board);
    ASSERT_FALSE(visible.empty());
    f.UpdatePushSubscription(false);
    ASSERT_TRUE(Until([&] {
      const auto s = Subscribed();
      for (const auto &v : visible)
        if (std::find(s.begin(), s.end(), v) == s.end()) return false;
      return true;
    }));
    EXPECT_LE(Subscribed().size(), 256u);
    ASSERT_TRUE(Until([&] {
      for (const auto &[m, i] : visible)
        if (TDataIO::Market(m)->days[i].received == 0) return false;
      return true;
    }));
    EArray<STKMS> missing(16);
    board->AddVisibleContracts(&missing);
    EXPECT_EQ(missing.GetSize(), 0);

    // A pushed quote marks its row's last price: inverted in colour 24, text in 41.
    const int lastColumn = ColumnOf(board, FIELD_LAST);
    ASSERT_GE(lastColumn, 0);
    const int row = 2;
    const auto [market, index] = visible[row - board->DrawGrid1->TopRow()];
    // (Marks of the pushes that followed the subscription are cleared first.)
    platform::PumpUntilIdle();
    board->rows[row - 1].changeMask = 0;
    const DWORD lastBefore = TDataIO::Market(market)->quotes[index].last;
    StepUntilDeal(market, index);
    ASSERT_EQ(peer.PushQuote(market, index), 1);
    ASSERT_TRUE(Until([&] { return TDataIO::Market(market)->quotes[index].last != lastBefore; }));
    platform::PumpUntilIdle();
    ASSERT_NE(board->rows[row - 1].changeMask & MARK_LAST, 0u);
    const RECT cell = board->DrawGrid1->CellRect(lastColumn, row);
    const int probeY = (cell.top + cell.bottom) / 2;
    EXPECT_EQ(ColorIndexAt(board, cell.left + 2, probeY), 24);
    COLORREF color = 0;
    const std::string text = CellText(board, lastColumn, row, &color);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(color, ColorTable[41]);
    SavePictureForPeople(board);

    // The marks go after 16 ticks of the board's timer.
    const int pushedTick = board->tick;
    while (board->tick != (pushedTick + 15) % kReportTickWrap) Tick();
    EXPECT_NE(board->rows[row - 1].changeMask, 0u);
    while (board->rows[row - 1].changeMask != 0 && board->tick != (pushedTick + 20) % kReportTickWrap) Tick();
    EXPECT_EQ(board->tick, (pushedTick + 16) % kReportTickWrap);
    EXPECT_EQ(board->rows[row - 1].changeMask, 0u);
    EXPECT_NE(ColorIndexAt(board, cell.left + 2, probeY), 24);

    // A notice with mask 0 only repaints: nothing is marked.
    board->Notify(kNotifyQuote, board->rows[row - 1].stk, 0, 0);
    EXPECT_EQ(board->rows[row - 1].changeMask, 0u);

    // The frame's refresh tick: the peer is asked for the fast-change values of the
    // visible rows (field 21 is a column of every default scheme) and the column shows them.
    const int quickColumn = ColumnOf(board, FIELD_QUICKCHANGE);
    ASSERT_GE(quickColumn, 0);
    // Deals on the visible instruments give the peer's values a change to report.
    for (const auto &[m, i] : visible) {
      for (int k = 0; k < 6; ++k) StepUntilDeal(m, i);
      ASSERT_EQ(peer.PushQuote(m, i), 1);
    }
    ASSERT_TRUE(Until([&] {
      const auto &[m, i] = visible.back();
      return board->rows[board->DrawGrid1->TopRow() + static_cast<int>(visible.size()) - 2].changeMask != 0 ||
             TDataIO::Market(m)->quotes[i].last != 0;
    }));
    platform::PumpUntilIdle();
    for (const auto &[m, i] : visible) TDataIO::Market(m)->quotes[i].quickChange = 0;
    const size_t sortsBefore = peer.FramesOf(101).size();
    ASSERT_TRUE(Until([&] {
      platform::AdvanceTestClock(1000);
      return peer.FramesOf(101).size() > sortsBefore;
    }));
    // A sorted-data reply goes to the oldest sort request still open, which may be one
    // the board made itself; the next refresh ticks ask again until one is answered.
    ASSERT_TRUE(Until([&] {
      for (const auto &[m, i] : visible)
        if (TDataIO::Market(m)->quotes[i].quickChange != 0) return true;
      platform::AdvanceTestClock(1000);
      return false;
    }));
    platform::PumpUntilIdle();
    int shown = 0;
    for (int r = board->DrawGrid1->TopRow(); r < board->DrawGrid1->TopRow() + static_cast<int>(visible.size()); ++r) {
      const STKPTR &s = board->rows[r - 1].stk;
      const float q = TDataIO::Market(s.market)->quotes[s.index].quickChange;
      char expected[32];
      std::snprintf(expected, sizeof expected, "%+.2f", q);
      if (q != 0 && CellText(board, quickColumn, r) == expected) ++shown;
    }
    EXPECT_GT(shown, 0);

    // Without the rights of market 0 its rows leave the board's lists and the peer's
    // subscription (all but the status bar's index instrument, which the frame adds).
    DSINFO rights{};
    std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
    rights.marketRights[0] = rights.marketRights[1] = 0;  // bits 0..15: market 0
    ClientRights().Apply(rights);
    EArray<STKMS> pushList(16);
    board->CollectSubscriptions(&pushList);
    EXPECT_EQ(pushList.GetSize(), 0);
    f.UpdatePushSubscription(false);
    EXPECT_TRUE(Until([&] {
      const auto s = Subscribed();
      for (const auto &v : visible) {
        const bool index1 = v.first == 0 && v.second == f.Status().index1.index;
        if (!index1 && std::find(s.begin(), s.end(), v) != s.end()) return false;
      }
      return true;
    }));

    // A moved column is saved when the frame closes.
    board->DrawGrid1ColumnMoved(board->DrawGrid1, 1, 0);
    const int scheme = SchemeIndexForBlock(block);
    EXPECT_EQ(ColumnSchemes[scheme].ids[0], FIELD_CODE);
  });
  char ids[256];
  platform::FlushProfileCache();
  ReadUserString("TableDef1", "Id", "", ids, sizeof ids);
  EXPECT_EQ(std::string(ids).substr(0, 4), "9,0,");
}

// The sorted-data replies that reach a board's window (WM_REPORT_DATAFILE).
struct SortReplyCounter {
  static int &Count() {
    static int n = 0;
    return n;
  }
  static WNDPROC &Old() {
    static WNDPROC old = nullptr;
    return old;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_REPORT_DATAFILE) ++Count();
    return CallWindowProc(Old(), h, m, w, l);
  }
};

TEST_F(ReportLiveTest, ServerSortsOfMarketCategoryAndUserBlocksOrderTheRowsByThePeersKeys) {
  RunWithFrame([&](TMFrame &f) {
    auto *board = dynamic_cast<TReport *>(f.PageHost()->ViewAt(0));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(Until([&] { return board->ShownOnce(); }));
    SortReplyCounter::Count() = 0;
    SortReplyCounter::Old() = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(board->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SortReplyCounter::Proc)));

    // A market block, a category block and a user block of instruments of two markets.
    int marketBlock = -1;
    int categoryBlock = -1;
    for (int i = 0; i < TBlockGroup::blockCount; ++i) {
      const BLOCKINFO &b = TBlockGroup::blocks[i];
      if (b.inUse == 0 || b.count < 3) continue;
      if (b.kind == BLOCK_MARKET && marketBlock < 0) marketBlock = b.number;
      if (b.kind == BLOCK_CATEGORY && categoryBlock < 0 && b.market != 0) categoryBlock = b.number;
    }
    ASSERT_GE(marketBlock, 0);
    ASSERT_GE(categoryBlock, 0);
    BLOCKITEM members[8] = {};
    BLOCKINFO image{};
    std::snprintf(image.name, sizeof image.name, "%s", "排序测试");
    image.kind = BLOCK_USER;
    image.members = members;
    for (int i = 0; i < 4; ++i) {
      members[image.count++].stk = TBlockGroup::GetBlock(marketBlock)->members[i].stk;
      members[image.count++].stk = TBlockGroup::GetBlock(categoryBlock)->members[i % 3].stk;
    }
    const BLOCKINFO *user = AddUserBlock(image);
    ASSERT_NE(user, nullptr);

    for (const int block : {marketBlock, categoryBlock, static_cast<int>(user->number)}) {
      const size_t asked = peer.FramesOf(101).size();
      const int replies = SortReplyCounter::Count();
      // Shown and sorted by the last price, largest first.
      board->Notify(kNotifyLinked, STKPTR(), static_cast<DWORD>(block), FIELD_LAST);
      ASSERT_TRUE(Until([&] { return SortReplyCounter::Count() > replies; })) << block;
      platform::PumpUntilIdle();
      // The request names market and category blocks by number and lists a user block.
      const auto frames = peer.FramesOf(101);
      ASSERT_GT(frames.size(), asked);
      sim::quote::WireSortRequest q{};
      std::memcpy(&q, frames.back().body.data(), std::min(sizeof q, frames.back().body.size()));
      const uint32_t byBlock = q.byBlock;  // (packed record: copied out before comparing)
      const int count = q.count;
      if (block == static_cast<int>(user->number)) {
        EXPECT_EQ(byBlock, 0u);
        EXPECT_EQ(count, user->count);
      } else {
        EXPECT_EQ(byBlock, 1u);
        EXPECT_EQ(count, block);
      }
      // The rows: the block's members, ordered by the peer's prices, largest first.
      const BLOCKINFO *b = TBlockGroup::GetBlock(block);
      ASSERT_EQ(board->shownBlock, b);
      ASSERT_EQ(board->rowCount, b->count);
      std::vector<float> keys;
      peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
        for (int r = 0; r < board->rowCount; ++r) {
          float v[3] = {};
          const STKPTR &s = board->rows[r].stk;
          d.SortValues(s.market, s.index, FIELD_LAST, v);
          // A price in the instrument's own units.
          const STKNAME *e = TDataIO::GetNameEntry(s.Packed());
          keys.push_back(e != nullptr && e->priceDivisor != 0 ? v[0] / static_cast<float>(e->priceDivisor) : 0.0f);
        }
      });
      for (size_t r = 1; r < keys.size(); ++r) EXPECT_GE(keys[r - 1], keys[r]) << "block " << block << " row " << r;
      EXPECT_NE(keys.front(), keys.back());
    }
    SetWindowLongPtr(board->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SortReplyCounter::Old()));
  });
}

// The board's "属性(&O)" reaches the real frame's options dialog with only the board page; the
// wheel choice taken with 确定 becomes the board's property bits, which the frame's wheel
// routing reads.
TEST_F(ReportLiveTest, BoardPropertiesOpenTheFramesOptionsDialog) {
  RunWithFrame([&](TMFrame &f) {
    auto *board = dynamic_cast<TReport *>(f.PageHost()->ViewAt(0));
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(Until([&] { return board->ShownOnce(); }));
    board->attributes.property = 0x80 | 0x1;
    bool shown = false;
    driver.AnswerNextModal([&] {
      auto *d = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
      if (d == nullptr) return ADD_FAILURE() << "no options dialog";
      shown = true;
      EXPECT_TRUE(f.ModalDialogOpen());
      EXPECT_TRUE(d->Panel2->Visible());
      EXPECT_FALSE(d->Panel1->Visible());
      EXPECT_FALSE(d->XPListBox1->Visible());
      EXPECT_EQ(d->XPComboBox3->ItemIndex(), 1);
      EXPECT_TRUE(d->Instrument() == board->attributes.stk);
      d->XPComboBox3->SetItemIndex(2);
      driver.Click(d->XPButton1);
    });
    board->O1Click(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(f.ModalDialogOpen());
    EXPECT_EQ(board->attributes.property, 0x100u | 0x1u);
  });
}

}  // namespace
