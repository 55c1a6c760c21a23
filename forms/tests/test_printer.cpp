// Printing through TPrinter on the platform's printer: a three-page job chosen in the
// print dialog gives a PDF of three A4 pages (read back with poppler when it is installed)
// or three PNG pages whose drawn texts are where they were printed; the canvas measures
// fonts at the printer's resolution; landscape turns the page; Abort leaves nothing.
#include <cstdlib>

#include "forms/Dialogs.h"
#include "forms/TPrinter.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/tests/ScratchFolder.h"

namespace {

// The printer, its print target and the list of printed documents outlive a single test, so this
// fixture gives each test an empty list and a scratch folder, and puts the shared settings back
// afterwards. A test first calls Choose, then prints, then checks the recorded documents.
class PrinterForms : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // A fatal failure in SetUp makes googletest skip the test body, so nothing is printed without
    // a folder to print into.
    ASSERT_TRUE(scratch_.Make("tprinter"));
    // The tests expect exactly one recorded document, which holds only if earlier jobs are
    // forgotten here.
    platform::ClearPrintedDocuments();
  }
  void TearDown() override {
    // The PNG test's hook refers to a local vector that is gone once its body returns, so the hook
    // must not outlive the test.
    platform::SetPrintPageHook({});
    platform::SetDefaultPrintTarget(platform::PrintTarget{});
    Printer()->ClearTarget();
    Printer()->SetOrientation(poPortrait);
    scratch_.Remove();
    FormsTest::TearDown();
  }
  // Chooses the target through the print dialog, as the program does.
  void Choose(platform::PrintFormat format, const std::string &name) {
    platform::PrintTarget t;
    t.format = format;
    t.outputPath = scratch_.root + "/" + name;
    // The answer is queued before Execute, which then returns true with this target chosen. For a
    // PDF the path is the file itself; for PNG it is a prefix, so "pages" gives pages-0001.png and
    // so on.
    driver_.AnswerPrintDialog(t);
    TPrintDialog d(nullptr);
    ASSERT_TRUE(d.Execute());
  }
  // "第N页" at (200, 200 + 100 N) on each of three pages.
  bool PrintThreePages() {
    Printer()->SetTitle("三页报表");
    Printer()->Canvas()->Font()->SetName("宋体");
    Printer()->Canvas()->Font()->SetSize(9);
    Printer()->Canvas()->Font()->SetColor(clBlack);
    if (!Printer()->BeginDoc()) return false;
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(Printer()->PageNumber(), n);
      Printer()->Canvas()->TextOut(200, 200 + 100 * n, "第" + std::to_string(n) + "页");
      // NewPage runs only between pages: a call after the third would start a fourth, and EndDoc
      // closes the last one.
      if (n < 3 && !Printer()->NewPage()) return false;
    }
    return Printer()->EndDoc();
  }
  ScratchFolder scratch_;
};

bool HavePoppler() { return std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") == 0; }

TEST_F(PrinterForms, ThreePagesAsAPdfOfA4Pages) {
  Choose(platform::PrintFormat::kPdf, "report.pdf");
  // A4 is 210 x 297 mm; at 300 dots an inch that is 210 / 25.4 * 300 = 2480 by 297 / 25.4 * 300 =
  // 3508.
  EXPECT_EQ(Printer()->PageWidth(), 2480);
  EXPECT_EQ(Printer()->PageHeight(), 3508);
  ASSERT_TRUE(PrintThreePages());
  const auto docs = platform::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].title, "三页报表");
  EXPECT_EQ(docs[0].pages, 3);
  EXPECT_EQ(docs[0].files, std::vector<std::string>{scratch_.root + "/report.pdf"});
  // The skip stands after the checks of the recorded document, so those run with or without
  // poppler.
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed: the PDF is not read back";
  const std::string pdf = scratch_.root + "/report.pdf";
  const std::string info = scratch_.root + "/info.txt";
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()), 0);
  std::string text;
  {
    FILE *f = std::fopen(info.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    text.assign(buf, std::fread(buf, 1, sizeof(buf), f));
    std::fclose(f);
  }
  EXPECT_NE(text.find("Pages:           3"), std::string::npos) << text;
  EXPECT_NE(text.find("(A4)"), std::string::npos) << text;
  // At 30 dpi the text of page N (300 dpi: x 200.., y 200 + 100 N) is dark near
  // (20, 20 + 10 N); elsewhere the page is white.
  ASSERT_EQ(std::system(("pdftoppm -r 30 -png '" + pdf + "' '" + scratch_.root + "/p'").c_str()), 0);
  for (int n = 1; n <= 3; ++n) {
    platform::Surface page;
    ASSERT_TRUE(platform::LoadSurfacePng((scratch_.root + "/p-" + std::to_string(n) + ".png").c_str(), &page)) << n;
    int darkest = 255, far = 255;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        const int grey = static_cast<int>(page.Pixel(x, y) & 0xFF);
        // The box leaves a small margin round the scaled text: for page 1 it covers x 18 to 39 and
        // y 28 to 35, while the text starts at (20, 30).
        const bool inText = x >= 18 && x < 40 && y >= 18 + 10 * n && y < 26 + 10 * n;
        (inText ? darkest : far) = std::min(inText ? darkest : far, grey);
      }
    // Scaled down to a tenth, thin strokes blend with the white paper, so the text is expected to
    // be darker than 160 rather than black.
    EXPECT_LT(darkest, 160) << "text on page " << n;
    EXPECT_GT(far, 230) << "nothing else on page " << n;
  }
}

