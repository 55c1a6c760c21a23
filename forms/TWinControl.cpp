// TWinControl: the window, its binding to the object, children, alignment, painting of
// windowless children, reflection of child notices, focus, tab order and keys.
#include "forms/TWinControl.h"

#include <algorithm>
#include <set>

#include "forms/FormsInternal.h"
#include "forms/StdWindows.h"
#include "forms/Menus.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"
#include "forms/TScreen.h"
#include "platform/Controls.h"
#include "platform/Gbk.h"

// The window procedure of every window class the library registers. The object is bound
// at the window's first message; an exception that escapes a handler is shown by the
// application and the message gets the result 0.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only the first message of a new window finds no bound object. It takes the one that
  // CreateWindowHandle left in the creating slot, and with an empty slot the system default
  // answers.
  TWinControl *c = forms::BoundControl(hwnd);
  if (!c) {
    c = forms::CreatingControl();
    if (!c) return DefWindowProc(hwnd, msg, wParam, lParam);
    // The slot is emptied before any handler runs. Otherwise a window that a handler makes during
    // this creation would be bound to the same object.
    forms::CreatingControl() = nullptr;
    c->handle_ = hwnd;
    forms::BindWindow(hwnd, c);
  }
  if (c->Destroying()) {
    // The object is being torn down: only the window class answers now.
    const LRESULT r = CallWindowProc(c->defWndProc_, hwnd, msg, wParam, lParam);
    // WM_NCDESTROY is the last message a window gets, so the binding is dropped only after the
    // class procedure has seen it.
    if (msg == WM_NCDESTROY) c->WindowGone();
    return r;
  }
  TMessage m{msg, wParam, lParam, 0};
  // A handler may delete the control while its message is being handled. After Perform, c is
  // touched only if the guard still reports it alive, and the result is read from the local m.
  TAliveGuard alive(c);
  try {
    c->Perform(m);
  } catch (...) {
    forms::HandleException(alive.Alive() ? c : nullptr);
  }
  // The handle is compared because the object may have let go of this window, or hold another one,
  // by the time the message ends. WindowGone would then clear the wrong state.
  if (msg == WM_NCDESTROY && alive.Alive() && c->handle_ == hwnd) c->WindowGone();
  return m.Result;
}

