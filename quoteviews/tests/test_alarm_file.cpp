// ALARM.SET: the round trip, the older "NRAS03" records, short and foreign files, records
// of unknown markets, and saves that fail before a rebuild of the market table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AlarmTestSupport.h"
#include "platform/MessageBox.h"

namespace {

AlarmFileRecord FileRecord(const char *market, const std::string &code, float upper, const char *wave = "") {
  AlarmFileRecord r{};
  std::strncpy(r.market, market, sizeof r.market);
  std::strncpy(r.code, code.c_str(), sizeof r.code);
  r.limits[0] = upper;
  for (int i = 1; i < 5; ++i) r.limits[i] = AlarmUnsetLimit();
  std::strncpy(r.wavePath, wave, sizeof r.wavePath - 1);
  return r;
}

std::string FileBytes(const char *magic, DWORD flags, const std::vector<AlarmFileRecord> &records,
                      size_t recordSize = sizeof(AlarmFileRecord)) {
  std::string bytes(magic, 6);
  bytes.append(reinterpret_cast<const char *>(&flags), 4);
  for (const AlarmFileRecord &r : records) bytes.append(reinterpret_cast<const char *>(&r), recordSize);
  return bytes;
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class AlarmFileTest : public AlarmTest {
 protected:
  void WriteAlarmFile(const std::string &bytes) { ASSERT_TRUE(sim::WriteBytes(AlarmFile(), bytes.data(), bytes.size())); }
  std::string ReadAlarmFile() const { return sim::ReadFileText(AlarmFile()); }
  // The records of a saved file.
  std::vector<AlarmFileRecord> SavedRecords() const {
    const std::string bytes = ReadAlarmFile();
    std::vector<AlarmFileRecord> out((bytes.size() - kAlarmFileHeaderSize) / sizeof(AlarmFileRecord));
    std::memcpy(out.data(), bytes.data() + kAlarmFileHeaderSize, out.size() * sizeof(AlarmFileRecord));
    return out;
  }
  std::string CodeOf(const AlarmData &a) const {
    const STKNAME *e = TDataIO::GetNameEntry(a.instrument.Packed());
    return e != nullptr ? std::string(e->code, strnlen(e->code, sizeof e->code)) : "?";
  }
  static bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
};

TEST_F(AlarmFileTest, RoundTripKeepsLimitsWavesAndOptionsAndArmsEveryAlert) {
  TAlarm &alarm = Engine();
  alarm.soundOption = false;
  AlarmData price = Alert(3, 3456.7f, 3000, true);
  price.handLimit = std::numeric_limits<float>::quiet_NaN();  // any NaN is unset, stored as all ones
  AlarmData volume = Alert(0, AlarmUnsetLimit());
  volume.instrument = Stk(1, 2);
  volume.volumeLimit = 5000;
  volume.amountLimit = 2e6f;
  alarm.Add(price);
  alarm.Add(volume);
  const STKREAL q = Quote(34567);
  alarm.CheckQuote(Stk(0, 3), &q);
  ASSERT_NE(alarm.At(0).reasons, 0u);
  ASSERT_TRUE(alarm.Save());

  const std::string bytes = ReadAlarmFile();
  ASSERT_EQ(bytes.size(), 10u + 2 * 296);
  EXPECT_EQ(bytes.substr(0, 6), "NRAS04");
  EXPECT_EQ(bytes.substr(6, 4), std::string("\x02\x00\x00\x00", 4));
  const std::vector<AlarmFileRecord> records = SavedRecords();
  EXPECT_STREQ(records[0].market, "SHFE");
  EXPECT_EQ(std::string(records[0].code), Code(0, 3));
  EXPECT_EQ(records[0].limits[0], 3456.7f);
  EXPECT_EQ(records[0].limits[1], 3000.0f);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(Bits(records[0].limits[i]), 0xFFFFFFFFu) << i;
  EXPECT_STREQ(records[0].wavePath, ".\\w.wav");
  EXPECT_STREQ(records[1].market, "DCE");
  EXPECT_EQ(std::string(records[1].code), Code(1, 2));
  EXPECT_EQ(records[1].limits[3], 5000.0f);
  EXPECT_FALSE(Exists(AlarmFile() + ".tmp"));

  // A new engine loads the same alerts, armed, and the options.
  TAlarm &again = Engine();
  ASSERT_EQ(again.Count(), 2);
  EXPECT_FALSE(again.soundOption);
  EXPECT_TRUE(again.popupOption);
  EXPECT_TRUE(again.At(0).instrument.SameAs(Stk(0, 3)));
  EXPECT_EQ(again.At(0).priceUpper, 3456.7f);
  EXPECT_EQ(again.At(0).priceLower, 3000.0f);
  EXPECT_FALSE(IsAlarmLimitSet(again.At(0).handLimit));
  EXPECT_STREQ(again.At(0).wavePath, ".\\w.wav");
  EXPECT_EQ(again.At(0).reasons, 0u);
  EXPECT_EQ(again.At(0).firedTime.wYear, 0);
  EXPECT_TRUE(again.At(1).instrument.SameAs(Stk(1, 2)));
  EXPECT_EQ(again.At(1).volumeLimit, 5000.0f);
  EXPECT_EQ(again.At(1).amountLimit, 2e6f);

  // A wave file that is gone is cleared at load.
  std::remove((tree.bin + "/w.wav").c_str());
  TAlarm &third = Engine();  // the engine before it saved the same list on its way out
  ASSERT_EQ(third.Count(), 2);
  EXPECT_STREQ(third.At(0).wavePath, "");
}

TEST_F(AlarmFileTest, OlderVersionLoadsWithoutWavesAndIsSavedAsTheNewOne) {
  // Names and codes are matched without regard to case; bytes after a name's zero are not read.
  AlarmFileRecord odd = FileRecord("shfe", Code(0, 1), 11);
  odd.market[5] = 'X';
  std::string upper = Code(0, 2);
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  WriteAlarmFile(FileBytes("NRAS03", 0x1, {FileRecord("SHFE", Code(0, 0), 10), odd, FileRecord("SHFE", upper, 12)},
                           kAlarmRecordSizeV3));
  TAlarm &alarm = Engine();
  ASSERT_EQ(alarm.Count(), 3);
  EXPECT_TRUE(alarm.soundOption);
  EXPECT_FALSE(alarm.popupOption);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(alarm.At(i).instrument.SameAs(Stk(0, i))) << i;
    EXPECT_EQ(alarm.At(i).priceUpper, 10.0f + i);
    EXPECT_STREQ(alarm.At(i).wavePath, "");
  }
  ASSERT_TRUE(alarm.Save());
  const std::string bytes = ReadAlarmFile();
  EXPECT_EQ(bytes.substr(0, 6), "NRAS04");
  EXPECT_EQ(bytes.size(), 10u + 3 * 296);
}

TEST_F(AlarmFileTest, FileWithoutAWholeRecordLeavesTheOptions) {
  for (const std::string &bytes : {FileBytes("NRAS04", 0, {}), FileBytes("NRAS04", 0, {}) + std::string(295, 'x'),
                                   FileBytes("NRAS03", 0, {}) + std::string(35, 'x')}) {
    SCOPED_TRACE(bytes.size());
    WriteAlarmFile(bytes);
    TAlarm &alarm = Engine();
    EXPECT_EQ(alarm.Count(), 0);
    EXPECT_TRUE(alarm.soundOption);
    EXPECT_TRUE(alarm.popupOption);
    engine.reset();  // saves an empty list with both options on
  }
}

TEST_F(AlarmFileTest, RecordsOfUnknownMarketsDoNotCountTowardsTheHundred) {
  std::vector<AlarmFileRecord> records;
  for (int i = 0; i < 120; ++i) {
    records.push_back(FileRecord(i < 5 ? "NOPE" : "SHFE", Code(0, i % 10), static_cast<float>(i)));
  }
  records[50] = FileRecord("SHFE", "xx9999", 50);  // an unknown code is skipped the same way
  WriteAlarmFile(FileBytes("NRAS04", 3, records));
  TAlarm &alarm = Engine();
  ASSERT_EQ(alarm.Count(), 100);
  EXPECT_EQ(alarm.At(0).priceUpper, 5.0f);
  EXPECT_EQ(alarm.At(44).priceUpper, 49.0f);
  EXPECT_EQ(alarm.At(45).priceUpper, 51.0f);
  EXPECT_EQ(alarm.At(99).priceUpper, 105.0f);
}

TEST_F(AlarmFileTest, ForeignFileIsKeptAsBadBeforeAnythingIsWritten) {
  const std::string foreign = FileBytes("NRAS05", 0, {FileRecord("SHFE", Code(0, 0), 10)});
  WriteAlarmFile(foreign);
  TAlarm &alarm = Engine();
  EXPECT_EQ(alarm.Count(), 0);
  EXPECT_TRUE(alarm.soundOption);
  EXPECT_EQ(sim::ReadFileText(AlarmFile() + ".bad"), foreign);
  AlarmData a = Alert(1, 10);
  alarm.Add(a);
  ASSERT_TRUE(alarm.Save());
  EXPECT_EQ(ReadAlarmFile().substr(0, 6), "NRAS04");
  EXPECT_EQ(sim::ReadFileText(AlarmFile() + ".bad"), foreign);

  // A file too short for a magic is not ours either.
  engine.reset();
  WriteAlarmFile("NRA");
  Engine();
  EXPECT_EQ(sim::ReadFileText(AlarmFile() + ".bad"), "NRA");
}

// The frame saves the alerts, rebuilds the market table (instrument indexes change) and
// loads them again. A save that cannot write keeps the old file (and says so once); the
// load then keeps the list, each alert found again by its market and code.
TEST_F(AlarmFileTest, FailedSaveBeforeARebuildLosesNoAlert) {
  TAlarm &alarm = Engine();
  AlarmData first = Alert(1, 10);
  alarm.Add(first);
  ASSERT_TRUE(alarm.Save());
  const std::string saved = ReadAlarmFile();
  AddAndFireTwo(alarm);
  const std::vector<std::string> codes = {Code(0, 1), Code(0, 3), Code(0, 3)};

  // The temporary file cannot be made: nothing is written.
  ASSERT_EQ(mkdir((AlarmFile() + ".tmp").c_str(), 0700), 0);
  platform::MessageBoxScript::Clear();
  EXPECT_FALSE(alarm.Save());
  EXPECT_FALSE(alarm.Save());
  EXPECT_EQ(ReadAlarmFile(), saved);
  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "警告");
  EXPECT_EQ(boxes[0].text, kAlarmSaveFailedText);
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_NE(boxes[0].type & MB_TOPMOST, 0u);

