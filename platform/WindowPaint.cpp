// Painting: update regions (kept as one bounding rectangle per window), WM_PAINT and
// WM_ERASEBKGND, device contexts on the windows' back bitmaps, composing a window with its
// children, and handing changed top-level windows to the screen backend.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/ScreenBackend.h"
#include "platform/WindowInternal.h"

namespace platform::win {

namespace {

struct DcInfo {
  HWND hwnd;
  std::shared_ptr<Surface> surface;
  RECT part{0, 0, 0, 0};  // a paint DC's invalid part (client coordinates); empty: all of it
};

struct PaintGlobals {
  std::map<HDC, DcInfo> dcs;
  // The changed part of each top-level window, in the coordinates of its picture.
  std::map<HWND, RECT> dirty;
  // The last picture composed of each top-level window shown: composing into the same
  // memory again costs no fresh pages.
  std::map<HWND, Surface> pictures;
  // The windows whose picture the screen was given as it is now, and the screen given it:
  // their next present may say which part changed.
  std::map<HWND, const ScreenBackend *> shownAsIs;
  std::mutex presenting;  // guards pictures; held while presenting
  // The picture of the last screen DC released, kept for the next: taking the screen's
  // picture again costs no fresh pages.
  std::shared_ptr<Surface> spareShot;
};

PaintGlobals &P() {
  static PaintGlobals *p = new PaintGlobals;
  return *p;
}

bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Intersect(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (Empty(r)) r = RECT{0, 0, 0, 0};
  return r;
}

RECT Union(const RECT &a, const RECT &b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool HasInsets(const Window *w) { return w->insets.left || w->insets.top || w->insets.right || w->insets.bottom; }

// Gives the surface the size w x h, keeping the top-left keepW x keepH of its pixels and
// filling the rest white. Storage that holds the new size is reused, the kept rows moved in
// place: a window's bitmap that shrinks and grows again costs no fresh pages.
void ResizeKeep(Surface *s, int w, int h, int keepW, int keepH) {
  constexpr uint32_t kWhite = 0x00FFFFFF;
  w = std::max(0, w);
  h = std::max(0, h);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  const int ow = s->width;
  if (s->pixels.size() != static_cast<size_t>(ow) * static_cast<size_t>(s->height)) keepW = keepH = 0;
  keepW = std::clamp(keepW, 0, std::min(w, ow));
  keepH = std::clamp(keepH, 0, std::min(h, s->height));
  if (keepW == 0) keepH = 0;
  if (ow == w && s->height == h && keepW == w && keepH == h) return;
  if (n > s->pixels.capacity()) {
    std::vector<uint32_t> px(n, kWhite);
    for (int y = 0; y < keepH; ++y)
      std::copy_n(s->pixels.begin() + static_cast<ptrdiff_t>(y) * ow, keepW, px.begin() + static_cast<ptrdiff_t>(y) * w);
    s->pixels.swap(px);
  } else {
    if (n > s->pixels.size()) s->pixels.resize(n);  // within the capacity: the storage stays
    uint32_t *p = s->pixels.data();
    // A row moves to y * w from y * ow: narrower rows move first from the top, wider ones
    // from the bottom, so no row is overwritten before it has moved.
    auto keepRow = [&](int y) {
      std::memmove(p + static_cast<size_t>(y) * w, p + static_cast<size_t>(y) * ow, sizeof(uint32_t) * keepW);
      std::fill(p + static_cast<size_t>(y) * w + keepW, p + static_cast<size_t>(y + 1) * w, kWhite);
    };
    if (w <= ow) {
      for (int y = 0; y < keepH; ++y) keepRow(y);
    } else {
      for (int y = keepH - 1; y >= 0; --y) keepRow(y);
    }
    std::fill(p + static_cast<size_t>(keepH) * w, p + n, kWhite);
    s->pixels.resize(n);
  }
  s->width = w;
  s->height = h;
}

// The surface takes the size w x h at its next use; what it keeps then is the part that every
// size given since its last use keeps.
void NoteSize(SurfaceSize *size, const Surface *s, int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (!size->pending) {
    if (s && s->width == w && s->height == h) return;
    size->keepWidth = s ? s->width : 0;
    size->keepHeight = s ? s->height : 0;
  }
  size->keepWidth = std::min(size->keepWidth, w);
  size->keepHeight = std::min(size->keepHeight, h);
  size->width = w;
  size->height = h;
  size->pending = true;
}

void ApplySize(std::shared_ptr<Surface> *s, SurfaceSize *size) {
  if (!size->pending) return;
  if (!*s) *s = NewWindowSurface();
  ResizeKeep(s->get(), size->width, size->height, size->keepWidth, size->keepHeight);
  size->pending = false;
}

void NoteSizes(Window *w) {
  NoteSize(&w->clientSize, w->client.get(), ClientWidth(w), ClientHeight(w));
  if (HasInsets(w) || w->frame || w->frameSize.pending)
    NoteSize(&w->frameSize, w->frame.get(), w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
}

// children: the child windows under r are invalidated too; allLevels: theirs as well, down
// to the last level, whatever their WS_CLIPCHILDREN (RDW_ALLCHILDREN).
void InvalidateLocked(Window *w, RECT r, bool erase, bool children, bool allLevels = false) {
  RECT client{0, 0, ClientWidth(w), ClientHeight(w)};
  r = Intersect(r, client);
  if (Empty(r)) return;
  bool hadRegion = w->needsPaint && !Empty(w->update);
  w->update = hadRegion ? Union(w->update, r) : r;
  w->erase = w->erase || erase;
  w->invalidateSerial++;
  SetNeedsPaint(w, true);
  if (!children) return;
  for (HWND c : w->children) {
    Window *cw = Find(c);
    if (!cw) continue;
    RECT i = Intersect(r, cw->rect);
    if (Empty(i)) continue;
    if (HasInsets(cw)) cw->frameDirty = true;
    const int dx = cw->rect.left + cw->insets.left, dy = cw->rect.top + cw->insets.top;
    RECT ci{i.left - dx, i.top - dy, i.right - dx, i.bottom - dy};
    InvalidateLocked(cw, ci, erase, allLevels || !(cw->style & WS_CLIPCHILDREN), allLevels);
  }
}

void ValidateLocked(Window *w, const RECT *r, bool children) {
  if (!r) {
    w->update = RECT{0, 0, 0, 0};
    w->erase = false;
  } else if (w->needsPaint && !Empty(w->update)) {
    RECT u = w->update;
    if (r->left <= u.left && r->right >= u.right) {
      if (r->top <= u.top) u.top = std::max(u.top, r->bottom);
      if (r->bottom >= u.bottom) u.bottom = std::min(u.bottom, r->top);
    }
    if (r->top <= u.top && r->bottom >= u.bottom) {
      if (r->left <= u.left) u.left = std::max(u.left, r->right);
      if (r->right >= u.right) u.right = std::min(u.right, r->left);
    }
    w->update = Empty(u) ? RECT{0, 0, 0, 0} : u;
    if (Empty(u)) w->erase = false;
  }
  SetNeedsPaint(w, w->internalPaint || !Empty(w->update));
  if (!children) return;
  for (HWND c : w->children) {
    Window *cw = Find(c);
    if (!cw) continue;
    if (!r) {
      ValidateLocked(cw, nullptr, !(cw->style & WS_CLIPCHILDREN));
    } else {
      const int dx = cw->rect.left + cw->insets.left, dy = cw->rect.top + cw->insets.top;
      RECT cr{r->left - dx, r->top - dy, r->right - dx, r->bottom - dy};
      ValidateLocked(cw, &cr, !(cw->style & WS_CLIPCHILDREN));
    }
  }
}

HDC MakeDC(HWND hwnd, const std::shared_ptr<Surface> &surface) {
  HDC dc = platform::CreateSurfaceDC(surface.get());
  if (dc) P().dcs[dc] = DcInfo{hwnd, surface};
  return dc;
}


void Blit(Surface *dst, const Surface &src, int dx, int dy, const RECT &clip) {
  RECT r = Intersect(RECT{dx, dy, dx + src.width, dy + src.height}, clip);
  r = Intersect(r, RECT{0, 0, dst->width, dst->height});
  if (Empty(r)) return;
  for (int y = r.top; y < r.bottom; ++y) {
    const uint32_t *s = src.pixels.data() + static_cast<size_t>(y - dy) * src.width + (r.left - dx);
    std::copy_n(s, r.right - r.left, dst->pixels.begin() + static_cast<ptrdiff_t>(y) * dst->width + r.left);
  }
}

void ComposeLocked(Window *w, Surface *out, int ox, int oy, const RECT &clip) {
  const int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  RECT wclip = Intersect(clip, RECT{ox, oy, ox + W, oy + H});
  if (Empty(wclip)) return;
  SyncSurfaces(w);
  if (w->frame && HasInsets(w)) Blit(out, *w->frame, ox, oy, wclip);
  const int cx = ox + w->insets.left, cy = oy + w->insets.top;
  RECT cclip = Intersect(wclip, RECT{cx, cy, cx + ClientWidth(w), cy + ClientHeight(w)});
  if (Empty(cclip)) return;
  if (w->client) Blit(out, *w->client, cx, cy, cclip);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window *c = Find(*it);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    ComposeLocked(c, out, cx + c->rect.left, cy + c->rect.top, cclip);
  }
}

// The screen as the headless layer sees it: the desktop colour under the visible top-level
// windows, composed from the bottom of the z-order up. WinLock held.
void ComposeScreenLocked(Surface *out, SIZE size) {
  out->Resize(size.cx, size.cy, platform::PixelFromColor(GetSysColor(COLOR_DESKTOP)));
  const RECT screen{0, 0, size.cx, size.cy};
  const std::vector<HWND> &tops = TopLevels();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window *w = Find(*it);
    if (!w || !(w->style & WS_VISIBLE) || w->minimized || w->messageOnly) continue;
    ComposeLocked(w, out, w->rect.left, w->rect.top, screen);
  }
}

// Sends WM_PAINT now to a window that needs it (and, when children is set, to its
// children afterwards).
void PaintNow(HWND hwnd, bool children) {
  bool need = false, frame = false;
  uint64_t serial = 0;
  std::vector<HWND> kids;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || !VisibleChain(w)) return;
    need = w->needsPaint;
    frame = w->frameDirty && HasInsets(w);
    serial = w->invalidateSerial;
    if (children) kids = w->children;
  }
  if (need) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (w && w->needsPaint && w->invalidateSerial == serial) {  // the procedure did not validate
      w->internalPaint = false;
      ValidateLocked(w, nullptr, false);
    }
  } else if (frame) {
    {
      Lock lk(WinLock());
      if (Window *w = Find(hwnd)) w->frameDirty = false;
    }
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
  }
  for (HWND c : kids) {
    bool clip;
    {
      Lock lk(WinLock());
      Window *cw = Find(c);
      clip = cw && (cw->style & WS_CLIPCHILDREN);
    }
    PaintNow(c, !clip);
  }
}

}  // namespace

