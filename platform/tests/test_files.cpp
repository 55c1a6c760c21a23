// Files through the Windows file functions: creation modes, pointer and size, times,
// copy and move, folders, listing, file mapping and the handle table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileMapping.h"
#include "platform/Threads.h"
#include "platform/Files.h"
#include "platform/tests/PlatformTestSupport.h"

namespace {

// Runs Windows-style file calls in a temporary folder and checks them from two sides: through the
// handles, results and last error they give back, and through native helpers that write, read and
// list the same files directly. The fixture makes a folder w and moves into it, so the calls under
// test use names relative to w, while the native helpers spell the same files as "w/...". The last
// error links a call to its check, so it is read before another file call can replace it. Where a
// test writes through a handle or a view, it closes or unmaps it before reading the file natively.
class FilesTest : public PlatformTempTest {
 protected:
  // The base set-up has to run first, because w is created in the place it prepares. Without the
  // change into w, relative names such as "f0.dat" would miss the files that the tests put under
  // "w/".
  void SetUp() override {
    PlatformTempTest::SetUp();
    MakeDirs("w");
    ChangeDir("w");
  }
  // Sharing both reading and writing keeps this handle from blocking a second open of the same
  // file. Failure comes back as INVALID_HANDLE_VALUE, not null.
  static HANDLE Open(const char *path, DWORD access, DWORD disposition) {
    return CreateFile(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  }
  // Needs a valid handle with read access. It rewinds first, so the result does not depend on
  // earlier reads or writes, and it leaves the file pointer after the last byte read.
  static std::string ReadAll(HANDLE h) {
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    std::string data(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &got, nullptr));
    // A short read then shows up as a shorter string instead of one padded with zeros.
    data.resize(got);
    return data;
  }
};

TEST_F(FilesTest, CreationModesFollowWindows) {
  struct Case {
    DWORD disposition;
    // True makes the loop write a 100-byte file under that name before the call.
    bool exists;
    bool opens;
    DWORD error;      // GetLastError after the call
    size_t sizeAfter;  // of the 100-byte file, or of the new file
  };
  // The error is listed for successful opens too: CREATE_ALWAYS and OPEN_ALWAYS succeed on an
  // existing file and still report ERROR_ALREADY_EXISTS. The size tells them apart, 0 after the
  // first and 100 after the second.
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 100},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, 100},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 100},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
  };
  int i = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(i);
    // Each row gets its own name, so a file left by one row cannot decide the outcome of the next.
    std::string name = "f" + std::to_string(i++) + ".dat";
    if (c.exists) WriteNative("w/" + name, std::string(100, 'a'));
    HANDLE h = Open(name.c_str(), GENERIC_READ | GENERIC_WRITE, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    // Read before GetFileSize and CloseHandle, which could set an error of their own.
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetFileSize(h, nullptr), c.sizeAfter);
      CloseHandle(h);
    }
    // Only the two rows that find no file and create none leave nothing on disk to read. A refused
    // CREATE_NEW is checked here as well: the old 100 bytes must still be there.
    if (c.exists || c.opens) {
      EXPECT_EQ(ReadNative("w/" + name).size(), c.sizeAfter);
    }
  }
  // A missing folder is "path not found"; a folder is not a file.
  EXPECT_EQ(Open("nofolder\\x.dat", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  MakeDirs("w/sub");
  // The folder exists, so the plain open is denied rather than reported as not found.
  EXPECT_EQ(Open("sub", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, OpenOrCreateKeepsTheOldContents) {
  WriteNative("w/keep.dat", std::string(100, 'o'));
  // The dot, the backslash and the upper case must all lead to the keep.dat written natively.
  HANDLE h = Open(".\\KEEP.DAT", GENERIC_WRITE, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &put, nullptr));
  EXPECT_EQ(put, 10u);
  CloseHandle(h);
  // The pointer starts at 0 after the open, so ten bytes are overwritten in place and the other 90
  // stay.
  EXPECT_EQ(ReadNative("w/keep.dat"), "0123456789" + std::string(90, 'o'));
}

TEST_F(FilesTest, PointerSizeAndEndOfFile) {
  HANDLE h = Open("p.dat", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(h, "abcdefghij", 10, &put, nullptr));
  // The file has 10 bytes, so 3 back from the end is offset 7.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  // The zero fill ends the string after the three bytes read, which the string comparison below
  // relies on.
  char buf[8] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &got, nullptr));
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(buf, "hij");
  // At the end a read succeeds with nothing.
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &got, nullptr));
  EXPECT_EQ(got, 0u);
  // The reads left the pointer at 10, and 10 - 2 = 8.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 8u);
  // 8 - 20 would lie before the start of the file, which is refused.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  // The cut is made at the current pointer, so the move to 4 has to come first.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  // Past the end, SetEndOfFile grows the file.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  ASSERT_TRUE(SetEndOfFile(h));
  // The length 6 is given because the string would otherwise end at the first of the two zero
  // bytes that the growth added.
  EXPECT_EQ(ReadAll(h), std::string("abcd\0\0", 6));
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);

  // A handle opened for reading refuses writes.
  h = Open("p.dat", GENERIC_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(h));
  CloseHandle(h);
}

