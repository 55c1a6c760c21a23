/*
 * Loads a dBase table into memory in one pass and then serves it without touching the file again.
 * Open checks the header and field layout, reads the records and builds one TDbfField per
 * descriptor. GoTo copies a record from records_ into recordBuffer_, and GetFieldText cuts a field
 * out of that copy into textBuffer_. LocateAbove drives both to search by number. Close returns
 * the object to its unopened state, and Open uses it to clean up after a failure.
 */
#include "elib/TDbfTable.h"

#include <climits>
#include <cstring>
#include <new>

#include "elib/EFile.h"

namespace {

constexpr int kHeaderRead = 16;
constexpr int kDescriptorSize = 32;
constexpr int kBufferSlack = 256;

// Assembles the value from single bytes, lowest first, so neither alignment nor the host's byte
// order matters.
uint16_t GetUint16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t GetUint32(const uint8_t *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Equal ignoring the case of ASCII letters; the second byte of a GBK character is compared
// as it is.
bool SameNameNoCase(const char *a, const char *b) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (;;) {
    unsigned char cx = *x++;
    unsigned char cy = *y++;
    // A trail byte can have the value of an ASCII letter, and folding its case would make two
    // different characters equal. Differing lead bytes fall through to the comparison below, which
    // rejects them.
    if (cx >= 0x81 && cx == cy) {
      // Lead byte of a double-byte character: the trail byte must match exactly.
      if (*x != *y) return false;
      // Both names end in the middle of a character; stop here rather than step past the
      // terminator.
      if (*x == 0) return true;
      ++x;
      ++y;
      continue;
    }
    if (cx >= 'a' && cx <= 'z') cx = static_cast<unsigned char>(cx - 'a' + 'A');
    if (cy >= 'a' && cy <= 'z') cy = static_cast<unsigned char>(cy - 'a' + 'A');
    if (cx != cy) return false;
    if (cx == 0) return true;
  }
}

// The number at the start of a field (leading blanks skipped, optional sign, digits),
// clamped to the int range; 0 when there is none.
int LeadingInteger(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  long long value = 0;
  while (*text >= '0' && *text <= '9') {
    // Digits stop being added once the value is past INT_MAX + 1, so it cannot overflow long long
    // yet stays large enough to be clamped. The extra 1 leaves room for the magnitude of INT_MIN.
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (*text - '0');
    ++text;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

TDbfTable::TDbfTable(const char *path) {
  path_[0] = 0;
  if (path != nullptr) {
    std::strncpy(path_, path, sizeof path_ - 1);
    path_[sizeof path_ - 1] = 0;
  }
}

TDbfTable::~TDbfTable() { Close(); }

bool TDbfTable::Open(bool keepOpen) {
  if (open_) return true;
  Close();
  file_ = EFileOpen(path_, "rb");
  if (file_ == -1) return false;

  bool ok = false;
  // The loop runs once; each failed check breaks out to the shared cleanup below, where Close
  // frees whatever had been allocated.
  do {
    if (EFileRead(file_, header_, 1, kHeaderRead) != kHeaderRead) break;
    const uint32_t fileSize = EFileSize(file_);
    const uint32_t announced = GetUint32(header_ + 4);
    const int headerLength = GetUint16(header_ + 8);
    const int recordLength = GetUint16(header_ + 10);
    // A header holds 32 bytes, the descriptors and a terminator byte.
    if (headerLength < 33 || static_cast<uint32_t>(headerLength) > fileSize || recordLength == 0) break;
    // The 33 bytes are the fixed header and the terminator. A header length of 97 gives (97 - 33)
    // / 32 = 2 fields.
    const int fieldCount = (headerLength - 33) / kDescriptorSize;
    if (fieldCount > kMaxFields) break;

    // The extra byte keeps the array from being empty when there are no fields.
    descriptors_ = new (std::nothrow) uint8_t[static_cast<size_t>(fieldCount) * kDescriptorSize + 1];
    if (descriptors_ == nullptr) break;
    const int descriptorBytes = fieldCount * kDescriptorSize;
    if (descriptorBytes != 0 &&
        (EFileSeek(file_, 32, EFILE_SEEK_BEGIN) != 32 || EFileRead(file_, descriptors_, 1, descriptorBytes) != descriptorBytes))
      break;

    // Every field must lie inside the record, after the deletion flag.
    bool fieldsFit = true;
    // Offsets start at 1, after the deletion flag. With a record length of 11, two fields of 5
    // bytes end at 6 and 11 and just fit.
    int offset = 1;
    for (int i = 0; i < fieldCount && fieldsFit; ++i) {
      const int length = descriptors_[i * kDescriptorSize + 16];
      if (offset + length > recordLength) fieldsFit = false;
      offset += length;
    }
    if (!fieldsFit) break;

    // Only whole records present in the file count, and no more than the header announces. With
    // 1000 bytes, a header of 97 and records of 50, 903 / 50 gives 18, even if 20 are announced.
    uint32_t count = (fileSize - static_cast<uint32_t>(headerLength)) / static_cast<uint32_t>(recordLength);
    if (count > announced) count = announced;
    const size_t recordBytes = static_cast<size_t>(count) * static_cast<size_t>(recordLength);
    records_ = new (std::nothrow) uint8_t[recordBytes + 1];
    recordBuffer_ = new (std::nothrow) uint8_t[static_cast<size_t>(recordLength) + kBufferSlack];
    textBuffer_ = new (std::nothrow) char[static_cast<size_t>(recordLength) + kBufferSlack];
    if (records_ == nullptr || recordBuffer_ == nullptr || textBuffer_ == nullptr) break;
    if (recordBytes != 0 &&
        (EFileSeek(file_, headerLength, EFILE_SEEK_BEGIN) != headerLength ||
         static_cast<size_t>(EFileRead(file_, records_, 1, static_cast<int32_t>(recordBytes))) != recordBytes))
      break;

    bool built = true;
    offset = 1;
    for (int i = 0; i < fieldCount; ++i) {
      TDbfField *field = new (std::nothrow) TDbfField;
      if (field == nullptr) {
        built = false;
        break;
      }
      // Stored at once, so that Close can delete the field if a later allocation fails.
      fields_[i] = field;
      ++fieldCount_;
      std::memcpy(field->descriptor, descriptors_ + i * kDescriptorSize, kDescriptorSize);
      // The name may fill all 11 bytes without a terminator, hence the NUL added in the twelfth.
      std::memcpy(field->name, field->descriptor, 11);
      field->name[11] = 0;
      field->type = static_cast<char>(field->descriptor[11]);
      field->length = field->descriptor[16];
      field->decimals = field->descriptor[17];
      field->offset = offset;
      // The offset replaces descriptor bytes 12 to 15, low byte first. Two bytes are enough,
      // because it never exceeds the 16-bit record length.
      field->descriptor[12] = static_cast<uint8_t>(offset);
      field->descriptor[13] = static_cast<uint8_t>(offset >> 8);
      field->descriptor[14] = 0;
      field->descriptor[15] = 0;
      offset += field->length;
    }
    if (!built) break;

    recordLength_ = recordLength;
    recordCount_ = static_cast<int32_t>(count);
    ok = true;
  } while (false);

  // Everything needed is in memory by now, so the handle stays open only on request.
  if (!ok || !keepOpen) {
    EFileClose(file_);
    file_ = -1;
  }
  if (!ok) {
    Close();
    return false;
  }
  open_ = 1;
  current_ = 0;
  // In a table without records the buffer stays zeroed, so GetFieldText returns an empty string
  // for an existing field.
  std::memset(recordBuffer_, 0, static_cast<size_t>(recordLength_) + kBufferSlack);
  if (recordCount_ > 0) std::memcpy(recordBuffer_, records_, static_cast<size_t>(recordLength_));
  return true;
}

// May be called repeatedly: the handle and pointers are reset after release. path_ is kept, so the
// table can be opened again.
bool TDbfTable::Close() {
  if (file_ != -1) {
    EFileClose(file_);
    file_ = -1;
  }
  // Goes over every slot rather than fieldCount_; deleting a null pointer does nothing.
  for (int i = 0; i < kMaxFields; ++i) {
    delete fields_[i];
    fields_[i] = nullptr;
  }
  delete[] descriptors_;
  delete[] records_;
  delete[] recordBuffer_;
  delete[] textBuffer_;
  descriptors_ = nullptr;
  records_ = nullptr;
  recordBuffer_ = nullptr;
  textBuffer_ = nullptr;
  fieldCount_ = 0;
  recordLength_ = 0;
  recordCount_ = 0;
  current_ = 0;
  open_ = 0;
  return true;
}

int TDbfTable::FieldIndex(const char *name) const {
  if (name == nullptr) return -1;
  for (int i = 0; i < fieldCount_; ++i) {
    // When names repeat, the first field wins.
    if (SameNameNoCase(fields_[i]->name, name)) return i;
  }
  return -1;
}

bool TDbfTable::GoTo(int index) {
  if (!open_ || index < 0 || index >= recordCount_) return false;
  current_ = index;
  std::memcpy(recordBuffer_, records_ + static_cast<size_t>(index) * static_cast<size_t>(recordLength_),
              static_cast<size_t>(recordLength_));
  return true;
}

const char *TDbfTable::GetFieldText(const char *name) {
  if (!open_) return nullptr;
  const int index = FieldIndex(name);
  if (index < 0) return nullptr;
  const TDbfField *field = fields_[index];
  // Open made sure that offset + length lies inside the record.
  std::memcpy(textBuffer_, recordBuffer_ + field->offset, static_cast<size_t>(field->length));
  textBuffer_[field->length] = 0;
  return textBuffer_;
}

int TDbfTable::LocateAbove(const char *name, int value) {
  // The field is checked up front because GetFieldText would return null for a missing one, and
  // LeadingInteger reads its argument without a check.
  if (!open_ || FieldIndex(name) < 0) return -1;
  const int before = current_;
  for (int i = 0; i < recordCount_; ++i) {
    GoTo(i);
    // With field values 10, 20, 30 and value 25, the scan stops at index 2 and returns 1, while
    // record 2 stays current. The scan does not require sorted records; it stops at the first
    // greater one.
    if (LeadingInteger(GetFieldText(name)) > value) return i - 1;
  }
  // No record is greater: the record that was current before stays current.
  GoTo(before);
  return -1;
}
