// Indicator export files (".nio"): export and import round trips, the choices of the
// dialogs as parameters (overwrite Yes/No/Cancel, passwords), masked flags, records that
// do not compile, exports that write nothing, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formula/NrExport.h"
#include "formula/tests/StoreTestUtil.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

using namespace store_test;

namespace {

// Passed as the last argument to the imports and exports here, and to Encipher and Decipher where
// a test builds or opens the bytes itself. Both sides must use the same key. The damaged-file test
// passes another key on purpose, and the last test passes none.
constexpr char kKey[] = "TESTEXPORTKEY123";

// Shared by the whole file because a window procedure has no access to the fixture. SetUp empties
// it, and a test that imports several times must empty it between rounds.
std::vector<std::string> g_changed;  // names announced with message 2125

// The WPARAM carries a pointer to the formula's name. The text is copied at once and read to at
// most 16 bytes, so a name that fills its field without a terminator is not overrun.
LRESULT FrameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == kNrFormulaChangedMessage) {
    g_changed.push_back(std::string(reinterpret_cast<const char *>(wp), strnlen(reinterpret_cast<const char *>(wp), 16)));
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// The class is registered once per process, because registering the same class name again fails.
// Each call creates a new window, which the caller must destroy.
HWND MakeFrame() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "NioTestFrame";
    EXPECT_NE(RegisterClass(&wc), 0);
    registered = true;
  }
  return CreateWindowEx(0, "NioTestFrame", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Answers a password prompt from a list; records every prompt and the check box as shown.
struct PasswordScript {
  // Only the answers are required. With no check box list, every prompt leaves the box as it was
  // shown.
  explicit PasswordScript(std::vector<std::string> a, std::vector<bool> f = {})
      : answers(std::move(a)), forAllToSet(std::move(f)) {}
  std::vector<std::string> answers;  // past the end: cancel
  std::vector<bool> forAllToSet;     // the check box state the user leaves (default: as shown)
  std::vector<std::string> asked;
  // The returned function keeps a pointer to this script, so the script must outlive the import or
  // export that uses it. The index is taken before the name is recorded: the first prompt reads
  // entry 0. The check box is set before the answers are looked up, so it can change even on a
  // prompt that is then cancelled.
  NrPasswordPrompt Prompt() {
    return [this](const CNrIndex &f, std::string *text, bool *forAll) {
      size_t i = asked.size();
      asked.push_back(f.name);
      if (i < forAllToSet.size()) *forAll = forAllToSet[i];
      if (i >= answers.size()) return false;
      *text = answers[i];
      return true;
    };
  }
};

class Nio : public StoreTest {
 protected:
  // The base SetUp runs first, and the path is put together from bin only after it.
  void SetUp() override {
    StoreTest::SetUp();
    g_changed.clear();
    file = bin + "/out.nio";
  }
  std::string file;
};

// Sets the flag and the password together, since a formula counts as protected here by carrying
// both. The caller owns the result until it is added to a group.
CNrIndex *Protected(const char *name, const char *source, const char *password) {
  CNrIndex *f = MakeFormula(name, source, kNrHasPassword);
  std::snprintf(f->password, sizeof(f->password), "%s", password);
  return f;
}

// Takes one plain and one protected formula through a file into an empty store. The fields are
// chosen to differ from a fresh formula's: flags, a parameter, two reference lines, description,
// usage and password.
TEST_F(Nio, AnExportedGroupImportsIntoAnotherStoreWithEveryField) {
  CNrIndexManager from;
  auto *g = new CNrIndexGroup("导出组");
  CNrIndex *a = MakeFormula("AA", "X:MA(C,N);REFLINE:20,80;", 1 | kNrRelativeOverlay, {MakeParam("N", 1, 99, 5, 8)});
  std::snprintf(a->description, sizeof(a->description), "%s", "说明文字");
  a->SetUsage("用法");
  g->Add(a);
  g->Add(Protected("BB", "Y:C;", "Secret"));
  from.AddGroup(g);

  // The first answer is wrong and the second differs from "Secret" only in case. BB is therefore
  // prompted twice, and AA, having no password, not at all.
  PasswordScript pw{{"wrong", "SECRET"}};
  NrExportResult out = NrExportFormulas(file.c_str(), NrSelectGroup(g), pw.Prompt(), kKey);
  EXPECT_EQ(out.result, kNioOk);
  EXPECT_EQ(out.exported, 2);
  EXPECT_EQ(pw.asked, (std::vector<std::string>{"BB", "BB"})) << "asked again until right, in any case";
  std::vector<uint8_t> bytes = ReadBytes(file);
  EXPECT_FALSE(Contains(bytes, {'N', 'i', 'O', 'u', 't'})) << "enciphered on disk";
  std::vector<uint8_t> plain = Decipher(bytes, kKey);
  // Stops the test before the comparison below could read past a shorter buffer. The 13 bytes are
  // eight of magic, the version 1 as four bytes with the low one first, and a zero byte that opens
  // a group.
  ASSERT_GE(plain.size(), 13u);
  EXPECT_EQ(std::memcmp(plain.data(), "NiOutprt\x01\0\0\0\0", 13), 0);

  CNrIndexManager to;
  // Neither a question nor a password prompt is given. The target store is empty, so no name
  // collides and nothing has to be asked.
  NrImportResult in = NrImportFormulas(to, file.c_str(), nullptr, nullptr, kKey);
  EXPECT_EQ(in.result, kNioOk);
  EXPECT_EQ(in.imported, 2);
  EXPECT_EQ(Listing(to), (std::vector<std::string>{"导出组/AA", "导出组/BB"}));
  const CNrIndex *back = to.FindFormula("aa");
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->description, "说明文字");
  EXPECT_STREQ(back->usage, "用法");
  EXPECT_EQ(back->flags, 1u | kNrRelativeOverlay);
  // 8 is the last number given to MakeParam, so the current value travels and does not fall back
  // to another of the parameter's numbers.
  EXPECT_EQ(back->params[0].current, 8);
  EXPECT_EQ(back->refLineCount, 2u);
  // Variables and reference lines exist only after a compile, so the import has compiled the
  // source and not just copied its text.
  EXPECT_NE(back->variables, nullptr);
  // The password arrives as it was stored in the formula, not as "SECRET", the spelling typed at
  // the prompt.
  EXPECT_STREQ(to.FindFormula("BB")->password, "Secret");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(g_changed.empty()) << "new formulas are no change to an open chart";
}

