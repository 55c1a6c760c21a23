// The parameter-value file iparam.dat: slots per period against slot 0, the store as the
// source without a file, unusable values, files of another version, partial records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formula/NrParamFile.h"
#include "formula/tests/StoreTestUtil.h"

using namespace store_test;

namespace {

class ParamFile : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    path = user + "/iparam.dat";
    // The stored definition: A in 1..100 (default 10, current 11), B in 0..50 (default 5, current 6).
    auto *g = new CNrIndexGroup("G");
    g->Add(MakeFormula("TUNE", "X:MA(C,A)+B;", 0, {MakeParam("A", 1, 100, 10, 11), MakeParam("B", 0, 50, 5, 6)}));
    store.AddGroup(g);
  }

  // A chart's copy of the stored formula with its own current values.
  std::unique_ptr<CNrIndex> Chart(double a, double b, const char *name = "TUNE") {
    auto f = std::make_unique<CNrIndex>();
    store.LoadFormula("TUNE", f.get());
    std::snprintf(f->name, sizeof(f->name), "%s", name);
    f->params[0].current = a;
    f->params[1].current = b;
    return f;
  }

  std::vector<NrParamRecord> Records() {
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<NrParamRecord> out;
    if (bytes.size() < 4) return out;
    for (size_t at = 4; at + sizeof(NrParamRecord) <= bytes.size(); at += sizeof(NrParamRecord)) {
      NrParamRecord r;
      std::memcpy(&r, bytes.data() + at, sizeof(r));
      out.push_back(r);
    }
    return out;
  }

  void WriteFile(int32_t version, const std::vector<NrParamRecord> &records, size_t extraBytes = 0) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &version, 4);
    for (const NrParamRecord &r : records) {
      const uint8_t *p = reinterpret_cast<const uint8_t *>(&r);
      bytes.insert(bytes.end(), p, p + sizeof(r));
    }
    bytes.resize(bytes.size() + extraBytes, 0x11);
    WriteBytes(path, bytes);
  }

  static NrParamRecord RecordFor(const char *name, double a, double b) {
    NrParamRecord r{};
    std::snprintf(r.name, sizeof(r.name), "%s", name);
    for (int j = 0; j < kNrParamSlots; ++j) {
      r.values[0][j] = a;
      r.values[1][j] = b;
    }
    return r;
  }

  std::string path;
  CNrIndexManager store;
};

TEST_F(ParamFile, APeriodSlotIsSavedAloneAndSlotZeroSavesEveryPeriod) {
  // A first save for period 5: slot 5 holds the chart's values, the others the store's.
  NrSaveParamValues(Chart(30, 40).get(), 5, path.c_str(), &store);
  std::vector<NrParamRecord> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].name, "TUNE");
  for (int j = 0; j < kNrParamSlots; ++j) {
    EXPECT_EQ(records[0].values[0][j], j == 5 ? 30 : 11) << "slot " << j;
    EXPECT_EQ(records[0].values[1][j], j == 5 ? 40 : 6) << "slot " << j;
  }
  // Each period loads its own slot; slot 0 is an ordinary slot when loading.
  for (int slot : {5, 3, 0}) {
    auto f = Chart(1, 1);
    NrLoadParamValues(f.get(), slot, path.c_str(), &store);
    EXPECT_EQ(f->params[0].current, slot == 5 ? 30 : 11) << "slot " << slot;
  }
  // Slot 0 overwrites all 16 slots; a later period save changes only its slot.
  NrSaveParamValues(Chart(20, 21).get(), 0, path.c_str(), &store);
  NrSaveParamValues(Chart(70, 22, "tune").get(), 7, path.c_str(), &store);
  records = Records();
  ASSERT_EQ(records.size(), 1u) << "names match without regard to case";
  for (int j = 0; j < kNrParamSlots; ++j) {
    EXPECT_EQ(records[0].values[0][j], j == 7 ? 70 : 20) << "slot " << j;
    EXPECT_EQ(records[0].values[1][j], j == 7 ? 22 : 21) << "slot " << j;
  }
  // Another formula gets a record of its own after the first.
  auto other = Chart(2, 3, "OTHER");
  NrSaveParamValues(other.get(), 0, path.c_str(), &store);
  EXPECT_EQ(Records().size(), 2u);
}

TEST_F(ParamFile, StoredValuesThatCannotBeUsedLoadAsLimitsOrTheDefault) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double stored, expected;
  } cases[] = {{150, 100}, {-5, 1}, {nan, 10}, {inf, 10}, {-inf, 10}, {42, 42}, {100, 100}, {1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    WriteFile(1, {RecordFor("TUNE", c.stored, 7)});
    auto f = Chart(99, 99);
    NrLoadParamValues(f.get(), 4, path.c_str(), &store);
    EXPECT_EQ(f->params[0].current, c.expected);
    EXPECT_EQ(f->params[1].current, 7);
  }
}

