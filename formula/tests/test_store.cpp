// The formula store: both store files written and read back, the merge of same-named
// groups, records that do not compile, interrupted and failing saves, damaged files, the
// saver thread and the shipped system store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formula/NrFileIO.h"
#include "formula/NrFormulaRecord.h"
#include "formula/tests/StoreTestUtil.h"
#include "platform/MessageBox.h"

using namespace store_test;

namespace {

// The tests compare message texts exactly, so the two spaces at the end of each are part of the
// expected value. An edit that trims them here breaks the comparison with the recorded box.
const char kNotImportedText[] = "部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ";
const char kSystemReadText[] = "读取系统指标配置文件时出现错误，请重新安装本软件。  ";

// The plain store of a list of groups, each a name and its formula records.
std::vector<uint8_t> PlainStore(const std::vector<std::pair<std::string, std::vector<std::vector<uint8_t>>>> &groups) {
  // The header is 11 bytes: seven letters of magic, then four bytes holding 1 with the low byte
  // first. The damaged-store test relies on this layout when it overwrites index 0 for a wrong
  // magic and index 7 for a wrong version.
  std::vector<uint8_t> plain = {'N', 'r', 'I', 'n', 'd', 'e', 'x', 1, 0, 0, 0};
  for (const auto &g : groups) {
    NrAppendField(&plain, g.first.c_str(), 32);
    for (const auto &r : g.second) plain.insert(plain.end(), r.begin(), r.end());
    // A 0 byte ends the group's list of records. It is written for a group without records too,
    // and no further mark follows the last group, so the end of the data ends the store.
    plain.push_back(0);
  }
  return plain;
}

// Takes ownership of the formula: it is serialised and then deleted, so pass a heap object that
// nothing else holds, such as a fresh one from MakeFormula. A formula already added to a group
// must not come here.
std::vector<uint8_t> Record(CNrIndex *f) {
  std::vector<uint8_t> r = RecordOf(*f);
  delete f;
  return r;
}

// Enciphers with the default key, so a manager can read the file only while no other store key is
// set. Damaged contents that are already enciphered go through WriteBytes instead.
void WriteStoreFile(const std::string &path, const std::vector<uint8_t> &plain) {
  WriteBytes(path, Encipher(plain, kNrStoreKeyDefault));
}

using StoreFiles = StoreTest;

// The first manager lives in its own block and is gone before the second one loads, so everything
// checked at the end must have come from the two files.
TEST_F(StoreFiles, BothStoresRoundTripWithEveryFieldAndEachFileHoldsOnlyItsSide) {
  {
    CNrIndexManager store;
    Point(store);
    auto *trend = new CNrIndexGroup("趋势");
    // The last number of each parameter is its current value and differs by one from the number
    // before it. If the two were mixed up on the way through the file, L would come back as 26
    // instead of 27.
    CNrIndex *sys = MakeFormula("MACD2", "DIF:EMA(C,S)-EMA(C,L);DEA:EMA(DIF,9);", kNrSystemFormula,
                                {MakeParam("S", 2, 200, 12, 13), MakeParam("L", 2, 200, 26, 27)});
    std::snprintf(sys->description, sizeof(sys->description), "%s", "平滑异同");
    sys->SetUsage("用法说明");
    trend->Add(sys);
    // A user formula is one without kNrSystemFormula in its flags. That flag alone decides which
    // file it goes to, although it shares its group with MACD2.
    CNrIndex *own = MakeFormula("Mine", "X:C+1;REFLINE:5;", 1 | kNrHasPassword);
    std::snprintf(own->password, sizeof(own->password), "%s", "pw");
    trend->Add(own);
    store.AddGroup(trend);
    store.AddGroup(new CNrIndexGroup("只有自编"));
    // AddGroup appends, so the group added second is reached as the next of the first.
    store.groups->next->Add(MakeFormula("U2", "Y:REF(C,1);"));
    ASSERT_EQ(store.Save(), 1);
  }
  EXPECT_TRUE(Boxes().empty());

  // On disk the files are enciphered; deciphered, each holds its own side only, with every
  // group name (a group of user formulas alone is still in the system file, empty).
  std::vector<uint8_t> sysFile = ReadBytes(systemPath);
  EXPECT_FALSE(Contains(sysFile, {'N', 'r', 'I', 'n', 'd', 'e', 'x'}));
  std::vector<uint8_t> sysPlain = Decipher(sysFile, kNrStoreKeyDefault);
  // Decipher gives an empty result when it fails, so the size is asserted before memcmp reads 11
  // bytes.
  ASSERT_GE(sysPlain.size(), 11u);
  // The version bytes contain zeros, which would end a string comparison early. Hence memcmp with
  // an explicit length.
  EXPECT_EQ(std::memcmp(sysPlain.data(), "NrIndex\x01\0\0\0", 11), 0);
  EXPECT_TRUE(Contains(sysPlain, {'M', 'A', 'C', 'D', '2'}));
  EXPECT_FALSE(Contains(sysPlain, {'M', 'i', 'n', 'e'}));
  std::string onlyUser = "只有自编";
  EXPECT_TRUE(Contains(sysPlain, std::vector<uint8_t>(onlyUser.begin(), onlyUser.end())));
  std::vector<uint8_t> userPlain = Decipher(ReadBytes(userPath), kNrStoreKeyDefault);
  EXPECT_TRUE(Contains(userPlain, {'M', 'i', 'n', 'e'}));
  EXPECT_FALSE(Contains(userPlain, {'M', 'A', 'C', 'D', '2'}));

  CNrIndexManager back;
  Point(back);
  EXPECT_EQ(back.Load(), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Listing(back), (std::vector<std::string>{"趋势/MACD2", "趋势/Mine", "只有自编/U2"}));
  // The lookups use another case than the stored names, macd2 for MACD2 and MINE for Mine, so they
  // also prove that FindFormula ignores case.
  const CNrIndex *sys = back.FindFormula("macd2");
  ASSERT_NE(sys, nullptr);
  EXPECT_STREQ(sys->description, "平滑异同");
  EXPECT_STREQ(sys->usage, "用法说明");
  EXPECT_EQ(sys->flags, kNrSystemFormula);
  ASSERT_EQ(sys->paramCount, 2u);
  EXPECT_STREQ(sys->params[1].name, "L");
  EXPECT_EQ(sys->params[1].current, 27);
  EXPECT_EQ(sys->params[0].max, 200);
  ASSERT_NE(sys->variables, nullptr) << "stored formulas are compiled";
  const CNrIndex *own = back.FindFormula("MINE");
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->password, "pw");
  EXPECT_EQ(own->flags, 1u | kNrHasPassword);
  EXPECT_EQ(own->refLineCount, 1u);
}

