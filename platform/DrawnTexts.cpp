// The record of drawn texts: per drawing surface, kept by the drawing layer while a test
// asks for it, read per window, device context, bitmap or surface.
#include "platform/DrawnTexts.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "platform/FontInternal.h"
#include "platform/GdiInternal.h"
#include "platform/WindowInternal.h"

namespace platform::gdi {

// Relaxed order is enough because the flag protects no data; the records themselves are guarded by
// the drawing lock.
std::atomic<bool> g_recordTexts{false};

namespace {

using Records = std::unordered_map<const void *, std::vector<DrawnText>>;

// Keyed by the address of the surface or bitmap. The functions in platform::gdi take no lock
// themselves, so their callers must hold the drawing lock.
Records &Texts() {
  static Records *r = new Records;  // lives for the whole run
  return *r;
}

bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

// Shared edges count as inside, so a paint of exactly the same rectangle covers the text.
bool Inside(const RECT &inner, const RECT &outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

// Drops the entries of a record that a paint of area covers.
void DropCovered(std::vector<DrawnText> &list, const RECT &area) {
  if (Empty(area)) return;
  list.erase(std::remove_if(list.begin(), list.end(), [&area](const DrawnText &t) { return Inside(t.visible, area); }),
             list.end());
}

RECT ToRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  // Clamping to half the 32-bit range keeps widths representable: the widest is 1073741823 +
  // 1073741824 = 2147483647, which still fits.
  auto c = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
  return RECT{c(l), c(t), c(r), c(b)};
}

}  // namespace

const void *TextKey(const DC *dc) {
  return dc->surface ? static_cast<const void *>(dc->surface) : static_cast<const void *>(dc->st.bitmap);
}

void NoteText(const DC *dc, const RECT &box, const char *text, int length, int64_t left, int64_t top, int64_t width,
              int cellHeight) {
  const RECT rect = ToRect(left, top, left + width, top + cellHeight);
  const RECT visible = Intersect(rect, box);
  if (Empty(visible) || length <= 0) return;
  std::vector<DrawnText> &list = Texts()[TextKey(dc)];
  // Drawing a text again over its old place replaces the old entry instead of adding a second one.
  DropCovered(list, visible);
  DrawnText t;
  t.text.assign(text, static_cast<size_t>(length));
  t.rect = rect;
  t.visible = visible;
  const Font *f = dc->st.font ? dc->st.font : DefaultFont();
  t.face = f->lf.lfFaceName;
  t.height = f->lf.lfHeight;
  t.cellHeight = cellHeight;
  t.weight = f->lf.lfWeight;
  t.italic = f->lf.lfItalic != 0;
  t.underline = f->lf.lfUnderline != 0;
  t.color = dc->st.textColor;
  list.push_back(std::move(t));
}

void NotePaint(const DC *dc, const RECT &box, int64_t l, int64_t t, int64_t r, int64_t b) {
  // Uses find rather than the index operator, so painting a surface that holds no texts creates no
  // record for it.
  auto it = Texts().find(TextKey(dc));
  if (it == Texts().end()) return;
  DropCovered(it->second, Intersect(ToRect(l, t, r, b), box));
}

void NoteBlit(const DC *dst, const RECT &box, int64_t x, int64_t y, int64_t w, int64_t h, bool coversDest, const DC *src,
              int64_t sx, int64_t sy, int64_t sw, int64_t sh, bool mirrorX, bool mirrorY) {
  const RECT area = Intersect(ToRect(x, y, x + w, y + h), box);
  // Moved entries are gathered here before the destination's list is touched. Source and
  // destination may be the same surface, as in scrolling, and dropping first would lose texts that
  // are still to be copied.
  std::vector<DrawnText> carried;
  if (src && sw > 0 && sh > 0 && !Empty(area)) {
    auto it = Texts().find(TextKey(src));
    if (it != Texts().end()) {
      const RECT from = ToRect(sx, sy, sx + sw, sy + sh);
      // Source x to destination x, and the same down the page.
      auto mapX = [&](int64_t v) { return mirrorX ? x + w - (v - sx) * w / sw : x + (v - sx) * w / sw; };
      // Multiplies before dividing to keep the scale exact up to the last step. With y 0, h 50, sy
      // 0 and sh 100, source row 20 lands on 10, or on 50 - 10 = 40 when mirrored.
      auto mapY = [&](int64_t v) { return mirrorY ? y + h - (v - sy) * h / sh : y + (v - sy) * h / sh; };
      auto map = [&](const RECT &r) {
        int64_t l = mapX(r.left), rr = mapX(r.right), t = mapY(r.top), b = mapY(r.bottom);
        // Mirroring swaps the edges; without reordering, the rectangle would count as empty and
        // the text would be lost.
        if (l > rr) std::swap(l, rr);
        if (t > b) std::swap(t, b);
        return ToRect(l, t, rr, b);
      };
      for (const DrawnText &t : it->second) {
        const RECT part = Intersect(t.visible, from);
        if (Empty(part)) continue;
        DrawnText moved = t;
        // The box is mapped whole and only the visible part is cut, so rect may reach beyond the
        // copied area.
        moved.rect = map(t.rect);
        moved.visible = Intersect(map(part), area);
        if (Empty(moved.visible)) continue;
        carried.push_back(std::move(moved));
      }
    }
  }
  if (!coversDest && carried.empty()) return;
  std::vector<DrawnText> &list = Texts()[TextKey(dst)];
  // Old entries must go before the carried ones are added, or this would drop those as well.
  if (coversDest) DropCovered(list, area);
  for (DrawnText &t : carried) {
    // Even when the blit as a whole leaves the destination's pixels showing, a carried text
    // replaces the entries it covers.
    DropCovered(list, t.visible);
    list.push_back(std::move(t));
  }
}

// Needed when a surface goes away: a new one allocated at the same address would otherwise inherit
// its texts.
void ForgetTarget(const void *key) {
  if (!Texts().empty()) Texts().erase(key);
}

std::vector<DrawnText> TextsOf(const void *key) {
  auto it = Texts().find(key);
  return it == Texts().end() ? std::vector<DrawnText>{} : it->second;
}

}  // namespace platform::gdi

