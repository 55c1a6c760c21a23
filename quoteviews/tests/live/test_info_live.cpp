// The information views live, headless: the program entry runs in-process with the
// scripted login against the quote-server peer on loopback, and the views ask the peer
// through the real frame's request link. An F10 view without local files asks for the
// index, shows the band when it arrives and then the first section's text, and a click
// shows another section; a news view shows the headlines with day separators, opens an
// unread one (marked at once) and shows its fetched text, and its more line asks for older
// headlines; a notes view fetches list 0 and shows it newest first, then fetches a note and
// shows it when the page hands it over; the information-mine window lists a kind-2 index
// and fetches an item on a double click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TRequestOperations.h"
#include "frame/FrameMessages.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "pages/PageServices.h"
#include "pages/TChildView.h"
#include "quoteviews/TInfoLinkDlg.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TTextForm.h"
#include "quoteviews/TZQNote.h"
#include "sim/quote/QuoteWire.h"

namespace {

using sim::quote::GeneratedQuoteData;
using sim::quote::WireBaseIndex;

WireBaseIndex WireRecord(const char *title, int32_t start, int32_t length, uint32_t date = 20240507) {
  WireBaseIndex r{};
  r.date = date;
  r.time = 93000;
  std::snprintf(r.title, sizeof r.title, "%s", title);
  std::snprintf(r.key, sizeof r.key, "K-%s", title);
  r.start = start;
  r.length = length;
  return r;
}

class InfoLiveTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    ConnectedFrameTest::SetUp();
    FrameServices services = RecordingFrameServices();
    ClearViewKinds();
    AddPageServices(services);
    AddReportServices(services);
    AddInfoWindowServices(services);
    SetFrameServices(services);
    RegisterTextFormView();
    RegisterNewsView();
    RegisterNotesView();
    SetLinkOpener([](const std::string &) { return true; });
  }
  void TearDown() override {
    SetLinkOpener(nullptr);
    ClearViewKinds();
    DeleteViewFonts();
    ConnectedFrameTest::TearDown();
  }

  // Runs `body` inside the frame's loop once it is connected, then closes the frame.
  void RunScript(const std::function<void(TMFrame &)> &body) { RunProgram(body); }

  // Replaces the page's first view by a view of that kind.
  template <class View>
  static View *Show(TMFrame &f, int16_t kind, const std::function<void(VIEW_ATTR_12 &)> &edit = nullptr) {
    IPageHost *host = f.PageHost();
    if (host == nullptr || host->ViewCount() < 1) return nullptr;
    VIEW_ATTR_12 attr;
    DefaultViewAttr(kind, &attr);
    if (edit) edit(attr);
    auto *view = dynamic_cast<View *>(host->ReplaceView(host->ViewAt(0), attr, false));
    platform::PumpUntilIdle();
    return view;
  }
  size_t Frames(uint8_t type) const { return peer.FramesOf(type).size(); }
};

TEST_F(InfoLiveTest, F10AndTheInformationMineFetchTheirIndexesAndTexts) {
  const std::string first = "公司概况：本合约为上海期货交易所铜期货。详见 http://example.com/cu\r\n";
  const std::string second = "交割规则：实物交割，每手5吨。";
  peer.EditData([&](GeneratedQuoteData &d) {
    d.SetBase(0, 1, 1, {WireRecord("合约概况", 0, static_cast<int32_t>(first.size())),
                        WireRecord("交割规则", static_cast<int32_t>(first.size()), static_cast<int32_t>(second.size()))},
              first + second);
    std::vector<WireBaseIndex> mines;
    for (int i = 0; i < 5; ++i) mines.push_back(WireRecord(("公告" + std::to_string(i)).c_str(), i * 14, 14, 20240501 + i));
    d.SetBase(0, 1, 2, mines, "第零条公告内容第一条公告内容第二条公告内容第三条公告内容第四条公告内容");
  });
  RunScript([&](TMFrame &f) {
    const STKPTR stk(0, 0, 1);
    const size_t indexesBefore = Frames(sim::quote::kReqBaseIndex);
    auto *text = Show<TTextForm>(f, VIEW_F10, [&](VIEW_ATTR_12 &a) { a.stk = stk; });
    ASSERT_NE(text, nullptr);
    // No local files: the index is asked for; when it arrives the band shows and the first
    // section is asked for and shown.
    ASSERT_TRUE(Until([&] { return Frames(sim::quote::kReqBaseIndex) > indexesBefore; }));
    ASSERT_TRUE(Until([&] { return BaseTitle(text->index[0]) == "合约概况"; }));
    EXPECT_EQ(BaseTitle(text->index[1]), "交割规则");
    ASSERT_TRUE(Until([&] { return text->RichEdit1->Lines()->Count() > 0 && !text->RichEdit1->Text().empty(); }));
    EXPECT_EQ(text->RichEdit1->Lines()->Strings(0), first.substr(0, first.size() - 2));
    // A click on the second button shows the second section.
    forms::FormsDriver driver;
    driver.Click(text, POINT{95 + 75 + 30, 10});
    ASSERT_TRUE(Until([&] { return text->RichEdit1->Text() == second; }));
    EXPECT_EQ(text->section, 1);

    // The information mine: the chart's command shows the window, the kind-2 index is asked
    // for as the chart does, and the window lists it when it arrives.
    ShowInfoMine(2, -1, stk);
    ASSERT_NE(InfoLinkDlg, nullptr);
    EXPECT_TRUE(RequestOperations().RequestBaseIndex(0, 1, 2, 0));
    ASSERT_TRUE(Until([&] { return InfoLinkDlg->ListBox1->Items()->Count() == 5; }));
    EXPECT_EQ(InfoLinkDlg->ListBox1->Items()->Strings(0), "2024.05.05 公告4 (7字)");
    // A double click on the newest asks for its text and shows it when it arrives.
    const size_t textsBefore = Frames(sim::quote::kReqBaseSection);
    InfoLinkDlg->ListBox1->SetItemIndex(0);
    InfoLinkDlg->ListBox1DblClick(InfoLinkDlg->ListBox1);
    ASSERT_TRUE(Until([&] { return Frames(sim::quote::kReqBaseSection) > textsBefore; }));
    ASSERT_TRUE(Until([&] { return !InfoLinkDlg->RichEdit1->Text().empty(); }));
    EXPECT_EQ(InfoLinkDlg->RichEdit1->Text(), "第四条公告内容");
    InfoLinkDlg->Hide();
  });
}

