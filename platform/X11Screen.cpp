// The X11 screen (see X11Screen.h). The platform headers come first: Xlib's macros (None,
// Bool, Status ...) must not meet them.
#include "platform/X11Screen.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <clocale>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Caret.h"
#include "platform/Cursor.h"
#include "platform/Gbk.h"
#include "platform/Gdi.h"
#include "platform/Icon.h"
#include "platform/Menu.h"
#include "platform/Message.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/WindowPlacement.h"
#include "platform/X11Keys.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

namespace platform {

namespace {

// ---- Errors ----
// Xlib's default handler ends the program on any protocol error; a window that went away
// between two requests is no reason for that. Errors are counted, so that a request can
// be tried and its failure seen (ErrorTrap).
std::atomic<int> g_errors{0};
std::atomic<int> g_reported{0};

int QuietErrorHandler(Display *dpy, XErrorEvent *e) {
  g_errors++;
  if (g_reported++ < 5) {
    char text[160];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X11 screen: X error %s (request %d)\n", text, e->request_code);
  }
  return 0;
}

// The display of the screen in use. Its connection lost (the server ended or the link to it
// broke), the program's last words run and the process ends (EndOnLostScreen); a lost
// connection of any other display ends the process as Xlib's own handler does.
std::atomic<Display *> g_screenDisplay{nullptr};
XIOErrorHandler g_previousIoHandler = nullptr;

int LostConnectionHandler(Display *dpy) {
  if (dpy != nullptr && dpy == g_screenDisplay.load()) {
    std::fprintf(stderr, "X11 screen: the connection to the display was lost\n");
    EndOnLostScreen();
  }
  if (g_previousIoHandler) return g_previousIoHandler(dpy);
  _exit(1);
}

void InstallQuietErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(QuietErrorHandler);
    g_previousIoHandler = XSetIOErrorHandler(LostConnectionHandler);
  });
}

// Counts the errors of the requests made while it lives (it syncs to see them).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display *dpy) : dpy_(dpy), before_(g_errors.load()), reportedBefore_(g_reported.load()) {
    g_reported = 1000;  // an expected failure is not reported
  }
  bool Failed() {
    XSync(dpy_, False);
    return g_errors.load() != before_;
  }
  ~ErrorTrap() { g_reported = reportedBefore_; }

 private:
  Display *dpy_;
  int before_;
  int reportedBefore_;
};

bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }
bool SameRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window layer's top-level windows, topmost first (asked before the screen's lock is
// taken: the layer's lock comes first).
std::vector<HWND> LayerOrder() {
  std::vector<HWND> order;
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  return order;
}

// A kept picture in shared memory, which the server reads without a copy through the socket.
struct ShmPicture {
  XShmSegmentInfo info{};
  XImage *image = nullptr;
};

struct XWin {
  HWND hwnd = nullptr;
  ::Window xid = 0;
  bool overrideRedirect = false;
  bool menuLike = false;    // a pop-up that never activates: what a menu shows its levels in
  bool mapWanted = false;   // the layer shows it
  bool viewable = false;    // MapNotify seen
  bool focusOnMap = false;  // activation came before the window could take the focus
  uint64_t mapMs = 0;       // when the layer last showed it (steady milliseconds)
  bool minimized = false;
  bool reparented = false;  // a window manager put it into a frame
  RECT rect{};              // where the server has it, or was last asked to put it (screen coordinates)
  RECT before{};            // where it was before the window manager last moved it
  // Maximised: as the layer last told (OnMaximize), and as the window manager's
  // _NET_WM_STATE last said; the changes asked of the window manager not yet seen, oldest
  // first.
  bool layerMax = false;
  bool wmMax = false;
  // Its WM_HINTS say it takes no keyboard (a disabled window).
  bool noInput = false;
  // The _NET_WM_STATE atoms the window always carries (no task-bar entry for an owned one):
  // a window manager drops the property when the window is withdrawn, so each map brings
  // them again.
  std::vector<long> keptStates;
  std::vector<bool> maxAsked;
  // The places the program asked for that the server has not shown yet, oldest first.
  std::vector<RECT> asked;
  // The window manager's last place the layer could not take (a size below the window's
  // least), asked back from once.
  RECT refused{};
  // The kept picture: the last one presented, in shared memory or in own.
  uint32_t *pixels = nullptr;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> own;
  ShmPicture shm;
  XIC ic = nullptr;
  XPoint spot{-1, -1};  // the pre-edit place last told to the input method
};

// What an event asks of the window layer, done after the lock is let go (the layer's
// procedures may call back into the screen).
struct Action {
  enum Kind { kMouse, kKey, kText, kMove, kClose, kFocus, kRestore, kClipboardLost, kHeld, kMaximize, kRaise } kind;
  HWND hwnd = nullptr;
  UINT message = 0;
  POINT pt{0, 0};
  int wheel = 0;
  UINT vk = 0;
  std::string text;
  RECT rect{};
  HeldInput held{};  // kHeld: the keys and buttons held, as read from the server
  HWND menu = nullptr;  // kMouse: the pop-up menu that held the pointer for the press
  uint32_t time = 0;    // kMouse: the server's time of a press or release (0: not from the server)
};

}  // namespace

struct X11Screen::Impl {
  mutable std::mutex mu;
  Display *dpy = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual *visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  bool direct = false;  // the server's pixels are our 0x00RRGGBB words
  bool shm = false;
  DWORD guiThread = 0;
  SIZE size{0, 0};
  RECT work{0, 0, 0, 0};
  bool wmRunning = false;
  ::Window wmCheck = 0;    // the window manager's check window, watched for its end
  bool wmChanged = false;  // a window manager came or went since the events were last done
  uint64_t wmCameMs = 0;   // when a window manager last came (steady milliseconds)
  XIM im = nullptr;
  XIMStyle imStyle = 0;
  unsigned int numLockMask = 0;
  unsigned int altMask = 0;  // the modifiers of the keys that are Alt to the program
  bool detectableRepeat = false;
  // A FocusIn of ours came: the KeymapNotify after it tells the keys held at that moment.
  bool keymapDue = false;

  std::map<HWND, XWin> wins;
  std::map<::Window, HWND> byX;
  ::Window focused = 0;  // our X window that has the keyboard focus (FocusIn)
  // Request number of the program's last change of the keyboard focus: focus events the
  // server made before it are stale (the program has moved the activation on since).
  unsigned long activationSerial = 0;
  // The window it activated then and when (steady milliseconds); when the user last
  // pressed a key or a button.
  ::Window activationTarget = 0;
  uint64_t activationMs = 0;
  uint64_t lastInputMs = 0;
  // A drag of a managed window by the program handed to the window manager: the button
  // release that the window manager keeps is given to the program at this point.
  bool releaseAfterDrag = false;
  POINT dragPoint{0, 0};
  POINT pressPoint{0, 0};  // of the left button's last press
  HWND capture = nullptr;
  bool grabbed = false;
  // The pop-up menu window that holds the pointer while a menu runs without a capture.
  ::Window menuGrab = 0;
  unsigned int buttonsDown = 0;  // bit per button 1-3
  std::set<unsigned int> processedKeys;  // key codes whose press the input method took
  POINT lastPointer{-100000, -100000};
  HCURSOR cursor = nullptr;
  std::map<HCURSOR, ::Cursor> cursors;
  HWND fullScreenFrame = nullptr;
  // The layer's top-level windows, topmost first, as last stacked (without a window manager).
  std::vector<HWND> layerOrder;
  // The window the program last activated and the windows it owns (directly or through
  // others), read from the layer before the screen's lock was taken.
  HWND activatedWindow = nullptr;
  std::vector<HWND> activatedOwned;
  std::vector<HWND> activatedTopmost;  // the layer's windows that stay on top, as then
  // Buttons whose press restored a minimised window: their releases are no input either.
  unsigned int swallowedButtons = 0;
  // The window whose place the layer is taking from the server (a ConfigureNotify): its
  // move is no request of the program's.
  HWND following = nullptr;
  uint64_t presents = 0;
  uint64_t exposeRepaints = 0;

  // Atoms.
  Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmIcon, netWmPid, netWmWindowType, typeNormal,
      typeDialog, typeUtility, typePopupMenu, typeTooltip, typeDock, typeDesktop, netWmState, stateAbove, stateBelow,
      stateHidden, stateFullscreen, stateSkipTaskbar, stateSkipPager, stateModal, stateMaxVert, stateMaxHorz, netWorkarea,
      netCurrentDesktop, netSupportingWmCheck, netActiveWindow, netMoveResize, netClientListStacking, motifWmHints,
      clipboard, targets, incr, clipProperty;

  // The clipboard: a hidden window owns the CLIPBOARD selection while the program's text
  // is on it, and receives other programs' text.
  ::Window selWin = 0;
  bool owning = false;
  std::string clipUtf8;
  bool clipHasText = false;
  Time lastTime = CurrentTime;  // of the last user event, for taking the selection
  bool haveReply = false;       // SelectionNotify of our request
  Atom replyProperty = 0;
  bool newValue = false;        // PropertyNotify of a new chunk (incremental transfer)

  XWin *Find(HWND h) {
    auto it = wins.find(h);
    return it == wins.end() ? nullptr : &it->second;
  }
  XWin *FindX(::Window x) { return x ? Find(HwndOf(x)) : nullptr; }
  HWND HwndOf(::Window x) const {
    auto it = byX.find(x);
    return it == byX.end() ? nullptr : it->second;
  }

  void InternAtoms() {
    auto A = [this](const char *n) { return XInternAtom(dpy, n, False); };
    wmProtocols = A("WM_PROTOCOLS");
    wmDeleteWindow = A("WM_DELETE_WINDOW");
    netWmName = A("_NET_WM_NAME");
    utf8String = A("UTF8_STRING");
    netWmIcon = A("_NET_WM_ICON");
    netWmPid = A("_NET_WM_PID");
    netWmWindowType = A("_NET_WM_WINDOW_TYPE");
    typeNormal = A("_NET_WM_WINDOW_TYPE_NORMAL");
    typeDialog = A("_NET_WM_WINDOW_TYPE_DIALOG");
    typeUtility = A("_NET_WM_WINDOW_TYPE_UTILITY");
    typePopupMenu = A("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    typeTooltip = A("_NET_WM_WINDOW_TYPE_TOOLTIP");
    typeDock = A("_NET_WM_WINDOW_TYPE_DOCK");
    typeDesktop = A("_NET_WM_WINDOW_TYPE_DESKTOP");
    netWmState = A("_NET_WM_STATE");
    stateAbove = A("_NET_WM_STATE_ABOVE");
    stateBelow = A("_NET_WM_STATE_BELOW");
    stateHidden = A("_NET_WM_STATE_HIDDEN");
    stateFullscreen = A("_NET_WM_STATE_FULLSCREEN");
    stateSkipTaskbar = A("_NET_WM_STATE_SKIP_TASKBAR");
    stateSkipPager = A("_NET_WM_STATE_SKIP_PAGER");
    stateModal = A("_NET_WM_STATE_MODAL");
    stateMaxVert = A("_NET_WM_STATE_MAXIMIZED_VERT");
    stateMaxHorz = A("_NET_WM_STATE_MAXIMIZED_HORZ");
    netWorkarea = A("_NET_WORKAREA");
    netCurrentDesktop = A("_NET_CURRENT_DESKTOP");
    netSupportingWmCheck = A("_NET_SUPPORTING_WM_CHECK");
    netActiveWindow = A("_NET_ACTIVE_WINDOW");
    netMoveResize = A("_NET_WM_MOVERESIZE");
    netClientListStacking = A("_NET_CLIENT_LIST_STACKING");
    motifWmHints = A("_MOTIF_WM_HINTS");
    clipboard = A("CLIPBOARD");
    targets = A("TARGETS");
    incr = A("INCR");
    clipProperty = A("NORVON_CLIPBOARD");
  }

  // A property of 32-bit items (as longs); empty when missing.
  std::vector<long> CardinalProperty(::Window w, Atom property, Atom type) {
    std::vector<long> out;
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const long *v = reinterpret_cast<const long *>(data);
      out.assign(v, v + count);
    }
    if (data) XFree(data);
    return out;
  }

