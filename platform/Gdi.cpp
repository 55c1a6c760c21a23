// Device contexts, drawing objects and their handles, attributes, coordinates, clipping,
// rectangles and system colours.
#include "platform/Gdi.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/GdiInternal.h"

namespace platform::gdi {

// A function-local static is made on first use, so the lock also works for callers that run during
// static initialisation.
DrawingLock &Lock() {
  static DrawingLock m;
  return m;
}

// Blocks until owner_ goes from 0 (free) to me, the caller's non-zero mark.
void DrawingLock::Wait(uintptr_t me) {
  // The count goes up before the owner is looked at again, so an owner letting go either
  // sees the waiter or the waiter sees the lock free.
  waiters_.fetch_add(1, std::memory_order_seq_cst);
  for (;;) {
    uintptr_t seen = 0;
    if (owner_.compare_exchange_strong(seen, me, std::memory_order_seq_cst, std::memory_order_seq_cst)) break;
    // The failed exchange left the current owner in seen. The wait sleeps only while owner_ still
    // has that value, so a release in between returns at once and the loop tries again.
    owner_.wait(seen, std::memory_order_seq_cst);
  }
  waiters_.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

// The live handles of one kind. Every drawing call looks its handles up, mostly the same
// few DCs, pens, brushes and fonts over and over, so a small table of handles found lately
// answers before the hash set; an entry leaves the table with its handle.
class LiveSet {
 public:
  void insert(const void *p) { set_.insert(p); }
  void erase(const void *p) {
    // The slot has to be cleared together with the set; otherwise count would go on answering true
    // for a freed address.
    const void *&slot = recent_[Slot(p)];
    if (slot == p) slot = nullptr;
    set_.erase(p);
  }
  // A lookup may write to recent_, so even a mere check of a handle needs the drawing lock.
  bool count(const void *p) {
    const void *&slot = recent_[Slot(p)];
    if (slot == p) return true;
    if (!set_.count(p)) return false;
    // Only handles found in the set are remembered. An older entry that shares the slot is
    // overwritten and is found through the set next time.
    slot = p;
    return true;
  }

 private:
  static size_t Slot(const void *p) {
    const auto v = reinterpret_cast<uintptr_t>(p);
    // The mask needs kRecent to be a power of two. Address 0x1230 gives 0x123 ^ 0x9 = 0x12A, and
    // its low five bits select slot 10.
    return ((v >> 4) ^ (v >> 9)) & (kRecent - 1);
  }
  static constexpr size_t kRecent = 32;
  const void *recent_[kRecent] = {};
  std::unordered_set<const void *> set_;
};

LiveSet &LiveObjects() {
  static LiveSet live;
  return live;
}
// Kept apart from the objects, so a DC handle given to Find, or a pen given to AsDC, is simply not
// found.
LiveSet &LiveDCs() {
  static LiveSet live;
  return live;
}

template <class T>
T *MakeStock(T *object) {
  // The flag makes Release keep the object whatever its count, and makes DeleteObject report
  // success without doing anything.
  object->stock = true;
  Register(object);
  return object;
}

Brush *StockBrush(COLORREF c, int style = BS_SOLID) {
  auto *b = new Brush;
  b->kind = OBJ_BRUSH;
  b->style = style;
  b->color = c;
  return MakeStock(b);
}
Pen *StockPen(COLORREF c, int style = PS_SOLID) {
  auto *p = new Pen;
  p->kind = OBJ_PEN;
  p->style = style;
  p->color = c;
  return MakeStock(p);
}
Font *StockFont(const char *face, int height, BYTE pitch) {
  auto *f = new Font;
  f->kind = OBJ_FONT;
  // In a LOGFONT a positive height asks for the cell height and a negative one for the character
  // height, so 16 and -12 below are measured differently.
  f->lf.lfHeight = height;
  f->lf.lfWeight = FW_NORMAL;
  f->lf.lfCharSet = GB2312_CHARSET;
  f->lf.lfPitchAndFamily = pitch;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  return MakeStock(f);
}

struct Stock {
  // Indexed by the stock object numbers. Numbers not filled in below stay null, and GetStockObject
  // hands that null on.
  Object *objects[20] = {};
  Stock() {
    objects[WHITE_BRUSH] = StockBrush(RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = StockBrush(RGB(192, 192, 192));
    objects[GRAY_BRUSH] = StockBrush(RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = StockBrush(RGB(64, 64, 64));
    objects[BLACK_BRUSH] = StockBrush(RGB(0, 0, 0));
    objects[NULL_BRUSH] = StockBrush(0, BS_NULL);
    objects[WHITE_PEN] = StockPen(RGB(255, 255, 255));
    objects[BLACK_PEN] = StockPen(RGB(0, 0, 0));
    objects[NULL_PEN] = StockPen(0, PS_NULL);
    objects[OEM_FIXED_FONT] = StockFont("Terminal", 16, FIXED_PITCH | FF_MODERN);
    objects[ANSI_FIXED_FONT] = StockFont("Courier New", -13, FIXED_PITCH | FF_MODERN);
    objects[ANSI_VAR_FONT] = StockFont("宋体", -12, VARIABLE_PITCH | FF_SWISS);
    objects[SYSTEM_FONT] = StockFont("System", 16, VARIABLE_PITCH | FF_SWISS);
    objects[DEVICE_DEFAULT_FONT] = StockFont("System", 16, VARIABLE_PITCH | FF_SWISS);
    objects[SYSTEM_FIXED_FONT] = StockFont("Fixedsys", 16, FIXED_PITCH | FF_MODERN);
    objects[DEFAULT_GUI_FONT] = StockFont("宋体", -12, VARIABLE_PITCH | FF_SWISS);
    auto *dcBrush = StockBrush(RGB(255, 255, 255));
    // With this flag the brush's own colour is ignored: BrushPixel and FillSpan take dcBrushColor
    // from the DC in use, so one shared object serves every DC. The pen below works the same way
    // through PenPixel.
    dcBrush->dcBrush = true;
    objects[DC_BRUSH] = dcBrush;
    auto *dcPen = StockPen(0);
    dcPen->dcPen = true;
    objects[DC_PEN] = dcPen;
  }
};

Stock &Stocks() {
  static Stock *s = new Stock;  // lives for the whole run
  return *s;
}

// Moves a slot to another object and keeps two counts: selected makes DeleteObject refuse, refs
// keeps the memory. Choosing the object already there changes neither.
void Select(Object *&slot, Object *object) {
  if (slot == object) return;
  if (object) {
    ++object->selected;
    AddRef(object);
  }
  if (slot) {
    --slot->selected;
    Release(slot);
  }
  slot = object;
}

// Select into a typed slot of a DC's state (its pen, brush or font); the object replaced.
template <class T>
Object *SelectInto(T *&slot, Object *object) {
  Object *old = slot;
  // A T*& cannot bind to Object*&, so Select works on this copy, which is then cast back into the
  // typed slot.
  Object *held = old;
  Select(held, object);
  slot = static_cast<T *>(held);
  return old;
}

// Changes refs but not selected. An object held only by a saved state can therefore be deleted by
// handle, while its memory lasts until that state is dropped or restored and let go.
void RefState(const DCState &st, bool add) {
  Object *objs[] = {st.bitmap, st.pen, st.brush, st.font};
  for (Object *o : objs) {
    if (!o) continue;
    if (add)
      AddRef(o);
    else
      Release(o);
  }
}

DC *NewDC(bool memory) {
  Stocks();
  auto *dc = new DC;
  dc->memory = memory;
  dc->st.pen = static_cast<Pen *>(Stocks().objects[BLACK_PEN]);
  dc->st.brush = static_cast<Brush *>(Stocks().objects[WHITE_BRUSH]);
  dc->st.font = static_cast<Font *>(Stocks().objects[SYSTEM_FONT]);
  // The slots were filled directly, not through Select, so both counts are raised here by hand;
  // FreeDC lowers them again.
  for (Object *o : {static_cast<Object *>(dc->st.pen), static_cast<Object *>(dc->st.brush),
                    static_cast<Object *>(dc->st.font)}) {
    ++o->selected;
    AddRef(o);
  }
  if (memory) {
    // A one-pixel bitmap gives a memory DC something to draw on until the caller selects a bitmap
    // of its own.
    dc->defaultBitmap = NewBitmap(1, 1, 32, true, false);
    dc->defaultBitmap->stock = true;  // belongs to the DC
    dc->st.bitmap = dc->defaultBitmap;
    ++dc->st.bitmap->selected;
    AddRef(dc->st.bitmap);
  }
  LiveDCs().insert(dc);
  return dc;
}

void FreeDC(DC *dc) {
  // Saved states hold references only, so they are released without touching selected, unlike the
  // current slots below.
  for (auto &s : dc->saved) RefState(s, false);
  dc->saved.clear();
  Object *slots[] = {dc->st.bitmap, dc->st.pen, dc->st.brush, dc->st.font};
  for (Object *o : slots) {
    if (!o) continue;
    --o->selected;
    Release(o);
  }
  if (dc->defaultBitmap) {
    // The stock flag protected the bitmap through the releases above. It has to be down now, or
    // the last Release would leave the bitmap in memory.
    dc->defaultBitmap->stock = false;
    dc->defaultBitmap->alive = false;
    LiveObjects().erase(dc->defaultBitmap);
    Release(dc->defaultBitmap);
  }
  // From here on AsDC turns the handle down, so a later call with it fails without reading the
  // freed DC.
  LiveDCs().erase(dc);
  dc->magic = 0;
  delete dc;
}

}  // namespace

void Register(Object *object) { LiveObjects().insert(object); }

// Looks the address up before reading through it, so a stale or foreign handle gives null and is
// not dereferenced. Kind 0 accepts any kind of object.
Object *Find(HGDIOBJ handle, int kind) {
  if (!handle) return nullptr;
  if (!LiveObjects().count(handle)) return nullptr;
  auto *o = static_cast<Object *>(handle);
  if (!o->alive || (kind && o->kind != kind)) return nullptr;
  return o;
}

DC *AsDC(HDC dc) {
  if (!dc || !LiveDCs().count(dc)) return nullptr;
  return reinterpret_cast<DC *>(dc);
}

void AddRef(Object *object) { ++object->refs; }

// Drops one reference and deletes the object at zero, unless it is stock.
void Release(Object *object) {
  if (--object->refs <= 0 && !object->stock) {
    if (object->kind == OBJ_BITMAP) ForgetTarget(object);
    // DeleteObject may have taken the handle out already; erasing it a second time does nothing.
    LiveObjects().erase(object);
    object->magic = 0;
    delete object;
  }
}

Bitmap *NewBitmap(int width, int height, int bpp, bool topDown, bool dibSection) {
  auto *b = new Bitmap;
  b->kind = OBJ_BITMAP;
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->topDown = topDown;
  b->dibSection = dibSection;
  // Rows are padded to four bytes. At 24 bits and width 5, (120 + 31) / 32 * 4 gives 16 bytes, of
  // which 15 hold pixels.
  b->rowBytes = ((width * bpp + 31) / 32) * 4;
  // Both factors are widened before they are multiplied, so a large bitmap does not overflow int.
  // The pixels start as zero bytes.
  b->bytes.assign(static_cast<size_t>(b->rowBytes) * static_cast<size_t>(height), 0);
  Register(b);
  return b;
}

Font *DefaultFont() { return static_cast<Font *>(Stocks().objects[SYSTEM_FONT]); }

bool TargetOf(const DC *dc, Target *t) {
  // The caller does not say where it will draw, so the whole surface counts as touched. Code that
  // knows its area takes TargetOfPart and reports through NoteTouched.
  if (dc->surface) dc->touchedAll = true;
  return TargetOfPart(dc, t);
}

// Grows the bounding box of what was drawn on a surface. The edges may come in either order and
// far outside the target; they are cut to box in 64 bits before being narrowed to LONG.
void NoteTouched(const DC *dc, const RECT &box, int64_t l, int64_t t, int64_t r, int64_t b) {
  if (!dc->surface || dc->touchedAll) return;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const RECT part{static_cast<LONG>(std::max<int64_t>(l, box.left)), static_cast<LONG>(std::max<int64_t>(t, box.top)),
                  static_cast<LONG>(std::min<int64_t>(r, box.right)), static_cast<LONG>(std::min<int64_t>(b, box.bottom))};
  if (part.left >= part.right || part.top >= part.bottom) return;
  RECT &u = dc->touched;
  // An empty box means nothing is noted yet and is replaced; joining it would pull in its corner.
  // Otherwise (10,10,20,20) with (30,5,40,15) becomes (10,5,40,20), which may cover pixels nobody
  // drew.
  if (u.left >= u.right || u.top >= u.bottom) {
    u = part;
  } else {
    u = RECT{std::min(u.left, part.left), std::min(u.top, part.top), std::max(u.right, part.right),
             std::max(u.bottom, part.bottom)};
  }
}

// Describes the pixels behind a DC without marking anything as touched, so it also suits plain
// queries. On failure *t is left cleared.
bool TargetOfPart(const DC *dc, Target *t) {
  *t = Target{};
  if (dc->surface) {
    Surface *s = dc->surface;
    // The pixel store must really hold width times height entries, since the drawing code relies
    // on the target's size alone.
    if (s->width <= 0 || s->height <= 0 ||
        s->pixels.size() < static_cast<size_t>(s->width) * static_cast<size_t>(s->height))
      return false;
    t->base = reinterpret_cast<uint8_t *>(s->pixels.data());
    t->stride = static_cast<ptrdiff_t>(s->width) * 4;
    t->bpp = 4;
    t->width = s->width;
    t->height = s->height;
    return true;
  }
  Bitmap *b = dc->st.bitmap;
  if (!b || b->width <= 0 || b->height <= 0 || b->bytes.empty()) return false;
  t->bpp = b->bpp / 8;
  t->width = b->width;
  t->height = b->height;
  if (b->topDown) {
    t->base = b->bytes.data();
    t->stride = b->rowBytes;
  } else {
    // In a bottom-up bitmap the top row is stored last. With rowBytes 16 and height 3 the base is
    // at offset 32 and the stride is -16, so row 2 lands on offset 0 and callers can count rows
    // from the top.
    t->base = b->bytes.data() + static_cast<ptrdiff_t>(b->rowBytes) * (b->height - 1);
    t->stride = -static_cast<ptrdiff_t>(b->rowBytes);
  }
  return true;
}

// The part of the target that may be drawn on, in device pixels. The box is written even when it
// is empty and the result is false.
bool ClipBox(const DC *dc, const Target &t, RECT *box) {
  RECT r{0, 0, t.width, t.height};
  if (dc->st.hasClip) {
    r.left = std::max(r.left, dc->st.clip.left);
    r.top = std::max(r.top, dc->st.clip.top);
    r.right = std::min(r.right, dc->st.clip.right);
    r.bottom = std::min(r.bottom, dc->st.clip.bottom);
  }
  *box = r;
  return r.left < r.right && r.top < r.bottom;
}

uint32_t PenPixel(const DC *dc) {
  const Pen *p = dc->st.pen;
  // The DC_PEN takes its colour from the DC; with no pen the colour is 0.
  return Px(p && p->dcPen ? dc->st.dcPenColor : (p ? p->color : 0));
}

// False means the pixel is to be left as it is: there is no brush, a null brush, or a hatch gap in
// transparent mode.
bool BrushPixel(const DC *dc, const Brush *b, int x, int y, uint32_t *rgb) {
  if (!b || b->style == BS_NULL) return false;
  const COLORREF c = b->dcBrush ? dc->st.dcBrushColor : b->color;
  if (b->style != BS_HATCHED) {
    *rgb = Px(c);
    return true;
  }
  // The pattern repeats every 8 pixels from the target's origin, not from the shape's, so
  // neighbouring fills join up. Pixel (10,2) gives hx = hy = 2 and lies on a forward diagonal;
  // (13,2) gives 5 = 7 - 2 and lies on a backward one.
  const int hx = x & 7, hy = y & 7;
  bool on = false;
  switch (b->hatch) {
    case HS_HORIZONTAL: on = hy == 7; break;
    case HS_VERTICAL: on = hx == 7; break;
    case HS_FDIAGONAL: on = hx == hy; break;
    case HS_BDIAGONAL: on = hx == 7 - hy; break;
    case HS_CROSS: on = hx == 7 || hy == 7; break;
    case HS_DIAGCROSS: on = hx == hy || hx == 7 - hy; break;
    default: on = true;
  }
  if (on) {
    *rgb = Px(c);
    return true;
  }
  // Gaps between the hatch lines show the background colour in opaque mode only.
  if (dc->st.bkMode == OPAQUE) {
    *rgb = Px(dc->st.bkColor);
    return true;
  }
  return false;
}

// Fills x0 up to but not including x1 in row y, cut to box. A negative rop2 means a plain copy
// that ignores the DC's mode.
void FillSpan(const DC *dc, const Target &t, const RECT &box, const Brush *brush, int y, int64_t x0, int64_t x1,
              int rop2) {
  if (y < box.top || y >= box.bottom || !brush || brush->style == BS_NULL) return;
  // Cut in 64 bits first, so far-off coordinates are inside the box before they become int.
  const int a = static_cast<int>(std::max<int64_t>(x0, box.left));
  const int b = static_cast<int>(std::min<int64_t>(x1, box.right));
  if (a >= b) return;
  if (brush->style == BS_SOLID && (rop2 < 0 || rop2 == R2_COPYPEN)) {
    uint32_t rgb = Px(brush->dcBrush ? dc->st.dcBrushColor : brush->color);
    if (t.bpp == 4) {
      auto *row = reinterpret_cast<uint32_t *>(t.At(a, y));
      std::fill(row, row + (b - a), rgb);
      return;
    }
    // Three bytes a pixel: the first pixel written, then the row doubled onto itself.
    uint8_t *row = t.At(a, y);
    const size_t bytes = static_cast<size_t>(b - a) * 3;
    t.Put(a, y, rgb);
    // Five pixels are 15 bytes: done goes 3, 6, 12, 15. n is at most done, so source and
    // destination of the memcpy do not overlap.
    for (size_t done = 3; done < bytes;) {
      const size_t n = std::min(done, bytes - done);
      std::memcpy(row + done, row, n);
      done += n;
    }
    return;
  }
  for (int x = a; x < b; ++x) {
    uint32_t rgb;
    if (!BrushPixel(dc, brush, x, y, &rgb)) continue;
    // The old pixel is read only when a raster operation has to combine with it.
    t.Put(x, y, rop2 < 0 ? rgb : Rop2Apply(rop2, rgb, t.Get(x, y)));
  }
}

void FillRectDevice(const DC *dc, const Target &t, const RECT &box, const Brush *brush, int64_t l, int64_t tp,
                    int64_t r, int64_t b, int rop2) {
  const int y0 = static_cast<int>(std::max<int64_t>(tp, box.top));
  const int y1 = static_cast<int>(std::min<int64_t>(b, box.bottom));
  if (y0 >= y1) return;
  // The first row goes through FillSpan, and the copies below rely on it being complete.
  FillSpan(dc, t, box, brush, y0, l, r, rop2);
  if (brush && brush->style == BS_SOLID && (rop2 < 0 || rop2 == R2_COPYPEN)) {
    // A plain colour: every row is the first one again.
    const int a = static_cast<int>(std::max<int64_t>(l, box.left));
    // The same cut as in FillSpan, so exactly the pixels written in the first row are repeated and
    // those outside the box stay as they were.
    const int e = static_cast<int>(std::min<int64_t>(r, box.right));
    if (a >= e) return;
    const uint8_t *first = t.At(a, y0);
    const size_t bytes = static_cast<size_t>(e - a) * static_cast<size_t>(t.bpp);
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(t.At(a, y), first, bytes);
    return;
  }
  // A hatch changes from row to row, and a raster operation depends on the pixels already there,
  // so these rows cannot be copied from the first.
  for (int y = y0 + 1; y < y1; ++y) FillSpan(dc, t, box, brush, y, l, r, rop2);
}

}  // namespace platform::gdi

using namespace platform::gdi;

// ---- Rectangles ----

BOOL SetRect(RECT *rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT *rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL CopyRect(RECT *dst, const RECT *src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
BOOL InflateRect(RECT *rect, int dx, int dy) {
  if (!rect) return FALSE;
  // Negative amounts shrink the rectangle. Edges may then cross, which IsRectEmpty treats as
  // empty.
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(RECT *rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
BOOL IsRectEmpty(const RECT *rect) { return !rect || rect->left >= rect->right || rect->top >= rect->bottom; }
BOOL IntersectRect(RECT *dst, const RECT *a, const RECT *b) {
  if (!dst || !a || !b) return FALSE;
  // Worked out in a local, so dst may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
BOOL UnionRect(RECT *dst, const RECT *a, const RECT *b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle adds nothing to the union, wherever its corner lies: (0,0,0,0) with
  // (5,5,9,9) gives (5,5,9,9), not (0,0,9,9).
  const bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}
BOOL PtInRect(const RECT *rect, POINT pt) {
  // The right and bottom edges are outside, so a point on the border of two adjoining rectangles
  // belongs to one of them only.
  return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}
BOOL EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- Device contexts ----

namespace platform {

HDC CreateSurfaceDC(Surface *surface) {
  GDI_LOCK;
  if (!surface) return nullptr;
  DC *dc = NewDC(false);
  // Only the pointer is kept, so the surface has to outlive the DC.
  dc->surface = surface;
  return reinterpret_cast<HDC>(dc);
}

HDC CreateDeviceDC(Surface *surface, std::unique_ptr<DeviceExtension> device) {
  GDI_LOCK;
  // CreateSurfaceDC takes the drawing lock again, so the lock must allow nesting within one
  // thread. With a null surface no DC is made and device is destroyed on return.
  HDC hdc = CreateSurfaceDC(surface);
  if (hdc) AsDC(hdc)->device = std::move(device);
  return hdc;
}

DeviceExtension *DeviceOfDC(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  // The DC still owns the extension; the pointer is good only until the DC is deleted.
  return dc ? dc->device.get() : nullptr;
}

// False means the area is not known, and *touched is not written; the caller then has to assume
// the whole surface. True with an empty rectangle means that no part was noted.
bool SurfaceDCTouched(HDC hdc, RECT *touched) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !dc->surface || dc->touchedAll) return false;
  *touched = dc->touched;
  return true;
}

void DeleteSurfaceDC(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  // A memory DC is ignored here; DeleteDC is the call that ends either kind.
  if (dc && !dc->memory) FreeDC(dc);
}

SIZE DCSize(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  Target t;
  // TargetOfPart, because asking for the size must not mark the surface as touched.
  if (!dc || !TargetOfPart(dc, &t)) return SIZE{0, 0};
  return SIZE{t.width, t.height};
}

}  // namespace platform

HDC CreateCompatibleDC(HDC) {
  GDI_LOCK;
  return reinterpret_cast<HDC>(NewDC(true));
}

BOOL DeleteDC(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return FALSE;
  FreeDC(dc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return 0;
  // The copied state shares its objects with the current one, so each gets one more reference. The
  // result is the new depth, counted from 1, which RestoreDC accepts as its level.
  dc->saved.push_back(dc->st);
  RefState(dc->st, true);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // Negative levels count back from the latest: with three saved states -1 becomes 3 and -3
  // becomes 1, while -4 becomes 0 and is refused below.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return FALSE;
  DCState restored = dc->saved[static_cast<size_t>(level - 1)];
  // The restored state's objects become selected; the current ones are let go.
  Object *const oldSlots[] = {dc->st.bitmap, dc->st.pen, dc->st.brush, dc->st.font};
  Object *const newSlots[] = {restored.bitmap, restored.pen, restored.brush, restored.font};
  // The new objects are taken before the old ones are let go, so one that is in both states does
  // not drop to zero in between.
  for (Object *o : newSlots)
    if (o) {
      ++o->selected;
      AddRef(o);
    }
  for (Object *o : oldSlots)
    if (o) {
      --o->selected;
      Release(o);
    }
  // The restored level and those saved after it are used up. Their references go last, when the
  // current state already holds its own.
  for (int i = n - 1; i >= level - 1; --i) RefState(dc->saved[static_cast<size_t>(i)], false);
  dc->saved.resize(static_cast<size_t>(level - 1));
  dc->st = restored;
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  GDI_LOCK;
  if (DC *dc = AsDC(hdc); dc && dc->device) {
    // A negative value means the device has no answer for this index, and the defaults below
    // apply. Those that need no target are also given for a null or unknown DC.
    const int value = dc->device->DeviceCaps(index);
    if (value >= 0) return value;
  }
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES:
    case VERTRES: {
      DC *dc = AsDC(hdc);
      Target t;
      if (!dc || !TargetOfPart(dc, &t)) return 0;
      return index == HORZRES ? t.width : t.height;
    }
    default: return 0;
  }
}

BOOL GdiFlush() { return TRUE; }

// ---- Objects ----

HGDIOBJ GetStockObject(int object) {
  if (object < 0 || object >= 20) return nullptr;
  // The stock objects never change once made, so only their making needs the lock.
  static std::atomic<Stock *> made{nullptr};
  // The acquire pairs with the release below: a thread that sees the pointer also sees the
  // finished objects. Threads that race to the first call meet at the lock and get the same Stock.
  Stock *stock = made.load(std::memory_order_acquire);
  if (!stock) {
    GDI_LOCK;
    stock = &Stocks();
    made.store(stock, std::memory_order_release);
  }
  return stock->objects[object];
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  // Kind 0, because the object's own kind decides which slot it goes into.
  Object *o = Find(handle, 0);
  if (!dc || !o) return nullptr;
  switch (o->kind) {
    case OBJ_PEN: return SelectInto(dc->st.pen, o);
    case OBJ_BRUSH: return SelectInto(dc->st.brush, o);
    case OBJ_FONT: return SelectInto(dc->st.font, o);
    case OBJ_BITMAP: {
      // Only a memory DC takes a bitmap; a surface DC draws on its surface.
      if (!dc->memory) return nullptr;
      auto *b = static_cast<Bitmap *>(o);
      // A bitmap can be selected into one memory DC at a time.
      if (b->selected > 0 && dc->st.bitmap != b && b != dc->defaultBitmap) return nullptr;
      Object *old = dc->st.bitmap;
      Object *slot = old;
      Select(slot, o);
      dc->st.bitmap = static_cast<Bitmap *>(slot);
      return old;
    }
    case OBJ_REGION: {
      auto *r = static_cast<Region *>(o);
      // The region's rectangle is copied into the DC and the region is not held, so it may be
      // deleted afterwards. The value returned is the region code, not a previous object.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, reinterpret_cast<HRGN>(r))));
    }
    default: return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ handle) {
  GDI_LOCK;
  Object *o = Find(handle, 0);
  if (!o) return FALSE;
  // Success without effect, so callers may delete a stock object or a system colour brush and its
  // handle stays good.
  if (o->stock) return TRUE;
  // Refused while a DC has it selected; the caller has to select something else first.
  if (o->selected > 0) return FALSE;
  // The handle ends now, but the memory stays for as long as a saved DC state still refers to it.
  o->alive = false;
  LiveObjects().erase(o);
  Release(o);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ handle) {
  GDI_LOCK;
  if (DC *dc = AsDC(static_cast<HDC>(handle))) return dc->memory ? OBJ_MEMDC : OBJ_DC;
  Object *o = Find(handle, 0);
  return o ? static_cast<DWORD>(o->kind) : 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->st.bitmap;
    default: return nullptr;
  }
}

int GetObject(HGDIOBJ handle, int size, LPVOID buffer) {
  GDI_LOCK;
  Object *o = Find(handle, 0);
  if (!o) return 0;
  // A null buffer asks for the size needed. A buffer that is too small gets nothing and 0 is
  // returned, so no structure is filled halfway.
  auto copyOut = [&](const void *src, int need) -> int {
    if (!buffer) return need;
    if (size < need) return 0;
    std::memcpy(buffer, src, static_cast<size_t>(need));
    return need;
  };
  switch (o->kind) {
    case OBJ_BITMAP: {
      auto *b = static_cast<Bitmap *>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->width;
      bm.bmHeight = b->height;
      bm.bmWidthBytes = b->rowBytes;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bpp);
      // The pixel address is given out for a DIB section only. It points into the bitmap's own
      // storage and ends with it.
      bm.bmBits = b->dibSection ? b->bytes.data() : nullptr;
      return copyOut(&bm, static_cast<int>(sizeof bm));
    }
    case OBJ_PEN: {
      auto *p = static_cast<Pen *>(o);
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return copyOut(&lp, static_cast<int>(sizeof lp));
    }
    case OBJ_BRUSH: {
      auto *b = static_cast<Brush *>(o);
      LOGBRUSH lb{static_cast<UINT>(b->style), b->color, static_cast<ULONG_PTR>(b->hatch)};
      return copyOut(&lb, static_cast<int>(sizeof lb));
    }
    case OBJ_FONT: {
      auto *f = static_cast<Font *>(o);
      return copyOut(&f->lf, static_cast<int>(sizeof f->lf));
    }
    default: return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  GDI_LOCK;
  auto *p = new Pen;
  p->kind = OBJ_PEN;
  p->style = style & PS_STYLE_MASK;
  // Styles past PS_INSIDEFRAME are drawn as solid instead of being refused.
  if (p->style > PS_INSIDEFRAME) p->style = PS_SOLID;
  p->width = width < 1 ? 1 : width;
  // Colours are cut to their low 24 bits, here and in the brushes, so flag bits in the top byte do
  // not get through.
  p->color = color & 0xFFFFFFu;
  Register(p);
  return reinterpret_cast<HPEN>(p);
}

HPEN CreatePenIndirect(const LOGPEN *lp) {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  GDI_LOCK;
  auto *b = new Brush;
  b->kind = OBJ_BRUSH;
  b->color = color & 0xFFFFFFu;
  Register(b);
  return reinterpret_cast<HBRUSH>(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  GDI_LOCK;
  // Unlike an unknown pen style, an unknown hatch is refused.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto *b = new Brush;
  b->kind = OBJ_BRUSH;
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0xFFFFFFu;
  Register(b);
  return reinterpret_cast<HBRUSH>(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH *lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    // The shared stock brush, not a new one; a later DeleteObject leaves it alone.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    default: return nullptr;
  }
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcBrushColor;
  // Shows only while DC_BRUSH is selected or used for a fill; other brushes keep their own colour.
  dc->st.dcBrushColor = color & 0xFFFFFFu;
  return old;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcPenColor;
  dc->st.dcPenColor = color & 0xFFFFFFu;
  return old;
}

// ---- System colours (the classic Windows scheme) ----

DWORD GetSysColor(int index) {
  // Fixed values, so no lock is needed. An unknown index gives 0, the same as black.
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(212, 208, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION: return RGB(10, 36, 106);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(212, 208, 200);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(212, 208, 200);
    case COLOR_INACTIVEBORDER: return RGB(212, 208, 200);
    case COLOR_APPWORKSPACE: return RGB(128, 128, 128);
    case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(212, 208, 200);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(212, 208, 200);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    case COLOR_HOTLIGHT: return RGB(0, 0, 128);
    case COLOR_GRADIENTACTIVECAPTION: return RGB(166, 202, 240);
    case COLOR_GRADIENTINACTIVECAPTION: return RGB(192, 192, 192);
    case COLOR_MENUHILIGHT: return RGB(49, 106, 197);
    case COLOR_MENUBAR: return RGB(212, 208, 200);
    default: return 0;
  }
}

HBRUSH GetSysColorBrush(int index) {
  GDI_LOCK;
  // Made on first request and then shared, one for each index from 0 to 30.
  static HBRUSH brushes[31] = {};
  if (index < 0 || index > 30) return nullptr;
  if (!brushes[index]) {
    HBRUSH b = CreateSolidBrush(GetSysColor(index));
    // Marked as stock so that a caller's DeleteObject cannot end the handle kept in the table.
    AsBrush(b)->stock = true;
    brushes[index] = b;
  }
  return brushes[index];
}

// ---- Attributes ----

#define DC_ATTR(Type, SetName, GetName, field, bad)      \
  Type SetName(HDC hdc, Type value) {                    \
    GDI_LOCK;                                            \
    DC *dc = AsDC(hdc);                                  \
    if (!dc) return bad;                                 \
    Type old = static_cast<Type>(dc->st.field);          \
    dc->st.field = value;                                \
    return old;                                          \
  }                                                      \
  Type GetName(HDC hdc) {                                \
    GDI_LOCK;                                            \
    DC *dc = AsDC(hdc);                                  \
    return dc ? static_cast<Type>(dc->st.field) : bad;   \
  }

// Each use makes a setter that returns the previous value and a getter; both give the last
// argument for an unknown DC. The value is stored unchecked, while the mode setters below refuse
// what is out of range.
DC_ATTR(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID)
DC_ATTR(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID)
DC_ATTR(UINT, SetTextAlign, GetTextAlign, textAlign, 0xFFFFFFFFu)
#undef DC_ATTR

int SetBkMode(HDC hdc, int mode) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  // 0 is not a valid mode and so marks failure; the current mode then stays.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int mode) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->st.rop2;
  dc->st.rop2 = mode;
  return old;
}
int GetROP2(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  return dc ? dc->st.rop2 : 0;
}
int SetPolyFillMode(HDC hdc, int mode) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->st.polyFillMode;
  dc->st.polyFillMode = mode;
  return old;
}
int SetStretchBltMode(HDC hdc, int mode) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}

// ---- Coordinates ----

namespace {
// Shared by the viewport and window origins; field names the member of the DC state to change.
BOOL SetOrigin(HDC hdc, POINT DCState::*field, int x, int y, POINT *previous, bool offset) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return FALSE;
  POINT &p = dc->st.*field;
  // Read out before the change, so the caller can put the old origin back later.
  if (previous) *previous = p;
  if (offset) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}
}  // namespace

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT *previous) {
  return SetOrigin(dc, &DCState::viewportOrg, x, y, previous, false);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT *previous) {
  return SetOrigin(dc, &DCState::viewportOrg, dx, dy, previous, true);
}
BOOL GetViewportOrgEx(HDC hdc, POINT *origin) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !origin) return FALSE;
  *origin = dc->st.viewportOrg;
  return TRUE;
}
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT *previous) {
  return SetOrigin(dc, &DCState::windowOrg, x, y, previous, false);
}
BOOL GetWindowOrgEx(HDC hdc, POINT *origin) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !origin) return FALSE;
  *origin = dc->st.windowOrg;
  return TRUE;
}

