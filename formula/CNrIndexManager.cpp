/*
 * Keeps the formulas in memory as a chain of named groups and moves them between that chain and
 * two enciphered files, one for system formulas and one for the user's. Loading deciphers a file,
 * checks its header and turns its records into formulas; records that cannot be built are kept as
 * bytes and written back on saving. Saving runs the other way, once per file, with a flag on each
 * formula choosing the file. Load and Save hold the store's lock, but the methods that search or
 * change the groups take none themselves. Background saves are threads that must be joined before
 * the groups are destroyed.
 */
#include "formula/CNrIndexManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "datacore/TUtilData.h"
#include "elib/CDesEnc.h"
#include "formula/NrFileIO.h"
#include "formula/NrFormulaRecord.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"

CNrIndexManager FormulaStore;

namespace {

constexpr char kMagic[] = "NrIndex";  // 7 bytes on disk, no terminating zero
constexpr size_t kMagicSize = 7;
constexpr uint32_t kVersion = 1;
// 7 + 4 = 11 bytes, so the first group name starts at offset 11.
constexpr size_t kHeaderSize = kMagicSize + 4;

constexpr char kSystemReadError[] = "读取系统指标配置文件时出现错误，请重新安装本软件。  ";
constexpr char kSystemFormatError[] = "系统指标配置文件出错，请重新安装本软件。  ";
constexpr char kUserReadError[] = "读取自定义指标配置文件时出现错误。  ";
constexpr char kNotImported[] = "部分技术分析指标未能导入，这些指标可能是由较新版本的软件所生成。  ";
constexpr char kSaveOpenError[] = "保存指标时出现错误：打开文件失败。  ";
constexpr char kSaveWriteError[] = "保存指标时出现错误：无法写入文件。  ";
constexpr char kUndefined[] = "指标未定义";

void ShowError(const char *text) { MessageBox(nullptr, text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST); }

template <typename T>
void DeleteChain(T *first) {
  while (first) {
    T *following = first->next;
    // The link is cut before the delete because the destructors of groups and kept records delete
    // whatever follows them. Without this the rest of the chain would be deleted twice.
    first->next = nullptr;
    delete first;
    first = following;
  }
}

// A setting that is missing, empty or longer than 16 bytes is replaced by the default as a whole,
// never shortened: 16 characters are accepted, 17 give the default.
std::string KeySetting(const char *key, const char *defaultValue) {
  char value[64] = {};
  DWORD n = ReadSettingString(kNrKeySection, key, defaultValue, value, sizeof(value));
  if (n == 0 || n > 16 || std::strlen(value) > 16 || value[0] == 0) return defaultValue;
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Groups.

CNrIndexKeptRecord::~CNrIndexKeptRecord() { DeleteChain(next); }

CNrIndexGroup::CNrIndexGroup(const char *groupName) : formulas(nullptr), count(0), next(nullptr), kept(nullptr) {
  std::memset(name, 0, sizeof(name));
  platform::CopyGbkField(name, sizeof(name), groupName ? groupName : "");
}

// A group owns its formulas, its kept records and also every group behind it. To delete a single
// group, take it out with RemoveGroup first, which clears its next pointer.
CNrIndexGroup::~CNrIndexGroup() {
  DeleteChain(next);
  delete formulas;  // a formula deletes the chain behind it
  delete kept;
}

// Takes ownership and appends at the end. The formula's next pointer is cleared, so it must
// already be out of any other list, or the formulas behind it there would be lost.
void CNrIndexGroup::Add(CNrIndex *formula) {
  if (!formula) return;
  formula->next = nullptr;
  CNrIndex **slot = &formulas;
  while (*slot) slot = &(*slot)->next;
  *slot = formula;
  ++count;
}

// Takes over a whole chain and recounts it, since FormulaAt relies on count. The former chain is
// not deleted here; whoever replaces it must already hold it.
void CNrIndexGroup::SetFormulas(CNrIndex *first) {
  formulas = first;
  count = 0;
  for (CNrIndex *f = first; f; f = f->next) ++count;
}

// Only unlinks: ownership goes back to the caller, and false means the formula is not in this
// group.
bool CNrIndexGroup::Remove(CNrIndex *formula) {
  for (CNrIndex **slot = &formulas; *slot; slot = &(*slot)->next) {
    if (*slot == formula) {
      *slot = formula->next;
      formula->next = nullptr;
      --count;
      return true;
    }
  }
  return false;
}

// Unlike Add, this leaves the record's next pointer alone, so a whole chain can be appended in one
// call. TakeKept depends on that.
void CNrIndexGroup::AddKept(CNrIndexKeptRecord *record) {
  if (!record) return;
  CNrIndexKeptRecord **slot = &kept;
  while (*slot) slot = &(*slot)->next;
  *slot = record;
}

void CNrIndexGroup::TakeKept(CNrIndexGroup *from) {
  if (!from || from == this) return;
  AddKept(from->kept);
  // Both groups would otherwise own and delete the same records. The test for from == this above
  // prevents a chain from being linked to its own end.
  from->kept = nullptr;
}

// ---------------------------------------------------------------------------------------
// The store.

CNrIndexManager::CNrIndexManager() : groups(nullptr) {
  // The program's one seeding of the standard random-number generator.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

CNrIndexManager::~CNrIndexManager() {
  // Saver threads run Save on this object and walk the groups, so they must have ended before
  // Clear deletes anything.
  WaitForSaves();
  Clear();
}

void CNrIndexManager::Clear() {
  DeleteChain(groups);
  groups = nullptr;
}

// A null or empty path brings back the default location.
void CNrIndexManager::SetStorePaths(const char *systemPath, const char *userPath) {
  systemPath_ = systemPath ? systemPath : "";
  userPath_ = userPath ? userPath : "";
}

std::string CNrIndexManager::SystemStorePath() const {
  return systemPath_.empty() ? std::string(kNrSystemStorePath) : systemPath_;
}

std::string CNrIndexManager::UserStorePath() const {
  if (!userPath_.empty()) return userPath_;
  char path[MAX_PATH + 32];
  std::snprintf(path, sizeof(path), "%s%s", UserPath, kNrUserStoreName);
  return path;
}

std::string CNrIndexManager::StoreKey() { return KeySetting(kNrStoreKeyName, kNrStoreKeyDefault); }
std::string CNrIndexManager::ExportKey() { return KeySetting(kNrExportKeyName, kNrExportKeyDefault); }

// Compares names without regard to case and returns the first match in group order. The pointer
// refers to the stored formula, which the group still owns.
CNrIndex *CNrIndexManager::FindFormula(const char *formulaName) const {
  if (!formulaName) return nullptr;
  for (CNrIndexGroup *g = groups; g; g = g->next) {
    for (CNrIndex *f = g->formulas; f; f = f->next) {
      if (platform::GbkEqualNoCase(f->name, formulaName)) return f;
    }
  }
  return nullptr;
}

// Fills the caller's formula from the stored one. A null or unknown name is reported through the
// target's own error fields.
int CNrIndexManager::LoadFormula(const char *formulaName, CNrIndex *target) const {
  if (!target) return 0;
  const CNrIndex *found = FindFormula(formulaName);
  if (!found) {
    target->SetError(kUndefined, 0, 0);
    return 0;
  }
  target->LoadFrom(*found);
  return 1;
}

// Numbers run on through the groups. With groups of 3 and 2 formulas, n = 4 becomes 4 - 3 = 1 and
// gives the second formula of the second group, so a wrong count would shift every later number.
CNrIndex *CNrIndexManager::FormulaAt(int n) const {
  if (n < 0) return nullptr;
  for (CNrIndexGroup *g = groups; g; g = g->next) {
    if (n < g->count) {
      CNrIndex *f = g->formulas;
      while (f && n-- > 0) f = f->next;
      return f;
    }
    n -= g->count;
  }
  return nullptr;
}

int CNrIndexManager::FormulaCount() const {
  int n = 0;
  for (CNrIndexGroup *g = groups; g; g = g->next) n += g->count;
  return n;
}

CNrIndexGroup *CNrIndexManager::FindGroup(const char *groupName) const {
  if (!groupName) return nullptr;
  for (CNrIndexGroup *g = groups; g; g = g->next) {
    if (platform::GbkEqualNoCase(g->name, groupName)) return g;
  }
  return nullptr;
}

void CNrIndexManager::AddGroup(CNrIndexGroup *group) {
  if (!group) return;
  group->next = nullptr;
  CNrIndexGroup **slot = &groups;
  while (*slot) slot = &(*slot)->next;
  *slot = group;
}

bool CNrIndexManager::RemoveGroup(CNrIndexGroup *group) {
  for (CNrIndexGroup **slot = &groups; *slot; slot = &(*slot)->next) {
    if (*slot == group) {
      *slot = group->next;
      // Needed before the caller deletes the group, whose destructor would otherwise take the
      // groups behind it too.
      group->next = nullptr;
      return true;
    }
  }
  return false;
}

// Compares addresses, not names, so a formula filled by LoadFormula is not found here.
CNrIndexGroup *CNrIndexManager::GroupOf(const CNrIndex *formula) const {
  for (CNrIndexGroup *g = groups; g; g = g->next) {
    for (CNrIndex *f = g->formulas; f; f = f->next) {
      if (f == formula) return g;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Plain store.

void CNrIndexManager::BuildPlainStore(bool system, std::vector<uint8_t> *plain) const {
  plain->clear();
  NrAppendBytes(plain, kMagic, kMagicSize);
  NrAppendUint32(plain, kVersion);
  for (const CNrIndexGroup *g = groups; g; g = g->next) {
    // Every group is written to both files, even when it has no formula for that side. This keeps
    // empty groups and lets the reader join the two halves by name.
    NrAppendField(plain, g->name, 32);
    for (const CNrIndex *f = g->formulas; f; f = f->next) {
      if (((f->flags & kNrSystemFormula) != 0) == system) NrAppendFormulaRecord(*f, plain);
    }
    for (const CNrIndexKeptRecord *k = g->kept; k; k = k->next) {
      if (k->system == system) NrAppendBytes(plain, k->bytes.data(), k->bytes.size());
    }
    // A zero byte where the next record would begin ends the group; ReadPlainStore looks for it
    // there.
    plain->push_back(0);
  }
}

// Returns false only for a wrong header. Damage found later is reported through damaged, and
// whatever was read before it stays in the store.
bool CNrIndexManager::ReadPlainStore(const uint8_t *data, size_t size, bool system, int *failed, bool *damaged) {
  if (size < kHeaderSize || std::memcmp(data, kMagic, kMagicSize) != 0 || NrReadUint32(data + kMagicSize) != kVersion) {
    return false;
  }
  size_t pos = kHeaderSize;
  bool ended = false;
  while (!ended && size - pos >= 32) {
    char groupName[32] = {};
    {
      const void *nul = std::memchr(data + pos, 0, 32);
      size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - (data + pos)) : 32;
      platform::CopyGbkField(groupName, sizeof(groupName), std::string_view(reinterpret_cast<const char *>(data + pos), n));
    }
    pos += 32;
    // Groups of the system file are always created new, while those of the user's file join an
    // existing group of the same name. That reunites the halves BuildPlainStore wrote to separate
    // files.
    CNrIndexGroup *group = system ? nullptr : FindGroup(groupName);
    const bool fresh = group == nullptr;
    if (fresh) group = new CNrIndexGroup(groupName);
    for (;;) {
      if (pos >= size) {  // the end byte is missing
        ended = true;
        break;
      }
      if (data[pos] == 0) {
        ++pos;
        break;
      }
      NrFormulaRecord record;
      // After an unreadable record nothing more is read from the file; the formulas already in the
      // group are kept.
      if (NrReadFormulaRecord(data, size, &pos, &record) != kNrRecordOk) {
        ended = true;
        break;
      }
      CNrIndex *formula = new CNrIndex;
      if (NrBuildFormula(record, formula)) {
        group->Add(formula);
        continue;
      }
      delete formula;
      ++*failed;
      // The record was readable but could not be built into a formula. Its exact bytes are kept so
      // that the next save writes them back instead of dropping the formula.
      CNrIndexKeptRecord *keep = new CNrIndexKeptRecord;
      keep->bytes.assign(data + record.begin, data + record.end);
      std::memcpy(keep->name, record.name, sizeof(keep->name));
      // The record's own flag decides, not the file it came from, matching how BuildPlainStore
      // sorts formulas.
      keep->system = (record.flags & kNrSystemFormula) != 0;
      group->AddKept(keep);
    }
    // Also reached when the file broke off inside the group, so a partly read group is still
    // attached and owned by the store.
    if (fresh) AddGroup(group);
  }
  // A leftover of, say, 5 bytes is too short for a group name, so the loop ends with pos short of
  // size and the file counts as damaged.
  if (ended || pos != size) *damaged = true;
  return true;
}

// ---------------------------------------------------------------------------------------
// Loading.

CNrIndexManager::FileState CNrIndexManager::LoadFile(const std::string &path, bool system, int *failed) {
  bool &keepBeforeSave = system ? keepSystemBeforeSave_ : keepUserBeforeSave_;
  std::vector<uint8_t> file;
  NrReadFileResult read = NrReadWholeFile(path.c_str(), kNrMaxStoreFile, &file);
  // A missing file leaves the keep flag alone, as there is nothing to preserve. Only the system
  // file's absence is reported to the user.
  if (read == kNrReadMissing) {
    if (system) ShowError(kSystemReadError);
    return kFileMissing;
  }
  keepBeforeSave = true;  // until the file has been read through
  if (read != kNrReadOk) {
    ShowError(system ? kSystemReadError : kUserReadError);
    return kFileUnreadable;
  }
  uint32_t plainSize = 0;
  std::vector<uint8_t> plain;
  CDesEnc cipher(StoreKey().c_str());
  // The stated plain size is checked before deciphering, so an oversized store is refused without
  // being produced in memory.
  if (!CDesEnc::PeekPlainSize(file.data(), file.size(), &plainSize) || plainSize > kNrMaxStoreFile ||
      !cipher.DecryptFromMemory(file.data(), file.size(), &plain)) {
    ShowError(system ? kSystemReadError : kUserReadError);
    return kFileUnreadable;
  }
  file.clear();
  bool damaged = false;
  if (!ReadPlainStore(plain.data(), plain.size(), system, failed, &damaged)) {
    if (system) ShowError(kSystemFormatError);
    return kFileUnreadable;
  }
  // A damaged file still counts as read, but the flag makes the next save copy it aside before
  // replacing it.
  keepBeforeSave = damaged;
  return kFileRead;
}

// Adds to the groups already present, so a reload needs Clear first. The result is 1 only when
// both files were read; a missing user file gives 0 without a message.
int CNrIndexManager::Load() {
  EAutoLock guard(lock);
  int failed = 0;
  // The user's file is read even when the system file fails, so that the next save does
  // not replace the user's formulas with nothing.
  FileState systemState = LoadFile(SystemStorePath(), true, &failed);
  FileState userState = LoadFile(UserStorePath(), false, &failed);
  if (failed) MessageBox(nullptr, kNotImported, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  return systemState == kFileRead && userState == kFileRead ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Saving.

const char *CNrIndexManager::SaveSide(bool system, const std::string &path, bool keepOld) {
  std::vector<uint8_t> plain;
  BuildPlainStore(system, &plain);
  std::vector<uint8_t> enciphered;
  CDesEnc cipher(StoreKey().c_str());
  // The size test comes first because the cast to 32 bits would cut a larger size.
  if (plain.size() > UINT32_MAX || !cipher.EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &enciphered))
    return kSaveOpenError;
  plain.clear();
  // Copies the old file aside before it is replaced, overwriting an earlier copy. If copying fails
  // the save stops here, with the old file untouched.
  if (keepOld && GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
      !CopyFile(path.c_str(), (path + ".bad").c_str(), FALSE))
    return kSaveOpenError;
  switch (NrWriteFileReplacing(path.c_str(), enciphered.data(), enciphered.size())) {
    case kNrWriteOk: return nullptr;
    case kNrWriteOpenFailed: return kSaveOpenError;
    default: return kSaveWriteError;
  }
}

int CNrIndexManager::Save() {
  const char *systemFailure = nullptr;
  const char *userFailure = nullptr;
  {
    EAutoLock guard(lock);
    systemFailure = SaveSide(true, SystemStorePath(), keepSystemBeforeSave_);
    // Cleared only after success, so a failed save copies the old file again next time. Once
    // saved, the file is this program's own output, and another copy would overwrite the preserved
    // one.
    if (!systemFailure) keepSystemBeforeSave_ = false;
    userFailure = SaveSide(false, UserStorePath(), keepUserBeforeSave_);
    if (!userFailure) keepUserBeforeSave_ = false;
  }
  // The messages come after the lock is given back: every chart menu takes it, and a box
  // stands until it is answered.
  if (systemFailure) ShowError(systemFailure);
  if (userFailure) ShowError(userFailure);
  return !systemFailure && !userFailure ? 1 : 0;
}

// The result tells only whether a thread was started; a save that fails later reports through the
// message box in Save. Several savers may exist at once, and the lock in Save makes them write one
// after another.
bool CNrIndexManager::SaveAsync() {
  std::lock_guard<std::mutex> guard(saversMutex_);
  // Join the savers that have ended.
  for (auto it = savers_.begin(); it != savers_.end();) {
    // The flag is set as the thread's last step, so this join hardly waits.
    if (it->done->load()) {
      it->thread.join();
      it = savers_.erase(it);
    } else {
      ++it;
    }
  }
  try {
    // If adding to the vector threw after the thread had started, destroying the still joinable
    // thread would terminate the program.
    savers_.reserve(savers_.size() + 1);  // so that the push below cannot fail
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, done] {
      Save();
      done->store(true);
    });
    savers_.push_back(Saver{std::move(thread), done});
  } catch (...) {
    return false;
  }
  return true;
}

void CNrIndexManager::WaitForSaves() {
  for (;;) {
    std::vector<Saver> running;
    {
      std::lock_guard<std::mutex> guard(saversMutex_);
      // Moving the list out lets the joins run without the mutex, so SaveAsync is not blocked
      // meanwhile. The outer loop repeats until no saver was added during the wait.
      running.swap(savers_);
    }
    if (running.empty()) return;
    for (Saver &s : running) {
      if (s.thread.joinable()) s.thread.join();
    }
    platform::ShowHandedOverBoxes();
  }
}

// ---------------------------------------------------------------------------------------
// Notices to the charts.

void CNrIndexManager::NotifyFormulaChanged(const char *formulaName) const {
  if (!frameWindow_ || !formulaName) return;
  char name[16] = {};
  platform::CopyGbkField(name, sizeof(name), formulaName);
  // SendMessage returns only after the window has handled the message, so a name on the stack
  // lives long enough.
  SendMessage(frameWindow_, kNrFormulaChangedMessage, reinterpret_cast<WPARAM>(name), 0);
}

void CNrIndexManager::PostFormulaChanged(const char *formulaName) const {
  if (!frameWindow_ || !formulaName) return;
  // PostMessage returns before the message is handled, so the name must outlive this call. Each
  // post takes the next of 32 slots, and the 33rd reuses the first, so a name is valid until 32
  // more have been posted. The atomic counter gives threads posting together different slots.
  static char ring[32][16];
  static std::atomic<unsigned> nextSlot{0};
  char *name = ring[nextSlot.fetch_add(1) % 32];
  std::memset(name, 0, 16);
  platform::CopyGbkField(name, 16, formulaName);
  PostMessage(frameWindow_, kNrFormulaChangedMessage, reinterpret_cast<WPARAM>(name), 0);
}
