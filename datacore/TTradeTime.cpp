#include "datacore/TTradeTime.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "platform/Gbk.h"

int32_t TTradeTime::zoneCount = 0;
int32_t TTradeTime::currentZone = 0;
int8_t TTradeTime::marketOffsets[TTradeTime::kMarkets] = {};
TradeTimeEntry TTradeTime::entries[TTradeTime::kEntries] = {};
TradeTimeEntry TTradeTime::shiftedEntries[TTradeTime::kEntries] = {};
TradeTimeEntry TTradeTime::zones[TTradeTime::kMaxZones] = {};

namespace {

// Ends a 32-byte text field that a damaged file left without its zero, never inside a
// GBK character.
void TerminateText(char (&text)[32]) {
  if (strnlen(text, sizeof text) < sizeof text) return;
  char whole[33];
  std::memcpy(whole, text, 32);
  whole[32] = '\0';
  std::memset(text, 0, sizeof text);
  platform::CopyGbkField(text, sizeof text, whole);
}

// Copies a text into a 32-byte field: at most 31 bytes, never half a character.
void CopyEntryText(char (&dst)[32], const char (&src)[32]) {
  const std::string_view text(src, strnlen(src, sizeof src));
  char copy[32];
  platform::CopyGbkField(copy, sizeof copy, text);
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, copy, std::strlen(copy));
}

}  // namespace

void TTradeTime::Clear() {
  zoneCount = 0;
  currentZone = 0;
  std::memset(marketOffsets, 0, sizeof marketOffsets);
  std::memset(entries, 0, sizeof entries);
  std::memset(shiftedEntries, 0, sizeof shiftedEntries);
  std::memset(zones, 0, sizeof zones);
}

int TTradeTime::Load(const char *path) {
  Clear();
  const int32_t h = EFileOpen(path ? path : "..\\cfg\\systime.dat", "rb");
  if (h == -1) return 0;
  std::vector<unsigned char> data(kFileSize);
  const bool complete = EFileSize(h) >= kFileSize &&
                        EFileRead(h, data.data(), 1, static_cast<int32_t>(kFileSize)) ==
                            static_cast<int32_t>(kFileSize);
  EFileClose(h);
  if (!complete) return 0;

  const unsigned char *p = data.data();
  std::memcpy(&zoneCount, p, 4);
  p += 8;  // the stored zone is not used: the zone comes from the settings
  std::memcpy(marketOffsets, p, sizeof marketOffsets);
  p += sizeof marketOffsets;
  std::memcpy(entries, p, sizeof entries);
  p += sizeof entries;
  std::memcpy(zones, p, sizeof zones);
  for (TradeTimeEntry &e : entries) TerminateText(e.text);
  for (TradeTimeEntry &z : zones) TerminateText(z.text);
  if (zoneCount > kMaxZones) zoneCount = kMaxZones;
  if (zoneCount < 0) zoneCount = 0;

  int zone = static_cast<int>(ReadUserInt("Parameter", "TimeZone", 0));
  if (zone >= zoneCount) zone = 0;
  SetTimeZone(zone);
  return 1;
}

void TTradeTime::SetTimeZone(int zone) {
  if (zone < 0 || zone >= zoneCount) return;
  if (zone == 0) {
    for (int i = 0; i < kEntries; ++i) {
      shiftedEntries[i].offset = entries[i].offset;
      CopyEntryText(shiftedEntries[i].text, entries[i].text);
    }
  } else {
    for (int m = 0; m < kMarkets; ++m) {
      for (int c = 0; c < kCategories; ++c) {
        TradeTimeEntry &e = shiftedEntries[m * kCategories + c];
        e.offset = static_cast<int8_t>(zones[zone].offset - marketOffsets[m]);
        CopyEntryText(e.text, zones[zone].text);
      }
    }
  }
  currentZone = zone;
  char text[16];
  std::snprintf(text, sizeof text, "%i", zone);
  WriteUserString("Parameter", "TimeZone", text);
}

int TTradeTime::HourOffset(int market, int category) {
  if (market < 0 || market >= kMarkets || category < 0 || category >= kCategories) return 0;
  return shiftedEntries[market * kCategories + category].offset;
}

namespace {

// Moves a packed date-time by whole hours, rolling the date across midnight.
void MoveHours(PACKTIME &time, int offset) {
  if (offset == 0) return;
  int hour = static_cast<int>(PackTimeHour(time)) + offset;
  while (hour >= 24) {
    PackedDateNextDay(time);
    hour -= 24;
  }
  while (hour < 0) {
    PackedDatePrevDay(time);
    hour += 24;
  }
  time = (time & ~static_cast<PACKTIME>(0x1F << 6)) | (static_cast<PACKTIME>(hour) << 6);
}

// The hour offset of the program's local time (the markets' time) from UTC.
constexpr int kLocalUtcOffsetHours = 8;

}  // namespace

void TTradeTime::ShiftTime(int market, int category, PACKTIME &time) {
  MoveHours(time, HourOffset(market, category));
}

PACKTIME TTradeTime::PackSystemTime(int market, int category, const SYSTEMTIME &st) {
  PACKTIME t = PackTimeFromSystemTime(st);
  // A local time is first put into the market's own clock, the clock the table shifts from
  // (without a table nothing is shifted).
  if (zoneCount > 0 && market >= 0 && market < kMarkets && category >= 0 && category < kCategories) {
    MoveHours(t, marketOffsets[market] - kLocalUtcOffsetHours);
  }
  ShiftTime(market, category, t);
  return t;
}

int TTradeTime::ShiftHour(int market, int category, int &hour) {
  const int v = hour + HourOffset(market, category) + 48;
  // Floor division, so that a wild offset from a damaged file still gives an hour 0..23.
  int carry = v / 24;
  int h = v % 24;
  if (h < 0) {
    h += 24;
    --carry;
  }
  hour = h;
  return carry;
}
