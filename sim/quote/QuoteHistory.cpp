/*
 * Generates a pseudo-random minute path for a trading day and derives the other records from it.
 * Day seeds the generator from code, date and market, so a day can be rebuilt on demand without
 * being stored. Upto and DealsUpto cut a path at a second of a minute, both through Deals and
 * DealsDone, and ticks, trade details, trend and bars are read from those cuts, so their figures
 * agree. Callers hand in the uncut DayPath: Bars looks past the cut to see which bars are
 * finished, and a cut minute would be split into different deals.
 */
#include "sim/quote/QuoteHistory.h"

#include <algorithm>
#include <cmath>

namespace sim::quote {

namespace {

// Minutes of the day, half-open: 570 to 690 covers the 120 minutes 570 to 689.
struct Session {
  int start;
  int end;
};

// Reads at most four sessions, whatever sessionCount says, and drops those that are empty,
// reversed or end after minute 1,440, so later code can rely on minutes below 1,440.
std::vector<Session> SessionsOf(const WireMkCategory &c) {
  std::vector<Session> out;
  const int n = std::min<int>(c.sessionCount, 4);
  for (int i = 0; i < n; ++i) {
    const int start = c.starts[i];  // copies: the record is packed
    const int end = c.ends[i];
    if (start < end && end <= 1440) out.push_back(Session{start, end});
  }
  return out;
}

}  // namespace

// The numbers are mixed byte by byte from the lowest, by shifting, so the result does not depend
// on the machine's byte order. Changing anything here changes every generated price.
uint32_t SimHash(const std::string &text, uint32_t a, uint32_t b) {
  uint32_t h = 2166136261u;
  auto mix = [&](uint8_t byte) { h = (h ^ byte) * 16777619u; };
  for (char c : text) mix(static_cast<uint8_t>(c));
  for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(a >> (8 * i)));
  for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(b >> (8 * i)));
  return h;
}

// Without a given step the price step is base / 2000, but at least 1: a base of 10,000 gives 5, a
// base of 1,500 would give 0 and is raised to 1.
QuoteHistory::QuoteHistory(const InstrumentInfo &info, int ticksPerMinute)
    : info_(info), ticksPerMinute_(std::max(1, ticksPerMinute)), tick_(info.tick > 0 ? info.tick : std::max<uint32_t>(1, info.base / 2000)) {
  for (const Session &s : SessionsOf(info_.category)) {
    for (int m = s.start; m < s.end; ++m) minutes_.push_back(static_cast<uint16_t>(m));
  }
}

// Steps back before testing, so the date itself is never returned: a Monday goes over Sunday and
// Saturday to Friday.
PackedTime QuoteHistory::PreviousTradingDay(PackedTime date) {
  int64_t days = PackDays(PackDate(date));
  do {
    --days;
  } while (IsWeekend(DateFromDays(days)));
  return DateFromDays(days);
}

