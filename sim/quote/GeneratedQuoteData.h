// The quote-server peer's default data: markets, trading hours, name tables and trade
// codes generated from the shared market fixtures, and everything the data requests and
// the push serve: day records, ticks, trade details, trends and bars from a deterministic
// price history per instrument (QuoteHistory), ex-rights weights, advice, extra records,
// base information, news, notes, messages, and live quotes that walk within each
// instrument's price band. Every setting is public so that a test can change what the
// server holds before (or between) requests.
//
// Time: the server's clock is UTC (serverTime); a market's clock adds its hour shift.
// The current trading day of an instrument is the market date when it is a weekday and
// the category's first session has begun, else the trading day before; its data runs up
// to the market clock's minute and, of that minute, the deals done by the server's second;
// its bars are the finished ones (the day bar once the day is over).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sim/quote/QuoteDataSource.h"
#include "sim/quote/QuoteHistory.h"

namespace sim::quote {

class GeneratedQuoteData : public QuoteDataSource {
 public:
  // The fixture markets (sim::FixtureMarkets) with instrumentsPerMarket instruments each.
  explicit GeneratedQuoteData(int instrumentsPerMarket = 8);

  bool ConfigFile(const std::string &name, std::vector<uint8_t> *bytes, uint32_t *date) override;
  std::vector<WireStkName> NameTable(int market) override;
  std::vector<WireTradeCode> TradeCodes(int market) override;
  uint32_t ClientVersion() override { return clientVersion; }
  WireDsInfo LoginRecord(const std::string &user) override;

  int MarketCount() override { return static_cast<int>(markets.size()); }
  int FindInstrument(int market, const std::string &code) override;
  std::vector<WireStkMs> BlockMembers(int block) override;
  bool DayRecord(int market, int index, WireDayRecord *out) override;
  std::vector<WireTick> Ticks(int market, int index) override;
  bool TradeDetails(int market, int index, WireTrdHead *head, std::vector<WireMinute> *minutes) override;
  std::vector<WireTrend> TrendDay(int market, int index, PackedTime day) override;
  std::vector<WireBar> Bars(int market, int index, int fileKind, PackedTime from, PackedTime to,
                            size_t max) override;
  std::vector<WireWeight> Weights(int market, int index) override;
  std::vector<WireAdvice> Advice(int market, int index) override;
  bool StockExtra(int market, int index, WireStockExtra *out) override;
  std::vector<WireBaseIndex> BaseIndex(int market, int index, int section) override;
  std::string BaseText(int market, int index, int section) override;
  std::vector<NewsEntry> News() override { return news; }
  std::vector<NoteEntry> Notes(int list) override;
  std::string SystemMessages() override { return systemMessages; }
  std::string InstantMessages(uint32_t which) override { return which == 3 ? slowNetworkMessage : instantMessages; }
  bool Quote(int market, int index, WirePushQuote *out) override;
  bool StepQuote(int market, int index, WirePushQuote *out) override;
  bool SortValues(int market, int index, int field, float *values) override;

  // ---- Clock ----
  // Sets the server's clock (UTC) at the start of a minute; the live quotes start again
  // from the history unless told to walk on.
  void SetServerTime(PackedTime utc, bool restartQuotes = true);
  PackedTime ServerTime() const { return serverTime_; }
  // The second of the server clock's minute (0 to 59): the deals of the minute that have
  // happened by then are in the day's data (QuoteHistory::DealsDone).
  void SetServerSecond(int second);
  int ServerSecond() const { return serverSecond_; }
  // The server time at which the markets' clocks (market 0's hour shift) show `date` at
  // the time of day the UTC minute of day shows there: a world kept on one market date.
  PackedTime ServerTimeOnMarketDate(PackedTime date, int utcMinute) const;
  // A market's clock: the server's clock plus the market's hour shift.
  PackedTime MarketNow(int market) const;
  // The current trading day of an instrument and the minute its data runs to (1,440: the
  // whole day); of that minute the data holds the deals done by the server's second.
  PackedTime TradingDay(int market, int index, int *until = nullptr) const;
  // What the history generator knows of an instrument; false when there is none.
  bool Instrument(int market, int index, InstrumentInfo *out) const;
  QuoteHistory HistoryOf(const InstrumentInfo &info) const { return QuoteHistory(info, ticksPerMinute); }

