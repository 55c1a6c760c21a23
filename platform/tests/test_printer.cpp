// The printer: page size and device capabilities, a three-page job written as a PDF of
// A4 pages and as PNG pages with the text where it was printed, copies and landscape,
// aborting, the default output name, and the page hook.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Gdi.h"
#include "platform/DrawnTexts.h"
#include "platform/Printer.h"
#include "platform/tests/PlatformTestSupport.h"

namespace {

// Output of a command line (made only of the test's own paths), or "" when it failed.
std::string RunTool(const std::string &command) {
  // An empty result also covers a command that ran well but printed nothing, so callers look for
  // expected words in the output instead of testing for emptiness.
  std::string out;
  FILE *p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  // The status is known only once the pipe is closed, so output gathered from a tool that then
  // failed is dropped here rather than returned half complete.
  return pclose(p) == 0 ? out : std::string();
}

bool HavePoppler() { return std::system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") == 0; }

// A binary PGM (P5, 8 bits) read into a grey surface.
bool ReadPgm(const std::string &path, platform::Surface *out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int w = 0, h = 0, maxv = 0;
  // The fgetc takes the one whitespace byte that ends a PGM header. Without it the first grey
  // value would be that byte and every pixel would sit one place late.
  const bool ok = std::fscanf(f, "P5 %d %d %d", &w, &h, &maxv) == 3 && maxv == 255 && w > 0 && h > 0 &&
                  std::fgetc(f) != EOF;
  std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
  const bool read = ok && std::fread(grey.data(), 1, grey.size(), f) == grey.size();
  std::fclose(f);
  // The caller's surface is untouched up to here, so a bad header or a short file leaves it as it
  // was.
  if (!read) return false;
  out->Resize(w, h);
  // The multiplication copies the grey into three channels, 0x80 becoming 0x808080, so the low
  // byte that Darkest reads is the grey itself.
  for (size_t i = 0; i < grey.size(); ++i) out->pixels[i] = grey[i] * 0x010101u;
  return true;
}

// The darkest grey in a rectangle of a surface (0..255).
int Darkest(const platform::Surface &s, int left, int top, int right, int bottom) {
  // Starting from white means an empty rectangle gives 255. The right and bottom edges are
  // exclusive, and just the low byte of a pixel is looked at, which stands for its grey when the
  // channels are equal.
  int darkest = 255;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) darkest = std::min<int>(darkest, s.Pixel(x, y) & 0xFF);
  return darkest;
}

// The printed-document record, the page hook, the default target and the clock are shared by the
// whole process. The fixture empties the record before each test and resets the other three after
// it, so that tests do not depend on their order.
class PrinterTest : public PlatformTempTest {
 protected:
  void SetUp() override {
    PlatformTempTest::SetUp();
    platform::ClearPrintedDocuments();
  }
  void TearDown() override {
    // A hook may hold references to locals of the test that set it, as the PNG test's does, so it
    // must be gone before another test prints.
    platform::SetPrintPageHook(nullptr);
    platform::SetDefaultPrintTarget(platform::PrintTarget{});
    platform::UseRealClock();
    PlatformTempTest::TearDown();
  }

