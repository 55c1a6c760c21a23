// The trading-time and time-zone table: per market and category the hour offset that
// moves market times into the time zone the user picked, with the zones to choose from.
//
// One program-wide table (static members, zero until loaded). The market store loads it
// each time it builds the market table; the time-zone menu changes the zone.
#pragma once

#include <cstdint>

#include "elib/PackTime.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
// One 33-byte entry of the table: an hour offset and its text (GBK, zero-terminated).
struct TradeTimeEntry {
  int8_t offset;
  char text[32];
};
#pragma pack(pop)
static_assert(sizeof(TradeTimeEntry) == 33);

class TTradeTime {
 public:
  static constexpr int kMaxZones = 32;
  static constexpr int kMarkets = 48;
  static constexpr int kCategories = 15;
  static constexpr int kEntries = kMarkets * kCategories;  // 720, market-major
  // "..\cfg\systime.dat": zone count, zone, 48 market offsets, 720 entries, 32 zones.
  static constexpr uint32_t kFileSize = 4 + 4 + kMarkets + kEntries * 33 + kMaxZones * 33;
  static_assert(kFileSize == 24872);

  static int32_t zoneCount;                     // selectable zones, at most 32
  static int32_t currentZone;                   // the selected zone
  static int8_t marketOffsets[kMarkets];        // hour offset of each market number
  static TradeTimeEntry entries[kEntries];      // entry of market m, category c at m * 15 + c
  static TradeTimeEntry shiftedEntries[kEntries];  // the entries in effect for the current zone
  static TradeTimeEntry zones[kMaxZones];       // hour offset and zone name

  // Zeroes every field.
  static void Clear();
  // Reads the table from `path` (default "..\cfg\systime.dat"), then selects the zone
  // [Parameter] TimeZone of the user SETTING.INI (0 when absent or not below the zone
  // count). 1 on success; 0 when the file cannot be opened or is shorter than 24,872
  // bytes, and the table is then all zero (no shift). The zone count is cut to 0..32.
  static int Load(const char *path = nullptr);
  // Selects zone `zone` (nothing when it is negative or not below the zone count):
  // zone 0 takes the file's entries; any other zone z gives every category of market m
  // the offset (zone z's offset - market m's offset) and zone z's name. The zone is
  // stored and written as [Parameter] TimeZone of the user SETTING.INI.
  static void SetTimeZone(int zone);

  // Moves `time` by the shifted offset of (market, category), rolling the date across
  // midnight; the minute is kept. A market or category outside the table shifts nothing.
  static void ShiftTime(int market, int category, PACKTIME &time);
  // `st`, a local date-time of the program (UTC+8), packed, put into the clock of the
  // market (its offset from UTC) and shifted as ShiftTime does.
  static PACKTIME PackSystemTime(int market, int category, const SYSTEMTIME &st);
  // hour := (hour + offset) modulo 24; result 1 the previous day, 2 the same day, 3 the
  // next day.
  static int ShiftHour(int market, int category, int &hour);
  // The shifted offset of (market, category), 0 outside the table.
  static int HourOffset(int market, int category);
};
