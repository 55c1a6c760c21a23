// Helpers of the calculation tests: generated bar series, a formula compiled and
// calculated in one call, and a fake of the shared price series for other-instrument
// references.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "elib/EBufferPool.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrScratch.h"
#include "formula/SeriesSource.h"
#include "platform/Gbk.h"

namespace eval_test {

// A name-table entry with a price divisor of 100 (prices in hundredths).
inline STKNAME Name(const char *code = "CU1009", BYTE market = 3, BYTE category = 1, DWORD divisor = 100) {
  STKNAME n{};
  n.market = market;
  n.category = category;
  platform::CopyGbkField(n.code, sizeof(n.code), code);
  n.priceDivisor = divisor;
  n.volumeUnit = 1;
  return n;
}

// The chart's series record: the code in its first 8 bytes.
struct SeriesRecord {
  char code[8];
  explicit SeriesRecord(const char *c = "CU1009") {
    std::memset(code, 0, sizeof(code));
    std::strncpy(code, c, sizeof(code));
  }
};

// A bar at a day (days after 2006-01-02, weekends included) with prices in raw units.
inline BarRecord Bar(uint32_t day, uint32_t open, uint32_t high, uint32_t low, uint32_t close, float volume = 100,
                     float amount = 1000) {
  BarRecord b{};
  PACKTIME t = PackTime(2006, 1, 2);
  for (uint32_t i = 0; i < day; ++i) PackedDateNextDay(t);
  b.time = t;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume = volume;
  b.amount = amount;
  b.carried = close;
  return b;
}

// Bars from closes (open = previous close, high and low around them).
inline std::vector<BarRecord> BarsFromCloses(const std::vector<uint32_t> &closes, uint32_t firstOpen = 0) {
  std::vector<BarRecord> bars;
  for (size_t i = 0; i < closes.size(); ++i) {
    uint32_t open = i == 0 ? (firstOpen ? firstOpen : closes[0]) : closes[i - 1];
    uint32_t high = std::max(open, closes[i]) + 5;
    uint32_t low = std::min(open, closes[i]) - 5;
    bars.push_back(Bar(static_cast<uint32_t>(i), open, high, low, closes[i], 100.0f + static_cast<float>(i % 7)));
  }
  return bars;
}

// A random walk of `count` bars around 1000.00 (raw 100000), one bar a day.
inline std::vector<BarRecord> RandomWalk(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> step(-300, 300);
  std::uniform_int_distribution<int> wick(0, 200);
  std::uniform_int_distribution<int> vol(1, 5000);
  std::vector<BarRecord> bars;
  bars.reserve(count);
  int64_t close = 100000;
  PACKTIME t = PackTime(2000, 1, 3);
  for (size_t i = 0; i < count; ++i) {
    int64_t open = close + step(rng) / 3;
    close = std::max<int64_t>(1000, close + step(rng));
    int64_t high = std::max(open, close) + wick(rng);
    int64_t low = std::max<int64_t>(1, std::min(open, close) - wick(rng));
    BarRecord b{};
    b.time = t;
    PackedDateNextDay(t);
    b.open = static_cast<uint32_t>(open);
    b.close = static_cast<uint32_t>(close);
    b.high = static_cast<uint32_t>(high);
    b.low = static_cast<uint32_t>(low);
    b.volume = static_cast<float>(vol(rng));
    b.amount = static_cast<float>(vol(rng) * 10);
    b.carried = b.close;
    bars.push_back(b);
  }
  return bars;
}

// A formula compiled from a text (parameters given as name/value pairs).
inline std::unique_ptr<CNrIndex> Compile(const std::string &text,
                                         const std::vector<std::pair<std::string, double>> &params = {}) {
  auto f = std::make_unique<CNrIndex>();
  for (const auto &p : params) {
    CNrIndexParam record{};
    std::snprintf(record.name, sizeof(record.name), "%s", p.first.c_str());
    record.current = record.defaultValue = p.second;
    record.max = 100000;
    f->AddParam(record);
  }
  EXPECT_TRUE(f->Compile(text.c_str(), true)) << text << ": " << f->errorText;
  return f;
}

inline bool Calc(CNrIndex &f, const std::vector<BarRecord> &bars, size_t count, bool incremental,
                 const STKNAME *name, HWND window = nullptr) {
  static const SeriesRecord record;
  return f.Calculate(window, &record, 7, 1, name, bars.data(), static_cast<uint32_t>(count), false, incremental);
}

// The values of variable i (doubles) over the formula's bar count.
inline std::vector<double> Values(const CNrIndex &f, int i = 0) {
  std::vector<double> out;
  const CNrIndexVariable *v = f.VariableAt(i);
  for (uint32_t b = 0; v && b < f.barCount; ++b) out.push_back(v->ValueAt(b));
  return out;
}

// The values of "X: <expression>;" over the bars, calculated in full.
inline std::vector<double> Series(const std::string &expression, const std::vector<BarRecord> &bars,
                                  const std::vector<std::pair<std::string, double>> &params = {}) {
  auto f = Compile("X:" + expression + ";", params);
  STKNAME name = Name();
  Calc(*f, bars, bars.size(), false, &name);
  return Values(*f);
}

// The value at the last bar.
inline double Last(const std::string &expression, const std::vector<BarRecord> &bars) {
  std::vector<double> v = Series(expression, bars);
  return v.empty() ? NAN : v.back();
}

// Releases the scratch blocks a test left (a pass that ended early) and makes the pools.
class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override { InitSharedBufferPools(); }
  void TearDown() override { ReleaseFormulaScratch(); }
};

