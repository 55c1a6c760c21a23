// The road with the machine's clock behind the files the terminal has written: the user
// opens the K-line chart, the trend and tick charts, the F10 text, the news and the
// exchange notes at 10:00, then the clock is set back (by hand or by a time service; the
// quote server on the same machine follows it and sends its clock), and the user opens them
// all again, and the F10 texts of other instruments (by a click on the neighbours' names
// above the text, as the text itself takes Page Down). Every file a step of the user reads is
// asked for at most once in the 10 s that follow: nothing asks for the same file again and
// again, whatever the stamps of the files say, and a file fetched after the clock went
// back is not fetched again.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "datacore/TRequestRing.h"
#include "platform/DrawnTexts.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "quoteviews/TTextForm.h"
#include "sim/quote/QuoteWire.h"

namespace {

using sim::quote::LoggedFrame;

// The file a request fills, as a text: its type and the fields that name the file
// (instrument, bar file kind, section, item key, news or notes list), not the records the
// terminal says it holds. Requests of other types (heartbeats, quotes, sorts) give "".
std::string FileAsked(const LoggedFrame &f) {
  const std::vector<uint8_t> &b = f.body;
  auto bytes = [&](size_t at, size_t n) {
    const size_t from = std::min(at, b.size()), to = std::min(at + n, b.size());
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
  };
  std::string name;
  switch (f.head.type) {
    case sim::quote::kReqTicks:
    case sim::quote::kReqTrades: name = bytes(1, 9); break;            // market, code
    case sim::quote::kReqTrend: name = bytes(1, 13); break;            // market, code, day
    case sim::quote::kReqBars: name = bytes(0, 10); break;             // file kind, market, code
    case sim::quote::kReqWeights:
    case sim::quote::kReqBaseText: name = bytes(0, 1) + bytes(5, 8); break;  // market, code
    case sim::quote::kReqBaseIndex: name = bytes(0, 10); break;        // market, code, section
    case sim::quote::kReqBaseSection: name = bytes(0, 90); break;      // market, code, section, key
    case sim::quote::kReqNews:
    case sim::quote::kReqNotes: name = bytes(0, b.size()); break;     // the list or item asked
    default: return "";
  }
  return std::to_string(f.head.type) + ":" + name;
}

class RoadClockBehind : public RoadTest {
 protected:
  // The number of times each file was asked for by the requests after the seq-th frame.
  std::map<std::string, int> FilesAskedSince(uint64_t seq) const {
    std::map<std::string, int> asked;
    for (const LoggedFrame &f : peer.Frames()) {
      if (f.seq <= seq) continue;
      const std::string file = FileAsked(f);
      if (!file.empty()) ++asked[file];
    }
    return asked;
  }
  uint64_t LastSeq() const {
    const std::vector<LoggedFrame> frames = peer.Frames();
    return frames.empty() ? 0 : frames.back().seq;
  }
  // The test clock and the quote server's clock (which follows the machine's and sends its
  // minute) go to hh:mm of 7 May 2024 at +8; the tick count runs on.
  void SetClock(int hour, int minute) {
    platform::UseTestClock(GetTickCount64(), platform::MakeSystemTime(2024, 5, 7, hour, minute), 480);
    const PACKTIME utc = PackTime(2024, 5, 7, hour - 8, minute);
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) { d.SetServerTime(utc, false); });
    peer.PushClock(static_cast<uint16_t>((hour - 8) * 60 + minute));
  }
  // Runs the frame for `seconds` of test-clock time, a second at a time; within each second
  // the replies of what was asked are taken (at most 2 s of real time, for a loaded machine).
  void RunWithReplies(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      driver.Advance(1000);
      platform::PumpUntil([] { return RequestRing().Count() == 0; }, 2000);
      driver.Pump();
    }
  }
  // The user's step `open`, then 10 s of test-clock time: every file is asked for at most
  // once (the step's own views ask for what they read; nothing asks again).
  void ExpectEachFileAskedOnce(const char *step, const std::function<bool()> &open) {
    SCOPED_TRACE(step);
    const uint64_t before = LastSeq();
    ASSERT_TRUE(open());
    RunWithReplies(10);
    for (const auto &[file, times] : FilesAskedSince(before))
      EXPECT_LE(times, 1) << "request type " << file.substr(0, file.find(':'));
  }
  // A click on the middle of the neighbour's name drawn above the text that ends with
  // `arrow`; false when none is drawn.
  bool ClickNeighbour(TWinControl *view, const std::string &arrow) {
    for (const platform::DrawnText &t : driver.DrawnTexts(view)) {
      if (t.text.size() <= arrow.size() || t.text.compare(t.text.size() - arrow.size(), arrow.size(), arrow) != 0)
        continue;
      driver.Click(view, POINT{(t.visible.left + t.visible.right) / 2, (t.visible.top + t.visible.bottom) / 2});
      return true;
    }
    ADD_FAILURE() << "no neighbour drawn with " << arrow;
    return false;
  }
  // The F10 text shows its section's title and text.
  void ExpectF10Shown() {
    IView *f10 = FindView(VIEW_F10);
    ASSERT_NE(f10, nullptr);
    EXPECT_TRUE(DrawnStartingWith(ViewControl(f10), "合约概况"));
    auto *text = dynamic_cast<TTextForm *>(ViewControl(f10));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->RichEdit1->Text().find("公司概况"), 0u) << text->RichEdit1->Text();
  }
  // The views a trader opens on the board's first row, each in the place of the one
  // before: its K-line chart, its trend chart, its tick chart, its F10 text (the F10 key;
  // with `others`, Page Down twice to the texts of the following instruments and Page Up
  // back to the first of them), the news (F9) and the Shanghai exchange's notes.
  void OpenTheViews(bool others) {
    ExpectEachFileAskedOnce("K-line chart", [&] {
      return ChooseFromMenuBar("图表", "K 线图(&K)") && FindView(VIEW_TECH) != nullptr;
    });
    ExpectEachFileAskedOnce("trend chart", [&] {
      return ChooseFromMenuBar("图表", "分时图(&M)") && FindView(VIEW_TREND) != nullptr;
    });
    ExpectEachFileAskedOnce("tick chart", [&] {
      return ChooseFromMenuBar("图表", "闪电图(&T)") && FindView(VIEW_TREND) != nullptr;
    });
    ExpectEachFileAskedOnce("F10", [&] {
      ViewControl(FindView(VIEW_TREND))->SetFocus();
      driver.PressKey("F10");
      driver.Pump();
      return FindView(VIEW_F10) != nullptr;
    });
    ExpectF10Shown();
    if (others) {
      // The neighbours' names above the text: a click on "name▼" shows the next
      // instrument's text, on "name▲" the previous one's.
      const STKPTR first = FindView(VIEW_F10)->Instrument();
      ExpectEachFileAskedOnce("F10 of the next instruments and back", [&] {
        IView *f10 = FindView(VIEW_F10);
        if (f10 == nullptr) return false;
        for (const char *arrow : {"▼", "▼", "▲"}) {
          const STKPTR before = f10->Instrument();
          if (!ClickNeighbour(ViewControl(f10), arrow)) return false;
          RunWithReplies(1);
          EXPECT_FALSE(f10->Instrument().SameAs(before)) << "a click on " << arrow << " stayed";
        }
        return true;
      });
      EXPECT_FALSE(FindView(VIEW_F10)->Instrument().SameAs(first)) << "two steps on and one back is the first";
      ExpectF10Shown();
      Shot(ViewControl(FindView(VIEW_F10)), "f10_clock_behind");
    }
    ExpectEachFileAskedOnce("news", [&] {
      ViewControl(FindView(VIEW_F10))->SetFocus();
      driver.PressKey("F9");
      driver.Pump();
      return FindView(VIEW_NEWS) != nullptr;
    });
    ExpectEachFileAskedOnce("notes", [&] {
      return ChooseFromMenuBar("新闻", "上证信息") && FindView(VIEW_NOTES) != nullptr;
    });
  }
};

