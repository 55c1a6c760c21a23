// The program-wide formula store: a list of named groups, each holding compiled CNrIndex
// objects, loaded once at start-up from two enciphered files and written back to both on a
// saver thread whenever a formula changes.
//
//   system store  "..\cfg\NrIndexS.dat"  (shared configuration folder; formulas with flag 0x8)
//   user store    "%snrindexu.dat" in the user folder (every other formula)
//
// Plain store (the content of either file once deciphered; little-endian):
//   0   7   "NrIndex" (no terminating zero)
//   7   4   version, int32 = 1
//   11  ... groups up to the end: 32-byte zero-padded name, formula records
//           (NrFormulaRecord.h), byte 0 ending the group
// Each file is the plain store in the enciphered-file format of CDesEnc under the store
// key. Deciphering and enciphering happen in memory: no plain copy ever reaches the disk.
//
// Keys (settings, read with ReadSettingString: the user SETTING.INI, then the shared one):
//   [Formula] StoreKey   default kNrStoreKeyDefault   both store files
//   [Formula] ExportKey  default kNrExportKeyDefault  indicator export files (".nio")
// The shipped system store is enciphered with the StoreKey default.
//
// Records that do not compile at load (a function this version lacks, a damaged text) are
// kept as they were read, in their group, and written back unchanged by every save, so a
// newer store survives a run of an older program. A file that exists but cannot be read
// (wrong key, damaged) is copied to "<file>.bad" before the first save replaces it.
//
// Threads: everything runs on the GUI thread except the saver thread, which holds `lock`
// while it writes and only reads the store. Whoever changes the store from the formula
// dialogs or the chart commands holds `lock` meanwhile. Lookups run without the lock. A
// failed save's message is shown once the lock is free, by the GUI thread (a box asked
// for on the saver is handed to it, MessageBox.h). The saver threads are joined before the
// store is destroyed (WaitForSaves).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "elib/ECriticalSection.h"
#include "formula/CNrIndex.h"
#include "platform/WinTypes.h"

// Defaults of the key settings: 16 capital letters and digits each.
inline constexpr char kNrStoreKeyDefault[] = "N7R4X2Q9K5M1T8W3";
inline constexpr char kNrExportKeyDefault[] = "E6P3V8L1Z4H9C2J5";
inline constexpr char kNrKeySection[] = "Formula";
inline constexpr char kNrStoreKeyName[] = "StoreKey";
inline constexpr char kNrExportKeyName[] = "ExportKey";

// Paths of the two store files as the program spells them.
inline constexpr char kNrSystemStorePath[] = "..\\cfg\\NrIndexS.dat";
inline constexpr char kNrUserStoreName[] = "nrindexu.dat";

// The main frame's WM_FRAME_TECHFORWARD: wParam a 16-byte formula name, every technical
// chart reloads the formulas of that name.
inline constexpr UINT kNrFormulaChangedMessage = 2125;

// Largest store or export file the program reads (enciphered or plain).
constexpr size_t kNrMaxStoreFile = 64u * 1024 * 1024;

// A record that did not compile when it was read, kept byte for byte (marker to flags).
struct CNrIndexKeptRecord {
  std::vector<uint8_t> bytes;
  char name[16];
  bool system;                 // its stored flags carry 0x8: it belongs to the system store
  CNrIndexKeptRecord *next;    // owned
  CNrIndexKeptRecord() : name{}, system(false), next(nullptr) {}
  ~CNrIndexKeptRecord();       // deletes the rest of the list
};

class CNrIndexGroup {
 public:
  explicit CNrIndexGroup(const char *groupName = "");
  // Deletes the groups after it, its formulas and its kept records.
  ~CNrIndexGroup();
  CNrIndexGroup(const CNrIndexGroup &) = delete;
  CNrIndexGroup &operator=(const CNrIndexGroup &) = delete;

  // Appends a formula at the end of the chain and counts it.
  void Add(CNrIndex *formula);
  // Makes a chain the group's formulas (null: none) and recounts them. The old chain is
  // not deleted: the caller has taken it.
  void SetFormulas(CNrIndex *first);
  // Unlinks a formula of this group (not deleted); false when it is not in the group.
  bool Remove(CNrIndex *formula);
  // Appends a kept record at the end of the kept list.
  void AddKept(CNrIndexKeptRecord *record);
  // Moves every kept record of `from` to the end of this group's list (a group being
  // deleted hands its kept records on, as it hands on its formulas).
  void TakeKept(CNrIndexGroup *from);