  void ReadScreenGeometry() {
    size = SIZE{DisplayWidth(dpy, screen), DisplayHeight(dpy, screen)};
    // A window manager announces itself with a window that names itself.
    const bool wasRunning = wmRunning;
    wmRunning = false;
    std::vector<long> check = CardinalProperty(root, netSupportingWmCheck, XA_WINDOW);
    if (!check.empty() && check[0]) {
      ErrorTrap trap(dpy);
      std::vector<long> self = CardinalProperty(static_cast<::Window>(check[0]), netSupportingWmCheck, XA_WINDOW);
      wmRunning = !trap.Failed() && !self.empty() && self[0] == check[0];
    }
    // The check window goes when the window manager ends (the root's property may stay).
    const ::Window newCheck = wmRunning ? static_cast<::Window>(check[0]) : 0;
    if (newCheck && newCheck != wmCheck) {
      ErrorTrap trap(dpy);
      XSelectInput(dpy, newCheck, StructureNotifyMask);
      if (trap.Failed()) wmRunning = false;
    }
    wmCheck = wmRunning ? newCheck : 0;
    if (wasRunning != wmRunning) wmChanged = true;
    if (!wasRunning && wmRunning) wmCameMs = SteadyNowMs();
    work = RECT{0, 0, size.cx, size.cy};
    std::vector<long> area = CardinalProperty(root, netWorkarea, XA_CARDINAL);
    std::vector<long> desk = CardinalProperty(root, netCurrentDesktop, XA_CARDINAL);
    size_t d = desk.empty() ? 0 : static_cast<size_t>(std::max(0L, desk[0]));
    if (area.size() < (d + 1) * 4) d = 0;
    if (area.size() >= (d + 1) * 4 && area[d * 4 + 2] > 0 && area[d * 4 + 3] > 0) {
      const long *a = &area[d * 4];
      work = RECT{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
                  static_cast<LONG>(a[1] + a[3])};
    }
  }

  void FindModifierMasks() {
    numLockMask = 0;
    altMask = 0;
    XModifierKeymap *map = XGetModifierMapping(dpy);
    if (!map) return;
    const KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
    // The keys that give VK_MENU (X11Keys): both Alts, both Metas, AltGr.
    std::set<KeyCode> alts;
    for (KeySym sym : {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift})
      if (const KeyCode code = XKeysymToKeycode(dpy, sym)) alts.insert(code);
    for (int mod = 0; mod < 8; ++mod)
      for (int k = 0; k < map->max_keypermod; ++k) {
        const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
        if (numLock && code == numLock) numLockMask = 1u << mod;
        if (code && alts.count(code)) altMask |= 1u << mod;
      }
    XFreeModifiermap(map);
  }

  // ---- The keys held ----
  // A key whose release goes elsewhere (another program has the keyboard, or a window
  // manager took it: Alt+Tab, its own Alt bindings) would stay held for the program; so the
  // state is read from the server each time the keyboard comes back, and no key counts as
  // held while it is away.

  // The keys held as a KeymapNotify gives them (the moment of the FocusIn before it), the
  // buttons and the lock toggles as the pointer's state gives them now.
  HeldInput HeldNow(const char keyVector[32]) {
    HeldInput h;
    h.keysKnown = true;
    for (int code = 8; code < 256; ++code) {
      if (!(static_cast<unsigned char>(keyVector[code / 8]) & (1u << (code % 8)))) continue;
      const KeyCode kc = static_cast<KeyCode>(code);
      const UINT vk = VirtualKeyFromKeysyms(XkbKeycodeToKeysym(dpy, kc, 0, 0), XkbKeycodeToKeysym(dpy, kc, 0, 1), false);
      if (vk && vk != VK_PROCESSKEY) h.keys[vk & 0xFF] = true;
    }
    ::Window rootBack, child;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    if (XQueryPointer(dpy, root, &rootBack, &child, &rx, &ry, &wx, &wy, &mask)) {
      // A press that activates a window (its release still to come) stays held.
      h.buttonsKnown = true;
      h.buttons[0] = (mask & Button1Mask) != 0;
      h.buttons[1] = (mask & Button3Mask) != 0;
      h.buttons[2] = (mask & Button2Mask) != 0;
      h.locksKnown = true;
      h.capsLock = (mask & LockMask) != 0;
      h.numLock = numLockMask && (mask & numLockMask);
    }
    return h;
  }

  // What an input event's flags say is held (as it was just before the event): a modifier
  // or a button they give as up is up, whatever release the program missed.
  void HeldByFlags(unsigned int state, std::vector<Action> *out) {
    Action a{Action::kHeld};
    a.held.flagsKnown = true;
    a.held.shift = (state & ShiftMask) != 0;
    a.held.control = (state & ControlMask) != 0;
    a.held.alt = !altMask || (state & altMask);
    a.held.flagButtons[0] = (state & Button1Mask) != 0;
    a.held.flagButtons[1] = (state & Button3Mask) != 0;
    a.held.flagButtons[2] = (state & Button2Mask) != 0;
    out->push_back(std::move(a));
  }

  // The input method: the one $XMODIFIERS names, else Xlib's own (which still composes
  // and turns Unicode keysyms into text). LC_CTYPE must be a UTF-8 locale for it.
  void OpenInputMethod() {
    const char *ctype = std::setlocale(LC_CTYPE, nullptr);
    std::string now = ctype ? ctype : "";
    auto utf8 = [](const std::string &s) {
      std::string l = s;
      for (char &c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return l.find("utf-8") != std::string::npos || l.find("utf8") != std::string::npos;
    };
    if (!utf8(now)) {
      if (!std::setlocale(LC_CTYPE, "") || !utf8(std::setlocale(LC_CTYPE, nullptr)))
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    if (!XSupportsLocale()) return;
    XSetLocaleModifiers("");
    im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im) {
      XSetLocaleModifiers("@im=none");
      im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    }
    if (!im) return;
    XIMStyles *styles = nullptr;
    if (XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) || !styles) return;
    const XIMStyle wanted[] = {XIMPreeditPosition | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                               XIMPreeditNone | XIMStatusNone, XIMPreeditNothing | XIMStatusNone};
    for (XIMStyle w : wanted) {
      for (unsigned short i = 0; i < styles->count_styles && !imStyle; ++i)
        if (styles->supported_styles[i] == w) imStyle = w;
      if (imStyle) break;
    }
    XFree(styles);
  }