// The system file is read first, and this fixes both spelling and order. TREND joins Trend, which
// keeps its own spelling, and B lands behind A; Mine has no partner and is appended after the last
// system group.
TEST_F(StoreFiles, UserGroupsJoinSystemGroupsOfTheSameNameInAnyCase) {
  WriteStoreFile(systemPath, PlainStore({{"Trend", {Record(MakeFormula("A", "A1:C;", kNrSystemFormula))}},
                                         {"Other", {Record(MakeFormula("S2", "S:O;", kNrSystemFormula))}}}));
  WriteStoreFile(userPath, PlainStore({{"TREND", {Record(MakeFormula("B", "B1:H;"))}},
                                       {"Mine", {Record(MakeFormula("C", "C1:L;"))}}}));
  CNrIndexManager store;
  Point(store);
  EXPECT_EQ(store.Load(), 1);
  EXPECT_EQ(Listing(store), (std::vector<std::string>{"Trend/A", "Trend/B", "Other/S2", "Mine/C"}));
  ASSERT_NE(store.FindGroup("trend"), nullptr);
  EXPECT_EQ(store.FindGroup("trend")->count, 2);
  EXPECT_EQ(store.FormulaCount(), 4);
  // FormulaAt counts through the groups in list order: A is 0, B is 1, S2 is 2 and C is 3. Index 4
  // is therefore the first one past the end and gives null, as does a negative index.
  EXPECT_STREQ(store.FormulaAt(1)->name, "B");
  EXPECT_STREQ(store.FormulaAt(3)->name, "C");
  EXPECT_EQ(store.FormulaAt(4), nullptr);
  EXPECT_EQ(store.FormulaAt(-1), nullptr);

  CNrIndex chart;
  EXPECT_EQ(store.LoadFormula("b", &chart), 1);
  EXPECT_STREQ(chart.name, "B");
  EXPECT_NE(chart.variables, nullptr);
  // The same chart object held B a moment ago. A failed load returns 0 and reports through the
  // object's error fields, with position and length 0 because no place in a source text is at
  // fault.
  EXPECT_EQ(store.LoadFormula("NOSUCH", &chart), 0);
  EXPECT_STREQ(chart.errorText, "指标未定义");
  EXPECT_EQ(chart.errorPos, 0);
  EXPECT_EQ(chart.errorLen, 0u);
}

