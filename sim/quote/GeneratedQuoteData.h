// The quote-server peer's default data: markets, trading hours, name tables and trade
// codes generated from the shared market fixtures. Every member is public so that a test
// can change what the server holds before (or between) requests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/quote/QuoteDataSource.h"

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

  // Regenerates one market's name table (and trade codes) with n instruments; n may exceed
  // the market's capacity, as a faulty server's table would.
  void SetInstrumentCount(int market, int n);
  // The market table file: the records of `markets` in order.
  std::vector<uint8_t> MarketTableBytes() const;

  // A name-table entry; code and name are padded with blanks as the servers send them
  // when padWithBlanks is set.
  WireStkName MakeName(int market, int category, const std::string &code, const std::string &name,
                       uint32_t divisor, int decimals) const;

  std::vector<WireMkInfo> markets;                         // by market number
  std::map<int, std::vector<WireStkName>> names;           // by market number
  std::map<int, std::vector<WireTradeCode>> tradeCodes;    // by market number
  std::vector<uint8_t> sysTime;                            // "SYSTIME.DAT" (24,872 bytes)
  uint32_t marketTableDate = 20240506;                     // server dates, yyyymmdd
  uint32_t sysTimeDate = 20240506;
  bool hasMarketTable = true;
  bool hasSysTime = true;
  uint32_t clientVersion = 1204;
  WireDsInfo record{};                                     // date and rights of every account
  bool padWithBlanks = true;
};

}  // namespace sim::quote
