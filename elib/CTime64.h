// CTime64: the library's 8-byte packed date-time.
//
// Bits from the least significant: 0-25 reserved (always 0), 26-31 second, 32-37 minute,
// 38-42 hour, 43-47 day, 48-51 month, 52-63 year. The upper 32 bits are laid out like a
// PACKTIME. Two values are ordered by comparing them as 64-bit numbers.
#pragma once

#include <cstdint>

#include "elib/PackTime.h"
#include "platform/WinTypes.h"

class CTime64 {
 public:
  CTime64() = default;
  // The date with every other field 0.
  CTime64(uint32_t year, uint32_t month, uint32_t day);

  // Year, month, day, hour, minute and second of a system date-time; reserved bits 0.
  void FromSystemTime(const SYSTEMTIME &st);
  // One calendar day later, in place, without validation.
  void NextDay();

  uint64_t GetValue() const { return m_time; }
  // The upper 32 bits: the PACKTIME of the same date, hour and minute.
  PACKTIME GetPackTime() const { return static_cast<PACKTIME>(m_time >> 32); }
  uint32_t GetSecond() const { return static_cast<uint32_t>(m_time >> 26) & 0x3F; }

  friend bool operator==(const CTime64 &a, const CTime64 &b) { return a.m_time == b.m_time; }
  friend bool operator!=(const CTime64 &a, const CTime64 &b) { return a.m_time != b.m_time; }
  friend bool operator<(const CTime64 &a, const CTime64 &b) { return a.m_time < b.m_time; }
  friend bool operator>(const CTime64 &a, const CTime64 &b) { return a.m_time > b.m_time; }
  friend bool operator<=(const CTime64 &a, const CTime64 &b) { return a.m_time <= b.m_time; }
  friend bool operator>=(const CTime64 &a, const CTime64 &b) { return a.m_time >= b.m_time; }

 private:
  uint64_t m_time = 0;
};
static_assert(sizeof(CTime64) == 8);
