// dBase table reader over tables that the tests build themselves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "elib/TDbfTable.h"
#include "sim/DbfFixture.h"

namespace {

using sim::FieldSpec;
using sim::TableSpec;

// Each record lists its strings in field order. A row takes 25 bytes: one deletion flag, 4 for IDS
// and 20 for BROKERNAME.
TableSpec Brokers(std::vector<std::vector<std::string>> records) {
  TableSpec t;
  t.fields = {{"IDS", 'N', 4}, {"BROKERNAME", 'C', 20}};
  t.records = std::move(records);
  return t;
}

// Gives each test its own temporary directory and a single table path in it, so a test may rewrite
// the file as often as it likes.
class DbfTable : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/norvon-dbf-XXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/Brokerlist.dbf";
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the table has to go first.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  // Mode "wb" truncates, so a short table written after a longer one keeps none of the old bytes;
  // the loops below depend on that.
  void Write(const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string dir_;
  std::string path_;
};

TEST_F(DbfTable, FieldsOffsetsAndText) {
  Write(Brokers({{"10", "示例期货"}, {"20", "Second Broker"}, {"30", "Third"}}).Bytes());
  TDbfTable table(path_.c_str());
  ASSERT_TRUE(table.Open(false));
  EXPECT_TRUE(table.Open(false));  // already open
  ASSERT_EQ(table.FieldCount(), 2);
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.RecordLength(), 25);
  // Offset 0 is the deletion flag, so the first field starts at 1 and the second at 1 + 4 = 5.
  EXPECT_EQ(table.Field(0)->offset, 1);
  EXPECT_EQ(table.Field(1)->offset, 5);
  EXPECT_EQ(table.Field(1)->type, 'C');
  EXPECT_EQ(table.Field(1)->length, 20);
  EXPECT_EQ(table.Field(1)->descriptor[12], 5);  // the stored address is replaced by the offset
  EXPECT_EQ(table.Field(1)->descriptor[15], 0);
  EXPECT_STREQ(table.Field(1)->name, "BROKERNAME");

  EXPECT_EQ(table.FieldIndex("brokername"), 1);
  // A prefix of a field name is no match, while letter case is ignored.
  EXPECT_EQ(table.FieldIndex("BROKER"), -1);
  // Open leaves record 0 current, so text can be read without a GoTo; the number comes back
  // right-aligned to its width of 4.
  EXPECT_STREQ(table.GetFieldText("ids"), "  10");
  EXPECT_EQ(std::string(table.GetFieldText("BrokerName")), std::string("示例期货") + std::string(12, ' '));
  EXPECT_EQ(table.GetFieldText("NOSUCH"), nullptr);

  EXPECT_TRUE(table.GoTo(2));
  EXPECT_STREQ(table.GetFieldText("IDS"), "  30");
  // A refused move keeps both the current record and its text, as the checks after it show.
  EXPECT_FALSE(table.GoTo(3));
  EXPECT_FALSE(table.GoTo(-1));
  EXPECT_EQ(table.CurrentRecord(), 2);
  EXPECT_STREQ(table.GetFieldText("IDS"), "  30");

  EXPECT_TRUE(table.Close());
  EXPECT_FALSE(table.IsOpen());
  EXPECT_FALSE(table.GoTo(0));
  EXPECT_EQ(table.GetFieldText("IDS"), nullptr);
  ASSERT_TRUE(table.Open(true));  // reopens, keeping the file open until Close
  // Reopening starts at record 0 again, although record 2 was current before Close.
  EXPECT_STREQ(table.GetFieldText("IDS"), "  10");
}

// The count is the smaller of the announced number and the complete records present: 100 announced
// with 60 stored gives 60, and 3 announced with 5 stored gives 3.
TEST_F(DbfTable, RecordCountIsWhatTheFileHolds) {
  struct Row {
    int announced;
    int present;
    int extraBytes;  // a partial record after the complete ones
    int loaded;
  } const rows[] = {
      {100, 60, 0, 60},
      {100, 60, 7, 60},
      {3, 5, 0, 3},
      {0, 5, 0, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.announced);
    std::vector<std::vector<std::string>> records;
    for (int i = 0; i < r.present; ++i) records.push_back({std::to_string(i), "B" + std::to_string(i)});
    TableSpec t = Brokers(records);
    t.announced = r.announced;
    // Seven bytes are less than a 25-byte record, so they must not raise the count.
    t.tail.assign(static_cast<size_t>(r.extraBytes), 'z');
    Write(t.Bytes());
    TDbfTable table(path_.c_str());
    ASSERT_TRUE(table.Open(false));
    EXPECT_EQ(table.RecordCount(), r.loaded);
    // With nothing loaded this asks for record -1, which must fail as well.
    EXPECT_EQ(table.GoTo(r.loaded - 1), r.loaded > 0);
    EXPECT_FALSE(table.GoTo(r.loaded));
  }
}

