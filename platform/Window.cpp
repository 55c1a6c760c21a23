// Windows: the window table, classes, creation and destruction, geometry, visibility,
// activation, focus, capture, window longs, text and the default window procedure.
// Painting and device contexts are in WindowPaint.cpp, the message loop in Message.cpp.
#include "platform/Window.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Icon.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Threads.h"
#include "platform/WindowInternal.h"
#include "platform/WindowPlacement.h"

namespace platform::win {

namespace {

// All the state the window calls share, guarded by lock. The windows map owns the Window records;
// the other tables, and the links between windows, hold handles that are looked up again through
// Find. topLevels runs from the top of the stacking to the bottom, as does each window's children
// list.
struct Globals {
  std::mutex lock;
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevels;
  std::vector<std::shared_ptr<WindowClass>> classes;
  // Handles start above the two pseudo windows 0x10010 and 0x10014 and go up by 4, so a new window
  // does not get the number of a destroyed one until the counter wraps.
  uintptr_t nextHandle = 0x10020;
  ATOM nextAtom = 0xC000;
  uint64_t nextOrder = 1;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  bool taskBarHidden = false;
  // Counted up by VisibilityChanged. Code that changes WS_VISIBLE, the parent link or the
  // minimised flag by minimising calls it, so a reader can compare two values to learn whether
  // visibility may have changed.
  uint64_t visibilityEpoch = 1;
  // Windows found lately, by handle: every message looks its window up, mostly the same
  // few windows, so this table answers before the map. An entry leaves with its window.
  struct Recent {
    uintptr_t handle = 0;
    Window *window = nullptr;
  };
  // Must stay a power of two, because Slot uses kRecent - 1 as a bit mask.
  static constexpr size_t kRecent = 64;
  Recent recent[kRecent];
  // Handle 0x10020 gives 0x4008 and so slot 8, and 0x10024 gives slot 9. 0x10120, 64 windows
  // later, falls on slot 8 again and replaces the older entry when it is looked up.
  static size_t Slot(uintptr_t handle) { return (handle >> 2) & (kRecent - 1); }  // handles go up by 4
  // The slot may by now hold another window with the same slot number, so it is cleared only when
  // the handle matches.
  void Forget(uintptr_t handle) {
    Recent &r = recent[Slot(handle)];
    if (r.handle == handle) r = Recent{};
  }
};

Globals &G() {
  static Globals *g = new Globals;  // never destroyed: threads may use it while the process ends
  return *g;
}

// The desktop: a pseudo window that stands for the screen.
const HWND kDesktop = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
// The desktop's task bar ("Shell_TrayWnd"): a pseudo window that FindWindow gives, so a
// program can hide and show it; the screen backend carries the request out.
const HWND kTaskBar = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10014));

// A window with WS_CHILD but no parent counts as top-level too. Most functions here branch on this
// test, so the style bit and the parent link have to change together, as SetParent does.
bool IsTopLevel(const Window *w) { return !(w->style & WS_CHILD) || !w->parent; }

// A name that is really an atom is compared by number, any other by text without regard to case.
// The caller holds WinLock. The result shares ownership, so a window keeps its class record alive
// through its own pointer.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
  if (!name) return nullptr;
  for (auto &c : G().classes) {
    if (IS_INTRESOURCE(name)) {
      if (c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))) return c;
    } else if (GbkEqualNoCase(c->name, name)) {
      return c;
    }
  }
  return nullptr;
}

// Non-client thickness from the styles, as the classic Windows look draws it.
RECT InsetsFor(DWORD style, DWORD exStyle) {
  // For example, WS_THICKFRAME with WS_CAPTION, WS_VSCROLL and WS_EX_CLIENTEDGE gives 4 + 2 = 6 on
  // each side, then 6 + 18 = 24 at the top and 6 + 16 = 22 on the right. PaintDefaultFrame and the
  // WM_NCHITTEST case use the same thicknesses, so a change here has to be made there as well.
  RECT r{0, 0, 0, 0};
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  int edge = 0;
  if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (exStyle & WS_EX_STATICEDGE) edge += 1;
  r.left = r.right = r.top = r.bottom = frame + edge;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for any bit would give a
  // caption to a window that has only a border.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += (exStyle & WS_EX_TOOLWINDOW) ? 15 : 18;
  if (style & WS_VSCROLL) r.right += 16;
  if (style & WS_HSCROLL) r.bottom += 16;
  return r;
}

// Returns the live list, not a copy, so the reference is good only while WinLock is held and the
// parent exists. When the parent cannot be found, the top-level list is used.
std::vector<HWND> &SiblingsOf(Window *w) {
  if (!IsTopLevel(w)) {
    Window *p = Find(w->parent);
    if (p) return p->children;
  }
  return G().topLevels;
}

// Finds the list through the window's present style and parent. It has to run before either
// changes, or the handle would stay behind in the old list.
void Unlink(Window *w) {
  auto &list = SiblingsOf(w);
  list.erase(std::remove(list.begin(), list.end(), w->hwnd), list.end());
}

// Puts a top-level window at the front of its band (topmost windows stay above others).
void LinkFront(Window *w) {
  auto &list = SiblingsOf(w);
  // With T1 and T2 topmost and A normal, a normal B put into T1, T2, A gives T1, T2, B, A. Handles
  // that no longer resolve end the topmost band as well, so the search stops there.
  if (IsTopLevel(w) && !(w->exStyle & WS_EX_TOPMOST)) {
    auto it = std::find_if(list.begin(), list.end(), [](HWND h) {
      Window *o = Find(h);
      return !o || !(o->exStyle & WS_EX_TOPMOST);
    });
    list.insert(it, w->hwnd);
  } else {
    list.insert(list.begin(), w->hwnd);
  }
}

// The mirror of LinkFront: a topmost window goes to the end of the topmost band, above every
// normal window, and all others go to the very end of their list.
void LinkBack(Window *w) {
  auto &list = SiblingsOf(w);
  if (IsTopLevel(w) && (w->exStyle & WS_EX_TOPMOST)) {
    auto it = std::find_if(list.begin(), list.end(), [](HWND h) {
      Window *o = Find(h);
      return !o || !(o->exStyle & WS_EX_TOPMOST);
    });
    list.insert(it, w->hwnd);
  } else {
    list.push_back(w->hwnd);
  }
}

// Owned windows stay above their owner, as Windows keeps them: after a top-level window
// moved in the stacking, the windows it owns (and the ones they own) that are now below it
// come right above it, in their order.
void KeepOwnedAbove(Window *w) {
  if (!IsTopLevel(w)) return;
  auto &list = G().topLevels;
  auto ownedBy = [](HWND h, HWND owner) {
    // Climbs the whole chain of owners, so a dialog owned by another dialog of this window counts
    // too.
    for (Window *o = Find(h); o && o->owner; o = Find(o->owner))
      if (o->owner == owner) return true;
    return false;
  };
  auto at = std::find(list.begin(), list.end(), w->hwnd);
  if (at == list.end()) return;
  // Only owned windows below are gathered; those already above keep their place. If W moved to the
  // front of W, A, P, Q and owns P, the result is P, W, A, Q.
  std::vector<HWND> below;
  for (auto it = at + 1; it != list.end(); ++it)
    if (ownedBy(*it, w->hwnd)) below.push_back(*it);
  if (below.empty()) return;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](HWND h) { return std::find(below.begin(), below.end(), h) != below.end(); }),
             list.end());
  // Erasing made the earlier iterator useless, so the window is searched for again before the
  // insertion.
  list.insert(std::find(list.begin(), list.end(), w->hwnd), below.begin(), below.end());
}

// Climbs from h through the parents and stops at the first top-level window, so ownership does not
// count as descent. A null h gives false.
bool IsSelfOrDescendant(HWND ancestor, HWND h) {
  while (h) {
    if (h == ancestor) return true;
    Window *w = Find(h);
    if (!w || IsTopLevel(w)) return false;
    h = w->parent;
  }
  return false;
}

// Removes a window from every table (no messages). WinLock held.
void RemoveLocked(Window *w) {
  // The handle is copied first because it is needed for the tables below, up to the erase that
  // destroys the record.
  HWND h = w->hwnd;
  Unlink(w);
  // Works on a copy of the list, because each removed child unlinks itself from w->children during
  // the loop.
  for (HWND c : std::vector<HWND>(w->children)) {
    Window *cw = Find(c);
    if (cw) RemoveLocked(cw);
  }
  if (w->queue) {
    // Messages already waiting for the window are dropped from both queues, so the loop does not
    // later take one out for a handle that is gone.
    auto purge = [h](std::deque<MSG> &d) {
      d.erase(std::remove_if(d.begin(), d.end(), [h](const MSG &m) { return m.hwnd == h; }), d.end());
    };
    purge(w->queue->posted);
    purge(w->queue->input);
    RemoveWindowTimers(w->queue.get(), h);
  }
  SetNeedsPaint(w, false);
  ForgetWindowInput(h);
  ForgetWindowCaret(h);
  ForgetWindowScrollTrack(h);
  if (w->client) platform::ForgetDrawnTexts(w->client.get());
  if (w->frame) platform::ForgetDrawnTexts(w->frame.get());
  Globals &g = G();
  if (g.focus == h) g.focus = nullptr;
  if (g.active == h) g.active = nullptr;
  if (g.capture == h) g.capture = nullptr;
  // Windows it owned stay alive and merely lose their owner. DestroyWindow destroys the owned ones
  // beforehand, but other ways in here, such as the end of a thread, do not.
  for (auto &kv : g.windows)
    if (kv.second->owner == h) kv.second->owner = nullptr;
  // The lookup table holds a raw pointer, so its entry goes before the record does. After the
  // erase w is dangling and must not be used.
  g.Forget(reinterpret_cast<uintptr_t>(h));
  g.windows.erase(reinterpret_cast<uintptr_t>(h));
  VisibilityChanged();
}

