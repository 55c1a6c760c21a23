// The bank requests of the worker: the account's banks, the bank balance and the two
// transfers (each polled by its serial number until its status is final), and the transfer
// history of the last 30 days; with the packed dates that history steps back through.
#pragma once

#include <cstdint>
#include <string>

namespace tradegate {

constexpr const char *kTransferInProgress = "处理中";
constexpr uint32_t kBankPollIntervalMs = 2000;
constexpr uint32_t kBankTimeoutMs = 20000;

// Whether a bank request's final status says it succeeded: the status ends in "成功" and
// nothing before it negates or reverses that ("不成功", "未成功", "冲正成功", "撤销成功",
// "部分成功" ...). Anything else is a failure: no success is reported on a guess.
bool IsSuccessStatus(const std::string &status);

// Packed date: year << 20 | month << 16 | day << 11.
uint32_t PackDate(int year, int month, int day);
// The calendar day before a packed date (Gregorian leap years); a packed date whose month
// is not 1 to 12 is returned as it is.
uint32_t PreviousDay(uint32_t packed);
// yyyymmdd of a packed date.
int PackedDateNumber(uint32_t packed);
// The trading date (yyyymmdd text) moved back by days calendar days, as yyyymmdd.
int DaysBefore(const std::string &date, int days);

}  // namespace tradegate
