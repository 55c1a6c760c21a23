// TGraphic, TBitmap, TIcon (with the .ico and .cur reader) and TPicture.
#include "forms/TBitmap.h"

#include <algorithm>
#include <cstring>

#include "forms/FormsInternal.h"
#include "platform/Gbk.h"

namespace {

// A 32-bit platform bitmap of a surface.
HBITMAP BitmapOfSurface(const platform::Surface &s) {
  // An empty surface gives null, which LoadFromSurface reports as failure.
  if (s.width <= 0 || s.height <= 0) return nullptr;
  return CreateBitmap(s.width, s.height, 1, 32, s.pixels.data());
}

// Reads low byte first. The casts to uint8_t matter: a byte such as 0x80 in a signed char would
// sign-extend and flood the high byte with ones. The caller must have checked that at + 1 lies
// inside the string.
uint16_t Le16(const std::string &d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}

uint32_t Le32(const std::string &d, size_t at) {
  return static_cast<uint32_t>(Le16(d, at)) | (static_cast<uint32_t>(Le16(d, at + 2)) << 16);
}

// Low byte first, the mirror of Le16: 0x0128 is appended as 28 01.
void Put16(std::string *d, uint16_t v) {
  d->push_back(static_cast<char>(v & 0xFF));
  d->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string *d, uint32_t v) {
  Put16(d, static_cast<uint16_t>(v & 0xFFFF));
  Put16(d, static_cast<uint16_t>(v >> 16));
}

bool HasExtension(const std::string &path, const char *ext) {
  const size_t n = std::strlen(ext);
  // The length test comes first because path.size() - n would wrap around for a path shorter than
  // the extension.
  return path.size() >= n && platform::GbkEqualNoCase(std::string_view(path).substr(path.size() - n), ext);
}

// The array also holds a terminating zero, so comparisons pass the length 8 explicitly.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

}  // namespace

// ---- TGraphic ----

void TGraphic::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  Changed();
}

void TGraphic::Changed() { Fire(OnChange, this); }

void DrawMaskedPicture(HDC dc, const RECT &r, const platform::Surface &picture, const std::vector<uint8_t> &opaque) {
  if (!dc || picture.width <= 0 || picture.height <= 0) return;
  HDC src = CreateCompatibleDC(dc);
  HBITMAP bits = BitmapOfSurface(picture);
  HGDIOBJ old = SelectObject(src, bits);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  // A mask that does not have one byte per pixel, such as the empty one, means all opaque: a plain
  // copy is enough.
  if (opaque.size() != count) {
    StretchBlt(dc, r.left, r.top, w, h, src, 0, 0, picture.width, picture.height, SRCCOPY);
  } else {
    // dest ^ src, masked (white keeps, black clears), ^ src again: the destination stays
    // where the mask is white and becomes the picture where it is black.
    platform::Surface maskSurface;
    maskSurface.Resize(picture.width, picture.height, 0);
    for (size_t i = 0; i < count; ++i) maskSurface.pixels[i] = opaque[i] ? 0x000000u : 0xFFFFFFu;
    HDC maskDC = CreateCompatibleDC(dc);
    HBITMAP mask = BitmapOfSurface(maskSurface);
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // With a destination byte 0x0F and a picture byte 0x33 the first step gives 0x3C. An opaque
    // pixel is then cleared to 0 and ends as 0x33; a transparent one stays 0x3C and returns to
    // 0x0F.
    StretchBlt(dc, r.left, r.top, w, h, src, 0, 0, picture.width, picture.height, SRCINVERT);
    StretchBlt(dc, r.left, r.top, w, h, maskDC, 0, 0, picture.width, picture.height, SRCAND);
    StretchBlt(dc, r.left, r.top, w, h, src, 0, 0, picture.width, picture.height, SRCINVERT);
    SelectObject(maskDC, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDC);
  }
  // GDI does not delete a bitmap that is still selected, so the old one goes back in before
  // DeleteObject.
  SelectObject(src, old);
  DeleteObject(bits);
  DeleteDC(src);
}