  // The rebuilt table holds market 0's instruments in reverse order.
  std::vector<STKNAME> reversed(install.names[0].rbegin(), install.names[0].rend());
  ASSERT_TRUE(sim::WriteRecords(FilePath(0, MarketFile::NameTable), reversed));
  ASSERT_TRUE(Build());
  alarm.Load();
  ASSERT_EQ(alarm.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CodeOf(alarm.At(i)), codes[static_cast<size_t>(i)]) << i;
  EXPECT_TRUE(alarm.At(0).instrument.SameAs(Stk(0, 8)));
  EXPECT_TRUE(alarm.At(1).instrument.SameAs(Stk(0, 6)));
  EXPECT_STREQ(alarm.At(1).wavePath, ".\\w.wav");
  EXPECT_EQ(alarm.At(0).reasons, 0u);
  EXPECT_EQ(alarm.At(2).reasons, ALARM_PRICE_UPPER);  // the state is kept with the list
  EXPECT_EQ(alarm.At(2).firedTime.wYear, 2024);

  // Once the file can be written again, it gets the whole list.
  ASSERT_EQ(rmdir((AlarmFile() + ".tmp").c_str()), 0);
  ASSERT_TRUE(alarm.Save());
  alarm.Load();
  ASSERT_EQ(alarm.Count(), 3);
  EXPECT_EQ(CodeOf(alarm.At(2)), codes[2]);
  EXPECT_EQ(alarm.At(2).reasons, 0u);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
}

}
// A name table is replaced in place under the alerts (a contract listed ahead of theirs, one
// dropped) before the frame saves them: each alert is saved by the market and code it was
// taken with, so the load after the rebuild finds every one on its own contract.
TEST_F(AlarmFileTest, ANameTableReplacedUnderTheAlertsKeepsEachOnItsContract) {
  TAlarm &alarm = Engine();
  const int picked[3] = {2, 5, 7};
  std::vector<std::string> codes;
  for (int index : picked) {
    AlarmData a = Alert(index, 1000.0f + static_cast<float>(index));
    ASSERT_GE(alarm.Add(a), 0);
    codes.push_back(CodeOf(alarm.At(alarm.Count() - 1)));
  }
  // The new table, written over the old one entry by entry as the reply's parts come:
  // a new contract at the front, entry 4 gone; the count stays.
  TMarketData *m = M(0);
  std::vector<STKNAME> table(m->names, m->names + m->count);
  STKNAME fresh = table[0];
  std::memcpy(fresh.code, "zz9999", 7);
  table.erase(table.begin() + 4);
  table.insert(table.begin(), fresh);
  for (int i = 0; i < m->count; ++i) {
    m->names[i] = table[static_cast<size_t>(i)];
    m->names[i].selfIndex = static_cast<WORD>(i);
  }
  ASSERT_TRUE(alarm.Save());
  alarm.Load();
  ASSERT_EQ(alarm.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CodeOf(alarm.At(i)), codes[static_cast<size_t>(i)]) << i;
    EXPECT_FLOAT_EQ(alarm.At(i).priceUpper, 1000.0f + static_cast<float>(picked[i]));
  }
  // Entries 2 (ahead of the dropped one) moved down one place; 5 and 7 stayed.
  EXPECT_TRUE(alarm.At(0).instrument.SameAs(Stk(0, 3)));
  EXPECT_TRUE(alarm.At(1).instrument.SameAs(Stk(0, 5)));
  EXPECT_TRUE(alarm.At(2).instrument.SameAs(Stk(0, 7)));
  // The file names the same contracts.
  const std::vector<AlarmFileRecord> records = SavedRecords();
  ASSERT_EQ(records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(std::string(records[i].code), codes[i]) << i;
}
  // namespace