std::shared_ptr<Surface> NewWindowSurface() {
  auto s = std::make_shared<Surface>();
  platform::ForgetDrawnTexts(s.get());  // a surface at the address of one gone starts clean
  return s;
}

void SetNeedsPaint(Window *w, bool needs) {
  if (w->needsPaint == needs) return;
  w->needsPaint = needs;
  if (w->queue) {
    w->queue->paintCount += needs ? 1 : -1;
    if (needs) {
      w->queue->needPaint.insert(w->hwnd);
      w->queue->paintable.insert(w->hwnd);
    } else {
      w->queue->needPaint.erase(w->hwnd);
      w->queue->paintable.erase(w->hwnd);
    }
    if (needs) w->queue->Wake();
  }
}

void NoteSurfaceSizes(Window *w) {
  NoteSizes(w);
  // A device context open on a surface draws at its new size from now on.
  for (const auto &[dc, info] : P().dcs) {
    if (info.surface && info.surface == w->client) ApplySize(&w->client, &w->clientSize);
    if (info.surface && info.surface == w->frame) ApplySize(&w->frame, &w->frameSize);
  }
}

void SyncSurfaces(Window *w) {
  NoteSizes(w);
  ApplySize(&w->client, &w->clientSize);
  ApplySize(&w->frame, &w->frameSize);
}