TEST_F(StoreFiles, RecordsThatDoNotCompileWarnOnceAndAreWrittenBackUnchanged) {
  // The raw bytes are kept in variables because they are searched for in the saved files later.
  // The formulas call functions the compiler does not know, which is how a record from newer
  // software looks.
  std::vector<uint8_t> badSystem = Record(MakeUncompiled("NEWER", "X:FUTUREFN(C);", kNrSystemFormula));
  std::vector<uint8_t> badUser = Record(MakeUncompiled("MYNEW", "Y:OTHERFN(C,1);"));
  WriteStoreFile(systemPath, PlainStore({{"G", {Record(MakeFormula("OK1", "Z:C;", kNrSystemFormula)), badSystem}}}));
  // The bad record stands before the good one here and after it in the system file. OK2 must still
  // load, so a record that does not compile is passed over and reading goes on behind it.
  WriteStoreFile(userPath, PlainStore({{"g", {badUser, Record(MakeFormula("OK2", "W:C;"))}}}));
  {
    CNrIndexManager store;
    Point(store);
    EXPECT_EQ(store.Load(), 1);
    EXPECT_EQ(Listing(store), (std::vector<std::string>{"G/OK1", "G/OK2"}));
    std::vector<platform::MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << "one warning after both files";
    EXPECT_EQ(boxes[0].text, kNotImportedText);
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    // Empties the recorded boxes, so that the count at the end of the test covers the second load
    // alone.
    platform::MessageBoxScript::Clear();
    EXPECT_EQ(store.Save(), 1);
  }
  // Each kept record went back into its own file, byte for byte.
  EXPECT_TRUE(Contains(Decipher(ReadBytes(systemPath), kNrStoreKeyDefault), badSystem));
  EXPECT_TRUE(Contains(Decipher(ReadBytes(userPath), kNrStoreKeyDefault), badUser));
  EXPECT_FALSE(Contains(Decipher(ReadBytes(userPath), kNrStoreKeyDefault), badSystem));

  CNrIndexManager again;
  Point(again);
  EXPECT_EQ(again.Load(), 1);
  EXPECT_EQ(again.FormulaCount(), 2);
  // The kept records are in the files again after the save, so each new load meets them and warns
  // again, still with one box for both files.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(StoreFiles, ASaveInterruptedBeforeTheRenameLeavesTheOldFileAndTheOtherFileIsStillSaved) {
  CNrIndexManager store;
  Point(store);
  store.AddGroup(new CNrIndexGroup("G"));
  store.groups->Add(MakeFormula("SYS", "A:C;", kNrSystemFormula));
  store.groups->Add(MakeFormula("USR", "B:C;"));
  ASSERT_EQ(store.Save(), 1);
  // Both files are captured after a complete save. The user file must equal its copy after the
  // interrupted save, while the system file must differ from its copy.
  const std::vector<uint8_t> oldUser = ReadBytes(userPath);
  const std::vector<uint8_t> oldSystem = ReadBytes(systemPath);

  store.groups->Add(MakeFormula("USR2", "D:C;"));
  store.groups->Add(MakeFormula("SYS2", "E:C;", kNrSystemFormula));
  std::vector<std::string> interrupted;
  // The hook is called with the finished temporary file just before it replaces the target.
  // Returning true lets the replacement go ahead; false stands for an interruption at that point,
  // here for the user store only.
  formula_internal::SetReplaceHookForTests([&](const char *temporary, const char *target) {
    EXPECT_TRUE(Exists(temporary)) << "the new contents are complete before the rename";
    if (std::string(target) != userPath) return true;
    interrupted.push_back(target);
    return false;
  });
  // Save returns 0 as soon as one of the two files fails, even though the other one has been
  // written.
  EXPECT_EQ(store.Save(), 0);
  // The hook is shared by all managers and its lambda refers to locals of this test, so it must be
  // taken out before they go out of scope.
  formula_internal::SetReplaceHookForTests(nullptr);

  EXPECT_EQ(interrupted.size(), 1u);
  EXPECT_EQ(ReadBytes(userPath), oldUser) << "the user store is as it was";
  EXPECT_FALSE(Exists(NrTemporaryPathFor(userPath.c_str())));
  EXPECT_NE(ReadBytes(systemPath), oldSystem) << "the system store was saved on its own";
  std::vector<platform::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "保存指标时出现错误：无法写入文件。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), MB_ICONERROR | MB_TOPMOST);

  CNrIndexManager back;
  Point(back);
  EXPECT_EQ(back.Load(), 1);
  // SYS2 reached the disk and USR2 did not. The order differs from the one in memory, where USR
  // came before SYS2, because loading puts the system file's formulas first.
  EXPECT_EQ(Listing(back), (std::vector<std::string>{"G/SYS", "G/SYS2", "G/USR"}));
}

