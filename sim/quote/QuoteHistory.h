// Deterministic price history of one instrument for the quote-server peer. Every trading
// day has one minute path (open, high, low, close, volume, open interest of each trading
// minute of the instrument's category), generated from the instrument's code and the
// date alone; ticks, trade details, the day's trend and the bars of every period are all
// derived from that path, so they agree with each other and a later request for the same
// day extends an earlier one. Days are market-clock dates; Saturdays and Sundays do not
// trade.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimRng.h"
#include "sim/quote/QuoteRecords.h"

namespace sim::quote {

// What the history needs to know about an instrument.
struct InstrumentInfo {
  int market = 0;
  int index = 0;
  std::string code;
  uint8_t marketKind = 2;     // 2 and 7 carry open interest as the third value, others the amount
  WireMkCategory category{};  // its sessions
  uint32_t base = 10000;      // base price in integer price units
  uint32_t tick = 0;          // price step in integer units; 0: a 2,000th of the base
};

// FNV-1a of a text and two numbers.
uint32_t SimHash(const std::string &text, uint32_t a, uint32_t b = 0);

struct PathMinute {
  uint16_t minuteOfDay;
  uint32_t open, high, low, close;
  float volume;          // of the minute
  float interest;        // open interest after the minute
  float money;           // price x volume of the minute's deals
  float interestBefore;  // open interest before the minute
};

// One deal of a minute.
struct PathDeal {
  uint32_t price;
  float volume;    // the deal's own
  float interest;  // open interest after the deal
};

struct DayPath {
  PackedTime date = 0;
  float startInterest = 0;         // open interest before the first minute
  std::vector<PathMinute> minutes; // every trading minute of the day (none on weekends)
};

class QuoteHistory {
 public:
  QuoteHistory(const InstrumentInfo &info, int ticksPerMinute);

  // The trading minutes of the category, in session order.
  const std::vector<uint16_t> &TradingMinutes() const { return minutes_; }
  // Price step of the instrument.
  uint32_t Tick() const { return tick_; }
  bool CarriesInterest() const { return info_.marketKind == 2 || info_.marketKind == 7; }

  DayPath Day(PackedTime date) const;
  // The trading day before a date (weekends skipped).
  static PackedTime PreviousTradingDay(PackedTime date);
  // Close of the previous trading day (the reference price of `date`).
  uint32_t Reference(PackedTime date) const;

  // The deals of a minute of the path, in order: its volume split over at most
  // ticksPerMinute deals, at its high, its low, ... and last at its close; with each deal
  // the open interest moves by its share of the minute's change, never by more lots than
  // the deal has.
  std::vector<PathDeal> Deals(const PathMinute &minute) const;
  // How many of a minute's k deals have happened by a second of that minute: they are
  // spread evenly over the minute, the first after its start (none at second 0).
  static int DealsDone(int k, int second);
  // The day as it stands at `second` of minute `until` (a minute of the market's day;
  // 1,440 and above: the whole day): the minutes before `until` whole, then minute
  // `until` with the deals it has had by then, when it has had any.
  DayPath Upto(const DayPath &day, int until, int second = 0) const;

  // Derived records of the day as it stands at `second` of minute `until` (Upto): one tick
  // per deal, stamped with its minute.
  std::vector<WireTick> Ticks(const DayPath &day, int until, int second = 0) const;
  // The minutes' records, their money the running sum of the deals' price x volume, and
  // the head's totals: the volume of buyer- and seller-initiated deals, half of each deal
  // of neither side in both.
  void TradeDetails(const DayPath &day, int until, uint32_t reference, WireTrdHead *head,
                    std::vector<WireMinute> *minutes, int second = 0) const;
  // Trading minutes + 1 points: the opening point, then one per minute.
  std::vector<WireTrend> Trend(const DayPath &day, int until, int second = 0) const;
  // Bars of minutesPerBar minutes that never cross a session (0: one day bar), stamped with
  // the end of their last minute (the date alone for a day bar); only the bars whose
  // minutes have all passed by minute `until` (a day bar only with the whole day before it).
  std::vector<WireBar> Bars(const DayPath &day, int until, int minutesPerBar, int second = 0) const;

 private:
  // A deal of the day with the running totals after it.
  struct DayDeal {
    uint16_t minuteOfDay;
    PathDeal deal;
    float volume;  // cumulative
    float money;   // cumulative price x volume
  };
  std::vector<DayDeal> DealsUpto(const DayPath &day, int until, int second) const;

  InstrumentInfo info_;
  int ticksPerMinute_;
  uint32_t tick_;
  std::vector<uint16_t> minutes_;
};

}  // namespace sim::quote
