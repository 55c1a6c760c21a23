// Writes small BMP pictures for tests (skin bitmaps, LoadImage fixtures): 8-bit with a
// colour table, 24-bit or 32-bit, bottom-up as usual or top-down. Header only, so any
// test program can use it without linking the sim library.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace sim {

inline void PutLe(std::vector<uint8_t> &out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The BMP file image of a surface; bpp 8 (at most 256 distinct colours), 24 or 32.
inline std::vector<uint8_t> MakeBmp(const platform::Surface &s, int bpp = 24, bool topDown = false) {
  std::vector<uint32_t> palette;
  std::vector<uint8_t> index;
  if (bpp == 8) {
    for (uint32_t p : s.pixels) {
      uint32_t c = p & 0xFFFFFFu;
      size_t k = 0;
      while (k < palette.size() && palette[k] != c) ++k;
      if (k == palette.size()) {
        if (palette.size() == 256) return {};
        palette.push_back(c);
      }
      index.push_back(static_cast<uint8_t>(k));
    }
  }
  const uint32_t rowBytes = ((static_cast<uint32_t>(s.width) * bpp + 31) / 32) * 4;
  const uint32_t paletteBytes = static_cast<uint32_t>(palette.size()) * 4;
  const uint32_t offBits = 14 + 40 + paletteBytes;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(s.height);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLe(out, offBits + imageBytes, 4);
  PutLe(out, 0, 4);
  PutLe(out, offBits, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<uint32_t>(s.width), 4);
  PutLe(out, static_cast<uint32_t>(topDown ? -s.height : s.height), 4);
  PutLe(out, 1, 2);
  PutLe(out, static_cast<uint32_t>(bpp), 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, imageBytes, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, static_cast<uint32_t>(palette.size()), 4);
  PutLe(out, 0, 4);
  for (uint32_t c : palette) PutLe(out, c, 4);  // blue, green, red, 0
  for (int r = 0; r < s.height; ++r) {
    const int y = topDown ? r : s.height - 1 - r;
    const size_t start = out.size();
    for (int x = 0; x < s.width; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x);
      const uint32_t p = s.pixels[at];
      if (bpp == 8) {
        out.push_back(index[at]);
      } else {
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p >> 16));
        if (bpp == 32) out.push_back(0);
      }
    }
    while (out.size() - start < rowBytes) out.push_back(0);
  }
  return out;
}

inline bool WriteBmpFile(const std::string &nativePath, const platform::Surface &s, int bpp = 24,
                         bool topDown = false) {
  const std::vector<uint8_t> data = MakeBmp(s, bpp, topDown);
  if (data.empty()) return false;
  std::ofstream f(nativePath, std::ios::binary);
  f.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

// A surface of one colour with a different pixel at each corner, handy to see orientation.
inline platform::Surface CornerMarked(int w, int h, uint32_t fill, uint32_t tl, uint32_t tr, uint32_t bl,
                                      uint32_t br) {
  platform::Surface s;
  s.Resize(w, h, fill);
  s.SetPixel(0, 0, tl);
  s.SetPixel(w - 1, 0, tr);
  s.SetPixel(0, h - 1, bl);
  s.SetPixel(w - 1, h - 1, br);
  return s;
}

}  // namespace sim
