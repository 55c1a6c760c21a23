// The frame receiver's fuzz seeds: the update-server peer's answers, taken from it on
// loopback (apart from the target, which sees the platform's socket names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loaderfuzz {

struct PeerAnswer {
  std::string name;
  int first = 0;  // the target's byte 0 (the stubs' choices)
  int piece = 0;  // its byte 1 (the piece size)
  std::vector<uint8_t> stream;
};

// A download, small pieces of it, "up to date", a short file information, a frame of an
// impossible length, a short count and data beyond the size. Exits when the peer cannot
// be reached.
std::vector<PeerAnswer> PeerAnswers();

}  // namespace loaderfuzz