// The file's "dup" collides with the store's "DUP", so names are matched in any case. It sits
// between two new formulas, which shows what each answer does to the records before and after it.
TEST_F(Nio, OverwritingAsksYesNoOrCancelAndAnOverwriteTellsTheCharts) {
  // The file: group "NewG" with X1, DUP, X2.
  {
    CNrIndexManager source;
    auto *g = new CNrIndexGroup("NewG");
    g->Add(MakeFormula("X1", "A:C;"));
    g->Add(MakeFormula("dup", "B:O+1;", 2));
    g->Add(MakeFormula("X2", "D:H;"));
    source.AddGroup(g);
    ASSERT_EQ(NrExportFormulas(file.c_str(), NrSelectGroup(g), nullptr, kKey).exported, 3);
  }
  struct Case {
    // Yes overwrites and counts as imported: 3 in all. No skips that one record, leaving 2
    // imported and 1 declined. Cancel stops there: X1 is already in the store and stays, while X2
    // is not reached, so 1 is imported and none declined.
    int answer;
    int imported, declined;
    bool cancelled;
    std::vector<std::string> listing;
    const char *dupSource;
  } cases[] = {
      {IDYES, 3, 0, false, {"G/dup", "NewG/X1", "NewG/X2"}, "B:O+1;"},
      {IDNO, 2, 1, false, {"G/DUP", "NewG/X1", "NewG/X2"}, "Z:L;"},
      {IDCANCEL, 1, 0, true, {"G/DUP", "NewG/X1"}, "Z:L;"},
  };
  HWND frame = MakeFrame();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    g_changed.clear();
    CNrIndexManager store;
    // The frame is the window that receives the change message, so without it the overwrite would
    // leave g_changed empty.
    store.SetFrameWindow(frame);
    store.AddGroup(new CNrIndexGroup("G"));
    store.groups->Add(MakeFormula("DUP", "Z:L;", kNrSystemFormula));
    std::vector<std::string> asked;
    NrImportResult r = NrImportFormulas(
        store, file.c_str(),
        [&](const char *name) {
          asked.push_back(name);
          return c.answer;
        },
        nullptr, kKey);
    // Cancelling is not an error: the result stays kNioOk and only the cancelled flag tells the
    // difference.
    EXPECT_EQ(r.result, kNioOk);
    EXPECT_EQ(r.imported, c.imported);
    EXPECT_EQ(r.declined, c.declined);
    EXPECT_EQ(r.cancelled, c.cancelled);
    // One question for three records, and it shows the store's spelling "DUP", not the file's
    // "dup".
    EXPECT_EQ(asked, (std::vector<std::string>{"DUP"}));
    EXPECT_EQ(Listing(store), c.listing) << "an overwritten formula stays in its group";
    const CNrIndex *dup = store.FindFormula("DUP");
    EXPECT_STREQ(dup->source, c.dupSource);
    if (c.answer == IDYES) {
      EXPECT_EQ(dup->flags, 2u | kNrSystemFormula) << "the imported pane kind, the system bit kept";
      // The test pumps no messages itself, so the announcement has to arrive during the import
      // call. It carries the name as it is after the overwrite.
      EXPECT_EQ(g_changed, (std::vector<std::string>{"dup"}));
    } else {
      EXPECT_TRUE(g_changed.empty());
    }
  }
  // Without a question given, the message box asks.
  platform::MessageBoxScript::Clear();
  // One queued answer is enough, since X1 and X2 are new to this store and only DUP leads to a
  // question.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  CNrIndexManager store;
  store.AddGroup(new CNrIndexGroup("G"));
  store.groups->Add(MakeFormula("DUP", "Z:L;"));
  EXPECT_EQ(NrImportFormulas(store, file.c_str(), nullptr, nullptr, kKey).declined, 1);
  std::vector<platform::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "指标 DUP 已存在，是否覆盖？  ");
  EXPECT_EQ(boxes[0].caption, "确认");
  // The mask keeps only the button set, so the check does not depend on the icon or default button
  // bits.
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
  DestroyWindow(frame);
}

