// What the quote-server peer serves: the data behind its replies. The peer asks its data
// source under its own lock, so a source need not be thread-safe. Later request kinds
// (bars, ticks, news ...) add operations here, each with a default that serves nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/quote/QuoteWire.h"

namespace sim::quote {

// Configuration files the request link can ask for, by their name in the request head.
constexpr const char *kMarketTableName = "MKINFO.CFG";
constexpr const char *kSysTimeName = "SYSTIME.DAT";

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
};

}  // namespace sim::quote