  // Regenerates the news: n items with ids firstId, firstId + 1, ..., kinds cycling 1..kinds,
  // titles "新闻<id>", texts of textBytes bytes, times 7 minutes apart up to market 0's
  // clock (the clock news and note times are given in).
  void MakeNews(int n, uint32_t firstId = 1, int kinds = 3, size_t textBytes = 600);

  // Regenerates one market's name table (and trade codes) with n instruments; n may exceed
  // the market's capacity, as a faulty server's table would.
  void SetInstrumentCount(int market, int n);
  // Appends the two leading market indexes the terminal's status bar shows: "000001" to
  // market 0 and "399001" to market 1 (category 0 each, with the first instrument's price
  // divisor and decimals), each unless its market lists it already.
  void AddIndexInstruments();
  // The market table file: the records of `markets` in order.
  std::vector<uint8_t> MarketTableBytes() const;

  // A name-table entry; code and name are padded with blanks as the servers send them
  // when padWithBlanks is set.
  WireStkName MakeName(int market, int category, const std::string &code, const std::string &name,
                       uint32_t divisor, int decimals) const;

  std::vector<WireMkInfo> markets;                         // by market number
  std::map<int, std::vector<WireStkName>> names;           // by market number
  std::map<int, std::vector<WireTradeCode>> tradeCodes;    // by market number
  // Base price and price step (integer units of the instrument's price divisor) by
  // (market, index), for instruments that belong to no fixture product; the histories and
  // live quotes centre on the base and move in whole steps.
  struct PriceScale {
    uint32_t base = 0;
    uint32_t tick = 0;
  };
  std::map<std::pair<int, int>, PriceScale> priceScales;
  std::vector<uint8_t> sysTime;                            // "SYSTIME.DAT" (24,872 bytes)
  uint32_t marketTableDate = 20240506;                     // server dates, yyyymmdd
  uint32_t sysTimeDate = 20240506;
  bool hasMarketTable = true;
  bool hasSysTime = true;
  uint32_t clientVersion = 1204;
  WireDsInfo record{};                                     // date and rights of every account
  bool padWithBlanks = true;

  // Shape of the generated data.
  int ticksPerMinute = 2;         // deals per traded minute
  int historyDays = 120;          // trading days of bars, the current one included
  int weightsPerInstrument = 2;
  int advicePerInstrument = 3;
  int baseSections = 6;           // records of an instrument's F10 index (section 1)
  uint32_t limitPercent = 5;      // live quotes stay within the reference price +/- this
  // Live quotes that are the history's up to the clock (its last deal the day's last tick),
  // with a book around the last price whose volumes depend on the minute alone, instead of
  // a walk of their own: two programs that keep the same world on the same clock see the
  // same quotes, and each deal is pushed as the tick the server lists for it.
  bool quotesFollowClock = false;
  // An instrument's base index and text of one section as a test sets them (any records,
  // bad ones too); they take the place of the generated ones.
  struct BaseOverride {
    std::vector<WireBaseIndex> records;
    std::string text;
  };
  void SetBase(int market, int index, int section, std::vector<WireBaseIndex> records, std::string text) {
    baseOverrides[{market, index, section}] = BaseOverride{std::move(records), std::move(text)};
  }
  std::map<std::tuple<int, int, int>, BaseOverride> baseOverrides;
  std::vector<NewsEntry> news;    // ascending ids
  std::map<int, std::vector<NoteEntry>> notes;  // by list number (0 to 4)
  std::string systemMessages;
  std::string instantMessages;
  std::string slowNetworkMessage;

 private:
  struct Live;
  Live &LiveOf(int market, int index, const InstrumentInfo &info);
  // The day's quote from the history up to `second` of the minute `until`, its last deal
  // the day's last tick; returns the price the book centres on.
  uint32_t QuoteOfHistory(const QuoteHistory &h, int market, int index, const InstrumentInfo &info, PackedTime day,
                          int until, int second, WirePushQuote *out) const;
  bool ClockQuote(int market, int index, const InstrumentInfo &info, WirePushQuote *out) const;

  PackedTime serverTime_ = PackTime(2024, 5, 6, 8, 0);
  int serverSecond_ = 0;
  std::map<std::pair<int, int>, std::shared_ptr<Live>> live_;
};

}  // namespace sim::quote
