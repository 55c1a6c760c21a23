// Stand-in of the maker's antialiasing library "aaline": only ConvertBitmap, which turns a
// 24-bit bitmap file into a PNG file (RGB, 8 bits per channel) and refuses any other
// destination format or source. Each conversion is recorded in "<destination>.aaline".
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadFile(const char *path, std::vector<uint8_t> *out) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

// Needs at + 3 inside b; ConvertBitmap ensures that by refusing files under 54 bytes before it
// reads the header.
uint32_t Le32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

// PNG numbers go most significant byte first: 800 becomes 00 00 03 20.
void PutBe32(std::vector<uint8_t> *out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data, so those two are
// joined in body first.
void Chunk(std::vector<uint8_t> *png, const char *type, const std::vector<uint8_t> &data) {
  PutBe32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png->insert(png->end(), body.begin(), body.end());
  PutBe32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

bool EndsWithPng(const std::string &name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char &c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".png";
}

}  // namespace

// Gives 1 once the PNG is written and closed, 0 for every refusal or failure before that.
extern "C" __attribute__((visibility("default"))) int ConvertBitmap(const char *source, const char *destination) {
  if (!source || !destination || !EndsWithPng(destination)) return 0;
  std::vector<uint8_t> bmp;
  if (!ReadFile(source, &bmp) || bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return 0;
  const uint32_t offset = Le32(bmp, 10);
  const int32_t width = static_cast<int32_t>(Le32(bmp, 18));
  const int32_t height = static_cast<int32_t>(Le32(bmp, 22));
  const uint16_t bits = static_cast<uint16_t>(bmp[28] | bmp[29] << 8);
  // A negative height would mean rows stored top first, which the loop below does not handle, so
  // it is refused.
  if (bits != 24 || width <= 0 || height <= 0 || width > 100000 || height > 100000) return 0;
  // Bitmap rows are padded to four bytes: width 3 is 72 bits, and (72 + 31) / 32 * 4 gives 12
  // bytes, 9 of them used.
  const size_t rowSize = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
  // The offset is compared first because the unsigned subtraction would otherwise wrap.
  if (offset > bmp.size() || (bmp.size() - offset) / rowSize < static_cast<size_t>(height)) return 0;
  // Filter byte 0 and RGB per row, top row first.
  std::vector<uint8_t> raw;
  raw.reserve((static_cast<size_t>(width) * 3 + 1) * static_cast<size_t>(height));
  // The bitmap stores its bottom row first and each pixel as blue, green, red, so both orders are
  // turned round.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t *row = bmp.data() + offset + rowSize * static_cast<size_t>(y);
    raw.push_back(0);
    for (int32_t x = 0; x < width; ++x) {
      raw.push_back(row[x * 3 + 2]);
      raw.push_back(row[x * 3 + 1]);
      raw.push_back(row[x * 3]);
    }
  }
  // The worst-case size goes in; compress replaces it with the size used, to which packed is then
  // cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return 0;
  packed.resize(packedSize);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBe32(&header, static_cast<uint32_t>(width));
  PutBe32(&header, static_cast<uint32_t>(height));
  // Depth 8, colour type 2 (RGB), then standard compression, standard filtering and no
  // interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(&png, "IHDR", header);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", {});
  FILE *f = std::fopen(destination, "wb");
  if (!f) return 0;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose stands first so that it runs even after a short write; it flushes buffered bytes and
  // can fail itself.
  if (std::fclose(f) != 0 || !ok) return 0;
  FILE *record = std::fopen((std::string(destination) + ".aaline").c_str(), "wb");
  if (record) {
    std::fprintf(record, "%s\n%s\n", source, destination);
    std::fclose(record);
  }
  return 1;
}
