// dBase III tables built by code, for the dBase reader's tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sim {

struct FieldSpec {
  const char *name;
  char type;
  int length;
};

// A dBase III file: header, descriptors (with a junk address at 12..15, which the reader
// must replace), terminator, records (blank deletion flag; numbers right-aligned, text
// left-aligned), end mark.
struct TableSpec {
  std::vector<FieldSpec> fields;
  std::vector<std::vector<std::string>> records;
  int announced = -1;          // record count in the header; -1: the real count
  int headerLength = -1;       // -1: 32 + 32 n + 1
  int recordLength = -1;       // -1: 1 + the field lengths
  std::vector<uint8_t> tail = {0x1A};

  std::vector<uint8_t> Bytes() const {
    const int n = static_cast<int>(fields.size());
    int recLen = 1;
    for (const FieldSpec &f : fields) recLen += f.length;
    const int hl = headerLength >= 0 ? headerLength : 32 + 32 * n + 1;
    const int rl = recordLength >= 0 ? recordLength : recLen;
    const uint32_t count = announced >= 0 ? static_cast<uint32_t>(announced) : static_cast<uint32_t>(records.size());
    std::vector<uint8_t> b(32, 0);
    b[0] = 0x03;
    b[1] = 124;
    b[2] = 3;
    b[3] = 5;
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    b[8] = static_cast<uint8_t>(hl);
    b[9] = static_cast<uint8_t>(hl >> 8);
    b[10] = static_cast<uint8_t>(rl);
    b[11] = static_cast<uint8_t>(rl >> 8);
    for (const FieldSpec &f : fields) {
      uint8_t d[32] = {};
      std::strncpy(reinterpret_cast<char *>(d), f.name, 11);
      d[11] = static_cast<uint8_t>(f.type);
      d[12] = d[13] = d[14] = d[15] = 0xFF;
      d[16] = static_cast<uint8_t>(f.length);
      b.insert(b.end(), d, d + 32);
    }
    b.push_back(0x0D);
    while (b.size() < static_cast<size_t>(hl)) b.push_back(0);
    b.resize(static_cast<size_t>(hl));
    for (const auto &rec : records) {
      b.push_back(' ');
      for (size_t i = 0; i < fields.size(); ++i) {
        std::string v = i < rec.size() ? rec[i] : "";
        const size_t len = static_cast<size_t>(fields[i].length);
        if (v.size() > len) v.resize(len);
        const std::string pad(len - v.size(), ' ');
        const std::string cell = fields[i].type == 'N' ? pad + v : v + pad;
        b.insert(b.end(), cell.begin(), cell.end());
      }
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  }
};

}  // namespace sim