// The two saves are independent: the first failure does not stop the second, so there are two
// boxes. The text is the one for a file that cannot be opened, unlike the write error of an
// interrupted rename.
TEST_F(StoreFiles, ASaveIntoAMissingFolderReportsEachFileThatFailed) {
  CNrIndexManager store;
  store.SetStorePaths((root + "/nofolder/NrIndexS.dat").c_str(), (root + "/nofolder/nrindexu.dat").c_str());
  store.AddGroup(new CNrIndexGroup("G"));
  EXPECT_EQ(store.Save(), 0);
  std::vector<platform::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "保存指标时出现错误：打开文件失败。  ");
  EXPECT_EQ(boxes[1].text, "保存指标时出现错误：打开文件失败。  ");
}

// Damaged files: what is valid before the damage stays, nothing crashes, and a damaged
// file is kept aside before the first save replaces it.
TEST_F(StoreFiles, DamagedUserStoresAreRefusedCleanlyAndKeptAsideBeforeTheNextSave) {
  const std::vector<uint8_t> good = Record(MakeFormula("GOOD", "G:C;"));
  std::vector<uint8_t> hugeLength = Record(MakeFormula("HUGE", "H:C;"));
  // The offset is 49: one leading byte, then fields of 16 and 32 bytes. Bytes 49 to 52 are
  // overwritten, and a reader that trusted this length would run far past the end of the data.
  std::memset(hugeLength.data() + 1 + 16 + 32, 0xFF, 4);  // description length 0xFFFFFFFF
  std::vector<uint8_t> cut = Record(MakeFormula("CUT", "K:C;"));
  cut.resize(cut.size() - 3);
  const std::vector<uint8_t> wholeStore = Encipher(PlainStore({{"G", {good}}}), kNrStoreKeyDefault);

  struct Case {
    const char *what;
    std::vector<uint8_t> file;
    std::vector<std::string> loaded;
    bool message;
  };
  // A good record also follows the damaged one. With the length unusable the start of the next
  // record is unknown, so G/GOOD is expected once and not twice.
  std::vector<uint8_t> plainHuge = PlainStore({{"G", {good, hugeLength, good}}});
  std::vector<uint8_t> plainCut = PlainStore({{"G", {good}}});
  // The cut record goes in before the group's end byte, behind the good record, which is still
  // expected to load.
  plainCut.insert(plainCut.end() - 1, cut.begin(), cut.end());
  plainCut.pop_back();  // no end byte: the file ends inside the record
  std::vector<uint8_t> badMagic = PlainStore({{"G", {good}}});
  badMagic[0] = 'X';
  std::vector<uint8_t> badVersion = PlainStore({{"G", {good}}});
  badVersion[7] = 2;
  // The first four cases damage the enciphered form and bring a message with nothing loaded. The
  // last four are properly enciphered with damaged contents: they bring no message, and the
  // records before the damage, if the header is right, are loaded.
  const Case cases[] = {
      {"enciphered file cut in half", std::vector<uint8_t>(wholeStore.begin(), wholeStore.begin() + wholeStore.size() / 2), {}, true},
      {"another key", Encipher(PlainStore({{"G", {good}}}), "OTHERKEY12345678"), {}, true},
      {"not enciphered", std::vector<uint8_t>(100, 0x5A), {}, true},
      {"header only", std::vector<uint8_t>(wholeStore.begin(), wholeStore.begin() + 10), {}, true},
      {"wrong magic", Encipher(badMagic, kNrStoreKeyDefault), {}, false},
      {"wrong version", Encipher(badVersion, kNrStoreKeyDefault), {}, false},
      {"length 0xFFFFFFFF", Encipher(plainHuge, kNrStoreKeyDefault), {"G/GOOD"}, false},
      {"record cut short", Encipher(plainCut, kNrStoreKeyDefault), {"G/GOOD"}, false},
  };
  WriteStoreFile(systemPath, PlainStore({{"S", {Record(MakeFormula("SYS", "S:C;", kNrSystemFormula))}}}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    platform::MessageBoxScript::Clear();
    // Removes the copy left by the previous case; otherwise the check after the save could be met
    // by an old file.
    std::remove((userPath + ".bad").c_str());
    WriteBytes(userPath, c.file);
    CNrIndexManager store;
    Point(store);
    store.Load();
    std::vector<std::string> expected = {"S/SYS"};
    expected.insert(expected.end(), c.loaded.begin(), c.loaded.end());
    EXPECT_EQ(Listing(store), expected);
    std::vector<platform::MessageBoxRecord> boxes = Boxes();
    EXPECT_EQ(boxes.size(), c.message ? 1u : 0u);
    if (c.message && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text, "读取自定义指标配置文件时出现错误。  ");
    }
    EXPECT_EQ(store.Save(), 1);
    // The copy is compared with the raw bytes of the case, so it must be the file as it was found,
    // not one rebuilt from what could be loaded.
    EXPECT_EQ(ReadBytes(userPath + ".bad"), c.file) << "the damaged file is kept aside";
    // Once replaced, a later save does not copy the new file aside again.
    std::remove((userPath + ".bad").c_str());
    EXPECT_EQ(store.Save(), 1);
    EXPECT_FALSE(Exists(userPath + ".bad"));
  }
}

