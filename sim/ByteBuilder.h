// Little-endian byte building for hand-made records, frames and files of tests and fuzz
// seeds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sim {

struct ByteBuilder {
  std::vector<uint8_t> b;
  ByteBuilder &u8(int v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ByteBuilder &u16(uint32_t v) { return raw(&v, 2); }
  ByteBuilder &u32(uint32_t v) { return raw(&v, 4); }
  ByteBuilder &f32(float v) { return raw(&v, 4); }
  // A fixed, zero-padded text field (cut to the field).
  ByteBuilder &text(const std::string &s, size_t field) {
    std::vector<uint8_t> f(field, 0);
    std::memcpy(f.data(), s.data(), std::min(s.size(), field));
    b.insert(b.end(), f.begin(), f.end());
    return *this;
  }
  ByteBuilder &zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  ByteBuilder &raw(const void *p, size_t n) {
    const auto *q = static_cast<const uint8_t *>(p);
    b.insert(b.end(), q, q + n);
    return *this;
  }
  template <class T>
  ByteBuilder &records(const std::vector<T> &v) {
    return raw(v.data(), v.size() * sizeof(T));
  }
};

}  // namespace sim