// Each coordinate keeps its low 16 bits. -5 becomes 0xFFFB, which GET_X_LPARAM and GET_Y_LPARAM
// sign-extend back to -5.
LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Minimised is tested first because both flags are set while a maximised window is minimised.
WPARAM SizeKind(const Window *w) {
  if (w->minimized) return SIZE_MINIMIZED;
  if (w->maximized) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

// Position of the client area's origin in the parent's client coordinates (screen for
// top-level windows).
POINT ClientPosInParent(const Window *w) { return POINT{w->rect.left + w->insets.left, w->rect.top + w->insets.top}; }

// Default frame painting of the non-client area into the frame surface.
void PaintDefaultFrame(Window *w) {
  Surface *f = w->frame.get();
  // Draws from the outside in: frame, caption, sunken edge, static edge, scroll bars. After each
  // ring l, t, r and b shrink by its thickness, so the order must match the way InsetsFor adds
  // them up. It reads the active window, so WinLock is held by the caller.
  if (!f || f->width <= 0 || f->height <= 0) return;
  const int W = f->width, H = f->height;
  auto hline = [f](int x0, int x1, int y, uint32_t c) {
    for (int x = x0; x < x1; ++x) f->SetPixel(x, y, c);
  };
  auto vline = [f](int x, int y0, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y) f->SetPixel(x, y, c);
  };
  auto fill = [f](int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) f->SetPixel(x, y, c);
  };
  const uint32_t face = 0xD4D0C8, shadow = 0x808080, dark = 0x404040, light = 0xFFFFFF;
  int l = 0, t = 0, r = W, b = H;
  int frame = 0;
  if (w->style & WS_THICKFRAME)
    frame = 4;
  else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (w->style & WS_BORDER)
    frame = 1;
  if (frame == 1) {
    hline(l, r, t, 0), hline(l, r, b - 1, 0), vline(l, t, b, 0), vline(r - 1, t, b, 0);
  } else if (frame > 1) {
    // A thick frame is filled flat first and then gets its lines: dark and shadow at the right and
    // bottom, light one pixel in at the left and top, which makes it look raised.
    fill(l, t, r, t + frame, face), fill(l, b - frame, r, b, face);
    fill(l, t, l + frame, b, face), fill(r - frame, t, r, b, face);
    hline(l, r, b - 1, dark), vline(r - 1, t, b, dark);
    hline(l + 1, r - 1, b - 2, shadow), vline(r - 2, t + 1, b - 1, shadow);
    hline(l + 1, r - 1, t + 1, light), vline(l + 1, t + 1, b - 1, light);
  }
  l += frame, t += frame, r -= frame, b -= frame;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    const int ch = (w->exStyle & WS_EX_TOOLWINDOW) ? 15 : 18;
    fill(l, t, r, t + ch, G().active == w->hwnd ? 0x0A246A : 0x808080);
    t += ch;
  }
  int edge = 0;
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    // The colours run the other way round from the frame, shadow at the top left and light at the
    // bottom right, so that the client area looks sunken.
    hline(l, r, t, shadow), vline(l, t, b, shadow), hline(l, r, b - 1, light), vline(r - 1, t, b, light);
    hline(l + 1, r - 1, t + 1, dark), vline(l + 1, t + 1, b - 1, dark);
    hline(l + 1, r - 1, b - 2, face), vline(r - 2, t + 1, b - 1, face);
    edge += 2;
  }
  l += edge, t += edge, r -= edge, b -= edge;
  if (w->exStyle & WS_EX_STATICEDGE) {
    hline(l, r, t, shadow), vline(l, t, b, shadow), hline(l, r, b - 1, light), vline(r - 1, t, b, light);
    l += 1, t += 1, r -= 1, b -= 1;
  }
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) fill(r - 16, b - 16, r, b, face);  // the corner
  PaintWindowScrollBars(w);
}

LRESULT Send(HWND h, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return SendMessage(h, m, wp, lp); }


// Chooses what becomes active after a window was hidden: its owner when that is visible and
// enabled, otherwise nothing. If another window has become active in the meantime, that choice
// stands. SetActiveWindow sends messages and takes the lock itself, so it is called after the
// block.
void ActivateAfterLoss(HWND lost) {
  HWND next = nullptr;
  {
    Lock lk(WinLock());
    Window *w = Find(lost);
    HWND owner = w ? w->owner : nullptr;
    Window *o = Find(owner);
    if (o && VisibleChain(o) && !(o->style & WS_DISABLED)) next = owner;
    if (G().active != lost && G().active != nullptr) return;
  }
  SetActiveWindow(next);
}

}  // namespace

// A plain std::mutex, which a thread must not lock twice. Functions here that send messages, call
// a window procedure or call the screen's On... functions therefore copy what they need inside a
// block and make the call after the lock is released. Helpers such as Find, RootOf, ClientOrigin
// and VisibleChain take no lock and expect the caller to hold it.
std::mutex &WinLock() { return G().lock; }
HWND CaptureLocked() { return G().capture; }
HWND ActiveLocked() { return G().active; }
HWND FocusLocked() { return G().focus; }

// The sizes a resizable top-level window starts from before WM_GETMINMAXINFO adjusts them:
// maximized over the work area, tracked between the system's minimum and a little more
// than the screen.
MINMAXINFO DefaultMinMaxInfo() {
  // On a screen of 1920 by 1080 the largest tracked size is 1932 by 1092. The smallest is 112 by
  // 27, as GetSystemMetrics gives it. GetSystemMetrics asks the screen backend and takes no window
  // lock.
  MINMAXINFO mmi{};
  const RECT work = platform::Screen().WorkArea();
  mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  mmi.ptMaxPosition = POINT{work.left, work.top};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN) + 12, GetSystemMetrics(SM_CYSCREEN) + 12};
  return mmi;
}

// A top-level window that is not a popup counts even without WS_THICKFRAME; a popup needs that
// style. Message-only windows are left out.
bool ResizableLocked(const Window *w) {
  return IsTopLevel(w) && ((w->style & WS_THICKFRAME) || !(w->style & WS_POPUP)) && !w->messageOnly;
}

void TellMinTrackSize(HWND hwnd, const MINMAXINFO *answer) {
  // Keeps the least size the screen knows for a window in step with the window's own answer. A
  // caller that has just asked WM_GETMINMAXINFO passes that answer, and otherwise the message is
  // sent from here. A window that cannot be resized reports 0 by 0.
  bool resizable;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || !IsTopLevel(w) || w->messageOnly) return;
    resizable = ResizableLocked(w);
  }
  SIZE least{0, 0};
  if (resizable) {
    MINMAXINFO mmi = answer ? *answer : DefaultMinMaxInfo();
    if (!answer) SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    least = SIZE{std::max(0, static_cast<int>(mmi.ptMinTrackSize.x)), std::max(0, static_cast<int>(mmi.ptMinTrackSize.y))};
  }
  {
    // The message may have destroyed the window, so it is looked up again. The screen hears only
    // of a changed size, which keeps the repeated calls from WM_WINDOWPOSCHANGING cheap.
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || (w->minTrack.cx == least.cx && w->minTrack.cy == least.cy)) return;
    w->minTrack = least;
  }
  platform::Screen().OnMinTrackSize(hwnd, least);
}

std::map<uintptr_t, std::unique_ptr<Window>> &Windows() { return G().windows; }
std::vector<HWND> &TopLevels() { return G().topLevels; }

// Even a lookup may write the table of recent windows, so WinLock must be held for reading as
// well. The pointer is good only until the lock is released: any message in between may destroy
// the window.
Window *Find(HWND hwnd) {
  Globals &g = G();
  const auto handle = reinterpret_cast<uintptr_t>(hwnd);
  Globals::Recent &r = g.recent[Globals::Slot(handle)];
  if (r.handle == handle && handle) return r.window;
  auto it = g.windows.find(handle);
  if (it == g.windows.end()) return nullptr;
  r = Globals::Recent{handle, it->second.get()};
  return r.window;
}

Window *FindOrFail(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// A window smaller than its own frame has a client width of 0, not a negative one.
int ClientWidth(const Window *w) {
  return std::max(0, static_cast<int>(w->rect.right - w->rect.left - w->insets.left - w->insets.right));
}
int ClientHeight(const Window *w) {
  return std::max(0, static_cast<int>(w->rect.bottom - w->rect.top - w->insets.top - w->insets.bottom));
}

void VisibilityChanged() { G().visibilityEpoch++; }
uint64_t VisibilityEpoch() { return G().visibilityEpoch; }

// Every window from w up to its top-level one must have WS_VISIBLE. A missing parent or a
// message-only window gives false. The minimised state is not looked at, so callers that care test
// it themselves.
bool VisibleChain(const Window *w) {
  while (w) {
    if (!(w->style & WS_VISIBLE) || w->messageOnly) return false;
    if (IsTopLevel(w)) return true;
    w = Find(w->parent);
  }
  return false;
}

POINT ClientOrigin(const Window *w) {
  // A child's rect is in its parent's client coordinates, so the offsets add up on the way to the
  // top. A child at 10, 20 without a frame, in a window at 100, 50 with insets 4 and 22, has its
  // origin at 114, 92 on the screen.
  POINT p = ClientPosInParent(w);
  while (!IsTopLevel(w)) {
    w = Find(w->parent);
    if (!w) break;
    POINT q = ClientPosInParent(w);
    p.x += q.x, p.y += q.y;
  }
  return p;
}

// When a parent in the chain cannot be found, the climb ends at the last window that could. An
// unknown handle gives null.
HWND RootOf(HWND hwnd) {
  Window *w = Find(hwnd);
  while (w && !IsTopLevel(w)) {
    Window *p = Find(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->hwnd : nullptr;
}

// Calls the window procedure directly, without SendMessage; creation and destruction use it. The
// procedure is read under the lock and run without it. A window that is gone answers 0, which
// CreateWindowEx takes as a refusal after WM_NCCREATE.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || !w->proc) return 0;
    proc = w->proc;
  }
  return proc(hwnd, message, wParam, lParam);
}

}  // namespace platform::win

using namespace platform::win;

// ---------------------------------------------------------------------------------------
// Classes