namespace {

// The window class names the library registered (with ControlWindowProc as procedure).
std::set<std::string> &OwnClasses() {
  // The set is allocated once and not freed, so it stays usable while other static objects are
  // being destroyed at exit.
  static auto *s = new std::set<std::string>;
  return *s;
}

// Registers the class of a control's window once; another program class of the same name
// gets a name of its own.
std::string EnsureWindowClass(const TCreateParams &p) {
  // Tries the plain name first, then numbered ones. If a foreign class already holds "TFoo", the
  // next try is "TFoo.2", then "TFoo.3", until a name is free or belongs to a matching class.
  std::string name = p.WinClassName.empty() ? std::string("TWinControl") : p.WinClassName;
  for (int n = 2;; ++n) {
    WNDCLASS existing{};
    if (!GetClassInfo(nullptr, name.c_str(), &existing)) break;
    // Reuse needs this library's procedure and the same numbers of extra bytes, because a class
    // procedure may keep its data in those bytes. Style and cursor take no part in the match.
    if (existing.lpfnWndProc == ControlWindowProc && existing.cbWndExtra == p.WindowClass.cbWndExtra &&
        existing.cbClsExtra == p.WindowClass.cbClsExtra)
      return name;
    name = p.WinClassName + "." + std::to_string(n);
  }
  WNDCLASS wc = p.WindowClass;
  // The procedure given in the parameters is replaced here. CreateWnd has already kept it in
  // defWndProc_, through which DefaultHandler still reaches it.
  wc.lpfnWndProc = ControlWindowProc;
  wc.lpszClassName = name.c_str();
  RegisterClass(&wc);
  OwnClasses().insert(name);
  return name;
}

// Relies on the client mouse messages being numbered in one run, from 0x200 to 0x209.
// WM_MOUSEWHEEL (0x20A) lies outside, so the wheel goes to Dispatch and not to the child under the
// pointer.
bool IsMouseClientMessage(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

}  // namespace

TWinControl::TWinControl(TComponent *AOwner) : TControl(AOwner) {
  // The brush is a copy of the colour for erasing and for the CTLCOLOR answers. CM_COLORCHANGED
  // renews it whenever the colour changes.
  brush_.SetColor(Color());
  SetControlStyle(ControlStyle() | csAcceptsControls);
}

// A control owns its children and deletes them here. BeginDestroy comes first: from then on no
// window is created, no alignment runs, and ControlWindowProc passes messages to the class
// procedure alone.
TWinControl::~TWinControl() {
  BeginDestroy();
  // The form is told while the parent link still stands, since the form is looked up from this
  // control.
  if (TCustomForm *form = GetTopParentForm(this)) form->ControlGoing(this);
  if (TControl::Parent()) TControl::Parent()->RemoveControl(this);
  // The list is read afresh on each turn, because deleting one child may take others out of it.
  // RemoveControl shortens the list, which ends the loop, and leaves the child without a parent
  // before its own destructor runs.
  while (!controls_.empty()) {
    TControl *c = controls_.back();
    RemoveControl(c);
    delete c;
  }
  while (!winControls_.empty()) {
    TWinControl *c = winControls_.back();
    RemoveControl(c);
    delete c;
  }
  DestroyHandle();
  // The id is freed only after the window that carried it is gone.
  if (controlId_) forms::FreeControlId(controlId_);
}

// ---- The window ----

HWND TWinControl::Handle() {
  // Asking for the handle creates the window on demand. The result can still be null, for example
  // for a child control whose parent has no window, or during destruction.
  if (!handle_ && !Destroying()) CreateHandle();
  return handle_;
}

void TWinControl::CreateParams(TCreateParams &p) {
  p.Caption = text_;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  // A container does not paint over its child windows, so they do not flicker when it is redrawn.
  if (ControlStyle() & csAcceptsControls) p.Style |= WS_CLIPCHILDREN;
  if (Visible()) p.Style |= WS_VISIBLE;
  if (!Enabled()) p.Style |= WS_DISABLED;
  if (tabStop_) p.Style |= WS_TABSTOP;
  p.ExStyle = 0;
  p.X = left_;
  p.Y = top_;
  p.Width = width_;
  p.Height = height_;
  // Handle() would create a missing parent window. CreateHandle has made the parent's window by
  // this point, so normally this only reads it.
  p.WndParent = TControl::Parent() ? TControl::Parent()->Handle() : nullptr;
  p.WindowClass = WNDCLASS{};
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // DefWindowProc marks a window that the object paints itself (see OwnWindowClass).
  // CreateSubClass replaces it with the procedure of a standard class.
  p.WindowClass.lpfnWndProc = DefWindowProc;
  p.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  p.WinClassName = ClassName();
}

// Bases the control on an existing class such as a system edit or button. It overwrites the whole
// WindowClass, so it must run after the defaults are filled in. WinClassName stays, and an unknown
// class name leaves the parameters as they were.
void TWinControl::CreateSubClass(TCreateParams &p, const char *className) {
  forms::RegisterStandardWindowClasses();
  WNDCLASS wc{};
  if (!GetClassInfo(nullptr, className, &wc)) return;
  const UINT keep = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_CLASSDC | CS_PARENTDC | CS_SAVEBITS;
  // Only styles that make sense for a privately registered copy are kept. Others, such as
  // CS_GLOBALCLASS, are dropped.
  wc.style &= keep;
  p.WindowClass = wc;
}

// True when no standard class stands behind the window. Dispatch then paints and erases by itself
// instead of leaving both to the class procedure.
bool TWinControl::OwnWindowClass() const { return defWndProc_ == nullptr || defWndProc_ == DefWindowProc; }

// Leaves this object in the creating slot so that ControlWindowProc can bind it at the first
// message, which arrives inside CreateWindowEx. The caller learns of success from handle_, not
// from a return value.
void TWinControl::CreateWindowHandle(const TCreateParams &p) {
  const std::string cls = EnsureWindowClass(p);
  TWinControl *&creating = forms::CreatingControl();
  // Creations can nest, as a handler may make another window. The outer value is put back
  // afterwards, which also clears the slot if no message ever came.
  TWinControl *saved = creating;
  creating = this;
  HMENU id = nullptr;
  if (p.Style & WS_CHILD) {
    // The id is drawn once and kept when the window is recreated. WM_MEASUREITEM names the child
    // only by this id, and Dispatch finds its window through GetDlgItem.
    if (!controlId_) controlId_ = forms::NewControlId();
    id = reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId_));
  }
  HWND h = CreateWindowEx(p.ExStyle, cls.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                          id, nullptr, p.Param);
  creating = saved;
  if (!h && handle_) WindowGone();  // creation refused after the object was bound
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if ((p.Style & WS_CHILD) && !p.WndParent) return;  // a child window needs its parent's window
  // Must be set before the window is made: messages sent during CreateWindowEx already reach
  // DefaultHandler, which calls this procedure.
  defWndProc_ = p.WindowClass.lpfnWndProc ? p.WindowClass.lpfnWndProc : DefWindowProc;
  CreateWindowHandle(p);
  if (!handle_) return;
  // A new window does not know the control's font. No redraw is asked for, as nothing has been
  // painted yet.
  SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
  // The window may have settled on another size than the one asked for, so the fields are read
  // back from it.
  UpdateBoundsFromWindow();
}

// Order matters: the parent's window, then this one, then the children's, then alignment, and
// CreateWindowDone last. Calling it again is harmless, because an existing window ends it at once.
void TWinControl::CreateHandle() {
  if (handle_ || Destroying()) return;
  // The parent's window first: making it makes its children's windows, this one's too, so
  // the window must not be made a second time here (the first would stay bound to this
  // object after it is gone).
  if (TWinControl *parent = TControl::Parent(); parent && !parent->HandleAllocated()) {
    parent->HandleNeeded();
    if (handle_ || Destroying()) return;
  }
  forms::EnsureApplicationHooks();
  // While this flag is set, WM_SIZE calls Resize even if the size equals the stored one, so a new
  // window gets its first resize notice.
  SetControlState(ControlState() | csCreating);
  CreateWnd();
  SetControlState(ControlState() & ~csCreating);
  if (!handle_) return;
  // Works on a copy, since creating a child's window can run handlers that insert or remove
  // children.
  const std::vector<TWinControl *> children = winControls_;
  for (TWinControl *c : children) c->CreateHandle();
  AlignAll(nullptr);
  CreateWindowDone();
}

// Saves the window's text before destroying it. CreateParams passes text_ as the caption, so what
// the user typed survives RecreateWnd.
void TWinControl::DestroyWnd() {
  if (!handle_) return;
  const int len = GetWindowTextLength(handle_);
  // One byte more than the length, for the terminator, then cut to what was really copied. For
  // "abc" the length is 3, the buffer 4, and the final string 3.
  std::string text(static_cast<size_t>(len) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(handle_, text.data(), len + 1)));
  text_ = text;
  SetControlState(ControlState() | csDestroyingHandle);
  DestroyWindow(handle_);
  SetControlState(ControlState() & ~csDestroyingHandle);
  // Normally WM_NCDESTROY has already led to WindowGone. This covers a window that went without
  // passing through it.
  if (handle_) WindowGone();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  const std::vector<TWinControl *> children = winControls_;
  // The children go first so that each one saves its own text in DestroyWnd. Destroying the
  // parent's window would take their windows along before that.
  for (TWinControl *c : children) c->DestroyHandle();
  DestroyWnd();
}

