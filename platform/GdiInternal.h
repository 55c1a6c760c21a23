// Inside of the drawing layer: object records behind the handles, the device-context
// state, pixel targets and the raster helpers the Gdi*.cpp files share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Gdi.h"

namespace platform::gdi {

// A recursive lock for the drawing calls. Nearly every call comes from the GUI thread with
// no one else waiting, so taking it is one compare-and-swap and giving it back one swap; a
// thread that finds it taken sleeps until the owner lets go.
class DrawingLock {
 public:
  void lock() {
    const uintptr_t me = Self();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    uintptr_t none = 0;
    if (!owner_.compare_exchange_strong(none, me, std::memory_order_acquire, std::memory_order_relaxed)) Wait(me);
    depth_ = 1;
  }
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(0, std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_seq_cst) > 0) owner_.notify_all();
  }

 private:
  static uintptr_t Self() {
    static thread_local char tag;
    return reinterpret_cast<uintptr_t>(&tag);
  }
  void Wait(uintptr_t me);

  std::atomic<uintptr_t> owner_{0};  // the owning thread's tag, 0 when free
  int depth_ = 0;                    // the owner's nesting; only the owner touches it
  std::atomic<int> waiters_{0};
};

// All drawing calls hold this lock, so handles may be used from any thread.
DrawingLock &Lock();
#define GDI_LOCK std::lock_guard<::platform::gdi::DrawingLock> gdiLockGuard_(::platform::gdi::Lock())

constexpr uint32_t kObjectMagic = 0x47444930u;  // "GDI0"
constexpr uint32_t kDCMagic = 0x47444344u;      // "GDCD"

struct Object {
  uint32_t magic = kObjectMagic;
  int kind = 0;          // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION
  bool stock = false;    // never deleted
  bool alive = true;     // false once DeleteObject released the handle
  int selected = 0;      // device contexts that have it selected now
  int refs = 1;          // the handle itself, selections and saved states
  virtual ~Object() = default;
};

struct Pen : Object {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  bool dcPen = false;  // DC_PEN: colour from the device context
};

struct Brush : Object {
  int style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  bool dcBrush = false;  // DC_BRUSH: colour from the device context
};

class FontInstance;
struct Font : Object {
  LOGFONT lf{};
  std::shared_ptr<FontInstance> instance;  // resolved on first use
};

struct Region : Object {
  RECT rc{0, 0, 0, 0};  // empty when left >= right or top >= bottom
};

// Pixel memory of a bitmap: 24 or 32 bits, rows padded to 4 bytes.
struct Bitmap : Object {
  int width = 0;
  int height = 0;
  int bpp = 32;
  bool topDown = true;
  bool dibSection = false;
  int rowBytes = 0;
  std::vector<uint8_t> bytes;
};

// Where a device context draws: base is the top row, stride may be negative.
struct Target {
  uint8_t *base = nullptr;
  ptrdiff_t stride = 0;
  int bpp = 4;  // bytes per pixel
  int width = 0;
  int height = 0;

