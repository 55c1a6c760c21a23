// The base-information files of an instrument as the F10 text view and the information
// mine read them. The reply dispatcher writes them (datacore/ReplyFiles.h): an index of
// 256-byte records and a text file the records point into, one pair per information kind
// (the F10 view reads kind 1).
//
// Bad files never crash a reader and never make it read outside the text file: a record
// whose start lies past the end of the file, whose length is negative or whose start is
// below -1 gives an empty section; a section that runs past the end is cut there; a title
// without its terminating zero is cut at its 64 bytes without halving a GBK character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TMarketData;

#pragma pack(push, 1)
struct BaseIndexRecord {
  BYTE head[3];      // 0   not read
  DWORD date;        // 3   YYYYMMDD
  DWORD time;        // 7   HHMMSS
  char title[64];    // 11  zero-terminated GBK; empty: no section
  char key[80];      // 75  sent back to the server to ask for the text
  int32_t start;     // 155 start in the text file; -1: the whole file
  int32_t length;    // 159 bytes
  BYTE tail[93];     // 163 not read
};
#pragma pack(pop)
static_assert(sizeof(BaseIndexRecord) == 256);
static_assert(offsetof(BaseIndexRecord, date) == 3 && offsetof(BaseIndexRecord, time) == 7);
static_assert(offsetof(BaseIndexRecord, title) == 11 && offsetof(BaseIndexRecord, key) == 75);
static_assert(offsetof(BaseIndexRecord, start) == 155 && offsetof(BaseIndexRecord, length) == 159);

constexpr int kBaseIndexBytes = 4096;
constexpr int kBaseSections = kBaseIndexBytes / static_cast<int>(sizeof(BaseIndexRecord));  // 16
constexpr unsigned kF10InfoKind = 1;

// Reads the first 4,096 bytes of the index of an instrument and kind into `records`
// (kBaseSections entries, all zeroed first). The number of whole records read; 0 when the
// file is missing or the code is not a plain name.
int ReadBaseIndex(const TMarketData &market, const char *code, unsigned kind, BaseIndexRecord *records);

// The newest `most` whole records of the index of an instrument and kind (the file's last
// ones, oldest first; a partial last record is ignored). Their number; 0 when the file is
// missing or the code is not a plain name.
int ReadNewestBaseRecords(const TMarketData &market, const char *code, unsigned kind, int most,
                          std::vector<BaseIndexRecord> *records);

// The title of a record: up to its zero, at most its 64 bytes, never half a character.
std::string BaseTitle(const BaseIndexRecord &record);
// The first `maxBytes` bytes of a title for a button, never half a character.
std::string BaseTitlePrefix(const BaseIndexRecord &record, size_t maxBytes);

enum class BaseSection {
  Missing,  // the text file cannot be opened
  Empty,    // length 0, first byte 0, or a record pointing outside the file
  Loaded,
};
// The section of a record from the text file of an instrument and kind.
BaseSection ReadBaseSection(const TMarketData &market, const char *code, unsigned kind,
                            const BaseIndexRecord &record, std::string *text);
