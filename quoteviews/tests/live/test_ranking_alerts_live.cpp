// The ranking board and the alert road live, headless: the program entry runs in-process
// with the scripted login against the quote-server peer on loopback, with the real page.
//   - The ranking board on a category block asks the peer for the six server sorts of the
//     block one after another and fills its nine panels; a block that is not ranked, or
//     one without the user's right, asks for nothing; a layout of 25 rows asks again, one
//     of 15 rows does not.
//   - A pushed quote that reaches two alerts fires both once: the fired-alert window shows
//     them, the sounds are heard three times over, the instrument leaves the push
//     subscription, "查看走势" makes the linked trend chart the active view, the pushed clock
//     passing midnight at UTC+8 re-arms them, and the alerts are in ALARM.SET at closing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <thread>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../ColorProbe.h"
#include "datacore/CClientRights.h"
#include "datacore/TDataIO.h"
#include "datacore/TRequestRing.h"
#include "datacore/TUtilData.h"
#include "forms/FormsDriver.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TChildView.h"
#include "pages/TMultiViewMain.h"
#include "pages/tests/StandInChildView.h"
#include "platform/DrawnTexts.h"
#include "platform/Paths.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TInteSort.h"
#include "quoteviews/TReport.h"
#include "quoteviews/tests/AlarmTestSupport.h"
#include "quoteviews/tests/live/LiveViews.h"
#include "sim/MarketFixtures.h"
#include "sim/quote/QuoteReplies.h"

namespace {

// The engine's frame, forwarding to the real frame's window and the program's alert windows.
class ForwardingAlarmFrame : public IAlarmFrame {
 public:
  bool RefreshAlarmWinIfVisible() override {
    if (AlarmWin == nullptr || !AlarmWin->Visible()) return false;
    AlarmWin->RefreshList();
    return true;
  }
  void RefreshAlartfmIfVisible() override {
    if (Alartfm != nullptr && Alartfm->Visible()) Alartfm->RefreshList();
  }
  void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
    PostMessage(window, message, wParam, lParam);
  }
  HWND window = nullptr;
};

class RankingAlertsLiveTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) pngFolder = cwd;
    ConnectedFrameTest::SetUp();
    // Enough instruments in the first market for category blocks of several members.
    peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.SetInstrumentCount(0, 40); });
    UseLiveViewServices();
    RegisterInteSortView();
    platform::RecordDrawnTexts(true);
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    ClearViewKinds();
    DeleteViewFonts();
    ConnectedFrameTest::TearDown();
  }

  // Runs `body` inside the frame's loop once it is connected, then closes the frame.
  void RunInFrame(const std::function<void(TMFrame &)> &body) { RunProgram(body); }

  // The field codes of the sort requests the peer got, from the first'th on.
  std::vector<int> SortFields(size_t first = 0) const {
    std::vector<int> out;
    const auto frames = peer.FramesOf(101);
    for (size_t i = first; i < frames.size(); ++i) {
      if (!frames[i].body.empty()) out.push_back(sim::quote::SortFieldOfSelector(frames[i].body[0]));
    }
    return out;
  }
  // No sort request queued or on its way.
  static bool SortsSettled() { return RequestRing().FindPendingSortRequest(nullptr, nullptr) < 0; }
  // Lets the loop and the loopback run for a while of real time.
  static void Settle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) platform::PumpUntil([] { return false; }, 10);
  }
  // Resizes the board so that its panels show `rows` rows.
  static void ShowRows(TInteSort *board, int rows) {
    const int r = board->drawing.rowHeight;
    board->SetBounds(board->Left(), board->Top(), board->Width(), 3 * r * (rows + 1) + 1);
    platform::PumpUntilIdle();
  }

  std::string pngFolder = ".";
};

