// Pieces of the query routines that are worth reaching on their own: the quote block and
// the rules of the contract query.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tradegate/BrokerReply.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

constexpr size_t kQuoteBlockSize = 158;

// Fills the 158-byte quote block (zero-filled first) from the reply of function 6017.
void FillQuoteBlock(const BrokerReply &reply, unsigned char *block);
// A price field as int32: value x 1,000 plus 0.000001, cut towards zero (kept within the
// int32 range).
int32_t ThousandthsOf(double value);

// True when a contract code makes its exchange the close-today exchange: its first two
// letters are "cu", "al", "au", "fu", "ru" or "zn", both small or both capital.
bool IsCloseTodayContract(const char *contract);
// Adds an exchange code to the table (first empty entry; an equal code, without regard to
// case, stops the search; at most kExchangeTableSize entries). Returns its index or -1.
int AddExchange(ExchangeEntry (&table)[kExchangeTableSize], const char *code);

}  // namespace tradegate