// The path depends on the order of the generator's draws: one draw more or less shifts all that
// follow. On a weekend, or without sessions, the result has its date and start interest but no
// minutes.
DayPath QuoteHistory::Day(PackedTime date) const {
  DayPath day;
  day.date = PackDate(date);
  const std::string &code = info_.code;
  const uint32_t market = static_cast<uint32_t>(info_.market);
  // A part fixed for the instrument (0 to 19,999) and a part that varies with the date (0 to 499)
  // on top of 30,000, so consecutive days start close together.
  day.startInterest = static_cast<float>(30000 + SimHash(code, market, 5) % 20000 + SimHash(code, day.date, 6) % 500);
  if (IsWeekend(day.date) || minutes_.empty()) return day;
  SimRng rng(SimHash(code, day.date, market));
  // The hash gives 0 to 600, hence a shift of -3% to +3%: a base of 10,000 starts the day between
  // about 9,700 and 10,300.
  const double shift = (static_cast<int>(SimHash(code, day.date, 77) % 601) - 300) / 10000.0;
  int64_t anchor = static_cast<int64_t>(info_.base * (1.0 + shift));
  int64_t lo = anchor * 96 / 100;
  int64_t hi = anchor * 104 / 100;
  if (info_.tick > 0) {
    // An instrument with a given step trades only on whole steps.
    const int64_t step = info_.tick;
    // The start goes to the nearest step, the lower bound up and the upper bound down. With step
    // 25 and a start of 10,010, bounds 9,609 and 10,410 become 9,625 and 10,400. The max with lo
    // keeps hi from falling below it, which std::clamp requires.
    anchor = std::max<int64_t>(step, (anchor + step / 2) / step * step);
    lo = std::max<int64_t>(step, (lo + step - 1) / step * step);
    hi = std::max(lo, hi / step * step);
  }
  int64_t price = anchor;
  float interest = day.startInterest;
  day.minutes.reserve(minutes_.size());
  for (uint16_t m : minutes_) {
    PathMinute p{};
    p.minuteOfDay = m;
    // A minute opens at the price the last one closed at, so the path has no gaps, even across
    // sessions.
    p.open = p.high = p.low = static_cast<uint32_t>(price);
    for (int step = 0; step < 4; ++step) {
      price = std::clamp<int64_t>(price + rng.Step(2) * static_cast<int64_t>(tick_), lo, hi);
      p.high = std::max(p.high, static_cast<uint32_t>(price));
      p.low = std::min(p.low, static_cast<uint32_t>(price));
    }
    p.close = static_cast<uint32_t>(price);
    p.volume = static_cast<float>(1 + rng.Below(120));
    p.interestBefore = interest;
    // The minute's deals open or close at most as many lots as they trade.
    const int lots = static_cast<int>(p.volume);
    interest = std::max(100.0f, interest + static_cast<float>(std::clamp(rng.Step(15), -lots, lots)));
    p.interest = interest;
    // Must come after prices, volume and both interests are set, since Deals reads them. Summing
    // the deals makes the minute's money match what the ticks add up to.
    p.money = 0;
    for (const PathDeal &d : Deals(p)) p.money += d.volume * static_cast<float>(d.price);
    day.minutes.push_back(p);
  }
  return day;
}

// Builds the whole previous day to read its last close; the base price stands in when the category
// has no trading minutes.
uint32_t QuoteHistory::Reference(PackedTime date) const {
  const DayPath previous = Day(PreviousTradingDay(date));
  return previous.minutes.empty() ? info_.base : previous.minutes.back().close;
}

std::vector<PathDeal> QuoteHistory::Deals(const PathMinute &minute) const {
  const int total = std::max(1, static_cast<int>(minute.volume));
  // No more deals than lots, so each deal has at least one lot.
  const int k = std::max(1, std::min(ticksPerMinute_, total));
  const float change = minute.interest - minute.interestBefore;
  std::vector<PathDeal> out(static_cast<size_t>(k));
  int traded = 0;
  for (int j = 0; j < k; ++j) {
    PathDeal &d = out[static_cast<size_t>(j)];
    // With 10 lots in 4 deals the prices are high, low, high, close and the volumes 2, 2, 2, 4:
    // the last deal takes the remainder.
    d.price = j == k - 1 ? minute.close : (j % 2 == 0 ? minute.high : minute.low);
    const int v = j == k - 1 ? total - (total / k) * (k - 1) : total / k;
    traded += v;
    d.volume = static_cast<float>(v);
    // The interest after the deal: the minute's change in proportion to the lots traded so
    // far, in whole lots, so that no deal moves it by more than its own lots.
    d.interest = minute.interestBefore + std::floor(change * static_cast<float>(traded) / static_cast<float>(total) + 0.5f);
  }
  return out;
}

// Deal j of k falls due at second 60 * j / (k + 1): four deals come at 12, 24, 36 and 48, so
// second 24 gives 2.
int QuoteHistory::DealsDone(int k, int second) {
  int done = 0;
  while (done < k && 60 * (done + 1) / (k + 1) <= second) ++done;
  return done;
}

