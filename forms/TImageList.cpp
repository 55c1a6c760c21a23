// TImageList.
#include "forms/TImageList.h"

// Stores equal-sized pictures, each as a pixel surface with one opacity byte per pixel. The adding
// methods convert their input to that form and leave it to AddStrip to cut it into cells, which
// Draw and GetBitmap read back. An index is a position in the vector, so deleting a picture moves
// the later ones down by one.
TImageList::TImageList(TComponent *AOwner) : TComponent(AOwner) {}

void TImageList::Changed() { Fire(OnChange, this); }

void TImageList::SetSize(int width, int height) {
  if (width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  width_ = width;
  height_ = height;
  images_.clear();
  Changed();
}

// An empty opaque vector means fully opaque; otherwise it needs one entry for each pixel of the
// whole strip.
int TImageList::AddStrip(const platform::Surface &strip, const std::vector<uint8_t> &opaque) {
  if (strip.width < width_ || strip.height < height_) return -1;
  const int first = Count();
  // Only whole cells are taken: with a width of 16, a strip 40 wide gives two pictures and its
  // last 8 columns are dropped.
  for (int part = 0; (part + 1) * width_ <= strip.width; ++part) {
    Image img;
    img.picture.Resize(width_, height_, 0);
    img.opaque.assign(static_cast<size_t>(width_) * height_, 1);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const size_t src = static_cast<size_t>(y) * strip.width + part * width_ + x;
        img.picture.SetPixel(x, y, strip.pixels[src]);
        img.opaque[static_cast<size_t>(y) * width_ + x] = opaque.empty() ? 1 : opaque[src];
      }
    images_.push_back(std::move(img));
  }
  Changed();
  return first;
}

int TImageList::Add(TBitmap *image, TBitmap *mask) {
  platform::Surface s;
  if (!image || !image->ToSurface(&s, nullptr)) return -1;
  std::vector<uint8_t> opaque;
  platform::Surface m;
  // A mask that cannot be read or differs in size is ignored, which leaves the picture fully
  // opaque.
  if (mask && mask->ToSurface(&m, nullptr) && m.width == s.width && m.height == s.height) {
    opaque.resize(s.pixels.size());
    for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = (m.pixels[i] & 0xFFFFFFu) != 0xFFFFFFu;
  }
  return AddStrip(s, opaque);
}

int TImageList::AddMasked(TBitmap *image, TColor maskColor) {
  platform::Surface s;
  if (!image || !image->ToSurface(&s, nullptr)) return -1;
  // The match is exact, so a system colour must first be resolved to its real value.
  const uint32_t key = platform::PixelFromColor(ColorToRGB(maskColor));
  std::vector<uint8_t> opaque(s.pixels.size());
  for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = s.pixels[i] != key;
  return AddStrip(s, opaque);
}

int TImageList::AddIcon(TIcon *icon) {
  platform::Surface s;
  std::vector<uint8_t> opaque;
  if (!icon || !icon->ToSurface(&s, &opaque)) return -1;
  // An icon is neither scaled nor cut, so its size has to match the list's.
  if (s.width != width_ || s.height != height_) return -1;
  return AddStrip(s, opaque);
}

void TImageList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  images_.erase(images_.begin() + index);
  Changed();
}

void TImageList::Clear() {
  if (images_.empty()) return;
  images_.clear();
  Changed();
}

void TImageList::Draw(TCanvas *canvas, int x, int y, int index, bool enabled) {
  if (!canvas || index < 0 || index >= Count()) return;
  const Image &img = images_[static_cast<size_t>(index)];
  if (enabled) {
    DrawMaskedPicture(canvas->Handle(), RECT{x, y, x + width_, y + height_}, img.picture, img.opaque);
    return;
  }
  // Works on a copy, so the stored picture keeps its colours.
  platform::Surface grey = img.picture;
  for (uint32_t &p : grey.pixels) {
    // The weights add up to 100, and halving plus 128 keeps the result in the light range 128 to
    // 255. A pixel 0xFF0000 gives l = 76 and v = 166.
    const uint32_t l = (((p >> 16) & 255) * 30 + ((p >> 8) & 255) * 59 + (p & 255) * 11) / 100;
    const uint32_t v = 128 + l / 2;
    p = (v << 16) | (v << 8) | v;
  }
  DrawMaskedPicture(canvas->Handle(), RECT{x, y, x + width_, y + height_}, grey, img.opaque);
}

bool TImageList::GetBitmap(int index, TBitmap *bitmap) {
  if (!bitmap || index < 0 || index >= Count()) return false;
  const Image &img = images_[static_cast<size_t>(index)];
  platform::Surface s = img.picture;
  const uint32_t face = platform::PixelFromColor(ColorToRGB(clBtnFace));
  for (size_t i = 0; i < s.pixels.size(); ++i)
    if (!img.opaque[i]) s.pixels[i] = face;
  return bitmap->LoadFromSurface(s);
}