  // Prints pages of large text: "第N页" at (300, 300 + 100 * N) in 200-pixel 宋体.
  static bool PrintPages(HDC dc, const char *title, int pages) {
    // The null output name leaves the choice of file to the target behind the DC.
    DOCINFO info{sizeof(DOCINFO), title, nullptr, nullptr, 0};
    if (StartDoc(dc, &info) <= 0) return false;
    HFONT font = CreateFont(-200, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    // Selected once for the whole job: the loop relies on the selection outlasting EndPage and the
    // next StartPage.
    HGDIOBJ old = SelectObject(dc, font);
    for (int n = 1; n <= pages; ++n) {
      if (StartPage(dc) <= 0) return false;
      char text[32];
      std::snprintf(text, sizeof(text), "第%d页", n);
      // The length counts bytes, not characters: in GBK "第1页" is 2 + 1 + 2 = 5.
      TextOut(dc, 300, 300 + 100 * n, text, static_cast<int>(std::strlen(text)));
      if (EndPage(dc) <= 0) return false;
    }
    // The old font goes back first because GDI does not delete a font while it is selected into a
    // DC.
    SelectObject(dc, old);
    DeleteObject(font);
    return EndDoc(dc) > 0;
  }
};

TEST_F(PrinterTest, APrinterDcIsAnA4PageAt300Dpi) {
  HDC portrait = platform::CreatePrinterDC(platform::PrintTarget{});
  ASSERT_NE(portrait, nullptr);
  struct Cap {
    int index, value;
  };
  // The pixels follow from A4 in millimetres: 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 * 300 =
  // 3507.9, rounded to 2480 and 3508. Resolution and physical size agree and the offsets are 0, so
  // the page has no unprintable margin.
  for (Cap c : {Cap{HORZRES, 2480}, Cap{VERTRES, 3508}, Cap{PHYSICALWIDTH, 2480}, Cap{PHYSICALHEIGHT, 3508},
                Cap{LOGPIXELSX, 300}, Cap{LOGPIXELSY, 300}, Cap{PHYSICALOFFSETX, 0}, Cap{PHYSICALOFFSETY, 0},
                Cap{HORZSIZE, 210}, Cap{VERTSIZE, 297}, Cap{TECHNOLOGY, DT_RASPRINTER}})
    EXPECT_EQ(GetDeviceCaps(portrait, c.index), c.value) << c.index;

  DEVMODE mode{};
  // A DEVMODE member counts when its bit is set in dmFields; without this line the orientation
  // below would carry no meaning.
  mode.dmFields = DM_ORIENTATION;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  HDC landscape = CreateDC("WINSPOOL", "norvon printer", nullptr, &mode);
  ASSERT_NE(landscape, nullptr);
  EXPECT_EQ(GetDeviceCaps(landscape, HORZRES), 3508);
  EXPECT_EQ(GetDeviceCaps(landscape, VERTRES), 2480);
  // Another printer's name, or the display driver, gives no DC at all rather than falling back to
  // this printer.
  EXPECT_EQ(CreateDC("WINSPOOL", "Some Other Printer", nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateDC("DISPLAY", platform::kPrinterName, nullptr, nullptr), nullptr);

  // Text measures on the page as on any surface of the drawing layer.
  HFONT font = CreateFont(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HDC screen = CreateCompatibleDC(nullptr);
  SelectObject(portrait, font);
  SelectObject(screen, font);
  SIZE onPage{}, onScreen{};
  // 11 is the GBK byte count: 4 for the two characters, 1 for the space and 6 for "cu2501".
  GetTextExtentPoint32(portrait, "合约 cu2501", 11, &onPage);
  GetTextExtentPoint32(screen, "合约 cu2501", 11, &onScreen);
  EXPECT_EQ(onPage.cx, onScreen.cx);
  EXPECT_EQ(onPage.cy, onScreen.cy);
  // Guards the two comparisons above, which would also hold if both measurements had failed and
  // left zeros.
  EXPECT_GT(onPage.cx, 200);
  DeleteDC(screen);
  DeleteDC(portrait);
  DeleteDC(landscape);
  DeleteObject(font);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96) << "a deleted DC falls back to nothing special";
}

TEST_F(PrinterTest, AThreePageJobGivesAPdfOfThreeA4Pages) {
  platform::PrintTarget target;
  target.outputPath = Native("report.pdf");
  HDC dc = platform::CreatePrinterDC(target);
  ASSERT_TRUE(PrintPages(dc, "三页报表", 3));
  DeleteDC(dc);
  EXPECT_TRUE(ExistsNative("report.pdf"));
  // A finished job leaves nothing behind under the ".part" name.
  EXPECT_FALSE(ExistsNative("report.pdf.part"));
  const auto docs = platform::PrintedDocuments();
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].title, "三页报表");
  EXPECT_EQ(docs[0].pages, 3);
  // A PDF job lists one file however many pages it has, whereas PNG output makes a file for each
  // page.
  EXPECT_EQ(docs[0].files, std::vector<std::string>{Native("report.pdf")});
  EXPECT_EQ(ReadNative("report.pdf").substr(0, 5), "%PDF-");