DayPath QuoteHistory::Upto(const DayPath &day, int until, int second) const {
  DayPath out;
  out.date = day.date;
  out.startInterest = day.startInterest;
  for (const PathMinute &p : day.minutes) {
    if (p.minuteOfDay < until) {
      out.minutes.push_back(p);
      continue;
    }
    if (p.minuteOfDay > until) break;
    const std::vector<PathDeal> deals = Deals(p);
    const int n = DealsDone(static_cast<int>(deals.size()), second);
    // A minute without a deal so far is left out rather than added with no volume.
    if (n == 0) break;
    PathMinute partial = p;
    // The range starts from the open, which is the previous close and not a deal, so the open
    // stays within high and low.
    partial.high = partial.low = p.open;
    partial.volume = 0;
    partial.money = 0;
    for (int j = 0; j < n; ++j) {
      const PathDeal &d = deals[static_cast<size_t>(j)];
      partial.high = std::max(partial.high, d.price);
      partial.low = std::min(partial.low, d.price);
      partial.close = d.price;
      partial.volume += d.volume;
      partial.money += d.volume * static_cast<float>(d.price);
      partial.interest = d.interest;
    }
    out.minutes.push_back(partial);
    break;
  }
  return out;
}

std::vector<QuoteHistory::DayDeal> QuoteHistory::DealsUpto(const DayPath &day, int until, int second) const {
  std::vector<DayDeal> out;
  float volume = 0;
  float money = 0;
  for (const PathMinute &p : day.minutes) {
    if (p.minuteOfDay > until) break;
    const std::vector<PathDeal> deals = Deals(p);
    // The same rule as in Upto, so both cuts end at the same deal.
    const int n = p.minuteOfDay < until ? static_cast<int>(deals.size()) : DealsDone(static_cast<int>(deals.size()), second);
    for (int j = 0; j < n; ++j) {
      const PathDeal &d = deals[static_cast<size_t>(j)];
      volume += d.volume;
      money += d.volume * static_cast<float>(d.price);
      out.push_back(DayDeal{p.minuteOfDay, d, volume, money});
    }
  }
  return out;
}

std::vector<WireTick> QuoteHistory::Ticks(const DayPath &day, int until, int second) const {
  std::vector<WireTick> out;
  uint32_t previous = day.minutes.empty() ? 0 : day.minutes.front().open;
  for (const DayDeal &d : DealsUpto(day, until, second)) {
    WireTick t{};
    t.time = AtMinute(day.date, d.minuteOfDay);
    t.price = d.deal.price;
    t.volume = d.volume;
    t.third = CarriesInterest() ? d.deal.interest : d.money;
    // Compared with the deal before, the first with the day's open: after an open of 100, deals at
    // 102, 99, 102, 102 get sides 0, 1, 0, 2.
    t.side = t.price > previous ? 0 : (t.price < previous ? 1 : 2);
    previous = t.price;
    out.push_back(t);
  }
  return out;
}

void QuoteHistory::TradeDetails(const DayPath &day, int until, uint32_t reference, WireTrdHead *head,
                                std::vector<WireMinute> *minutes, int second) const {
  *head = WireTrdHead{};
  minutes->clear();
  float buy = 0, sell = 0, neither = 0, lastVolume = 0;
  for (const WireTick &t : Ticks(day, until, second)) {
    // Tick volumes are running totals; the difference is the deal's own volume.
    const float v = t.volume - lastVolume;
    lastVolume = t.volume;
    if (t.side == 0) {
      buy += v;
    } else if (t.side == 1) {
      sell += v;
    } else {
      neither += v;
    }
  }
  head->buyVolume = buy + neither / 2;
  head->sellVolume = sell + neither / 2;
  head->fallbackPrice = reference;
  head->fallbackThird = CarriesInterest() ? day.startInterest : 0.0f;
  // The opening record first, as in the day's trend: the open, no volume yet, the open
  // interest the day starts with. Then each minute ends with its last deal's running totals.
  const std::vector<DayDeal> deals = DealsUpto(day, until, second);
  const DayPath done = Upto(day, until, second);
  if (!done.minutes.empty()) {
    WireMinute opening{};
    opening.close = opening.open = opening.high = opening.low = done.minutes.front().open;
    opening.third = CarriesInterest() ? day.startInterest : 0.0f;
    minutes->push_back(opening);
  }
  // Index of the last deal at or before the minute being written. It only moves forward, as both
  // lists are in time order.
  size_t next = 0;
  for (const PathMinute &p : done.minutes) {
    while (next + 1 < deals.size() && deals[next + 1].minuteOfDay <= p.minuteOfDay) ++next;
    WireMinute m{};
    m.close = p.close;
    m.volume = next < deals.size() ? deals[next].volume : 0.0f;
    m.money = next < deals.size() ? deals[next].money : 0.0f;
    m.third = CarriesInterest() ? p.interest : m.money;
    m.open = p.open;
    m.high = p.high;
    m.low = p.low;
    minutes->push_back(m);
  }
}

