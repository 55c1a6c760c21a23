// The drawn-line and reference-line files: round trips, which records belong to a chart,
// and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formula/CNrIndex.h"
#include "platform/tests/FileFaultTest.h"
#include "platform/tests/ScratchFolder.h"
#include "sim/DataFixtures.h"
#include "techchart/LineFiles.h"
#include "techchart/tests/DrawnTestSupport.h"

using namespace drawn_test;
using file_faults::Bytes;
using file_faults::ReadNative;
using file_faults::WriteNative;

namespace {

class LineFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Make("linefiles"));
    native = folder.root + "/linerec.dat";
    refNative = folder.root + "/RefLine.dat";
    path = sim::WinPath(native);
    refPath = sim::WinPath(refNative);
  }
  void TearDown() override { folder.Remove(); }

  // A list with a line on pane 0, a text on pane 0 and a percent tool on pane 1.
  void Fill(DrawnLineList &list, int slot = 5) {
    list.Add(pane.Placed(1, Centre(slot), 200, Centre(slot + 10), 100));
    TLine *text = pane.Placed(15, Centre(slot + 2), 120);
    std::strcpy(text->lineText, "压力位");
    text->fontHeight = 18;
    text->fontStyle = 3;
    text->lineColor = RGB(1, 2, 3);
    std::strcpy(text->fontFace, "Arial");
    list.Add(text);
    TLine *percent = pane.Placed(6, Centre(slot + 1), 60, Centre(slot + 8), 240);
    percent->context.pane = 1;
    list.Add(percent);
  }

  int Load(const LineFileKey &key, DrawnLineList &list, std::vector<const char *> names) {
    PaneFormulaNames panes;
    panes.count = static_cast<int>(names.size());
    for (size_t i = 0; i < names.size(); ++i) panes.names[i] = names[i];
    return LoadDrawnLines(
        path.c_str(), key, list, panes,
        [&](TLine &line) {
          const uint32_t p = line.context.pane;
          pane.Attach(&line);
          line.context.pane = p;
        },
        &held[&list]);
  }
  // Each list is one chart's: its save replaces the records it loaded or saved before.
  bool Save(const LineFileKey &key, const DrawnLineList &list) {
    PaneFormulaNames panes;
    panes.count = 2;
    panes.names[0] = "K";
    panes.names[1] = "MACD";
    return SaveDrawnLines(path.c_str(), key, list, panes, held[&list]);
  }
  uint32_t Count(const std::string &file) {
    const auto bytes = ReadNative(file);
    if (!bytes || bytes->size() < 8) return 0xDEAD;
    uint32_t n;
    std::memcpy(&n, bytes->data() + 4, 4);
    return n;
  }

  ScratchFolder folder;
  std::string native, refNative, path, refPath;
  std::map<const DrawnLineList *, HeldLineRecords> held;
  Pane pane;
  const LineFileKey key = MakeLineFileKey("SHFE", "cu0805", 8);
};

TEST_F(LineFilesTest, DrawnLinesRoundTripByteExact) {
  DrawnLineList list;
  Fill(list);
  ASSERT_TRUE(Save(key, list));
  const auto bytes = ReadNative(native);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 8u + 3 * 356);
  EXPECT_EQ(std::memcmp(bytes->data(), "NSL6", 4), 0);
  EXPECT_EQ(Count(native), 3u);
  DrawnLineRecord r;
  std::memcpy(&r, bytes->data() + 8, sizeof r);
  EXPECT_STREQ(r.paneFormula, "K");
  EXPECT_EQ(r.period, 8);
  EXPECT_STREQ(r.market, "SHFE");
  EXPECT_STREQ(r.code, "cu0805");
  EXPECT_EQ(r.tool, 1);
  uint32_t t0;
  std::memcpy(&t0, bytes->data() + 8 + 38, 4);
  EXPECT_EQ(t0, pane.times[5]);
  EXPECT_EQ((*bytes)[8 + 46], 0);
  EXPECT_EQ((*bytes)[8 + 47], 0);

  DrawnLineList loaded;
  ASSERT_EQ(Load(MakeLineFileKey("shfe", "CU0805", 8), loaded, {"k", "macd"}), 3);
  EXPECT_EQ(loaded.EditLine, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const TLine &a = *list.Lines[i], &b = *loaded.Lines[i];
    EXPECT_EQ(b.toolId, a.toolId);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.context.pane, a.context.pane);
    EXPECT_EQ(b.lineColor, a.lineColor);
    for (int k = 0; k < a.anchorCount; ++k) {
      EXPECT_EQ(b.anchors[k].time, a.anchors[k].time);
      EXPECT_EQ(b.anchors[k].value, a.anchors[k].value);
      EXPECT_EQ(b.anchors[k].mark, 1);
    }
  }
  const TLine &text = *loaded.Lines[1];
  EXPECT_STREQ(text.lineText, "压力位");
  EXPECT_EQ(text.fontHeight, 18);
  EXPECT_EQ(text.fontStyle, 3u);
  EXPECT_STREQ(text.fontFace, "Arial");
  EXPECT_GT(text.textExtent.cx, 0);
  EXPECT_EQ(loaded.Lines[0]->workPoints[2].x, -1);
  // Loaded objects draw where the saved ones were.
  loaded.Lines[0]->Recalculate(pane.dc, false);
  EXPECT_EQ(loaded.Lines[0]->anchors[1].x, Centre(15));
}