TEST_F(ParamFile, WithoutAFileTheStoreGivesTheValuesAndWithoutARecordTheyStay) {
  auto f = Chart(50, 50);
  NrLoadParamValues(f.get(), 5, path.c_str(), &store);
  EXPECT_EQ(f->params[0].current, 11);
  EXPECT_EQ(f->params[1].current, 6);

  auto unknown = Chart(50, 50, "NOTSTORED");
  NrLoadParamValues(unknown.get(), 5, path.c_str(), &store);
  EXPECT_EQ(unknown->params[0].current, 50) << "not in the store: unchanged";

  WriteFile(1, {RecordFor("ELSE", 3, 3)});
  NrLoadParamValues(f.get(), 5, path.c_str(), &store);
  EXPECT_EQ(f->params[0].current, 11) << "no record of that name: unchanged";

  CNrIndex empty;
  NrSaveParamValues(&empty, 5, path.c_str(), &store);  // no name, no parameters: nothing
  NrSaveParamValues(f.get(), 16, path.c_str(), &store);  // no such slot: nothing
  EXPECT_EQ(Records().size(), 1u);
}

// A file of another version is never thrown away unseen: a load leaves it and the values
// as they are; a save keeps it as iparam.dat.bad and starts the file again as version 1.
TEST_F(ParamFile, AFileOfAnotherVersionIsKeptByALoadAndSetAsideByASave) {
  auto f = Chart(50, 50);
  WriteFile(2, {RecordFor("TUNE", 3, 3)});
  const std::vector<uint8_t> versionTwo = ReadBytes(path);
  NrLoadParamValues(f.get(), 5, path.c_str(), &store);
  EXPECT_EQ(f->params[0].current, 50);
  EXPECT_EQ(ReadBytes(path), versionTwo);
  WriteBytes(path, {1, 0});  // cut inside the version
  NrLoadParamValues(f.get(), 5, path.c_str(), &store);
  EXPECT_EQ(f->params[0].current, 50);
  EXPECT_TRUE(Exists(path));

  for (const std::vector<uint8_t> &foreign : {std::vector<uint8_t>{2, 0, 0, 0, 9, 9}, std::vector<uint8_t>{1, 0},
                                              std::vector<uint8_t>{}}) {
    std::remove((path + ".bad").c_str());
    WriteBytes(path, foreign);
    NrSaveParamValues(Chart(30, 40).get(), 0, path.c_str(), &store);
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 4 + sizeof(NrParamRecord));
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(Records()[0].values[0][9], 30);
    if (foreign.empty()) {
      EXPECT_FALSE(Exists(path + ".bad"));  // an empty file holds nothing to keep
    } else {
      EXPECT_EQ(ReadBytes(path + ".bad"), foreign);
    }
  }
}

TEST_F(ParamFile, APartialRecordAtTheEndIsNotReadAndTheNextSaveWritesOverIt) {
  WriteFile(1, {RecordFor("ELSE", 3, 3)}, 1000);
  auto f = Chart(50, 50);
  NrLoadParamValues(f.get(), 5, path.c_str(), &store);
  EXPECT_EQ(f->params[0].current, 50);

  // The partial record is the start of one for TUNE: still not read.
  NrParamRecord tune = RecordFor("TUNE", 3, 3);
  std::vector<uint8_t> bytes = ReadBytes(path);
  bytes.resize(4 + sizeof(NrParamRecord));
  bytes.insert(bytes.end(), reinterpret_cast<uint8_t *>(&tune), reinterpret_cast<uint8_t *>(&tune) + 500);
  WriteBytes(path, bytes);
  NrLoadParamValues(f.get(), 5, path.c_str(), &store);
  EXPECT_EQ(f->params[0].current, 50);

  NrSaveParamValues(Chart(30, 40).get(), 5, path.c_str(), &store);
  EXPECT_EQ(ReadBytes(path).size(), 4 + 2 * sizeof(NrParamRecord));
  std::vector<NrParamRecord> records = Records();
  EXPECT_STREQ(records[0].name, "ELSE");
  EXPECT_STREQ(records[1].name, "TUNE");
  EXPECT_EQ(records[1].values[0][5], 30);
}

TEST_F(ParamFile, AChainLoadsThroughTheProgramStoreAndTheUserFolder) {
  auto *g = new CNrIndexGroup("ChainTest");
  g->Add(MakeFormula("HEADF", "H:C*P;", 0, {MakeParam("P", 0, 10, 1, 2)}));
  g->Add(MakeFormula("TAILF", "T:C*Q;", 1, {MakeParam("Q", 0, 10, 1, 3)}));
  FormulaStore.AddGroup(g);

  auto head = std::make_unique<CNrIndex>();
  ASSERT_EQ(FormulaStore.LoadFormula("HEADF", head.get()), 1);
  head->next = new CNrIndex;
  ASSERT_EQ(FormulaStore.LoadFormula("TAILF", head->next), 1);
  head->params[0].current = 9;
  head->next->params[0].current = 8;

  head->LoadParamValues(6);  // no file yet: both from the store
  EXPECT_EQ(head->params[0].current, 2);
  EXPECT_EQ(head->next->params[0].current, 3);

  head->params[0].current = 7;
  head->SaveParamValues(6);  // the head only
  head->next->params[0].current = 5;
  head->next->SaveParamValues(0);
  EXPECT_TRUE(Exists(user + "/iparam.dat"));
  head->params[0].current = 0;
  head->next->params[0].current = 0;
  head->LoadParamValues(6);
  EXPECT_EQ(head->params[0].current, 7);
  EXPECT_EQ(head->next->params[0].current, 5);

  FormulaStore.RemoveGroup(g);
  delete g;
}

}  // namespace