// ---- TBitmap ----

// The bitmap's canvas: its device context is the bitmap's memory context.
class TBitmap::BitmapCanvas : public TCanvas {
 public:
  explicit BitmapCanvas(TBitmap *owner) : owner_(owner) {}

 protected:
  // Lends the canvas the owner's memDC_, which Select makes on demand. The TBitmap keeps
  // ownership, and FreeBitmap and ReleaseHandle take the handle back before the bitmap leaves the
  // context.
  void CreateHandle() override {
    owner_->Select();
    SetHandle(owner_->memDC_);
  }

 private:
  TBitmap *owner_;
};

TBitmap::TBitmap() = default;

// The canvas goes first because it borrows memDC_, and its pointer is cleared so that FreeBitmap
// does not touch it. The context goes last, once FreeBitmap has deselected the bitmap.
TBitmap::~TBitmap() {
  delete canvas_;
  canvas_ = nullptr;
  FreeBitmap();
  if (memDC_) DeleteDC(memDC_);
}

// Drops the bitmap but keeps memDC_ for the next one. It does not call Changed, so a caller can
// install a new bitmap and notify once.
void TBitmap::FreeBitmap() {
  if (canvas_) canvas_->SetHandle(nullptr);
  if (memDC_ && oldBitmap_) {
    SelectObject(memDC_, oldBitmap_);
    oldBitmap_ = nullptr;
  }
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

void TBitmap::Select() {
  if (!memDC_) memDC_ = CreateCompatibleDC(nullptr);
  // oldBitmap_ doubles as the flag that bitmap_ is selected, so repeated calls do nothing.
  // FreeBitmap and ReleaseHandle must clear it whenever they deselect.
  if (bitmap_ && !oldBitmap_) oldBitmap_ = SelectObject(memDC_, bitmap_);
}

void TBitmap::SetHandle(HBITMAP bitmap) {
  // Without this test, setting the current handle again would make FreeBitmap delete the very
  // bitmap to be kept.
  if (bitmap == bitmap_) return;
  FreeBitmap();
  bitmap_ = bitmap;
  if (bitmap_) {
    BITMAP bm{};
    GetObject(bitmap_, sizeof(bm), &bm);
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
  }
  Changed();
}

// Like FreeBitmap without the DeleteObject: the caller owns the result and must delete it. It is
// deselected first, as a bitmap can be selected into only one device context at a time. OnChange
// is not fired.
HBITMAP TBitmap::ReleaseHandle() {
  if (canvas_) canvas_->SetHandle(nullptr);
  if (memDC_ && oldBitmap_) {
    SelectObject(memDC_, oldBitmap_);
    oldBitmap_ = nullptr;
  }
  HBITMAP b = bitmap_;
  bitmap_ = nullptr;
  width_ = height_ = 0;
  return b;
}

TCanvas *TBitmap::Canvas() {
  // Made on first use and kept until the destructor. Replacing the bitmap only takes away the
  // canvas's handle, so pointers to the canvas stay valid.
  if (!canvas_) canvas_ = new BitmapCanvas(this);
  return canvas_;
}

// Rebuilds the bitmap through surfaces. Growing 10x10 to 20x5 keeps the top 10x5 pixels and leaves
// the right ten columns white. If either side is 0 the bitmap becomes empty and both sides read 0.
void TBitmap::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == width_ && height == height_) return;
  platform::Surface old;
  // The pixels must be copied out before FreeBitmap destroys the bitmap. For an empty bitmap this
  // fails and leaves old at its default, so the copy loop has nothing to do.
  ToSurface(&old, nullptr);
  platform::Surface now;
  now.Resize(width, height, 0x00FFFFFF);
  for (int y = 0; y < std::min(height, old.height); ++y)
    for (int x = 0; x < std::min(width, old.width); ++x) now.SetPixel(x, y, old.Pixel(x, y));
  FreeBitmap();
  if (width > 0 && height > 0) {
    bitmap_ = BitmapOfSurface(now);
    width_ = width;
    height_ = height;
  }
  Changed();
}

