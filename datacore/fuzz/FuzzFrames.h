// Frames as the quote servers send them, for the seeds of the frame and push targets.
#pragma once

#include <zlib.h>

#include <cstring>
#include <vector>

#include "datacore/QuoteProto.h"
#include "sim/LzwEncoder.h"

namespace fuzz {

enum class Body { Plain, Lzw, Zlib };

// Builds one frame: the header, then the body in the chosen encoding. Splitting is left to the
// caller, who passes the bytes of one part with its count and index.
inline std::vector<uint8_t> FrameBytes(BYTE type, const std::vector<uint8_t> &plain, Body encoding = Body::Plain,
                                       BYTE mark = kFrameMarkData, WORD parts = 1, WORD part = 0) {
  std::vector<uint8_t> body = plain;
  if (encoding == Body::Lzw) body = sim::LzwEncoder().Encode(plain.data(), plain.size());
  if (encoding == Body::Zlib) {
    // n starts as the worst-case size; compress replaces it with the real one, and the resize
    // drops the unused tail.
    uLongf n = compressBound(static_cast<uLong>(plain.size()));
    body.assign(n, 0);
    if (compress(body.data(), &n, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) body.clear();
    body.resize(n);
  }
  PKGHEAD head;
  std::memset(&head, 0, sizeof head);
  head.mark = mark;
  head.type = type;
  head.totalParts = parts;
  head.partIndex = part;
  // Counts the encoded bytes, so encoding comes first; the field holds at most 65,535.
  head.bodyLength = static_cast<WORD>(body.size());
  // The flag is 1 for LZW and zlib alike and does not tell them apart.
  head.compressed = encoding == Body::Plain ? 0 : 1;
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t *>(&head), reinterpret_cast<const uint8_t *>(&head) + sizeof head);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline void Append(std::vector<uint8_t> &to, const std::vector<uint8_t> &more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace fuzz