TEST_F(FilesTest, HandlesAreSmallPositiveIntegersFromOneTable) {
  HANDLE a = Open("a.dat", GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE b = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, nullptr);
  for (HANDLE h : {a, b}) {
    intptr_t v = reinterpret_cast<intptr_t>(h);
    EXPECT_GE(v, 1);
    // Staying within 32 bits is what lets the conversion to an integer and back return the same
    // handle.
    EXPECT_LE(v, INT32_MAX);
    EXPECT_EQ(platform::Int32ToHandle(platform::HandleToInt32(h)), h);
  }
  EXPECT_NE(a, b);
  // A file handle is not an event and the other way round.
  EXPECT_FALSE(SetEvent(a));
  DWORD put;
  EXPECT_FALSE(WriteFile(b, "x", 1, &put, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
  // Nothing is opened between the two closes, so no new object can have taken over the freed
  // value.
  EXPECT_FALSE(CloseHandle(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST_F(FilesTest, LastErrorBelongsToEachThread) {
  SetLastError(1234);
  DWORD other = 0;
  // The join makes sure the other thread has already set 77 when this thread checks that its own
  // 1234 is still there.
  std::thread([&] {
    SetLastError(77);
    other = GetLastError();
  }).join();
  EXPECT_EQ(other, 77u);
  EXPECT_EQ(GetLastError(), 1234u);
}

TEST_F(FilesTest, LastWriteTimeIsSetReadAndKeptByCopy) {
  // The third field is the day of the week. It is given as 0, a Sunday, which does not fit the
  // date; the conversion ignores it, and the way back yields 6.
  SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 6, 789};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  HANDLE h = Open("t.dat", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  DWORD put;
  WriteFile(h, "data", 4, &put, nullptr);
  // Set after the write, since writing would give the file a new last write time. The two null
  // arguments leave the creation and access times alone.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  FILETIME got;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(CompareFileTime(&got, &ft), 0);
  CloseHandle(h);

  ASSERT_TRUE(CopyFile("t.dat", "COPY.dat", TRUE));
  // Opened in another case than the copy was created with.
  h = Open("copy.dat", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(CompareFileTime(&got, &ft), 0);
  EXPECT_EQ(ReadAll(h), "data");
  CloseHandle(h);
  SYSTEMTIME back;
  ASSERT_TRUE(FileTimeToSystemTime(&got, &back));
  EXPECT_EQ(back.wYear, 2001);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 3);
  EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
  EXPECT_EQ(back.wHour, 4);
  // The milliseconds must survive the file system too: 789 ms are 7,890,000 units of 100 ns.
  EXPECT_EQ(back.wMilliseconds, 789);

  // Fail-if-exists refuses; otherwise the copy replaces.
  EXPECT_FALSE(CopyFile("t.dat", "copy.dat", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  WriteNative("w/other.dat", "other");
  EXPECT_TRUE(CopyFile("other.dat", "copy.dat", FALSE));
  // Replacing through the name copy.dat keeps the spelling under which the file was first created.
  EXPECT_EQ(ReadNative("w/COPY.dat"), "other");
  EXPECT_FALSE(CopyFile("missing.dat", "x.dat", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FileTimesConvertAcrossTheCalendar) {
  struct Case {
    SYSTEMTIME st;
    ULONGLONG value;  // 100-ns units since 1601
  };
  // 1970 lies 134,774 days after 1601: 134,774 * 86,400 s * 10,000,000 = 116444736000000000. The
  // 2000 row is a leap day, and the 2038 row is 2^31 seconds after 1970, one more than a signed
  // 32-bit count holds.
  const Case cases[] = {
      {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
      {{2000, 2, 2, 29, 12, 0, 0, 0}, 125962992000000000ULL},
      {{2038, 1, 2, 19, 3, 14, 8, 0}, 137919572480000000ULL},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.st.wYear);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
    EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.value);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    // The comparison covers the weekday as well, so each row must state the right one. SYSTEMTIME
    // is eight 16-bit fields without padding, which makes a bytewise comparison valid.
    EXPECT_EQ(std::memcmp(&back, &c.st, sizeof(back)), 0);
  }
  // 2023 is no leap year, so February 29 must be refused.
  SYSTEMTIME bad = {2023, 2, 0, 29, 0, 0, 0, 0};
  FILETIME ft;
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
  // The low half comes first: a is 1 and b is 2^32, so the high half has to decide.
  FILETIME a = {1, 0}, b = {0, 1};
  EXPECT_EQ(CompareFileTime(&a, &b), -1);
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
}

TEST_F(FilesTest, MoveReplacesOnlyWhenAsked) {
  WriteNative("w/new.tmp", "new");
  WriteNative("w/Store.dat", "old");
  EXPECT_FALSE(MoveFileEx("new.tmp", "store.dat", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileEx("new.tmp", "STORE.DAT", MOVEFILE_REPLACE_EXISTING));
  // The replaced file keeps its old spelling although the call said STORE.DAT, and new.tmp is
  // gone.
  EXPECT_EQ(ListNative("w"), std::vector<std::string>{"Store.dat"});
  EXPECT_EQ(ReadNative("w/Store.dat"), "new");
  // A move to another spelling of the same file changes only its case.
  ASSERT_TRUE(MoveFile("store.dat", "STORE.DAT"));
  EXPECT_EQ(ListNative("w"), std::vector<std::string>{"STORE.DAT"});
  EXPECT_FALSE(MoveFile("nothing", "x"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFile("store.dat"));
  EXPECT_FALSE(DeleteFile("store.dat"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FoldersAndAttributes) {
  EXPECT_TRUE(CreateDirectory("Sub", nullptr));
  EXPECT_FALSE(CreateDirectory("SUB", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectory("a\\b\\c", nullptr));  // Windows creates one level only
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  WriteNative("w/Sub/file.txt", "x");
  // Masked, because other attribute bits may be set as well.
  EXPECT_EQ(GetFileAttributes("sub") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  DWORD attr = GetFileAttributes("sub\\FILE.TXT");
  EXPECT_NE(attr, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(attr & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // With the folder present only the file is missing; below, the folder itself is missing and the
  // error changes to "path not found".
  EXPECT_EQ(GetFileAttributes("sub\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributes("none\\none.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectory("sub"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(DeleteFile("sub"));
  // The folder can be removed only once this last file is gone.
  EXPECT_TRUE(DeleteFile("sub\\file.txt"));
  EXPECT_TRUE(RemoveDirectory("sub"));
  EXPECT_FALSE(ExistsNative("w/Sub"));
}

TEST_F(FilesTest, WildcardListing) {
  MakeDirs("w/list/Folder");
  for (const char *name : {"a.txt", "B.TXT", "c.dat", "Readme", "ab.txt.bak"}) WriteNative(std::string("w/list/") + name, "1234");
  // Returns the names in the order the search delivers them, or an empty list if nothing matches.
  auto list = [](const char *pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFile has already filled in the first match, so it is stored before asking for the
    // next.
    do names.push_back(fd.cFileName);
    while (FindNextFile(h, &fd));
    // Checked before FindClose, while the error still belongs to the search that ran out.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(list("LIST\\*.txt"), (V{"a.txt", "B.TXT"}));
  EXPECT_EQ(list("list\\?.DAT"), (V{"c.dat"}));
  // "*.*" also takes names without a dot, such as Folder and Readme. The expected order ignores
  // case, so B.TXT stands between ab.txt.bak and c.dat.
  EXPECT_EQ(list("list\\*.*"), (V{".", "..", "a.txt", "ab.txt.bak", "B.TXT", "c.dat", "Folder", "Readme"}));
  EXPECT_EQ(list("list\\readme.*"), (V{"Readme"}));
  EXPECT_EQ(list("list\\a*"), (V{"a.txt", "ab.txt.bak"}));
  EXPECT_EQ(list("list\\c.dat"), (V{"c.dat"}));

  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile("list\\folder", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFile("list\\c.dat", &fd);
  EXPECT_EQ(fd.nFileSizeLow, 4u);
  FindClose(h);
  // An existing folder without a match gives "file not found"; a missing folder gives "path not
  // found".
  EXPECT_EQ(FindFirstFile("list\\*.none", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFile("nolist\\*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, TempPathAndFreeSpace) {
  char buf[MAX_PATH];
  DWORD n = GetTempPath(sizeof(buf), buf);
  ASSERT_GT(n, 0u);
  // The returned length leaves out the terminator, so n - 1 is the last character.
  EXPECT_EQ(buf[n - 1], '\\');
  EXPECT_NE(GetFileAttributes(buf) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // With too small a buffer the result is the size needed, terminator included, hence n + 1.
  EXPECT_EQ(GetTempPath(1, buf), n + 1);
  ULARGE_INTEGER avail, total, freeBytes;
  ASSERT_TRUE(GetDiskFreeSpaceEx(".\\", &avail, &total, &freeBytes));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(avail.QuadPart, total.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceEx("C:\\no\\such", &avail, nullptr, nullptr));
}

TEST_F(FilesTest, MappingReadsAndWritesTheFile) {
  WriteNative("w/map.dat", "0123456789");
  HANDLE file = Open("MAP.DAT", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Larger than the file: a read-write mapping grows it.
  HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 70000, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), 70000u);
  // The mapping holds the file on its own.
  CloseHandle(file);
  // A length of 0 maps everything from the offset to the end, here all 70000 bytes.
  char *view = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 10), "0123456789");
  // Byte 10 is the first one added by the growth, and it reads as zero.
  EXPECT_EQ(view[10], '\0');
  std::memcpy(view + 2, "AB", 2);
  std::memcpy(view + 69998, "YZ", 2);
  EXPECT_TRUE(FlushViewOfFile(view + 2, 2));
  // A second view at the 64 KiB granule sees the same bytes.
  char *second = static_cast<char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0));
  ASSERT_NE(second, nullptr);
  // The second view starts at file offset 65536, so file offset 69998 is its byte 4462.
  EXPECT_EQ(std::string(second + 69998 - 65536, 2), "YZ");
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);  // not on a granule
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 80000), nullptr);  // past the end
  CloseHandle(mapping);
  // Views outlive the mapping handle.
  EXPECT_EQ(view[3], 'B');
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(second));
  EXPECT_FALSE(UnmapViewOfFile(view));
  // Both views are unmapped by now, so this checks that the changes reached the file itself.
  std::string data = ReadNative("w/map.dat");
  ASSERT_EQ(data.size(), 70000u);
  EXPECT_EQ(data.substr(0, 10), "01AB456789");
  EXPECT_EQ(data.substr(69998), "YZ");
}

TEST_F(FilesTest, ReadOnlyMappingRefusesWhatItCannotDo) {
  WriteNative("w/ro.dat", "abc");
  WriteNative("w/empty.dat", "");
  HANDLE file = Open("ro.dat", GENERIC_READ, OPEN_EXISTING);
  // Write access to the mapping cannot exceed that of the file handle, which was opened for
  // reading only.
  EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The file has 3 bytes, and a read-only mapping cannot grow it to 100.
  EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 100, nullptr), nullptr);
  // A size of 0 takes the current file size, 3 bytes.
  HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  const char *view = static_cast<const char *>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 3), "abc");
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
  HANDLE empty = Open("empty.dat", GENERIC_READ, OPEN_EXISTING);
  // Size 0 again means the file's own size, and an empty file leaves nothing to map.
  EXPECT_EQ(CreateFileMapping(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(empty);
}

}  // namespace
