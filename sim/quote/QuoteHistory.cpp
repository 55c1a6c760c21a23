#include "sim/quote/QuoteHistory.h"

#include <algorithm>

namespace sim::quote {

namespace {

struct Session {
  int start;
  int end;
};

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

uint32_t SimHash(const std::string &text, uint32_t a, uint32_t b) {
  uint32_t h = 2166136261u;
  auto mix = [&](uint8_t byte) { h = (h ^ byte) * 16777619u; };
  for (char c : text) mix(static_cast<uint8_t>(c));
  for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(a >> (8 * i)));
  for (int i = 0; i < 4; ++i) mix(static_cast<uint8_t>(b >> (8 * i)));
  return h;
}

QuoteHistory::QuoteHistory(const InstrumentInfo &info, int ticksPerMinute)
    : info_(info), ticksPerMinute_(std::max(1, ticksPerMinute)), tick_(info.tick > 0 ? info.tick : std::max<uint32_t>(1, info.base / 2000)) {
  for (const Session &s : SessionsOf(info_.category)) {
    for (int m = s.start; m < s.end; ++m) minutes_.push_back(static_cast<uint16_t>(m));
  }
}

PackedTime QuoteHistory::PreviousTradingDay(PackedTime date) {
  int64_t days = PackDays(PackDate(date));
  do {
    --days;
  } while (IsWeekend(DateFromDays(days)));
  return DateFromDays(days);
}

DayPath QuoteHistory::Day(PackedTime date) const {
  DayPath day;
  day.date = PackDate(date);
  const std::string &code = info_.code;
  const uint32_t market = static_cast<uint32_t>(info_.market);
  day.startInterest = static_cast<float>(30000 + SimHash(code, market, 5) % 20000 + SimHash(code, day.date, 6) % 500);
  if (IsWeekend(day.date) || minutes_.empty()) return day;
  SimRng rng(SimHash(code, day.date, market));
  const double shift = (static_cast<int>(SimHash(code, day.date, 77) % 601) - 300) / 10000.0;
  int64_t anchor = static_cast<int64_t>(info_.base * (1.0 + shift));
  int64_t lo = anchor * 96 / 100;
  int64_t hi = anchor * 104 / 100;
  if (info_.tick > 0) {
    // An instrument with a given step trades only on whole steps.
    const int64_t step = info_.tick;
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
    p.open = p.high = p.low = static_cast<uint32_t>(price);
    for (int step = 0; step < 4; ++step) {
      price = std::clamp<int64_t>(price + rng.Step(2) * static_cast<int64_t>(tick_), lo, hi);
      p.high = std::max(p.high, static_cast<uint32_t>(price));
      p.low = std::min(p.low, static_cast<uint32_t>(price));
    }
    p.close = static_cast<uint32_t>(price);
    p.volume = static_cast<float>(1 + rng.Below(120));
    interest = std::max(100.0f, interest + static_cast<float>(rng.Step(15)));
    p.interest = interest;
    p.money = p.volume * static_cast<float>(p.close);
    day.minutes.push_back(p);
  }
  return day;
}

uint32_t QuoteHistory::Reference(PackedTime date) const {
  const DayPath previous = Day(PreviousTradingDay(date));
  return previous.minutes.empty() ? info_.base : previous.minutes.back().close;
}

std::vector<WireTick> QuoteHistory::Ticks(const DayPath &day, int until) const {
  std::vector<WireTick> out;
  float volume = 0;
  float money = 0;
  uint32_t previous = day.minutes.empty() ? 0 : day.minutes.front().open;
  for (const PathMinute &p : day.minutes) {
    if (p.minuteOfDay >= until) break;
    const int total = static_cast<int>(p.volume);
    const int k = std::max(1, std::min(ticksPerMinute_, total));
    for (int j = 0; j < k; ++j) {
      WireTick t{};
      t.time = AtMinute(day.date, p.minuteOfDay);
      t.price = j == k - 1 ? p.close : (j % 2 == 0 ? p.high : p.low);
      const int v = j == k - 1 ? total - (total / k) * (k - 1) : total / k;
      volume += static_cast<float>(v);
      money += static_cast<float>(v) * static_cast<float>(t.price);
      t.volume = volume;
      t.third = CarriesInterest() ? p.interest : money;
      t.side = t.price > previous ? 0 : (t.price < previous ? 1 : 2);
      previous = t.price;
      out.push_back(t);
    }
  }
  return out;
}

void QuoteHistory::TradeDetails(const DayPath &day, int until, uint32_t reference, WireTrdHead *head,
                                std::vector<WireMinute> *minutes) const {
  *head = WireTrdHead{};
  minutes->clear();
  float buy = 0, sell = 0, lastVolume = 0;
  for (const WireTick &t : Ticks(day, until)) {
    const float v = t.volume - lastVolume;
    lastVolume = t.volume;
    if (t.side == 0) buy += v;
    if (t.side == 1) sell += v;
  }
  head->buyVolume = buy;
  head->sellVolume = sell;
  head->fallbackPrice = reference;
  head->fallbackThird = CarriesInterest() ? day.startInterest : 0.0f;
  float volume = 0, money = 0;
  for (const PathMinute &p : day.minutes) {
    if (p.minuteOfDay >= until) break;
    volume += p.volume;
    money += p.money;
    WireMinute m{};
    m.close = p.close;
    m.volume = volume;
    m.third = CarriesInterest() ? p.interest : money;
    m.money = money;
    m.open = p.open;
    m.high = p.high;
    m.low = p.low;
    minutes->push_back(m);
  }
}

std::vector<WireTrend> QuoteHistory::Trend(const DayPath &day, int until) const {
  std::vector<WireTrend> out;
  if (day.minutes.empty() || day.minutes.front().minuteOfDay >= until) return out;
  out.push_back(WireTrend{day.minutes.front().open, 0.0f, CarriesInterest() ? day.startInterest : 0.0f});
  for (const PathMinute &p : day.minutes) {
    if (p.minuteOfDay >= until) break;
    out.push_back(WireTrend{p.close, p.volume, CarriesInterest() ? p.interest : p.money});
  }
  return out;
}

std::vector<WireBar> QuoteHistory::Bars(const DayPath &day, int until, int minutesPerBar) const {
  std::vector<WireBar> out;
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
  const bool wholeDay = n == day.minutes.size();
  if (minutesPerBar <= 0) {
    if (wholeDay) add(&day.minutes[0], &day.minutes[n - 1], day.date);
    return out;
  }
  size_t at = 0;
  for (const Session &s : SessionsOf(info_.category)) {
    for (int m = s.start; m < s.end && at < n; m += minutesPerBar) {
      const int end = std::min(m + minutesPerBar, s.end);
      const size_t first = at;
      while (at < n && day.minutes[at].minuteOfDay < end) ++at;
      const bool finished = wholeDay || day.minutes[n].minuteOfDay >= end;
      if (at > first && finished) add(&day.minutes[first], &day.minutes[at - 1], AtMinute(day.date, end));
    }
  }
  return out;
}

}  // namespace sim::quote
