/*
 * Carries out Win32 file, folder, search and file-time calls with POSIX ones. Paths go through
 * Resolve to a native path, and handles lead to a FileObject or FindObject in the handle table,
 * whose descriptor or stored listing does the work. Failures are translated from errno into a
 * per-thread last error, mostly through Fail, PathError and ErrorFromErrno. Writes, truncations,
 * deletes, copies, flushes and ordinary moves ask PassFileCall after their argument checks and
 * before touching the disk, so a FaultPlan shared by the threads can make a chosen call fail.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileCalls.h"
#include "platform/FileObject.h"
#include "platform/Gbk.h"
#include "platform/Handles.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"

namespace {

// One value per thread, so a failure in one thread can't overwrite the code another is about to
// read. Many calls that succeed leave it unchanged, so it means something only after a failure or
// where a call sets it on success.
thread_local DWORD t_lastError = 0;

// The injected fault: the call number it hits (0: none), its kind, and whether a Stop (or
// the end of a half write) has happened.
struct FaultPlan {
  std::mutex mutex;
  // Calls counted since the last InjectFileFault; it stops rising once dead is set.
  int counted = 0;
  int at = 0;
  platform::FileFault fault = platform::FileFault::Fail;
  bool dead = false;
};

FaultPlan &Plan() {
  static FaultPlan *plan = new FaultPlan;  // outlives the program's statics
  return *plan;
}

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDelta = 116444736000000000LL;

// Adds the epoch shift after scaling to 100-ns units: 1.5 seconds after 1970 becomes 15000000 +
// 116444736000000000 = 116444736015000000. Times before 1601 are clamped to 0, because a FILETIME
// is unsigned.
FILETIME FileTimeFromTimespec(const struct timespec &ts) {
  int64_t v = static_cast<int64_t>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 + kEpochDelta;
  if (v < 0) v = 0;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v));
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
  return ft;
}

struct timespec TimespecFromFileTime(const FILETIME &ft) {
  int64_t v = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) - kEpochDelta;
  struct timespec ts;
  int64_t sec = v / 10000000LL;
  int64_t rem = v % 10000000LL;
  // Division rounds toward zero, but tv_nsec must not be negative. Half a second before 1970 is v
  // = -5000000, giving sec 0 and rem -5000000; the step turns that into sec -1 and 500000000 ns.
  if (rem < 0) {
    rem += 10000000LL;
    --sec;
  }
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(rem * 100);
  return ts;
}

bool FolderExists(const std::string &folder) {
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Error for a failed call on a native path: ENOENT becomes "file not found" when the
// folder exists and "path not found" when it does not.
DWORD PathError(int err, const std::string &native) {
  // ENOENT alone doesn't say which part is missing, so the parent folder is looked up. err comes
  // in as a value because this lookup may change errno.
  if (err == ENOENT) {
    std::string folder;
    platform::SplitNativePath(native, &folder, nullptr);
    return FolderExists(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return platform::ErrorFromErrno(err);
}

// The false converts to FALSE, which lets BOOL functions set the error and return in one
// statement.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// An empty result stands for a null, empty or unresolvable path; callers must test for it before
// making a system call.
std::string Resolve(LPCSTR path) {
  if (!path || !*path) return std::string();
  return platform::ResolvePath(path);
}

// The returned shared_ptr keeps the object, and so its descriptor, open for the length of the call
// even if another thread closes the handle meanwhile. On null the last error is already set.
std::shared_ptr<platform::FileObject> FileOf(HANDLE h) {
  auto f = platform::FindHandleOf<platform::FileObject>(h, platform::KernelObject::Kind::File);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// ---- Wildcards ----

bool CharEqualNoCase(std::string_view a, size_t i, size_t na, std::string_view b, size_t j, size_t nb) {
  if (na != nb) return false;
  // Case is folded for single-byte ASCII letters alone. Two-byte characters are compared exactly,
  // since a GBK second byte can lie in the letter range and folding it would make different
  // characters equal.
  if (na == 1) {
    char ca = a[i], cb = b[j];
    if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 32);
    return ca == cb;
  }
  return a.compare(i, na, b, j, nb) == 0;
}

// '*' any run of characters, '?' one character (a GBK character counts as one).
bool WildMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  // The place after the latest '*' and the point in name where its run ends. Going back to the
  // latest star is enough; earlier ones need no retry.
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    size_t nn = platform::GbkCharLength(name, n);
    if (p < pattern.size()) {
      size_t np = platform::GbkCharLength(pattern, p);
      if (np == 1 && pattern[p] == '*') {
        starP = ++p;
        starN = n;
        continue;
      }
      if ((np == 1 && pattern[p] == '?') || CharEqualNoCase(pattern, p, np, name, n, nn)) {
        p += np;
        n += nn;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // On a mismatch the last star takes one more character and matching resumes after it. For
    // "a*b" and "aXbYb" the star first takes "X" and matches the first b, then, with text left
    // over, grows to "XbY" and matches the last one. Stepping by whole characters keeps n off the
    // second byte of a GBK pair.
    p = starP;
    starN += platform::GbkCharLength(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars may match nothing; other pattern text left over means the name was too short.
  return p == pattern.size();
}

// Windows file-name matching: "*.*" matches every name, and "x.*" also matches "x".
bool FileNameMatches(const std::string &pattern, const std::string &name) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (WildMatch(pattern, name)) return true;
  // The part before ".*" may hold wildcards itself: "a*.*" matches "abc" through "a*".
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return WildMatch(std::string_view(pattern).substr(0, pattern.size() - 2), name);
  return false;
}

// A search is a snapshot: FindFirstFile fills entries once, and later changes in the folder don't
// show. next is the index of the entry FindNextFile hands out.
struct FindObject : platform::KernelObject {
  FindObject() : KernelObject(Kind::Find) {}
  std::vector<WIN32_FIND_DATA> entries;
  size_t next = 0;
};

WIN32_FIND_DATA FindDataFor(const std::string &name, const struct stat &st) {
  WIN32_FIND_DATA d;
  std::memset(&d, 0, sizeof(d));
  d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  // Read-only reflects the owner's write bit, not whether this process may write.
  // GetFileAttributes uses the same rule; keep the two in step.
  if (!(st.st_mode & S_IWUSR)) d.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  // struct stat carries no creation time, so the last-write time stands in for it.
  d.ftCreationTime = FileTimeFromTimespec(st.st_mtim);
  d.ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
  d.ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size);
  platform::CopyGbkField(d.cFileName, sizeof(d.cFileName), name);
  return d;
}

// On false, errno still holds the cause, and the caller must save it before its next system call.
// Neither descriptor is closed here.
bool CopyFileContents(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    ssize_t off = 0;
    // write may take less than it was given: if 40000 of 65536 bytes go out, the next round sends
    // the other 25536 from offset 40000.
    while (off < n) {
      ssize_t w = write(out, buf + off, static_cast<size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      off += w;
    }
  }
}

}  // namespace

namespace platform {

// Runs when the last reference goes, which may be later than the removal of the handle: a call
// still using the object delays it.
FileObject::~FileObject() {
  if (fd >= 0) close(fd);
}

// Works from the code alone, so ENOENT becomes "file not found" even if the folder is missing; use
// PathError where a path is known. EEXIST becomes ERROR_ALREADY_EXISTS, and callers that want
// ERROR_FILE_EXISTS test for it first.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_INVALID_FUNCTION;
  }
}

FILETIME FileTimeFromUnix(const struct timespec &ts) { return FileTimeFromTimespec(ts); }
struct timespec UnixFromFileTime(const FILETIME &ft) { return TimespecFromFileTime(ft); }

}  // namespace platform

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  std::string native = Resolve(fileName);
  if (native.empty()) {
    // A name that was given but didn't resolve is a bad path; a null or empty name is reported as
    // a missing file.
    SetLastError(fileName && *fileName ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // With neither access asked for, the file is opened read-only but canRead stays false, so
  // ReadFile refuses it while size and time queries work.
  bool wantRead = desiredAccess & (GENERIC_READ | GENERIC_ALL);
  bool wantWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  int flags = O_CLOEXEC;
  if (wantRead && wantWrite) flags |= O_RDWR;
  else if (wantWrite) flags |= O_WRONLY;
  else flags |= O_RDONLY;

  struct stat st;
  // Taken before open, which with O_CREAT doesn't tell whether it found the file or made it; the
  // answer decides the last error at the end.
  bool existed = stat(native.c_str(), &st) == 0;
  // open would accept a folder for reading, so folders are turned away here.
  if (existed && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  switch (creationDisposition) {
    // O_EXCL makes the existence test and the creation one step, so of two racing callers just one
    // succeeds.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // The mode counts when the file is created, less the umask; an existing file keeps its
  // permissions.
  mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  // OPEN_EXISTING neither creates nor truncates, so it isn't counted. Half has no meaning for an
  // open and is handled like Fail, before the file is touched.
  if (wantWrite && creationDisposition != OPEN_EXISTING && platform::PassFileCall() != platform::FileCallGate::Go) {
    SetLastError(ERROR_DISK_FULL);
    return INVALID_HANDLE_VALUE;
  }
  int fd = open(native.c_str(), flags, mode);
  if (fd < 0) {
    int err = errno;
    // Tested first because the general translation would give ERROR_ALREADY_EXISTS.
    if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
    else SetLastError(PathError(err, native));
    return INVALID_HANDLE_VALUE;
  }
  auto file = std::make_shared<platform::FileObject>();
  file->fd = fd;
  file->path = native;
  file->canRead = wantRead;
  file->canWrite = wantWrite;
  HANDLE h = platform::AddHandle(file);
  // Windows reports an existing file replaced or opened by CREATE_ALWAYS/OPEN_ALWAYS.
  bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
  // The last error is set on success too: it is how a caller learns that the file was there
  // before.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD *bytesRead, LPOVERLAPPED overlapped) {
  // Cleared before the checks, so a refused call reports 0 bytes and not a stale count.
  if (bytesRead) *bytesRead = 0;
  if (overlapped) return Fail(ERROR_INVALID_PARAMETER);
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToRead) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  char *p = static_cast<char *>(buffer);
  // Reads on until the buffer is full or the file ends. Asking for 100 bytes with 30 left returns
  // TRUE and 30; at the end it returns TRUE and 0, so the end of the file is told by the count,
  // not by failure.
  while (done < bytesToRead) {
    ssize_t n = read(f->fd, p + done, bytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesRead) *bytesRead = done;
      return Fail(platform::ErrorFromErrno(errno));
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD *bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  if (overlapped) return Fail(ERROR_INVALID_PARAMETER);
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (!buffer && bytesToWrite) return Fail(ERROR_INVALID_PARAMETER);
  DWORD done = 0;
  const char *p = static_cast<const char *>(buffer);
  DWORD wanted = bytesToWrite;
  // Asked after the argument checks, so a refused call doesn't shift the count. The gate counts
  // once per WriteFile, however many write calls the loop needs.
  const platform::FileCallGate gate = platform::PassFileCall();
  if (gate == platform::FileCallGate::Fail) return Fail(ERROR_DISK_FULL);
  // The half is really written, to leave a torn file as a crash would: of 101 bytes 50 go out,
  // then the short count below fails the call with ERROR_DISK_FULL.
  if (gate == platform::FileCallGate::Half) wanted = bytesToWrite / 2;
  while (done < wanted) {
    ssize_t n = write(f->fd, p + done, wanted - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesWritten) *bytesWritten = done;
      return Fail(platform::ErrorFromErrno(errno));
    }
    // Without this a write that accepts nothing would keep the loop running forever.
    if (n == 0) {
      if (bytesWritten) *bytesWritten = done;
      return Fail(ERROR_DISK_FULL);
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = done;
  if (done < bytesToWrite) return Fail(ERROR_DISK_FULL);
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG *distanceHigh, DWORD moveMethod) {
  auto f = FileOf(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high half the two form one signed 64-bit number, and the low half is unsigned: high -1
  // and low -10 make -10, but high 0 and low -1 make 4294967295. Without it, distance keeps its
  // own sign.
  int64_t move = distanceHigh
                     ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : static_cast<int64_t>(distance);
  int64_t base;
  if (moveMethod == FILE_BEGIN) {
    base = 0;
  } else if (moveMethod == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (moveMethod == FILE_END) {
    struct stat st;
    base = fstat(f->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high half the largest target is 4294967294, because 4294967295 is the failure value
  // INVALID_SET_FILE_POINTER.
  int64_t target = base + move;
  // Without a high half the result must fit the 32-bit return value.
  if (target < 0 || (!distanceHigh && target > static_cast<int64_t>(UINT32_MAX) - 1)) {
    SetLastError(target < 0 ? 131u /* ERROR_NEGATIVE_SEEK */ : ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The move is absolute, since base already includes the current position or the file's end. A
  // target past the end is accepted; the file doesn't grow until something is written there.
  if (lseek(f->fd, target, SEEK_SET) < 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  // With a high half, a valid low half can equal the failure value; ERROR_SUCCESS lets the caller
  // tell them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(static_cast<uint64_t>(target));
}