// Drops everything that was tied to the window. It may be called twice, as the second call finds
// no handle. The tracking flag is reset so that the next window asks for WM_MOUSELEAVE anew.
void TWinControl::WindowGone() {
  if (!handle_) return;
  forms::UnbindWindow(handle_);
  handle_ = nullptr;
  captureControl_ = nullptr;
  mouseOver_ = nullptr;
  mouseTracked_ = false;
}

// For settings that take effect only at creation. Without a window there is nothing to do, as the
// next creation reads the current settings. Focus must be read first, because destroying the
// window loses it.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  const bool hadFocus = Focused();
  DestroyHandle();
  CreateHandle();
  if (hadFocus && handle_ && CanFocus()) SetFocus();
}

void TWinControl::UpdateWindowStyle(DWORD add, DWORD remove) {
  if (!handle_) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(handle_, GWL_STYLE));
  // Removal comes before addition, so a bit named in both ends up set.
  const DWORD now = (style & ~remove) | add;
  if (now != style) SetWindowLongPtr(handle_, GWL_STYLE, static_cast<LONG_PTR>(static_cast<int32_t>(now)));
}

// ---- Children ----

TControl *TWinControl::Controls(int index) const {
  // One index runs over both lists, windowless children first. With 2 windowless and 3 windowed
  // children, index 3 gives winControls_[1], and index 5 gives null.
  if (index < 0) return nullptr;
  if (static_cast<size_t>(index) < controls_.size()) return controls_[static_cast<size_t>(index)];
  const size_t w = static_cast<size_t>(index) - controls_.size();
  return w < winControls_.size() ? winControls_[w] : nullptr;
}