std::vector<WireTrend> QuoteHistory::Trend(const DayPath &whole, int until, int second) const {
  const DayPath day = Upto(whole, until, second);
  // The cut is already made, so the limit is opened; otherwise the minute in progress would be
  // dropped below.
  until = 1440;
  std::vector<WireTrend> out;
  if (day.minutes.empty() || day.minutes.front().minuteOfDay >= until) return out;
  out.push_back(WireTrend{day.minutes.front().open, 0.0f, CarriesInterest() ? day.startInterest : 0.0f});
  for (const PathMinute &p : day.minutes) {
    if (p.minuteOfDay >= until) break;
    out.push_back(WireTrend{p.close, p.volume, CarriesInterest() ? p.interest : p.money});
  }
  return out;
}

std::vector<WireBar> QuoteHistory::Bars(const DayPath &whole, int until, int minutesPerBar, int second) const {
  const DayPath day = Upto(whole, until, second);
  // The first minute of the day still to come whole (the one in progress, or the next
  // trading minute), or none when the day has passed.
  size_t next = 0;
  while (next < whole.minutes.size() && whole.minutes[next].minuteOfDay < until) ++next;
  // When true, next is past the end and must not be used as an index.
  const bool wholeDay = next == whole.minutes.size();
  until = 1440;
  std::vector<WireBar> out;
  // Both pointers are inclusive and must point into the same vector.
  auto add = [&](const PathMinute *first, const PathMinute *last, PackedTime stamp) {
    WireBar b{};
    b.time = stamp;
    b.open = first->open;
    b.close = last->close;
    b.high = first->high;
    b.low = first->low;
    float money = 0;
    for (const PathMinute *p = first; p <= last; ++p) {
      b.high = std::max(b.high, p->high);
      b.low = std::min(b.low, p->low);
      b.volume += p->volume;
      money += p->money;
    }
    b.third = CarriesInterest() ? last->interest : money;
    b.carried = last->close;
    out.push_back(b);
  };
  size_t n = 0;  // minutes counted
  while (n < day.minutes.size() && day.minutes[n].minuteOfDay < until) ++n;
  if (n == 0) return out;
  // Only finished bars, as a server keeps them: the day's bar once the whole day has passed,
  // a shorter one once the first minute still to come lies at or after its end. The bar in
  // progress is the terminal's to build from the live data.
  if (minutesPerBar <= 0) {
    if (wholeDay) add(&day.minutes[0], &day.minutes[n - 1], day.date);
    return out;
  }
  size_t at = 0;
  for (const Session &s : SessionsOf(info_.category)) {
    // Bars start anew with each session and the last may be short: 50-minute bars over 570 to 690
    // end at 620, 670 and 690.
    for (int m = s.start; m < s.end && at < n; m += minutesPerBar) {
      const int end = std::min(m + minutesPerBar, s.end);
      const size_t first = at;
      while (at < n && day.minutes[at].minuteOfDay < end) ++at;
      // With five-minute bars, the one ending at 635 is given once until is 635; at 634 its last
      // minute is still to come.
      const bool finished = wholeDay || whole.minutes[next].minuteOfDay >= end;
      if (at > first && finished) add(&day.minutes[first], &day.minutes[at - 1], AtMinute(day.date, end));
    }
  }
  return out;
}

}  // namespace sim::quote
