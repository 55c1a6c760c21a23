// Bitmaps: compatible bitmaps, DIB sections, GetDIBits, BMP files.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Gdi.h"
#include "platform/GdiInternal.h"
#include "platform/Paths.h"

using namespace platform::gdi;

namespace {

// Builds the value byte by byte, low byte first, so neither the alignment of p nor the byte order
// of the machine matters. The bytes 36 00 00 00 give 0x36. The caller must already have checked
// that four bytes are there.
uint32_t Rd32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr int kMaxSide = 32768;  // larger pictures are refused, not allocated

// Describes the pixels so that row 0 is the top row whichever way they are stored. A bottom-up
// bitmap starts at its last stored row and steps backwards: with 3 rows of 16 bytes the base is at
// byte 32 and the stride is -16, so row 2 lands on byte 0. The pointer goes into the bitmap's own
// storage and must not outlive it.
Target BitmapTarget(Bitmap *b) {
  Target t;
  t.bpp = b->bpp / 8;
  t.width = b->width;
  t.height = b->height;
  if (b->topDown) {
    t.base = b->bytes.data();
    t.stride = b->rowBytes;
  } else {
    t.base = b->bytes.data() + static_cast<ptrdiff_t>(b->rowBytes) * (b->height - 1);
    t.stride = -static_cast<ptrdiff_t>(b->rowBytes);
  }
  return t;
}

// Copies row by row because the strides are kept separately: the surface is packed at width
// pixels, the bitmap steps by rowBytes. The caller must hold the GDI lock, as LoadImage does.
HBITMAP BitmapFromSurface(const platform::Surface &s) {
  Bitmap *b = NewBitmap(s.width, s.height, 32, true, false);
  for (int y = 0; y < s.height; ++y)
    std::memcpy(b->bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(b->rowBytes),
                s.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width),
                static_cast<size_t>(s.width) * 4);
  return reinterpret_cast<HBITMAP>(b);
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  GDI_LOCK;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  return reinterpret_cast<HBITMAP>(NewBitmap(width, height, 32, true, false));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits) {
  GDI_LOCK;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || planes != 1 || bitsPerPixel != 32)
    return nullptr;
  Bitmap *b = NewBitmap(width, height, 32, true, false);
  // The length comes from the new bitmap, not from the caller, so bits must hold at least width *
  // height * 4 bytes, top row first.
  if (bits) std::memcpy(b->bytes.data(), bits, b->bytes.size());
  return reinterpret_cast<HBITMAP>(b);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD) {
  GDI_LOCK;
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER &h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if ((bpp != 24 && bpp != 32) || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
  // Widened before the sign is changed, because the smallest 32-bit height has no positive
  // counterpart in 32 bits.
  const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (h.biWidth > kMaxSide || height > kMaxSide) return nullptr;
  Bitmap *b = NewBitmap(h.biWidth, static_cast<int>(height), bpp, h.biHeight < 0, true);
  // The caller writes straight into the bitmap's own bytes through this pointer. The memory
  // belongs to the bitmap and must not be freed separately.
  if (bits) *bits = b->bytes.data();
  return reinterpret_cast<HBITMAP>(b);
}

int GetDIBits(HDC, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO *info, UINT usage) {
  GDI_LOCK;
  Bitmap *b = AsBitmap(bitmap);
  if (!b || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER &h = info->bmiHeader;
  // Without a buffer the call is a query. A zero biBitCount asks for the bitmap's own format;
  // otherwise the header stays as given and only biSizeImage is worked out, for the depth the
  // caller named.
  if (!bits) {
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(b->bpp);
      h.biCompression = BI_RGB;
    }
    const int bpp = h.biBitCount ? h.biBitCount : b->bpp;
    h.biSizeImage = static_cast<DWORD>(((b->width * bpp + 31) / 32) * 4 * b->height);
    return b->height;
  }
  const int bpp = h.biBitCount;
  if ((bpp != 24 && bpp != 32) || h.biCompression != BI_RGB || h.biWidth != b->width) return 0;
  const bool topDown = h.biHeight < 0;
  // Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // words, so 16 bytes.
  const int rowBytes = ((b->width * bpp + 31) / 32) * 4;
  const Target src = BitmapTarget(b);
  int copied = 0;
  for (UINT i = 0; i < scanLines; ++i) {
    const int64_t scan = static_cast<int64_t>(startScan) + i;  // counted from the stored first row
    if (scan >= b->height) break;
    // src counts rows from the top, whatever the storage order, so only the requested order
    // matters here. In a bitmap of 10 rows, scan 0 is row 9 for a bottom-up request and row 0 for
    // a top-down one.
    const int srcY = topDown ? static_cast<int>(scan) : b->height - 1 - static_cast<int>(scan);
    uint8_t *row = static_cast<uint8_t *>(bits) + static_cast<size_t>(i) * static_cast<size_t>(rowBytes);
    for (int x = 0; x < b->width; ++x) {
      const uint32_t p = src.Get(x, srcY);
      uint8_t *q = row + static_cast<size_t>(x) * (bpp / 8);
      q[0] = static_cast<uint8_t>(p);
      q[1] = static_cast<uint8_t>(p >> 8);
      q[2] = static_cast<uint8_t>(p >> 16);
      if (bpp == 32) q[3] = 0;
    }
    ++copied;
  }
  return copied;
}

namespace platform {

bool DecodeBmp(const void *data, size_t size, Surface *out) {
  const auto *p = static_cast<const uint8_t *>(data);
  if (!p || !out || size < 14 + 12 || p[0] != 'B' || p[1] != 'M') return false;
  const uint32_t offBits = Rd32(p + 10);
  const uint32_t hdrSize = Rd32(p + 14);
  // Added in 64 bits, so that a huge header size cannot wrap round and pass the test.
  if (hdrSize < 12 || 14 + static_cast<uint64_t>(hdrSize) > size) return false;
  int64_t w, h;
  int bpp;
  uint32_t compression = 0, clrUsed = 0;
  if (hdrSize == 12) {  // OS/2 core header
    w = Rd16(p + 18);
    h = static_cast<int16_t>(Rd16(p + 20));
    bpp = Rd16(p + 24);
  } else {
    if (hdrSize < 40) return false;
    w = static_cast<int32_t>(Rd32(p + 18));
    h = static_cast<int32_t>(Rd32(p + 22));
    bpp = Rd16(p + 28);
    compression = Rd32(p + 30);
    clrUsed = Rd32(p + 46);
  }
  if (w <= 0 || h == 0 || w > kMaxSide || h > kMaxSide || h < -kMaxSide) return false;
  const bool topDown = h < 0;
  if (topDown) h = -h;
  uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  if (compression == BI_BITFIELDS && (bpp == 32 || bpp == 16)) {
    const size_t at = hdrSize == 40 ? 14 + 40 : 14 + 40;  // masks follow the 40-byte part
    if (at + 12 > size) return false;
    masks[0] = Rd32(p + at);
    masks[1] = Rd32(p + at + 4);
    masks[2] = Rd32(p + at + 8);
  } else if (compression != BI_RGB) {
    return false;  // run-length and other compressed forms are not read
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Colour table for indexed pictures.
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const uint32_t entries = clrUsed ? std::min<uint32_t>(clrUsed, 1u << bpp) : (1u << bpp);
    const size_t entrySize = hdrSize == 12 ? 3 : 4;
    const size_t at = 14 + hdrSize;
    if (at + entries * entrySize > size) return false;
    // Sized for every index the depth can express, not for the entries stored. An 8-bit picture
    // with 16 colours still gets 256 slots, and a pixel value of 200 reads as 0 instead of running
    // off the end.
    palette.resize(1u << bpp, 0);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t *q = p + at + i * entrySize;
      palette[i] = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
    }
  }
  const uint64_t rowBytes = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  // offBits is compared first so that the subtraction cannot wrap. Once this passes, all rows lie
  // inside the data and the pixel loops need no further checks.
  if (offBits > size || rowBytes * static_cast<uint64_t>(h) > size - offBits) return false;
  // Moves a masked field down to bit 0 and scales it to 0..255 with rounding. With a 5-bit mask,
  // 31 becomes 255 and 16 becomes (16 * 255 + 15) / 31 = 132. The zero test is needed because the
  // shift loop would never find a set bit.
  auto channel = [](uint32_t v, uint32_t mask) -> uint32_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t m = mask >> shift;
    const uint32_t x = (v >> shift) & m;
    return m == 255 ? x : (x * 255 + m / 2) / m;
  };
  Surface s;
  s.Resize(static_cast<int>(w), static_cast<int>(h), 0);
  for (int64_t row = 0; row < h; ++row) {
    const uint8_t *src = p + offBits + rowBytes * static_cast<uint64_t>(row);
    // Rows are stored bottom first unless the height was negative: with 3 rows, stored row 0 goes
    // to y = 2.
    const int y = static_cast<int>(topDown ? row : h - 1 - row);
    uint32_t *dst = s.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int64_t x = 0; x < w; ++x) {
      uint32_t px = 0;
      switch (bpp) {
        // The leftmost pixel sits in the highest bit, so x = 9 is bit 6 of byte 1. In the 4-bit
        // case the even x likewise takes the high half of the byte.
        case 1: px = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
        case 4: px = palette[(src[x / 2] >> ((x % 2) ? 0 : 4)) & 15]; break;
        case 8: px = palette[src[x]]; break;
        case 16: {
          const uint32_t v = Rd16(src + x * 2);
          if (compression == BI_BITFIELDS)
            px = (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2]);
          else
            px = (channel(v, 0x7C00) << 16) | (channel(v, 0x03E0) << 8) | channel(v, 0x001F);
          break;
        }
        case 24: px = (static_cast<uint32_t>(src[x * 3 + 2]) << 16) | (src[x * 3 + 1] << 8) | src[x * 3]; break;
        case 32: {
          const uint32_t v = Rd32(src + x * 4);
          px = compression == BI_BITFIELDS
                   ? (channel(v, masks[0]) << 16) | (channel(v, masks[1]) << 8) | channel(v, masks[2])
                   : (v & 0xFFFFFFu);
          break;
        }
      }
      dst[x] = px;
    }
  }
  *out = std::move(s);
  return true;
}