DWORD GetFileSize(HANDLE file, DWORD *sizeHigh) {
  auto f = FileOf(file);
  if (!f) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // A file of 5368709120 bytes gives high 1 and low 1073741824. Without sizeHigh the upper part is
  // lost to the caller.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  // Cleared because a low half of 0xFFFFFFFF is also INVALID_FILE_SIZE, and the last error then
  // decides.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (!f->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (platform::PassFileCall() != platform::FileCallGate::Go) return Fail(ERROR_DISK_FULL);
  // The current position becomes the new length, so callers seek first. A position past the end
  // extends the file with zero bytes.
  off_t pos = lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(f->fd, pos) != 0) return Fail(platform::ErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  if (platform::PassFileCall() != platform::FileCallGate::Go) return Fail(ERROR_WRITE_FAULT);
  // fsync gives EINVAL for objects that can't be synced, such as pipes; that counts as success
  // because there is nothing to flush.
  if (fsync(f->fd) != 0 && errno != EINVAL) return Fail(platform::ErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME *creation, FILETIME *lastAccess, FILETIME *lastWrite) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return Fail(platform::ErrorFromErrno(errno));
  if (creation) *creation = FileTimeFromTimespec(st.st_mtim);
  if (lastAccess) *lastAccess = FileTimeFromTimespec(st.st_atim);
  if (lastWrite) *lastWrite = FileTimeFromTimespec(st.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME * /*creation*/, const FILETIME *lastAccess, const FILETIME *lastWrite) {
  auto f = FileOf(file);
  if (!f) return FALSE;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves a time as it is, so a null argument changes nothing. Slot 0 is the access
  // time and slot 1 the write time, the order futimens expects.
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = times[0];
  if (lastAccess) times[0] = TimespecFromFileTime(*lastAccess);
  if (lastWrite) times[1] = TimespecFromFileTime(*lastWrite);
  if (futimens(f->fd, times) != 0) return Fail(platform::ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFile(LPCSTR fileName) {
  std::string native = Resolve(fileName);
  if (native.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat st;
  // lstat looks at a link itself, as unlink does, so a link that points to a folder isn't mistaken
  // for one.
  if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (platform::PassFileCall() != platform::FileCallGate::Go) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(native.c_str()) != 0) return Fail(PathError(errno, native));
  return TRUE;
}

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
  std::string from = Resolve(existingFileName);
  std::string to = Resolve(newFileName);
  if (from.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  if (to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(PathError(errno, from));
  struct stat st;
  // Opening a folder for reading succeeds, so the kind is checked on the open descriptor. st also
  // supplies the permissions and times for the copy.
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // Must come before the target is opened: O_TRUNC on the same file would empty the source.
  if (from == to) {
    close(in);
    return Fail(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
  }
  // Asked before the target is opened, so an injected fault leaves an existing target whole.
  if (platform::PassFileCall() != platform::FileCallGate::Go) {
    close(in);
    return Fail(ERROR_DISK_FULL);
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC), st.st_mode & 0777);
  if (out < 0) {
    int err = errno;
    close(in);
    return Fail(err == EEXIST ? ERROR_FILE_EXISTS : PathError(err, to));
  }
  bool ok = CopyFileContents(in, out);
  // Saved at once, because futimens and close below may change errno. The value matters just when
  // ok is false.
  int err = errno;
  if (ok) {
    // The copy keeps the last-write time of the original, as Windows does.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  close(in);
  // close can report a write error that was held back, so a failure here fails the copy. An
  // earlier error keeps precedence.
  if (close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return Fail(platform::ErrorFromErrno(err));
  return TRUE;
}

BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
  std::string from = Resolve(existingFileName);
  if (from.empty()) return Fail(ERROR_FILE_NOT_FOUND);
  if (!newFileName) return Fail(ERROR_INVALID_PARAMETER);  // delayed delete is not offered
  std::string to = Resolve(newFileName);
  if (to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat st;
  // lstat, because rename moves a link and not what it points to.
  if (lstat(from.c_str(), &st) != 0) return Fail(PathError(errno, from));
  if (to == from) {
    // Same file: only the spelling of the last component may change.
    std::string folder, name;
    platform::SplitNativePath(to, &folder, nullptr);
    // Both names resolved to the same file, so the spelling asked for has to come from the
    // unresolved path. If "a.txt" and "A.TXT" both resolve to /d/a.txt, the new name is taken from
    // the lexical path and the rename goes to /d/A.TXT.
    std::string wanted = platform::LexicalNativePath(newFileName);
    platform::SplitNativePath(wanted, nullptr, &name);
    to = (folder == "/" ? "" : folder) + "/" + name;
    if (to == from) return TRUE;
    if (rename(from.c_str(), to.c_str()) != 0) return Fail(PathError(errno, to));
    return TRUE;
  }
  struct stat dst;
  bool exists = lstat(to.c_str(), &dst) == 0;
  // rename replaces a target silently, so the flag has to be checked beforehand.
  if (exists && !(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
  if (exists && S_ISDIR(dst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (platform::PassFileCall() != platform::FileCallGate::Go) return Fail(ERROR_WRITE_FAULT);
  if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
  int err = errno;
  // rename can't cross file systems, so a file is copied and its source removed once the copy has
  // succeeded. CopyFile passes the gate itself, so such a move counts as two calls. The target was
  // checked above, hence FALSE for failIfExists.
  if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(st.st_mode)) {
    if (!CopyFile(existingFileName, newFileName, FALSE)) return FALSE;
    unlink(from.c_str());
    return TRUE;
  }
  return Fail(PathError(err, to));
}

BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName) {
  // No MOVEFILE_REPLACE_EXISTING here, so an existing target fails with ERROR_ALREADY_EXISTS.
  return MoveFileEx(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES /*security*/) {
  std::string native = Resolve(pathName);
  if (native.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(native.c_str(), 0777) != 0) {
    int err = errno;
    if (err == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // mkdir makes just the last component, so ENOENT means a missing parent, which is a path
    // error.
    if (err == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(platform::ErrorFromErrno(err));
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR pathName) {
  std::string native = Resolve(pathName);
  if (native.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (rmdir(native.c_str()) != 0) {
    int err = errno;
    // Tested before PathError, which would turn "not a folder" into "path not found". A folder
    // with content ends as ERROR_DIR_NOT_EMPTY.
    if (err == ENOTDIR) return Fail(ERROR_DIRECTORY);
    return Fail(PathError(err, native));
  }
  return TRUE;
}

DWORD GetFileAttributes(LPCSTR fileName) {
  std::string native = Resolve(fileName);
  struct stat st;
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  // stat follows links, so a link shows the attributes of its target and a dangling one counts as
  // not found.
  if (stat(native.c_str(), &st) != 0) {
    SetLastError(PathError(errno, native));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attr = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attr |= FILE_ATTRIBUTE_READONLY;
  return attr;
}

HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA *findData) {
  if (!pattern || !*pattern || !findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string patternText(pattern);
  size_t cut = patternText.find_last_of("\\/");
  std::string folderPart = cut == std::string::npos ? std::string(".") : patternText.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? patternText : patternText.substr(cut + 1);
  // A pattern that ends in a separator names a folder and no entry in it.
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder = platform::ResolvePath(folderPart);
  DIR *dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  // Names are collected and the folder closed before sorting, so no directory stream stays open
  // behind the search handle.
  std::vector<std::string> names;
  while (struct dirent *e = readdir(dir)) {
    std::string name = e->d_name;
    if (FileNameMatches(mask, name)) names.push_back(name);
  }
  closedir(dir);
  // Windows lists "." and ".." first, then the names in a stable order.
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    bool da = a == "." || a == "..", db = b == "." || b == "..";
    if (da != db) return da;
    int c = platform::GbkCompareNoCase(a, b);
    // Names that differ just in case compare equal in the first test; the byte order then decides,
    // so the listing doesn't depend on the order readdir gave.
    return c != 0 ? c < 0 : a < b;
  });
  for (const auto &name : names) {
    struct stat st;
    std::string full = (folder == "/" ? "" : folder) + "/" + name;
    if (stat(full.c_str(), &st) != 0) continue;  // vanished or a dangling link
    find->entries.push_back(FindDataFor(name, st));
  }
  // Without a match no handle is made, and the caller has nothing to close.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *findData = find->entries[0];
  // Entry 0 has just been handed out, so FindNextFile starts at the second.
  find->next = 1;
  SetLastError(ERROR_SUCCESS);
  return platform::AddHandle(find);
}

BOOL FindNextFile(HANDLE findHandle, WIN32_FIND_DATA *findData) {
  auto find = platform::FindHandleOf<FindObject>(findHandle, platform::KernelObject::Kind::Find);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  if (!findData) return Fail(ERROR_INVALID_PARAMETER);
  // next stays at the end, so further calls keep giving ERROR_NO_MORE_FILES until the handle is
  // closed.
  if (find->next >= find->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *findData = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE findHandle) {
  // Looking the handle up by kind first keeps a file or mapping handle passed here from being
  // removed.
  auto find = platform::FindHandleOf<FindObject>(findHandle, platform::KernelObject::Kind::Find);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  platform::RemoveHandle(findHandle);
  return TRUE;
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) {
  const char *env = std::getenv("TMPDIR");
  // A relative TMPDIR is ignored, as its meaning would change with the current folder.
  std::string native = (env && *env == '/') ? env : "/tmp";
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  std::string win = platform::WindowsPathFromNative(native);
  if (win.back() != '\\') win.push_back('\\');
  // The two results differ by the terminator. For a path of 7 characters a buffer of 8 is filled
  // and 7 returned; with 7 or less the buffer is left alone and the needed 8 returned.
  if (buffer && bufferLength > win.size()) {
    std::memcpy(buffer, win.c_str(), win.size() + 1);
    return static_cast<DWORD>(win.size());
  }
  return static_cast<DWORD>(win.size() + 1);
}

BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                        PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  std::string native = directoryName && *directoryName ? platform::ResolvePath(directoryName) : std::string(".");
  struct statvfs vfs;
  if (native.empty() || statvfs(native.c_str(), &vfs) != 0) return Fail(PathError(errno, native));
  // statvfs counts blocks in units of f_frsize; f_bsize steps in where that is 0.
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users, so this can be less than the total
  // free space below.
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = unit * vfs.f_bavail;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = unit * vfs.f_blocks;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = unit * vfs.f_bfree;
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *fileTime, SYSTEMTIME *systemTime) {
  if (!fileTime || !systemTime) return Fail(ERROR_INVALID_PARAMETER);
  uint64_t v = (static_cast<uint64_t>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
  // Values with the top bit set are refused. Otherwise 116444736015000000 becomes 11644473601500
  // ms since 1601, which is 1500 ms since 1970; parts below a millisecond are dropped.
  if (v >= 0x8000000000000000ULL) return Fail(ERROR_INVALID_PARAMETER);
  // Milliseconds since 1970 (may be negative for dates before it).
  int64_t ms = static_cast<int64_t>(v / 10000) - kEpochDelta / 10000;
  *systemTime = platform::SystemTimeFromUnixMillis(ms);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *systemTime, FILETIME *fileTime) {
  if (!systemTime || !fileTime) return Fail(ERROR_INVALID_PARAMETER);
  int64_t ms;
  // A year before 1601 would give a negative count, which the unsigned FILETIME can't hold.
  if (systemTime->wYear < 1601 || !platform::UnixMillisFromSystemTime(*systemTime, &ms))
    return Fail(ERROR_INVALID_PARAMETER);
  uint64_t v = static_cast<uint64_t>(ms * 10000 + kEpochDelta);
  fileTime->dwLowDateTime = static_cast<DWORD>(v);
  fileTime->dwHighDateTime = static_cast<DWORD>(v >> 32);
  return TRUE;
}

LONG CompareFileTime(const FILETIME *a, const FILETIME *b) {
  // The halves are joined because both are unsigned parts of one number; comparing the low half
  // alone would misorder times. Neither pointer may be null.
  uint64_t va = (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
  uint64_t vb = (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
  return va < vb ? -1 : (va > vb ? 1 : 0);
}

namespace platform {

BOOL KeepPermissionsOf(LPCSTR model, HANDLE file) {
  auto f = FileOf(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  const std::string native = model ? Resolve(model) : std::string();
  struct stat st;
  if (native.empty() || stat(native.c_str(), &st) != 0) return TRUE;  // no file: nothing to keep
  // fchmod sets the bits exactly, without the umask that applies when a file is created. The mask
  // 0777 leaves out set-id and sticky bits.
  if (fchmod(f->fd, st.st_mode & 0777) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL KeepPermissionsOf(LPCSTR model, LPCSTR path) {
  const std::string from = model ? Resolve(model) : std::string();
  struct stat st;
  // Tested before path is looked at, so without a model the call succeeds whatever path holds.
  if (from.empty() || stat(from.c_str(), &st) != 0) return TRUE;  // no file: nothing to keep
  const std::string native = path ? Resolve(path) : std::string();
  if (native.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (chmod(native.c_str(), st.st_mode & 0777) != 0) return Fail(PathError(errno, native));
  return TRUE;
}

BOOL KeepToOwner(LPCSTR path) {
  const std::string native = path ? Resolve(path) : std::string();
  if (native.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) return Fail(PathError(errno, native));
  // chmod follows links and would change the target instead, so links are refused, as are files
  // owned by a user other than the effective one.
  if (S_ISLNK(st.st_mode) || st.st_uid != geteuid()) return Fail(ERROR_ACCESS_DENIED);
  // Bits for group and others decide: 0600 passes as it is, while 0644 & 077 leaves 044, so the
  // mode is cut to 0600. The owner's own bits stay.
  if ((st.st_mode & 077) == 0) return TRUE;
  if (chmod(native.c_str(), st.st_mode & 0700) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFolder(LPCSTR path) {
  std::string native = Resolve(path);
  if (native.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (PassFileCall() != FileCallGate::Go) return Fail(ERROR_WRITE_FAULT);
  int fd = open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(PathError(errno, native));
  // Syncing the folder makes creations and renames in it last through a crash. EINVAL comes from
  // file systems that can't sync a folder and is accepted.
  const bool ok = fsync(fd) == 0 || errno == EINVAL;
  // Saved before close, which may change errno.
  const int err = errno;
  close(fd);
  if (!ok) return Fail(ErrorFromErrno(err));
  return TRUE;
}

FileCallGate PassFileCall() {
  FaultPlan &plan = Plan();
  std::lock_guard<std::mutex> lock(plan.mutex);
  // Once dead, gated calls fail without being counted, like a process that no longer runs, until
  // InjectFileFault resets the plan.
  if (plan.dead) return FileCallGate::Fail;
  ++plan.counted;
  // With at = 3, calls 1 and 2 run and the third is hit. After a plain Fail the fourth runs again;
  // after the other kinds dead is set and the fourth fails too.
  if (plan.at == 0 || plan.counted != plan.at) return FileCallGate::Go;
  if (plan.fault == FileFault::Fail) return FileCallGate::Fail;
  plan.dead = true;
  // WriteFile is the caller here that treats Half specially; the others take it as a failure.
  return plan.fault == FileFault::HalfWrite ? FileCallGate::Half : FileCallGate::Fail;
}

void InjectFileFault(int call, FileFault fault) {
  FaultPlan &plan = Plan();
  std::lock_guard<std::mutex> lock(plan.mutex);
  // Counting restarts, so call 1 is the next gated call. With call 0 nothing is hit and the calls
  // are merely counted.
  plan.counted = 0;
  plan.at = call;
  plan.fault = fault;
  plan.dead = false;
}

// Also sets the count to 0, so read FileCallCount before clearing.
void ClearFileFault() { InjectFileFault(0, FileFault::Fail); }

int FileCallCount() {
  FaultPlan &plan = Plan();
  std::lock_guard<std::mutex> lock(plan.mutex);
  // After a run without a fault this is the number of places where one can be injected: 1 up to
  // this count.
  return plan.counted;
}

FILE *OpenUniqueTempFile(const std::string &native, std::string *temp) {
  // The counter keeps threads apart and the process id keeps processes apart: process 4321 with
  // counter 0 turns /d/a.ini into /d/a.ini.4321-0.tmp. Staying in the same folder lets a later
  // rename replace the file in one step.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = native + "." + std::to_string(static_cast<long>(getpid())) + "-" +
            std::to_string(counter.fetch_add(1)) + ".tmp";
    // O_EXCL refuses a name already taken, such as a leftover from an earlier process with the
    // same id; the loop then tries the next number, up to 100 times.
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // The file it replaces keeps its permissions: one closed to others stays closed.
      struct stat st;
      if (::stat(native.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 0777);
      FILE *f = ::fdopen(fd, "wb");
      if (!f) {
        ::close(fd);
        // No stream means the caller gets null, so the new empty file is removed here. On success
        // the caller owns the stream and the file named in temp.
        std::remove(temp->c_str());
      }
      return f;
    }
    // Errors other than a taken name, such as a missing folder, would not go away with another
    // number.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace platform