TEST_F(LineFilesTest, WhichRecordsBelongToAChart) {
  DrawnLineList day, week, other;
  Fill(day, 2);
  Fill(week, 6);
  Fill(other, 10);
  ASSERT_TRUE(Save(key, day));
  ASSERT_TRUE(Save(MakeLineFileKey("SHFE", "cu0805", 9), week));
  ASSERT_TRUE(Save(MakeLineFileKey("DCE", "m0805", 8), other));
  EXPECT_EQ(Count(native), 9u);
  // Same period: shared; another period apart.
  DrawnLineList a;
  EXPECT_EQ(Load(key, a, {"K", "MACD"}), 3);
  EXPECT_EQ(a.Lines[0]->anchors[0].time, pane.times[2]);
  DrawnLineList b;
  EXPECT_EQ(Load(MakeLineFileKey("SHFE", "cu0805", 9), b, {"K", "MACD"}), 3);
  EXPECT_EQ(b.Lines[0]->anchors[0].time, pane.times[6]);
  // The "MACD" object comes back only when a pane shows MACD, in that pane.
  DrawnLineList c;
  EXPECT_EQ(Load(key, c, {"K", "KDJ", "RSI"}), 2);
  DrawnLineList d;
  EXPECT_EQ(Load(key, d, {"K", "KDJ", "MACD"}), 3);
  EXPECT_EQ(d.Lines[2]->context.pane, 2u);
  // A chart that saves with no objects left drops the records it held, keeps the others and
  // their count; a chart that held nothing drops nothing.
  DrawnLineList none;
  ASSERT_TRUE(Save(key, none));
  EXPECT_EQ(Count(native), 9u);
  a.Clear();
  ASSERT_TRUE(Save(key, a));
  EXPECT_EQ(Count(native), 6u);
  DrawnLineList e;
  EXPECT_EQ(Load(key, e, {"K", "MACD"}), 0);
  EXPECT_EQ(Load(MakeLineFileKey("dce", "M0805", 8), e, {"K", "MACD"}), 3);
  // A second save replaces, never duplicates.
  ASSERT_TRUE(Save(MakeLineFileKey("DCE", "m0805", 8), other));
  ASSERT_TRUE(Save(MakeLineFileKey("DCE", "m0805", 8), other));
  EXPECT_EQ(Count(native), 6u);
  ASSERT_TRUE(RemoveDrawnLines(path.c_str(), MakeLineFileKey("DCE", "m0805", 8)));
  EXPECT_EQ(Count(native), 3u);
}

// A file of records: `matching` for the chart, then one other instrument's.
Bytes FileOf(uint32_t headerCount, int matching, size_t cut = 0) {
  Bytes out(8, 0);
  std::memcpy(out.data(), "NSL6", 4);
  std::memcpy(out.data() + 4, &headerCount, 4);
  auto add = [&](const char *code, uint16_t tool, float value) {
    DrawnLineRecord r{};
    std::strcpy(r.paneFormula, "K");
    r.period = 8;
    std::strcpy(r.market, "SHFE");
    std::strcpy(r.code, code);
    r.tool = tool;
    r.values[0] = value;
    r.values[1] = value;
    const auto *p = reinterpret_cast<const unsigned char *>(&r);
    out.insert(out.end(), p, p + sizeof r);
  };
  for (int i = 0; i < matching; ++i) add("cu0805", 24, 12.0f);
  add("al0805", 24, 13.0f);
  if (cut != 0) out.resize(out.size() - cut);
  return out;
}