static ATOM RegisterClassCommon(const WNDCLASSEX &wc) {
  // A class has to be registered under a text name; a number in place of the name is refused, as
  // is a class without a window procedure.
  if (!wc.lpszClassName || !wc.lpfnWndProc || IS_INTRESOURCE(wc.lpszClassName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lk(WinLock());
  // The search and the later insertion happen under one lock, so two threads cannot both register
  // the same name.
  if (FindClassLocked(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  // The atom is the number by which FindClassLocked and FindWindow recognise the class when no
  // text name is given.
  c->atom = G().nextAtom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = std::max(0, wc.cbClsExtra);
  c->wndExtra = std::max(0, wc.cbWndExtra);
  c->extra.assign(static_cast<size_t>(c->clsExtra), 0);
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSmall = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  c->menuName = (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) ? wc.lpszMenuName : "";
  G().classes.push_back(c);
  return c->atom;
}

// Copies the older record into the extended one. The small icon, which the older record lacks,
// stays null from the zero initialisation.
ATOM RegisterClass(const WNDCLASS *wndClass) {
  if (!wndClass) return 0;
  WNDCLASSEX wc{};
  wc.cbSize = sizeof(wc);
  wc.style = wndClass->style;
  wc.lpfnWndProc = wndClass->lpfnWndProc;
  wc.cbClsExtra = wndClass->cbClsExtra;
  wc.cbWndExtra = wndClass->cbWndExtra;
  wc.hInstance = wndClass->hInstance;
  wc.hIcon = wndClass->hIcon;
  wc.hCursor = wndClass->hCursor;
  wc.hbrBackground = wndClass->hbrBackground;
  wc.lpszMenuName = wndClass->lpszMenuName;
  wc.lpszClassName = wndClass->lpszClassName;
  return RegisterClassCommon(wc);
}

ATOM RegisterClassEx(const WNDCLASSEX *wndClass) { return wndClass ? RegisterClassCommon(*wndClass) : 0; }

// The instance is ignored, since names are unique across the whole process here. A class still
// used by any window, children and message-only ones included, is kept.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  Lock lk(WinLock());
  auto c = FindClassLocked(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (auto &kv : G().windows)
    if (kv.second->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  auto &v = G().classes;
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
  return TRUE;
}

// The class name handed back is the caller's own pointer, not a copy, so it lives as long as the
// caller's string. The nonzero result is the class atom.
BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, WNDCLASSEX *wc) {
  Lock lk(WinLock());
  auto c = FindClassLocked(className);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->cbSize = sizeof(WNDCLASSEX);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->clsExtra;
  wc->cbWndExtra = c->wndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = nullptr;
  wc->lpszClassName = className;
  wc->hIconSm = c->iconSmall;
  return static_cast<BOOL>(c->atom);
}

// Fills a local extended record and copies the shared fields, so the caller's record stays
// untouched when the class is unknown.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS *wndClass) {
  WNDCLASSEX wc{};
  if (!wndClass || !GetClassInfoEx(instance, className, &wc)) return FALSE;
  wndClass->style = wc.style;
  wndClass->lpfnWndProc = wc.lpfnWndProc;
  wndClass->cbClsExtra = wc.cbClsExtra;
  wndClass->cbWndExtra = wc.cbWndExtra;
  wndClass->hInstance = wc.hInstance;
  wndClass->hIcon = wc.hIcon;
  wndClass->hCursor = wc.hCursor;
  wndClass->hbrBackground = wc.hbrBackground;
  wndClass->lpszMenuName = nullptr;
  wndClass->lpszClassName = className;
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int bufferLength) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w || !buffer || bufferLength <= 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(platform::CopyGbkField(buffer, static_cast<size_t>(bufferLength), w->cls->name));
}

// The class field at a GCL_/GCLP_ index, or the extra class bytes at a non-negative one:
// the old value, replaced by *value when given. ERROR_INVALID_INDEX for a bad index.
static ULONG_PTR ExchangeClassLong(HWND hwnd, int index, const LONG_PTR *value, size_t width) {
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return 0;
  // The record is shared by all windows of the class, so a change made through one window shows up
  // for the others too.
  WindowClass &c = *w->cls;
  // One lambda serves handles, function pointers and integers: the field's own type picks the cast
  // at compile time. Without a new value it only reads.
  auto swapField = [value](auto &field) {
    using T = std::remove_reference_t<decltype(field)>;
    ULONG_PTR old;
    if constexpr (std::is_pointer_v<T>) {
      old = reinterpret_cast<ULONG_PTR>(field);
      if (value) field = reinterpret_cast<T>(*value);
    } else {
      old = static_cast<ULONG_PTR>(field);
      if (value) field = static_cast<T>(*value);
    }
    return old;
  };
  switch (index) {
    case GCLP_HBRBACKGROUND: return swapField(c.background);
    case GCLP_HCURSOR: return swapField(c.cursor);
    case GCLP_HICON: return swapField(c.icon);
    case GCLP_HICONSM: return swapField(c.iconSmall);
    case GCLP_HMODULE: return swapField(c.instance);
    case GCLP_WNDPROC: return swapField(c.proc);  // windows made from now on
    case GCL_STYLE: return swapField(c.style);
    // The two sizes can be read but not replaced, because the extra bytes were allocated from
    // them.
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCW_ATOM: return c.atom;
    case GCLP_MENUNAME: return 0;
    default: break;
  }
  // width is 8 for the Ptr calls and 4 for the others. With 8 extra bytes, index 4 works for a
  // LONG (4 + 4 = 8) but fails for a LONG_PTR (4 + 8 = 12).
  if (index < 0 || static_cast<size_t>(index) + width > c.extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // Starts at 0 because a 4-byte read fills only part of it.
  ULONG_PTR old = 0;
  std::memcpy(&old, c.extra.data() + index, width);
  if (value) std::memcpy(c.extra.data() + index, value, width);
  return old;
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) { return ExchangeClassLong(hwnd, index, nullptr, sizeof(LONG_PTR)); }

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return ExchangeClassLong(hwnd, index, &value, sizeof(LONG_PTR));
}

DWORD GetClassLong(HWND hwnd, int index) {
  return static_cast<DWORD>(ExchangeClassLong(hwnd, index, nullptr, sizeof(LONG)));
}

DWORD SetClassLong(HWND hwnd, int index, LONG value) {
  const LONG_PTR v = index >= 0 ? static_cast<LONG_PTR>(static_cast<uint32_t>(value)) : static_cast<LONG_PTR>(value);
  return static_cast<DWORD>(ExchangeClassLong(hwnd, index, &v, sizeof(LONG)));
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  // The caller's style is kept as given: the CREATESTRUCT shows it, and the first ShowWindow is
  // decided by it. The variable style may gain bits below.
  const DWORD requestedStyle = style;
  HWND hwnd;
  HWND parentOrOwner = nullptr;
  bool topLevel;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  {
    Lock lk(WinLock());
    auto cls = FindClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly) parent = nullptr;
    Window *pw = Find(parent);
    // A child needs a live parent window. For other windows the parent argument names an owner and
    // may be null, or the desktop, which means no owner.
    if ((style & WS_CHILD) && !pw) {
      SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    if (parent && !pw && parent != kDesktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    topLevel = !(style & WS_CHILD);
    // Neither child nor popup means an overlapped window, which gets a caption even when the
    // caller did not ask for one.
    if (topLevel && !(style & WS_POPUP)) style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped windows
    auto w = std::make_unique<Window>();
    hwnd = reinterpret_cast<HWND>(G().nextHandle);
    G().nextHandle += 4;
    w->hwnd = hwnd;
    w->cls = cls;
    w->proc = cls->proc;
    // The window starts hidden and in its normal state. The three bits are acted on at the very
    // end, through ShowWindow, once the creation messages have been answered; the minimised and
    // maximised states live in flags, not in the style.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    w->messageOnly = messageOnly;
    w->instance = instance;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->queue = queue;
    w->order = G().nextOrder++;
    if (!topLevel) {
      w->parent = parent;
      // For a child the menu argument carries the control id that GetDlgItem and WM_PARENTNOTIFY
      // use.
      w->id = static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu));
      parentOrOwner = parent;
    } else if (pw) {
      // A control given as the parent of a dialog makes the control's top-level window the owner.
      w->owner = RootOf(parent);
      parentOrOwner = w->owner;
    }
    if (topLevel) {
      RECT work = platform::Screen().WorkArea();
      // Default positions step down in a cascade of eight. With 10 top-level windows already
      // there, 10 % 8 = 2 puts the new one 52 pixels right of and below the work area's corner.
      // Only x is tested, and y follows it.
      if (x == CW_USEDEFAULT) {
        x = work.left + 26 * static_cast<int>(G().topLevels.size() % 8);
        y = work.top + 26 * static_cast<int>(G().topLevels.size() % 8);
      }
      if (width == CW_USEDEFAULT) {
        // A work area of 1920 by 1040 gives a default size of 1440 by 780.
        width = (work.right - work.left) * 3 / 4;
        height = (work.bottom - work.top) * 3 / 4;
      }
    } else {
      if (x == CW_USEDEFAULT) x = y = 0;
      if (width == CW_USEDEFAULT) width = height = 0;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->client = NewWindowSurface();
    Window *raw = w.get();
    G().Forget(reinterpret_cast<uintptr_t>(hwnd));
    G().windows[reinterpret_cast<uintptr_t>(hwnd)] = std::move(w);
    // A message-only window is in the map but in no stacking list, so the enumerations and
    // FindWindow do not meet it.
    if (!messageOnly) LinkFront(raw);
  }
  if (topLevel) {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    RECT r = w->rect;
    DWORD s = w->style, es = w->exStyle;
    bool mo = w->messageOnly;
    HICON icon = w->cls->icon ? w->cls->icon : w->cls->iconSmall;
    lk.unlock();
    if (!mo) platform::Screen().OnCreate(hwnd, r, s, es);
    if (!mo && icon) platform::Screen().OnIcon(hwnd, icon);
  }

  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parentOrOwner;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(requestedStyle);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  MINMAXINFO created{};
  const bool resizable = topLevel && ((style & WS_THICKFRAME) || !(style & WS_POPUP));
  // The window is asked for its size limits before WM_NCCREATE. The answer is kept until the end
  // of creation, where TellMinTrackSize passes it to the screen without asking a second time.
  if (resizable) {
    created = DefaultMinMaxInfo();
    CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&created));
  }
  // A zero answer cancels the creation. The window gets WM_NCDESTROY but not WM_DESTROY, since it
  // did not get WM_CREATE either, and then leaves the tables and the screen.
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    Lock lk(WinLock());
    if (Window *w = Find(hwnd)) RemoveLocked(w);
    lk.unlock();
    if (topLevel) platform::Screen().OnDestroy(hwnd);
    return nullptr;
  }
  if (topLevel) {
    // The caption WM_NCCREATE took is the screen's title of the window from the start (a
    // window manager's task bar and window list show it), as later WM_SETTEXT changes are.
    std::string title;
    bool shown = false;
    {
      Lock lk(WinLock());
      if (Window *w = Find(hwnd)) {
        title = w->text;
        shown = !w->messageOnly;
      }
    }
    if (shown) platform::Screen().OnTitle(hwnd, title.c_str());
  }
  RECT rc;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    // Any message sent during creation may have destroyed the window, so each step looks it up
    // anew and gives up with null when it is gone.
    if (!w) return nullptr;
    rc = w->rect;
  }
  RECT client = rc;
  // The procedure turns the window rectangle into the client rectangle, and the differences become
  // the insets. With a thick frame and a caption, the default answer for 0, 0, 200, 100 is 4, 22,
  // 196, 96, so the insets are 4, 22, 4 and 4.
  CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return nullptr;
    w->insets = RECT{std::max(0, static_cast<int>(client.left - rc.left)), std::max(0, static_cast<int>(client.top - rc.top)),
                     std::max(0, static_cast<int>(rc.right - client.right)),
                     std::max(0, static_cast<int>(rc.bottom - client.bottom))};
    NoteSurfaceSizes(w);
  }
  // At this point the window is complete, so -1 leads through the full DestroyWindow. The error is
  // set afterwards because the calls made during destruction may change it.
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (resizable) TellMinTrackSize(hwnd, &created);
  if (!topLevel && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
    LONG_PTR id = GetWindowLongPtr(hwnd, GWLP_ID);
    // Low word: what happened; high word: the child's id.
    if (IsWindow(hwnd)) Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id), reinterpret_cast<LPARAM>(hwnd));
  }
  WPARAM kind;
  int cw, ch;
  POINT pos;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return nullptr;
    kind = SizeKind(w);
    cw = ClientWidth(w);
    ch = ClientHeight(w);
    pos = ClientPosInParent(w);
  }
  // The first WM_SIZE and WM_MOVE are sent from here even though nothing has moved, so that a
  // program can lay out its contents before it is shown.
  CallProc(hwnd, WM_SIZE, kind, MAKELPARAM(cw, ch));
  CallProc(hwnd, WM_MOVE, 0, PointParam(pos.x, pos.y));
  if (!IsWindow(hwnd)) return nullptr;
  if (requestedStyle & WS_VISIBLE) {
    int cmd = SW_SHOW;
    if (requestedStyle & WS_MAXIMIZE) cmd = SW_SHOWMAXIMIZED;
    // Tested last, so minimised wins when both bits were asked for.
    if (requestedStyle & WS_MINIMIZE) cmd = SW_SHOWMINIMIZED;
    ShowWindow(hwnd, cmd);
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// The order a program sees is WM_DESTROY for the parent, then the whole of each child's
// destruction, then WM_NCDESTROY for the parent. While it handles WM_DESTROY a window can still
// reach its children. The record itself goes last, after both messages.
static void DestroyTree(HWND hwnd) {
  bool lostCapture = false;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return;
    w->destroying = true;
    Globals &g = G();
    // Focus is dropped here without WM_KILLFOCUS, and capture without WM_CAPTURECHANGED; for
    // capture the screen is told after the lock is released.
    if (g.focus && IsSelfOrDescendant(hwnd, g.focus)) g.focus = nullptr;
    if (g.capture && IsSelfOrDescendant(hwnd, g.capture)) {
      g.capture = nullptr;
      lostCapture = true;
    }
  }
  if (lostCapture) platform::Screen().OnCapture(nullptr);
  CallProc(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    // The list is copied only after WM_DESTROY, because the handler may have added or destroyed
    // children.
    if (w) children = w->children;
  }
  for (HWND c : children) DestroyTree(c);
  CallProc(hwnd, WM_NCDESTROY, 0, 0);
  Lock lk(WinLock());
  if (Window *w = Find(hwnd)) RemoveLocked(w);
}