// The mask is filled only when Transparent is on; otherwise it comes back empty, which
// DrawMaskedPicture and TIcon::SetPicture treat as all opaque. An empty bitmap returns false with
// both outputs cleared.
bool TBitmap::ToSurface(platform::Surface *picture, std::vector<uint8_t> *opaque) const {
  if (!picture) return false;
  *picture = platform::Surface();
  if (opaque) opaque->clear();
  if (!bitmap_) return false;
  if (!platform::BitmapToSurface(bitmap_, picture)) return false;
  if (opaque && Transparent()) {
    // The key is worked out once before the loop, since TransparentColor may copy the whole bitmap
    // to read one pixel. Only an exact match counts as transparent.
    const uint32_t key = platform::PixelFromColor(ColorToRGB(TransparentColor()));
    opaque->resize(picture->pixels.size());
    for (size_t i = 0; i < picture->pixels.size(); ++i) (*opaque)[i] = picture->pixels[i] != key;
  }
  return true;
}

bool TBitmap::LoadFromSurface(const platform::Surface &surface) {
  HBITMAP b = BitmapOfSurface(surface);
  if (!b) return false;
  // SetHandle takes over b, frees the previous bitmap and fires OnChange. When b could not be
  // made, the old picture is left untouched.
  SetHandle(b);
  return true;
}

bool TBitmap::LoadFromFile(const std::string &path) {
  std::string data;
  if (!forms::ReadFileBytes(path, &data)) return false;
  platform::Surface s;
  bool ok = false;
  // The contents decide the format, not the extension. compare stops at the end of the data, so a
  // file shorter than eight bytes is just not a PNG.
  if (data.compare(0, 8, kPngSignature, 8) == 0)
    ok = platform::LoadSurfacePng(path.c_str(), &s);
  else
    ok = platform::DecodeBmp(data.data(), data.size(), &s);
  return ok && LoadFromSurface(s);
}

bool TBitmap::SaveToFile(const std::string &path) const {
  platform::Surface s;
  if (!ToSurface(&s, nullptr)) return false;
  if (HasExtension(path, ".png")) return platform::SaveSurfacePng(s, path.c_str());
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets a stride
  // of 16.
  const uint32_t stride = static_cast<uint32_t>((s.width * 3 + 3) & ~3);
  const uint32_t imageSize = stride * static_cast<uint32_t>(s.height);
  std::string out;
  out += "BM";
  // 54 is the 14-byte file header plus the 40-byte info header, and therefore also the offset of
  // the pixels written below.
  Put32(&out, 54 + imageSize);
  Put32(&out, 0);
  Put32(&out, 54);
  Put32(&out, 40);
  Put32(&out, static_cast<uint32_t>(s.width));
  Put32(&out, static_cast<uint32_t>(s.height));
  Put16(&out, 1);
  Put16(&out, 24);
  Put32(&out, BI_RGB);
  Put32(&out, imageSize);
  Put32(&out, 2835);
  Put32(&out, 2835);
  Put32(&out, 0);
  Put32(&out, 0);
  // A positive height in the header means rows run bottom to top, so the last row is written
  // first. Each pixel goes out as blue, green, red.
  for (int y = s.height - 1; y >= 0; --y) {
    size_t rowStart = out.size();
    for (int x = 0; x < s.width; ++x) {
      const uint32_t p = s.Pixel(x, y);
      out.push_back(static_cast<char>(p & 0xFF));
      out.push_back(static_cast<char>((p >> 8) & 0xFF));
      out.push_back(static_cast<char>((p >> 16) & 0xFF));
    }
    while (out.size() - rowStart < stride) out.push_back(0);
  }
  return forms::WriteFileBytes(path, out);
}