bool BitmapToSurface(HBITMAP bitmap, Surface *surface) {
  GDI_LOCK;
  Bitmap *b = AsBitmap(bitmap);
  if (!b || !surface) return false;
  surface->Resize(b->width, b->height, 0);
  const Target t = BitmapTarget(b);
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) surface->pixels[static_cast<size_t>(y) * b->width + x] = t.Get(x, y);
  return true;
}

}  // namespace platform

HANDLE LoadImage(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE)) return nullptr;
  const std::string path = platform::ResolvePath(name);
  if (path.empty()) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff len = in.tellg();
  // A failed tellg gives -1 and is caught here along with empty files.
  if (len <= 0 || len > (static_cast<std::streamoff>(1) << 31)) return nullptr;
  in.seekg(0);
  std::vector<uint8_t> data(static_cast<size_t>(len));
  if (!in.read(reinterpret_cast<char *>(data.data()), len)) return nullptr;
  platform::Surface s;
  if (!platform::DecodeBmp(data.data(), data.size(), &s)) return nullptr;
  // A zero or negative cx or cy keeps the picture's own size in that direction. Scaling takes the
  // nearest lower source pixel without blending: going from 4 columns to 2 picks columns 0 and 2.
  if ((cx > 0 && cx != s.width) || (cy > 0 && cy != s.height)) {
    const int w = cx > 0 ? cx : s.width, h = cy > 0 ? cy : s.height;
    platform::Surface scaled;
    scaled.Resize(w, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        scaled.pixels[static_cast<size_t>(y) * w + x] =
            s.pixels[static_cast<size_t>(y * s.height / h) * s.width + x * s.width / w];
    s = std::move(scaled);
  }
  // Everything up to here works on local data, so the lock is taken only for creating the bitmap
  // object.
  GDI_LOCK;
  return BitmapFromSurface(s);
}
