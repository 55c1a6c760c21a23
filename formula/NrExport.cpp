/*
 * Writes chosen formulas to an enciphered export file and reads such a file back into the formula
 * store. Export runs from a selection of groups through a password check to one plain byte stream,
 * which is enciphered whole and written in one go. Import undoes the encipherment, checks magic
 * and version, then rebuilds each record as a separate formula before it touches the store. Both
 * directions must resolve to the same cipher key. Outcomes come back as a result code plus counts,
 * which the functions at the end turn into message boxes.
 */
#include "formula/NrExport.h"

#include <cstdio>
#include <cstring>

#include "elib/CDesEnc.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFileIO.h"
#include "formula/NrFormulaRecord.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

namespace {

constexpr char kMagic[] = "NiOutprt";  // 8 bytes on disk, no terminator
constexpr size_t kMagicSize = 8;
// Import accepts exactly this value, so raising it also turns away files written with the old one.
constexpr uint32_t kVersion = 1;

// The flags an imported formula may bring: pane kind, password, relative overlay. The
// system bit and unknown bits are dropped; the full-recalculation bit comes from the compile.
constexpr uint32_t kImportedFlags = kNrPaneKindMask | kNrHasPassword | kNrRelativeOverlay;

// These are printf formats: each conversion must keep matching the single argument passed with it.
constexpr char kExportCount[] = "共导出 %d 个指标。  ";
constexpr char kImportCount[] = "共导入 %d 个指标。  ";
constexpr char kOverwriteQuestion[] = "指标 %s 已存在，是否覆盖？  ";
constexpr char kNotImported[] = "部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ";

// Passwords asked during one export or import, with the one remembered for all formulas.
class PasswordGate {
 public:
  // Keeps only a reference, so the prompt must outlive the gate.
  explicit PasswordGate(const NrPasswordPrompt &prompt) : prompt_(prompt) {}

  // True when the formula's password was given (or remembered); false when cancelled.
  bool Confirm(const CNrIndex &formula) {
    // The remembered password is only a first try. With A and B under one password and C under
    // another, a checked box at A lets B pass unasked, while C asks again and, if still checked,
    // replaces the remembered text.
    if (remembered_ && platform::GbkEqualNoCase(rememberedText_, formula.password)) return true;
    if (!prompt_) return false;
    // Asks again after each wrong password; only a match or a cancelled prompt ends the loop.
    for (;;) {
      std::string text;
      // The box's state is a member passed by address, so it carries over to the next try and the
      // next formula.
      if (!prompt_(formula, &text, &forAll_)) return false;
      if (platform::GbkEqualNoCase(text, formula.password)) {
        if (forAll_) {
          remembered_ = true;
          rememberedText_ = text;
        }
        return true;
      }
    }
  }