BOOL DestroyWindow(HWND hwnd) {
  HWND parent = nullptr;
  LONG_PTR id = 0;
  bool notify = false, topLevel = false, wasActive = false, messageOnly = false;
  std::vector<HWND> owned;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // A window can be destroyed only by the thread that made it, which is the one that handles its
    // messages.
    if (w->queue->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow again for the same window, say from WM_DESTROY, gets TRUE
    // at once and does not start a second round.
    if (w->destroying) return TRUE;
    w->destroying = true;
    topLevel = IsTopLevel(w);
    messageOnly = w->messageOnly;
    if (!topLevel) {
      parent = w->parent;
      id = w->id;
      notify = !(w->exStyle & WS_EX_NOPARENTNOTIFY);
    }
    // Owned windows are gathered by handle under the lock and destroyed before their owner. Each
    // one is checked again later, since destroying one may take others along.
    for (auto &kv : G().windows)
      if (kv.second->owner == hwnd && !kv.second->destroying) owned.push_back(kv.second->hwnd);
    wasActive = G().active == hwnd;
    if ((w->style & WS_VISIBLE) && !topLevel) {
      if (Find(parent)) {
        RECT r = w->rect;
        // InvalidateRect has to run without the lock, so the lock is given up for the call.
        // Afterwards w may be stale and is looked up again.
        lk.unlock();
        InvalidateRect(parent, &r, TRUE);
        lk.lock();
        w = Find(hwnd);
        if (!w) return TRUE;
      }
    }
    // Hidden before any destruction message goes out, so the visibility tests already say no while
    // the handlers run.
    if (w) w->style &= ~WS_VISIBLE;
    VisibilityChanged();
  }
  for (HWND o : owned)
    if (IsWindow(o)) DestroyWindow(o);
  if (notify && IsWindow(parent)) Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hwnd));
  // Read now because the record is gone after DestroyTree. It is needed below to choose the next
  // active window.
  HWND owner = nullptr;
  {
    Lock lk(WinLock());
    if (Window *w = Find(hwnd)) owner = w->owner;
  }
  DestroyTree(hwnd);
  if (topLevel && !messageOnly) platform::Screen().OnDestroy(hwnd);
  if (wasActive) {
    Window *o;
    HWND next = nullptr;
    {
      Lock lk(WinLock());
      o = Find(owner);
      if (o && VisibleChain(o)) next = owner;
      // Removing the window cleared the active handle. If a handler has activated another window
      // since, that one stays; otherwise a visible owner takes over.
      if (G().active != nullptr) return TRUE;
    }
    if (next) SetActiveWindow(next);
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  // The desktop and the task bar have no record in the map, so Find would not know them.
  if (hwnd == kDesktop || hwnd == kTaskBar) return TRUE;
  Lock lk(WinLock());
  return Find(hwnd) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Window procedures

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// The answers a window gives when its own procedure passes a message on. The cases that need
// window data take the lock only to read or change the record; anything that sends further
// messages or calls the screen comes after its release. Several messages start others here, such
// as WM_WINDOWPOSCHANGED, which leads to WM_MOVE and WM_SIZE.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto *cs = reinterpret_cast<CREATESTRUCT *>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        Lock lk(WinLock());
        // This is where a new window gets its caption. A procedure that handles WM_NCCREATE
        // without passing it on leaves the text empty.
        if (Window *w = Find(hwnd)) w->text = cs->lpszName;
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT ins;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return 0;
        ins = InsetsFor(w->style, w->exStyle);
      }
      // With wParam set, lParam is a larger record whose first rectangle is the one to shrink;
      // otherwise lParam is the rectangle itself.
      RECT *r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0] : reinterpret_cast<RECT *>(lParam);
      if (!r) return 0;
      r->left += ins.left;
      r->top += ins.top;
      // Clamped so that a window smaller than its frame gets an empty client area and not an
      // inverted one.
      r->right = std::max(r->left, r->right - ins.right);
      r->bottom = std::max(r->top, r->bottom - ins.bottom);
      return 0;
    }
    case WM_NCPAINT: {
      Lock lk(WinLock());
      Window *w = Find(hwnd);
      if (!w) return 0;
      RECT ins = w->insets;
      // Without insets there is no frame to draw.
      if (ins.left || ins.top || ins.right || ins.bottom) {
        SyncSurfaces(w);
        PaintDefaultFrame(w);
        MarkScreenDirty(hwnd);
        // PaintCaption is called without the lock, after the default frame beneath it has been
        // drawn.
        lk.unlock();
        PaintCaption(hwnd);
      }
      return 0;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      // Scroll bars come first and treat a double click as another press, so quick clicks on an
      // arrow all count.
      if (wParam == HTHSCROLL || wParam == HTVSCROLL) {
        StartWindowScrollTrack(hwnd, wParam == HTHSCROLL ? SB_HORZ : SB_VERT,
                               POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      if (message == WM_NCLBUTTONDOWN) return NcLButtonDown(hwnd, wParam, lParam);
      if (wParam != HTCAPTION) return 0;
      const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
      // Reached only for a double click on the caption. It toggles between maximised and restored,
      // and only when the window has a maximise box.
      if (style & WS_MAXIMIZEBOX) SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    }
    case WM_NCACTIVATE: {
      Lock lk(WinLock());
      // The caption's colour depends on which window is active, so the frame has to be drawn
      // again.
      if (Window *w = Find(hwnd)) w->frameDirty = true;
      return TRUE;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      Lock lk(WinLock());
      Window *w = Find(hwnd);
      if (!w) return HTNOWHERE;
      // The window and client rectangles are worked out in screen coordinates from the client
      // origin, which is right for children too. The tests run from the inside out: client area,
      // scroll bars, caption with its buttons, sizing border, plain border.
      POINT org = ClientOrigin(w);
      RECT client{org.x, org.y, org.x + ClientWidth(w), org.y + ClientHeight(w)};
      RECT win{org.x - w->insets.left, org.y - w->insets.top, client.right + w->insets.right,
               client.bottom + w->insets.bottom};
      auto in = [&p](const RECT &r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
      if (!in(win)) return HTNOWHERE;
      if (in(client)) return HTCLIENT;
      if ((w->style & WS_VSCROLL) && p.x >= client.right && p.x < client.right + 16 && p.y >= client.top &&
          p.y < client.bottom)
        return HTVSCROLL;
      if ((w->style & WS_HSCROLL) && p.y >= client.bottom && p.y < client.bottom + 16 && p.x >= client.left &&
          p.x < client.right)
        return HTHSCROLL;
      if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < client.top && p.y >= win.top + 3) {
        int frame = (w->style & WS_THICKFRAME) ? 4 : 3;
        if (p.y >= win.top + frame && p.x >= win.left + frame && p.x < win.right - frame) {
          // The button test wants the point relative to the window's corner, hence the
          // subtraction.
          const int button = CaptionButtonHitLocked(w, POINT{p.x - win.left, p.y - win.top});
          return button != HTNOWHERE ? button : HTCAPTION;
        }
      }
      if (w->style & WS_THICKFRAME) {
        bool left = p.x < win.left + 4, right = p.x >= win.right - 4, top = p.y < win.top + 4,
             bottom = p.y >= win.bottom - 4;
        // Corners come before sides, since a point in a corner lies in two of the 4-pixel bands at
        // once.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
      }
      return HTBORDER;
    }
    case WM_SETTEXT: {
      const char *text = reinterpret_cast<const char *>(lParam);
      bool top;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        w->text = text ? text : "";
        w->frameDirty = true;
        top = IsTopLevel(w) && !w->messageOnly;
      }
      // Only the title of a real top-level window concerns the screen; the text of a child is just
      // stored.
      if (top) platform::Screen().OnTitle(hwnd, text ? text : "");
      return TRUE;
    }
    case WM_GETTEXT: {
      char *buf = reinterpret_cast<char *>(lParam);
      if (!buf || wParam == 0) return 0;
      Lock lk(WinLock());
      Window *w = Find(hwnd);
      if (!w) {
        buf[0] = 0;
        return 0;
      }
      return static_cast<LRESULT>(platform::CopyGbkField(buf, static_cast<size_t>(wParam), w->text));
    }
    case WM_SETICON: {
      HICON old, shown;
      bool top;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return 0;
        HICON &slot = wParam == ICON_SMALL ? w->iconSmall : w->iconBig;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
        // The screen shows the big icon and falls back to the small one. Taking the big icon away
        // with a null handle therefore brings the small one up.
        shown = w->iconBig ? w->iconBig : w->iconSmall;
        top = IsTopLevel(w) && !w->messageOnly;
      }
      if (top) platform::Screen().OnIcon(hwnd, shown);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      Lock lk(WinLock());
      Window *w = Find(hwnd);
      if (!w) return 0;
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w->iconBig);
      if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(w->iconSmall);
      return reinterpret_cast<LRESULT>(w->iconSmall ? w->iconSmall : w->iconBig);  // ICON_SMALL2
    }
    case WM_GETTEXTLENGTH: {
      Lock lk(WinLock());
      Window *w = Find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush;
      int cw, ch;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        // 0 tells the sender that nothing was erased, which is right for a class without a
        // background brush.
        if (!w || !w->cls->background) return 0;
        brush = w->cls->background;
        cw = ClientWidth(w);
        ch = ClientHeight(w);
      }
      uintptr_t v = reinterpret_cast<uintptr_t>(brush);
      // A class may give a system colour number plus one in place of a brush: the value 6 means
      // colour 5. Small values like these cannot be real brush handles.
      if (v >= 1 && v <= 31) brush = GetSysColorBrush(static_cast<int>(v - 1));
      RECT r{0, 0, cw, ch};
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair marks the window as painted, which keeps WM_PAINT from coming back for the
      // same area.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto *wp = reinterpret_cast<WINDOWPOS *>(lParam);
      if (!wp || (wp->flags & SWP_NOSIZE)) return 0;
      bool resizable, topLevel;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return 0;
        resizable = ResizableLocked(w);
        topLevel = IsTopLevel(w);
      }
      if (!resizable) {
        // A window that cannot be sized is not limited here, but the screen may still hold an old
        // least size for it.
        if (topLevel) TellMinTrackSize(hwnd);
        return 0;
      }
      MINMAXINFO mmi = DefaultMinMaxInfo();
      SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      TellMinTrackSize(hwnd, &mmi);
      // The least size is applied first and the greatest last, so the greatest wins if the two
      // conflict. With the defaults on a screen 1920 wide, a width of 50 becomes 112 and a width
      // of 5000 becomes 1932.
      wp->cx = std::min(std::max(wp->cx, static_cast<int>(mmi.ptMinTrackSize.x)), static_cast<int>(mmi.ptMaxTrackSize.x));
      wp->cy = std::min(std::max(wp->cy, static_cast<int>(mmi.ptMinTrackSize.y)), static_cast<int>(mmi.ptMaxTrackSize.y));
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto *wp = reinterpret_cast<WINDOWPOS *>(lParam);
      if (!wp) return 0;
      WPARAM kind;
      int cw, ch;
      POINT pos;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return 0;
        kind = SizeKind(w);
        cw = ClientWidth(w);
        ch = ClientHeight(w);
        pos = ClientPosInParent(w);
      }
      // WM_MOVE and WM_SIZE after a change of position come from here. A procedure that handles
      // WM_WINDOWPOSCHANGED without passing it on does not get them from this call.
      if (!(wp->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, PointParam(pos.x, pos.y));
      if (!(wp->flags & SWP_NOSIZE)) SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(cw, ch));
      return 0;
    }
    case WM_ACTIVATE:
      // The high word is set for a minimised window, which does not take the focus. If the focus
      // is already on the window or one of its children, it stays there.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = GetFocus();
        bool inside;
        {
          Lock lk(WinLock());
          inside = focus && IsSelfOrDescendant(hwnd, focus);
        }
        if (!inside) SetFocus(hwnd);
      }
      return 0;
    case WM_MOUSEACTIVATE:
    case WM_SETCURSOR:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU: {
      HWND parent = nullptr;
      HCURSOR cursor = nullptr;
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return 0;
        if (!IsTopLevel(w)) parent = w->parent;
        cursor = w->cls->cursor;
      }
      // A child offers these messages to its parent first, and through the parent's default
      // handling they climb to the top-level window.
      if (parent) {
        LRESULT r = SendMessage(parent, message, wParam, lParam);
        if (message == WM_SETCURSOR && r) return r;
        if (message == WM_MOUSEACTIVATE && r) return r;
        // For the wheel and the context menu the parent's answer is final. For the other two a
        // zero answer means undecided, and the child goes on with its own default.
        if (message != WM_SETCURSOR && message != WM_MOUSEACTIVATE) return r;
      }
      if (message == WM_MOUSEACTIVATE) return MA_ACTIVATE;
      if (message == WM_SETCURSOR) {
        // In the client area the class cursor is set, if there is one; elsewhere it is the arrow.
        // Without a class cursor the client area keeps the present cursor.
        if (LOWORD(lParam) == HTCLIENT && cursor) {
          SetCursor(cursor);
          return TRUE;
        }
        if (LOWORD(lParam) != HTCLIENT) {
          SetCursor(LoadCursor(nullptr, IDC_ARROW));
          return FALSE;
        }
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_CONTEXTMENU carries screen coordinates, while the button message came in client
      // coordinates.
      ClientToScreen(hwnd, &p);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits of the command are not part of it, so they are masked off for the
      // comparison. SizeMoveLoop gets the unmasked value.
      switch (wParam & 0xFFF0u) {
        case SC_CLOSE:
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_MOVE:
        case SC_SIZE:
          SizeMoveLoop(hwnd, static_cast<UINT>(wParam), lParam);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Edit fields and list boxes have the window colour behind their text, the other controls
      // the button face. The text background and the returned brush must agree, or the text would
      // stand in boxes of another colour.
      bool edit = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------------------
// Window longs

// The window's extra bytes at index as a T: copied to *old and, when value is given,
// replaced. False (last error ERROR_INVALID_INDEX) unless they lie inside the extra bytes.
// Called with the window lock held.
template <class T>
static bool ExchangeExtra(Window *w, int index, const T *value, T *old) {
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > w->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return false;
  }
  // The index need not be a multiple of the value's size, so the bytes are copied and not read
  // through a cast pointer.
  std::memcpy(old, w->extra.data() + index, sizeof(T));
  if (value) std::memcpy(w->extra.data() + index, value, sizeof(T));
  return true;
}

// GetWindowLong and SetWindowLong on the extra bytes (index >= 0): the LONG at index, which
// value (when given) replaces; 0 with the last error set for a bad window or index.
static LONG ExchangeExtraLong(HWND hwnd, int index, const LONG *value) {
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return 0;
  LONG old = 0;
  // A bad index leaves old at 0, so the result is 0 with the error already set.
  ExchangeExtra(w, index, value, &old);
  return old;
}

// The indexes that hold pointers, which do not fit a LONG: GetWindowLongPtr and
// SetWindowLongPtr serve them.
static bool IsPointerIndex(int index) {
  return index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      // One index serves two links: the owner for a top-level window, the parent for a child.
      return reinterpret_cast<LONG_PTR>(IsTopLevel(w) ? w->owner : w->parent);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      // The stored style does not hold the minimised and maximised bits; they are added here from
      // the flags. The cast through int32_t sign-extends, so a style with WS_POPUP, the top bit,
      // comes out negative.
      return static_cast<LONG_PTR>(static_cast<int32_t>(w->style | (w->minimized ? WS_MINIMIZE : 0) |
                                                        (w->maximized && !w->minimized ? WS_MAXIMIZE : 0)));
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(static_cast<int32_t>(w->exStyle));
    case GWLP_USERDATA:
      return w->userData;
    default:
      break;
  }
  LONG_PTR v = 0;
  // The type is written out because it cannot be deduced from a null pointer.
  ExchangeExtra<LONG_PTR>(w, index, nullptr, &v);
  return v;
}