namespace {

constexpr RECT kWhole{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};

void MarkRootDirty(HWND root, const RECT &r) {
  auto it = P().dirty.find(root);
  if (it == P().dirty.end())
    P().dirty.emplace(root, r);
  else
    it->second = Union(it->second, r);
}

// Composes again only the part r (picture coordinates) of the top-level window's picture
// kept from the last present; false when that cannot give the picture a whole composition
// would (no picture of the window's size yet, a caret drawn over it).
bool ComposePart(HWND hwnd, Surface *picture, const RECT &r) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return false;
  const int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  if (picture->width != W || picture->height != H || picture->pixels.size() != static_cast<size_t>(W) * H ||
      CaretDrawnOver(w))
    return false;
  const RECT part = Intersect(r, RECT{0, 0, W, H});
  if (Empty(part)) return true;
  ComposeLocked(w, picture, 0, 0, part);
  return true;
}

}  // namespace

void MarkScreenDirty(HWND hwnd) {
  HWND root = RootOf(hwnd);
  if (root) MarkRootDirty(root, kWhole);
}

void MarkScreenDirtyIn(const Window *w, const RECT &r) {
  HWND root = RootOf(w->hwnd);
  const Window *rw = root ? Find(root) : nullptr;
  if (!rw) return;
  const POINT org = ClientOrigin(w);
  const int dx = org.x - rw->rect.left, dy = org.y - rw->rect.top;
  MarkRootDirty(root, RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
}

void PresentDirty() {
  std::vector<std::pair<HWND, RECT>> roots;
  {
    Lock lk(WinLock());
    if (P().dirty.empty()) return;
    roots.assign(P().dirty.begin(), P().dirty.end());
    P().dirty.clear();
  }
  ScreenBackend &screen = platform::Screen();
  if (!screen.WantsFrames()) return;
  std::lock_guard<std::mutex> hold(P().presenting);
  for (const auto &[h, part] : roots) {
    Surface &s = P().pictures[h];
    // Only the changed part is composed again over the picture kept from the last present.
    const bool whole = part.left <= kWhole.left && part.right >= kWhole.right;
    const bool composedPart = !whole && ComposePart(h, &s, part);
    const bool composed = composedPart || platform::ComposeWindow(h, &s);
    auto shown = P().shownAsIs.find(h);
    const bool asIs = shown != P().shownAsIs.end() && shown->second == &screen;
    if (composed && IsWindowVisible(h)) {
      // The screen needs to look only at the part composed again when it has the rest.
      if (composedPart && asIs)
        screen.PresentPart(h, s, Intersect(part, RECT{0, 0, s.width, s.height}));
      else
        screen.Present(h, s);
      P().shownAsIs[h] = &screen;
    } else if (composed) {
      P().shownAsIs.erase(h);  // composed but not shown: the screen's picture is older
    }
  }
  for (auto it = P().pictures.begin(); it != P().pictures.end();) {
    it = IsWindow(it->first) ? std::next(it) : P().pictures.erase(it);
  }
  for (auto it = P().shownAsIs.begin(); it != P().shownAsIs.end();) {
    it = IsWindow(it->first) ? std::next(it) : P().shownAsIs.erase(it);
  }
}

}  // namespace platform::win