  XIC MakeInputContext(::Window w) {
    if (!im || !imStyle) return nullptr;
    XIC ic = nullptr;
    if (imStyle & XIMPreeditPosition) {
      XPoint spot{0, 0};
      XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
      ic = XCreateIC(im, XNInputStyle, imStyle, XNClientWindow, w, XNFocusWindow, w, XNPreeditAttributes, attrs,
                     nullptr);
      XFree(attrs);
    }
    if (!ic)
      ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w, XNFocusWindow, w,
                     nullptr);
    if (!ic) ic = XCreateIC(im, XNInputStyle, XIMPreeditNone | XIMStatusNone, XNClientWindow, w, nullptr);
    return ic;
  }

  // ---- Pictures ----

  void FreePicture(XWin &w) {
    if (w.shm.image) {
      XShmDetach(dpy, &w.shm.info);
      XSync(dpy, False);
      w.shm.image->data = nullptr;
      XDestroyImage(w.shm.image);
      shmdt(w.shm.info.shmaddr);
      w.shm = ShmPicture{};
    }
    w.own.clear();
    w.own.shrink_to_fit();
    w.pixels = nullptr;
    w.width = w.height = 0;
  }

  // Makes room for a kept picture of a size (its content undefined).
  void AllocPicture(XWin &w, int width, int height) {
    FreePicture(w);
    if (width <= 0 || height <= 0) return;
    if (shm && direct) {
      // The image keeps a pointer to the segment's record: it lives in the window's record.
      ShmPicture &s = w.shm;
      s.image = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.info,
                                static_cast<unsigned>(width), static_cast<unsigned>(height));
      if (s.image && s.image->bytes_per_line == width * 4) {
        s.info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(s.image->bytes_per_line) * height, IPC_CREAT | 0600);
        if (s.info.shmid >= 0) {
          s.info.shmaddr = static_cast<char *>(shmat(s.info.shmid, nullptr, 0));
          if (s.info.shmaddr != reinterpret_cast<char *>(-1)) {
            s.image->data = s.info.shmaddr;
            s.info.readOnly = False;
            bool ok;
            {
              ErrorTrap trap(dpy);
              ok = XShmAttach(dpy, &s.info) && !trap.Failed();
            }
            shmctl(s.info.shmid, IPC_RMID, nullptr);  // goes away with the last detach
            if (ok) {
              w.pixels = reinterpret_cast<uint32_t *>(s.info.shmaddr);
              w.width = width;
              w.height = height;
              return;
            }
            shmdt(s.info.shmaddr);
            shm = false;  // the server cannot reach our memory (a remote display)
          } else {
            shmctl(s.info.shmid, IPC_RMID, nullptr);
          }
        }
      }
      if (s.image) {
        s.image->data = nullptr;
        XDestroyImage(s.image);
      }
      s = ShmPicture{};
    }
    w.own.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    w.pixels = w.own.data();
    w.width = width;
    w.height = height;
  }

  // Puts a rectangle of the kept picture on the window.
  void PutPicture(XWin &w, RECT r) {
    r.left = std::max(0L, static_cast<long>(r.left));
    r.top = std::max(0L, static_cast<long>(r.top));
    r.right = std::min(static_cast<long>(r.right), static_cast<long>(w.width));
    r.bottom = std::min(static_cast<long>(r.bottom), static_cast<long>(w.height));
    if (Empty(r) || !w.pixels || !w.viewable) return;
    const int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
    if (w.shm.image) {
      XShmPutImage(dpy, w.xid, gc, w.shm.image, x, y, x, y, static_cast<unsigned>(cx), static_cast<unsigned>(cy), False);
      return;
    }
    if (direct) {
      XImage *img = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                 reinterpret_cast<char *>(w.pixels), static_cast<unsigned>(w.width),
                                 static_cast<unsigned>(w.height), 32, w.width * 4);
      if (!img) return;
      XPutImage(dpy, w.xid, gc, img, x, y, x, y, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
      img->data = nullptr;
      XDestroyImage(img);
      return;
    }
    // Another pixel format (a 16-bit screen ...): pixel by pixel through the visual's masks.
    XImage *img = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, static_cast<unsigned>(cx),
                               static_cast<unsigned>(cy), 32, 0);
    if (!img) return;
    img->data = static_cast<char *>(std::malloc(static_cast<size_t>(img->bytes_per_line) * cy));
    if (!img->data) {
      XDestroyImage(img);
      return;
    }
    auto channel = [](uint32_t v8, unsigned long mask) -> unsigned long {
      if (!mask) return 0;
      int shift = 0;
      while (!((mask >> shift) & 1)) ++shift;
      const unsigned long max = mask >> shift;
      return ((v8 * max + 127) / 255) << shift;
    };
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i) {
        const uint32_t p = w.pixels[static_cast<size_t>(y + j) * w.width + x + i];
        XPutPixel(img, i, j,
                  channel((p >> 16) & 0xFF, visual->red_mask) | channel((p >> 8) & 0xFF, visual->green_mask) |
                      channel(p & 0xFF, visual->blue_mask));
      }
    XPutImage(dpy, w.xid, gc, img, 0, 0, x, y, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
    XDestroyImage(img);  // frees the data too
  }

  // ---- Window properties ----

  // Sets or clears one or two _NET_WM_STATE atoms of a window. A window that is not mapped
  // carries them for the window manager to read when it maps it; a mapped one asks the
  // window manager. One asked to map but not mapped yet does both: the window manager may
  // have read the property already, or may not manage the window yet.
  void SetNetState(XWin &w, Atom state, bool on, Atom state2 = 0) {
    const bool mapping = wmRunning && w.mapWanted && !w.minimized && !w.overrideRedirect;
    if (!(w.viewable && wmRunning)) {
      std::vector<long> states = CardinalProperty(w.xid, netWmState, XA_ATOM);
      for (Atom a : {state, state2}) {
        if (!a) continue;
        states.erase(std::remove(states.begin(), states.end(), static_cast<long>(a)), states.end());
        if (on) states.push_back(static_cast<long>(a));
      }
      XChangeProperty(dpy, w.xid, netWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char *>(states.data()), static_cast<int>(states.size()));
      if (!mapping) return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.xid;
    e.xclient.message_type = netWmState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(state);
    e.xclient.data.l[2] = static_cast<long>(state2);
    e.xclient.data.l[3] = 1;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  // Whether the window manager may give the window the keyboard (WM_HINTS input).
  void SetInputHint(XWin &w, bool noKeys) {
    if (w.overrideRedirect || w.noInput == noKeys) return;
    w.noInput = noKeys;
    XWMHints *hints = XGetWMHints(dpy, w.xid);
    XWMHints h = hints ? *hints : XWMHints{};
    if (hints) XFree(hints);
    h.flags |= InputHint;
    h.input = noKeys ? False : True;
    XSetWMHints(dpy, w.xid, &h);
  }

  // The window manager marks an iconified window IconicState in its WM_STATE.
  bool WmStateIconic(::Window xid) {
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    std::vector<long> v = CardinalProperty(xid, wmState, wmState);
    return !v.empty() && v[0] == IconicState;
  }

  // The window the program activated gets the keyboard: through the window manager where
  // one runs (which also raises it), else directly.
  void SetFocusTo(XWin &w) {
    if (w.overrideRedirect || w.minimized) return;
    if (!w.viewable) {
      // It gets the keyboard once mapped; meanwhile a focus that the window manager gives
      // another window by an older request of the program's only echoes that request.
      w.focusOnMap = true;
      activationSerial = NextRequest(dpy);
      activationTarget = w.xid;
      activationMs = SteadyNowMs();
      return;
    }
    w.focusOnMap = false;
    activationSerial = NextRequest(dpy);
    activationTarget = w.xid;
    activationMs = SteadyNowMs();
    if (wmRunning) {
      // While one of the program's windows has the keyboard (it is handing the activation
      // from one of its windows to another: a dialog closed, a box opened), it moves the
      // focus itself, as a client that has the focus may: keys typed at once must not fall
      // into the gap until the window manager has acted on the request.
      if (FindX(focused)) {
        ErrorTrap trap(dpy);
        XSetInputFocus(dpy, w.xid, RevertToParent, CurrentTime);
      }
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w.xid;
      e.xclient.message_type = netActiveWindow;
      e.xclient.format = 32;
      e.xclient.data.l[0] = 1;  // from an application
      e.xclient.data.l[1] = static_cast<long>(lastTime);
      e.xclient.data.l[2] = static_cast<long>(focused);
      XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      RaiseWithWindowManager(w);
    } else {
      RaiseProgram();
      ErrorTrap trap(dpy);
      XSetInputFocus(dpy, w.xid, RevertToParent, CurrentTime);
    }
  }

  // Without a window manager the program's windows are stacked as the window layer has
  // them (topToBottom: its top-level windows, topmost first).
  void Restack(const std::vector<HWND> &topToBottom) {
    layerOrder = topToBottom;
    if (wmRunning) return;
    std::vector<::Window> order = StackedXWindows();
    if (order.size() > 1) XRestackWindows(dpy, order.data(), static_cast<int>(order.size()));
  }

  // The program's X windows on the screen, topmost first, in the layer's order.
  std::vector<::Window> StackedXWindows() {
    std::vector<::Window> order;
    for (HWND h : layerOrder)
      if (XWin *w = Find(h); w && w->mapWanted && !w->minimized) order.push_back(w->xid);
    return order;
  }

  // The program's windows asked of the window manager to come up, in the layer's order (the
  // activated window and the windows it owns on top): a window manager that raises only
  // the window it activates (icewm raises a dialog without its owner, after Alt+Tab or when
  // a box over the dialog closed) would leave the frame behind another program's window.
  // No window is raised by a plain request, not even the activated one, which the window
  // manager raises itself as it activates it: every window is placed next to its neighbour
  // in the order. A window manager may take a plain raise of a window as that window
  // asking for the user's attention, even of the window it is giving the keys to (icewm
  // then marks it urgent, flashes it and makes it the first stop of Alt+Tab, which would
  // lead the user back into the program instead of out of it). The program's windows that
  // stay on top are left where they are (the window manager keeps them in their layer
  // already), unless they are the activated window's own: placed again above it they would
  // cover a dialog that was just lifted in front of them.
  void RaiseWithWindowManager(const XWin &target) {
    const bool known = activatedWindow == target.hwnd;
    auto listed = [&](const std::vector<HWND> &list, HWND h) {
      return known && std::find(list.begin(), list.end(), h) != list.end();
    };
    std::vector<const XWin *> order;  // topmost first
    for (HWND h : layerOrder) {
      const XWin *x = Find(h);
      if (!x || x->overrideRedirect || !x->mapWanted || x->minimized || !x->viewable) continue;
      if (x != &target && listed(activatedTopmost, h) && !listed(activatedOwned, h)) continue;
      order.push_back(x);
    }
    const auto at = std::find(order.begin(), order.end(), &target);
    if (at == order.end()) return;
    const size_t t = static_cast<size_t>(at - order.begin());
    ErrorTrap trap(dpy);
    if (t + 1 < order.size() && HasState(target.xid, stateAbove)) {
      // The activated window stays on top, in the window manager's layer of such windows,
      // and the windows below it do not: a window manager may place a window only next to
      // one of its own layer (icewm ignores a sibling of another layer, and takes a plain
      // raise for a call for attention). They come up over the highest window of their
      // layer instead, in their order; the activated window is over them in its layer.
      const ::Window top = TopOfNormalLayer();
      if (top && !FindX(top))
        for (size_t i = t + 1; i < order.size(); ++i) PlaceNextTo(order[i]->xid, top, Above);
    } else if (t + 1 < order.size()) {
      // The windows below it come up just above it (a window manager may leave a window
      // that is already lower than its sibling where it is when asked to place it below),
      // in their order; the activated window then goes over them.
      for (size_t i = t + 1; i < order.size(); ++i) PlaceNextTo(order[i]->xid, target.xid, Above);
      PlaceNextTo(target.xid, order[t + 1]->xid, Above);
    }
    // The windows above it over it.
    for (size_t i = t; i-- > 0;) PlaceNextTo(order[i]->xid, order[i + 1]->xid, Above);
  }

  // Asks the window manager to stack the managed window w just above or below sibling
  // (each in a frame of the window manager's; the sibling may be another program's).
  void PlaceNextTo(::Window w, ::Window sibling, int mode) {
    XWindowChanges c{};
    c.sibling = sibling;
    c.stack_mode = mode;
    XReconfigureWMWindow(dpy, w, screen, CWSibling | CWStackMode, &c);
  }

  bool HasState(::Window w, Atom state) {
    const std::vector<long> states = CardinalProperty(w, netWmState, XA_ATOM);
    return std::find(states.begin(), states.end(), static_cast<long>(state)) != states.end();
  }

  // The highest window on the screen, by the window manager's stacking list, of its layer
  // of ordinary windows (neither kept on top nor below, nor a dock, the desktop or a
  // minimised one): the program's own or another program's. 0 when the window manager
  // keeps no such list.
  ::Window TopOfNormalLayer() {
    const std::vector<long> stacking = CardinalProperty(root, netClientListStacking, XA_WINDOW);  // bottom first
    for (size_t i = stacking.size(); i-- > 0;) {
      const ::Window x = static_cast<::Window>(stacking[i]);
      const std::vector<long> states = CardinalProperty(x, netWmState, XA_ATOM);
      const std::vector<long> types = CardinalProperty(x, netWmWindowType, XA_ATOM);
      auto has = [](const std::vector<long> &list, Atom a) {
        return std::find(list.begin(), list.end(), static_cast<long>(a)) != list.end();
      };
      if (has(states, stateAbove) || has(states, stateBelow) || has(states, stateHidden) || has(types, typeDock) ||
          has(types, typeDesktop))
        continue;
      return x;
    }
    return 0;
  }

  // Without a window manager nothing else raises the program: its windows come above every
  // other program's, in the layer's order, when the user clicks one of them or the program
  // activates one, as the foreground program's windows are on top on Windows.
  void RaiseProgram() {
    if (wmRunning) return;
    std::vector<::Window> order = StackedXWindows();
    if (order.empty()) return;
    XRaiseWindow(dpy, order.front());
    if (order.size() > 1) XRestackWindows(dpy, order.data(), static_cast<int>(order.size()));
  }

  // A minimised window without a window manager stays on the screen, below every other
  // window, where a click brings it back: there is no task bar to keep it in, and an
  // unmapped window could not be reached again.
  void KeepMinimisedReachable(XWin &w) {
    if (wmRunning || w.overrideRedirect || !w.mapWanted || !w.minimized) return;
    XMapWindow(dpy, w.xid);
    XLowerWindow(dpy, w.xid);
  }

  // Hands a move of the window by the program to the window manager (_NET_WM_MOVERESIZE),
  // while the left button is still down; the button's release, which the window manager
  // keeps, then reaches the program at once, so that its drag ends.
  bool StartWindowManagerMove(XWin &w) {
    ::Window rootBack, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, root, &rootBack, &child, &rx, &ry, &wx, &wy, &mask) || !(mask & Button1Mask))
      return false;
    XUngrabPointer(dpy, CurrentTime);
    grabbed = false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.xid;
    e.xclient.message_type = netMoveResize;
    e.xclient.format = 32;
    e.xclient.data.l[0] = pressPoint.x;  // where the drag began
    e.xclient.data.l[1] = pressPoint.y;
    e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    e.xclient.data.l[3] = 1;  // the left button
    e.xclient.data.l[4] = 1;  // from an application
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(dpy);
    buttonsDown &= ~(1u << 1);
    releaseAfterDrag = true;
    dragPoint = POINT{rx, ry};
    return true;
  }

  ::Cursor CursorFor(HCURSOR h) {
    if (!h) h = LoadCursor(nullptr, IDC_ARROW);
    auto it = cursors.find(h);
    if (it != cursors.end()) return it->second;
    ::Cursor c = 0;
    Surface argb;
    POINT hot{0, 0};
    CursorPicture named;
    if (GetCursorPicture(h, &named) && named.picture.width > 0) {  // a program cursor registered by name
      argb = named.picture;
      hot = named.hotSpot;
      for (size_t i = 0; i < argb.pixels.size(); ++i) {
        const bool opaque = named.opaque.empty() || (i < named.opaque.size() && named.opaque[i]);
        argb.pixels[i] = opaque ? (0xFF000000u | (argb.pixels[i] & 0xFFFFFFu)) : 0;
      }
    }
    if (argb.width > 0 || (IconPicture(reinterpret_cast<HICON>(h), &argb, &hot) && argb.width > 0)) {
      if (XcursorImage *img = XcursorImageCreate(argb.width, argb.height)) {
        img->xhot = static_cast<XcursorDim>(std::clamp(static_cast<int>(hot.x), 0, argb.width - 1));
        img->yhot = static_cast<XcursorDim>(std::clamp(static_cast<int>(hot.y), 0, argb.height - 1));
        for (size_t i = 0; i < argb.pixels.size(); ++i) img->pixels[i] = argb.pixels[i];
        c = XcursorImageLoadCursor(dpy, img);
        XcursorImageDestroy(img);
      }
    } else {
      struct Shape {
        uintptr_t id;
        const char *name;
        unsigned int font;
      };
      static const Shape kShapes[] = {
          {32512, "left_ptr", XC_left_ptr},         {32513, "xterm", XC_xterm},
          {32514, "watch", XC_watch},               {32515, "crosshair", XC_crosshair},
          {32516, "sb_up_arrow", XC_sb_up_arrow},   {32642, "bottom_right_corner", XC_bottom_right_corner},
          {32643, "bottom_left_corner", XC_bottom_left_corner}, {32644, "sb_h_double_arrow", XC_sb_h_double_arrow},
          {32645, "sb_v_double_arrow", XC_sb_v_double_arrow},   {32646, "fleur", XC_fleur},
          {32648, "not-allowed", XC_X_cursor},      {32649, "hand2", XC_hand2},
          {32650, "left_ptr_watch", XC_watch},      {32651, "question_arrow", XC_question_arrow},
      };
      const uintptr_t id = reinterpret_cast<uintptr_t>(h);
      const Shape *shape = &kShapes[0];
      for (const Shape &s : kShapes)
        if (s.id == id) shape = &s;
      c = XcursorLibraryLoadCursor(dpy, shape->name);
      if (!c) c = XCreateFontCursor(dpy, shape->font);
    }
    cursors[h] = c;
    return c;
  }

  // Holds the pointer for the capture window while no button is down (the server's own
  // grab holds it while one is); a window not on the screen yet is grabbed when it is.
  void GrabForCapture() {
    if (grabbed || buttonsDown || !capture) return;
    XWin *c = Find(capture);
    if (c && !c->viewable && c->mapWanted) {  // mapped by now unless a window manager holds it
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy, c->xid, &a) && a.map_state == IsViewable) c->viewable = true;
    }
    if (!c || !c->viewable) return;
    grabbed = XGrabPointer(dpy, c->xid, True,
                           ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                           GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    if (grabbed) menuGrab = 0;  // the capture's grab took the pointer over
  }

  // While a pop-up menu runs (and no capture holds the pointer), one of its windows holds
  // the pointer, so that a press outside every window of the program still comes here and
  // reaches the menu, which closes: on a bare display nothing else would tell the program
  // of a click on the empty desktop.
  void UpdateMenuGrab() {
    if (grabbed || capture) {
      menuGrab = 0;
      return;
    }
    const bool tracking = PopupMenuTracking();
    if (XWin *held = FindX(menuGrab); held && tracking && held->viewable && held->mapWanted) return;
    if (menuGrab) {
      XUngrabPointer(dpy, CurrentTime);
      menuGrab = 0;
    }
    if (!tracking || buttonsDown) return;
    for (auto &kv : wins) {
      XWin &w = kv.second;
      if (!w.menuLike || !w.viewable || !w.mapWanted) continue;
      if (XGrabPointer(dpy, w.xid, True,
                       ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                       GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
        menuGrab = w.xid;
      return;
    }
  }

  // ---- The clipboard ----

  // Another program asks for the text we own.
  void ServeSelection(const XSelectionRequestEvent &req) {
    XSelectionEvent n{};
    n.type = SelectionNotify;
    n.requestor = req.requestor;
    n.selection = req.selection;
    n.target = req.target;
    n.time = req.time;
    n.property = None;
    const Atom property = req.property ? req.property : req.target;  // obsolete clients give none
    const long maxBytes = (XExtendedMaxRequestSize(dpy) ? XExtendedMaxRequestSize(dpy) : XMaxRequestSize(dpy)) * 4 - 256;
    ErrorTrap trap(dpy);  // the requestor may be gone
    if (req.selection == clipboard && owning && req.owner == selWin) {
      if (req.target == targets) {
        const long list[] = {static_cast<long>(targets), static_cast<long>(utf8String), static_cast<long>(XA_STRING)};
        XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(list), clipHasText ? 3 : 1);
        n.property = property;
      } else if (clipHasText && (req.target == utf8String || req.target == XA_STRING)) {
        const std::string data = req.target == utf8String ? clipUtf8 : Utf8ToLatin1(clipUtf8);
        if (static_cast<long>(data.size()) < maxBytes) {
          XChangeProperty(dpy, req.requestor, property, req.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char *>(data.data()), static_cast<int>(data.size()));
          n.property = property;
        }
      }
    }
    XSendEvent(dpy, req.requestor, False, 0, reinterpret_cast<XEvent *>(&n));
    trap.Failed();
  }

  // The selection events of our own requests (wherever they are taken off the queue).
  void SelectionEvent(const XEvent &ev) {
    if (ev.type == SelectionNotify && ev.xselection.requestor == selWin) {
      haveReply = true;
      replyProperty = ev.xselection.property;
    } else if (ev.type == PropertyNotify && ev.xproperty.window == selWin && ev.xproperty.atom == clipProperty &&
               ev.xproperty.state == PropertyNewValue) {
      newValue = true;
    }
  }

  static Bool IsOwnSelectionEvent(Display *, XEvent *ev, XPointer self) {
    const auto *d = reinterpret_cast<const Impl *>(self);
    return (ev->type == SelectionNotify && ev->xselection.requestor == d->selWin) ||
           (ev->type == PropertyNotify && ev->xproperty.window == d->selWin);
  }

  // Waits (the lock let go between looks) until ready() holds or the time is up; the
  // selection events are taken, every other event stays queued for the event loop.
  bool WaitSelection(std::unique_lock<std::mutex> &lk, const std::function<bool()> &ready, int ms) {
    const uint64_t until = SteadyNowMs() + static_cast<uint64_t>(ms);
    for (;;) {
      XEvent ev;
      while (XCheckIfEvent(dpy, &ev, IsOwnSelectionEvent, reinterpret_cast<XPointer>(this))) SelectionEvent(ev);
      if (ready()) return true;
      const uint64_t now = SteadyNowMs();
      if (now >= until) return false;
      const int fd = ConnectionNumber(dpy);
      lk.unlock();
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<uint64_t>(until - now, 20)));
      lk.lock();
    }
  }

  static uint64_t SteadyNowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  }

  // Asks the owner of CLIPBOARD for its text in one form; false when it has none or does
  // not answer within a second.
  bool ConvertSelection(std::unique_lock<std::mutex> &lk, Atom target, std::string *out) {
    haveReply = false;
    XDeleteProperty(dpy, selWin, clipProperty);
    XConvertSelection(dpy, clipboard, target, clipProperty, selWin, CurrentTime);
    XFlush(dpy);
    if (!WaitSelection(lk, [this] { return haveReply; }, 1000) || replyProperty == None) return false;
    out->clear();
    for (bool incremental = false;;) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char *data = nullptr;
      newValue = false;
      if (XGetWindowProperty(dpy, selWin, clipProperty, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) != Success) {
        if (data) XFree(data);
        return false;
      }
      if (type == incr && !incremental) {  // a large text comes in chunks
        incremental = true;
        if (data) XFree(data);
        XFlush(dpy);
      } else {
        if (data && format == 8) out->append(reinterpret_cast<const char *>(data), count);
        if (data) XFree(data);
        if (!incremental || count == 0) return type != None;
      }
      if (!WaitSelection(lk, [this] { return newValue; }, 1000)) return false;
    }
  }

  // ---- Events ----

  void Translate(XEvent &ev, std::vector<Action> *out, bool *focusLost, bool *focusGained, bool *left);
  void FollowCaret(XWin &w);
  void KeyEvent(XKeyEvent &ev, bool filtered, XEvent *next, std::vector<Action> *out);
};

