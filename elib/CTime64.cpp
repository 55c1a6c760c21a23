/*
 * Builds and advances packed 64-bit times by handing the upper half to the PACKTIME functions and
 * shifting their result back into place.
 */
#include "elib/CTime64.h"

CTime64::CTime64(uint32_t year, uint32_t month, uint32_t day)
    : m_time(static_cast<uint64_t>(PackTime(year, month, day)) << 32) {}

void CTime64::FromSystemTime(const SYSTEMTIME &st) {
  m_time = (static_cast<uint64_t>(PackTimeFromSystemTime(st)) << 32) |
           (static_cast<uint64_t>(st.wSecond & 0x3F) << 26);
}

void CTime64::NextDay() {
  // Keeps the seconds, which the PACKTIME half lacks.
  const uint64_t low = m_time & 0xFFFFFFFFu;
  m_time = (static_cast<uint64_t>(::NextDay(GetPackTime())) << 32) | low;
}