// A control contains itself, and null is contained nowhere. InsertControl uses this to refuse a
// parent that is its own descendant.
bool TWinControl::ContainsControl(const TControl *control) const {
  for (const TControl *c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Changes only this parent's lists, so the control must have left its former parent's lists
// beforehand. Null, itself, an existing child and an ancestor are ignored.
void TWinControl::InsertControl(TControl *control) {
  if (!control || control->parent_ == this || control == this) return;
  if (auto *w = dynamic_cast<TWinControl *>(control); w && w->ContainsControl(this)) return;  // no cycles
  control->parent_ = this;
  if (auto *w = dynamic_cast<TWinControl *>(control)) {
    // Windowed children stand in two lists: winControls_ for creation and hit testing, tabList_
    // for tab order. SetTabOrder can thus reorder one without disturbing the other.
    winControls_.push_back(w);
    tabList_.push_back(w);
  } else {
    controls_.push_back(control);
  }
  // Font and colour are inherited before the window is created, so it starts out with the right
  // ones.
  control->Perform(CM_PARENTFONTCHANGED);
  control->Perform(CM_PARENTCOLORCHANGED);
  if (auto *w = dynamic_cast<TWinControl *>(control)) {
    if (handle_) w->CreateHandle();
  } else {
    control->Invalidate();
  }
  if (control->Align() != alNone && control->Visible()) AlignAll(control);
  // The last parameter tells the direction: 1 for an inserted child, 0 for a removed one.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

// Takes the child out without deleting it; afterwards the caller holds it. A control of another
// parent is left alone.
void TWinControl::RemoveControl(TControl *control) {
  if (!control || control->parent_ != this) return;
  // Done while the parent link still stands, so that the area the child leaves is repainted.
  control->Invalidate();
  if (captureControl_ == control) {
    captureControl_ = nullptr;
    // The window holds the system's mouse capture on behalf of its windowless child, so it must
    // give it up with the child.
    if (handle_ && GetCapture() == handle_) ReleaseCapture();
  }
  if (mouseOver_ == control) mouseOver_ = nullptr;
  if (auto *w = dynamic_cast<TWinControl *>(control)) {
    if (TCustomForm *form = GetTopParentForm(this)) form->ControlGoing(w);
    w->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), w), winControls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
  } else {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  }
  control->parent_ = nullptr;
  // During destruction neither alignment nor notices run, as the object is already partly taken
  // down.
  if (!Destroying()) {
    if (control->Align() != alNone) AlignAll(nullptr);
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
  }
}

void TWinControl::ParentChanged() {
  // If the parent has no window yet, nothing is lost: its CreateHandle makes the children's
  // windows later.
  if (TControl::Parent() && TControl::Parent()->HandleAllocated()) CreateHandle();
}

// Searches backwards, since PaintControls draws later children over earlier ones and the topmost
// must win. Right and bottom edges are excluded: Left 10 with Width 20 covers 10 to 29.
TControl *TWinControl::ControlAtPos(POINT p, bool allowDisabled, bool allowWinControls) const {
  auto hit = [&](TControl *c) {
    return c->Visible() && (allowDisabled || c->Enabled()) && p.x >= c->Left() && p.x < c->Left() + c->Width() &&
           p.y >= c->Top() && p.y < c->Top() + c->Height();
  };
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// Checks all direct children before going deeper, so a nearer child wins over a grandchild of the
// same name. Names are compared without regard to case.
TControl *TWinControl::FindChildControl(const std::string &name) const {
  for (int i = 0; i < ControlCount(); ++i) {
    TControl *c = Controls(i);
    if (platform::GbkEqualNoCase(c->Name(), name)) return c;
  }
  for (TWinControl *w : winControls_)
    if (TControl *c = w->FindChildControl(name)) return c;
  return nullptr;
}

// ---- Alignment ----

void TWinControl::DisableAlign() { ++alignDisabled_; }

void TWinControl::EnableAlign() {
  // Calls nest, and only the last one realigns, and only if a request came in meanwhile. A surplus
  // call is ignored, so the counter never goes negative.
  if (alignDisabled_ > 0 && --alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() { AlignAll(nullptr); }

void TWinControl::AdjustClientRect(RECT &) {}

RECT TWinControl::AlignRect() {
  RECT r = ClientRect();
  AdjustClientRect(r);
  return r;
}

// A request made while alignment is disabled is remembered for EnableAlign. One made during a
// running pass is dropped, because the pass itself moves the children and would otherwise start
// over without end.
void TWinControl::AlignAll(TControl *control) {
  if (Destroying()) return;
  if (alignDisabled_ > 0 || aligning_) {
    if (!aligning_) alignPending_ = true;
    return;
  }
  alignPending_ = false;
  RECT r = AlignRect();
  aligning_ = true;
  TAliveGuard alive(this);
  AlignControls(control, r);
  if (alive.Alive()) aligning_ = false;
}

// Each child takes a strip off r and the next gets the rest. In 200x100, a top child of height 20,
// a bottom one of 10 and a left one of 50 leave a client child at 50,20 with size 150x70.
void TWinControl::AlignControls(TControl *control, RECT &r) {
  // Every kind in its turn; within a kind, by place (the control that moved keeps the
  // place it was put at among its equals).
  static const TAlign kOrder[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign kind : kOrder) {
    std::vector<TControl *> list;
    for (int i = 0; i < ControlCount(); ++i) {
      TControl *c = Controls(i);
      if (c->Align() == kind && c->Visible()) list.push_back(c);
    }
    auto before = [kind, control](TControl *a, TControl *b) {
      auto key = [kind](TControl *c) {
        switch (kind) {
          case alTop: return c->Top();
          // Bottom and right keys are negated so that the child nearest the edge comes first.
          // Lower edges at 100 and 80 give -100 and -80, so the one at 100 is placed first.
          case alBottom: return -(c->Top() + c->Height());
          case alLeft: return c->Left();
          case alRight: return -(c->Left() + c->Width());
          default: return 0;
        }
      };
      const int ka = key(a), kb = key(b);
      if (ka != kb) return ka < kb;
      return a == control && b != control;
    };
    std::stable_sort(list.begin(), list.end(), before);
    for (TControl *c : list) {
      const int w = r.right - r.left, h = r.bottom - r.top;
      switch (kind) {
        case alTop:
          c->SetBounds(r.left, r.top, w, c->Height());
          // The height is read again after SetBounds, because the child may have settled on
          // another one. The limit keeps the remaining area from turning negative when the
          // children need more than there is.
          r.top = std::min<LONG>(r.bottom, r.top + c->Height());
          break;
        case alBottom:
          c->SetBounds(r.left, r.bottom - c->Height(), w, c->Height());
          r.bottom = std::max<LONG>(r.top, r.bottom - c->Height());
          break;
        case alLeft:
          c->SetBounds(r.left, r.top, c->Width(), h);
          r.left = std::min<LONG>(r.right, r.left + c->Width());
          break;
        case alRight:
          c->SetBounds(r.right - c->Width(), r.top, c->Width(), h);
          r.right = std::max<LONG>(r.left, r.right - c->Width());
          break;
        case alClient:
          // The area is not reduced here, so several client children lie on top of each other with
          // the same bounds.
          c->SetBounds(r.left, r.top, std::max(0, w), std::max(0, h));
          break;
        default:
          break;
      }
    }
  }
}

// ---- Geometry ----

bool TWinControl::Showing() const {
  // Every ancestor must be visible too. At the top of the chain the real window decides, so
  // without one the answer is false.
  if (!Visible()) return false;
  if (!TControl::Parent()) return handle_ && IsWindowVisible(handle_);
  return TControl::Parent()->Showing();
}

RECT TWinControl::ClientRect() {
  RECT r{0, 0, width_, height_};
  // Without a window the full size is used, so alignment already works before creation.
  if (handle_) GetClientRect(handle_, &r);
  return r;
}

POINT TWinControl::ClientOrigin() {
  POINT p{0, 0};
  if (handle_) {
    ::ClientToScreen(handle_, &p);
    return p;
  }
  return TControl::ClientOrigin();
}

void TWinControl::UpdateBoundsFromWindow() {
  if (!handle_) return;
  RECT r;
  GetWindowRect(handle_, &r);
  // For a window that is not a child, GetParent can return its owner, whose coordinates do not
  // apply. Such a window keeps screen coordinates.
  HWND parentWnd = (GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD) ? GetParent(handle_) : nullptr;
  if (parentWnd) {
    POINT tl{r.left, r.top};
    ::ScreenToClient(parentWnd, &tl);
    // With a parent client area starting at screen 100,200, a window from 110,220 to 210,270
    // becomes left 10, top 20, width 100, height 50.
    r = RECT{tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
  }
  UpdateBoundsFields(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Negative sizes become 0, and unchanged bounds return at once, which stops alignment and resizing
// from calling each other forever.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  if (handle_) {
    SetWindowPos(handle_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window may limit the size it was given, so the fields take what it really has. Alignment
    // and Resize come from its WM_SIZE; the branch without a window has to call them itself.
    UpdateBoundsFromWindow();
  } else {
    const bool resized = width != width_ || height != height_;
    UpdateBoundsFields(left, top, width, height);
    if (resized) {
      AlignAll(nullptr);
      Resize();
    }
  }
  RequestAlign();
}

// ---- Painting ----

void TWinControl::Invalidate() {
  // An opaque control covers its whole area when painting, so erasing first would only cause
  // flicker.
  if (handle_) InvalidateRect(handle_, nullptr, !(ControlStyle() & csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::PaintWindow(HDC) {}

// Paints the windowless children in list order, so later ones cover earlier ones. With first
// given, painting starts at that child, and nothing is painted if it is not in the list.
void TWinControl::PaintControls(HDC dc, TControl *first) {
  if (!dc) return;
  RECT clip;
  GetClipBox(dc, &clip);
  bool started = first == nullptr;
  // The copy keeps the loop's iterators valid if a paint handler inserts or removes children.
  const std::vector<TControl *> list = controls_;
  for (TControl *c : list) {
    if (!started) {
      if (c != first) continue;
      started = true;
    }
    if (!c->Visible() || c->Width() <= 0 || c->Height() <= 0) continue;
    const RECT b = c->BoundsRect();
    RECT both;
    if (!IntersectRect(&both, &b, &clip)) continue;
    const int saved = SaveDC(dc);
    // Moves the origin so that each child paints from 0,0: for a child at 30,40 its point 5,5
    // lands at 35,45. The clip keeps it inside its bounds, and RestoreDC undoes both before the
    // next child.
    OffsetViewportOrgEx(dc, c->Left(), c->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::PaintHandler(TMessage &m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  PAINTSTRUCT ps{};
  // A device context in WParam means painting onto a surface the caller owns. Only without one is
  // BeginPaint used, and then EndPaint must follow, or the system would keep sending WM_PAINT.
  const bool own = dc == nullptr;
  if (own) dc = BeginPaint(handle_, &ps);
  if (!dc) return;
  TAliveGuard alive(this);
  PaintWindow(dc);
  if (alive.Alive()) PaintControls(dc, nullptr);
  if (own && alive.Alive()) EndPaint(handle_, &ps);
  m.Result = 0;
}

// ---- Focus and tab order ----

int TWinControl::TabOrder() const {
  // The position is counted among siblings in the parent's list; -1 means there is no parent.
  TWinControl *p = TControl::Parent();
  if (!p) return -1;
  auto it = std::find(p->tabList_.begin(), p->tabList_.end(), this);
  return it == p->tabList_.end() ? -1 : static_cast<int>(it - p->tabList_.begin());
}

void TWinControl::SetTabOrder(int order) {
  TWinControl *p = TControl::Parent();
  if (!p) return;
  auto &list = p->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  // Taken out before the limit is computed, so the order counts positions among the others. In A B
  // C D, moving A to 2 gives B C A D, and an order of 9 becomes 3, the end.
  list.erase(it);
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool value) {
  if (tabStop_ == value) return;
  tabStop_ = value;
  // The handler of this message in Dispatch brings the window's WS_TABSTOP style in line with the
  // field.
  Perform(CM_TABSTOPCHANGED);
}

// Checks every control from this one up to and including its form. One hidden or disabled link is
// enough to refuse.
bool TWinControl::CanFocus() {
  TCustomForm *form = GetParentForm(this);
  if (!form) return false;
  for (TControl *c = this; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    if (c == form) break;
  }
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  // The form moves the focus for its controls, so that it knows which one is active. Only the form
  // itself, or a control without a form, sets it directly, creating the window if need be.
  if (TCustomForm *form = GetParentForm(this); form && form != this) {
    form->FocusControl(this);
    return;
  }
  if (Handle()) ::SetFocus(handle_);
}

// Depth first: a container comes right before its own children, which follow in their tab order.
void TWinControl::GetTabOrderList(std::vector<TWinControl *> &list) {
  for (TWinControl *c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

bool TWinControl::SelectNext(TWinControl *current, bool forward, bool checkTabStop) {
  std::vector<TWinControl *> list;
  GetTabOrderList(list);
  if (list.empty()) return false;
  const int n = static_cast<int>(list.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (list[static_cast<size_t>(i)] == current) start = i;
  // If current is not in the list, the start is chosen so that the first step lands on an end.
  // With 4 entries, forward starts at 3 and steps to 0, and backward starts at 0 and steps to 3.
  if (start < 0) start = forward ? n - 1 : 0;
  int i = start;
  for (int step = 0; step < n; ++step) {
    // Adding n before subtracting keeps the remainder from going negative at index 0.
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl *c = list[static_cast<size_t>(i)];
    if (c == current) break;
    // A container without a tab stop of its own is passed; its children follow it.
    if ((!checkTabStop || c->TabStop()) && c->CanFocus()) {
      c->SetFocus();
      return true;
    }
  }
  return false;
}

void TWinControl::SelectFirst() {
  std::vector<TWinControl *> list;
  GetTabOrderList(list);
  for (TWinControl *c : list)
    if (c->TabStop() && c->CanFocus()) {
      c->SetFocus();
      return;
    }
}

// ---- Keys ----

void TWinControl::KeyDown(WORD &key, TShiftState shift) { Fire(OnKeyDown, this, key, shift); }
void TWinControl::KeyUp(WORD &key, TShiftState shift) { Fire(OnKeyUp, this, key, shift); }
void TWinControl::KeyPress(char &key) { Fire(OnKeyPress, this, key); }
void TWinControl::DoEnter() { Fire(OnEnter, this); }
void TWinControl::DoExit() { Fire(OnExit, this); }

// True means the caller must stop: the key was set to 0 by a handler, or the control is gone. A
// form with KeyPreview gets the key before the control does.
bool TWinControl::DoKeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  TCustomForm *form = GetParentForm(TControl::Parent() ? TControl::Parent() : nullptr);
  if (form && form != this && form->KeyPreview() && form->DoKeyDown(key, shift)) return true;
  if (!alive.Alive() || key == 0) return true;
  KeyDown(key, shift);
  // key belongs to the caller and not to this object, so it can be read even if the handler
  // deleted the control.
  return key == 0;
}

bool TWinControl::DoKeyUp(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  TCustomForm *form = GetParentForm(TControl::Parent() ? TControl::Parent() : nullptr);
  if (form && form != this && form->KeyPreview() && form->DoKeyUp(key, shift)) return true;
  if (!alive.Alive() || key == 0) return true;
  KeyUp(key, shift);
  return key == 0;
}

bool TWinControl::DoKeyPress(char &key) {
  TAliveGuard alive(this);
  TCustomForm *form = GetParentForm(TControl::Parent() ? TControl::Parent() : nullptr);
  if (form && form != this && form->KeyPreview() && form->DoKeyPress(key)) return true;
  if (!alive.Alive() || key == 0) return true;
  KeyPress(key);
  return key == 0;
}

// Result 0 lets the key go on to the window, and any other value means it is used up. The order is
// menu bar, form preview and key handlers, shortcuts, then dialog keys. Result starts at 1, so
// every early return counts as used.
void TWinControl::HandleKeyNotice(TMessage &m) {
  WORD key = static_cast<WORD>(m.WParam);
  const TShiftState shift = KeyDataToShiftState(m.LParam);
  TAliveGuard alive(this);
  m.Result = 1;
  if (TCustomForm *top = GetTopParentForm(this); top && top->MenuBarKey(key, true)) return;
  if (!alive.Alive()) return;
  if (DoKeyDown(key, shift) || !alive.Alive()) {
    // The control's key handler used the key: it goes no further, but its character is
    // still made (a handler that zeroes the key does not stop the key's character).
    m.Result = forms::kKeyUsedByHandler;
    return;
  }
  // A handler may have changed the key, and the later steps and the window must see the new one.
  m.WParam = key;
  TCustomForm *form = GetParentForm(this);
  if (form && form->IsShortCut(key, shift, this)) return;
  if (!alive.Alive()) return;
  UINT mask = 0;
  switch (key) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // The form gets a dialog key only if the control does not claim it. A Tab in a control that
  // answers DLGC_WANTTAB stays there; otherwise CM_DIALOGKEY is tried first.
  if (mask && form && !(Perform(WM_GETDLGCODE) & mask) && alive.Alive() &&
      form->Perform(CM_DIALOGKEY, key, m.LParam) != 0)
    return;
  m.Result = 0;
}

// A two-byte GBK character arrives as two messages. pendingTrail_ carries the fate of the first
// byte over to the second: 0 for none, 1 when the lead byte passed, 2 when it was used up.
void TWinControl::HandleCharNotice(TMessage &m) {
  const unsigned char ch = static_cast<unsigned char>(m.WParam);
  m.Result = 1;
  if (pendingTrail_) {
    const int pending = pendingTrail_;
    pendingTrail_ = 0;
    // A trail byte can have the value of an ASCII letter, so it must not reach the key handlers as
    // a key of its own. A byte that cannot be a trail byte is treated as a new character.
    if (platform::IsGbkTrailByte(ch)) {
      if (pending == 1) m.Result = 0;  // the second byte of a character that passed
      return;
    }
  }
  TCustomForm *form = GetParentForm(this);
  TAliveGuard alive(this);
  if (m.Msg == CN_SYSCHAR) {
    m.Result = form && form->Perform(CM_DIALOGCHAR, ch, m.LParam) != 0 ? 1 : 0;
    return;
  }
  char c = static_cast<char>(ch);
  const bool lead = platform::IsGbkLeadByte(ch);
  if (DoKeyPress(c) || !alive.Alive()) {
    if (lead && alive.Alive()) pendingTrail_ = 2;
    return;
  }
  if (lead) {
    // If the handler changed the lead byte, the old trail byte no longer fits it and is dropped
    // with state 2.
    pendingTrail_ = static_cast<unsigned char>(c) == ch ? 1 : 2;
    m.WParam = static_cast<unsigned char>(c);
    m.Result = 0;
    return;
  }
  m.WParam = static_cast<unsigned char>(c);
  // A control that wants characters keeps them. For others the form may take the character first,
  // for example as an accelerator.
  if (form && !(Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) && alive.Alive() &&
      form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(c), m.LParam) != 0)
    return;
  m.Result = 0;
}

// ---- Messages ----

bool TWinControl::DoControlMsg(HWND child, TMessage &m) {
  if (!child || child == handle_) return false;
  TWinControl *c = FindControl(child);
  if (!c || c == this) return false;
  m.Result = c->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
  return true;
}

void TWinControl::UpdateMouseOver(TControl *over) {
  if (over == mouseOver_) return;
  TControl *old = mouseOver_;
  // Set before the notices go out. The leave handler may change the hover again or remove the new
  // child, which clears the field, so the enter notice is sent only if it still names that child.
  mouseOver_ = over;
  if (old) old->Perform(CM_MOUSELEAVE);
  if (over && mouseOver_ == over) over->Perform(CM_MOUSEENTER);
}

bool TWinControl::RouteMouseToChild(TMessage &m) {
  const POINT p{m.X(), m.Y()};
  // A child that captured the mouse gets all mouse messages, even when the pointer is outside it.
  TControl *target = captureControl_;
  if (!target) target = ControlAtPos(p, false);
  if (m.Msg == WM_MOUSEMOVE) {
    if (!mouseTracked_ && handle_) {
      // The system sends WM_MOUSELEAVE once per request. Its handler clears mouseTracked_, so the
      // next move asks again.
      TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, handle_, HOVER_DEFAULT};
      TrackMouseEvent(&t);
      mouseTracked_ = true;
      Perform(CM_MOUSEENTER);
    }
    // During capture only the capturing child can count as hovered, and only while the pointer is
    // really over it.
    UpdateMouseOver(captureControl_ ? (ControlAtPos(p, false) == captureControl_ ? captureControl_ : nullptr)
                                    : target);
  }
  if (!target) return false;
  // Coordinates become relative to the child: the point 35,50 over a child at 30,40 arrives as
  // 5,10.
  TMessage tm{m.Msg, m.WParam, MAKELPARAM(p.x - target->Left(), p.y - target->Top()), 0};
  target->Perform(tm);
  m.Result = tm.Result;
  return true;
}

void TWinControl::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_SETFOCUS:
      if (TCustomForm *form = GetTopParentForm(this)) {
        TAliveGuard alive(this);
        // The form records the focus before the class handles the message. Handlers run here may
        // delete this control, hence the guard.
        form->SetFocusedControl(this);
        if (!alive.Alive()) return;
      }
      break;
    default:
      if (IsMouseClientMessage(m.Msg) && RouteMouseToChild(m)) {
        // The window's own handling still follows a right button's release over a
        // windowless child: its context menu (the child's, else the window's).
        if (m.Msg == WM_RBUTTONUP && m.Result == 0 && handle_) DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
  }
  TControl::WndProc(m);
}

void TWinControl::Dispatch(TMessage &m) {
  TAliveGuard alive(this);
  switch (m.Msg) {
    case WM_PAINT:
      if (OwnWindowClass()) {
        PaintHandler(m);
      } else {
        DefaultHandler(m);
        if (alive.Alive() && !controls_.empty() && handle_) {
          // The class painted itself; the windowless children go over it.
          HDC dc = GetDC(handle_);
          PaintControls(dc, nullptr);
          ReleaseDC(handle_, dc);
        }
      }
      return;
    case WM_ERASEBKGND:
      if (OwnWindowClass()) {
        RECT r = ClientRect();
        FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush_.Handle());
        // 1 tells the system that the background is erased.
        m.Result = 1;
      } else {
        DefaultHandler(m);
      }
      return;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The window handle in LParam is null for menu commands and for the window's own scroll
      // bars. DoControlMsg refuses it, and the message goes on as the control's own.
      if (DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) return;
      break;
    case WM_NOTIFY:
      if (m.LParam && DoControlMsg(reinterpret_cast<const NMHDR *>(m.LParam)->hwndFrom, m)) return;
      break;
    case WM_DRAWITEM:
      // For a menu item, hwndItem holds a menu handle and not a window, so it must not be looked
      // up as a child.
      if (m.LParam && reinterpret_cast<const DRAWITEMSTRUCT *>(m.LParam)->CtlType != ODT_MENU &&
          DoControlMsg(reinterpret_cast<const DRAWITEMSTRUCT *>(m.LParam)->hwndItem, m))
        return;
      break;
    case WM_MEASUREITEM:
      if (m.WParam && handle_ && DoControlMsg(GetDlgItem(handle_, static_cast<int>(m.WParam)), m)) return;
      break;
    case WM_SIZE: {
      DefaultHandler(m);
      if (!alive.Alive()) return;
      // A minimised window has no client area to lay out in: its controls keep their
      // places for its restore, which sizes it again.
      if (m.WParam == SIZE_MINIMIZED) return;
      // The old size is kept for comparison, so Resize runs only on a real change or during
      // creation.
      const int oldW = width_, oldH = height_;
      UpdateBoundsFromWindow();
      AlignAll(nullptr);
      if (alive.Alive() && (oldW != width_ || oldH != height_ || (ControlState() & csCreating))) Resize();
      return;
    }
    case WM_MOVE:
      // Only the place: a window moved and sized at once gets WM_MOVE before WM_SIZE, and
      // taking the new size here would hide the change from WM_SIZE (no OnResize).
      DefaultHandler(m);
      if (alive.Alive() && handle_) {
        const int width = width_, height = height_;
        UpdateBoundsFromWindow();
        // Puts the former size back after the update, leaving only the new position.
        UpdateBoundsFields(left_, top_, width, height);
      }
      return;
    case WM_SETCURSOR: {
      const WORD hit = LOWORD(static_cast<uintptr_t>(m.LParam));
      if (hit == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == handle_) {
        // The screen-wide cursor comes first, then that of the child under the pointer, then the
        // control's own. If all are crDefault, the class sets its cursor.
        TCursor cursor = Screen->Cursor();
        if (cursor == crDefault) {
          POINT p;
          GetCursorPos(&p);
          ::ScreenToClient(handle_, &p);
          TControl *c = captureControl_ ? captureControl_ : ControlAtPos(p, false);
          cursor = c && c->Cursor() != crDefault ? c->Cursor() : Cursor();
        }
        if (cursor != crDefault) {
          ::SetCursor(Screen->Cursors(cursor));
          m.Result = TRUE;
          return;
        }
      }
      break;
    }
    case WM_CONTEXTMENU: {
      POINT screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      // An LParam of -1 means the menu was called from the keyboard. There is no pointer position
      // then, so no child is looked up and the menu opens at the control's upper left corner.
      const bool keyboard = m.LParam == -1;
      POINT client = keyboard ? POINT{-1, -1} : TControl::ScreenToClient(screen);
      TControl *c = keyboard ? nullptr : ControlAtPos(client, false);
      // The windowless child under the pointer first; what it leaves, the control itself.
      for (TControl *who : {c, static_cast<TControl *>(this)}) {
        if (!who) continue;
        POINT at = who == c ? POINT{client.x - c->Left(), client.y - c->Top()} : client;
        bool handled = false;
        who->DoContextPopup(at, handled);
        if (!alive.Alive()) return;
        if (handled) {
          m.Result = 1;
          return;
        }
        if (TPopupMenu *menu = who->PopupMenu(); menu && menu->AutoPopup()) {
          if (keyboard) screen = who->ClientToScreen(POINT{0, 0});
          menu->SetPopupComponent(who);
          menu->Popup(screen.x, screen.y);
          m.Result = 1;
          return;
        }
      }
      break;
    }
    case WM_MOUSEWHEEL: {
      const POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), p)) {
        m.Result = 1;
        return;
      }
      break;
    }
    case WM_MOUSELEAVE:
      mouseTracked_ = false;
      UpdateMouseOver(nullptr);
      if (!alive.Alive()) return;
      Perform(CM_MOUSELEAVE);
      if (!alive.Alive()) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Keys arrive both as CN_ notices and as window messages. The check keeps the handlers from
      // being called twice for the same key.
      if (!forms::IsPreprocessed(handle_, m.Msg, m.WParam)) {
        WORD key = static_cast<WORD>(m.WParam);
        const TShiftState shift = KeyDataToShiftState(m.LParam);
        const bool down = m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN;
        if (down ? DoKeyDown(key, shift) : DoKeyUp(key, shift)) return;
        if (!alive.Alive()) return;
        // The class procedure gets the key as the handlers left it.
        m.WParam = key;
      }
      break;
    case WM_CHAR:
      if (!forms::IsPreprocessed(handle_, m.Msg, m.WParam)) {
        char c = static_cast<char>(m.WParam);
        if (DoKeyPress(c) || !alive.Alive()) return;
        m.WParam = static_cast<unsigned char>(c);
      }
      break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      HandleKeyNotice(m);
      return;
    case CN_KEYUP:
    case CN_SYSKEYUP: {
      WORD key = static_cast<WORD>(m.WParam);
      if (TCustomForm *top = GetTopParentForm(this); top && top->MenuBarKey(key, false)) {
        m.Result = 1;
        return;
      }
      if (!alive.Alive()) return;
      m.Result = DoKeyUp(key, KeyDataToShiftState(m.LParam)) ? 1 : 0;
      if (alive.Alive()) m.WParam = key;
      return;
    }
    case CN_CHAR:
    case CN_SYSCHAR:
      HandleCharNotice(m);
      return;
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      SetBkColor(dc, ColorToRGB(Color()));
      // The returned brush paints the background, and it has the same colour as the text
      // background set above.
      m.Result = reinterpret_cast<LRESULT>(brush_.Handle());
      return;
    }
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED: {
      // Offered to every child in turn until one takes it.
      const std::vector<TControl *> list = [this] {
        std::vector<TControl *> all;
        for (int i = 0; i < ControlCount(); ++i) all.push_back(Controls(i));
        return all;
      }();
      for (TControl *c : list) {
        TAliveGuard childAlive(c);
        const LRESULT r = c->Perform(m.Msg, m.WParam, m.LParam);
        if (!alive.Alive()) return;
        if (r != 0 && m.Msg != CM_FOCUSCHANGED) {
          m.Result = r;
          return;
        }
      }
      return;
    }
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case CM_FONTCHANGED:
      if (handle_) SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
      // The count is read again on each turn, as a handler may add or remove children, and the
      // guard ends the loop if this control is deleted.
      for (int i = 0; i < ControlCount() && alive.Alive(); ++i) Controls(i)->Perform(CM_PARENTFONTCHANGED);
      Invalidate();
      return;
    case CM_COLORCHANGED:
      brush_.SetColor(Color());
      for (int i = 0; i < ControlCount() && alive.Alive(); ++i) Controls(i)->Perform(CM_PARENTCOLORCHANGED);
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
      if (handle_) EnableWindow(handle_, Enabled());
      Invalidate();
      return;
    case CM_VISIBLECHANGED:
      ShowWindowNow();
      return;
    case CM_TABSTOPCHANGED:
      if (tabStop_)
        UpdateWindowStyle(WS_TABSTOP, 0);
      else
        UpdateWindowStyle(0, WS_TABSTOP);
      return;
    default:
      break;
  }
  TControl::Dispatch(m);
}

void TWinControl::ShowWindowNow() {
  if (!handle_) {
    // A control that was hidden may have no window yet, and showing it creates one if the parent
    // has its own. Otherwise the window is made with the parent's and takes its visibility from
    // CreateParams.
    if (Visible() && TControl::Parent() && TControl::Parent()->HandleAllocated()) CreateHandle();
    return;
  }
  if (Visible())
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  else
    SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void TWinControl::DefaultHandler(TMessage &m) {
  if (!handle_) {
    TControl::DefaultHandler(m);
    return;
  }
  // Passes the message to the procedure of the class the control is based on, so a standard
  // control behaves as usual for whatever the object did not handle.
  m.Result = CallWindowProc(defWndProc_ ? defWndProc_ : DefWindowProc, handle_, m.Msg, m.WParam, m.LParam);
}

void TWinControl::FontChanged() { TControl::FontChanged(); }

void TWinControl::ColorChanged() { TControl::ColorChanged(); }