X11Screen::X11Screen() : d_(new Impl) {}

X11Screen::~X11Screen() {
  if (d_->dpy) {
    Display *mine = d_->dpy;
    g_screenDisplay.compare_exchange_strong(mine, nullptr);
    SetClipboardShare(nullptr);
  }
  std::lock_guard<std::mutex> lk(d_->mu);
  Display *dpy = d_->dpy;
  if (!dpy) return;
  for (auto &kv : d_->wins) {
    XWin &w = kv.second;
    if (w.ic) XDestroyIC(w.ic);
    d_->FreePicture(w);
    XDestroyWindow(dpy, w.xid);
  }
  for (auto &kv : d_->cursors)
    if (kv.second) XFreeCursor(dpy, kv.second);
  if (d_->im) XCloseIM(d_->im);
  if (d_->selWin) XDestroyWindow(dpy, d_->selWin);
  if (d_->gc) XFreeGC(dpy, d_->gc);
  XCloseDisplay(dpy);
}

std::unique_ptr<X11Screen> X11Screen::Open(const char *displayName, std::string *why) {
  static std::once_flag threads;
  std::call_once(threads, [] { XInitThreads(); });
  InstallQuietErrorHandler();
  const char *name = displayName && *displayName ? displayName : std::getenv("DISPLAY");
  if (!name || !*name) {
    if (why) *why = "DISPLAY is not set";
    return nullptr;
  }
  Display *dpy = XOpenDisplay(name);
  if (!dpy) {
    if (why) *why = std::string("cannot open the X display \"") + name + "\"";
    return nullptr;
  }
  std::unique_ptr<X11Screen> s(new X11Screen);
  Impl &d = *s->d_;
  d.dpy = dpy;
  g_screenDisplay = dpy;
  d.screen = DefaultScreen(dpy);
  d.root = RootWindow(dpy, d.screen);
  d.visual = DefaultVisual(dpy, d.screen);
  d.depth = DefaultDepth(dpy, d.screen);
  d.gc = XCreateGC(dpy, d.root, 0, nullptr);
  d.guiThread = GetCurrentThreadId();
  d.InternAtoms();
  int formats = 0;
  int bitsPerPixel = 0;
  if (XPixmapFormatValues *f = XListPixmapFormats(dpy, &formats)) {
    for (int i = 0; i < formats; ++i)
      if (f[i].depth == d.depth) bitsPerPixel = f[i].bits_per_pixel;
    XFree(f);
  }
  const uint32_t probe = 1;
  const bool littleEndian = *reinterpret_cast<const uint8_t *>(&probe) == 1;
  d.direct = d.visual->c_class == TrueColor && d.depth == 24 && bitsPerPixel == 32 && d.visual->red_mask == 0xFF0000 &&
             d.visual->green_mask == 0xFF00 && d.visual->blue_mask == 0xFF && littleEndian &&
             ImageByteOrder(dpy) == LSBFirst;
  int major, minor;
  Bool pixmaps;
  d.shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps) == True;
  Bool supported = False;
  d.detectableRepeat = XkbSetDetectableAutoRepeat(dpy, True, &supported) && supported;
  XSelectInput(dpy, d.root, PropertyChangeMask | StructureNotifyMask);
  d.ReadScreenGeometry();
  d.wmChanged = false;  // the window manager found at the start is no change
  d.wmCameMs = 0;
  d.FindModifierMasks();
  d.OpenInputMethod();
  d.selWin = XCreateSimpleWindow(dpy, d.root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(dpy, d.selWin, PropertyChangeMask);
  SetClipboardShare(s.get());
  // What the program copied before the screen opened is offered to the others now.
  if (OpenClipboard(nullptr)) {
    HANDLE text = GetClipboardData(CF_TEXT);
    const char *p = text ? static_cast<const char *>(GlobalLock(text)) : nullptr;
    std::string copied = p ? std::string(p, strnlen(p, GlobalSize(text))) : std::string();
    const bool had = p != nullptr;
    if (text) GlobalUnlock(text);
    CloseClipboard();
    if (had) s->ProgramSetText(copied);
  }
  return s;
}

_XDisplay *X11Screen::Connection() const { return d_->dpy; }

unsigned long X11Screen::XWindowOf(HWND hwnd) const {
  std::lock_guard<std::mutex> lk(d_->mu);
  auto it = d_->wins.find(hwnd);
  return it == d_->wins.end() ? 0 : it->second.xid;
}

uint64_t X11Screen::PresentCount() const {
  std::lock_guard<std::mutex> lk(d_->mu);
  return d_->presents;
}

uint64_t X11Screen::ExposeRepaintCount() const {
  std::lock_guard<std::mutex> lk(d_->mu);
  return d_->exposeRepaints;
}

void X11Screen::Sync() {
  std::lock_guard<std::mutex> lk(d_->mu);
  XSync(d_->dpy, False);
}

bool X11Screen::WindowManagerRunning() const {
  std::lock_guard<std::mutex> lk(d_->mu);
  return d_->wmRunning;
}