// A fixed colour counts only if it is not clDefault; otherwise the bottom-left pixel is read from
// a fresh copy of the bitmap. That makes a call costly, so do not put it inside a pixel loop.
TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (!bitmap_ || height_ <= 0) return clDefault;
  platform::Surface s;
  if (!platform::BitmapToSurface(bitmap_, &s)) return clDefault;
  return platform::ColorFromPixel(s.Pixel(0, s.height - 1));
}

void TBitmap::SetTransparentColor(TColor color) {
  transparentColor_ = color;
  // Passing clDefault returns to tmAuto, while another colour also switches the mode to tmFixed.
  transparentMode_ = color == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  transparentMode_ = mode;
  Changed();
}

void TBitmap::Draw(TCanvas *canvas, const RECT &r) {
  if (!canvas || !bitmap_) return;
  HDC dst = canvas->Handle();
  if (!dst) return;
  // The transparent path goes through DrawMaskedPicture with its own raster operations, so the
  // canvas's CopyMode applies only to the plain path below.
  if (Transparent()) {
    platform::Surface s;
    std::vector<uint8_t> opaque;
    if (ToSurface(&s, &opaque)) DrawMaskedPicture(dst, r, s, opaque);
    return;
  }
  // The bitmap may never have been selected, for example when Canvas was not used, and StretchBlt
  // reads from memDC_.
  Select();
  StretchBlt(dst, r.left, r.top, r.right - r.left, r.bottom - r.top, memDC_, 0, 0, width_, height_,
             canvas->CopyMode());
}

// Copies pixels, never the handle, so the two bitmaps stay independent. An empty source empties
// this bitmap. No mask is requested, because a TBitmap describes transparency by a colour. A
// source that is not a graphic, null included, goes to the base class.
void TBitmap::Assign(TPersistent *source) {
  if (auto *g = dynamic_cast<TGraphic *>(source)) {
    if (g == this) return;
    platform::Surface s;
    if (g->ToSurface(&s, nullptr))
      LoadFromSurface(s);
    else
      SetHandle(nullptr);
    SetTransparent(g->Transparent());
    if (auto *b = dynamic_cast<TBitmap *>(g)) {
      transparentColor_ = b->transparentColor_;
      transparentMode_ = b->transparentMode_;
    }
    return;
  }
  TGraphic::Assign(source);
}

// ---- TIcon ----

void TIcon::SetWidth(int width) {
  // The new surface starts without the old pixels, unlike TBitmap::SetSize, and the empty mask
  // makes it all opaque.
  platform::Surface s;
  s.Resize(width, picture_.height);
  SetPicture(s, {});
}

void TIcon::SetHeight(int height) {
  platform::Surface s;
  s.Resize(picture_.width, height);
  SetPicture(s, {});
}

void TIcon::SetPicture(const platform::Surface &picture, const std::vector<uint8_t> &opaque) {
  picture_ = picture;
  // Keeps the invariant that opaque_ is either empty or exactly one byte per pixel; a mask of
  // another size is dropped. ToSurface and SaveToFile rely on this when they index it.
  opaque_ = opaque.size() == picture.pixels.size() ? opaque : std::vector<uint8_t>();
  Changed();
}

bool TIcon::ToSurface(platform::Surface *picture, std::vector<uint8_t> *opaque) const {
  if (!picture || picture_.width <= 0) return false;
  *picture = picture_;
  // An empty mask is spelled out as ones here, so a caller always gets one byte per pixel.
  if (opaque) *opaque = opaque_.empty() ? std::vector<uint8_t>(picture_.pixels.size(), 1) : opaque_;
  return true;
}

bool TIcon::LoadFromFile(const std::string &path) {
  std::string data;
  return forms::ReadFileBytes(path, &data) && LoadFromBytes(data);
}