TEST_F(RoadClockBehind, NoFileIsAskedForAgainAndAgainWhenTheClockIsBehindTheFiles) {
  peer.EditData([](sim::quote::GeneratedQuoteData &d) {
    // F10 texts for the first instruments of every market.
    for (int m = 0; m < static_cast<int>(d.markets.size()); ++m) {
      for (int i = 0; i < 4; ++i) {
        const std::string text = "公司概况：第" + std::to_string(i) + "个合约。\r\n";
        sim::quote::WireBaseIndex r{};
        r.date = 20240507;
        r.time = 93000;
        std::snprintf(r.title, sizeof r.title, "合约概况");
        std::snprintf(r.key, sizeof r.key, "K-%d-%d", m, i);
        r.start = 0;
        r.length = static_cast<int32_t>(text.size());
        d.SetBase(m, i, 1, {r}, text);
      }
    }
  });
  ASSERT_TRUE(StartShown());
  OpenTheViews(false);

  // An hour back, then three more: each time the user opens everything again, and the F10
  // texts of other instruments.
  for (const int hour : {9, 6}) {
    SCOPED_TRACE(hour);
    SetClock(hour, 0);
    driver.Pump();
    OpenTheViews(true);
  }
}

// The same when the base files cannot be written (a full disk, a data folder that cannot
// be made; here a file stands where the base folder should be): the F10 text asks for its
// index once, instead of asking again at every reply.
TEST_F(RoadClockBehind, AnF10IndexThatCannotBeWrittenIsAskedForOnce) {
  ASSERT_TRUE(StartShown());
  for (const auto &e : std::filesystem::directory_iterator(tree.data)) {
    if (e.is_directory()) std::ofstream(e.path() / "base") << "not a folder";
  }
  ExpectEachFileAskedOnce("K-line chart", [&] {
    return ChooseFromMenuBar("图表", "K 线图(&K)") && FindView(VIEW_TECH) != nullptr;
  });
  const size_t indexesBefore = peer.FramesOf(sim::quote::kReqBaseIndex).size();
  ExpectEachFileAskedOnce("F10", [&] {
    ViewControl(FindView(VIEW_TECH))->SetFocus();
    driver.PressKey("F10");
    driver.Pump();
    return FindView(VIEW_F10) != nullptr;
  });
  EXPECT_GT(peer.FramesOf(sim::quote::kReqBaseIndex).size(), indexesBefore);
}

}  // namespace