SIZE X11Screen::ScreenSize() const {
  std::lock_guard<std::mutex> lk(d_->mu);
  return d_->size;
}

RECT X11Screen::WorkArea() const {
  std::lock_guard<std::mutex> lk(d_->mu);
  return d_->work;
}

void X11Screen::OnCreate(HWND hwnd, const RECT &rect, DWORD style, DWORD exStyle) {
  HWND owner = GetWindow(hwnd, GW_OWNER);
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin w;
  w.hwnd = hwnd;
  w.rect = rect;
  // Only the pop-ups that never take the activation (menus, drop-down lists, tool tips)
  // bypass the window manager. Every other top-level window is managed, whatever its
  // style: an unowned one is one of the program's application windows (the main frame
  // draws its own caption), an owned one a dialog or tool window kept above its owner.
  const bool caption = (style & WS_CAPTION) == WS_CAPTION;
  w.overrideRedirect = (style & WS_POPUP) && !caption && (exStyle & WS_EX_NOACTIVATE);
  w.menuLike = w.overrideRedirect;
  XSetWindowAttributes a{};
  a.background_pixmap = None;  // nothing is drawn before the kept picture
  a.border_pixel = 0;
  a.bit_gravity = NorthWestGravity;
  a.override_redirect = w.overrideRedirect ? True : False;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                 LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | KeymapStateMask |
                 StructureNotifyMask | PropertyChangeMask;
  a.cursor = d.CursorFor(d.cursor);
  const int width = std::max(1, static_cast<int>(rect.right - rect.left));
  const int height = std::max(1, static_cast<int>(rect.bottom - rect.top));
  w.xid = XCreateWindow(d.dpy, d.root, rect.left, rect.top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                        0, d.depth, InputOutput, d.visual,
                        CWBackPixmap | CWBorderPixel | CWBitGravity | CWOverrideRedirect | CWEventMask | CWCursor, &a);
  if (!w.xid) return;
  // What a window manager reads: class, protocols, process, no decorations, type, owner.
  XClassHint cls{const_cast<char *>("norvon"), const_cast<char *>("Norvon")};
  XSetClassHint(d.dpy, w.xid, &cls);
  Atom protocols[] = {d.wmDeleteWindow};
  XSetWMProtocols(d.dpy, w.xid, protocols, 1);
  long pid = static_cast<long>(getpid());
  XChangeProperty(d.dpy, w.xid, d.netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&pid), 1);
  // No decorations (the layer draws its frames). A window with an owner (a dialog, a
  // message box) offers no minimise of its own unless it has a minimise box: it goes with
  // its owner, as an owned window does.
  long motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
  if (owner && !w.overrideRedirect && !(style & WS_MINIMIZEBOX)) {
    motif[0] |= 1;      // functions given
    motif[1] = 1 | 8;   // all but minimise
  }
  XChangeProperty(d.dpy, w.xid, d.motifWmHints, d.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char *>(motif), 5);
  XWin *ownerWin = d.Find(owner);
  Atom type = d.typeNormal;
  if (w.overrideRedirect)
    type = (exStyle & WS_EX_TOOLWINDOW) ? d.typeTooltip : d.typePopupMenu;
  else if (exStyle & WS_EX_TOOLWINDOW)
    type = d.typeUtility;
  else if (ownerWin)
    type = d.typeDialog;
  XChangeProperty(d.dpy, w.xid, d.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&type),
                  1);
  if (ownerWin && !w.overrideRedirect) XSetTransientForHint(d.dpy, w.xid, ownerWin->xid);
  XWMHints hints{};
  hints.flags = InputHint | StateHint | WindowGroupHint;
  hints.window_group = d.selWin;  // the program's windows are one group
  hints.input = (exStyle & WS_EX_NOACTIVATE) ? False : True;
  w.noInput = hints.input == False;
  hints.initial_state = NormalState;
  XSetWMHints(d.dpy, w.xid, &hints);
  XSizeHints size{};
  size.flags = USPosition | USSize | PPosition | PSize;
  size.x = rect.left;
  size.y = rect.top;
  size.width = width;
  size.height = height;
  XSetWMNormalHints(d.dpy, w.xid, &size);
  std::vector<long> states;
  if (exStyle & WS_EX_TOPMOST) states.push_back(static_cast<long>(d.stateAbove));
  // Only the program's unowned windows have task-bar and pager entries: an owned window
  // (a dialog, a message box, a tool window) is reached through its owner.
  if ((exStyle & WS_EX_TOOLWINDOW) || (owner && !w.overrideRedirect)) {
    states.push_back(static_cast<long>(d.stateSkipTaskbar));
    states.push_back(static_cast<long>(d.stateSkipPager));
    w.keptStates = {static_cast<long>(d.stateSkipTaskbar), static_cast<long>(d.stateSkipPager)};
  }
  if (!states.empty())
    XChangeProperty(d.dpy, w.xid, d.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(states.data()), static_cast<int>(states.size()));
  if (!w.overrideRedirect) {
    w.ic = d.MakeInputContext(w.xid);
    if (w.ic) {
      long filter = 0;
      if (!XGetICValues(w.ic, XNFilterEvents, &filter, nullptr) && filter)
        XSelectInput(d.dpy, w.xid, a.event_mask | filter);
    }
  }
  d.byX[w.xid] = hwnd;
  d.wins[hwnd] = std::move(w);
  XFlush(d.dpy);
}

void X11Screen::OnDestroy(HWND hwnd) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w) return;
  if (w->ic) XDestroyIC(w->ic);
  d.FreePicture(*w);
  if (d.focused == w->xid) d.focused = 0;
  if (d.capture == hwnd && d.grabbed) {
    XUngrabPointer(d.dpy, CurrentTime);
    d.grabbed = false;
  }
  const bool heldMenu = d.menuGrab == w->xid;
  XDestroyWindow(d.dpy, w->xid);
  d.byX.erase(w->xid);
  if (heldMenu) {
    d.menuGrab = 0;
    d.UpdateMenuGrab();
  }
  if (d.fullScreenFrame == hwnd) d.fullScreenFrame = nullptr;
  d.wins.erase(hwnd);
  XFlush(d.dpy);
}

void X11Screen::OnMove(HWND hwnd, const RECT &rect) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  // The layer follows the server's notice: the window is there already (or where the
  // window manager keeps it); a request now would answer the window manager's answer.
  if (!w || d.following == hwnd || SameRect(w->rect, rect)) return;
  const bool sameSize =
      w->rect.right - w->rect.left == rect.right - rect.left && w->rect.bottom - w->rect.top == rect.bottom - rect.top;
  // The program drags its window with the left button held (its own caption, the frame's
  // menu bar): under a window manager the move is the window manager's, as a title bar's.
  if (d.wmRunning && !w->overrideRedirect && w->viewable && sameSize && d.capture == hwnd &&
      (d.buttonsDown & (1u << 1)) && !d.releaseAfterDrag && d.StartWindowManagerMove(*w)) {
    // The window stays where the press found it: the window manager moves it from there by
    // the pointer's way since the press, and tells the layer where it went.
    return;
  }
  w->rect = rect;
  w->asked.push_back(rect);
  if (w->asked.size() > 16) w->asked.erase(w->asked.begin());
  XMoveResizeWindow(d.dpy, w->xid, rect.left, rect.top, static_cast<unsigned>(std::max(1L, static_cast<long>(rect.right - rect.left))),
                    static_cast<unsigned>(std::max(1L, static_cast<long>(rect.bottom - rect.top))));
  XFlush(d.dpy);
}

void X11Screen::OnShow(HWND hwnd, bool visible) {
  const std::vector<HWND> order = visible ? LayerOrder() : std::vector<HWND>();
  // An owned window shown while its owner is disabled is modal to it: the window manager
  // then takes the owner and the window as one (Alt+Tab passes over the owner, a click on
  // the owner gives the window the focus), as Windows' task switcher does.
  const HWND owner = visible ? GetWindow(hwnd, GW_OWNER) : nullptr;
  const bool modal = owner && !IsWindowEnabled(owner);
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w || w->mapWanted == visible) return;
  w->mapWanted = visible;
  if (visible) {
    if (!w->minimized) {
      std::vector<long> states = d.CardinalProperty(w->xid, d.netWmState, XA_ATOM);
      for (long a : w->keptStates)
        if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
      states.erase(std::remove(states.begin(), states.end(), static_cast<long>(d.stateModal)), states.end());
      if (modal && d.Find(owner)) states.push_back(static_cast<long>(d.stateModal));
      for (Atom a : {d.stateMaxVert, d.stateMaxHorz}) {
        states.erase(std::remove(states.begin(), states.end(), static_cast<long>(a)), states.end());
        if (w->layerMax && d.wmRunning) states.push_back(static_cast<long>(a));
      }
      if (!w->overrideRedirect)
        XChangeProperty(d.dpy, w->xid, d.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(states.data()), static_cast<int>(states.size()));
      w->mapMs = d.SteadyNowMs();
      XMapRaised(d.dpy, w->xid);
    } else {
      d.KeepMinimisedReachable(*w);
    }
    d.Restack(order);
  } else {
    if (w->overrideRedirect)
      XUnmapWindow(d.dpy, w->xid);
    else
      XWithdrawWindow(d.dpy, w->xid, d.screen);
    w->viewable = false;
    w->focusOnMap = false;
  }
  if (w->menuLike) d.UpdateMenuGrab();
  XFlush(d.dpy);
}

void X11Screen::OnMinimize(HWND hwnd, bool minimized) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w || w->minimized == minimized) return;
  w->minimized = minimized;
  if (!w->mapWanted) return;
  if (minimized) {
    if (d.wmRunning && !w->overrideRedirect)
      XIconifyWindow(d.dpy, w->xid, d.screen);
    else if (w->overrideRedirect)
      XUnmapWindow(d.dpy, w->xid);
    else
      d.KeepMinimisedReachable(*w);
  } else {
    XMapRaised(d.dpy, w->xid);
    d.RaiseProgram();
  }
  XFlush(d.dpy);
}

void X11Screen::OnMaximize(HWND hwnd, bool maximized) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w || w->overrideRedirect) return;
  w->layerMax = maximized;
  if (!d.wmRunning) return;  // without one, the layer's size is all
  // The window manager knows it maximised: it keeps it over the work area. Its answer to a
  // mapped window is a change of _NET_WM_STATE (none when it is so already).
  if (w->viewable) {
    const bool expected = w->maxAsked.empty() ? w->wmMax : w->maxAsked.back();
    if (expected != maximized) w->maxAsked.push_back(maximized);
  }
  d.SetNetState(*w, d.stateMaxVert, maximized, d.stateMaxHorz);
  XFlush(d.dpy);
}

void X11Screen::OnMinTrackSize(HWND hwnd, SIZE least) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w || w->overrideRedirect) return;
  // The window manager sizes the window no smaller than the layer lets it be.
  XSizeHints size{};
  long supplied = 0;
  XGetWMNormalHints(d.dpy, w->xid, &size, &supplied);
  if (least.cx > 0 || least.cy > 0) {
    size.flags |= PMinSize;
    size.min_width = std::max(1, static_cast<int>(least.cx));
    size.min_height = std::max(1, static_cast<int>(least.cy));
  } else {
    size.flags &= ~PMinSize;
    size.min_width = size.min_height = 0;
  }
  XSetWMNormalHints(d.dpy, w->xid, &size);
  XFlush(d.dpy);
}

void X11Screen::OnEnable(HWND hwnd, bool enabled) {
  // The window manager hands the keyboard only to windows that take it: a disabled window
  // says it takes none, so that Alt+Tab passes over it (as over a Windows owner behind its
  // modal dialog) and a click on it leaves the keyboard where it is.
  if (!enabled && (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) return;  // it takes none anyway
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  if (XWin *w = d.Find(hwnd)) d.SetInputHint(*w, !enabled);
  XFlush(d.dpy);
}

void X11Screen::OnTitle(HWND hwnd, const char *gbkText) {
  const std::string utf8 = GbkToUtf8(gbkText ? gbkText : "");
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w) return;
  const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
  XChangeProperty(d.dpy, w->xid, d.netWmName, d.utf8String, 8, PropModeReplace, bytes, static_cast<int>(utf8.size()));
  XChangeProperty(d.dpy, w->xid, XA_WM_NAME, d.utf8String, 8, PropModeReplace, bytes, static_cast<int>(utf8.size()));
  XFlush(d.dpy);
}