  // The skip returns from the test here, after the record, the file and its header have been
  // checked, so those checks count even without the tools.
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils not installed: the PDF is not read back";
  const std::string info = RunTool("pdfinfo '" + Native("report.pdf") + "'");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // 6 is the length of "Pages:"; atoi skips the blanks that follow it.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 3) << info;
  // 210 mm is 595.28 points. A size worked back from the rounded pixels would be 2480 * 72 / 300 =
  // 595.20 and fail, so the PDF's page size has to come from the true A4 measures.
  EXPECT_NE(info.find("595.28 x 841.89 pts (A4)"), std::string::npos) << info;
  // At 30 dpi a page is about 248 x 351 pixels; the text (300 dpi: x 300.., y 400.. for
  // page 1) lands near (30, 40) and is dark; the far corner stays white.
  ASSERT_EQ(std::system(("pdftoppm -r 30 -gray '" + Native("report.pdf") + "' '" + Native("page") + "'").c_str()), 0);
  for (int n = 1; n <= 3; ++n) {
    platform::Surface page;
    // pdftoppm pads page numbers to the width of the last one, so a job of ten pages or more would
    // need "page-01" here.
    ASSERT_TRUE(ReadPgm(Native("page-" + std::to_string(n) + ".pgm"), &page)) << n;
    EXPECT_NEAR(page.width, 248, 1);
    EXPECT_NEAR(page.height, 351, 1);
    // Page 1 gives 400 * 30 / 300 = 40, page 2 gives 50 and page 3 gives 60. The 200-pixel font
    // shrinks to about 20 rows, which the 22 rows searched below cover.
    const int top = (300 + 100 * n) * 30 / 300;
    EXPECT_LT(Darkest(page, 28, top, 100, top + 22), 100) << "text on page " << n;
    EXPECT_GT(Darkest(page, 150, 250, 240, 340), 250) << "nothing else on page " << n;
  }
}

TEST_F(PrinterTest, PngPagesCarryTheTextWhereItWasPrinted) {
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  target.outputPath = Native("pages.png");
  std::vector<int> hooked;
  std::vector<std::vector<platform::DrawnText>> texts;
  // Recording must be on before the first TextOut, since the hook reads back what was recorded
  // against the page's surface.
  platform::RecordDrawnTexts(true);
  platform::SetPrintPageHook([&](HDC dc, int number, const platform::Surface &page) {
    hooked.push_back(number);
    EXPECT_EQ(platform::PrinterPage(dc), &page) << "the hook sees the page in place";
    // The texts are copied out inside the hook because the page is freed when it ends; a pointer
    // kept for later would dangle.
    texts.push_back(platform::DrawnTexts(&page));
  });
  HDC dc = platform::CreatePrinterDC(target);
  // A page surface exists between StartPage and EndPage, so a fresh DC has none.
  EXPECT_EQ(platform::PrinterPage(dc), nullptr);
  ASSERT_TRUE(PrintPages(dc, "pages", 3));
  EXPECT_EQ(platform::PrinterPage(dc), nullptr) << "each page is freed at its end";
  DeleteDC(dc);
  platform::RecordDrawnTexts(false);
  EXPECT_EQ(hooked, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(texts.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const auto &page = texts[n - 1];
    ASSERT_EQ(page.size(), 1u) << "page " << n << " holds only its own text";
    EXPECT_EQ(page[0].text, "第" + std::to_string(n) + "页");
    EXPECT_EQ(page[0].rect.left, 300);
    EXPECT_EQ(page[0].rect.top, 300 + 100 * n);
  }
  // The page number goes in before the extension, "pages.png" becoming "pages-0001.png". Comparing
  // the whole folder also shows that no file is left under the plain name.
  EXPECT_EQ(ListNative(""), (std::vector<std::string>{"pages-0001.png", "pages-0002.png", "pages-0003.png"}));
  for (int n = 1; n <= 3; ++n) {
    platform::Surface page;
    ASSERT_TRUE(platform::LoadSurfacePng(Native("pages-000" + std::to_string(n) + ".png").c_str(), &page));
    ASSERT_EQ(page.width, 2480);
    ASSERT_EQ(page.height, 3508);
    const int top = 300 + 100 * n;
    EXPECT_LT(Darkest(page, 300, top, 700, top + 200), 64) << "text on page " << n;
    // The 200-pixel text ends well before top + 250, and at full resolution nothing blurs
    // downwards, so exact white can be demanded, unlike in the scaled PDF check.
    EXPECT_EQ(Darkest(page, 300, top + 250, 2480, 3508), 255) << "white below it";
  }
}

TEST_F(PrinterTest, CopiesRepeatEachPageAndLandscapeTurnsIt) {
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  // With no extension in the path, ".png" is added after the number.
  target.outputPath = Native("copy");
  target.landscape = true;
  target.copies = 2;
  HDC dc = platform::CreatePrinterDC(target);
  ASSERT_TRUE(PrintPages(dc, "copies", 1));
  DeleteDC(dc);
  // Copies become files of their own under running numbers: one page times two copies gives 0001
  // and 0002.
  EXPECT_EQ(ListNative(""), (std::vector<std::string>{"copy-0001.png", "copy-0002.png"}));
  platform::Surface page;
  ASSERT_TRUE(platform::LoadSurfacePng(Native("copy-0002.png").c_str(), &page));
  EXPECT_EQ(page.width, 3508);
  EXPECT_EQ(page.height, 2480);
}

TEST_F(PrinterTest, OrderMistakesFailAndAbortingLeavesNothing) {
  platform::PrintTarget target;
  target.outputPath = Native("aborted.pdf");
  HDC dc = platform::CreatePrinterDC(target);
  EXPECT_EQ(StartPage(dc), SP_ERROR) << "no document";
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DOCINFO info{sizeof(DOCINFO), "x", nullptr, nullptr, 0};
  ASSERT_GT(StartDoc(dc, &info), 0);
  // The refused call must leave the open document alone, since the StartPage after it has to
  // succeed.
  EXPECT_EQ(StartDoc(dc, &info), SP_ERROR) << "one document at a time";
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // Aborted with one page finished and a second still open, so both states have to be discarded.
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_FALSE(ExistsNative("aborted.pdf"));
  EXPECT_FALSE(ExistsNative("aborted.pdf.part"));
  // A DC deleted in the middle of a document aborts it too.
  ASSERT_GT(StartDoc(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  DeleteDC(dc);
  EXPECT_FALSE(ExistsNative("aborted.pdf.part"));
  const auto docs = platform::PrintedDocuments();
  // Both aborted jobs are recorded, without files, while the StartDoc that was refused adds no
  // record.
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_TRUE(docs[0].aborted && docs[1].aborted);
  EXPECT_TRUE(docs[0].files.empty());

  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDoc(memory, &info), SP_ERROR) << "not a printer";
  DeleteDC(memory);
  // StartDoc itself has to report the missing folder in both formats, before a page has been
  // drawn.
  for (platform::PrintFormat format : {platform::PrintFormat::kPdf, platform::PrintFormat::kPng}) {
    target.format = format;
    target.outputPath = Native("no/such/folder/x");
    dc = platform::CreatePrinterDC(target);
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR) << "no folder to write into";
    DeleteDC(dc);
  }
}

TEST_F(PrinterTest, TheDefaultOutputIsANewFileNamedAfterTitleAndTime) {
  const char *savedHome = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string keep = savedHome ? savedHome : "";
  setenv("HOME", root_.c_str(), 1);
  platform::UseTestClock(1000, platform::MakeSystemTime(2025, 1, 2, 9, 30, 5));
  // The title is GBK; the file name is UTF-8, as the file system spells names.
  const std::string name = platform::GbkToUtf8("日线_报表-20250102-093005");
  // The slash in the title becomes an underscore, as it would otherwise split the name into a
  // folder and a file.
  EXPECT_EQ(platform::DefaultPrintPath("日线/报表", platform::PrintFormat::kPdf), Native("norvon-print/" + name + ".pdf"));
  struct stat st;
  // Nothing has been printed yet: asking for the path is what created the folder, open to its
  // owner alone.
  ASSERT_EQ(stat(Native("norvon-print").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Printing with no output path goes there; the next one with the same name gets "-2".
  HDC dc = CreateDC(nullptr, platform::kPrinterName, nullptr, nullptr);
  ASSERT_TRUE(PrintPages(dc, "日线/报表", 1));
  DeleteDC(dc);
  EXPECT_TRUE(ExistsNative("norvon-print/" + name + ".pdf"));
  // The clock has not moved, so title and time give the same name again, and the file just printed
  // forces the suffix.
  EXPECT_EQ(platform::DefaultPrintPath("日线/报表", platform::PrintFormat::kPdf),
            Native("norvon-print/" + name + "-2.pdf"));
  // A title of dots cannot name a file and is replaced by "document". The PNG path comes without
  // an extension, since each page adds its number and ".png".
  EXPECT_EQ(platform::DefaultPrintPath("..", platform::PrintFormat::kPng),
            Native("norvon-print/document-20250102-093005"));
  // An unset HOME is restored as unset, not as an empty string.
  if (savedHome)
    setenv("HOME", keep.c_str(), 1);
  else
    unsetenv("HOME");
}

// A proposed default file serves the next document on the default target, whatever the
// clock says by then; the documents after it get new default files. A proposed file that
// has been written meanwhile gives way to a new one.
TEST_F(PrinterTest, AProposedFileTakesTheNextDocumentOnly) {
  const char *savedHome = std::getenv("HOME");
  const std::string keep = savedHome ? savedHome : "";
  setenv("HOME", root_.c_str(), 1);
  platform::UseTestClock(1000, platform::MakeSystemTime(2025, 1, 2, 9, 30, 5));
  platform::PrintTarget target;
  // The name is fixed now, at 09:30:05, while the printing happens after the clock has moved on by
  // 7 seconds.
  target.outputPath = platform::DefaultPrintPath("报表", platform::PrintFormat::kPdf);
  target.proposed = true;
  const std::string proposed = target.outputPath;
  platform::SetDefaultPrintTarget(target);
  platform::AdvanceTestClock(7000);
  auto print = [&] {
    HDC dc = CreateDC(nullptr, platform::kPrinterName, nullptr, nullptr);
    const bool ok = PrintPages(dc, "报表", 1);
    DeleteDC(dc);
    const auto documents = platform::PrintedDocuments();
    // The path is read from the record, so the checks compare where the document really went; a
    // failed or empty job gives "".
    return ok && !documents.empty() && documents.back().files.size() == 1 ? documents.back().files[0] : std::string();
  };
  EXPECT_EQ(print(), proposed);
  // Using the proposal clears the path from the default target, which sends the next document to a
  // new default file.
  EXPECT_TRUE(platform::DefaultPrintTarget().outputPath.empty());
  const std::string second = print();
  EXPECT_NE(second, proposed);
  // 09:30:05 plus 7 seconds gives 093012, a name not yet taken, hence no suffix.
  EXPECT_EQ(second, Native("norvon-print/" + platform::GbkToUtf8("报表-20250102-093012") + ".pdf"));
  // The same proposal once more: its file is there now, so a new one is made.
  platform::SetDefaultPrintTarget(target);
  // The clock still stands at 09:30:12, whose file exists as well, so the new name must differ
  // from both earlier ones.
  const std::string third = print();
  EXPECT_NE(third, proposed);
  EXPECT_NE(third, second);
  if (savedHome)
    setenv("HOME", keep.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