TEST_F(RankingAlertsLiveTest, TheRankingBoardAsksForTheSixSortsAndFillsItsPanels) {
  RunInFrame([&](TMFrame &f) {
    auto *page = dynamic_cast<TMultiViewMain *>(f.PageHost());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->views.GetSize(), 1);
    const int m = TDataIO::marketCount;
    const int block = m + 1;  // the first market's category 1
    const BLOCKINFO *info = TBlockGroup::GetBlock(block);
    ASSERT_NE(info, nullptr);
    ASSERT_GE(info->count, 5);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_RANKING, &attr);
    attr.items[0] = static_cast<WORD>(block);
    ASSERT_TRUE(SortsSettled());
    const size_t before = peer.FramesOf(101).size();
    auto *board = dynamic_cast<TInteSort *>(page->ReplaceView(page->views.GetAt(0)->node, attr, false));
    ASSERT_NE(board, nullptr);

    // The first layout starts the chain; every stage fills its panels.
    ASSERT_TRUE(Until([&] {
      if (!SortsSettled() || SortFields(before).size() < 6) return false;
      for (InteSortChild *p : board->panels)
        if (p->list.GetSize() == 0) return false;
      return true;
    }));
    EXPECT_EQ(SortFields(before), (std::vector<int>{11, 21, 20, 12, 13, 8}));
    const int places = RankingPlaces(board->drawing.rows, info->count);
    for (int i = 0; i < kRankingPanels; ++i) EXPECT_EQ(board->panels[i]->list.GetSize(), places) << i;
    // Largest first at the top, smallest first at the bottom.
    for (int p : {1, 2, 4, 5, 6, 7, 8}) {
      const EArray<ISCI> &list = board->panels[p]->list;
      for (int k = 1; k < list.GetSize(); ++k) {
        const double a = list.GetItems()[k - 1].secondValue, b = list.GetItems()[k].secondValue;
        if (p == 4 || p == 5) {
          EXPECT_LE(a, b) << "panel " << p << " place " << k;
        } else {
          EXPECT_GE(a, b) << "panel " << p << " place " << k;
        }
      }
    }
    // Every entry is a member of the block.
    for (InteSortChild *p : board->panels) {
      for (int k = 0; k < p->list.GetSize(); ++k) {
        const STKPTR s = p->list.GetItems()[k].stk;
        EXPECT_TRUE(std::any_of(info->members, info->members + info->count,
                                [&](const BLOCKITEM &b) { return b.stk.SameAs(s); }));
      }
    }
    // (Colours that are all different: the test installation has no colour scheme.)
    UseDistinctColors();
    board->ApplyColors();
    EXPECT_TRUE(forms::FormsDriver().SavePng(board, pngFolder + "/intesort_live.png"));

    // 15 rows: no new chain; 25 rows: a new chain.
    size_t now = peer.FramesOf(101).size();
    ShowRows(board, 15);
    EXPECT_EQ(board->drawing.rows, 15);
    Settle(300);
    EXPECT_EQ(peer.FramesOf(101).size(), now);
    ShowRows(board, 25);
    EXPECT_EQ(board->drawing.rows, 25);
    ASSERT_TRUE(Until([&] { return SortsSettled() && SortFields(now).size() >= 6; }));
    EXPECT_EQ(SortFields(now), (std::vector<int>{11, 21, 20, 12, 13, 8}));

    // A block that is not one of the six is not switched to; the periodic notice asks again.
    now = peer.FramesOf(101).size();
    board->Notify(kNotifyLinked, NoInstrument(), static_cast<DWORD>(m), 0);
    EXPECT_EQ(board->RankedBlock(), block);
    board->Notify(kNotifyTimer, NoInstrument(), kTimerResort, 0);
    ASSERT_TRUE(Until([&] { return SortsSettled() && SortFields(now).size() >= 6; }));

    // Another ranked block (the first market's category 2): the board switches and ranks it.
    now = peer.FramesOf(101).size();
    board->Notify(kNotifyLinked, NoInstrument(), static_cast<DWORD>(m + 2), 0);
    EXPECT_EQ(board->RankedBlock(), m + 2);
    ASSERT_TRUE(Until([&] { return SortsSettled() && SortFields(now).size() >= 6; }));
    const BLOCKINFO *second = TBlockGroup::GetBlock(m + 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(board->panels[8]->list.GetSize(), RankingPlaces(board->drawing.rows, second->count));
    for (int k = 0; k < board->panels[8]->list.GetSize(); ++k) {
      const STKPTR s = board->panels[8]->list.GetItems()[k].stk;
      EXPECT_TRUE(std::any_of(second->members, second->members + second->count,
                              [&](const BLOCKITEM &b) { return b.stk.SameAs(s); }));
    }

    // Without the right of the block's market nothing is asked for.
    DSINFO rights{};
    std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
    rights.marketRights[0] = rights.marketRights[1] = 0;
    ClientRights().Apply(rights);
    now = peer.FramesOf(101).size();
    board->Notify(kNotifyTimer, NoInstrument(), kTimerResort, 0);
    Settle(300);
    EXPECT_EQ(peer.FramesOf(101).size(), now);

    // A board on a block that is not ranked asks for nothing and keeps empty panels.
    std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
    ClientRights().Apply(rights);
    attr.items[0] = static_cast<WORD>(m);
    auto *plain = dynamic_cast<TInteSort *>(page->ReplaceView(board->node, attr, false));
    ASSERT_NE(plain, nullptr);
    now = peer.FramesOf(101).size();
    plain->Notify(kNotifyTimer, NoInstrument(), kTimerResort, 0);
    Settle(300);
    EXPECT_EQ(peer.FramesOf(101).size(), now);
    for (InteSortChild *p : plain->panels) EXPECT_EQ(p->list.GetSize(), 0);
  });
}