void X11Screen::OnActivate(HWND hwnd) {
  const bool takesKeys = hwnd && !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  std::vector<HWND> order = hwnd ? LayerOrder() : std::vector<HWND>();
  std::vector<HWND> owned, topmost;
  for (HWND h : order) {
    if (h == hwnd) continue;
    if (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_TOPMOST) topmost.push_back(h);
    for (HWND o = GetWindow(h, GW_OWNER); o != nullptr; o = GetWindow(o, GW_OWNER))
      if (o == hwnd) {
        owned.push_back(h);
        break;
      }
  }
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  if (hwnd) {
    d.layerOrder = std::move(order);
    d.activatedWindow = hwnd;
    d.activatedOwned = std::move(owned);
    d.activatedTopmost = std::move(topmost);
  }
  XWin *w = d.Find(hwnd);
  if (!w) return;
  // The window the program activates takes the keyboard (the owner of a modal window that
  // has just closed, activated before it is enabled again).
  if (takesKeys) d.SetInputHint(*w, false);
  d.SetFocusTo(*w);
  XFlush(d.dpy);
}

void X11Screen::OnCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  d.cursor = cursor;
  const ::Cursor c = d.CursorFor(cursor);
  for (auto &kv : d.wins) XDefineCursor(d.dpy, kv.second.xid, c);
  XFlush(d.dpy);
}

void X11Screen::OnCursorPos(POINT p) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  d.lastPointer = p;  // the motion this makes is not delivered again
  XWarpPointer(d.dpy, None, d.root, 0, 0, 0, 0, p.x, p.y);
  XFlush(d.dpy);
}

void X11Screen::OnZOrder(HWND hwnd, HWND insertAfter, bool topmost) {
  const std::vector<HWND> order = LayerOrder();
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w) return;
  d.layerOrder = order;
  if (!d.wmRunning) {
    // The layer's order whole: the windows it moved along (owned windows above their
    // owner) included.
    d.Restack(order);
  } else if (insertAfter == HWND_BOTTOM) {
    XLowerWindow(d.dpy, w->xid);
  } else if (XWin *after = d.Find(insertAfter)) {
    XWindowChanges c{};
    c.sibling = after->xid;
    c.stack_mode = Below;
    ErrorTrap trap(d.dpy);  // siblings only while neither is in a window manager's frame
    XConfigureWindow(d.dpy, w->xid, CWSibling | CWStackMode, &c);
  } else {
    XRaiseWindow(d.dpy, w->xid);
  }
  if (!w->overrideRedirect) {
    const std::vector<long> states = d.CardinalProperty(w->xid, d.netWmState, XA_ATOM);
    const bool above = std::find(states.begin(), states.end(), static_cast<long>(d.stateAbove)) != states.end();
    if (above != topmost) d.SetNetState(*w, d.stateAbove, topmost);
  }
  XFlush(d.dpy);
}

void X11Screen::OnIcon(HWND hwnd, HICON icon) {
  Surface argb;
  if (icon && !IconPicture(icon, &argb, nullptr)) return;
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w) return;
  if (!icon || argb.width <= 0) {
    XDeleteProperty(d.dpy, w->xid, d.netWmIcon);
  } else {
    std::vector<long> data;
    data.reserve(2 + argb.pixels.size());
    data.push_back(argb.width);
    data.push_back(argb.height);
    for (uint32_t p : argb.pixels) data.push_back(static_cast<long>(p));
    XChangeProperty(d.dpy, w->xid, d.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(data.data()), static_cast<int>(data.size()));
  }
  XFlush(d.dpy);
}

void X11Screen::OnCapture(HWND capture) {
  HWND root = capture ? GetAncestor(capture, GA_ROOT) : nullptr;
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  d.capture = root;
  if (d.grabbed) {
    XUngrabPointer(d.dpy, CurrentTime);
    d.grabbed = false;
  }
  // A capture taken without a button down (menus, drag and drop) grabs the pointer, so
  // that presses outside every window of the program still come here.
  d.GrabForCapture();
  d.UpdateMenuGrab();
  XFlush(d.dpy);
}

void X11Screen::OnTaskBar(bool visible, HWND frame) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  if (!d.wmRunning) return;  // without a window manager there are no panels to keep behind
  if (!visible && frame) d.fullScreenFrame = frame;
  XWin *w = d.Find(visible ? (d.fullScreenFrame ? d.fullScreenFrame : frame) : frame);
  if (!w) return;
  d.SetNetState(*w, d.stateFullscreen, !visible);
  if (visible) d.fullScreenFrame = nullptr;
  XFlush(d.dpy);
}

bool X11Screen::ReadScreen(Surface *out) {
  std::lock_guard<std::mutex> lk(d_->mu);
  return ReadX11Pixels(d_->dpy, d_->root, 0, 0, d_->size.cx, d_->size.cy, out);
}

void X11Screen::Present(HWND hwnd, const Surface &picture) {
  PresentPart(hwnd, picture, RECT{0, 0, picture.width, picture.height});
}

void X11Screen::PresentPart(HWND hwnd, const Surface &picture, const RECT &part) {
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  XWin *w = d.Find(hwnd);
  if (!w || picture.width <= 0 || picture.height <= 0) return;
  const int W = picture.width, H = picture.height;
  RECT changed{0, 0, W, H};
  if (w->width != W || w->height != H || !w->pixels) {
    d.AllocPicture(*w, W, H);
    if (!w->pixels) return;
    std::copy(picture.pixels.begin(), picture.pixels.end(), w->pixels);
  } else {
    // Only the band of rows that changed, and in it the columns that changed, looked for
    // in the part that can have changed.
    const int x0 = std::max(0, static_cast<int>(part.left)), x1 = std::min(W, static_cast<int>(part.right));
    const int y0 = std::max(0, static_cast<int>(part.top)), y1 = std::min(H, static_cast<int>(part.bottom));
    if (x0 >= x1 || y0 >= y1) return;
    int top = -1, bottom = -1, left = W, right = 0;
    for (int y = y0; y < y1; ++y) {
      const uint32_t *a = picture.pixels.data() + static_cast<size_t>(y) * W;
      uint32_t *b = w->pixels + static_cast<size_t>(y) * W;
      if (std::memcmp(a + x0, b + x0, static_cast<size_t>(x1 - x0) * 4) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
      int l = x0, r = x1 - 1;
      while (a[l] == b[l]) ++l;
      while (a[r] == b[r]) --r;
      left = std::min(left, l);
      right = std::max(right, r + 1);
      std::copy(a + l, a + r + 1, b + l);
    }
    if (top < 0) return;  // nothing changed
    changed = RECT{left, top, right, bottom + 1};
  }
  ++d.presents;
  d.PutPicture(*w, changed);
  XFlush(d.dpy);
}

int X11Screen::EventFd() const {
  // The events are read by the thread that opened the screen (the GUI thread).
  return GetCurrentThreadId() == d_->guiThread ? ConnectionNumber(d_->dpy) : -1;
}

bool X11Screen::EventsQueued() {
  std::lock_guard<std::mutex> lk(d_->mu);
  return d_->releaseAfterDrag || XEventsQueued(d_->dpy, QueuedAlready) > 0;
}

void X11Screen::Impl::KeyEvent(XKeyEvent &ev, bool filtered, XEvent *next, std::vector<Action> *out) {
  const bool press = ev.type == KeyPress;
  if (filtered) {  // the input method took the key: VK_PROCESSKEY, as an IME's keys come
    if (press && ev.keycode) {
      processedKeys.insert(ev.keycode);
      out->push_back(Action{Action::kKey, nullptr, WM_KEYDOWN, {}, 0, VK_PROCESSKEY, {}, {}});
    } else if (!press && processedKeys.erase(ev.keycode)) {
      out->push_back(Action{Action::kKey, nullptr, WM_KEYUP, {}, 0, VK_PROCESSKEY, {}, {}});
    }
    return;
  }
  if (!press && processedKeys.erase(ev.keycode)) {
    out->push_back(Action{Action::kKey, nullptr, WM_KEYUP, {}, 0, VK_PROCESSKEY, {}, {}});
    return;
  }
  // Auto-repeat without the detectable kind: a release followed at once by a press of the
  // same key is no release.
  if (!press && !detectableRepeat && next && next->type == KeyPress && next->xkey.keycode == ev.keycode &&
      next->xkey.time == ev.time)
    return;
  const KeySym level0 = XLookupKeysym(&ev, 0), level1 = XLookupKeysym(&ev, 1);
  const UINT vk = ev.keycode ? VirtualKeyFromKeysyms(level0, level1, (ev.state & numLockMask) != 0) : 0;
  if (!press) {
    if (vk) out->push_back(Action{Action::kKey, nullptr, WM_KEYUP, {}, 0, vk, {}, {}});
    return;
  }
  // The text of the press: from the input method, else from the keysym.
  std::string utf8;
  HWND hwnd = HwndOf(ev.window);
  XWin *w = Find(hwnd);
  if (w && w->ic) {
    char buf[256];
    KeySym sym = 0;
    Status status = 0;
    int n = Xutf8LookupString(w->ic, &ev, buf, sizeof buf - 1, &sym, &status);
    if (status == XBufferOverflow) {
      std::vector<char> big(static_cast<size_t>(n) + 1);
      n = Xutf8LookupString(w->ic, &ev, big.data(), n, &sym, &status);
      if (status == XLookupChars || status == XLookupBoth) utf8.assign(big.data(), static_cast<size_t>(std::max(0, n)));
    } else if (status == XLookupChars || status == XLookupBoth) {
      utf8.assign(buf, static_cast<size_t>(std::max(0, n)));
    }
  } else {
    KeySym sym = 0;
    char latin[8];
    XLookupString(&ev, latin, sizeof latin, &sym, nullptr);
    utf8 = Utf8OfCharacter(KeysymCharacter(sym));
  }
  if (vk) out->push_back(Action{Action::kKey, nullptr, WM_KEYDOWN, {}, 0, vk, {}, {}});
  // A plain ASCII key keeps the WM_CHAR that TranslateMessage makes of its key press.
  const bool asciiOfKey = vk && utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80;
  if (!asciiOfKey && !utf8.empty()) {
    std::string gbk = CommittedTextToGbk(utf8);
    if (!gbk.empty()) out->push_back(Action{Action::kText, nullptr, 0, {}, 0, 0, gbk, {}});
  }
}

void X11Screen::Impl::FollowCaret(XWin &w) {
  if (!w.ic || !(imStyle & XIMPreeditPosition)) return;
  CaretState caret;
  if (!GetCaretState(&caret) || !caret.shown || GetAncestor(caret.hwnd, GA_ROOT) != w.hwnd) return;
  const XPoint spot{static_cast<short>(caret.screenRect.left - w.rect.left),
                    static_cast<short>(caret.screenRect.bottom - w.rect.top)};
  if (spot.x == w.spot.x && spot.y == w.spot.y) return;
  w.spot = spot;
  XPoint value = spot;
  XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &value, nullptr);
  XSetICValues(w.ic, XNPreeditAttributes, attrs, nullptr);
  XFree(attrs);
}

