// Test and benchmark data for the codecs: byte streams shaped like what the quote server
// compresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// n bytes of records like a quote server's bodies: six 32-bit numbers per record, a few of
// them moving slowly from one record to the next (the last record is cut at n bytes).
std::vector<uint8_t> QuoteLikeBytes(size_t n);

}  // namespace sim