TEST_F(PrinterForms, ThreePngPagesWithTheirDrawnTexts) {
  Choose(platform::PrintFormat::kPng, "pages");
  std::vector<std::vector<platform::DrawnText>> texts;
  // The drawn texts are collected inside the hook, while the page's surface is at hand; one entry
  // a page lets the index stand for the page number.
  platform::SetPrintPageHook(
      [&](HDC, int, const platform::Surface &page) { texts.push_back(platform::DrawnTexts(&page)); });
  ASSERT_TRUE(PrintThreePages());
  ASSERT_EQ(texts.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const auto &page = texts[static_cast<size_t>(n - 1)];
    ASSERT_EQ(page.size(), 1u) << n;
    EXPECT_EQ(page[0].text, "第" + std::to_string(n) + "页");
    EXPECT_EQ(page[0].rect.left, 200);
    EXPECT_EQ(page[0].rect.top, 200 + 100 * n);
    // 9 * 300 / 72 = 37.5, rounded to 38; a negative height asks for the character height rather
    // than the cell height.
    EXPECT_EQ(page[0].height, -38) << "9 points at 300 dots an inch";
    EXPECT_EQ(page[0].face, "宋体");
  }
  const auto docs = platform::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].files, (std::vector<std::string>{scratch_.root + "/pages-0001.png", scratch_.root + "/pages-0002.png",
                                                     scratch_.root + "/pages-0003.png"}));
  platform::Surface first;
  ASSERT_TRUE(platform::LoadSurfacePng(docs[0].files[0].c_str(), &first));
  EXPECT_EQ(first.width, 2480);
  EXPECT_EQ(first.height, 3508);
}

TEST_F(PrinterForms, LandscapeTurnsThePageAndAbortLeavesNothing) {
  Choose(platform::PrintFormat::kPdf, "turned.pdf");
  Printer()->SetOrientation(poLandscape);
  EXPECT_EQ(Printer()->PageWidth(), 3508);
  EXPECT_EQ(Printer()->PageHeight(), 2480);
  ASSERT_TRUE(Printer()->BeginDoc());
  EXPECT_TRUE(Printer()->Printing());
  EXPECT_FALSE(Printer()->BeginDoc()) << "one document at a time";
  Printer()->Canvas()->TextOut(100, 100, "abort");
  Printer()->Abort();
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_TRUE(Printer()->Aborted());
  const auto docs = platform::PrintedDocuments();
  // An aborted job is still recorded, marked as aborted and with no files. The refused second
  // BeginDoc adds no entry of its own.
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_TRUE(docs[0].aborted);
  EXPECT_TRUE(docs[0].landscape);
  EXPECT_TRUE(docs[0].files.empty());
  // Abort has already closed the document, so neither call has anything to continue and both
  // report failure.
  EXPECT_FALSE(Printer()->NewPage());
  EXPECT_FALSE(Printer()->EndDoc());
}

}  // namespace
