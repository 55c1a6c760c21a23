// The quote board printed as a trader prints it, from "系统" / "打印(&P)" of the menu bar:
// a last price just pushed by the peer (its cell highlighted) and the tab labels print as
// black writing on white, not as black blocks, and the picture sits in the middle of the
// sheet.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "datacore/TDataIO.h"
#include "forms/TPrinter.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "pages/ViewRoutines.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "quoteviews/TReport.h"

namespace {

class RoadPrint : public RoadTest {
 protected:
  // Share of white among the pixels of a page rectangle (the rest being black).
  static double WhiteShare(const platform::Surface &page, const RECT &r) {
    int white = 0, all = 0;
    for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(page.height, static_cast<int>(r.bottom)); ++y) {
      for (int x = std::max(0, static_cast<int>(r.left)); x < std::min(page.width, static_cast<int>(r.right)); ++x) {
        white += (page.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        ++all;
      }
    }
    return all ? static_cast<double>(white) / all : 0;
  }
  static int ColumnOf(TReport *board, int field) {
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c)
      if (board->attributes.columns[c] == field) return c;
    return -1;
  }
  // The program started and shown, its board filled and made the view the user works in by
  // a click on its first row; null (and a failure) when that does not come about.
  TReport *ActiveBoard() {
    if (!StartShown()) return nullptr;
    IView *view = FindView(VIEW_REPORT);
    auto *board = dynamic_cast<TReport *>(ViewControl(view));
    if (!board || !Until([&] {
          driver.Pump();
          return board->rowCount > 2;
        })) {
      ADD_FAILURE() << "no board with rows";
      return nullptr;
    }
    const RECT first = board->DrawGrid1->CellRect(1, board->DrawGrid1->TopRow());
    driver.Click(board->DrawGrid1, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
    driver.Pump();
    EXPECT_EQ(frame->PageHost()->ActiveView(), view);
    return board;
  }
};

TEST_F(RoadPrint, RoadTheSystemMenuPrintsTheBoardWithReadablePricesAndTabsInTheMiddle) {
  TReport *board = ActiveBoard();
  ASSERT_NE(board, nullptr);
  const int top = board->DrawGrid1->TopRow();

  // The peer pushes a new last price of the second row shown: its cell is highlighted.
  const int row = top + 1;
  const STKPTR stk = board->rows[row - 1].stk;
  const int lastColumn = ColumnOf(board, FIELD_LAST);
  ASSERT_GE(lastColumn, 0);
  ASSERT_TRUE(Until([&] { return TDataIO::Market(stk.market)->days[stk.index].received != 0; }));
  platform::PumpUntilIdle();
  board->rows[row - 1].changeMask = 0;
  const DWORD lastBefore = TDataIO::Market(stk.market)->quotes[stk.index].last;
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    sim::quote::WirePushQuote q;
    d.Quote(stk.market, stk.index, &q);
    const uint32_t before = q.last;
    for (int k = 0; k < 50 && q.last == before; ++k) d.StepQuote(stk.market, stk.index, &q);
  });
  ASSERT_EQ(peer.PushQuote(stk.market, stk.index), 1);
  ASSERT_TRUE(Until([&] { return TDataIO::Market(stk.market)->quotes[stk.index].last != lastBefore; }));
  platform::PumpUntilIdle();
  ASSERT_NE(board->rows[row - 1].changeMask & MARK_LAST, 0u);
  Shot(board, "board_before_print");

  // "系统" / "打印(&P)", the print dialog answered with a landscape PNG page.
  ::Printer()->SetOrientation(poLandscape);
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  target.landscape = true;
  // Printed into the test's own installation, where no other copy of the test writes.
  const std::string base = tree.root + "/board_printout";
  target.outputPath = base + ".png";
  std::remove((base + "-0001.png").c_str());
  platform::MessageBoxScript::Clear();
  driver.AnswerPrintDialog(target);
  ASSERT_TRUE(ChooseFromMenuBar("系统", "打印(&P)"));
  platform::PumpUntilIdle();
  ::Printer()->SetOrientation(poPortrait);
  for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
  ASSERT_NE(board->rows[row - 1].changeMask & MARK_LAST, 0u) << "the mark did not last until the print";
  platform::Surface page;
  ASSERT_TRUE(platform::LoadSurfacePng((base + "-0001.png").c_str(), &page)) << "nothing printed";

  // In the middle of the sheet: the margins left and right, above and below, are equal.
  const ReportPrintPlacement p = PlaceReportPrint(page.width, page.height, board->Width(), board->Height());
  ASSERT_FALSE(p.turned);
  EXPECT_NEAR(p.x, page.width - p.x - p.width, 2);
  EXPECT_NEAR(p.y, page.height - p.y - p.height, 2);
  // The picture's frame one pixel outside it; the margins white.
  EXPECT_EQ(page.Pixel(p.x - 1, p.y + p.height / 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(page.Pixel(p.x / 2, page.height / 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(page.Pixel(page.width / 2, p.y / 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(page.Pixel(page.width - p.x / 2, page.height / 2) & 0xFFFFFF, 0xFFFFFFu);

  // A control's rectangle on the page.
  auto onPage = [&](TControl *c, const RECT &r) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    a = board->ScreenToClient(c->ClientToScreen(a));
    b = board->ScreenToClient(c->ClientToScreen(b));
    return RECT{p.x + a.x * p.width / board->Width(), p.y + a.y * p.height / board->Height(),
                p.x + b.x * p.width / board->Width(), p.y + b.y * p.height / board->Height()};
  };
  auto inset = [](RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; };
  // The highlighted last price: mostly white, with its digits in black.
  const RECT cell = inset(onPage(board->DrawGrid1, board->DrawGrid1->CellRect(lastColumn, row)), 2);
  const double cellWhite = WhiteShare(page, cell);
  EXPECT_GT(cellWhite, 0.5) << "the highlighted price prints as a block";
  EXPECT_LT(cellWhite, 0.99) << "the price is not printed";
  // The tab strip: its face white, its labels black.
  const RECT tabs = inset(onPage(board->Tabs, board->Tabs->ClientRect()), 2);
  const double tabsWhite = WhiteShare(page, tabs);
  EXPECT_GT(tabsWhite, 0.5) << "the tab strip prints as a block";
  EXPECT_LT(tabsWhite, 0.995) << "no tab label printed";
}

// The print dialog proposes a file and the board is printed into that very file, though the
// clock has moved on while the dialog was open (the proposed name carries the time).
TEST_F(RoadPrint, RoadTheBoardIsPrintedIntoTheFileThePrintDialogShows) {
  TReport *board = ActiveBoard();
  ASSERT_NE(board, nullptr);

  // "系统" / "打印(&P)": the file shown is read, the user waits a few seconds, then "确定".
  platform::ClearPrintedDocuments();
  platform::MessageBoxScript::Clear();
  std::string shown;
  driver.ShowNextDialog([&](TCustomForm *dialog) {
    auto *edit = driver.Find<TEdit>("PrintDialog.FileEdit");
    ASSERT_NE(edit, nullptr);
    shown = platform::GbkToUtf8(edit->Text());
    driver.SavePng(dialog, RoadScreenshotFolder() + "/print_dialog.png");
    Run(3000);
    driver.Click(driver.Find<TControl>("PrintDialog.OkButton"));
  });
  ASSERT_TRUE(ChooseFromMenuBar("系统", "打印(&P)"));
  platform::PumpUntilIdle();
  for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
  ASSERT_FALSE(shown.empty());
  const auto documents = platform::PrintedDocuments();
  ASSERT_EQ(documents.size(), 1u);
  ASSERT_EQ(documents[0].files.size(), 1u);
  EXPECT_EQ(documents[0].files[0], shown);
  EXPECT_EQ(ReadText(shown).compare(0, 5, "%PDF-"), 0) << "no document in the file shown";
  // Named after the block the board shows.
  const std::string tab = board->Tabs->Tabs()->Strings(board->Tabs->TabIndex());
  EXPECT_EQ(documents[0].title, tab);
  EXPECT_EQ(shown.substr(shown.rfind('/') + 1).rfind(platform::GbkToUtf8(tab) + "-", 0), 0u) << shown;
}

}  // namespace