using namespace platform::win;

BOOL InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase) {
  std::vector<HWND> targets;
  if (!hwnd) {
    Lock lk(WinLock());
    targets = TopLevels();
  } else {
    targets.push_back(hwnd);
  }
  Lock lk(WinLock());
  for (HWND h : targets) {
    Window *w = Find(h);
    if (!w) {
      if (hwnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
      }
      continue;
    }
    RECT r = (rect && hwnd) ? *rect : RECT{0, 0, ClientWidth(w), ClientHeight(w)};
    InvalidateLocked(w, r, erase != FALSE, !(w->style & WS_CLIPCHILDREN));
    if (!hwnd && HasInsets(w)) w->frameDirty = true;
  }
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT *rect) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return FALSE;
  ValidateLocked(w, rect, !(w->style & WS_CLIPCHILDREN));
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT *rect, BOOL erase) {
  bool has, doErase;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return FALSE;
    has = w->needsPaint && !Empty(w->update);
    if (rect) *rect = has ? w->update : RECT{0, 0, 0, 0};
    doErase = erase && has && w->erase;
    if (doErase) w->erase = false;
  }
  if (doErase) {
    HDC dc = GetDC(hwnd);
    if (dc) {
      SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
      ReleaseDC(hwnd, dc);
    }
  }
  return has ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL RedrawWindow(HWND hwnd, const RECT *updateRect, HRGN, UINT flags) {
  if (!hwnd) {
    std::vector<HWND> tops;
    {
      Lock lk(WinLock());
      tops = TopLevels();
    }
    for (HWND h : tops) RedrawWindow(h, nullptr, nullptr, flags);
    return TRUE;
  }
  bool children;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    children = (flags & RDW_ALLCHILDREN) ? true : (flags & RDW_NOCHILDREN) ? false : !(w->style & WS_CLIPCHILDREN);
    if (flags & RDW_INVALIDATE) {
      RECT r = updateRect ? *updateRect : RECT{0, 0, ClientWidth(w), ClientHeight(w)};
      InvalidateLocked(w, r, (flags & RDW_ERASE) != 0, children, (flags & RDW_ALLCHILDREN) != 0);
      if ((flags & RDW_FRAME) && HasInsets(w)) {
        w->frameDirty = true;
        SetNeedsPaint(w, true);
      }
    }
    if (flags & RDW_INTERNALPAINT) {
      w->internalPaint = true;
      SetNeedsPaint(w, true);
    }
    if (flags & RDW_VALIDATE) {
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
      if (flags & RDW_NOFRAME) w->frameDirty = false;
      ValidateLocked(w, updateRect, children);
    }
  }
  if (flags & RDW_UPDATENOW) {
    PaintNow(hwnd, children);
  } else if (flags & RDW_ERASENOW) {
    bool frame, erase;
    {
      Lock lk(WinLock());
      Window *w = Find(hwnd);
      if (!w) return FALSE;
      frame = w->frameDirty && HasInsets(w) && VisibleChain(w);
      erase = w->erase && VisibleChain(w);
      if (frame) w->frameDirty = false;
      if (erase) w->erase = false;
    }
    if (frame) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    if (erase) {
      HDC dc = GetDC(hwnd);
      if (dc) {
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(hwnd, dc);
      }
    }
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT *paint) {
  if (!paint) return nullptr;
  *paint = PAINTSTRUCT{};
  bool frame;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return nullptr;
    frame = w->frameDirty && HasInsets(w);
    w->frameDirty = false;
  }
  if (frame) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  RECT rc;
  bool erase;
  HDC dc;
  int cw, ch;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return nullptr;
    rc = (w->needsPaint && !Empty(w->update)) ? w->update : RECT{0, 0, 0, 0};
    erase = w->erase;
    w->erase = false;
    w->update = RECT{0, 0, 0, 0};
    w->internalPaint = false;
    SetNeedsPaint(w, false);
    SyncSurfaces(w);
    cw = ClientWidth(w);
    ch = ClientHeight(w);
    dc = MakeDC(hwnd, w->client);
    // Painting reaches only the invalid part (all of the client for an internal paint).
    if (Empty(rc)) {
      MarkScreenDirty(hwnd);
    } else {
      MarkScreenDirtyIn(w, rc);
      if (dc) P().dcs[dc].part = rc;
    }
  }
  if (!dc) return nullptr;
  // Painting reaches only the part that was invalid, as on Windows.
  if (!Empty(rc) && (rc.left > 0 || rc.top > 0 || rc.right < cw || rc.bottom < ch))
    IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  paint->hdc = dc;
  paint->rcPaint = rc;
  paint->fErase = FALSE;
  if (erase) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *paint) {
  if (!paint || !paint->hdc) return FALSE;
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

// A device context on the screen: a picture of it taken now (the backend's pixels, or the
// visible top-level windows composed over the desktop). What is drawn on it stays in the
// picture.
static HDC ScreenDC() {
  std::shared_ptr<platform::Surface> shot;
  {
    Lock lk(WinLock());
    shot = std::move(P().spareShot);
  }
  if (shot)
    platform::ForgetDrawnTexts(shot.get());  // the texts drawn on the last picture go with it
  else
    shot = NewWindowSurface();
  platform::ScreenBackend &screen = platform::Screen();
  const SIZE size = screen.ScreenSize();
  const bool read = screen.ReadScreen(shot.get());
  Lock lk(WinLock());
  if (!read) ComposeScreenLocked(shot.get(), size);
  return MakeDC(nullptr, shot);
}

// A device context on a window's client area or, with wholeWindow, on the whole window
// with its frame (a window without a frame is its client area). No window, or the desktop:
// the screen.
static HDC WindowDC(HWND hwnd, bool wholeWindow) {
  if (!hwnd || hwnd == GetDesktopWindow()) return ScreenDC();
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return nullptr;
  SyncSurfaces(w);
  return MakeDC(hwnd, wholeWindow && HasInsets(w) ? w->frame : w->client);
}

HDC GetDC(HWND hwnd) { return WindowDC(hwnd, false); }

HDC GetWindowDC(HWND hwnd) { return WindowDC(hwnd, true); }

HDC GetDCEx(HWND hwnd, HRGN, DWORD flags) { return WindowDC(hwnd, (flags & DCX_WINDOW) != 0); }

int ReleaseDC(HWND hwnd, HDC dc) {
  RECT touched{0, 0, 0, 0};
  const bool known = platform::SurfaceDCTouched(dc, &touched);
  std::shared_ptr<platform::Surface> shot;  // a screen DC's picture
  {
    Lock lk(WinLock());
    auto it = P().dcs.find(dc);
    if (it == P().dcs.end()) return 0;
    if (!it->second.hwnd) {
      shot = std::move(it->second.surface);
    } else {
      const DcInfo &info = it->second;
      const Window *w = Find(info.hwnd);
      if (w && !Empty(info.part)) {
        MarkScreenDirtyIn(w, info.part);
      } else if (w && known && info.surface == w->client) {
        // A client DC that told what its drawing touched: only that changed.
        if (!Empty(touched)) MarkScreenDirtyIn(w, touched);
      } else {
        MarkScreenDirty(info.hwnd);
      }
    }
    P().dcs.erase(it);
  }
  (void)hwnd;
  platform::DeleteSurfaceDC(dc);
  if (shot && shot.use_count() == 1) {
    Lock lk(WinLock());
    if (!P().spareShot) P().spareShot = std::move(shot);
  }
  return 1;
}

HWND WindowFromDC(HDC dc) {
  Lock lk(WinLock());
  auto it = P().dcs.find(dc);
  return it == P().dcs.end() ? nullptr : it->second.hwnd;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

const platform::Surface *platform::WindowSurface(HWND hwnd) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return nullptr;
  SyncSurfaces(w);
  return w->client.get();
}

bool platform::ComposeWindow(HWND hwnd, Surface *out) {
  if (!out) return false;
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return false;
  const int W = w->rect.right - w->rect.left, H = w->rect.bottom - w->rect.top;
  out->Resize(W, H, 0x00FFFFFF);
  ComposeLocked(w, out, 0, 0, RECT{0, 0, W, H});
  const POINT org = ClientOrigin(w);
  DrawCaretOver(w, POINT{org.x - w->insets.left, org.y - w->insets.top}, out);
  return true;
}

bool platform::SaveWindowPng(HWND hwnd, const char *path) {
  Surface s;
  if (!ComposeWindow(hwnd, &s)) return false;
  return SaveSurfacePng(s, path);
}