 private:
  const NrPasswordPrompt &prompt_;
  bool forAll_ = true;  // the check box starts checked
  bool remembered_ = false;
  std::string rememberedText_;
};

bool IsProtected(const CNrIndex &formula) { return (formula.flags & kNrHasPassword) != 0 || formula.password[0] != 0; }

// The recalculation bit sits on the compiled variables and drawings; one carrier is enough to mark
// the whole formula.
bool CompiledNeedsFullRecalc(const CNrIndex &formula) {
  for (const CNrIndexVariable *v = formula.variables; v; v = v->next) {
    if (v->flags & kNrNeedsFullRecalc) return true;
  }
  for (const CNrIndexDraw *d = formula.drawings; d; d = d->next) {
    if (d->flags & kNrNeedsFullRecalc) return true;
  }
  return false;
}

// The result is a message box button code, and a supplied prompt must answer in the same codes:
// IDYES overwrites, IDCANCEL ends the import, anything else declines this formula.
int AskOverwrite(const NrOverwritePrompt &overwrite, const char *name) {
  if (overwrite) return overwrite(name);
  char text[128];
  std::snprintf(text, sizeof(text), kOverwriteQuestion, name);
  return MessageBox(nullptr, text, "确认", MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
}

// Only a null key selects the configured one; any other string is used as given.
std::string KeyOrSetting(const char *key) { return key ? std::string(key) : CNrIndexManager::ExportKey(); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Selections.

std::vector<NrExportGroup> NrSelectGroup(const CNrIndexGroup *group) {
  std::vector<NrExportGroup> what;
  // A null group yields an empty selection, which export reports as nothing exported.
  if (!group) return what;
  NrExportGroup g{group, {}};
  for (const CNrIndex *f = group->formulas; f; f = f->next) g.formulas.push_back(f);
  what.push_back(std::move(g));
  return what;
}

std::vector<NrExportGroup> NrSelectFormula(const CNrIndexManager &store, const CNrIndex *formula) {
  std::vector<NrExportGroup> what;
  if (const CNrIndexGroup *group = store.GroupOf(formula)) what.push_back(NrExportGroup{group, {formula}});
  return what;
}

// Walks the store rather than the selection, so the result follows store order, holds each formula
// once and ignores pointers the store does not contain. Selecting B, A, A where the store has A
// before B gives A, B.
std::vector<NrExportGroup> NrSelectFormulas(const CNrIndexManager &store, const std::vector<const CNrIndex *> &selected) {
  std::vector<NrExportGroup> what;
  for (const CNrIndexGroup *g = store.groups; g; g = g->next) {
    NrExportGroup item{g, {}};
    for (const CNrIndex *f = g->formulas; f; f = f->next) {
      for (const CNrIndex *s : selected) {
        if (s == f) {
          item.formulas.push_back(f);
          break;
        }
      }
    }
    if (!item.formulas.empty()) what.push_back(std::move(item));
  }
  return what;
}

// ---------------------------------------------------------------------------------------
// Export.

void NrBuildExportStream(const std::vector<NrExportGroup> &what, std::vector<uint8_t> *plain, int *formulas) {
  plain->clear();
  *formulas = 0;
  NrAppendBytes(plain, kMagic, kMagicSize);
  NrAppendUint32(plain, kVersion);
  for (const NrExportGroup &g : what) {
    if (!g.group) continue;
    // A 0 byte opens a group and import expects a 1 byte at the start of each record; that is how
    // it tells the two apart. The header takes 12 bytes, so the first group's name fills bytes 13
    // to 44 and its first record starts at 45.
    plain->push_back(0);
    NrAppendField(plain, g.group->name, 32);
    for (const CNrIndex *f : g.formulas) {
      NrAppendFormulaRecord(*f, plain);
      ++*formulas;
    }
  }
}

NrExportResult NrExportFormulas(const char *path, const std::vector<NrExportGroup> &what,
                                const NrPasswordPrompt &password, const char *key) {
  NrExportResult result;
  PasswordGate gate(password);
  std::vector<NrExportGroup> allowed;
  for (const NrExportGroup &g : what) {
    NrExportGroup item{g.group, {}};
    for (const CNrIndex *f : g.formulas) {
      if (!f) continue;
      if ((f->flags & kNrHasPassword) && !gate.Confirm(*f)) {
        ++result.skipped;
        continue;
      }
      item.formulas.push_back(f);
    }
    // Added even when every formula was skipped, so a written file can hold an empty group, which
    // import still creates.
    allowed.push_back(std::move(item));
  }
  std::vector<uint8_t> plain;
  NrBuildExportStream(allowed, &plain, &result.exported);
  // Tests the formula count, not the stream size, since the header and group names are there
  // regardless. Leaving here keeps any file already at the path untouched.
  if (result.exported == 0) {
    result.result = kNioNothingExported;
    return result;
  }
  CDesEnc cipher(KeyOrSetting(key).c_str());
  std::vector<uint8_t> enciphered;
  // The size test must come first: the cipher takes a 32-bit length and the cast would cut a
  // larger one.
  if (plain.size() > UINT32_MAX ||
      !cipher.EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &enciphered)) {
    result.result = kNioWriteFailed;
    // The count was set while the stream was built, so each failure after that has to reset it.
    result.exported = 0;
    return result;
  }
  switch (NrWriteFileReplacing(path, enciphered.data(), enciphered.size())) {
    case kNrWriteOk: break;
    case kNrWriteOpenFailed:
      result.result = kNioOpenFailed;
      result.exported = 0;
      break;
    default:
      result.result = kNioWriteFailed;
      result.exported = 0;
      break;
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// Import.

NrImportResult NrImportStream(CNrIndexManager &store, const uint8_t *data, size_t size,
                              const NrOverwritePrompt &overwrite, const NrPasswordPrompt &password) {
  NrImportResult result;
  // The length is tested before the compare so that short input is never read past its end; the
  // last test covers the four version bytes.
  if (size < kMagicSize || std::memcmp(data, kMagic, kMagicSize) != 0 || size < kMagicSize + 4) {
    result.result = kNioBadFormat;
    return result;
  }
  if (NrReadUint32(data + kMagicSize) != kVersion) {
    result.result = kNioNewerVersion;
    return result;
  }
  EAutoLock guard(store.lock);
  PasswordGate gate(password);
  size_t pos = kMagicSize + 4;
  bool ended = false;
  while (!ended && pos < size && data[pos] == 0) {
    ++pos;
    // pos is at most size after the step above, so the subtraction cannot wrap.
    if (size - pos < 32) break;  // the group name is cut short
    char groupName[32] = {};
    {
      // The name may fill all 32 bytes without a terminator, so its length is searched within the
      // field only.
      const void *nul = std::memchr(data + pos, 0, 32);
      size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - (data + pos)) : 32;
      platform::CopyGbkField(groupName, sizeof(groupName), std::string_view(reinterpret_cast<const char *>(data + pos), n));
    }
    pos += 32;
    CNrIndexGroup *group = store.FindGroup(groupName);
    if (!group) {
      group = new CNrIndexGroup(groupName);
      store.AddGroup(group);
    }
    while (pos < size && data[pos] == 1) {
      NrFormulaRecord record;
      if (NrReadFormulaRecord(data, size, &pos, &record) != kNrRecordOk) {
        ended = true;  // a record cut short or damaged ends the import; what was taken stays
        break;
      }
      CNrIndex working;
      // Compiled into a local formula first: a record that fails is counted and passed over, and a
      // stored formula of the same name stays as it was.
      if (!record.name[0] || !NrBuildFormula(record, &working)) {
        ++result.failed;
        continue;
      }
      const uint32_t flags = (record.flags & kImportedFlags) | (CompiledNeedsFullRecalc(working) ? uint32_t{kNrNeedsFullRecalc} : 0u);
      // The search covers the store, not just this group. A match is refilled in place and stays
      // in its own group; the group named in the stream receives new formulas only. A name
      // repeated in the stream finds the copy just added and asks about overwriting it.
      CNrIndex *existing = store.FindFormula(working.name);
      if (!existing) {
        CNrIndex *fresh = new CNrIndex;
        fresh->LoadFrom(working);
        fresh->flags = flags;
        group->Add(fresh);
        ++result.imported;
        continue;
      }
      int answer = AskOverwrite(overwrite, existing->name);
      // Cancelling stops the whole import, but formulas already taken stay.
      if (answer == IDCANCEL) {
        result.cancelled = true;
        ended = true;
        break;
      }
      if (answer != IDYES) {
        ++result.declined;
        continue;
      }
      // Asked only after a yes to overwriting, and about the stored formula's password, not the
      // imported one's.
      if (IsProtected(*existing) && !gate.Confirm(*existing)) {
        ++result.refused;
        continue;
      }
      // Saved before the reload, because the flags are then rebuilt from the record, whose system
      // bit is masked out.
      const uint32_t system = existing->flags & kNrSystemFormula;
      if (!existing->LoadFrom(working)) {
        // Only a failed allocation gets here (the text compiled a moment ago); the stored
        // formula is not left nameless.
        std::memcpy(existing->name, working.name, sizeof(existing->name));
      }
      existing->flags = flags | system;
      ++result.imported;
      // Comes after the flags are set, so that whatever reacts finds the finished formula.
      store.NotifyFormulaChanged(existing->name);
    }
    if (pos < size && data[pos] != 0 && data[pos] != 1) break;  // not a marker: the stream ends
  }
  return result;
}

NrImportResult NrImportFormulas(CNrIndexManager &store, const char *path, const NrOverwritePrompt &overwrite,
                                const NrPasswordPrompt &password, const char *key) {
  NrImportResult result;
  std::vector<uint8_t> file;
  NrReadFileResult read = NrReadWholeFile(path, kNrMaxStoreFile, &file);
  // A file over the size limit is reported like one that cannot be deciphered.
  if (read == kNrReadTooLarge) {
    result.result = kNioNotDeciphered;
    return result;
  }
  if (read != kNrReadOk) {
    result.result = kNioReadFailed;
    return result;
  }
  uint32_t plainSize = 0;
  std::vector<uint8_t> plain;
  CDesEnc cipher(KeyOrSetting(key).c_str());
  // The announced plain size is checked against the limit before deciphering begins.
  if (!CDesEnc::PeekPlainSize(file.data(), file.size(), &plainSize) || plainSize > kNrMaxStoreFile ||
      !cipher.DecryptFromMemory(file.data(), file.size(), &plain)) {
    result.result = kNioNotDeciphered;
    return result;
  }
  file.clear();
  return NrImportStream(store, plain.data(), plain.size(), overwrite, password);
}

// ---------------------------------------------------------------------------------------
// Names and messages.

std::string NrWithNioExtension(const char *chosen) {
  std::string name = chosen ? chosen : "";
  // The length test keeps the subtraction from wrapping. "a.NIO" stays as it is, "a.txt" becomes
  // "a.txt.nio", and a null choice gives ".nio".
  if (name.size() >= 4 && platform::GbkEqualNoCase(std::string_view(name).substr(name.size() - 4), ".nio")) return name;
  return name + ".nio";
}

const char *NrNioResultText(NrNioResult result) {
  switch (result) {
    // Both callers here handle success themselves, so this empty text never reaches a box.
    case kNioOk: return "";
    case kNioNothingExported: return "没有导出任何指标。  ";
    case kNioOpenFailed: return "导出指标时出现错误：打开文件失败。  ";
    case kNioWriteFailed: return "导出指标时出现错误：写入文件失败。  ";
    case kNioNotDeciphered: return "导入时出现错误，可能是文件格式不正确。  ";
    case kNioReadFailed: return "导入时出现错误，无法读取文件。  ";
    case kNioBadFormat: return "指标导出文件格式不正确。  ";
    case kNioNewerVersion: return "指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  ";
  }
  return "";
}

void NrShowExportResult(HWND owner, const NrExportResult &result) {
  if (result.result == kNioOk) {
    char text[64];
    std::snprintf(text, sizeof(text), kExportCount, result.exported);
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  } else if (result.result == kNioNothingExported) {
    MessageBox(owner, NrNioResultText(result.result), "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  } else {
    MessageBox(owner, NrNioResultText(result.result), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
}

// A cancelled import still shows its count. Of five records with one failed and one declined, the
// first box says 3 and a second warns about the failure; declined and refused formulas are not
// mentioned.
void NrShowImportResult(HWND owner, const NrImportResult &result) {
  if (result.result != kNioOk) {
    MessageBox(owner, NrNioResultText(result.result), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof(text), kImportCount, result.imported);
  MessageBox(owner, text, "导入完毕", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  if (result.failed > 0) MessageBox(owner, kNotImported, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
}