// ---- Regions and clipping ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  GDI_LOCK;
  auto *r = new Region;
  r->kind = OBJ_REGION;
  // The edges are put in order, so a region's rectangle is never inverted, and the comparisons in
  // CombineRgn can count on that.
  r->rc = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  Register(r);
  return reinterpret_cast<HRGN>(r);
}

HRGN CreateRectRgnIndirect(const RECT *rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  GDI_LOCK;
  Region *r = AsRegion(region);
  if (!r) return FALSE;
  r->rc = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return TRUE;
}

int GetRgnBox(HRGN region, RECT *rect) {
  GDI_LOCK;
  Region *r = AsRegion(region);
  if (!r || !rect) return ERROR;
  if (IsRectEmpty(&r->rc)) {
    *rect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  *rect = r->rc;
  return SIMPLEREGION;
}

// A region is a single rectangle, so only results with that shape can be stored. Anything else,
// including modes other than copy, and and or, gives ERROR and leaves dst unchanged.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  GDI_LOCK;
  Region *d = AsRegion(dst), *ra = AsRegion(a), *rb = AsRegion(b);
  if (!d || !ra) return ERROR;
  // Collected apart from dst, which may be the same region as a or b.
  RECT out{0, 0, 0, 0};
  if (mode == RGN_COPY) {
    out = ra->rc;
  } else {
    if (!rb) return ERROR;
    if (mode == RGN_AND) {
      IntersectRect(&out, &ra->rc, &rb->rc);
    } else if (mode == RGN_OR) {
      RECT u;
      UnionRect(&u, &ra->rc, &rb->rc);
      // Only when the union is itself a rectangle (one contains the other, or they line up).
      const bool ea = IsRectEmpty(&ra->rc), eb = IsRectEmpty(&rb->rc);
      RECT i;
      // (0,0,10,10) and (10,0,20,10) share their rows and touch, so (0,0,20,10) is exact. With
      // (20,0,30,10) as the second there is a gap that the bounding box would fill, so the result
      // is ERROR.
      bool rectUnion = ea || eb || EqualRect(&u, &ra->rc) || EqualRect(&u, &rb->rc) ||
                       (ra->rc.top == rb->rc.top && ra->rc.bottom == rb->rc.bottom &&
                        (IntersectRect(&i, &ra->rc, &rb->rc) || ra->rc.right == rb->rc.left ||
                         rb->rc.right == ra->rc.left)) ||
                       (ra->rc.left == rb->rc.left && ra->rc.right == rb->rc.right &&
                        (IntersectRect(&i, &ra->rc, &rb->rc) || ra->rc.bottom == rb->rc.top ||
                         rb->rc.bottom == ra->rc.top));
      if (!rectUnion) return ERROR;
      out = u;
    } else {
      return ERROR;
    }
  }
  if (IsRectEmpty(&out)) out = RECT{0, 0, 0, 0};
  d->rc = out;
  return IsRectEmpty(&out) ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC hdc, HRGN region) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return ERROR;
  if (!region) {
    // A null region removes the clip, and the whole target can be drawn on again.
    dc->st.hasClip = false;
    return SIMPLEREGION;
  }
  Region *r = AsRegion(region);
  if (!r) return ERROR;
  dc->st.hasClip = true;
  // Taken as device pixels without applying the origins, unlike the logical coordinates of
  // IntersectClipRect.
  dc->st.clip = r->rc;
  return IsRectEmpty(&r->rc) ? NULLREGION : SIMPLEREGION;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return ERROR;
  // Held to half the int range, so widths and heights computed from these edges still fit in 32
  // bits.
  auto clampI = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  RECT r{clampI(DevX(dc, left)), clampI(DevY(dc, top)), clampI(DevX(dc, right)), clampI(DevY(dc, bottom))};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (dc->st.hasClip) {
    RECT o;
    IntersectRect(&o, &dc->st.clip, &r);
    r = o;
  } else {
    // Without a clip the whole target is the starting area. With no target either, the rectangle
    // is taken as it stands.
    Target t;
    if (TargetOfPart(dc, &t)) {
      RECT all{0, 0, t.width, t.height}, o;
      IntersectRect(&o, &all, &r);
      r = o;
    }
  }
  // Set even when nothing is left: an empty clip blocks all drawing, whereas no clip would allow
  // it everywhere.
  dc->st.hasClip = true;
  dc->st.clip = r;
  return IsRectEmpty(&r) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC hdc, RECT *rect) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !rect) return ERROR;
  Target t;
  RECT box{0, 0, 0, 0};
  if (TargetOfPart(dc, &t)) {
    ClipBox(dc, t, &box);
  } else if (dc->st.hasClip) {
    // Without a target there is nothing to cut against, so the clip alone is reported.
    box = dc->st.clip;
  }
  if (IsRectEmpty(&box)) {
    *rect = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  // Back from device to logical coordinates. With viewport origin 10 and window origin 4, ox is 6,
  // so device column 6 is reported as 0.
  const LONG ox = dc->st.viewportOrg.x - dc->st.windowOrg.x, oy = dc->st.viewportOrg.y - dc->st.windowOrg.y;
  *rect = RECT{box.left - ox, box.top - oy, box.right - ox, box.bottom - oy};
  return SIMPLEREGION;
}