TEST_F(LineFilesTest, DamagedFilesLoseNoOtherRecord) {
  struct Case {
    const char *what;
    Bytes file;
    int loaded;     // objects of the chart loaded
    bool otherKept; // al0805 still there after a save of the chart
    int again;      // the chart's objects loaded after its save
    uint32_t count; // records in the file after the save
  } cases[] = {
      {"count 0xFFFFFFFF", FileOf(0xFFFFFFFFu, 2), 2, true, 1, 2},
      {"truncated record", FileOf(4, 3, 100), 3, false, 1, 1},  // the torn last record is not a record
      // The 72 records past the 128 the chart shows stay, after its object.
      {"200 matching", FileOf(201, 200), kMaxDrawnLines, true, 73, 74},
      {"count smaller than the records", FileOf(1, 2), 1, false, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WriteNative(native, c.file);
    // The chart loads, its objects are replaced by one, it saves.
    DrawnLineList list;
    EXPECT_EQ(Load(key, list, {"K"}), c.loaded);
    list.Clear();
    list.Add(pane.Placed(25, Centre(4), 100));
    ASSERT_TRUE(Save(key, list));
    DrawnLineList again;
    EXPECT_EQ(Load(key, again, {"K"}), c.again);
    ASSERT_GT(again.LineCount, 0u);
    EXPECT_EQ(again.Lines[0]->toolId, 25);
    DrawnLineList others;
    EXPECT_EQ(Load(MakeLineFileKey("SHFE", "al0805", 8), others, {"K"}), c.otherKept ? 1 : 0);
    EXPECT_EQ(Count(native), c.count);
  }
  // Unknown tools and values that are not numbers are skipped.
  Bytes bad = FileOf(3, 2);
  DrawnLineRecord r;
  std::memcpy(&r, bad.data() + 8, sizeof r);
  r.tool = 19;
  std::memcpy(bad.data() + 8, &r, sizeof r);
  std::memcpy(&r, bad.data() + 8 + 356, sizeof r);
  r.values[0] = NAN;
  std::memcpy(bad.data() + 8 + 356, &r, sizeof r);
  WriteNative(native, bad);
  DrawnLineList list;
  EXPECT_EQ(Load(key, list, {"K"}), 0);
}

TEST_F(LineFilesTest, WrongMagicDeletesTheFileAndShowsNothing) {
  Bytes file = FileOf(1, 1);
  file[3] = '5';
  WriteNative(native, file);
  DrawnLineList list;
  list.Add(pane.Placed(24, Centre(3), 100));
  EXPECT_EQ(Load(key, list, {"K"}), 0);
  EXPECT_EQ(list.LineCount, 0u);
  EXPECT_FALSE(ReadNative(native));
  // The next save makes a new file.
  DrawnLineList mine;
  mine.Add(pane.Placed(24, Centre(3), 100));
  ASSERT_TRUE(Save(key, mine));
  EXPECT_EQ(Count(native), 1u);
}

TEST_F(LineFilesTest, AnInterruptedSaveLeavesTheOldFile) {
  const Bytes before = FileOf(3, 2);
  DrawnLineList mine;
  Fill(mine);
  const auto outcome = file_faults::ExpectOldOrNew(
      native, before, std::nullopt, [] {}, [&] { return Save(key, mine); });
  EXPECT_GT(outcome.oldKept, 0);
}

TEST_F(LineFilesTest, ReferenceLevelsRoundTrip) {
  CNrIndex formula;
  formula.AddRefLine(20.0, 0);
  formula.AddRefLine(50.5, 1);
  formula.AddRefLine(80.25, 2);
  CNrIndex other;
  other.AddRefLine(1.0, 0);
  ASSERT_TRUE(SaveRefLines(refPath.c_str(), MakeLineFileKey("DCE", "m0805", 0), &other));
  ASSERT_TRUE(SaveRefLines(refPath.c_str(), key, &formula));
  ASSERT_TRUE(SaveRefLines(refPath.c_str(), key, &formula));  // replaces its record
  const auto bytes = ReadNative(refNative);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 8u + 2 * 160);
  EXPECT_EQ(std::memcmp(bytes->data(), "NSR1", 4), 0);
  EXPECT_EQ(Count(refNative), 2u);
  RefLineRecord r;
  std::memcpy(&r, bytes->data() + 8 + 160, sizeof r);
  EXPECT_STREQ(r.code, "cu0805");
  EXPECT_EQ(r.decimals[2], 2);
  EXPECT_EQ(r.values[1], 50.5);
  const unsigned char *fourth = bytes->data() + 8 + 160 + 32 + 3 * 8;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(fourth[i], 0xFF) << i;

  CNrIndex loaded;
  loaded.AddRefLine(99, 0);
  ASSERT_TRUE(LoadRefLines(refPath.c_str(), MakeLineFileKey("shfe", "CU0805", 3), &loaded));
  ASSERT_EQ(loaded.refLineCount, 3u);
  EXPECT_EQ(loaded.refLines[2].value, 80.25);
  EXPECT_EQ(loaded.refLines[2].decimals, 2);
  // No levels: only the removal.
  CNrIndex empty;
  ASSERT_TRUE(SaveRefLines(refPath.c_str(), key, &empty));
  EXPECT_EQ(Count(refNative), 1u);
  EXPECT_FALSE(LoadRefLines(refPath.c_str(), key, &loaded));
  EXPECT_EQ(loaded.refLineCount, 0u);
  // A count beyond the file: what the file holds.
  Bytes file = *ReadNative(refNative);
  const uint32_t huge = 0xFFFFFFFFu;
  std::memcpy(file.data() + 4, &huge, 4);
  WriteNative(refNative, file);
  ASSERT_TRUE(SaveRefLines(refPath.c_str(), key, &formula));
  EXPECT_EQ(Count(refNative), 2u);
  // A wrong magic deletes the file.
  file[0] = 'X';
  WriteNative(refNative, file);
  EXPECT_FALSE(LoadRefLines(refPath.c_str(), key, &loaded));
  EXPECT_FALSE(ReadNative(refNative));
}