static LONG_PTR SetStyleLong(HWND hwnd, int index, DWORD value) {
  STYLESTRUCT ss{};
  bool resizableBefore, resizableAfter;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return 0;
    ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
    resizableBefore = ResizableLocked(w);
  }
  // The handler of WM_STYLECHANGING gets this record and may change styleNew; what it leaves there
  // is what gets stored.
  ss.styleNew = value;
  SendMessage(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) {
      DWORD keep = WS_CHILD;  // a window does not change between child and top-level here
      w->style = (ss.styleNew & ~keep) | (w->style & keep);
      // These two states are kept in flags and are not changed through the style. WS_VISIBLE can
      // be changed this way, but without the messages and the screen calls that ShowWindow makes.
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
      VisibilityChanged();
    } else {
      DWORD keep = WS_EX_TOPMOST;  // SetWindowPos changes the topmost band
      w->exStyle = (ss.styleNew & ~keep) | (w->exStyle & keep);
    }
    resizableAfter = ResizableLocked(w);
  }
  SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
  // A sizing border given or taken: the screen lets the user size the window as far as it
  // takes, or tells no least size.
  if (resizableBefore != resizableAfter) TellMinTrackSize(hwnd);
  return static_cast<LONG_PTR>(static_cast<int32_t>(ss.styleOld));
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  // Style changes send messages, so this path has to leave before the lock is taken below.
  if (index == GWL_STYLE || index == GWL_EXSTYLE) {
    if (!IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return SetStyleLong(hwnd, index, static_cast<DWORD>(value));
  }
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return 0;
  LONG_PTR old;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // A null procedure is ignored, while the old one is still returned. A program that replaces
      // the procedure keeps that value for CallWindowProc.
      if (value) w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(w->instance);
      w->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      if (IsTopLevel(w)) {
        old = reinterpret_cast<LONG_PTR>(w->owner);
        // As at creation, the owner is the top-level window of the handle given. For a child this
        // index only reads the parent; SetParent is the call that changes it.
        w->owner = RootOf(reinterpret_cast<HWND>(value));
        return old;
      }
      return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
    default:
      break;
  }
  old = 0;
  ExchangeExtra(w, index, &value, &old);
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  // A 64-bit pointer would be cut in half by a LONG, so these indexes fail here instead of giving
  // half a value.
  if (IsPointerIndex(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index >= 0) return ExchangeExtraLong(hwnd, index, nullptr);
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (IsPointerIndex(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (index >= 0) return ExchangeExtraLong(hwnd, index, &value);
  if (index == GWL_STYLE || index == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// ---------------------------------------------------------------------------------------
// Parent, owner, children

HWND GetParent(HWND hwnd) {
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (!IsTopLevel(w)) return w->parent;
  // An overlapped window may have an owner, but only a popup reports it here. GetWindow with
  // GW_OWNER gives it for both.
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return IsTopLevel(w) ? kDesktop : w->parent;
    case GA_ROOT:
      return RootOf(hwnd);
    case GA_ROOTOWNER: {
      HWND r = RootOf(hwnd);
      Window *rw = Find(r);
      // Climbs from owner to owner, so a dialog opened from a dialog leads to the main window. A
      // missing owner ends the climb at the last one found.
      while (rw && rw->owner) {
        Window *o = Find(rw->owner);
        if (!o) break;
        rw = o;
      }
      return rw ? rw->hwnd : nullptr;
    }
    default:
      return nullptr;
  }
}

HWND SetParent(HWND child, HWND newParent) {
  HWND old;
  {
    Lock lk(WinLock());
    Window *w = Find(child);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (newParent == kDesktop) newParent = nullptr;
    Window *np = Find(newParent);
    // A window put under itself or one of its own descendants would form a ring, and the loops
    // that climb the parents would not end.
    if (newParent && (!np || IsSelfOrDescendant(child, newParent))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    old = IsTopLevel(w) ? kDesktop : w->parent;
    // The order matters: unlinking reads the old style and parent to find the old list, and
    // LinkFront below reads the new ones to find the new list. The rectangle keeps its numbers,
    // which from now on count from the new parent.
    Unlink(w);
    if (np) {
      w->parent = newParent;
      w->style |= WS_CHILD;
      w->style &= ~WS_POPUP;
      w->owner = nullptr;
    } else {
      w->parent = nullptr;
      w->style &= ~WS_CHILD;
      w->style |= WS_POPUP;
    }
    VisibilityChanged();
    LinkFront(w);
  }
  InvalidateRect(child, nullptr, TRUE);
  if (old && old != kDesktop) InvalidateRect(old, nullptr, TRUE);
  return old;
}

HWND GetWindow(HWND hwnd, UINT command) {
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return IsTopLevel(w) ? w->owner : nullptr;
  if (command == GW_ENABLEDPOPUP) {
    for (HWND h : TopLevels()) {
      Window *o = Find(h);
      // Takes the highest window that is directly owned, visible, enabled, not minimised and
      // allowed to be activated. Without one the window itself is the answer, which
      // ActivateEnabledPopupOf relies on.
      if (o && o->owner == hwnd && VisibleChain(o) && !(o->style & WS_DISABLED) && !o->minimized &&
          !(o->exStyle & WS_EX_NOACTIVATE))
        return h;
    }
    return hwnd;
  }
  auto &list = SiblingsOf(w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  if (it == list.end() || list.empty()) return nullptr;
  switch (command) {
    case GW_HWNDFIRST:
      return list.front();
    case GW_HWNDLAST:
      return list.back();
    case GW_HWNDNEXT:
      // Lists run from top to bottom, so the next window is the one just below and the previous
      // one the one just above.
      return (it + 1) == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == list.begin() ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd || hwnd == kDesktop) {
    Lock lk(WinLock());
    return G().topLevels.empty() ? nullptr : G().topLevels.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDlgItem(HWND dialog, int id) {
  Lock lk(WinLock());
  Window *w = Find(dialog);
  if (!w) return nullptr;
  // Looks at direct children only, from the top of the stacking, and takes the first with the id
  // when several share it.
  for (HWND c : w->children) {
    Window *cw = Find(c);
    if (cw && cw->id == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  return (w && !IsTopLevel(w)) ? static_cast<int>(w->id) : 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Lock lk(WinLock());
  if (parent == hwnd) return FALSE;
  return IsSelfOrDescendant(parent, hwnd) ? TRUE : FALSE;
}

// Each child is followed at once by its own descendants, so a parent stands before its children in
// the result. Called with WinLock held.
static void CollectDescendants(HWND hwnd, std::vector<HWND> *out) {
  Window *w = Find(hwnd);
  if (!w) return;
  for (HWND c : w->children) {
    out->push_back(c);
    CollectDescendants(c, out);
  }
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
  // The handles are copied under the lock and the callback runs without it, so it may create, move
  // or destroy windows. Handles destroyed in the meantime are skipped; windows created meanwhile
  // are not visited. FALSE means that the callback stopped the walk.
  std::vector<HWND> list;
  {
    Lock lk(WinLock());
    if (!parent || parent == kDesktop) {
      for (HWND t : G().topLevels) {
        list.push_back(t);
        CollectDescendants(t, &list);
      }
    } else {
      CollectDescendants(parent, &list);
    }
  }
  for (HWND h : list)
    if (IsWindow(h) && !callback(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
  std::vector<HWND> list;
  {
    Lock lk(WinLock());
    list = G().topLevels;
  }
  for (HWND h : list)
    if (IsWindow(h) && !callback(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC callback, LPARAM lParam) {
  std::vector<HWND> list;
  {
    Lock lk(WinLock());
    for (HWND h : G().topLevels) {
      Window *w = Find(h);
      // Only top-level windows are looked at; the thread is the one whose queue the window was
      // created with.
      if (w && w->queue->threadId == threadId) list.push_back(h);
    }
  }
  for (HWND h : list)
    if (IsWindow(h) && !callback(h, lParam)) return FALSE;
  return TRUE;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  if (className && !IS_INTRESOURCE(className) && platform::GbkEqualNoCase(className, "Shell_TrayWnd") &&
      (!windowName || !*windowName))
    return kTaskBar;
  Lock lk(WinLock());
  // The search goes from the top of the stacking, so the highest match is returned. The stored
  // text is compared exactly, capitals included, and no message is sent to the window.
  for (HWND h : G().topLevels) {
    Window *w = Find(h);
    if (!w) continue;
    if (className) {
      if (IS_INTRESOURCE(className)) {
        if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))) continue;
      } else if (!platform::GbkEqualNoCase(w->cls->name, className)) {
        continue;
      }
    }
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

HWND GetDesktopWindow() { return kDesktop; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return w->queue->threadId;
}

// ---------------------------------------------------------------------------------------
// Visibility, state and activation

// ShowWindow on the task bar: hiding or showing it is a request to the screen backend.
static BOOL ShowTaskBar(int command) {
  const bool visible = command != SW_HIDE;
  bool wasVisible;
  {
    Lock lk(WinLock());
    wasVisible = !G().taskBarHidden;
    G().taskBarHidden = !visible;
  }
  // The request carries the top-level window at the end of the active window's owner chain, so the
  // screen knows on whose behalf it is made.
  HWND frame = GetAncestor(GetActiveWindow(), GA_ROOTOWNER);
  platform::Screen().OnTaskBar(visible, frame);
  return wasVisible ? TRUE : FALSE;
}

// Back from minimised a window hears its size again (it heard SIZE_MINIMIZED last), also
// when it comes back as large as it was minimised (its move sent no WM_SIZE then).
static void SizeAgainAfterMinimized(HWND hwnd, const RECT &was) {
  WPARAM kind;
  int cw, ch;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || w->minimized) return;
    // A different size means that SetWindowPos has already led to a WM_SIZE, and a second one
    // would be superfluous.
    if (w->rect.right - w->rect.left != was.right - was.left || w->rect.bottom - w->rect.top != was.bottom - was.top)
      return;
    kind = SizeKind(w);
    cw = ClientWidth(w);
    ch = ClientHeight(w);
  }
  SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(cw, ch));
}

// The windows a top-level window owns (directly or through others) go with it when it is
// minimised, as Windows hides them (WM_SHOWWINDOW with SW_PARENTCLOSING), and come back
// when it is restored (SW_PARENTOPENING); windows the program hid meanwhile stay hidden.
static void ShowOwnedAlong(HWND owner, bool show) {
  std::vector<HWND> along;
  {
    Lock lk(WinLock());
    for (HWND h : TopLevels()) {
      Window *o = Find(h);
      bool owned = false;
      for (Window *p = o; p && p->owner && !owned; p = Find(p->owner)) owned = p->owner == owner;
      if (!owned) continue;
      // The mark records which windows were hidden on this occasion. Only marked ones come back,
      // so a window that was hidden beforehand stays hidden when its owner returns.
      if (!show && (o->style & WS_VISIBLE) && !o->hiddenWithOwner) {
        o->hiddenWithOwner = true;
        along.push_back(h);
      } else if (show && o->hiddenWithOwner) {
        o->hiddenWithOwner = false;
        along.push_back(h);
      }
    }
  }
  if (show) std::reverse(along.begin(), along.end());  // bottom first: the top one ends on top
  // The messages go out after the lock is released, from a list of handles gathered while it was
  // held.
  for (HWND h : along) {
    SendMessage(h, WM_SHOWWINDOW, show ? TRUE : FALSE, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
    SetWindowPos(h, show ? HWND_TOP : nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_NOZORDER | SWP_HIDEWINDOW));
  }
}

// A disabled window that is active (restored, it took the activation) gives it to its
// enabled popup on the screen, the window it is disabled for.
static void ActivateEnabledPopupOf(HWND hwnd) {
  if (GetActiveWindow() != hwnd || IsWindowEnabled(hwnd)) return;
  if (HWND popup = GetWindow(hwnd, GW_ENABLEDPOPUP); popup && popup != hwnd) SetActiveWindow(popup);
}

// A window back from minimised: told its size again, and a top-level one brings back the
// windows it owns and hands the activation on to its enabled popup when it is disabled.
static void BackFromMinimized(HWND hwnd, const RECT &was, bool topLevel) {
  SizeAgainAfterMinimized(hwnd, was);
  if (!topLevel) return;
  ShowOwnedAlong(hwnd, true);
  ActivateEnabledPopupOf(hwnd);
}

// The state is read once at the start, and the cases below act on these copies even if a handler
// changes the window meanwhile. They change the flags under the lock, tell the screen and let
// SetWindowPos do the showing, moving and repainting. The result says whether the window was
// visible before.
BOOL ShowWindow(HWND hwnd, int command) {
  if (hwnd == kTaskBar) return ShowTaskBar(command);
  if (command == SW_HIDE) {
    Lock lk(WinLock());
    if (Window *w = Find(hwnd)) w->hiddenWithOwner = false;  // the program's own hiding holds
  }
  bool wasVisible, topLevel, minimized, maximized;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    topLevel = IsTopLevel(w);
    minimized = w->minimized;
    maximized = w->maximized;
  }
  const UINT keep = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  switch (command) {
    case SW_HIDE: {
      if (!wasVisible) return FALSE;
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_NOACTIVATE | SWP_HIDEWINDOW);
      bool active;
      {
        Lock lk(WinLock());
        active = G().active == hwnd;
      }
      // The window was active and is now hidden, so the activation has to go elsewhere.
      if (active) ActivateAfterLoss(hwnd);
      return TRUE;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        // The normal place is saved only when leaving the normal state. Minimising a maximised
        // window must not overwrite it with the maximised rectangle. Minimising changes the flag
        // alone; w->rect keeps its value.
        if (!w->minimized && !w->maximized) w->restoreRect = w->rect;
        w->minimized = true;
        w->style |= WS_VISIBLE;
        VisibilityChanged();
      }
      // Minimising a window that is already minimised does not repeat the request or hide the
      // owned windows again.
      if (topLevel && !minimized) platform::Screen().OnMinimize(hwnd, true);
      if (topLevel && !minimized) ShowOwnedAlong(hwnd, false);
      SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
      if (command == SW_SHOWMINIMIZED && topLevel) SetActiveWindow(hwnd);
      return wasVisible;
    }
    case SW_MAXIMIZE: {
      if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      RECT target{}, was{};
      {
        Lock lk(WinLock());
        Window *w = Find(hwnd);
        if (!w) return FALSE;
        if (!w->minimized && !w->maximized) w->restoreRect = w->rect;
        w->minimized = false;
        w->maximized = true;
        if (topLevel) {
          // A top-level window fills the work area, a child the client area of its parent.
          target = platform::Screen().WorkArea();
        } else if (Window *p = Find(w->parent)) {
          target = RECT{0, 0, ClientWidth(p), ClientHeight(p)};
        }
        // Kept so that SizeAgainAfterMinimized can tell whether the move below changes the size.
        was = w->rect;
      }
      if (topLevel && minimized) platform::Screen().OnMinimize(hwnd, false);
      SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                   SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
      if (topLevel && !maximized) platform::Screen().OnMaximize(hwnd, true);
      if (minimized) BackFromMinimized(hwnd, was, topLevel);
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      if (minimized || maximized) {
        if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // A window minimised from maximised is restored to maximised (SW_SHOWNORMAL
        // makes it normal); otherwise it goes back to its normal place and size.
        const bool toMaximized = minimized && maximized && command == SW_RESTORE;
        RECT r, was;
        {
          Lock lk(WinLock());
          Window *w = Find(hwnd);
          if (!w) return FALSE;
          r = w->restoreRect;
          if (toMaximized) {
            if (topLevel) {
              r = platform::Screen().WorkArea();
            } else if (Window *p = Find(w->parent)) {
              r = RECT{0, 0, ClientWidth(p), ClientHeight(p)};
            }
          }
          was = w->rect;
          // The flags change before SetWindowPos, because the WM_SIZE it leads to takes its kind
          // from them through SizeKind.
          w->minimized = false;
          w->maximized = toMaximized;
        }
        if (topLevel && minimized) platform::Screen().OnMinimize(hwnd, false);
        if (topLevel && maximized && !toMaximized) platform::Screen().OnMaximize(hwnd, false);
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        if (minimized) BackFromMinimized(hwnd, was, topLevel);
        return wasVisible;
      }
      // A window that is neither minimised nor maximised only needs to be shown.
      [[fallthrough]];
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    default: {
      // Only top-level windows are activated, and not for the two commands that forbid it. When
      // the window is already visible, activation is all that is left to do.
      bool activate = topLevel && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
      if (!wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE));
      } else if (activate) {
        SetActiveWindow(hwnd);
      }
      return wasVisible;
    }
  }
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT *placement) {
  if (!placement) return FALSE;
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return FALSE;
  placement->length = sizeof *placement;
  // The flag reports a window that will come back maximised; SetWindowPlacement reads the same
  // flag to set that up.
  placement->flags = w->minimized && w->maximized ? WPF_RESTORETOMAXIMIZED : 0;
  placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // While the window is minimised or maximised its present rectangle is not the normal one, so the
  // saved rectangle is given.
  placement->rcNormalPosition = w->minimized || w->maximized ? w->restoreRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT *placement) {
  if (!placement) return FALSE;
  const RECT &r = placement->rcNormalPosition;
  bool normal;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    normal = !w->minimized && !w->maximized;
    // A minimised or maximised window does not move now; the rectangle is used when it is
    // restored. A window in its normal state is moved at once, below.
    if (!normal) w->restoreRect = r;
    if (w->minimized) w->maximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
  }
  if (normal) SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const bool zoomed = IsZoomed(hwnd) != FALSE, iconic = IsIconic(hwnd) != FALSE;
  const UINT cmd = placement->showCmd;
  // ShowWindow is called only when the state asked for differs from the present one, so setting
  // the same placement again does not send the messages a second time.
  if ((cmd == SW_SHOWMAXIMIZED && !zoomed) || ((cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE) && !iconic) ||
      ((cmd == SW_SHOWNORMAL || cmd == SW_RESTORE) && (zoomed || iconic)))
    ShowWindow(hwnd, static_cast<int>(cmd));
  return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Lock lk(WinLock());
  if (hwnd == kTaskBar) return G().taskBarHidden ? FALSE : TRUE;
  Window *w = Find(hwnd);
  return (w && VisibleChain(w)) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  return (w && w->minimized) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  return (w && w->maximized && !w->minimized) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled, onScreen;
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // wasDisabled equal to !enable means that nothing changes, and no message is sent. The result
    // is the former state: nonzero when the window was disabled.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    onScreen = IsTopLevel(w) && !w->messageOnly;
  }
  if (onScreen) platform::Screen().OnEnable(hwnd, enable != FALSE);
  // A window disabled while it holds the mouse capture has to let go of it; the default handling
  // of WM_CANCELMODE does that.
  if (!enable) SendMessage(hwnd, WM_CANCELMODE, 0, 0);
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  return (w && !(w->style & WS_DISABLED)) ? TRUE : FALSE;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old;
  bool oldMin = false, newMin = false;
  {
    Lock lk(WinLock());
    if (hwnd) {
      Window *w = FindOrFail(hwnd);
      if (!w) return nullptr;
      // Activation belongs to top-level windows, so a child stands for its root.
      hwnd = RootOf(hwnd);
      w = Find(hwnd);
      if (w->messageOnly) return G().active;
      newMin = w->minimized;
    }
    old = G().active;
    // Activating the active window again does nothing. This also ends the exchange between
    // SetFocus and WM_ACTIVATE, each of which may call for the other.
    if (old == hwnd) return old;
    if (Window *o = Find(old)) oldMin = o->minimized;
  }
  if (old && IsWindow(old)) {
    // The old window hears of its loss first, while it is still recorded as the active one. The
    // new handle is stored after that, and then the new window is told.
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldMin ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  HWND focusToClear = nullptr;
  {
    Lock lk(WinLock());
    G().active = hwnd;
    if (!hwnd && G().focus) focusToClear = G().focus;
  }
  platform::Screen().OnActivate(hwnd);
  if (hwnd && IsWindow(hwnd)) {
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    // The default answer to this message takes the focus. The high word says that the window is
    // minimised, in which case it does not.
    SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, newMin ? 1 : 0), reinterpret_cast<LPARAM>(old));
  }
  // With no active window left there can be no focus either. The window that had it is told
  // through SetFocus, at the very end.
  if (focusToClear) SetFocus(nullptr);
  return old;
}

HWND GetActiveWindow() {
  Lock lk(WinLock());
  return G().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  BringWindowToTop(hwnd);
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------
// Position and size

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  // The path of every move, resize, restacking, show and hide: ask the window with
  // WM_WINDOWPOSCHANGING, change the record under the lock, have the client area worked out,
  // repaint, tell the screen, and report with WM_WINDOWPOSCHANGED. Activation comes last. After
  // each message the window is looked up again, and the call fails if it is gone.
  WINDOWPOS wp{hwnd, insertAfter, x, y, width, height, flags};
  {
    Lock lk(WinLock());
    Window *w = FindOrFail(hwnd);
    if (!w) return FALSE;
    // Values that the flags tell it to ignore are replaced by the present ones, so the handlers
    // and the comparison below see the real rectangle.
    if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
    if (flags & SWP_NOSIZE) wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  wp.cx = std::max(0, wp.cx);
  wp.cy = std::max(0, wp.cy);
  // The handler may have changed the record, flags included, so from here on only its values
  // count.
  flags = wp.flags;

  RECT oldRect, newRect;
  bool moved, sized, showing = false, hiding = false, topLevel, messageOnly, restacked = false, topmost = false;
  HWND parent;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return FALSE;
    topLevel = IsTopLevel(w);
    messageOnly = w->messageOnly;
    parent = topLevel ? nullptr : w->parent;
    oldRect = w->rect;
    newRect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    moved = oldRect.left != newRect.left || oldRect.top != newRect.top;
    sized = (oldRect.right - oldRect.left) != (newRect.right - newRect.left) ||
            (oldRect.bottom - oldRect.top) != (newRect.bottom - newRect.top);
    if (!(flags & SWP_NOZORDER) && !messageOnly) {
      HWND after = wp.hwndInsertAfter;
      // The topmost bit is set before linking, because LinkFront reads it to choose the band.
      if (topLevel && after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (topLevel && after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
      Unlink(w);
      if (after == HWND_BOTTOM) {
        LinkBack(w);
      } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !Find(after)) {
        LinkFront(w);
      } else {
        auto &list = SiblingsOf(w);
        // Putting it behind another window works only among siblings. If that window is in another
        // list, this one goes to the front instead.
        auto it = std::find(list.begin(), list.end(), after);
        if (it == list.end())
          LinkFront(w);
        else
          list.insert(it + 1, hwnd);
      }
      // Owned windows that have ended up below are lifted above the window again.
      KeepOwnedAbove(w);
      restacked = true;
      topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    }
    // showing and hiding are set only for a real change, so showing a visible window neither
    // repaints it nor tells the screen.
    if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
      w->style |= WS_VISIBLE;
      showing = true;
      VisibilityChanged();
    }
    if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
      w->style &= ~WS_VISIBLE;
      hiding = true;
      VisibilityChanged();
    }
    w->rect = newRect;
  }
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.lppos = &wp;
    // In goes the new window rectangle, and out comes the client rectangle in the same place, from
    // which the insets are taken as at creation. The second rectangle gives the handler the old
    // position.
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return FALSE;
    const RECT &c = params.rgrc[0];
    w->insets = RECT{std::max(0, static_cast<int>(c.left - newRect.left)), std::max(0, static_cast<int>(c.top - newRect.top)),
                     std::max(0, static_cast<int>(newRect.right - c.right)),
                     std::max(0, static_cast<int>(newRect.bottom - c.bottom))};
    w->frameDirty = true;
  }
  // Repainting.
  std::vector<std::pair<HWND, RECT>> invalidate;  // whole window when the rect is empty
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return FALSE;
    // Taken before NoteSurfaceSizes is called, as the size to compare the new client area with.
    const int oldCw = w->clientSize.width, oldCh = w->clientSize.height;
    NoteSurfaceSizes(w);
    int cw = ClientWidth(w), ch = ClientHeight(w);
    if (!(flags & SWP_NOREDRAW)) {
      if (showing) {
        invalidate.push_back({hwnd, RECT{0, 0, 0, 0}});
        w->frameDirty = true;
      } else if (sized || (flags & SWP_FRAMECHANGED)) {
        UINT cs = w->cls->style;
        // The class styles ask for a full repaint when the width or the height changes. Otherwise
        // only the newly gained strips are invalid: going from 200 by 100 to 250 by 120 gives 200,
        // 0, 250, 120 and 0, 100, 250, 120.
        bool whole = ((cs & CS_HREDRAW) && cw != oldCw) || ((cs & CS_VREDRAW) && ch != oldCh) ||
                     (flags & SWP_FRAMECHANGED) || (flags & SWP_NOCOPYBITS);
        if (whole) {
          invalidate.push_back({hwnd, RECT{0, 0, 0, 0}});
        } else {
          if (cw > oldCw) invalidate.push_back({hwnd, RECT{oldCw, 0, cw, ch}});
          if (ch > oldCh) invalidate.push_back({hwnd, RECT{0, oldCh, cw, ch}});
        }
      }
      // When a child moves, changes size or hides, the parent has to repaint the area it covered
      // before.
      if (parent && (hiding || ((moved || sized) && (w->style & WS_VISIBLE)))) invalidate.push_back({parent, oldRect});
    }
    if (showing || hiding || moved || sized) MarkScreenDirty(hwnd);
  }
  for (auto &iv : invalidate) {
    // The empty rectangle is the mark for the whole window, which takes the frame and all children
    // along. Real strips have some extent and so cannot be mistaken for it.
    bool whole = iv.second.left == 0 && iv.second.top == 0 && iv.second.right == 0 && iv.second.bottom == 0;
    if (whole)
      RedrawWindow(iv.first, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    else
      InvalidateRect(iv.first, &iv.second, TRUE);
  }
  if (topLevel && !messageOnly) {
    if (restacked) platform::Screen().OnZOrder(hwnd, wp.hwndInsertAfter, topmost);
    if (moved || sized) platform::Screen().OnMove(hwnd, newRect);
    if (showing) platform::Screen().OnShow(hwnd, true);
    if (hiding) platform::Screen().OnShow(hwnd, false);
  }
  WINDOWPOS done = wp;
  // The flags say what really changed, not what was asked for. The default handling then sends
  // WM_MOVE and WM_SIZE only when there is something to report.
  done.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  // Tests the visibility again, because the handlers just called may have hidden or destroyed the
  // window.
  if (topLevel && !(flags & SWP_NOACTIVATE) && !hiding && IsWindowVisible(hwnd)) SetActiveWindow(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT *rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return FALSE;
  if (w->minimized)
    *rect = RECT{0, 0, 0, 0};
  else
    *rect = RECT{0, 0, ClientWidth(w), ClientHeight(w)};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT *rect) {
  if (!rect) return FALSE;
  if (hwnd == kDesktop) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  if (hwnd == kTaskBar) {  // the band below the work area
    const RECT work = platform::Screen().WorkArea();
    *rect = RECT{0, work.bottom, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  Lock lk(WinLock());
  Window *w = FindOrFail(hwnd);
  if (!w) return FALSE;
  // A child's rect counts from its parent, so the place on the screen is found through the client
  // origin, stepping back by the insets. The size comes from rect unchanged.
  POINT org = ClientOrigin(w);
  rect->left = org.x - w->insets.left;
  rect->top = org.y - w->insets.top;
  rect->right = rect->left + (w->rect.right - w->rect.left);
  rect->bottom = rect->top + (w->rect.bottom - w->rect.top);
  return TRUE;
}

// Moves a point by the window's client origin on the screen, times sign (+1: client to
// screen, -1: screen to client). The desktop's origin is 0, 0.
static BOOL ShiftByClientOrigin(HWND hwnd, POINT *point, int sign) {
  if (!point) return FALSE;
  if (hwnd == kDesktop) return TRUE;
  // Only the client origin is added or taken away, so the point may lie outside the window. An
  // unknown window leaves it as it was.
  Lock lk(WinLock());
  Window *w = Find(hwnd);
  if (!w) return FALSE;
  const POINT org = ClientOrigin(w);
  point->x += sign * org.x;
  point->y += sign * org.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT *point) { return ShiftByClientOrigin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, POINT *point) { return ShiftByClientOrigin(hwnd, point, -1); }

int MapWindowPoints(HWND from, HWND to, POINT *points, UINT count) {
  Lock lk(WinLock());
  POINT a{0, 0}, b{0, 0};
  // Null and the desktop both stand for the screen, whose origin is 0, 0.
  if (from && from != kDesktop) {
    Window *w = Find(from);
    if (!w) return 0;
    a = ClientOrigin(w);
  }
  if (to && to != kDesktop) {
    Window *w = Find(to);
    if (!w) return 0;
    b = ClientOrigin(w);
  }
  // From a window with its origin at 114, 92 to one at 100, 50 every point moves by 14, 42. The
  // same shift is packed into the result, 16 bits for each direction.
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRectEx(RECT *rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // The same rule as in CreateWindowEx: neither popup nor child means a caption. A thick frame and
  // a caption turn 0, 0, 640, 480 into -4, -22, 644, 484. Scroll bars are left out of the
  // reckoning.
  if (!(style & (WS_POPUP | WS_CHILD))) style |= WS_CAPTION;
  RECT ins = InsetsFor(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
  rect->left -= ins.left;
  rect->top -= ins.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->right += ins.right;
  rect->bottom += ins.bottom;
  return TRUE;
}

// The deepest visible, enabled child of w under a point given in w's client coordinates.
static HWND DeepestChild(Window *w, POINT p) {
  // Children are listed from the top, so the first one that contains the point covers those below
  // it. A hidden child is passed over, but a disabled one stops the search and its parent is the
  // answer.
  for (HWND c : w->children) {
    Window *cw = Find(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    if (p.x < cw->rect.left || p.x >= cw->rect.right || p.y < cw->rect.top || p.y >= cw->rect.bottom) continue;
    if (cw->style & WS_DISABLED) return w->hwnd;
    POINT q{p.x - cw->rect.left - cw->insets.left, p.y - cw->rect.top - cw->insets.top};
    // Goes deeper only when the point is in the child's client area; on its frame the child itself
    // is hit.
    if (q.x >= 0 && q.y >= 0 && q.x < ClientWidth(cw) && q.y < ClientHeight(cw)) return DeepestChild(cw, q);
    return c;
  }
  return w->hwnd;
}

HWND WindowFromPoint(POINT point) {
  Lock lk(WinLock());
  for (HWND h : G().topLevels) {
    Window *w = Find(h);
    if (!w || !(w->style & WS_VISIBLE) || w->minimized) continue;
    if (point.x < w->rect.left || point.x >= w->rect.right || point.y < w->rect.top || point.y >= w->rect.bottom)
      continue;
    // A disabled top-level window is returned as it is, without a look at its children.
    if (w->style & WS_DISABLED) return h;
    POINT q{point.x - w->rect.left - w->insets.left, point.y - w->rect.top - w->insets.top};
    if (q.x >= 0 && q.y >= 0 && q.x < ClientWidth(w) && q.y < ClientHeight(w)) return DeepestChild(w, q);
    return h;
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Lock lk(WinLock());
  Window *w = Find(parent);
  if (!w) return nullptr;
  if (point.x < 0 || point.y < 0 || point.x >= ClientWidth(w) || point.y >= ClientHeight(w)) return nullptr;
  // Unlike WindowFromPoint this looks only at direct children and also finds hidden and disabled
  // ones. A point outside the client area gives null, a point on no child the parent itself.
  for (HWND c : w->children) {
    Window *cw = Find(c);
    if (cw && point.x >= cw->rect.left && point.x < cw->rect.right && point.y >= cw->rect.top &&
        point.y < cw->rect.bottom)
      return c;
  }
  return parent;
}

int GetSystemMetrics(int index) {
  platform::ScreenBackend &s = platform::Screen();
  SIZE size = s.ScreenSize();
  RECT work = s.WorkArea();
  // The fixed sizes agree with InsetsFor and the frame painting: scroll bars 16, captions 18 and
  // 15, frames 1, 3 and 4. Programs lay out their windows by these numbers, so the two places must
  // change together.
  switch (index) {
    case SM_CXSCREEN:
      return size.cx;
    case SM_CYSCREEN:
      return size.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
      return 18;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXFULLSCREEN:
      return work.right - work.left;
    case SM_CYFULLSCREEN:
      // The work area less the 18 pixels of a caption.
      return work.bottom - work.top - 18;
    case SM_CXMAXIMIZED:
      // A maximised window of this size reaches past the work area by a 4-pixel frame on each
      // side.
      return work.right - work.left + 8;
    case SM_CYMAXIMIZED:
      return work.bottom - work.top + 8;
    default:
      return 0;
  }
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID data, UINT) {
  if (action == SPI_GETWORKAREA && data) {
    *static_cast<RECT *>(data) = platform::Screen().WorkArea();
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------
// Focus and capture

HWND SetFocus(HWND hwnd) {
  if (hwnd) {
    HWND root;
    {
      Lock lk(WinLock());
      Window *w = FindOrFail(hwnd);
      if (!w) return nullptr;
      root = RootOf(hwnd);
      Window *rw = Find(root);
      if (rw && rw->messageOnly) root = nullptr;
      // No activation is needed when the root is already active, or when it is message-only. Since
      // SetActiveWindow stores the new handle before it sends WM_ACTIVATE, the SetFocus made in
      // answer to that message passes here without activating again.
      if (G().active == root) root = nullptr;
    }
    if (root) SetActiveWindow(root);
  }
  HWND old;
  {
    Lock lk(WinLock());
    // Read only after the activation, which may itself have moved the focus, perhaps already to
    // this window.
    old = G().focus;
    if (old == hwnd) return old;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  {
    Lock lk(WinLock());
    // The handler of WM_KILLFOCUS may have destroyed the window that was to get the focus. The
    // focus is then left as it stands.
    if (hwnd && !Find(hwnd)) return old;
    G().focus = hwnd;
  }
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Lock lk(WinLock());
  return G().focus;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    Lock lk(WinLock());
    // An unknown or null handle leaves the capture where it is; ReleaseCapture is the call that
    // ends it.
    if (!Find(hwnd)) return G().capture;
    old = G().capture;
    G().capture = hwnd;
  }
  if (old != hwnd) platform::Screen().OnCapture(hwnd);
  if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    Lock lk(WinLock());
    old = G().capture;
    // Cleared before anyone is told, so a handler of WM_CAPTURECHANGED that asks GetCapture
    // already gets null.
    G().capture = nullptr;
  }
  if (old) platform::Screen().OnCapture(nullptr);
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Lock lk(WinLock());
  return G().capture;
}

// ---------------------------------------------------------------------------------------
// Text

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through the window's own procedure, which may change or refuse it; the default
  // handling stores it.
  return static_cast<BOOL>(SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int bufferLength) {
  if (!buffer || bufferLength <= 0) return 0;
  bool sameThread;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) {
      buffer[0] = 0;
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    sameThread = w->queue->threadId == GetCurrentThreadId();
    if (!sameThread)  // another thread's window: its text as stored, without a message
      return static_cast<int>(platform::CopyGbkField(buffer, static_cast<size_t>(bufferLength), w->text));
  }
  // A window of the calling thread is asked by message, so a procedure with its own idea of its
  // text can answer.
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferLength), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return 0;
    // As in GetWindowText, another thread's window is not sent a message, so the caller does not
    // wait for that thread.
    if (w->queue->threadId != GetCurrentThreadId()) return static_cast<int>(w->text.size());
  }
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

size_t platform::LiveWindowCount() {
  Lock lk(WinLock());
  // Counts every record in the map: top-level windows, children and message-only ones.
  return G().windows.size();
}

namespace platform::win {

// Called when a thread ends: its windows go away without messages, as their thread can no
// longer handle any.
void RemoveThreadWindows(ThreadQueue *q) {
  std::vector<HWND> tops;
  {
    Lock lk(WinLock());
    std::vector<Window *> mine;
    for (auto &kv : G().windows)
      if (kv.second->queue.get() == q) mine.push_back(kv.second.get());
    // Remove the outermost windows of the thread; RemoveLocked takes their children along.
    std::vector<HWND> roots;
    for (Window *w : mine) {
      Window *p = IsTopLevel(w) ? nullptr : Find(w->parent);
      // A window whose parent belongs to another thread counts as outermost as well, since nothing
      // else would take it along.
      if (!p || p->queue.get() != q) roots.push_back(w->hwnd);
    }
    for (HWND h : roots) {
      Window *w = Find(h);
      if (!w) continue;
      // Noted before the removal, while the record can still say whether the screen knows the
      // window.
      if (IsTopLevel(w) && !w->messageOnly) tops.push_back(h);
      RemoveLocked(w);
    }
  }
  // The screen hears of it after the lock is released, and only about top-level windows that are
  // not message-only.
  for (HWND h : tops) platform::Screen().OnDestroy(h);
}

}  // namespace platform::win