// Checks the directory, picks one entry, decodes it into locals and stores the result only at the
// end, so a false return leaves the icon as it was.
bool TIcon::LoadFromBytes(const std::string &d) {
  if (d.size() < 6 || Le16(d, 0) != 0) return false;
  const uint16_t type = Le16(d, 2), count = Le16(d, 4);
  // Type 1 is an icon and 2 a cursor. The whole directory must be present: three entries need 6 +
  // 48 = 54 bytes.
  if ((type != 1 && type != 2) || count == 0 || d.size() < 6 + 16u * count) return false;
  // Choose the entry: the requested size with the most colours, else the largest.
  int best = -1;
  int bestScore = -1;
  for (int i = 0; i < count; ++i) {
    const size_t e = 6 + 16u * static_cast<size_t>(i);
    // The width is a single byte, in which 0 stands for 256.
    const int w = static_cast<uint8_t>(d[e]) ? static_cast<uint8_t>(d[e]) : 256;
    // In a cursor these bytes hold the hot spot's y, so they must not count as colour depth.
    const int bits = type == 1 ? Le16(d, e + 6) : 0;
    // With 32 requested, a 32-pixel entry of 32 bits scores 1048576 + 2048 + 32 and beats a
    // 48-pixel one at 3072 + 32. Among the other sizes width outweighs depth: 48 pixels at 4 bits
    // gives 3076, 40 pixels at 32 bits only 2592. A tie keeps the earlier entry.
    const int score = (w == requestedSize_ ? 1 << 20 : 0) + w * 64 + bits;
    if (score > bestScore) {
      bestScore = score;
      best = i;
    }
  }
  const size_t e = 6 + 16u * static_cast<size_t>(best);
  const uint32_t size = Le32(d, e + 8), offset = Le32(d, e + 12);
  // Testing offset first keeps the subtraction from wrapping, and no sum is formed that could
  // overflow. At least 40 bytes are needed for the header fields read below.
  if (offset > d.size() || size > d.size() - offset || size < 40) return false;
  const std::string img = d.substr(offset, size);
  const POINT hot = type == 2 ? POINT{Le16(d, e + 4), Le16(d, e + 6)} : POINT{0, 0};

  platform::Surface pic;
  std::vector<uint8_t> mask;
  if (img.compare(0, 8, kPngSignature, 8) == 0) {
    // PNG entries (the large icons): the picture through the PNG reader, all opaque.
    const std::string tmp = forms::TempFilePath("icon", ".png");
    const bool ok = forms::WriteFileBytes(tmp, img) && platform::LoadSurfacePng(tmp.c_str(), &pic);
    // Removed before ok is tested, so a failed load leaves no temporary file behind. The mask
    // stays empty on this path.
    forms::RemoveFile(tmp);
    if (!ok) return false;
  } else {
    const uint32_t headerSize = Le32(img, 0);
    const int32_t w = static_cast<int32_t>(Le32(img, 4));
    // The stored height covers the colour rows and the mask rows together, so a 32-pixel icon says
    // 64.
    const int32_t h2 = static_cast<int32_t>(Le32(img, 8));
    const int bpp = Le16(img, 14);
    const uint32_t compression = Le32(img, 16);
    uint32_t colours = Le32(img, 32);
    if (headerSize < 40 || headerSize > img.size() || w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || compression != BI_RGB)
      return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    const int h = h2 / 2;
    if (h <= 0) return false;
    // A count of 0 means a full palette, 16 entries at 4 bits. A count that is too large is cut to
    // the same limit.
    if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
    if (bpp > 8) colours = 0;
    const size_t palette = headerSize;
    const size_t xorStart = palette + 4u * colours;
    // Rows are padded to 32 bits: 20 pixels at 4 bits are 80 bits, hence 12 bytes, and the
    // matching mask row takes 4.
    const size_t xorStride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    const size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    const size_t andStart = xorStart + xorStride * static_cast<size_t>(h);
    // The colour rows must fit, which covers the palette before them too. A missing mask is
    // tolerated: hasAnd is then false and the pixels start out opaque.
    if (andStart > img.size()) return false;
    const bool hasAnd = andStart + andStride * static_cast<size_t>(h) <= img.size();
    pic.Resize(w, h, 0);
    mask.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 1);
    bool anyAlpha = false;
    std::vector<uint8_t> alpha(mask.size(), 0);
    for (int y = 0; y < h; ++y) {
      // Rows are stored bottom to top, so y = 0 comes from the last one.
      const size_t row = xorStart + xorStride * static_cast<size_t>(h - 1 - y);
      for (int x = 0; x < w; ++x) {
        uint32_t px = 0;
        if (bpp >= 24) {
          const size_t at = row + static_cast<size_t>(x) * (bpp / 8);
          px = (static_cast<uint32_t>(static_cast<uint8_t>(img[at + 2])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(img[at + 1])) << 8) | static_cast<uint8_t>(img[at]);
          if (bpp == 32) {
            alpha[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(img[at + 3]);
            anyAlpha = anyAlpha || img[at + 3] != 0;
          }
        } else {
          const size_t bit = static_cast<size_t>(x) * bpp;
          const uint8_t byte = static_cast<uint8_t>(img[row + bit / 8]);
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and is
          // shifted by 4, while x = 3 starts at bit 12 and is shifted by 0, both in byte 1.
          unsigned index = (byte >> (8 - bpp - (bit % 8))) & ((1u << bpp) - 1);
          // Keeps the palette read inside the entries counted in colours.
          if (index >= colours) index = 0;
          const size_t at = palette + 4u * index;
          px = (static_cast<uint32_t>(static_cast<uint8_t>(img[at + 2])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(img[at + 1])) << 8) | static_cast<uint8_t>(img[at]);
        }
        pic.SetPixel(x, y, px);
        if (hasAnd) {
          const size_t arow = andStart + andStride * static_cast<size_t>(h - 1 - y);
          const bool transparent = (static_cast<uint8_t>(img[arow + x / 8]) >> (7 - x % 8)) & 1;
          mask[static_cast<size_t>(y) * w + x] = transparent ? 0 : 1;
        }
      }
    }
    // Any non-zero alpha makes the alpha channel replace the mask, opaque from 128 up. If every
    // alpha is 0 the channel is taken as unused and the mask stands.
    if (anyAlpha)
      for (size_t i = 0; i < mask.size(); ++i) mask[i] = alpha[i] >= 128;
  }
  // Set before SetPicture, so an OnChange handler already sees the new hot spot.
  hotSpot_ = hot;
  SetPicture(pic, mask);
  return true;
}