// Load returns 0 when either file is missing, but only a missing system file is reported. A user
// who has not saved a formula yet has no user file, and that is a normal state.
TEST_F(StoreFiles, WithoutASystemFileTheUserFormulasStillLoadAndWithoutAUserFileThereIsNoMessage) {
  WriteStoreFile(userPath, PlainStore({{"Mine", {Record(MakeFormula("U", "U:C;"))}}}));
  {
    CNrIndexManager store;
    Point(store);
    EXPECT_EQ(store.Load(), 0);
    EXPECT_EQ(Listing(store), (std::vector<std::string>{"Mine/U"}));
    std::vector<platform::MessageBoxRecord> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSystemReadText);
    EXPECT_EQ(boxes[0].owner, nullptr);
  }
  platform::MessageBoxScript::Clear();
  std::remove(userPath.c_str());
  WriteStoreFile(systemPath, PlainStore({{"S", {Record(MakeFormula("SYS", "S:C;", kNrSystemFormula))}}}));
  CNrIndexManager store;
  Point(store);
  EXPECT_EQ(store.Load(), 0);
  EXPECT_EQ(Listing(store), (std::vector<std::string>{"S/SYS"}));
  EXPECT_TRUE(Boxes().empty());
}

// No Point call is made here: the manager must find both paths by itself from the folders the
// fixture has set up.
TEST_F(StoreFiles, TheDefaultPathsAreTheSharedConfigFolderAndTheUserFolder) {
  CNrIndexManager store;
  store.AddGroup(new CNrIndexGroup("G"));
  store.groups->Add(MakeFormula("SYS", "S:C;", kNrSystemFormula));
  store.groups->Add(MakeFormula("USR", "U:C;"));
  EXPECT_EQ(store.UserStorePath(), user + "/nrindexu.dat");
  ASSERT_EQ(store.Save(), 1);
  EXPECT_TRUE(Exists(cfg + "/NrIndexS.dat"));
  EXPECT_TRUE(Exists(user + "/nrindexu.dat"));
  CNrIndexManager back;
  EXPECT_EQ(back.Load(), 1);
  EXPECT_EQ(Listing(back), (std::vector<std::string>{"G/SYS", "G/USR"}));
}