  char name[32];
  CNrIndex *formulas;          // chained through their `next`, owned
  int32_t count;
  CNrIndexGroup *next;         // owned
  CNrIndexKeptRecord *kept;    // owned
};

class CNrIndexManager {
 public:
  CNrIndexManager();
  // Joins the saver threads, then deletes every group.
  ~CNrIndexManager();
  CNrIndexManager(const CNrIndexManager &) = delete;
  CNrIndexManager &operator=(const CNrIndexManager &) = delete;

  // Reads both files: 1 when both were read, else 0 (start-up goes on either way). The
  // user file is read even when the system file could not be.
  int Load();
  // Starts a saver thread that runs Save; false when it could not be started.
  bool SaveAsync();
  // Writes both files, each on its own (a failure of one does not stop the other, each
  // failure shows its message once `lock` is free again). Holds `lock` while it writes.
  // 1 when both were written.
  int Save();
  // Waits until every saver thread started so far has ended; on the box thread the boxes
  // that they handed over are shown then.
  void WaitForSaves();

  // The first formula of that name (any case) in group order, then formula order.
  CNrIndex *FindFormula(const char *formulaName) const;
  // Copies the formula of that name into target and compiles it there (CNrIndex::LoadFrom):
  // 1 when found; 0 with "指标未定义" as the target's error when not.
  int LoadFormula(const char *formulaName, CNrIndex *target) const;
  // The n-th formula counting through all groups, null past the end.
  CNrIndex *FormulaAt(int n) const;
  int FormulaCount() const;
  CNrIndexGroup *FindGroup(const char *groupName) const;
  void AddGroup(CNrIndexGroup *group);
  // Unlinks a group (not deleted); false when it is not in the store.
  bool RemoveGroup(CNrIndexGroup *group);
  // The group that holds a formula, null when none does.
  CNrIndexGroup *GroupOf(const CNrIndex *formula) const;
  // Deletes every group.
  void Clear();

  // Paths. By default the system store is kNrSystemStorePath and the user store
  // "%snrindexu.dat" of the user folder (UserPath) at the time of the call.
  void SetStorePaths(const char *systemPath, const char *userPath);
  std::string SystemStorePath() const;
  std::string UserStorePath() const;

  // Builds the plain store of one side: every group, with the formulas (and kept records)
  // that have flag 0x8 (system) or that do not (user).
  void BuildPlainStore(bool system, std::vector<uint8_t> *plain) const;
  // Reads a plain store into the groups. system: every group is appended as a new group;
  // otherwise a group whose name is already in the store (any case) receives the formulas.
  // Returns false for a wrong magic or version; a record that does not compile is kept and
  // counted in *failed; a damaged record ends the file (what was read stays) and sets
  // *damaged.
  bool ReadPlainStore(const uint8_t *data, size_t size, bool system, int *failed, bool *damaged);

  // The window that receives kNrFormulaChangedMessage (the main frame).
  void SetFrameWindow(HWND frame) { frameWindow_ = frame; }
  HWND FrameWindow() const { return frameWindow_; }
  // Sends kNrFormulaChangedMessage with a copy of the name to the frame (nothing without a
  // frame window). Sent, not posted: the charts reload before the caller goes on.
  void NotifyFormulaChanged(const char *formulaName) const;
  // Posts it instead; the name travels in one of a ring of program-wide 16-byte buffers.
  void PostFormulaChanged(const char *formulaName) const;

  // The key settings (the default when the setting is empty or longer than 16 characters).
  static std::string StoreKey();
  static std::string ExportKey();

  CNrIndexGroup *groups;   // owned
  ECriticalSection lock;

 private:
  enum FileState { kFileRead, kFileMissing, kFileUnreadable };
  FileState LoadFile(const std::string &path, bool system, int *failed);
  // Writes one store file; null when it was written, else the message of its failure.
  const char *SaveSide(bool system, const std::string &path, bool keepOld);

  std::string systemPath_;
  std::string userPath_;
  HWND frameWindow_ = nullptr;
  // Files that existed but could not be read: kept as "<file>.bad" before the first save.
  bool keepSystemBeforeSave_ = false;
  bool keepUserBeforeSave_ = false;
  struct Saver {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex saversMutex_;
  std::vector<Saver> savers_;
};

// The program's one formula store.
extern CNrIndexManager FormulaStore;