// Writes a single 32-bit entry, marked as an icon, so the hot spot is not saved. Sides above 256
// are refused because the directory cannot express them.
bool TIcon::SaveToFile(const std::string &path) const {
  const int w = picture_.width, h = picture_.height;
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return false;
  const size_t andStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
  std::string img;
  Put32(&img, 40);
  Put32(&img, static_cast<uint32_t>(w));
  Put32(&img, static_cast<uint32_t>(h * 2));
  Put16(&img, 1);
  Put16(&img, 32);
  // Six zero fields complete the 40-byte header; the first is the compression, which LoadFromBytes
  // requires to be BI_RGB.
  for (int i = 0; i < 6; ++i) Put32(&img, 0);
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      // Opacity is written as alpha 255 or 0, which LoadFromBytes prefers when it reads the file
      // back.
      Put32(&img, picture_.Pixel(x, y) | ((opaque_.empty() || opaque_[i]) ? 0xFF000000u : 0));
    }
  // The one-bit mask repeats the transparency. LoadFromBytes falls back on it when the whole
  // picture is transparent and so every alpha is 0.
  for (int y = h - 1; y >= 0; --y) {
    std::string row(andStride, '\0');
    for (int x = 0; x < w; ++x)
      if (!opaque_.empty() && !opaque_[static_cast<size_t>(y) * w + x]) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
    img += row;
  }
  std::string out;
  Put16(&out, 0);
  Put16(&out, 1);
  Put16(&out, 1);
  out.push_back(static_cast<char>(w == 256 ? 0 : w));
  out.push_back(static_cast<char>(h == 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  Put16(&out, 1);
  Put16(&out, 32);
  Put32(&out, static_cast<uint32_t>(img.size()));
  // The image follows the 6-byte header and one 16-byte directory entry.
  Put32(&out, 22);
  out += img;
  return forms::WriteFileBytes(path, out);
}

void TIcon::Draw(TCanvas *canvas, const RECT &r) {
  if (!canvas || picture_.width <= 0) return;
  DrawMaskedPicture(canvas->Handle(), r, picture_, opaque_);
}

void TIcon::Assign(TPersistent *source) {
  if (auto *g = dynamic_cast<TGraphic *>(source)) {
    if (g == this) return;
    platform::Surface s;
    std::vector<uint8_t> opaque;
    // A transparent TBitmap arrives here with a mask made from its key colour, so its transparency
    // survives the conversion.
    if (g->ToSurface(&s, &opaque)) SetPicture(s, opaque);
    if (auto *i = dynamic_cast<TIcon *>(g)) hotSpot_ = i->hotSpot_;
    return;
  }
  TGraphic::Assign(source);
}

// ---- TPicture ----

TPicture::~TPicture() { delete graphic_; }

// Takes ownership of graphic and deletes the previous one, so pointers obtained earlier from
// Graphic, Bitmap or Icon become invalid. It also replaces the graphic's own OnChange with a relay
// to this picture's.
void TPicture::Take(TGraphic *graphic) {
  delete graphic_;
  graphic_ = graphic;
  if (graphic_) graphic_->OnChange = [this](TObject *) { Changed(); };
  Changed();
}

void TPicture::Changed() { Fire(OnChange, this); }

void TPicture::SetGraphic(TGraphic *graphic) {
  if (graphic == graphic_) return;
  if (!graphic) {
    Take(nullptr);
    return;
  }
  // Any graphic other than a TIcon is held as a TBitmap. Assign runs before Take connects the
  // relay, so the picture reports one change rather than each step of the copy.
  TGraphic *copy = dynamic_cast<TIcon *>(graphic) ? static_cast<TGraphic *>(new TIcon) : new TBitmap;
  copy->Assign(graphic);
  Take(copy);
}

TBitmap *TPicture::Bitmap() {
  if (auto *b = dynamic_cast<TBitmap *>(graphic_)) return b;
  // An icon held until now is discarded, not converted; the caller gets an empty bitmap.
  Take(new TBitmap);
  return static_cast<TBitmap *>(graphic_);
}

TIcon *TPicture::Icon() {
  if (auto *i = dynamic_cast<TIcon *>(graphic_)) return i;
  Take(new TIcon);
  return static_cast<TIcon *>(graphic_);
}

bool TPicture::LoadFromFile(const std::string &path) {
  TGraphic *g = (HasExtension(path, ".ico") || HasExtension(path, ".cur")) ? static_cast<TGraphic *>(new TIcon)
                                                                            : new TBitmap;
  // Loading goes into a new object, so a failure leaves the current picture in place.
  if (!g->LoadFromFile(path)) {
    delete g;
    return false;
  }
  Take(g);
  return true;
}

bool TPicture::SaveToFile(const std::string &path) const { return graphic_ && graphic_->SaveToFile(path); }

// Assigning a picture to itself ends in SetGraphic, which returns when the pointer is the one
// already held. A null source empties the picture.
void TPicture::Assign(TPersistent *source) {
  if (auto *p = dynamic_cast<TPicture *>(source)) {
    SetGraphic(p->graphic_);
    return;
  }
  if (auto *g = dynamic_cast<TGraphic *>(source)) {
    SetGraphic(g);
    return;
  }
  if (!source) {
    SetGraphic(nullptr);
    return;
  }
  TPersistent::Assign(source);
}