// A file holding two records of one instrument (not written by the chart): the load reads
// the first, so the save writes over that one and keeps every other record where it was.
TEST_F(LineFilesTest, ReferenceLevelsAreSavedWhereTheLoadReadsThem) {
  auto record = [](const char *market, const char *code, double value) {
    RefLineRecord r{};
    std::strcpy(r.market, market);
    std::strcpy(r.code, code);
    r.values[0] = value;
    std::memset(&r.values[1], 0xFF, sizeof r.values[1]);
    return r;
  };
  const RefLineRecord records[] = {record("DCE", "m0805", 1.0), record("SHFE", "cu0805", 3700.0),
                                   record("SHFE", "cu0805", 3600.0)};
  Bytes file(8, 0);
  std::memcpy(file.data(), "NSR1", 4);
  const uint32_t count = 3;
  std::memcpy(file.data() + 4, &count, 4);
  const auto *p = reinterpret_cast<const unsigned char *>(records);
  file.insert(file.end(), p, p + sizeof records);
  WriteNative(refNative, file);

  CNrIndex levels;
  levels.AddRefLine(3800.0, 0);
  levels.AddRefLine(3900.0, 0);
  ASSERT_TRUE(SaveRefLines(refPath.c_str(), key, &levels));
  EXPECT_EQ(Count(refNative), 3u);
  CNrIndex loaded;
  ASSERT_TRUE(LoadRefLines(refPath.c_str(), key, &loaded));
  ASSERT_EQ(loaded.refLineCount, 2u);
  EXPECT_EQ(loaded.refLines[0].value, 3800.0);
  EXPECT_EQ(loaded.refLines[1].value, 3900.0);
  const auto bytes = ReadNative(refNative);
  ASSERT_TRUE(bytes);
  RefLineRecord r;
  std::memcpy(&r, bytes->data() + 8, sizeof r);
  EXPECT_STREQ(r.code, "m0805");
  std::memcpy(&r, bytes->data() + 8 + 2 * 160, sizeof r);
  EXPECT_EQ(r.values[0], 3600.0);
}

}  // namespace