TEST_F(RankingAlertsLiveTest, APushedQuoteFiresTwoAlertsEndToEnd) {
  ForwardingAlarmFrame alarmFrame;
  SoundRecorder sounds;
  sounds.SetLength(".\\w.wav", 800);
  sounds.SetLength(".\\alarm.wav", 100);
  // The wave file W in the program folder (the engine queues only a file that exists).
  ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/w.wav", "RIFF"));
  STKPTR alerted;
  std::string alarmFile;
  RunInFrame([&](TMFrame &f) {
    char path[MAX_PATH + 16];
    UserFilePath(path, sizeof path, "ALARM.SET");
    alarmFile = platform::ResolvePath(path);
    auto *page = dynamic_cast<TMultiViewMain *>(f.PageHost());
    ASSERT_NE(page, nullptr);
    // The page: a linked trend chart of another market's instrument and, active, a ranking
    // board (neither subscribes the alerted instrument).
    VIEW_ATTR_12 trend;
    DefaultViewAttr(VIEW_TREND, &trend);
    trend.stk = STKPTR(1, 0, 0);
    auto *chart = dynamic_cast<LiveTrendView *>(page->ReplaceView(page->views.GetAt(0)->node, trend, false));
    ASSERT_NE(chart, nullptr);
    chart->linked = 1;  // (a replacing view takes the replaced view's linked flag)
    VIEW_ATTR_12 rank;
    DefaultViewAttr(VIEW_RANKING, &rank);
    rank.items[0] = 0;
    TMultiViewChild *other = page->NewView(chart->node, &rank, 0.5f, 0);
    ASSERT_NE(other, nullptr);
    other->MakeActive();
    platform::PumpUntilIdle();
    ASSERT_EQ(page->ActiveView(), static_cast<IView *>(other));

    // The engine with the sound recorder; the alert switch on (this fixture's menus are the
    // recording stand-in, whose checks all start off; the real menus start with it on).
    alarmFrame.window = f.FrameWindow();
    delete AlarmEngine;
    AlarmEngine = new TAlarm(&alarmFrame, &sounds);
    f.Menus()->SetChecked(FrameMenuFlag::AlarmSwitch, true);
    // "闪电图优先" off (a fresh user has it on), so that a trend chart shown leaves tick mode.
    f.Menus()->SetChecked(FrameMenuFlag::TickFirst, false);
    const int index = 3;
    alerted = STKPTR(0, 0, index);
    const STKNAME *name = TDataIO::GetNameEntry(alerted.Packed());
    ASSERT_NE(name, nullptr);
    const DWORD divisor = name->priceDivisor == 0 ? 1 : name->priceDivisor;
    // A limit no generated quote reaches.
    const float limit = 900000.0f;
    AlarmData own;
    own.instrument = alerted;
    own.priceUpper = limit;
    std::strcpy(own.wavePath, ".\\w.wav");
    AlarmData plain;
    plain.instrument = alerted;
    plain.priceUpper = limit;
    ASSERT_GE(AlarmEngine->Add(own), 0);
    ASSERT_GE(AlarmEngine->Add(plain), 0);

    // Armed: the instrument is in the peer's subscription.
    const std::pair<int, int> key{0, index};
    f.UpdatePushSubscription(false);
    ASSERT_TRUE(Until([&] {
      const auto s = Subscribed();
      return std::find(s.begin(), s.end(), key) != s.end();
    }));

    // The pushed quote reaches both upper limits.
    STKREAL q = TDataIO::Market(0)->quotes[index];
    q.last = static_cast<DWORD>(limit + 25.0f) * divisor;
    if (q.reference == 0) q.reference = q.last - divisor;
    const std::string code(name->code, strnlen(name->code, sizeof name->code));
    const std::vector<unsigned char> bytes = sim::PushQuoteBytes(0, index, code.c_str(), q);
    ASSERT_EQ(peer.PushRecords(std::vector<uint8_t>(bytes.begin(), bytes.end())), 1);
    ASSERT_TRUE(Until([&] { return AlarmWin != nullptr && AlarmWin->Visible(); }));
    platform::PumpUntilIdle();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(AlarmEngine->At(i).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER)) << i;
    TStringGrid *grid = AlarmWin->StringGrid1;
    ASSERT_EQ(grid->RowCount(), 3);
    char price[32];
    std::snprintf(price, sizeof price, "%.*f", static_cast<int>(name->decimals),
                  static_cast<double>(q.last) / static_cast<double>(divisor));
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(grid->Cells(3, r), "超过价格上限");
      EXPECT_EQ(grid->Cells(2, r), price);
    }
    EXPECT_TRUE(forms::FormsDriver().SavePng(AlarmWin, pngFolder + "/alarm_fired_live.png"));

    // Fired: the instrument leaves the subscription (no view shows it).
    ASSERT_TRUE(Until([&] {
      const auto s = Subscribed();
      return std::find(s.begin(), s.end(), key) == s.end();
    }));
    // A second push does not fire them again.
    ASSERT_EQ(peer.PushRecords(std::vector<uint8_t>(bytes.begin(), bytes.end())), 1);
    Settle(100);

    // The sounds: the wave file, the beep and the default, three times over, each at least
    // 500 ms (the thread moves only with the test clock).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sounds.Count() < 9 && std::chrono::steady_clock::now() < giveUp) {
      const uint64_t until = AlarmEngine->SoundThreadWaitsUntil();
      const uint64_t now = GetTickCount64();
      if (until > now) platform::AdvanceTestClock(until - now);
      platform::PumpUntil([] { return false; }, 2);
    }
    const auto heard = sounds.Heard();
    ASSERT_EQ(heard.size(), 9u);
    for (size_t i = 0; i < heard.size(); ++i) {
      EXPECT_EQ(heard[i].what, (std::vector<std::string>{".\\w.wav", "BEP", ".\\alarm.wav"})[i % 3]) << i;
      if (i > 0) {
        EXPECT_GE(heard[i].start - heard[i - 1].start, 500u) << i;
      }
    }

    // "查看走势": the linked trend chart shows the instrument, becomes the active view and
    // leaves tick mode ("闪电图优先" is off).
    AlarmWin->Show();
    AlarmWin->StringGrid1->SetRow(1);
    forms::FormsDriver().Click(AlarmWin->XPButton1);
    platform::PumpUntilIdle();
    EXPECT_FALSE(AlarmWin->Visible());
    EXPECT_EQ(page->ActiveView(), static_cast<IView *>(chart));
    EXPECT_TRUE(chart->attributes.stk.SameAs(alerted));
    EXPECT_FALSE(chart->tick);

    // The pushed clock passes midnight at UTC+8 (15:59 -> 16:00 UTC): the alerts re-arm and
    // the instrument is subscribed again.
    ASSERT_EQ(peer.PushClock(15 * 60 + 59), 1);
    ASSERT_TRUE(Until([&] { return f.Status().clock == 15 * 60 + 59; }));
    ASSERT_EQ(peer.PushClock(16 * 60), 1);
    ASSERT_TRUE(Until([&] { return AlarmEngine->At(0).reasons == 0 && AlarmEngine->At(1).reasons == 0; }));
    ASSERT_TRUE(Until([&] {
      const auto s = Subscribed();
      return std::find(s.begin(), s.end(), key) != s.end();
    }));
  });
  // The frame deleted the engine, which saved both alerts.
  const std::string saved = sim::ReadFileText(alarmFile);
  ASSERT_EQ(saved.size(), 10u + 2u * 296u);
  EXPECT_EQ(saved.substr(0, 6), "NRAS04");
  EXPECT_EQ(AlarmEngine, nullptr);
}

}  // namespace
