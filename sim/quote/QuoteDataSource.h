// What the quote-server peer serves: the data behind its replies and its push. The peer
// asks its data source under its own lock, so a source need not be thread-safe. The
// login exchanges' operations must be given; every data operation has a default that
// serves nothing (the peer then answers with an empty reply).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/quote/QuoteRecords.h"
#include "sim/quote/QuoteWire.h"

namespace sim::quote {

// Configuration files the request link can ask for, by their name in the request head.
constexpr const char *kMarketTableName = "MKINFO.CFG";
constexpr const char *kSysTimeName = "SYSTIME.DAT";

// One news item as the server keeps it.
struct NewsEntry {
  uint8_t kind = 1;
  uint32_t id = 0;
  uint32_t time = 0;  // hhmm << 20 | yymmdd
  std::string title;  // GBK
  std::string text;   // GBK
};

// One note of a notes list: the record the list carries and the note's file.
struct NoteEntry {
  WireNoteRecord record{};
  std::string text;
};

class QuoteDataSource {
 public:
  virtual ~QuoteDataSource() = default;

  // Content of a configuration file ("MKINFO.CFG", "SYSTIME.DAT"); false when the server
  // has none. *date is the server's date of the file as yyyymmdd.
  virtual bool ConfigFile(const std::string &name, std::vector<uint8_t> *bytes, uint32_t *date) = 0;
  // Name table of a market (empty for an unknown market).
  virtual std::vector<WireStkName> NameTable(int market) = 0;
  // Trade codes of a market's instruments (empty when it has none).
  virtual std::vector<WireTradeCode> TradeCodes(int market) = 0;
  // Newest client version number (reply of the version request).
  virtual uint32_t ClientVersion() = 0;
  // Login record of an account: date and rights. The peer fills in the server address and
  // the session fields itself.
  virtual WireDsInfo LoginRecord(const std::string &user) = 0;

  // ---- Instruments ----
  // Markets in the market table (the push link's news-flash and message records count
  // from it).
  virtual int MarketCount() { return 0; }
  // Index of a code in a market's name table, or -1.
  virtual int FindInstrument(int /*market*/, const std::string & /*code*/) { return -1; }
  // Members of a block of the terminal's classification: blocks 0 .. markets - 1 are the
  // markets, then one block per category of each market in market order.
  virtual std::vector<WireStkMs> BlockMembers(int /*block*/) { return {}; }

  // ---- Day data and history (instruments by market and name-table index) ----
  virtual bool DayRecord(int /*market*/, int /*index*/, WireDayRecord * /*out*/) { return false; }
  // Today's deals so far, oldest first (volumes cumulative).
  virtual std::vector<WireTick> Ticks(int /*market*/, int /*index*/) { return {}; }
  // Today's trade details: the head and one record per trading minute so far.
  virtual bool TradeDetails(int /*market*/, int /*index*/, WireTrdHead * /*head*/,
                            std::vector<WireMinute> * /*minutes*/) {
    return false;
  }
  // The trend of one day (the opening point and one point per minute traded).
  virtual std::vector<WireTrend> TrendDay(int /*market*/, int /*index*/, PackedTime /*day*/) { return {}; }
  // Bars of a file kind (1 one-minute, 4 five-minute, 7 hour, 8 day) with from <= time
  // (when from is not 0) and time <= to (when to is not 0): the newest max of them,
  // oldest first.
  virtual std::vector<WireBar> Bars(int /*market*/, int /*index*/, int /*fileKind*/, PackedTime /*from*/,
                                    PackedTime /*to*/, size_t /*max*/) {
    return {};
  }
  virtual std::vector<WireWeight> Weights(int /*market*/, int /*index*/) { return {}; }
  // Advice records in ascending time.
  virtual std::vector<WireAdvice> Advice(int /*market*/, int /*index*/) { return {}; }
  virtual bool StockExtra(int /*market*/, int /*index*/, WireStockExtra * /*out*/) { return false; }

  // ---- Base information: an index and a text file per section (section 0: the whole
  // base text) ----
  virtual std::vector<WireBaseIndex> BaseIndex(int /*market*/, int /*index*/, int /*section*/) { return {}; }
  virtual std::string BaseText(int /*market*/, int /*index*/, int /*section*/) { return {}; }

  // ---- News, notes, messages ----
  // Every news item, in ascending id order.
  virtual std::vector<NewsEntry> News() { return {}; }
  virtual std::vector<NoteEntry> Notes(int /*list*/) { return {}; }
  virtual std::string SystemMessages() { return {}; }
  // Instant messages; which = 3 asks for the slow-network message.
  virtual std::string InstantMessages(uint32_t /*which*/) { return {}; }

  // ---- Live quotes ----
  // The current quote of an instrument (code filled in).
  virtual bool Quote(int /*market*/, int /*index*/, WirePushQuote * /*out*/) { return false; }
  // Moves the instrument's quote one step on and gives the new one.
  virtual bool StepQuote(int /*market*/, int /*index*/, WirePushQuote * /*out*/) { return false; }
  // The raw values a sort reply carries for a field code (up to three).
  virtual bool SortValues(int /*market*/, int /*index*/, int /*field*/, float * /*values*/) { return false; }
};

}  // namespace sim::quote