// The stream is built by hand because it needs records with unusual contents. Two of the four
// fail, one on an unknown function and one on its empty name, and the other two are still
// imported: a bad record does not end the import.
TEST_F(Nio, ImportedRecordsAreCheckedMaskedAndNeverStoredNameless) {
  // The same 13-byte header an export writes. Its last byte opens a group, so the group's name
  // must follow next, in a field of 32 bytes.
  std::vector<uint8_t> plain = {'N', 'i', 'O', 'u', 't', 'p', 'r', 't', 1, 0, 0, 0, 0};
  NrAppendField(&plain, "G", 32);
  // Takes ownership: the formula is written into the stream and then deleted, so the calls below
  // can pass fresh objects.
  auto add = [&](CNrIndex *f) {
    NrAppendFormulaRecord(*f, &plain);
    delete f;
  };
  add(MakeUncompiled("NEWFN", "X:NOSUCHFUNCTION(C);"));
  add(MakeUncompiled("", "Y:C;"));  // compiles, but has no name
  add(MakeFormula("SYSBIT", "Z:C;", kNrSystemFormula | 0x1 | 0x80000 | kNrNeedsFullRecalc));
  add(MakeFormula("FULL", "W:BACKSET(C>O,2);"));  // the compile sets the full-recalculation bit
  WriteBytes(file, Encipher(plain, kKey));

  CNrIndexManager store;
  NrImportResult r = NrImportFormulas(store, file.c_str(), nullptr, nullptr, kKey);
  EXPECT_EQ(r.result, kNioOk);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(r.failed, 2);
  EXPECT_EQ(Listing(store), (std::vector<std::string>{"G/SYSBIT", "G/FULL"}));
  // The record also carries the full-recalculation bit, which is dropped here because Z:C does not
  // need it. For FULL the same bit comes from compiling BACKSET, so it depends on the source and
  // not on the file.
  EXPECT_EQ(store.FindFormula("SYSBIT")->flags, 0x1u) << "no system bit, no unknown bits from a file";
  EXPECT_EQ(store.FindFormula("FULL")->flags & kNrNeedsFullRecalc, kNrNeedsFullRecalc);

  // Showing a result with 2 imported and 2 failed gives two boxes, the count first and a second
  // one captioned differently.
  NrShowImportResult(nullptr, r);
  std::vector<platform::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "共导入 2 个指标。  ");
  EXPECT_EQ(boxes[0].caption, "导入完毕");
  EXPECT_EQ(boxes[1].caption, "提示");
}