namespace platform {

using namespace platform::gdi;

void RecordDrawnTexts(bool on) {
  GDI_LOCK;
  Texts().clear();
  g_recordTexts.store(on, std::memory_order_relaxed);
}

bool RecordingDrawnTexts() { return g_recordTexts.load(std::memory_order_relaxed); }

void ForgetDrawnTexts(const void *surface) {
  GDI_LOCK;
  ForgetTarget(surface);
}

std::vector<DrawnText> DrawnTexts(HDC hdc) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  return dc ? TextsOf(TextKey(dc)) : std::vector<DrawnText>{};
}

std::vector<DrawnText> DrawnTexts(HBITMAP bitmap) {
  GDI_LOCK;
  Bitmap *b = AsBitmap(bitmap);
  return b ? TextsOf(b) : std::vector<DrawnText>{};
}

std::vector<DrawnText> DrawnTexts(const Surface *surface) {
  GDI_LOCK;
  return surface ? TextsOf(surface) : std::vector<DrawnText>{};
}

// The result points into the caller's list, so keep that list alive and unchanged while using it;
// a list passed as a temporary is gone after the statement.
const DrawnText *FindDrawnText(const std::vector<DrawnText> &texts, const std::string &text) {
  for (const DrawnText &t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

namespace {

struct Layer {
  RECT area;  // the window's whole rectangle, in the asked window's client coordinates
  std::vector<DrawnText> texts;
};

// Collects w's texts and, below them, its visible children's, in painting order (a window
// before its children, children bottom to top). WinLock and the drawing lock held.
void Collect(const win::Window *w, int dx, int dy, const RECT &clip, bool children, std::vector<Layer> *out) {
  Layer layer;
  // dx, dy is the client origin, and taking off the insets gives the window's outer corner. With
  // dx 10, a left inset of 2 and a width of 50, the area runs from 8 to 58.
  layer.area = RECT{dx - w->insets.left, dy - w->insets.top, dx - w->insets.left + (w->rect.right - w->rect.left),
                    dy - w->insets.top + (w->rect.bottom - w->rect.top)};
  RECT client = Intersect(RECT{dx, dy, dx + win::ClientWidth(w), dy + win::ClientHeight(w)}, clip);
  if (w->client) {
    for (DrawnText t : TextsOf(w->client.get())) {
      OffsetRect(&t.rect, dx, dy);
      OffsetRect(&t.visible, dx, dy);
      t.visible = Intersect(t.visible, client);
      if (Empty(t.visible)) continue;
      t.window = w->hwnd;
      layer.texts.push_back(std::move(t));
    }
  }
  // Added even without texts, since its area can still hide texts of earlier layers, and added
  // before the children so that a later index means painted later.
  out->push_back(std::move(layer));
  if (!children) return;
  // The list holds the topmost child first, so walking it backwards gives painting order.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    const win::Window *c = win::Find(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    // The child's rectangle is relative to this window's client area; adding its insets gives the
    // child's own client origin. Passing client as the clip cuts descendants to every ancestor.
    Collect(c, dx + c->rect.left + c->insets.left, dy + c->rect.top + c->insets.top, client, true, out);
  }
}

}  // namespace

std::vector<DrawnText> DrawnTexts(HWND hwnd, bool withChildren) {
  std::vector<Layer> layers;
  {
    // The window lock is taken first and the drawing lock inside it; other code that needs both
    // must keep this order to avoid a deadlock. Both are released before the filtering below,
    // which works on copies.
    win::Lock lk(win::WinLock());
    const win::Window *w = win::Find(hwnd);
    if (!w) return {};
    GDI_LOCK;
    Collect(w, 0, 0, RECT{0, 0, win::ClientWidth(w), win::ClientHeight(w)}, withChildren, &layers);
  }
  std::vector<DrawnText> all;
  for (size_t i = 0; i < layers.size(); ++i) {
    for (DrawnText &t : layers[i].texts) {
      bool hidden = false;
      // A text is left out only when one later window covers its whole visible part; two windows
      // hiding half each leave it in.
      for (size_t j = i + 1; j < layers.size() && !hidden; ++j) hidden = Inside(t.visible, layers[j].area);
      if (!hidden) all.push_back(std::move(t));
    }
  }
  return all;
}

}  // namespace platform