// The shared price series as the formula engine sees them: instruments by handle, each
// with its bars; a series per {instrument, kind, period}; one subscription entry per
// Attach, removed by each Detach.
class FakeSeries : public CNrSeriesSource {
 public:
  FakeSeries() { SetSeriesSource(this); }
  ~FakeSeries() { SetSeriesSource(nullptr); }

  void AddInstrument(const STKPTR &stk, const STKNAME &name, std::vector<BarRecord> bars) {
    instruments_[Key(stk)] = {name, std::move(bars)};
  }
  std::vector<BarRecord> &BarsOf(const STKPTR &stk) { return instruments_[Key(stk)].bars; }

  int Attach(const STKPTR &stk, BYTE dataKind, int32_t periodParam, HWND window) override {
    auto it = instruments_.find(Key(stk));
    if (it == instruments_.end()) return -1;
    SeriesKey key{Key(stk), dataKind, periodParam};
    int index = -1;
    for (size_t i = 0; i < series_.size(); ++i) {
      if (series_[i].alive && series_[i].key == key) index = static_cast<int>(i);
    }
    if (index < 0) {
      series_.push_back({key, true, {}});
      index = static_cast<int>(series_.size()) - 1;
    }
    series_[index].entries.push_back(window);
    ++attaches;
    return index;
  }
  void Detach(int index, HWND window) override {
    ++detaches;
    if (index < 0 || static_cast<size_t>(index) >= series_.size()) return;
    auto &entries = series_[index].entries;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == window) {
        entries.erase(entries.begin() + static_cast<long>(i));
        break;
      }
    }
    if (entries.empty()) series_[index].alive = false;
  }
  uint32_t Bars(int index, const BarRecord **bars) override {
    ++reads;
    *bars = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= series_.size() || !series_[index].alive) return 0;
    auto it = instruments_.find(series_[index].key.instrument);
    if (it == instruments_.end() || it->second.bars.empty()) return 0;
    *bars = it->second.bars.data();
    return static_cast<uint32_t>(it->second.bars.size());
  }
  const STKNAME *NameEntry(const STKPTR &stk) override {
    auto it = instruments_.find(Key(stk));
    return it == instruments_.end() ? nullptr : &it->second.name;
  }

  // Subscriptions of a window to any series of the instrument.
  int Subscriptions(const STKPTR &stk, HWND window) const {
    int n = 0;
    for (const auto &s : series_) {
      if (!s.alive || s.key.instrument != Key(stk)) continue;
      for (HWND w : s.entries) n += w == window;
    }
    return n;
  }
  int LiveSeries() const {
    int n = 0;
    for (const auto &s : series_) n += s.alive;
    return n;
  }

  int attaches = 0;
  int detaches = 0;
  int reads = 0;

 private:
  static uint32_t Key(const STKPTR &stk) { return stk.market | static_cast<uint32_t>(stk.index) << 16; }
  struct SeriesKey {
    uint32_t instrument;
    BYTE kind;
    int32_t period;
    bool operator==(const SeriesKey &o) const { return instrument == o.instrument && kind == o.kind && period == o.period; }
  };
  struct Instrument {
    STKNAME name;
    std::vector<BarRecord> bars;
  };
  struct Series {
    SeriesKey key;
    bool alive;
    std::vector<HWND> entries;
  };
  std::map<uint32_t, Instrument> instruments_;
  std::vector<Series> series_;
};

// Relative closeness for values built by running sums.
inline ::testing::AssertionResult Close(double expected, double actual, double relative = 1e-9) {
  double tolerance = relative * std::max(1.0, std::fabs(expected));
  if (std::fabs(expected - actual) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

}  // namespace eval_test
