// Indicator export files (".nio"): formulas exchanged between users. The file is this plain
// stream in the enciphered-file format of CDesEnc under the export key
// (CNrIndexManager::ExportKey, setting [Formula] ExportKey); all integers little-endian:
//
//   0   8   "NiOutprt" (no terminator)
//   8   4   version, uint32 = 1
//   then per group:   byte 0, 32-byte group name (zero-padded, at most 31 characters)
//   then per formula: a formula record (NrFormulaRecord.h), starting with its byte 1
//   the stream ends after the last record (end of file where a marker byte is expected).
//
// The formula manager dialog makes the choices (what to export, passwords, overwriting);
// here they are parameters. Everything is built and read in memory; the chosen file is
// written through a temporary file and replaced only when at least one formula was
// written, so an export that writes nothing leaves an existing file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CNrIndex;
class CNrIndexGroup;
class CNrIndexManager;

enum NrNioResult {
  kNioOk = 0,
  kNioNothingExported = 1,  // "没有导出任何指标。  " (the chosen file is left alone)
  kNioOpenFailed = 2,       // "导出指标时出现错误：打开文件失败。  "
  kNioWriteFailed = 3,      // "导出指标时出现错误：写入文件失败。  "
  kNioNotDeciphered = 4,    // "导入时出现错误，可能是文件格式不正确。  "
  kNioReadFailed = 5,       // "导入时出现错误，无法读取文件。  "
  kNioBadFormat = 6,        // "指标导出文件格式不正确。  "
  kNioNewerVersion = 7,     // "指标导出文件版本太新，无法识别。请下载使用最新版本的行情软件。  "
};

// Asks for the password of a protected formula (the export asks before writing one, the
// import before overwriting one). *text receives what the user typed; *forAll is the state
// of the check box "所有加密指标均使用此密码" (checked at the first prompt, then kept from
// one prompt to the next). False: the user cancelled.
using NrPasswordPrompt = std::function<bool(const CNrIndex &formula, std::string *text, bool *forAll)>;

// Asks whether a stored formula of that name may be overwritten: IDYES, IDNO or IDCANCEL.
using NrOverwritePrompt = std::function<int(const char *formulaName)>;

// One group of an export and the formulas of it to write, in store order.
struct NrExportGroup {
  const CNrIndexGroup *group;
  std::vector<const CNrIndex *> formulas;
};

// What the dialog's selections stand for: a group node (the group and all its formulas), a
// formula node (its group and the formula), or a set of list items (every group of the store
// with at least one selected formula, with its selected formulas in store order).
std::vector<NrExportGroup> NrSelectGroup(const CNrIndexGroup *group);
std::vector<NrExportGroup> NrSelectFormula(const CNrIndexManager &store, const CNrIndex *formula);
std::vector<NrExportGroup> NrSelectFormulas(const CNrIndexManager &store, const std::vector<const CNrIndex *> &selected);

struct NrExportResult {
  NrNioResult result = kNioOk;
  int exported = 0;   // formulas written
  int skipped = 0;    // protected formulas whose password prompt was cancelled
};

// Writes the selection to path. A formula with flag 0x4 is written only after its password
// was given (any case), or when it equals a password remembered from a prompt answered with
// the check box set. password may be empty: protected formulas are then skipped.
// key null: the ExportKey setting.
NrExportResult NrExportFormulas(const char *path, const std::vector<NrExportGroup> &what,
                                const NrPasswordPrompt &password, const char *key = nullptr);

struct NrImportResult {
  NrNioResult result = kNioOk;
  int imported = 0;    // new formulas and overwritten ones
  int declined = 0;    // "No" to overwriting
  int failed = 0;      // records that did not compile (or had no name): skipped
  int refused = 0;     // protected stored formulas whose password was not given
  bool cancelled = false;  // "Cancel" to overwriting ended the import
};

// Reads the file at path into the store (holding its lock): a group of the file is found
// by name (any case) or created; a formula of a name the store has (any case) overwrites the
// stored one in place after overwrite() said IDYES (and, when the stored one is protected,
// after its password was given), and the frame is told (kNrFormulaChangedMessage); a new
// name is appended to the group. Imported flags keep only the pane kind, the password bit
// and the relative-overlay bit; the system bit of an overwritten formula stays as it was.
// overwrite null: the question "指标 %s 已存在，是否覆盖？  " in a message box. password
// empty: protected stored formulas are not overwritten. key null: the ExportKey setting.
NrImportResult NrImportFormulas(CNrIndexManager &store, const char *path, const NrOverwritePrompt &overwrite,
                                const NrPasswordPrompt &password, const char *key = nullptr);

// The plain stream of an export (every group record and every formula listed; no password
// questions), with the number of formulas in *formulas; and its reader, for callers that
// hold the bytes.
void NrBuildExportStream(const std::vector<NrExportGroup> &what, std::vector<uint8_t> *plain, int *formulas);
NrImportResult NrImportStream(CNrIndexManager &store, const uint8_t *data, size_t size,
                              const NrOverwritePrompt &overwrite, const NrPasswordPrompt &password);

// The chosen file name with ".nio" appended unless it already ends so (any case).
std::string NrWithNioExtension(const char *chosen);

// The message of a result ("" for kNioOk), and the box the dialog shows at the end of an
// export or import: the count ("共导出 %d 个指标。  ", "共导入 %d 个指标。  ") or the error.
const char *NrNioResultText(NrNioResult result);
void NrShowExportResult(HWND owner, const NrExportResult &result);
void NrShowImportResult(HWND owner, const NrImportResult &result);
