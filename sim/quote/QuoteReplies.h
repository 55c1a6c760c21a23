// The quote-server peer's replies to the data requests of the request link, built from a
// data source. Every part repeats the head of the request (or its first bytes) as the
// reply layouts have it, then carries whole records up to the part size of the request;
// a request for an unknown instrument gets one part with the head alone.
//
//   type  reply                                   head of every part
//   9     snapshot day records (28 bytes)         none
//   10    trade details: first part 16-byte head + minutes from the last one held; later
//         parts minutes                           the 14-byte request
//   11    latest deals (20 bytes)                 the 13-byte request
//   12    bars (32 bytes)                         the request's first 14 bytes
//   15    news list page (90-byte items)          mode 0, kind
//         news text: first part the item, then the text   mode 2, kind
//   16    notes list (108-byte items)             mode 0, list
//         note file text                          mode 1, list
//   18    weights (36 bytes)                      the 13-byte request
//   20    ticks from the count held (20 bytes)    the 14-byte request
//   21    whole base text                         the 13-byte request
//   31    one day's trend (12 bytes)              the 14-byte request
//   33    advice (108 bytes)                      the request's first 9 bytes
//   40    base index from the count held (256 bytes)   the 14-byte request
//   41    base text from the start offset         the 98-byte request
//   101   sort records (8, 11 or 15 bytes)        the selector byte
//   102   extra record                            market and code
//   203   system messages                         the request's u32
//   204   instant messages                        the request's u32 (3: slow network)
// The news list ends with a type-2 reply once nothing newer (or older) is left.
#pragma once

#include <optional>

#include "sim/quote/QuotePeer.h"

namespace sim::quote {

// The reply to a data request; nullopt for a type this module does not serve (the peer
// then sends nothing).
std::optional<Reply> DataReply(const Request &request, QuoteDataSource &data, const ReplyOptions &options);

// Field code of a sort request's wire selector, or -1 for a selector the terminal never sends.
int SortFieldOfSelector(uint8_t selector);
// Bytes of one record of a sort reply for a field code: 11, 15 or 8.
size_t SortRecordSize(int field);

}  // namespace sim::quote
