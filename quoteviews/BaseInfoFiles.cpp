/*
 * Fetches an instrument's index records and the text they point into from a pair of files.
 * ReadBaseIndex takes records from the front of the index and ReadNewestBaseRecords from its end;
 * a record then goes to BaseTitle or BaseTitlePrefix for its caption and to ReadBaseSection for
 * its text. No state is kept between calls: a reader opens its file, reads once and closes it, so
 * the index and the text may change between two calls.
 */
#include "quoteviews/BaseInfoFiles.h"

#include <cstring>

#include "datacore/ReplyFiles.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

namespace {

// Opens a file for shared sequential reading; INVALID_HANDLE_VALUE when it cannot.
HANDLE OpenForReading(const char *path) {
  // Sharing for writing lets the open succeed while another handle is writing the file. What is
  // read may then be shorter than expected, so the readers below size their results by the bytes
  // actually read.
  return CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

}  // namespace

int ReadBaseIndex(const TMarketData &market, const char *code, unsigned kind, BaseIndexRecord *records) {
  std::memset(records, 0, sizeof(BaseIndexRecord) * kBaseSections);
  char path[MAX_PATH];
  if (!BaseIndexFilePath(path, sizeof path, market, code, kind)) return 0;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD read = 0;
  if (!ReadFile(file, records, kBaseIndexBytes, &read, nullptr)) read = 0;
  CloseHandle(file);
  // Whole records only: 1,000 bytes read give 3 records, and the 232 bytes left over are zeroed
  // below, so a caller that walks all kBaseSections entries meets an empty title there.
  const int whole = static_cast<int>(read / sizeof(BaseIndexRecord));
  // A partial last record counts as none.
  if (whole < kBaseSections) {
    std::memset(reinterpret_cast<char *>(records) + whole * sizeof(BaseIndexRecord), 0,
                (kBaseSections - whole) * sizeof(BaseIndexRecord));
  }
  return whole;
}

int ReadNewestBaseRecords(const TMarketData &market, const char *code, unsigned kind, int most,
                          std::vector<BaseIndexRecord> *records) {
  records->clear();
  char path[MAX_PATH];
  if (most <= 0 || !BaseIndexFilePath(path, sizeof path, market, code, kind)) return 0;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(file, nullptr);
  // Integer division drops a partial last record. With 2,700 bytes there are 10 whole records; for
  // most = 4 the read starts at record 6, byte 1,536, and the 140 odd bytes at the end are not
  // touched.
  const int64_t whole = size == INVALID_FILE_SIZE ? 0 : size / sizeof(BaseIndexRecord);
  const int n = static_cast<int>(whole < most ? whole : most);
  if (n > 0) {
    records->resize(static_cast<size_t>(n));
    const auto first = static_cast<LONG>((whole - n) * static_cast<int64_t>(sizeof(BaseIndexRecord)));
    DWORD read = 0;
    if (SetFilePointer(file, first, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(file, records->data(), static_cast<DWORD>(n * sizeof(BaseIndexRecord)), &read, nullptr)) {
      read = 0;
    }
    // Shrinks to what arrived, because the file may have become shorter since its size was taken;
    // a failed seek or read leaves no records.
    records->resize(read / sizeof(BaseIndexRecord));
  }
  CloseHandle(file);
  return static_cast<int>(records->size());
}

std::string BaseTitle(const BaseIndexRecord &record) {
  const std::string_view field(record.title, strnlen(record.title, sizeof record.title));
  // Whole characters only: a lead byte at the very end (its trail byte cut off by the
  // field's end) is dropped.
  size_t end = 0;
  while (end < field.size()) {
    const size_t n = platform::GbkCharLength(field, end);
    // A lead byte with a trail byte after it is passed over as one character, so only a lone one
    // in the last place ends the loop here. With 63 ASCII bytes and a lead byte in the 64th, the
    // title is 63 bytes long.
    if (n == 1 && platform::IsGbkLeadByte(static_cast<unsigned char>(field[end])) && end + 1 == field.size()) break;
    end += n;
  }
  return std::string(field.substr(0, end));
}

std::string BaseTitlePrefix(const BaseIndexRecord &record, size_t maxBytes) {
  const std::string title = BaseTitle(record);
  return title.substr(0, platform::GbkSafeLength(title, maxBytes));
}

BaseSection ReadBaseSection(const TMarketData &market, const char *code, unsigned kind,
                            const BaseIndexRecord &record, std::string *text) {
  text->clear();
  char path[MAX_PATH];
  if (!BaseTextFilePath(path, sizeof path, market, code, kind)) return BaseSection::Missing;
  HANDLE file = OpenForReading(path);
  if (file == INVALID_HANDLE_VALUE) return BaseSection::Missing;
  const int64_t size = GetFileSize(file, nullptr);
  int64_t start = record.start;
  int64_t length = record.length;
  if (start == -1) {
    start = 0;
    length = size;
  }
  BaseSection result = BaseSection::Empty;
  if (start >= 0 && length > 0 && start < size) {
    // Cuts a section that runs past the end: in a file of 1,000 bytes, start 900 and length 300
    // give 100 bytes. Subtracting from size, which is known to be above start, avoids adding two
    // numbers taken from the file.
    if (length > size - start) length = size - start;
    text->resize(static_cast<size_t>(length));
    DWORD read = 0;
    if (SetFilePointer(file, static_cast<LONG>(start), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ReadFile(file, text->data(), static_cast<DWORD>(length), &read, nullptr)) {
      text->resize(read);
    } else {
      text->clear();
    }
    // The text is kept only for Loaded, so a failed read or a section whose first byte is zero
    // comes back as Empty with a cleared string.
    if (!text->empty() && (*text)[0] != '\0') result = BaseSection::Loaded;
    else text->clear();
  }
  CloseHandle(file);
  return result;
}