TEST_F(InfoLiveTest, NewsAndNotesFetchTheirListsAndTexts) {
  peer.EditData([&](GeneratedQuoteData &d) {
    d.MakeNews(300, 1, 3, 200);
    d.news.back().text = "最新要闻正文。详见 http://example.com/news\r\n";
    sim::quote::NoteEntry rich = d.notes[0].back();
    d.notes[0].back().text = "{\\rtf1\\ansi {\\b 保证金调整}\\par 自下一交易日起执行。\\par}";
    (void)rich;
  });
  RunScript([&](TMFrame &f) {
    // The frame asks for the headlines after login; the view shows them with separators.
    ASSERT_TRUE(Until([&] { return NewsIndex.count >= 300 && !NewsIndex.listRequested; }));
    auto *news = Show<TMsgForm>(f, VIEW_NEWS);
    ASSERT_NE(news, nullptr);
    ASSERT_TRUE(Until([&] { return news->lines.size() > 300; }));
    const auto separators = std::count_if(news->lines.begin(), news->lines.end(),
                                          [](const NewsLine &l) { return l.number == kNewsLineSeparator; });
    EXPECT_GE(separators, 2);
    EXPECT_EQ(news->lines.front().number, 300);
    EXPECT_EQ(news->lines.back().number, kNewsLineMore);
    // Open the newest (unread): marked at once, its text fetched and shown.
    const size_t newsBefore = Frames(sim::quote::kReqNews);
    WORD enter = VK_RETURN;
    news->NewsList->SetItemIndex(0);
    news->NewsListKeyDown(news->NewsList, enter, 0);
    EXPECT_EQ(news->NewsList->Items()->Strings(0).substr(0, 2), "★");
    ASSERT_TRUE(Until([&] { return Frames(sim::quote::kReqNews) > newsBefore; }));
    ASSERT_TRUE(Until([&] { return news->RichEdit1->Text().find("最新要闻正文") != std::string::npos; }));
    // The index keeps only its newest 200 headlines: the more line fetches older ones, and
    // the list shows them.
    news->BackToList();
    std::memmove(NewsIndex.entries, NewsIndex.entries + 100, 200 * sizeof(NEWSITEM));
    NewsIndex.count = 200;
    news->RefreshNewsList();
    const size_t shownBefore = news->lines.size();
    ASSERT_EQ(news->lines.back().number, kNewsLineMore);
    news->NewsList->SetItemIndex(static_cast<int>(shownBefore) - 1);
    enter = VK_RETURN;
    news->NewsListKeyDown(news->NewsList, enter, 0);
    ASSERT_TRUE(Until([&] { return NewsIndex.count > 200 && !NewsIndex.listRequested; }));
    ASSERT_TRUE(Until([&] { return news->lines.size() > shownBefore; }));
    EXPECT_EQ(news->lines.back().number, kNewsLineMore);

    // Notes: list 0 fetched and shown newest first; a note fetched and shown on arrival.
    const size_t notesBefore = Frames(sim::quote::kReqNotes);
    auto *notes = Show<TZQNote>(f, VIEW_NOTES);
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(Until([&] { return notes->NoteList->Items()->Count() == 12; }));
    EXPECT_GT(Frames(sim::quote::kReqNotes), notesBefore);
    EXPECT_NE(notes->NoteList->Items()->Strings(0).find("上海信息12"), std::string::npos);
    EXPECT_NE(notes->NoteList->Items()->Strings(11).find("上海信息1："), std::string::npos);
    notes->NoteList->SetItemIndex(0);
    notes->NoteListDblClick(notes->NoteList);
    ASSERT_TRUE(Until([&] { return notes->RichEdit1->Lines()->Count() >= 2; }));
    EXPECT_EQ(notes->RichEdit1->Lines()->Strings(0), "保证金调整");
  });
}

}  // namespace