  uint8_t *At(int x, int y) const { return base + stride * y + static_cast<ptrdiff_t>(bpp) * x; }
  uint32_t Get(int x, int y) const {
    const uint8_t *p = At(x, y);
    return bpp == 4 ? (*reinterpret_cast<const uint32_t *>(p) & 0xFFFFFFu)
                    : (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
  }
  void Put(int x, int y, uint32_t rgb) const {
    uint8_t *p = At(x, y);
    if (bpp == 4) {
      *reinterpret_cast<uint32_t *>(p) = rgb & 0xFFFFFFu;
    } else {
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
};

struct DCState {
  Bitmap *bitmap = nullptr;  // memory DCs only
  Pen *pen = nullptr;
  Brush *brush = nullptr;
  Font *font = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = 0;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT textAlign = 0;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  POINT pos{0, 0};
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  bool hasClip = false;
  RECT clip{0, 0, 0, 0};  // device coordinates
};

struct DC {
  uint32_t magic = kDCMagic;
  bool memory = false;
  Surface *surface = nullptr;  // surface DCs
  Bitmap *defaultBitmap = nullptr;
  DCState st;
  std::vector<DCState> saved;
  int64_t stylePhase = 0;  // position in the pen's dash pattern
  std::unique_ptr<DeviceExtension> device;  // a printer's page DC
  // What drawing through a surface DC has touched, in device pixels, so that the window
  // layer composes again only that part; touchedAll when a drawing call did not tell.
  mutable RECT touched{0, 0, 0, 0};
  mutable bool touchedAll = false;
};

// ---- Handles ----
void Register(Object *object);
Object *Find(HGDIOBJ handle, int kind);  // live object of that kind, or null
template <class T>
T *As(HGDIOBJ handle, int kind) {
  return static_cast<T *>(Find(handle, kind));
}
inline Pen *AsPen(HGDIOBJ h) { return As<Pen>(h, OBJ_PEN); }
inline Brush *AsBrush(HGDIOBJ h) { return As<Brush>(h, OBJ_BRUSH); }
inline Font *AsFont(HGDIOBJ h) { return As<Font>(h, OBJ_FONT); }
inline Bitmap *AsBitmap(HGDIOBJ h) { return As<Bitmap>(h, OBJ_BITMAP); }
inline Region *AsRegion(HGDIOBJ h) { return As<Region>(h, OBJ_REGION); }
DC *AsDC(HDC dc);
void AddRef(Object *object);
void Release(Object *object);

Bitmap *NewBitmap(int width, int height, int bpp, bool topDown, bool dibSection);
Font *DefaultFont();

// ---- Targets and coordinates ----
// The DC's drawing target; false when it has none. A surface DC counts all of its target as
// touched: a call that draws only a known part takes TargetOfPart and notes that part.
bool TargetOf(const DC *dc, Target *target);
bool TargetOfPart(const DC *dc, Target *target);
// Adds the device rectangle [l, r) x [t, b), limited to box, to what a surface DC touched.
void NoteTouched(const DC *dc, const RECT &box, int64_t l, int64_t t, int64_t r, int64_t b);
// Intersection of the target's bounds and the clip (device coordinates); false when empty.
bool ClipBox(const DC *dc, const Target &target, RECT *box);
inline int64_t DevX(const DC *dc, int64_t x) { return x - dc->st.windowOrg.x + dc->st.viewportOrg.x; }
inline int64_t DevY(const DC *dc, int64_t y) { return y - dc->st.windowOrg.y + dc->st.viewportOrg.y; }

// ---- Colours and raster operations ----
inline uint32_t Px(COLORREF c) { return PixelFromColor(c) & 0xFFFFFFu; }
inline uint32_t Rop2Apply(int rop2, uint32_t pen, uint32_t dst) {
  const int t = (rop2 - 1) & 15;
  uint32_t r = 0;
  if (t & 8) r |= pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 1) r |= ~pen & ~dst;
  return r & 0xFFFFFFu;
}
inline uint32_t Rop3Apply(int rop, uint32_t pat, uint32_t src, uint32_t dst) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    r |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
  }
  return r & 0xFFFFFFu;
}
uint32_t PenPixel(const DC *dc);
bool BrushPixel(const DC *dc, const Brush *brush, int x, int y, uint32_t *rgb);  // false: leave the pixel
// Fills [x0, x1) of row y (device) inside box with the brush; rop2 < 0 means plain copy.
void FillSpan(const DC *dc, const Target &t, const RECT &box, const Brush *brush, int y, int64_t x0, int64_t x1,
              int rop2);
void FillRectDevice(const DC *dc, const Target &t, const RECT &box, const Brush *brush, int64_t l, int64_t tp,
                    int64_t r, int64_t b, int rop2);

// ---- Text (GdiText.cpp, Font.cpp) ----
struct TextUnit {
  uint32_t codepoint;  // Unicode, 0xFFFD for an invalid byte
  int offset;          // byte offset in the text
  int bytes;           // 1 or 2
};
std::vector<TextUnit> DecodeGbk(const char *text, int length);
// Converts one GBK double-byte code (lead << 8 | trail); 0 when not a character.
uint32_t GbkToUnicode(uint16_t code);

// ---- The record of drawn texts (DrawnTexts.cpp; drawing lock held) ----
extern std::atomic<bool> g_recordTexts;
inline bool RecordingTexts() { return g_recordTexts.load(std::memory_order_relaxed); }
// A text drawn with its box at left, top (device), inside the clip box.
void NoteText(const DC *dc, const RECT &box, const char *text, int length, int64_t left, int64_t top, int64_t width,
              int cellHeight);
// An opaque paint of a device rectangle, inside the clip box.
void NotePaint(const DC *dc, const RECT &box, int64_t l, int64_t t, int64_t r, int64_t b);
// A blit to (x, y, w, h) from (sx, sy, sw, sh) of src (sizes positive after mirroring);
// coversDest when the result does not depend on what was there.
void NoteBlit(const DC *dst, const RECT &box, int64_t x, int64_t y, int64_t w, int64_t h, bool coversDest, const DC *src,
              int64_t sx, int64_t sy, int64_t sw, int64_t sh, bool mirrorX, bool mirrorY);
// A bitmap or surface goes away.
void ForgetTarget(const void *key);

}  // namespace platform::gdi