// The formulas in the file have no password, so the one that matters belongs to the stored formula
// about to be replaced.
TEST_F(Nio, OverwritingAProtectedFormulaNeedsItsPassword) {
  {
    CNrIndexManager source;
    source.AddGroup(new CNrIndexGroup("G"));
    source.groups->Add(MakeFormula("P1", "NEW:C;"));
    source.groups->Add(MakeFormula("P2", "NEW:C;"));
    ASSERT_EQ(NrExportFormulas(file.c_str(), NrSelectGroup(source.groups), nullptr, kKey).exported, 2);
  }
  // Answering Yes to each overwrite leaves the password as the only thing that can stop it.
  auto yes = [](const char *) { return IDYES; };
  struct Case {
    const char *what;
    bool prompt;
    std::vector<std::string> answers;  // past the end: cancel
    std::vector<bool> forAll;
    int imported, refused;
    // For "bad" the count is 3: P1 takes the wrong answer and then a cancel, and P2 meets the end
    // of the list at once. A remembered password needs 1 prompt for both, and a cleared check box
    // needs 2.
    size_t prompts;
  } cases[] = {
      {"no password prompt given", false, {}, {}, 0, 2, 0},
      {"wrong, then cancelled, for each", true, {"bad"}, {}, 0, 2, 3},
      {"right in another case, remembered for both", true, {"SAME"}, {}, 2, 0, 1},
      {"right with the check box cleared: each asked", true, {"same", "Same"}, {false}, 2, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNrIndexManager store;
    store.AddGroup(new CNrIndexGroup("G"));
    store.groups->Add(Protected("P1", "OLD:C;", "same"));
    store.groups->Add(Protected("P2", "OLD:C;", "same"));
    PasswordScript pw{c.answers, c.forAll};
    NrImportResult r = NrImportFormulas(store, file.c_str(), yes, c.prompt ? pw.Prompt() : nullptr, kKey);
    EXPECT_EQ(r.imported, c.imported);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(pw.asked.size(), c.prompts);
    // P2 is checked because it comes second, where a remembered password or a repeated prompt
    // takes effect.
    EXPECT_STREQ(store.FindFormula("P2")->source, c.imported ? "NEW:C;" : "OLD:C;");
  }
}

// Covers two ways to write nothing: a group without formulas, and a protected formula whose prompt
// ends in a cancel. In both cases the four bytes already in the file must survive.
TEST_F(Nio, AnExportThatWritesNothingLeavesTheChosenFileAlone) {
  WriteBytes(file, {'k', 'e', 'e', 'p'});
  CNrIndexManager store;
  store.AddGroup(new CNrIndexGroup("Empty"));
  auto *g = new CNrIndexGroup("Locked");
  g->Add(Protected("LOCK", "L:C;", "pw"));
  store.AddGroup(g);

  NrExportResult r = NrExportFormulas(file.c_str(), NrSelectGroup(store.groups), nullptr, kKey);
  EXPECT_EQ(r.result, kNioNothingExported);
  PasswordScript pw{{"nope"}};  // wrong, then cancel
  r = NrExportFormulas(file.c_str(), NrSelectFormula(store, g->formulas), pw.Prompt(), kKey);
  EXPECT_EQ(r.result, kNioNothingExported);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(ReadBytes(file), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  // An export that gives up must not leave a temporary file beside the target either.
  EXPECT_FALSE(Exists(file + ".tmp"));

  NrShowExportResult(nullptr, r);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "没有导出任何指标。  ");
}

// S1 and S2 share a password apart from its case, S3 has another, and FREE needs none. G3 is empty
// and nothing in it is selected.
TEST_F(Nio, OnePasswordRememberedForAllProtectedFormulasOfAnExport) {
  CNrIndexManager store;
  auto *g1 = new CNrIndexGroup("G1");
  g1->Add(Protected("S1", "A:C;", "same"));
  g1->Add(MakeFormula("FREE", "B:C;"));
  auto *g2 = new CNrIndexGroup("G2");
  g2->Add(Protected("S2", "A:C;", "SAME"));
  g2->Add(Protected("S3", "A:C;", "other"));
  store.AddGroup(g1);
  store.AddGroup(g2);
  store.AddGroup(new CNrIndexGroup("G3"));
  // Given out of order: S2, S1, FREE, S3. The prompts still begin with S1, so the export follows
  // the store and not this list.
  std::vector<const CNrIndex *> selected = {g2->formulas, g1->formulas, g1->formulas->next, g2->formulas->next};

  // The check box stays checked: one prompt covers S1 and S2; S3 is asked (and cancelled).
  PasswordScript remembered{{"Same"}};
  NrExportResult r = NrExportFormulas(file.c_str(), NrSelectFormulas(store, selected), remembered.Prompt(), kKey);
  // S1, S2 and FREE are written. The remembered "Same" does not fit S3, so S3 gets its own prompt,
  // finds no answer left and is skipped without losing the others.
  EXPECT_EQ(r.exported, 3);
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(remembered.asked, (std::vector<std::string>{"S1", "S3"}));

  // Cleared at the first prompt: the next protected formula is asked again.
  PasswordScript each{{"same", "same"}, {false}};
  // Writes to the same path again, so the import below sees only S1 and S2 from this second
  // export.
  r = NrExportFormulas(file.c_str(), NrSelectFormulas(store, {g1->formulas, g2->formulas}), each.Prompt(), kKey);
  EXPECT_EQ(r.exported, 2);
  EXPECT_EQ(each.asked, (std::vector<std::string>{"S1", "S2"}));

  // Groups in store order, each with its selected formulas in store order.
  CNrIndexManager back;
  NrImportFormulas(back, file.c_str(), nullptr, nullptr, kKey);
  EXPECT_EQ(Listing(back), (std::vector<std::string>{"G1/S1", "G2/S2"}));
}

// Each case damages one layer. Failures in the cipher, the magic or the version leave the store
// empty with an error result. A damaged record ends the reading but keeps what came before it, and
// the result is still kNioOk.
TEST_F(Nio, DamagedAndForeignFilesAreRefusedCleanly) {
  // Builds the plain stream, header and one group "G" followed by the given records. The version
  // is a parameter so that one case can claim a newer one.
  auto stream = [](const std::vector<std::vector<uint8_t>> &records, uint32_t version = 1) {
    std::vector<uint8_t> plain = {'N', 'i', 'O', 'u', 't', 'p', 'r', 't'};
    NrAppendUint32(&plain, version);
    plain.push_back(0);
    NrAppendField(&plain, "G", 32);
    for (const auto &r : records) plain.insert(plain.end(), r.begin(), r.end());
    return plain;
  };
  // The bytes are taken before the formula is deleted, so the record does not depend on it.
  auto record = [](const char *name) {
    CNrIndex *f = MakeFormula(name, "A:C;");
    std::vector<uint8_t> r = RecordOf(*f);
    delete f;
    return r;
  };
  std::vector<uint8_t> huge = record("HUGE");
  // The description length stands at byte 49 of the record, after 1 + 16 + 32 bytes. Of A, this
  // record and B, only A is imported, because with a false length the start of B cannot be found.
  std::memset(huge.data() + 1 + 16 + 32, 0xFF, 4);  // description length 0xFFFFFFFF
  std::vector<uint8_t> manyParams = record("MANY");
  const uint32_t count = 0x7FFFFFFF;  // the parameter count, after an empty description
  // An empty description takes up only its four length bytes, so the count follows at byte 53. The
  // value is far above the sixteen parameters a formula can hold.
  std::memcpy(manyParams.data() + 1 + 16 + 32 + 4, &count, 4);
  std::vector<uint8_t> cut = record("CUT");
  // Two bytes are missing at the very end of the stream, so the last record cannot be read in
  // full.
  cut.resize(cut.size() - 2);
  std::vector<uint8_t> badMagic = stream({record("A")});
  // Enciphered later with the right key, so deciphering succeeds and it is the format check that
  // refuses it.
  badMagic[2] = 'x';
  std::vector<uint8_t> whole = Encipher(stream({record("A")}), kKey);
  // Ends in 1 where 0 would open a group, and holds nothing more. The import succeeds with nothing
  // in it.
  std::vector<uint8_t> notFirstGroup = {'N', 'i', 'O', 'u', 't', 'p', 'r', 't', 1, 0, 0, 0, 1};

  struct Case {
    const char *what;
    std::vector<uint8_t> file;
    NrNioResult result;
    std::vector<std::string> listing;
  } cases[] = {
      {"not enciphered", std::vector<uint8_t>(64, 0x33), kNioNotDeciphered, {}},
      {"another key", Encipher(stream({record("A")}), "SOMEOTHERKEY0000"), kNioNotDeciphered, {}},
      {"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2), kNioNotDeciphered, {}},
      {"empty", {}, kNioNotDeciphered, {}},
      {"wrong magic", Encipher(badMagic, kKey), kNioBadFormat, {}},
      {"magic only", Encipher({'N', 'i', 'O', 'u', 't', 'p', 'r', 't'}, kKey), kNioBadFormat, {}},
      {"version 2", Encipher(stream({record("A")}, 2), kKey), kNioNewerVersion, {}},
      {"first marker not a group", Encipher(notFirstGroup, kKey), kNioOk, {}},
      {"length 0xFFFFFFFF", Encipher(stream({record("A"), huge, record("B")}), kKey), kNioOk, {"G/A"}},
      {"parameter count 0x7FFFFFFF", Encipher(stream({record("A"), manyParams}), kKey), kNioOk, {"G/A"}},
      {"record cut short", Encipher(stream({record("A"), cut}), kKey), kNioOk, {"G/A"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, c.file);
    CNrIndexManager store;
    NrImportResult r = NrImportFormulas(store, file.c_str(), nullptr, nullptr, kKey);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(Listing(store), c.listing);
  }
  CNrIndexManager store;
  // A file that cannot be read has its own result, distinct from one that is read but not
  // deciphered.
  EXPECT_EQ(NrImportFormulas(store, (bin + "/missing.nio").c_str(), nullptr, nullptr, kKey).result, kNioReadFailed);
  // The path still holds the last case's file, which is sound up to its cut record. The wrong key
  // alone causes the error box.
  NrShowImportResult(nullptr, NrImportFormulas(store, file.c_str(), nullptr, nullptr, "SOMEOTHERKEY0000"));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().text, "导入时出现错误，可能是文件格式不正确。  ");
  EXPECT_EQ(Boxes().back().caption, "错误");
}

// Only the end of the name counts, and the dot belongs to it: "a.nio.txt" gets a second extension
// and a bare "nio" becomes "nio.nio". An extension already there keeps its case.
TEST(NioName, TheExtensionIsAppendedUnlessTheNameEndsWithItInAnyCase) {
  const struct {
    const char *chosen, *expected;
  } cases[] = {{"a", "a.nio"}, {"a.nio", "a.nio"}, {"A.NIO", "A.NIO"}, {"a.nio.txt", "a.nio.txt.nio"}, {"nio", "nio.nio"}};
  for (const auto &c : cases) EXPECT_EQ(NrWithNioExtension(c.chosen), c.expected) << c.chosen;
}

// No key is passed and the test changes no setting, so the file must open with the default key. A
// non-empty result from Decipher is taken as success, and the import without a key has to pick the
// same one.
TEST_F(Nio, TheExportKeyIsTheSettingWhenNoKeyIsGiven) {
  CNrIndexManager store;
  store.AddGroup(new CNrIndexGroup("G"));
  store.groups->Add(MakeFormula("A", "A:C;"));
  ASSERT_EQ(NrExportFormulas(file.c_str(), NrSelectGroup(store.groups), nullptr).exported, 1);
  EXPECT_FALSE(Decipher(ReadBytes(file), kNrExportKeyDefault).empty());
  CNrIndexManager back;
  EXPECT_EQ(NrImportFormulas(back, file.c_str(), nullptr, nullptr).imported, 1);
}

}  // namespace