// The search stops on the first record whose value is strictly greater and returns the index
// before it. For 15 that record is 1 (value 20), so the result is 0 and record 1 stays current;
// for 5 it is record 0, which gives -1.
TEST_F(DbfTable, LocateAbove) {
  Write(Brokers({{"10", "Ten"}, {"20", "Twenty"}, {"30", "Thirty"}}).Bytes());
  TDbfTable table(path_.c_str());
  ASSERT_TRUE(table.Open(false));
  struct Row {
    int value;
    int result;
    int current;
    const char *name;  // BROKERNAME of the located record, when one is
  } const rows[] = {
      {5, -1, 0, nullptr},   {9, -1, 0, nullptr},  {10, 0, 1, "Ten"},    {15, 0, 1, "Ten"},
      {20, 1, 2, "Twenty"},  {29, 1, 2, "Twenty"},
      // No record above the value: -1, and the record current before (1) is current again.
      {30, -1, 1, nullptr},  {40, -1, 1, nullptr},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.value);
    // Starting each row from record 1 makes the restored position visible when no value is
    // greater.
    table.GoTo(1);
    const int found = table.LocateAbove("ids", r.value);
    EXPECT_EQ(found, r.result);
    EXPECT_EQ(table.CurrentRecord(), r.current);
    if (r.name != nullptr) {
      // The search leaves the table one record past the result, so the test has to move back
      // before reading the name.
      ASSERT_TRUE(table.GoTo(found));
      EXPECT_EQ(std::string(table.GetFieldText("BROKERNAME")).substr(0, std::strlen(r.name)), r.name);
    }
  }
  table.GoTo(1);
  EXPECT_EQ(table.LocateAbove("NOSUCH", 15), -1);
  EXPECT_EQ(table.CurrentRecord(), 1);
}

TEST_F(DbfTable, RefusesInconsistentFiles) {
  std::vector<std::vector<std::string>> recs = {{"1", "a"}, {"2", "b"}};
  struct Bad {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bads;
  {
    TableSpec t = Brokers(recs);
    // Even without fields, a header needs 32 bytes plus the one-byte terminator.
    t.headerLength = 32;
    bads.push_back({"header length below 33", t.Bytes()});
  }
  {
    TableSpec t = Brokers(recs);
    t.headerLength = 32 + 32 * 257 + 1;  // 257 fields
    std::vector<uint8_t> b = t.Bytes();
    // The padding makes the file longer than the announced 8257-byte header, so a short file
    // cannot be the reason for refusal.
    b.resize(b.size() + 32 * 300, ' ');
    bads.push_back({"more than 256 fields", b});
  }
  {
    TableSpec t = Brokers(recs);
    t.recordLength = 24;  // BROKERNAME would end at 25
    bads.push_back({"field beyond the record", t.Bytes()});
  }
  {
    TableSpec t = Brokers(recs);
    t.recordLength = 0;
    bads.push_back({"record length 0", t.Bytes()});
  }
  {
    TableSpec t = Brokers(recs);
    std::vector<uint8_t> b = t.Bytes();
    // Two descriptors need 32 + 64 + 1 = 97 header bytes, far more than the 40 kept.
    b.resize(40);  // the header announces 2 descriptors and a terminator
    bads.push_back({"file shorter than its header", b});
  }
  {
    std::vector<uint8_t> b = Brokers(recs).Bytes();
    b.resize(15);
    bads.push_back({"file shorter than 16 bytes", b});
  }
  for (const Bad &b : bads) {
    SCOPED_TRACE(b.name);
    Write(b.bytes);
    TDbfTable table(path_.c_str());
    EXPECT_FALSE(table.Open(false));
    EXPECT_FALSE(table.IsOpen());
    // After a failed Open the lookups must answer as on a closed table.
    EXPECT_EQ(table.GetFieldText("IDS"), nullptr);
    EXPECT_EQ(table.LocateAbove("IDS", 1), -1);
  }
  TDbfTable missing((dir_ + "/none.dbf").c_str());
  EXPECT_FALSE(missing.Open(false));
}

TEST_F(DbfTable, TwoHundredFiftySixFieldsFillTheRecordExactly) {
  TableSpec t;
  static char names[256][16];
  for (int i = 0; i < 256; ++i) {
    std::snprintf(names[i], sizeof names[i], "F%d", i);
    t.fields.push_back({names[i], 'C', 1});
  }
  t.records = {std::vector<std::string>(256, "x")};
  // Only the last field differs, so reading a neighbouring byte would show up as "x".
  t.records[0][255] = "y";
  Write(t.Bytes());
  TDbfTable table(path_.c_str());
  ASSERT_TRUE(table.Open(false));
  EXPECT_EQ(table.FieldCount(), 256);
  // The flag and 255 one-byte fields come first, giving an offset of 256, which no longer fits in
  // one byte.
  EXPECT_EQ(table.Field(255)->offset, 256);
  EXPECT_STREQ(table.GetFieldText("f255"), "y");
}

}  // namespace