TEST_F(StoreFiles, TheSaverThreadWaitsForTheLockAndIsJoinedBeforeTheStoreGoes) {
  {
    CNrIndexManager store;
    Point(store);
    store.AddGroup(new CNrIndexGroup("G"));
    store.groups->Add(MakeFormula("USR", "U:C;"));
    {
      // The inner block releases the lock before the store is destroyed. If it were still held
      // then, the destructor would wait for savers that are themselves waiting for the lock.
      EAutoLock held(store.lock);  // a formula dialog is open
      ASSERT_TRUE(store.SaveAsync());
      ASSERT_TRUE(store.SaveAsync());
      EXPECT_FALSE(Exists(userPath)) << "no save while the lock is held";
    }
    // The destructor joins both savers.
  }
  // The file can be checked without a delay only because the store's block has ended and both
  // savers are joined.
  EXPECT_TRUE(Exists(userPath));
  CNrIndexManager back;
  Point(back);
  back.Load();
  EXPECT_EQ(Listing(back), (std::vector<std::string>{"G/USR"}));
}

// Each save replaces the two files whole and keeps their permissions: a store closed to
// other users stays closed, whatever the umask gives a new file.
TEST_F(StoreFiles, ASaveKeepsEachFilesPermissions) {
  // With this mask a new file usually gets 0644. The modes set below, 0640 and 0600, differ from
  // that and from each other, so lost or swapped permissions would show.
  const mode_t mask = umask(022);
  CNrIndexManager store;
  Point(store);
  store.AddGroup(new CNrIndexGroup("G"));
  store.groups->Add(MakeFormula("SYS", "S:C;", kNrSystemFormula));
  store.groups->Add(MakeFormula("USR", "U:C;"));
  // This save creates the files, so that chmod has something to work on; the second one is the
  // save under test.
  ASSERT_EQ(store.Save(), 1);
  ASSERT_EQ(chmod(systemPath.c_str(), 0640), 0);
  ASSERT_EQ(chmod(userPath.c_str(), 0600), 0);
  ASSERT_EQ(store.Save(), 1);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(systemPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(stat(userPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreFiles, TheStoreKeyIsASettingWithTheBuiltInDefault) {
  std::ofstream(cfg + "/UserPath.INI") << "[Path]\r\nUserPath=" << user << "/\r\n";
  std::ofstream(cfg + "/SETTING.INI") << "[Formula]\r\nStoreKey=ABCDEFGH12345678\r\nExportKey=TOOLONGKEY1234567\r\n";
  // The settings were written behind the back of the profile cache. It is flushed and the utility
  // data set up again before the keys are read, or values from before could still be in use.
  platform::FlushProfileCache();
  InitUtilData(bin.c_str());
  EXPECT_EQ(CNrIndexManager::StoreKey(), "ABCDEFGH12345678");
  EXPECT_EQ(CNrIndexManager::ExportKey(), kNrExportKeyDefault) << "17 characters: the default";

  CNrIndexManager store;
  Point(store);
  store.AddGroup(new CNrIndexGroup("G"));
  store.groups->Add(MakeFormula("USR", "U:C;"));
  ASSERT_EQ(store.Save(), 1);
  // Decipher returns nothing for a wrong key, so the two checks together show that the configured
  // key was used and the default was not.
  EXPECT_FALSE(Decipher(ReadBytes(userPath), "ABCDEFGH12345678").empty());
  EXPECT_TRUE(Decipher(ReadBytes(userPath), kNrStoreKeyDefault).empty());
}

#ifdef NORVON_SHIPPED_SYSTEM_STORE
TEST_F(StoreFiles, TheShippedSystemStoreHoldsTheFormulasTheChartsUseByName) {
  CNrIndexManager store;
  // The system path is the shipped file itself, so this test only loads: a Save here would replace
  // the shipped store.
  store.SetStorePaths(NORVON_SHIPPED_SYSTEM_STORE, userPath.c_str());
  EXPECT_EQ(store.Load(), 0) << "no user file yet";
  EXPECT_TRUE(Boxes().empty()) << "every shipped formula compiles";
  struct Named {
    const char *name;
    uint32_t kind;
  };
  // The number is the expected value of the flag bits under kNrPaneKindMask. The four with 2 are
  // the main chart styles checked again further down.
  const Named named[] = {{"K", 2},    {"BAR", 2},  {"TWR", 2},    {"OX", 2},  {"MA", 1},  {"VOL", 0},
                         {"MACD", 0}, {"AMOUNT", 0}, {"RSI", 0},  {"DMA", 0}, {"EMA", 1}, {"KDJ", 0},
                         {"BOLL", 1}, {"WR", 0},   {"CCI", 0},    {"OBV", 0}, {"BIAS", 0}, {"DMI", 0}};
  for (const Named &n : named) {
    SCOPED_TRACE(n.name);
    const CNrIndex *f = store.FindFormula(n.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->flags & kNrPaneKindMask, n.kind);
    EXPECT_TRUE(f->flags & kNrSystemFormula);
    CNrIndex chart;
    EXPECT_EQ(store.LoadFormula(n.name, &chart), 1);
    EXPECT_STREQ(chart.errorText, "");
    EXPECT_NE(chart.variables, nullptr);
  }
  // The two arrays run in parallel: the style at an index belongs to the name at the same index.
  const BYTE mainStyles[] = {kNrStyleKStick, kNrStyleBarStick, kNrStyleTowerStick, kNrStylePointFigure};
  const char *mainNames[] = {"K", "BAR", "TWR", "OX"};
  for (int i = 0; i < 4; ++i) {
    const CNrIndex *f = store.FindFormula(mainNames[i]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->variables->style, mainStyles[i]) << mainNames[i];
  }
  ASSERT_NE(store.FindGroup("其它"), nullptr);
  // The texts were turned into GBK by the build step.
  EXPECT_STREQ(store.FindFormula("K")->description, "K线");
  EXPECT_STREQ(store.FindFormula("MACD")->description, "平滑异同移动平均线");
  ASSERT_NE(store.FindFormula("MACD")->usage, nullptr);
  // A result of 0 from rfind started at position 0 means that the usage text begins with this
  // phrase; what follows it is left open.
  EXPECT_EQ(std::string(store.FindFormula("MACD")->usage).rfind("DIF 上穿 DEA", 0), 0u);
}
#endif

}  // namespace