void X11Screen::Impl::Translate(XEvent &ev, std::vector<Action> *out, bool *focusLost, bool *focusGained,
                                bool *left) {
  // The input method's pre-edit text shows at the caret: its place is told before the key.
  if (ev.type == KeyPress)
    if (XWin *w = Find(HwndOf(ev.xkey.window))) FollowCaret(*w);
  const bool filtered = XFilterEvent(&ev, None) == True;
  if (filtered && ev.type != KeyPress && ev.type != KeyRelease) return;
  HWND hwnd = HwndOf(ev.xany.window);
  XWin *w = Find(hwnd);
  switch (ev.type) {
    case Expose:
      if (w && w->pixels) {
        ++exposeRepaints;
        PutPicture(*w, RECT{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                            ev.xexpose.y + ev.xexpose.height});
      }
      break;
    case MapNotify:
      if (w) {
        w->viewable = true;
        if (w->focusOnMap) SetFocusTo(*w);
        if (capture == hwnd) GrabForCapture();
        if (w->menuLike) UpdateMenuGrab();
        if (w->minimized && wmRunning) {  // the window manager gave it back (its task bar entry)
          w->minimized = false;
          out->push_back(Action{Action::kRestore, hwnd, 0, {}, 0, 0, {}, {}});
        }
      }
      break;
    case DestroyNotify:
      if (wmCheck && ev.xdestroywindow.window == wmCheck) ReadScreenGeometry();
      break;
    case UnmapNotify:
      if (w) {
        w->viewable = false;
        if (w->menuLike) UpdateMenuGrab();
        // Iconified by the window manager (ICCCM's WM_STATE says so): not an unmap of a
        // window manager's that ends or takes the window into its frame.
        if (w->mapWanted && !w->minimized && wmRunning && !w->overrideRedirect && WmStateIconic(w->xid)) {
          // Iconified by the window manager: the layer's window is minimised too.
          w->minimized = true;
          out->push_back(Action{Action::kRestore, hwnd, SW_MINIMIZE, {}, 0, 0, {}, {}});
        }
      }
      break;
    case ReparentNotify:
      if (w) w->reparented = ev.xreparent.parent != root;
      break;
    case ConfigureNotify: {
      if (ev.xconfigure.window == root) {
        ReadScreenGeometry();
        break;
      }
      if (!w) break;
      int x = ev.xconfigure.x, y = ev.xconfigure.y;
      if (!ev.xconfigure.send_event && w->reparented) {
        // The server's own notice of a window in a window manager's frame gives its place
        // in the frame; the window manager's (synthetic) ones give it on the screen.
        ::Window child;
        XTranslateCoordinates(dpy, w->xid, root, 0, 0, &x, &y, &child);
      }
      const RECT r{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
      // The answer to one of the program's requests. While later ones wait for theirs it
      // tells a place the window has already left: taken, it would move the window back,
      // and the program, asking again, and the window manager, answering, would move it
      // to and fro without end.
      auto answered = std::find_if(w->asked.begin(), w->asked.end(), [&](const RECT &a) { return SameRect(a, r); });
      if (answered != w->asked.end()) {
        const bool old = answered + 1 != w->asked.end();
        w->asked.erase(w->asked.begin(), answered + 1);
        if (old) break;
      }
      if (SameRect(r, w->rect)) break;
      // Another place: the window manager's (a move by the user, a placement of its own,
      // its changed answer). The layer follows; of the notices read at once, the last one.
      w->before = w->rect;
      w->rect = r;
      out->erase(std::remove_if(out->begin(), out->end(),
                                [&](const Action &a) { return a.kind == Action::kMove && a.hwnd == hwnd; }),
                 out->end());
      out->push_back(Action{Action::kMove, hwnd, 0, {}, 0, 0, {}, r});
      break;
    }
    case PropertyNotify:
      SelectionEvent(ev);
      if (w && !w->overrideRedirect && ev.xproperty.atom == netWmState && wmRunning) {
        // The window manager's maximised state: the answer to the program's request, or a
        // command of its own (its keys, its title bar, a pager), which the layer follows.
        const std::vector<long> states = CardinalProperty(w->xid, netWmState, XA_ATOM);
        auto has = [&](Atom a) { return std::find(states.begin(), states.end(), static_cast<long>(a)) != states.end(); };
        const bool now = has(stateMaxVert) && has(stateMaxHorz);
        if (now == w->wmMax) break;
        w->wmMax = now;
        if (!w->maxAsked.empty() && w->maxAsked.front() == now) {
          w->maxAsked.erase(w->maxAsked.begin());
          break;
        }
        w->maxAsked.clear();
        if (now == w->layerMax || w->minimized) break;
        w->layerMax = now;
        // Where it was before the window manager filled the work area with it: its place to
        // come back to.
        const bool filled = SameRect(w->rect, work);
        out->push_back(Action{Action::kMaximize, hwnd, now ? 1u : 0u, {}, 0, 0, {}, filled ? w->before : w->rect});
      }
      if (ev.xproperty.window == root &&
          (ev.xproperty.atom == netWorkarea || ev.xproperty.atom == netSupportingWmCheck ||
           ev.xproperty.atom == netCurrentDesktop))
        ReadScreenGeometry();
      break;
    case SelectionRequest:
      ServeSelection(ev.xselectionrequest);
      break;
    case SelectionClear:
      if (ev.xselectionclear.window == selWin && ev.xselectionclear.selection == clipboard && owning) {
        owning = false;  // another program copied: the program's clipboard gives way
        out->push_back(Action{Action::kClipboardLost, nullptr, 0, {}, 0, 0, {}, {}});
      }
      break;
    case SelectionNotify:
      SelectionEvent(ev);
      break;
    case ClientMessage:
      if (w && ev.xclient.message_type == wmProtocols &&
          static_cast<Atom>(ev.xclient.data.l[0]) == wmDeleteWindow)
        out->push_back(Action{Action::kClose, hwnd, 0, {}, 0, 0, {}, {}});
      break;
    case FocusIn:
      if (w) keymapDue = true;  // also when another program's grab of the keyboard ends
      if (w && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab && ev.xfocus.detail != NotifyPointer) {
        focused = w->xid;
        if (w->ic) XSetICFocus(w->ic);
        // Made before the program's last activation: the layer's activation has moved on.
        if (ev.xfocus.serial < activationSerial) break;
        // A window manager that gives the focus by a policy of its own (the window it has
        // just mapped) right after the program activated another window, with no input
        // of the user's in between, only echoes an older state: the program's choice is
        // asked for again. A click or a key of the user's makes the focus the user's.
        if (XWin *wanted = FindX(activationTarget); wanted && wanted != w && lastInputMs < activationMs &&
                                                     SteadyNowMs() - activationMs < 1500) {
          if (wanted->viewable) {
            SetFocusTo(*wanted);
            break;
          }
          if (wanted->focusOnMap && wanted->mapWanted) break;  // it takes the keyboard when mapped
        }
        // Likewise for a window the program has just shown without activating it (a
        // notice in front of the window the user works in) that a window manager focuses
        // as a new window, with no input of the user's since it was shown: the keyboard
        // stays with the window the program has active.
        if (XWin *wanted = FindX(activationTarget); wanted && wanted != w && wanted->viewable && w->mapMs != 0 &&
                                                     lastInputMs < w->mapMs && SteadyNowMs() - w->mapMs < 1500) {
          SetFocusTo(*wanted);
          break;
        }
        *focusGained = true;
        out->push_back(Action{Action::kFocus, hwnd, 0, {}, 0, 0, {}, {}});
      }
      break;
    case FocusOut:
      if (w && ev.xfocus.detail != NotifyInferior) {
        // The keys go elsewhere now (another window, or a grab of the keyboard): no key
        // counts as held, as their releases will not come here.
        Action a{Action::kHeld};
        a.held.keysKnown = true;
        out->push_back(std::move(a));
      }
      if (w && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab && ev.xfocus.detail != NotifyPointer &&
          ev.xfocus.detail != NotifyInferior) {
        if (focused == w->xid) focused = 0;
        if (w->ic) XUnsetICFocus(w->ic);
        // The last focus change read decides: one gained earlier in the same read (the
        // program's own activation) does not outweigh it.
        if (ev.xfocus.serial >= activationSerial) {
          *focusLost = true;
          *focusGained = false;
        }
      }
      break;
    case ButtonPress:
    case ButtonRelease: {
      const bool press = ev.type == ButtonPress;
      lastTime = ev.xbutton.time;
      lastInputMs = SteadyNowMs();
      const unsigned int b = ev.xbutton.button;
      const POINT pt{ev.xbutton.x_root, ev.xbutton.y_root};
      *left = false;
      HeldByFlags(ev.xbutton.state, out);
      if (b >= 1 && b <= 3) {
        static const UINT kDown[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
        static const UINT kUp[] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
        if (press)
          buttonsDown |= 1u << b;
        else
          buttonsDown &= ~(1u << b);
        if (press && b == 1) pressPoint = pt;
        lastPointer = pt;
        if (!wmRunning && w && !w->overrideRedirect && press && w->minimized) {
          // A minimised window kept on a bare display: the click brings it back, as a click
          // on its task-bar button would; the press and its release are no input of it.
          swallowedButtons |= 1u << b;
          out->push_back(Action{Action::kRestore, hwnd, SW_RESTORE, {}, 0, 0, {}, {}});
          break;
        }
        if (!press && (swallowedButtons & (1u << b))) {
          swallowedButtons &= ~(1u << b);
          break;
        }
        if (!wmRunning && w && press) out->push_back(Action{Action::kRaise, hwnd, 0, {}, 0, 0, {}, {}});
        out->push_back(Action{Action::kMouse, hwnd, press ? kDown[b - 1] : kUp[b - 1], pt, 0, 0, {}, {}});
        out->back().time = static_cast<uint32_t>(ev.xbutton.time);
        if (menuGrab && menuGrab == ev.xbutton.window) out->back().menu = hwnd;
        // A capture still held after the last button went up (menu tracking begun by a
        // press) now needs the grab that the server's own grab gave until here.
        if (!press) {
          GrabForCapture();
          UpdateMenuGrab();
        }
      } else if (press && (b == 4 || b == 5)) {
        out->push_back(Action{Action::kMouse, hwnd, WM_MOUSEWHEEL, pt, b == 4 ? WHEEL_DELTA : -WHEEL_DELTA, 0, {}, {}});
      }
      break;
    }
    case MotionNotify: {
      const POINT pt{ev.xmotion.x_root, ev.xmotion.y_root};
      *left = false;
      HeldByFlags(ev.xmotion.state, out);
      if (pt.x == lastPointer.x && pt.y == lastPointer.y) break;  // a warp the program made, or no move
      lastPointer = pt;
      out->push_back(Action{Action::kMouse, hwnd, WM_MOUSEMOVE, pt, 0, 0, {}, {}});
      break;
    }
    case EnterNotify:
      if (w) {
        *left = false;
        HeldByFlags(ev.xcrossing.state, out);
      }
      break;
    case KeymapNotify:
      if (keymapDue) {
        keymapDue = false;
        Action a{Action::kHeld};
        a.held = HeldNow(ev.xkeymap.key_vector);
        out->push_back(std::move(a));
      }
      break;
    case LeaveNotify:
      if (w && ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior) *left = true;
      break;
    case KeyPress:
    case KeyRelease: {
      lastTime = ev.xkey.time;
      lastInputMs = SteadyNowMs();
      HeldByFlags(ev.xkey.state, out);
      XEvent next{};
      bool haveNext = false;
      if (ev.type == KeyRelease && !detectableRepeat && XEventsQueued(dpy, QueuedAfterReading)) {
        XPeekEvent(dpy, &next);
        haveNext = true;
      }
      KeyEvent(ev.xkey, filtered, haveNext ? &next : nullptr, out);
      break;
    }
    case MappingNotify:
      if (ev.xmapping.request == MappingKeyboard || ev.xmapping.request == MappingModifier) {
        XRefreshKeyboardMapping(&ev.xmapping);
        FindModifierMasks();
      }
      break;
    default:
      break;
  }
}

void X11Screen::ProcessEvents() {
  std::vector<Action> actions;
  bool focusLost = false, focusGained = false, left = false, refocus = false;
  {
    std::lock_guard<std::mutex> lk(d_->mu);
    Impl &d = *d_;
    if (d.releaseAfterDrag) {
      d.releaseAfterDrag = false;
      actions.push_back(Action{Action::kMouse, nullptr, WM_LBUTTONUP, d.dragPoint, 0, 0, {}, {}});
    }
    while (XPending(d.dpy)) {
      XEvent ev;
      XNextEvent(d.dpy, &ev);
      d.Translate(ev, &actions, &focusLost, &focusGained, &left);
    }
    refocus = d.wmChanged;
    d.wmChanged = false;
    XFlush(d.dpy);
  }
  for (Action &a : actions) {
    switch (a.kind) {
      case Action::kMouse: {
        // A press on a window that the layer has below another one at that point: the X
        // stacking (a window manager raised it) is what the user sees, so the layer follows.
        const bool down = a.message == WM_LBUTTONDOWN || a.message == WM_RBUTTONDOWN || a.message == WM_MBUTTONDOWN;
        if (down && a.hwnd && !GetCapture()) {
          RECT r;
          HWND under = GetAncestor(WindowFromPoint(a.pt), GA_ROOT);
          if (under != a.hwnd && GetWindowRect(a.hwnd, &r) && PtInRect(&r, a.pt))
            SetWindowPos(a.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        const HWND got = DeliverMouseInput(a.message, a.pt, a.wheel, a.time);
        // A press outside every window of the program while a menu held the pointer: the
        // menu has it, as a Windows menu has the mouse, and closes.
        if (!got && down && a.menu && IsWindow(a.menu)) {
          POINT client = a.pt;
          ScreenToClient(a.menu, &client);
          PostMessage(a.menu, a.message, 0, MAKELPARAM(client.x, client.y));
        }
        break;
      }
      case Action::kKey:
        DeliverKeyInput(a.message, a.vk);
        break;
      case Action::kText:
        DeliverTextInput(a.text.c_str());
        break;
      case Action::kMove: {
        // The layer takes the place the server told; the screen asks the server nothing
        // for it (OnMove knows by `following`).
        {
          std::lock_guard<std::mutex> lk(d_->mu);
          d_->following = a.hwnd;
        }
        SetWindowPos(a.hwnd, nullptr, a.rect.left, a.rect.top, a.rect.right - a.rect.left, a.rect.bottom - a.rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT taken{};
        const bool alive = GetWindowRect(a.hwnd, &taken) != FALSE;
        bool askBack = false;
        {
          std::lock_guard<std::mutex> lk(d_->mu);
          d_->following = nullptr;
          // A size the window does not take (below its least, which a window manager may
          // not have kept to): the server is asked for the one it took, once for that place,
          // so that the X window shows the window whole.
          if (XWin *w = d_->Find(a.hwnd); w && alive) {
            askBack = !SameRect(taken, a.rect) && !SameRect(w->refused, a.rect);
            w->refused = askBack ? a.rect : RECT{};
          }
        }
        if (askBack) OnMove(a.hwnd, taken);
        break;
      }
      case Action::kClose:
        if (IsWindowEnabled(a.hwnd)) PostMessage(a.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case Action::kClipboardLost:
        ClipboardOwnedElsewhere();
        break;
      case Action::kRestore: {
        if (a.message == SW_MINIMIZE) {
          if (IsIconic(a.hwnd)) break;
          // A window hidden along with its minimised owner is no window minimised alone; an
          // owned window (a dialog) minimised by the window manager takes the program along:
          // its root owner is minimised, with every window it owns.
          HWND root = GetAncestor(a.hwnd, GA_ROOTOWNER);
          const bool shown = IsWindowVisible(a.hwnd) != FALSE;
          if (!shown || (root && root != a.hwnd)) {
            {
              std::lock_guard<std::mutex> lk(d_->mu);
              if (XWin *w = d_->Find(a.hwnd)) w->minimized = false;  // hidden, not minimised
            }
            if (shown && !IsIconic(root)) ShowWindow(root, SW_MINIMIZE);
            break;
          }
        }
        if (a.message == SW_RESTORE && !IsIconic(a.hwnd)) break;
        ShowWindow(a.hwnd, a.message ? static_cast<int>(a.message) : SW_RESTORE);
        if (a.message == SW_RESTORE) {
          // Brought back by the user's click: it is the active window again (its modal
          // dialog, when it has one, takes the keys).
          HWND popup = GetWindow(a.hwnd, GW_ENABLEDPOPUP);
          GiveKeys(popup && popup != a.hwnd ? popup : a.hwnd);
        }
        break;
      }
      case Action::kMaximize: {
        // The window manager maximised or restored the window by a command of its own: the
        // program hears it as the system command, as from its own caption's buttons.
        if ((a.message != 0) == (IsZoomed(a.hwnd) != FALSE) || IsIconic(a.hwnd)) break;
        SendMessage(a.hwnd, WM_SYSCOMMAND, a.message ? SC_MAXIMIZE : SC_RESTORE, 0);
        if (a.message && IsZoomed(a.hwnd)) {
          // It comes back to where it was before the window manager filled the work area.
          WINDOWPLACEMENT p{};
          p.length = sizeof p;
          if (GetWindowPlacement(a.hwnd, &p) && !Empty(a.rect)) {
            p.rcNormalPosition = a.rect;
            SetWindowPlacement(a.hwnd, &p);
          }
        }
        break;
      }
      case Action::kHeld:
        SyncHeldInput(a.held);
        break;
      case Action::kRaise: {
        const std::vector<HWND> order = LayerOrder();
        std::lock_guard<std::mutex> lk(d_->mu);
        d_->layerOrder = order;
        d_->RaiseProgram();
        XFlush(d_->dpy);
        break;
      }
      case Action::kFocus: {
        if (GetActiveWindow() == a.hwnd && IsWindowEnabled(a.hwnd)) break;
        HWND target = a.hwnd;
        if (!IsWindowEnabled(target)) {  // a modal window of its own is what takes the focus
          const HWND popup = GetWindow(a.hwnd, GW_ENABLEDPOPUP);
          target = popup != a.hwnd ? popup : nullptr;
          // Else the program's active window, when it can take the keys (a modal dialog
          // that this disabled window does not own).
          if (!target) {
            HWND active = GetActiveWindow();
            if (active && IsWindowEnabled(active) && IsWindowVisible(active)) target = active;
          }
        }
        // When the window manager gave the keyboard to the disabled owner of the program's
        // active window (Alt+Tab to it), the active window takes it back.
        GiveKeys(target);
        break;
      }
    }
  }
  // The focus went to another program (no FocusIn of ours followed the FocusOut).
  if (focusLost && !focusGained) {
    bool ours;
    {
      std::lock_guard<std::mutex> lk(d_->mu);
      ::Window f = 0;
      int revert;
      XGetInputFocus(d_->dpy, &f, &revert);
      ours = d_->byX.count(f) != 0;
      // Without a window manager a focus on no window (none, the pointer's, the root: a
      // window manager that ended left it so) is nobody's: the program keeps the keys.
      // So too while a window manager that has just come takes the program's windows over.
      const bool settling = !d_->wmRunning || Impl::SteadyNowMs() - d_->wmCameMs < 3000;
      if (!ours && settling && (f == None || f == PointerRoot || f == d_->root) && GetActiveWindow()) {
        ours = true;
        refocus = true;
      }
    }
    if (!ours && GetActiveWindow()) SetActiveWindow(nullptr);
  }
  if (left) DeliverPointerLeft();
  if (refocus) {
    // A window manager ended (or came): the program's windows are stacked as the program
    // has them, and its active window (else its top window that can be active) has the
    // keyboard, as on a bare display.
    const std::vector<HWND> order = LayerOrder();
    HWND target = GetActiveWindow();
    for (size_t i = 0; !target && i < order.size(); ++i) {
      HWND h = order[i];
      if (IsWindowVisible(h) && IsWindowEnabled(h) && !IsIconic(h) && !(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        target = h;
    }
    {
      std::lock_guard<std::mutex> lk(d_->mu);
      d_->Restack(order);
      // Minimised windows go to the window manager that came (its task bar keeps them), or
      // stay reachable on the screen when it went.
      for (auto &kv : d_->wins) {
        XWin &w = kv.second;
        if (!w.minimized || !w.mapWanted || w.overrideRedirect) continue;
        if (d_->wmRunning)
          XIconifyWindow(d_->dpy, w.xid, d_->screen);
        else
          d_->KeepMinimisedReachable(w);
      }
    }
    GiveKeys(target);
  }
}

void X11Screen::GiveKeys(HWND target) {
  if (!target) return;
  if (target != GetActiveWindow()) {
    SetActiveWindow(target);
    return;
  }
  std::lock_guard<std::mutex> lk(d_->mu);
  if (XWin *w = d_->Find(target)) d_->SetFocusTo(*w);
  XFlush(d_->dpy);
}

void X11Screen::ProgramSetText(const std::string &gbkText) {
  const std::string utf8 = GbkToUtf8(gbkText);
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  d.clipUtf8 = utf8;
  d.clipHasText = true;
  XSetSelectionOwner(d.dpy, d.clipboard, d.selWin, d.lastTime);
  d.owning = XGetSelectionOwner(d.dpy, d.clipboard) == d.selWin;
}

void X11Screen::ProgramCleared() {
  // The program owns an empty clipboard, as EmptyClipboard makes it: the selection stays
  // ours (offering no text), so that another program's copy afterwards is heard of.
  std::lock_guard<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  d.clipUtf8.clear();
  d.clipHasText = false;
  XSetSelectionOwner(d.dpy, d.clipboard, d.selWin, d.lastTime);
  d.owning = XGetSelectionOwner(d.dpy, d.clipboard) == d.selWin;
}

bool X11Screen::ReadOtherText(std::string *gbkText) {
  std::unique_lock<std::mutex> lk(d_->mu);
  Impl &d = *d_;
  const ::Window owner = XGetSelectionOwner(d.dpy, d.clipboard);
  if (owner == None || owner == d.selWin) return false;
  std::string data;
  if (d.ConvertSelection(lk, d.utf8String, &data)) {
    *gbkText = Utf8ToGbk(data);
    return true;
  }
  if (d.ConvertSelection(lk, XA_STRING, &data)) {
    *gbkText = Utf8ToGbk(Latin1ToUtf8(data));
    return true;
  }
  return false;
}

bool ReadX11Pixels(_XDisplay *display, unsigned long drawable, int x, int y, int width, int height, Surface *out) {
  if (!display || !out || width <= 0 || height <= 0) return false;
  InstallQuietErrorHandler();
  XImage *img;
  {
    ErrorTrap trap(display);
    img = XGetImage(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                    ZPixmap);
    if (trap.Failed() && img) {
      XDestroyImage(img);
      img = nullptr;
    }
  }
  if (!img) return false;
  out->Resize(width, height, 0);
  if (img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 && img->blue_mask == 0xFF &&
      img->byte_order == LSBFirst) {
    for (int j = 0; j < height; ++j) {
      const auto *row = reinterpret_cast<const uint32_t *>(img->data + static_cast<size_t>(j) * img->bytes_per_line);
      uint32_t *dst = out->pixels.data() + static_cast<size_t>(j) * width;
      for (int i = 0; i < width; ++i) dst[i] = row[i] & 0xFFFFFFu;
    }
  } else {
    auto channel = [](unsigned long v, unsigned long mask) -> uint32_t {
      if (!mask) return 0;
      int shift = 0;
      while (!((mask >> shift) & 1)) ++shift;
      const unsigned long max = mask >> shift;
      return static_cast<uint32_t>((((v & mask) >> shift) * 255 + max / 2) / max);
    };
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        const unsigned long p = XGetPixel(img, i, j);
        out->pixels[static_cast<size_t>(j) * width + i] =
            (channel(p, img->red_mask) << 16) | (channel(p, img->green_mask) << 8) | channel(p, img->blue_mask);
      }
  }
  XDestroyImage(img);
  return true;
}

bool OpenScreen() {
  std::string why;
  std::unique_ptr<X11Screen> x11 = X11Screen::Open(nullptr, &why);
  if (!x11) {
    std::fprintf(stderr, "norvon: no screen to show windows on (%s); running headless\n", why.c_str());
    return false;
  }
  SetScreenBackend(std::move(x11));
  return true;
}

}  // namespace platform
