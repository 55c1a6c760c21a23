// PNG output and input of surfaces through libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"

namespace platform {

namespace {

// Null, empty and unresolvable paths all end as an empty string, so callers need only one test
// before they open anything.
std::string NativePath(const char *path) {
  if (!path || !*path) return {};
  return ResolvePath(path);
}

// Closes the file on early returns. Code that closes by hand must set f to null, or the destructor
// would close the same FILE twice.
struct FileCloser {
  FILE *f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool SaveSurfacePng(const Surface &surface, const char *path) {
  // The product is taken in size_t because two large int sizes could overflow. A buffer longer
  // than width x height passes, and the extra pixels are ignored.
  if (surface.width <= 0 || surface.height <= 0 ||
      surface.pixels.size() < static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height))
    return false;
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  std::string temp;
  // The image goes to a temporary file first, so a failed save leaves a picture already at the
  // path untouched.
  FileCloser fc{OpenUniqueTempFile(native, &temp)};
  if (!fc.f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) {
    std::fclose(fc.f);
    fc.f = nullptr;
    std::remove(temp.c_str());
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(fc.f);
    fc.f = nullptr;
    std::remove(temp.c_str());
    return false;
  }
  // Allocated before setjmp: a longjmp out of libpng skips destructors, so the vector must already
  // exist at the point it jumps back to.
  std::vector<png_byte> row(static_cast<size_t>(surface.width) * 3);
  // An error in the libpng calls below lands here with a non-zero value.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fc.f);
    fc.f = nullptr;
    std::remove(temp.c_str());
    return false;
  }
  png_init_io(png, fc.f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width), static_cast<png_uint_32>(surface.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < surface.height; ++y) {
    const uint32_t *src = surface.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(surface.width);
    for (int x = 0; x < surface.width; ++x) {
      // A pixel is 0x00RRGGBB: 0x00336699 becomes the bytes 33 66 99, and the top byte is dropped.
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(src[x] >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing brings out late write errors, such as a full disk, before the rename replaces the old
  // file.
  const bool flushed = std::fflush(fc.f) == 0;
  std::fclose(fc.f);
  fc.f = nullptr;
  if (!flushed || std::rename(temp.c_str(), native.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// The result is built in a local surface and moved out last, so a failed load leaves *surface as
// it was.
bool LoadSurfacePng(const char *path, Surface *surface) {
  if (!surface) return false;
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  FileCloser fc{std::fopen(native.c_str(), "rb")};
  if (!fc.f) return false;
  png_byte sig[8];
  // These eight bytes are now consumed, which is why libpng is told below to skip the signature.
  if (std::fread(sig, 1, 8, fc.f) != 8 || png_sig_cmp(sig, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  Surface out;
  std::vector<png_bytep> rows;
  std::vector<png_byte> data;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, fc.f);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Bounds the allocations that follow: at the limit, data alone takes 32768 x 32768 x 4 bytes, or
  // 4 GiB.
  if (w == 0 || h == 0 || w > 32768 || h > 32768) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Everything becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Must precede png_read_update_info, so that png_read_image makes every pass of an interlaced
  // file.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below lie w * 4 bytes apart; a longer row would overwrite its neighbour.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  out.Resize(static_cast<int>(w), static_cast<int>(h), 0);
  rows.resize(h);
  data.resize(static_cast<size_t>(w) * 4 * h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = data.data() + static_cast<size_t>(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  for (png_uint_32 y = 0; y < h; ++y)
    for (png_uint_32 x = 0; x < w; ++x) {
      const png_byte *p = rows[y] + static_cast<size_t>(x) * 4;
      // Alpha, p[3], is dropped without blending, so a transparent pixel shows its stored colour.
      out.pixels[static_cast<size_t>(y) * w + x] =
          (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
  *surface = std::move(out);
  return true;
}

}  // namespace platform
