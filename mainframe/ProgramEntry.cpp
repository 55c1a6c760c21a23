/*
 * Runs the program from its first check to its last clean-up. NorvonEntry first makes the
 * program's folder the current one, because the probe, the update check, the log purge and the
 * icon all use names relative to it. The early steps can end the run before a frame exists; the
 * low-space warnings only inform. Once the frame is made, RouteSessionEnds ties outside signals to
 * it, and it must be called again with null before the frame is deleted.
 */
#include "mainframe/ProgramEntry.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "forms/Forms.h"
#include "frame/ProgramDropSource.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/TMFrame.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Ole.h"
#include "platform/OutsideChannel.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"
#include "platform/SessionSignals.h"

namespace {

constexpr const char *kPathTooDeep = "澜川50-启衡版安装路径太深，无法正常运行。  ";
constexpr const char *kNoWriteAccess =
    "由于以下原因，澜川50-启衡版无法正常运行:\n\n    * 您没有写入澜川50-启衡版安装目录的权限。\n\n解决问题的方法:\n\n"
    "    * 重新安装澜川50-启衡版，并将安装路径设置为“C:\\”、“D:\\”等根目录。\n";
// Both low-space texts start in mid-sentence: WarnLowSpace puts the drive, such as "C:", in front.
constexpr const char *kLowSpace20 = "盘剩余空间小于20M，澜川50-启衡版可能无法正常运行。  ";
constexpr const char *kLowSpace10 = "盘剩余空间小于10M，澜川50-启衡版可能无法正常运行。  ";
// Counts the terminating zero, so the longest path accepted has 1023 characters.
constexpr size_t kModulePathSize = 1024;

bool DefaultFreeSpace(const char *path, uint64_t *available) {
  ULARGE_INTEGER free{};
  if (!GetDiskFreeSpaceEx(path, &free, nullptr, nullptr)) return false;
  *available = free.QuadPart;
  return true;
}

// Stays silent when the query fails or when exactly the minimum is free.
void WarnLowSpace(const EntryOptions &options, const char *path, uint64_t minimum, const char *text) {
  uint64_t available = 0;
  const auto query = options.freeSpace ? options.freeSpace : DefaultFreeSpace;
  if (!query(path, &available) || available >= minimum) return;
  // The length is capped because a path shorter than two characters would otherwise be read past
  // its end.
  const std::string message = std::string(path, std::min<size_t>(2, std::strlen(path))) + text;
  MessageBox(nullptr, message.c_str(), "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

// A yyyymmdd that names a real day, as a PACKTIME at midnight; 0 otherwise.
PACKTIME LogDate(const std::string &digits) {
  if (digits.size() != 8) return 0;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
  // Eight digits are at most 99999999, which fits the type, so the conversion cannot overflow.
  const unsigned long v = std::strtoul(digits.c_str(), nullptr, 10);
  const uint32_t year = v / 10000, month = (v / 100) % 100, day = v % 100;
  if (year < 1980 || month < 1 || month > 12 || day < 1) return 0;
  static constexpr uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 20240229 passes because February 2024 has 29 days; 20230229 gives 0 because the last day is
  // then 28.
  const uint32_t last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day > last) return 0;
  return PackTime(year, month, day);
}

}  // namespace

int PurgeBrokerLogs() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const PACKTIME today = PackTime(now.wYear, now.wMonth, now.wDay);
  // Names are gathered first and deleted after the search is closed, so the folder does not change
  // while it is being listed.
  std::vector<std::string> doomed;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile("KSInterB2C*.klg", &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Only this copy is upper-cased for matching; the deletion uses the name as it was found.
    std::string upper = found.cFileName;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t start = upper.find("KSINTERB2C");
    if (start == std::string::npos) continue;
    const size_t from = start + std::strlen("KSINTERB2C");
    const size_t end = upper.find(".KLG", from);
    if (end == std::string::npos) continue;
    // "KSInterB2C20240105.klg" yields "20240105"; one extra character, as in
    // "KSInterB2C_20240105.klg", makes nine and the file is kept.
    PACKTIME date = LogDate(upper.substr(from, end - from));
    if (date == 0) continue;
    // A log of 1 January moves to 31 January: it is kept on that day and deleted from 1 February
    // on.
    for (int i = 0; i < 30; ++i) PackedDateNextDay(date);
    if (PackTimeDate(date) < today) doomed.push_back(found.cFileName);
  } while (FindNextFile(find, &found));
  FindClose(find);
  int deleted = 0;
  for (const std::string &name : doomed) deleted += DeleteFile((".\\" + name).c_str()) ? 1 : 0;
  return deleted;
}

