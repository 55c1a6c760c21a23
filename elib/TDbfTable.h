// Read-only dBase III table, loaded whole into memory; records and fields served as text.
//
// File: a 32-byte header (record count uint32 at 4, header length uint16 at 8, record
// length uint16 at 10), 32-byte field descriptors from offset 32 (name in bytes 0..10,
// type at 11, length at 16, decimal count at 17), then fixed-length records from the header
// length on, each beginning with the deletion-flag byte (not looked at).
#pragma once

#include <cstdint>

class TDbfField {
 public:
  uint8_t descriptor[32];  // as read, with bytes 12..15 replaced by the offset
  char name[12];           // up to 11 characters, NUL-terminated
  char type;
  int32_t offset;  // from the start of the record (the first field is at 1)
  int32_t length;
  int32_t decimals;
};

class TDbfTable {
 public:
  static constexpr int kMaxFields = 256;

  explicit TDbfTable(const char *path);
  ~TDbfTable();
  TDbfTable(const TDbfTable &) = delete;
  TDbfTable &operator=(const TDbfTable &) = delete;

  // Loads the table; true on success or when already open. Refuses (false) a missing or
  // short file, a header length below 33 or beyond the file, more than 256 fields, a record
  // length of 0, and a field that does not lie inside the record. With keepOpen the file
  // stays open until Close.
  bool Open(bool keepOpen);
  // Closes the file and frees everything; true.
  bool Close();

  // Index of the field whose name equals name ignoring ASCII case, or -1.
  int FieldIndex(const char *name) const;
  // False unless open and 0 <= index < record count; otherwise the record becomes current.
  bool GoTo(int index);
  // The field's bytes in the current record followed by NUL, or null when there is no such
  // field (or the table is not open). Valid until the next call.
  const char *GetFieldText(const char *name);
  // Scans the records from the first for the first whose field, read as an integer, is
  // greater than value, and returns the index of the record before it (-1 when the first
  // already is), leaving the greater record current. When no record is greater (an empty
  // table too) it returns -1 with the record that was current before current again; so does
  // a missing field. A caller that wants the last record whose number does not exceed value
  // checks the last record itself when it gets -1.
  int LocateAbove(const char *name, int value);

  bool IsOpen() const { return open_ != 0; }
  int FieldCount() const { return fieldCount_; }
  int RecordCount() const { return recordCount_; }
  int RecordLength() const { return recordLength_; }
  int CurrentRecord() const { return current_; }
  const TDbfField *Field(int index) const {
    return index >= 0 && index < fieldCount_ ? fields_[index] : nullptr;
  }

 private:
  char path_[260];
  int32_t file_ = -1;
  int32_t current_ = 0;
  uint8_t header_[16] = {};
  uint8_t *descriptors_ = nullptr;
  uint8_t *records_ = nullptr;
  uint8_t *recordBuffer_ = nullptr;
  char *textBuffer_ = nullptr;
  uint8_t open_ = 0;
  TDbfField *fields_[kMaxFields] = {};
  int32_t fieldCount_ = 0;
  int32_t recordLength_ = 0;
  int32_t recordCount_ = 0;
};
