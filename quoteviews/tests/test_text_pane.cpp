// Saving the text of a text view: the ".txt" rule, whole lines of any length (GBK never
// cut) and the message for a file that cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datacore/tests/BlockTestSupport.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "quoteviews/TextPane.h"
#include "forms/TPrinter.h"

namespace {

// Checks how a chosen name becomes a file name, which bytes a saved text holds and how lines
// spread over printed pages. Message boxes and printed documents are recorded instead of being
// looked at on screen or paper, and the records outlast a single call. They are therefore cleared
// before use, so that the counts belong to the test at hand.
class TextPaneTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    platform::MessageBoxScript::Clear();
  }
  // A file that cannot be opened gives a marker text, which keeps it apart from an empty file.
  static std::string ReadAll(const std::string &path) {
    HANDLE f = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string data(GetFileSize(f, nullptr), '\0');
    DWORD read = 0;
    ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &read, nullptr);
    CloseHandle(f);
    // Keeps only the bytes really read, so a short or failed read shows up as a mismatch.
    data.resize(read);
    return data;
  }
};

TEST_F(TextPaneTest, TxtIsAddedWhenTheLastComponentHasNoDot) {
  const struct {
    const char *chosen;
    const char *saved;
  } cases[] = {
      {"..\\CFG\\report", "..\\CFG\\report.txt"},
      {"..\\CFG\\report.doc", "..\\CFG\\report.doc"},
      {"..\\my.folder\\report", "..\\my.folder\\report.txt"},
      {"..\\my.folder/report", "..\\my.folder/report.txt"},
      {"report.", "report."},
      {"report", "report.txt"},
  };
  // Both kinds of slash end a folder name, so the dot in my.folder does not count. In "report."
  // the dot counts although nothing follows it.
  for (const auto &c : cases) EXPECT_EQ(TextSaveName(c.chosen), c.saved) << c.chosen;
}

TEST_F(TextPaneTest, WritesWholeLinesAndReportsAFileItCannotWrite) {
  std::string longLine;
  while (longLine.size() < 3000) longLine += "资料";  // a 1,023-byte cut would halve a character
  ASSERT_TRUE(SaveTextLines(nullptr, "..\\CFG\\f10", {"第一行", longLine, ""}));
  // The empty third line still gets its own line end, hence the two at the close.
  EXPECT_EQ(ReadAll("..\\CFG\\f10.txt"), "第一行\r\n" + longLine + "\r\n\r\n");
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);

  EXPECT_FALSE(SaveTextLines(nullptr, "..\\no such folder\\f10", {"x"}));
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "错误");
  // The message names the path after ".txt" was added, not the one passed in.
  EXPECT_NE(boxes[0].text.find("..\\no such folder\\f10.txt"), std::string::npos);
  EXPECT_NE(boxes[0].type & MB_ICONERROR, 0u);
  EXPECT_NE(boxes[0].type & MB_TOPMOST, 0u);
}

TEST_F(TextPaneTest, PrintingPaginatesAndALineTallerThanAPageEnds) {
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  target.outputPath = "..\\CFG\\printed";
  Printer()->SetTarget(target);
  platform::ClearPrintedDocuments();
  std::vector<std::string> lines(300, "期货资料一行");
  const int pages = PrintTextLines("F10", lines);
  EXPECT_GT(pages, 1);
  ASSERT_EQ(platform::PrintedDocuments().size(), 1u);
  // The returned page count must agree with the recorded document.
  EXPECT_EQ(platform::PrintedDocuments()[0].pages, pages);
  // One line far wider than many pages: printed once, the document ends.
  std::string huge;
  while (huge.size() < 60000) huge += "资料 ";
  // Three lines give three pages; a line that fits on no page must not keep starting new ones.
  EXPECT_EQ(PrintTextLines("F10", {"first", huge, "last"}), 3);
  // A list prints one page only.
  EXPECT_EQ(PrintTextLines("News", lines, true), 1);
  // The printer is shared, so the target would otherwise carry over into later tests.
  Printer()->ClearTarget();
}

}  // namespace