void RouteSessionEnds(TMFrame *frame) {
  // A log-out (TERM), Ctrl+C or the closed terminal (HUP) closes the frame through its
  // shutdown, in its loop.
  platform::EndSessionOnSignals(frame && frame->HandleAllocated() ? frame->Handle() : nullptr);
  // A lost display ends the process: the stores are written first.
  if (frame) platform::SetScreenLostHandler([frame] { frame->SaveOnLostScreen(); });
  else platform::SetScreenLostHandler(nullptr);
}

int NorvonEntry(const EntryOptions &options) {
  // 1. The program's own file.
  char module[kModulePathSize] = {};
  if (!options.modulePath.empty()) {
    if (options.modulePath.size() >= kModulePathSize) {
      MessageBox(nullptr, kPathTooDeep, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      return 0;
    }
    std::strcpy(module, options.modulePath.c_str());
  } else {
    const DWORD n = GetModuleFileName(nullptr, module, kModulePathSize);
    // A path that does not fit is cut and reported with the full buffer size, so that value counts
    // as a failure too.
    if (n == 0 || n >= kModulePathSize) {
      MessageBox(nullptr, kPathTooDeep, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      return 0;
    }
  }
  // 2. Its folder is the working folder; the settings start from there.
  const std::string path = module;
  // "C:\norvon\norvon.exe" splits into the folder "C:\norvon" and the name "norvon.exe".
  const size_t cut = platform::LastPathSeparator(path);
  const std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
  const std::string fileName = cut == std::string::npos ? std::string() : path.substr(cut + 1);
  InitUtilData(folder.c_str());
  SetCurrentDirectory(folder.c_str());
  // 3. The write probe.
  HANDLE probe = CreateFile(".\\___wt___.dat", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  // CREATE_ALWAYS replaces a probe left by an earlier run, so a leftover is not taken for a
  // failure.
  if (probe == INVALID_HANDLE_VALUE) {
    MessageBox(nullptr, kNoWriteAccess, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return 0;
  }
  // The probe was opened without delete sharing, so it has to be closed before it can be deleted.
  CloseHandle(probe);
  DeleteFile(".\\___wt___.dat");
  // 4. A finished update hands over to the file-replacement program.
  if (GetPrivateProfileInt("Update", "Result", 0, ".\\update\\update.ini") == 1 &&
      !platform::ProgramPathFor(".\\swapper.exe").empty()) {
    std::vector<std::string> argv{".\\swapper.exe"};
    if (cut != std::string::npos) argv.push_back("-start:" + fileName);
    // If the replacement program cannot be started, the normal start goes on.
    if (platform::StartProcess(argv, std::string())) return 0;
  }
  // 5. Free space of the program folder's and the user folder's drives.
  char current[MAX_PATH] = {};
  GetCurrentDirectory(sizeof current, current);
  WarnLowSpace(options, current, kProgramFolderMinFree, kLowSpace20);
  WarnLowSpace(options, UserPath, kUserFolderMinFree, kLowSpace10);
  // 6. Old logs of the broker library.
  PurgeBrokerLogs();
  // 7. OLE and the drop source.
  OleInitialize(nullptr);
  // A drop source set beforehand is kept, but step 10 releases it just the same.
  if (!ReportViewDropSource) ReportViewDropSource = platform::NewStandardDropSource();
  TMFrame *frame = nullptr;
  try {
    // 8. The application.
    Application->Initialize();
    Application->SetTitle(kApplicationTitle);
    if (GetFileAttributes(".\\norvico.ico") != INVALID_FILE_ATTRIBUTES) Application->Icon()->LoadFromFile(".\\norvico.ico");
    // 9. The main frame and the loop.
    frame = Application->CreateForm<TMFrame>();
    RouteSessionEnds(frame);
    if (options.running) options.running(*frame);
    Application->Run();
  } catch (const std::exception &e) {
    // An exception is shown and then falls through to the clean-up below, so the frame and OLE are
    // still released.
    Application->ShowException(&e);
  } catch (...) {
    Application->ShowException(nullptr);
  }
  // The lost-screen handler holds the bare frame pointer, so it is taken back before the delete.
  RouteSessionEnds(nullptr);
  if (frame) {
    // Otherwise the application would keep a pointer to the deleted frame.
    if (Application->MainForm() == frame) Application->SetMainForm(nullptr);
    delete frame;
  }
  RemoveDataCoreHooks();
  platform::CloseOutsideChannel();
  // 10. The drop source and OLE.
  if (ReportViewDropSource) {
    ReportViewDropSource->Release();
    // Cleared so that another call in the same process makes a new one instead of using the
    // released object.
    ReportViewDropSource = nullptr;
  }
  OleUninitialize();
  return 0;
}
