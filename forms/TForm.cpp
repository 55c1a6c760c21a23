// TCustomForm: window styles, showing and placing, activation, focus bookkeeping,
// dialog keys, closing and the modal loop, MDI children.
#include "forms/TForm.h"

#include <algorithm>

#include "forms/FormsInternal.h"
#include "forms/Menus.h"
#include "forms/TApplication.h"
#include "forms/TScreen.h"
#include "platform/ScreenBackend.h"
#include "platform/Threads.h"

TCustomForm::TCustomForm(TComponent *AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetParentFont(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  DoDestroy();
  BeginDestroy();
  if (modal_ && modalEnd_) *modalEnd_ = true;
  if (TCustomForm *frame = MDIFrame()) {
    auto &list = frame->mdiChildren_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  for (TCustomForm *child : mdiChildren_) child->formStyle_ = fsNormal;
  mdiChildren_.clear();
  Screen->RemoveForm(this);
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
  delete canvas_;
  canvas_ = nullptr;
}

void TCustomForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  Fire(OnCreate, this);
}

void TCustomForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Fire(OnDestroy, this);
}

// ---- Window ----

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (borderIcons_ == icons) return;
  borderIcons_ = icons;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (formStyle_ == style) return;
  TCustomForm *oldFrame = MDIFrame();
  if (oldFrame) {
    auto &list = oldFrame->mdiChildren_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  formStyle_ = style;
  if (TCustomForm *frame = MDIFrame()) frame->mdiChildren_.push_back(this);
  RecreateWnd();
}

TCustomForm *TCustomForm::MDIFrame() const {
  if (formStyle_ != fsMDIChild) return nullptr;
  // The MDI form that owns the child holds it, whether or not it is the main form yet (a
  // frame shows its first page while it is being shown, possibly before it is the main
  // form); otherwise the main form when it is an MDI form. Without either the child is a
  // form of its own.
  if (auto *owner = dynamic_cast<TCustomForm *>(Owner()); owner && owner != this && owner->formStyle_ == fsMDIForm)
    return owner;
  TCustomForm *main = Application->MainForm();
  return main && main != this && main->formStyle_ == fsMDIForm ? main : nullptr;
}

TCustomForm *TCustomForm::MDIChildren(int index) const {
  if (index < 0 || index >= MDIChildCount()) return nullptr;
  return mdiChildren_[static_cast<size_t>(index)];
}

TCustomForm *TCustomForm::ActiveMDIChild() const {
  for (TCustomForm *c : mdiChildren_)
    if (c->Active()) return c;
  return mdiChildren_.empty() ? nullptr : mdiChildren_.back();
}

TWindowState TCustomForm::WindowState() const {
  if (HandleAllocated() && !TControl::Parent()) {
    HWND h = const_cast<TCustomForm *>(this)->Handle();
    if (IsIconic(h)) return wsMinimized;
    if (IsZoomed(h)) return wsMaximized;
    if (IsWindowVisible(h)) return wsNormal;
  }
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  if (!HandleAllocated() || TControl::Parent() || !IsWindowVisible(Handle())) {
    if (MDIFrame()) MDIFrame()->Realign();
    return;
  }
  if (MDIFrame()) {
    MDIFrame()->Realign();
    return;
  }
  ShowWindow(Handle(), state == wsMaximized ? SW_MAXIMIZE : state == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

TCanvas *TCustomForm::Canvas() {
  if (!canvas_) {
    canvas_ = new TControlCanvas;
    canvas_->SetControl(this);
    canvas_->Font()->Assign(Font());
    canvas_->Brush()->SetColor(Color());
  }
  return canvas_;
}

void TCustomForm::SetParent(TWinControl *parent) {
  if (TControl::Parent() == parent) return;
  const bool had = HandleAllocated();
  if (had) DestroyHandle();
  TWinControl::SetParent(parent);
  if (parent && parent->HandleAllocated()) CreateHandle();
  if (had && !HandleAllocated() && !parent && Visible()) ShowTopLevel();
}

void TCustomForm::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  if (TControl::Parent()) {  // a view: a borderless child window
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (Visible() ? WS_VISIBLE : 0u);
    p.ExStyle = 0;
    return;
  }
  if (TCustomForm *frame = MDIFrame()) {
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    p.ExStyle = 0;
    p.WndParent = frame->Handle();
    return;
  }
  p.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  p.ExStyle = 0;
  // Every other top-level form is owned by the main form's window: it stays above the main
  // form, goes with it and gives the activation back to it when it closes.
  TCustomForm *main = Application ? Application->MainForm() : nullptr;
  p.WndParent = main && main != this && main->HandleAllocated() && !main->TControl::Parent() ? main->Handle() : nullptr;
  switch (borderStyle_) {
    case bsNone:
      p.Style |= WS_POPUP;
      break;
    case bsSingle:
      p.Style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION;
      p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      p.Style |= WS_CAPTION;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_THICKFRAME;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (borderStyle_ != bsNone && (borderIcons_ & biSystemMenu)) {
    p.Style |= WS_SYSMENU;
    if (borderStyle_ == bsSingle || borderStyle_ == bsSizeable) {
      if (borderIcons_ & biMinimize) p.Style |= WS_MINIMIZEBOX;
      if (borderIcons_ & biMaximize) p.Style |= WS_MAXIMIZEBOX;
    }
  }
  if (formStyle_ == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
}

void TCustomForm::CreateWnd() {
  AfterConstruction();
  TWinControl::CreateWnd();
}

void TCustomForm::CreateWindowDone() {
  if (UsesMenuBar() && HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

RECT TCustomForm::ClientRect() {
  if (HandleAllocated() || TControl::Parent()) return TWinControl::ClientRect();
  // No window yet: the client area the window will have.
  TCreateParams p;
  CreateParams(p);
  RECT r{0, 0, width_, height_};
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, p.Style, FALSE, p.ExStyle);
  r.right = std::max<LONG>(0, width_ - (frame.right - frame.left));
  r.bottom = std::max<LONG>(0, height_ - (frame.bottom - frame.top) - MenuBarHeight());
  return r;
}

void TCustomForm::AlignControls(TControl *control, RECT &rect) {
  TWinControl::AlignControls(control, rect);
  if (formStyle_ != fsMDIForm) return;
  mdiFree_ = rect;
  for (TCustomForm *child : mdiChildren_)
    if (child->windowState_ == wsMaximized) child->SetBoundsRect(rect);
}

void TCustomForm::PaintWindow(HDC dc) {
  if (!OnPaint) return;
  Canvas();
  canvas_->FreeHandle();
  canvas_->SetHandle(dc);
  Paint();
  canvas_->SetHandle(nullptr);
}

void TCustomForm::Paint() { Fire(OnPaint, this); }

// ---- Showing ----

void TCustomForm::SetVisible(bool visible) {
  if (TControl::Parent() || MDIFrame()) {
    const bool was = Visible();
    TWinControl::SetVisible(visible);
    if (was == visible) return;
    if (visible) {
      AfterConstruction();
      if (MDIFrame()) {
        Handle();
        MDIFrame()->Realign();
        ShowWindow(Handle(), SW_SHOW);
      }
      DoShow();
    } else {
      if (MDIFrame() && HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
      DoHide();
    }
    return;
  }
  if (visible) {
    if (Visible() && HandleAllocated() && IsWindowVisible(Handle())) return;
    TControl::SetVisible(true);
    ShowTopLevel();
  } else {
    if (!Visible()) return;
    TControl::SetVisible(false);
    HideTopLevel();
  }
}

void TCustomForm::ShowInactive() {
  if (TControl::Parent() || MDIFrame()) {
    SetVisible(true);
    return;
  }
  if (!Visible() || !HandleAllocated() || !IsWindowVisible(Handle())) {
    showingInactive_ = true;
    TAliveGuard alive(this);
    SetVisible(true);
    if (!alive.Alive()) return;
    showingInactive_ = false;
  }
  if (HandleAllocated() && IsWindowVisible(Handle()))
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TCustomForm::Showing() const {
  if (TControl::Parent()) return TWinControl::Showing();
  return Visible() && HandleAllocated() && IsWindowVisible(const_cast<TCustomForm *>(this)->Handle());
}

void TCustomForm::PlaceAtFirstShow() {
  if (placed_) return;
  placed_ = true;
  RECT area{0, 0, Screen->Width(), Screen->Height()};
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm *center = position_ == poOwnerFormCenter ? dynamic_cast<TCustomForm *>(Owner()) : nullptr;
      if (!center) center = Application->MainForm();
      if (center && center != this && center->HandleAllocated() && IsWindowVisible(center->Handle()))
        area = center->BoundsRect();
      break;
    }
    default:
      return;
  }
  const int x = area.left + ((area.right - area.left) - width_) / 2;
  const int y = area.top + ((area.bottom - area.top) - height_) / 2;
  SetBounds(std::max(0, x), std::max(0, y), width_, height_);
}

void TCustomForm::ShowTopLevel() {
  AfterConstruction();
  TAliveGuard alive(this);
  if (!Handle()) return;
  PlaceAtFirstShow();
  DoShow();
  if (!alive.Alive() || !Visible()) return;
  const int cmd = windowState_ == wsMaximized ? SW_SHOWMAXIMIZED
                  : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                  : showingInactive_            ? SW_SHOWNOACTIVATE
                                                : SW_SHOWNORMAL;
  ShowWindow(Handle(), cmd);
  if (alive.Alive() && cmd != SW_SHOWMINIMIZED && cmd != SW_SHOWNOACTIVATE && GetActiveWindow() != Handle())
    SetActiveWindow(Handle());
  shownOnce_ = true;
}

void TCustomForm::HideTopLevel() {
  if (modal_ && modalResult_ == mrNone) SetModalResult(mrCancel);
  // Shown again, the form starts from its active control.
  focusAtDeactivation_ = nullptr;
  if (!HandleAllocated()) return;
  TAliveGuard alive(this);
  ShowWindow(Handle(), SW_HIDE);
  if (alive.Alive()) DoHide();
}

void TCustomForm::DoShow() { Fire(OnShow, this); }
void TCustomForm::DoHide() { Fire(OnHide, this); }

// ---- Closing ----

void TCustomForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (modal_ && result != mrNone && modalEnd_) *modalEnd_ = true;
}

bool TCustomForm::CloseQuery() {
  TAliveGuard alive(this);
  if (formStyle_ == fsMDIForm) {
    const std::vector<TCustomForm *> children = mdiChildren_;
    for (TCustomForm *c : children)
      if (!c->CloseQuery()) return false;
    if (!alive.Alive()) return false;
  }
  bool canClose = true;
  Fire(OnCloseQuery, this, canClose);
  return alive.Alive() && canClose;
}

void TCustomForm::DoClose(TCloseAction &action) { Fire(OnClose, this, action); }

void TCustomForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  TAliveGuard alive(this);
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (formStyle_ == fsMDIChild) action = (borderIcons_ & biMinimize) ? caMinimize : caNone;
  DoClose(action);
  if (!alive.Alive() || action == caNone) return;  // freed by its own handler, or kept
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Hide();
      if (alive.Alive()) Release();
      break;
    default:
      break;
  }
}

void TCustomForm::Release() {
  if (HandleAllocated())
    PostMessage(Handle(), CM_RELEASE, 0, 0);
  else
    PostMessage(Application->Handle(), CM_RELEASE, 0, reinterpret_cast<LPARAM>(this));
}

namespace {

// True when a visible top-level window of the calling thread other than `self` stays on top
// of the others (menus, drop-down lists and tips, which never take the keys, left out).
bool ThreadHasStayOnTopWindow(HWND self) {
  struct Find {
    HWND self;
    bool found;
  } find{self, false};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        auto *f = reinterpret_cast<Find *>(lp);
        const LONG_PTR ex = GetWindowLongPtr(h, GWL_EXSTYLE);
        if (h != f->self && IsWindowVisible(h) && (ex & WS_EX_TOPMOST) && !(ex & WS_EX_NOACTIVATE)) f->found = true;
        return !f->found;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

}  // namespace

namespace forms {

std::vector<HWND> DisableThreadWindows(HWND except) {
  struct Collect {
    HWND except;
    std::vector<HWND> disabled;
  } collect{except, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        auto *c = reinterpret_cast<Collect *>(lp);
        if (h != c->except && IsWindowVisible(h) && IsWindowEnabled(h)) c->disabled.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&collect));
  for (HWND h : collect.disabled) EnableWindow(h, FALSE);
  // The windows behind the modal window take no input while it is up (a message box's owner
  // is disabled before it comes here): the one that tracks the pointer's leave
  // (TrackMouseEvent) hears it now, as when the pointer leaves it, so that its hot face,
  // hover marks and tips go rather than wait behind the modal window for a move they cannot
  // see. Queued behind the input taken before, so that a move that came first is handled
  // first.
  platform::DeliverPointerLeft();
  return collect.disabled;
}

}  // namespace forms

TModalResult TCustomForm::ShowModal() {
  if (modal_ || (Visible() && Showing()) || !Enabled() || TControl::Parent()) return mrNone;
  TAliveGuard alive(this);
  AfterConstruction();
  if (!alive.Alive() || !Handle()) return mrCancel;
  Application->CancelHint();
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  const HWND activeBefore = GetActiveWindow();
  const HWND self = Handle();
  // The thread's other top-level windows are disabled while the form is up.
  const std::vector<HWND> disabled = forms::DisableThreadWindows(self);
  // A modal form comes up in front of the program's own stay-on-top windows: under one of
  // them it could be neither seen nor clicked while every window behind it is disabled. It
  // stays on top for its run only.
  const bool lifted = formStyle_ != fsStayOnTop && ThreadHasStayOnTopWindow(self);
  if (lifted) SetWindowPos(self, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The application counts the loop as running until ShowModal returns.
  struct ModalScope {
    ModalScope() { Application->ModalStarted(); }
    ~ModalScope() { Application->ModalFinished(); }
  } scope;
  volatile bool end = false;
  modalEnd_ = &end;
  modal_ = true;
  modalResult_ = mrNone;
  TCloseAction action = caHide;
  SetVisible(true);
  for (;;) {
    if (!alive.Alive()) break;
    end = modalResult_ != mrNone;
    const bool ok = forms::RunModalLoop(&end);
    if (!alive.Alive()) break;
    if (!ok) {  // WM_QUIT (put back for the outer loop)
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (modalResult_ == mrNone) continue;
    if (!CloseQuery()) {
      if (alive.Alive()) modalResult_ = mrNone;
      continue;
    }
    if (!alive.Alive()) break;
    action = caHide;
    DoClose(action);
    if (!alive.Alive()) break;
    if (action == caNone) {
      modalResult_ = mrNone;
      continue;
    }
    break;
  }
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  if (!alive.Alive()) {
    if (IsWindow(activeBefore)) SetActiveWindow(activeBefore);
    return mrCancel;
  }
  const TModalResult result = modalResult_;
  modal_ = false;
  modalEnd_ = nullptr;
  if (Visible()) {
    TControl::SetVisible(false);
    HideTopLevel();
  }
  if (lifted && IsWindow(self) && formStyle_ != fsStayOnTop)
    SetWindowPos(self, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (alive.Alive() && IsWindow(activeBefore) && activeBefore != self) SetActiveWindow(activeBefore);
  if (alive.Alive() && action == caFree) Release();
  return result;
}

// ---- Focus ----

bool TCustomForm::CanTakeFocusBack(HWND window) {
  if (!HandleAllocated() || !IsWindow(window)) return false;
  if (window != Handle() && !IsChild(Handle(), window)) return false;
  for (HWND w = window; w && w != Handle(); w = GetParent(w))
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) return false;
  return true;
}

void TCustomForm::SetActiveControl(TWinControl *control) {
  if (control && (!ContainsControl(control) || control == this)) return;
  activeControl_ = control;
  if (control && active_ && control->CanFocus()) control->SetFocus();
}

void TCustomForm::FocusControl(TWinControl *control) {
  if (!control || !control->Handle()) return;
  activeControl_ = control == this ? nullptr : control;
  ::SetFocus(control->Handle());
}

void TCustomForm::SetFocus() {
  if (activeControl_ && activeControl_->CanFocus()) {
    FocusControl(activeControl_);
    return;
  }
  if (Handle()) ::SetFocus(Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl *control) {
  if (focused_ == control) return true;
  TAliveGuard alive(this);
  // Another form of the same MDI frame (the frame around this page, or a page inside this
  // frame) whose control had the focus lost it to this form: that control hears its exits
  // first, as it would from a control of its own form. A dialog is a window of its own and
  // takes nothing from the forms behind it.
  if (!TakeFocusFromSharingForms()) return alive.Alive();
  TWinControl *old = focused_;
  focused_ = control;
  for (TCustomForm *f = GetParentForm(control); f; f = GetParentForm(f->Parent()))
    if (f != control) f->activeControl_ = control;
  // Exits from the old control up to the container that holds the new one, enters down
  // from there to the new control; child forms on the way are deactivated and activated.
  std::vector<TWinControl *> exits;
  for (TWinControl *c = old; c && c != this && !c->ContainsControl(control); c = c->Parent()) exits.push_back(c);
  std::vector<TWinControl *> enters;
  for (TWinControl *c = control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
    enters.insert(enters.begin(), c);
  if (!NotifyFocusPath(exits, false, control) || !NotifyFocusPath(enters, true, control)) return alive.Alive();
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  return alive.Alive();
}

bool TCustomForm::NotifyFocusPath(const std::vector<TWinControl *> &path, bool enter, TWinControl *focused) {
  TAliveGuard alive(this);
  for (TWinControl *c : path) {
    TAliveGuard cAlive(c);
    if (dynamic_cast<TCustomForm *>(c)) c->Perform(enter ? CM_ACTIVATE : CM_DEACTIVATE);
    if (cAlive.Alive()) c->Perform(enter ? CM_ENTER : CM_EXIT);
    if (!alive.Alive() || focused_ != focused) return false;
  }
  return true;
}

bool TCustomForm::TakeFocusFromSharingForms() {
  // Looked up anew after each exit: a handler may close a page or move the focus.
  auto holder = [this]() -> TCustomForm * {
    TCustomForm *frame = MDIFrame() ? MDIFrame() : this;
    if (frame != this && frame->focused_) return frame;
    for (TCustomForm *child : frame->mdiChildren_)
      if (child != this && child->focused_) return child;
    return nullptr;
  };
  TAliveGuard alive(this);
  const HWND target = GetFocus();
  while (TCustomForm *f = holder()) {
    // The form gives its focus up one container at a time: a handler that moves the focus
    // back (a field that refuses what was typed) finds the containers around it still
    // entered, and once the form holds nothing the focus coming back is an enter again.
    TWinControl *c = f->focused_;
    TWinControl *up = c == f ? nullptr : c->Parent();
    f->focused_ = up == f ? nullptr : up;
    if (c != f) f->NotifyFocusPath({c}, false, f->focused_);
    // An exit that moved the focus on has had its own notices.
    if (!alive.Alive() || GetFocus() != target) return false;
  }
  return true;
}

void TCustomForm::ControlGoing(TWinControl *control) {
  // This (top) form and every form around the control forget it and what it holds.
  auto forget = [control](TCustomForm *f) {
    if (f->focused_ && control->ContainsControl(f->focused_)) f->focused_ = nullptr;
    if (f->activeControl_ && control->ContainsControl(f->activeControl_)) f->activeControl_ = nullptr;
  };
  forget(this);
  for (TWinControl *c = control->Parent(); c; c = c->Parent())
    if (auto *f = dynamic_cast<TCustomForm *>(c)) forget(f);
}

void TCustomForm::Activate() { Fire(OnActivate, this); }
void TCustomForm::Deactivate() { Fire(OnDeactivate, this); }

// ---- Messages ----

namespace {

// The next radio button (by TabOrder, wrapping) among the siblings of current.
TWinControl *NextArrowSibling(TWinControl *current, bool forward) {
  TWinControl *parent = current->Parent();
  if (!parent) return nullptr;
  std::vector<TWinControl *> list;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (auto *w = dynamic_cast<TWinControl *>(parent->Controls(i)); w && w->Perform(CM_ARROWGROUP) == 1)
      list.push_back(w);
  std::stable_sort(list.begin(), list.end(), [](TWinControl *a, TWinControl *b) { return a->TabOrder() < b->TabOrder(); });
  auto it = std::find(list.begin(), list.end(), current);
  if (it == list.end() || list.size() < 2) return nullptr;
  const size_t n = list.size(), at = static_cast<size_t>(it - list.begin());
  for (size_t step = 1; step < n; ++step) {
    TWinControl *c = list[forward ? (at + step) % n : (at + n - step) % n];
    if (c->CanFocus()) return c;
  }
  return nullptr;
}

}  // namespace

void TCustomForm::Dispatch(TMessage &m) {
  TAliveGuard alive(this);
  switch (m.Msg) {
    case WM_ACTIVATE: {
      const bool activating = LOWORD(m.WParam) != WA_INACTIVE;
      active_ = activating;
      if (activating) {
        // The window that had the focus when the form was deactivated (a dialog or a
        // message box opened, another window was chosen) takes it back, as long as the
        // program has not named another active control meanwhile.
        const HWND back = focusAtDeactivation_;
        const bool giveBack = back && activeControl_ == activeAtDeactivation_ && CanTakeFocusBack(back);
        if (!IsIconic(Handle())) focusAtDeactivation_ = nullptr;
        if (giveBack) {
          if (!IsIconic(Handle())) ::SetFocus(back);
          if (!alive.Alive()) return;
          Perform(CM_ACTIVATE);
          m.Result = 0;
          return;
        }
        if (!activeControl_ || !activeControl_->CanFocus()) {
          std::vector<TWinControl *> list;
          GetTabOrderList(list);
          activeControl_ = nullptr;
          for (TWinControl *c : list)
            if (c->TabStop() && c->CanFocus()) {
              activeControl_ = c;
              break;
            }
        }
        if (!IsIconic(Handle())) ::SetFocus(activeControl_ ? activeControl_->Handle() : Handle());
        if (!alive.Alive()) return;
        Perform(CM_ACTIVATE);
      } else {
        const HWND focus = GetFocus();
        const bool inside = focus && HandleAllocated() && (focus == Handle() || IsChild(Handle(), focus));
        focusAtDeactivation_ = inside ? focus : nullptr;
        activeAtDeactivation_ = activeControl_;
        menuMode_ = false;
        altAlone_ = false;  // an Alt whose release goes elsewhere (Alt+Tab) opens no menu
        SetMenuHot(-1);
        Perform(CM_DEACTIVATE);
      }
      m.Result = 0;
      return;
    }
    case CM_ACTIVATE:
      active_ = true;
      Activate();
      return;
    case CM_DEACTIVATE:
      if (TControl::Parent()) active_ = false;
      Deactivate();
      return;
    case CM_VISIBLECHANGED:
      // A top-level form shows and hides its window itself (OnShow first, then the window).
      if (!TControl::Parent() && !MDIFrame()) return;
      break;
    case CM_TEXTCHANGED:
      if (!TControl::Parent() && HandleAllocated())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      break;
    case WM_CLOSE:
      Close();
      m.Result = 0;
      return;
    case CM_RELEASE:
      delete this;
      return;
    case WM_COMMAND:
      if (m.LParam == 0 && menu_ && menu_->DispatchCommand(LOWORD(m.WParam))) return;
      if (m.LParam == 0 && TMenuItem::FindCommand(LOWORD(m.WParam))) {
        TMenuItem::FindCommand(LOWORD(m.WParam))->Click();
        return;
      }
      break;
    case WM_NCPAINT:
    case WM_NCCALCSIZE:
    case WM_NCHITTEST:
    case WM_NCLBUTTONDOWN:
      if (UsesMenuBar()) {
        DefaultHandler(m);
        if (!alive.Alive()) return;
        if (m.Msg == WM_NCCALCSIZE) {
          RECT *r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS *>(m.LParam)->rgrc[0]
                             : reinterpret_cast<RECT *>(m.LParam);
          if (r) r->top = std::min(r->bottom, r->top + MenuBarHeight());
        } else if (m.Msg == WM_NCPAINT) {
          // The frame drew the caption with its title; the menu bar goes below it.
          PaintMenuBar();
        } else if (m.Msg == WM_NCHITTEST) {
          if (MenuBarItemAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}) >= -1) m.Result = HTMENU;
        } else if (m.WParam == HTMENU) {
          const int item = MenuBarItemAt(POINT{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
          if (item >= 0) OpenMenuBarItem(item);
        }
        return;
      }
      break;
    case WM_SYSCOMMAND:
      // A lone Alt passed on from a form inside this one: its own menu bar takes the keys.
      if ((m.WParam & 0xFFF0) == SC_KEYMENU && m.LParam == 0 && UsesMenuBar() && HandleAllocated() && menu_ &&
          menu_->Items()->Count() > 0) {
        menuMode_ = true;
        SetMenuHot(0);
        m.Result = 0;
        return;
      }
      break;
    case CM_DIALOGKEY: {
      const WORD key = static_cast<WORD>(m.WParam);
      const TShiftState shift = KeyDataToShiftState(m.LParam);
      if (key == VK_TAB) {
        if (shift & ssCtrl) break;
        TWinControl *from = activeControl_ ? activeControl_ : focused_;
        SelectNext(from, !(shift & ssShift), true);
        m.Result = 1;
        return;
      }
      if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
        TWinControl *current = activeControl_;
        if (current && current->Perform(CM_ARROWGROUP) == 1) {
          if (TWinControl *next = NextArrowSibling(current, key == VK_RIGHT || key == VK_DOWN)) {
            next->SetFocus();
            if (alive.Alive()) next->Perform(CM_ARROWCHOSEN);  // the radio button is chosen
          }
          m.Result = 1;
          return;
        }
        return;
      }
      break;  // Enter and Esc go to the buttons
    }
    case CM_DIALOGCHAR:
      if (m.LParam & (1 << 29)) {
        TCustomForm *top = GetTopParentForm(this);
        if (top && top->OpenMenuByAccel(static_cast<unsigned>(m.WParam))) {
          m.Result = 1;
          return;
        }
      }
      break;
    default:
      break;
  }
  TWinControl::Dispatch(m);
}
