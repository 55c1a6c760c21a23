// FormsDriver.
#include "forms/FormsDriver.h"

#include "forms/FormsInternal.h"
#include "forms/Menus.h"
#include "forms/TScreen.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Menu.h"
#include "platform/Ole.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

namespace forms {

// A container comes just before its own children: a panel holding a button, followed by an edit,
// gives panel, button, edit. The container itself is not in the list, and null gives an empty one.
std::vector<TControl *> AllControls(TWinControl *container) {
  std::vector<TControl *> out;
  if (!container) return out;
  for (int i = 0; i < container->ControlCount(); ++i) {
    TControl *c = container->Controls(i);
    out.push_back(c);
    if (auto *w = dynamic_cast<TWinControl *>(c)) {
      const std::vector<TControl *> inner = AllControls(w);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

FormsDriver::FormsDriver() {
  Application->Initialize();
  // Without this, a click left over from an earlier test could pair with this driver's first one
  // as a double click.
  platform::ForgetLastClick();
  if (!platform::RecordingDrawnTexts()) platform::RecordDrawnTexts(true);
}

void FormsDriver::Pump() {
  platform::PumpUntilIdle();
  Application->IdleWork();
  // Idle work may itself post messages or cause repaints, so the queue is drained a second time.
  platform::PumpUntilIdle();
}

void FormsDriver::Advance(DWORD milliseconds) {
  // The clock has to move before the pump, which is what delivers the timers that have now fallen
  // due.
  platform::AdvanceTestClock(milliseconds);
  Pump();
}

// ---- Finding ----

namespace {

// A component named name among what a component owns, or among a container's
// descendants.
TComponent *FindBelow(TComponent *from, const std::string &name) {
  // Owned components come first, which also finds ones that are not controls, such as menus and
  // timers. Child controls are tried only when no owned component has the name.
  if (TComponent *c = from->FindComponent(name)) return c;
  if (auto *w = dynamic_cast<TWinControl *>(from)) {
    if (TControl *c = w->FindChildControl(name)) return c;
    // Components owned by the form a container belongs to (menus, timers).
  }
  return nullptr;
}

}  // namespace

// The first part names a form or, failing that, something in the first form that has it; each
// further part is looked for below the previous find. For "Form1.Panel2.Edit1" that is the form,
// then Panel2 below it, then Edit1 below Panel2.
TControl *FormsDriver::Find(const std::string &namePath) const {
  const std::vector<std::string> parts = SplitAt(namePath, '.');
  if (parts.empty() || parts[0].empty()) return nullptr;
  TComponent *at = Screen->FindForm(parts[0]);
  size_t next = 1;
  if (!at) {
    // No form of that name: the first part is looked for in every form.
    for (int i = 0; i < Screen->FormCount() && !at; ++i) at = FindBelow(Screen->Forms(i), parts[0]);
  }
  // A part that isn't found makes at null, which ends the loop and gives a null result.
  for (; at && next < parts.size(); ++next) at = FindBelow(at, parts[next]);
  // A path that ends at a component which is not a control also gives null.
  return dynamic_cast<TControl *>(at);
}

TControl *FormsDriver::FindByCaption(const std::string &caption, TWinControl *within) const {
  // The "&" is taken out of both sides, so "OK" and "&OK" find the same button.
  const std::string wanted = StripAccel(caption);
  std::vector<TWinControl *> roots;
  if (within) {
    roots.push_back(within);
  } else {
    // Forms are searched from the last index to the first, so with the same caption on two forms
    // the one later in Screen's list wins.
    for (int i = Screen->FormCount() - 1; i >= 0; --i) roots.push_back(Screen->Forms(i));
  }
  for (TWinControl *root : roots)
    for (TControl *c : AllControls(root))
      if (c->Visible() && (c->Caption() == caption || StripAccel(c->Caption()) == wanted)) return c;
  return nullptr;
}

TCustomForm *FormsDriver::ActiveForm() const { return Screen->ActiveForm(); }

TWinControl *FormsDriver::FocusedControl() const { return FindControl(GetFocus()); }

// ---- Mouse ----

void FormsDriver::MouseAt(UINT message, POINT screen) {
  platform::DeliverMouseInput(message, screen);
  Pump();
}

void FormsDriver::Deliver(TControl *control, POINT p, UINT message) {
  if (!control) return;
  MouseAt(message, control->ClientToScreen(p));
}

// Half the size, rounded down: a 75 by 25 button gives (37,12). Null is accepted because callers
// work out the centre before the null check of the method they call.
static POINT Centre(TControl *c) { return c ? POINT{c->Width() / 2, c->Height() / 2} : POINT{0, 0}; }

void FormsDriver::Click(TControl *control) { Click(control, Centre(control)); }

void FormsDriver::Click(const std::string &namePath) { Click(Find(namePath)); }

void FormsDriver::Click(TControl *control, POINT p, TMouseButton button) {
  if (!control) return;
  // Two Click calls in a row stay two single clicks, however close together they come.
  platform::ForgetLastClick();
  const UINT down = button == mbLeft ? WM_LBUTTONDOWN : button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  TAliveGuard alive(control);
  // Worked out once, before any input: a handler may move or free the control, and the release
  // must still go to the point of the press.
  const POINT screen = control->ClientToScreen(p);
  MouseAt(WM_MOUSEMOVE, screen);
  MouseAt(down, screen);
  // Each button's up message is its down message plus one: WM_LBUTTONDOWN is 0x0201 and
  // WM_LBUTTONUP 0x0202, and the right and middle buttons follow the same pattern.
  MouseAt(down + 1, screen);
}

void FormsDriver::DoubleClick(TControl *control) { DoubleClick(control, Centre(control)); }

void FormsDriver::DoubleClick(TControl *control, POINT p) {
  if (!control) return;
  platform::ForgetLastClick();
  const POINT screen = control->ClientToScreen(p);
  MouseAt(WM_MOUSEMOVE, screen);
  // One gesture: both presses carry the time of the first, so that the pair is a double
  // click however long the first click's handlers take (a slow machine, a loaded test run).
  const uint32_t at = static_cast<uint32_t>(GetTickCount64()) | 1u;
  for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}) {
    platform::DeliverMouseInput(m, screen, 0, at);
    // Pumping after each event lets the first click's handlers run before the second press
    // arrives, as they would for a user.
    Pump();
  }
  // Keeps the next press from being paired with this gesture.
  platform::ForgetLastClick();
}

void FormsDriver::RightClick(TControl *control) { RightClick(control, Centre(control)); }

void FormsDriver::RightClick(TControl *control, POINT p) { Click(control, p, mbRight); }

// The button stays down until MouseUp. The move comes first, so the control sees the pointer
// arrive before the press.
void FormsDriver::MouseDown(TControl *control, POINT p, TMouseButton button) {
  platform::ForgetLastClick();
  Deliver(control, p, WM_MOUSEMOVE);
  Deliver(control, p, button == mbLeft ? WM_LBUTTONDOWN : button == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN);
}

void FormsDriver::MouseMove(TControl *control, POINT p) { Deliver(control, p, WM_MOUSEMOVE); }

void FormsDriver::MouseUp(TControl *control, POINT p, TMouseButton button) {
  Deliver(control, p, button == mbLeft ? WM_LBUTTONUP : button == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP);
}

// delta is passed on unscaled; Windows counts 120 for one notch, positive when the wheel turns
// away from the user.
void FormsDriver::Wheel(TControl *control, int delta) {
  if (!control) return;
  platform::DeliverMouseInput(WM_MOUSEWHEEL, control->ClientToScreen(Centre(control)), delta);
  Pump();
}

// ---- Keys ----

void FormsDriver::TypeText(const std::string &gbk) {
  // Passed as a C string, so the text ends at the first zero byte.
  platform::DeliverTextInput(gbk.c_str());
  Pump();
}

// KeyDown and KeyUp don't pump, unlike the other input methods. This lets PressKey send a whole
// chord before any pumping; a test that calls them directly needs a later action or Pump to handle
// what is still queued.
void FormsDriver::KeyDown(WORD key) { platform::DeliverKeyInput(WM_KEYDOWN, key); }

void FormsDriver::KeyUp(WORD key) { platform::DeliverKeyInput(WM_KEYUP, key); }

// Modifiers go down before the key and come up after it in reverse order. Ctrl+Shift+A gives Ctrl,
// Shift and A down, then A, Shift and Ctrl up, followed by a single pump.
void FormsDriver::PressKey(WORD key, TShiftState shift) {
  if (shift & ssCtrl) KeyDown(VK_CONTROL);
  if (shift & ssShift) KeyDown(VK_SHIFT);
  if (shift & ssAlt) KeyDown(VK_MENU);
  KeyDown(key);
  KeyUp(key);
  if (shift & ssAlt) KeyUp(VK_MENU);
  if (shift & ssShift) KeyUp(VK_SHIFT);
  if (shift & ssCtrl) KeyUp(VK_CONTROL);
  Pump();
}

bool FormsDriver::PressKey(const std::string &keys) {
  const TShortCut sc = TextToShortCut(keys);
  // A text that names no key gives 0, and nothing is sent.
  if (!sc) return false;
  WORD key = 0;
  TShiftState shift = 0;
  ShortCutToKey(sc, key, shift);
  PressKey(key, shift);
  return true;
}

// ---- Menus ----

bool FormsDriver::ChooseMenu(TCustomForm *form, const std::string &path) {
  if (!form || !form->Menu() || !form->HandleAllocated()) return false;
  TMenuItem *item = form->Menu()->FindPath(path);
  if (!item) return false;
  // Climbs from the chosen item to its ancestor directly on the bar, since that is the one to
  // click.
  TMenuItem *top = item;
  while (top->Parent() && top->Parent() != form->Menu()->Items()) top = top->Parent();
  // Counts visible items only, to match the order of MenuBarItemRects. If the top item is hidden,
  // index stays -1 and the method returns false.
  int index = -1;
  for (int i = 0, visible = 0; i < form->Menu()->Items()->Count(); ++i) {
    TMenuItem *c = form->Menu()->Items()->Items(i);
    if (!c || !c->Visible) continue;
    if (c == top) index = visible;
    ++visible;
  }
  const std::vector<RECT> rects = form->MenuBarItemRects();
  if (index < 0 || index >= static_cast<int>(rects.size())) return false;
  // Queued before the click, because the popup opens and waits for its answer while the click is
  // being handled. A top item chosen by itself gets no answer queued.
  if (item != top) platform::PopupMenuScript::ChooseCommand(item->Command());
  RECT win;
  GetWindowRect(form->Handle(), &win);
  const RECT &r = rects[static_cast<size_t>(index)];
  // The rectangles are relative to the window's corner, so adding win gives the screen point at
  // the item's centre.
  const POINT screen{win.left + (r.left + r.right) / 2, win.top + (r.top + r.bottom) / 2};
  platform::ForgetLastClick();
  MouseAt(WM_MOUSEMOVE, screen);
  MouseAt(WM_LBUTTONDOWN, screen);
  MouseAt(WM_LBUTTONUP, screen);
  return true;
}

bool FormsDriver::ChooseMenu(TCustomForm *form, UINT command) {
  // The lookup goes by id alone, so true doesn't prove that the item belongs to this form's menu.
  if (!form || !TMenuItem::FindCommand(command)) return false;
  // SendMessage returns only after the form has handled the command; the pump then deals with what
  // the handler posted.
  SendMessage(form->Handle(), WM_COMMAND, command, 0);
  Pump();
  return true;
}

// These three only store an answer, so they have to be called before the action that opens the
// popup.
void FormsDriver::AnswerPopupMenu(const std::string &path) { platform::PopupMenuScript::ChoosePath(path); }
void FormsDriver::AnswerPopupMenu(UINT command) { platform::PopupMenuScript::ChooseCommand(command); }
void FormsDriver::AnswerPopupMenuNothing() { platform::PopupMenuScript::ChooseNothing(); }

// ---- Modal ----

void FormsDriver::AnswerNextModal(std::function<void()> inLoop) {
  // The answer starts once what was shown has been painted.
  QueueModalAnswer([this, inLoop = std::move(inLoop)] {
    // The stored answer uses this driver, which must therefore still exist when the modal loop
    // starts.
    Pump();
    if (inLoop) inLoop();
  });
}

void FormsDriver::AnswerNextMessageBox(int result, std::function<void()> onShow) {
  platform::MessageBoxScript::Answer a;
  a.result = result;
  a.onShow = std::move(onShow);
  platform::MessageBoxScript::Queue(std::move(a));
}

std::vector<platform::MessageBoxRecord> FormsDriver::MessageBoxes() const {
  return platform::MessageBoxScript::Records();
}

// ---- Pictures ----

platform::Surface FormsDriver::Picture(TWinControl *control) const {
  // Stays an empty surface when the control is null or has no window yet.
  platform::Surface s;
  if (control && control->HandleAllocated()) platform::ComposeWindow(control->Handle(), &s);
  return s;
}

bool FormsDriver::SavePng(TWinControl *control, const std::string &path) const {
  return control && control->HandleAllocated() && platform::SaveWindowPng(control->Handle(), path.c_str());
}

void FormsDriver::PaintOver(TWinControl *control, COLORREF colour) const {
  if (!control || !control->HandleAllocated()) return;
  HDC dc = GetDC(control->Handle());
  RECT all{};
  GetClientRect(control->Handle(), &all);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  // The brush was handed to FillRect and not selected into the DC, so it can go before the DC is
  // released.
  DeleteObject(brush);
  ReleaseDC(control->Handle(), dc);
}

TColor FormsDriver::PixelAt(TControl *control, POINT p) const {
  if (!control) return clNone;
  auto *w = dynamic_cast<TWinControl *>(control);
  if (!w) {
    w = control->Parent();
    // A windowless control is drawn on its parent's surface, so the point is shifted by its
    // position: (3,4) in a control at (10,20) is read at (13,24).
    p = POINT{p.x + control->Left(), p.y + control->Top()};
  }
  if (!w || !w->HandleAllocated()) return clNone;
  const platform::Surface *s = platform::WindowSurface(w->Handle());
  // Points outside the surface give clNone, the same answer as for a control without a window.
  // Nothing is repainted for the reading, so call Pump first if a change is still waiting to be
  // drawn.
  if (!s || !s->Contains(p.x, p.y)) return clNone;
  return platform::ColorFromPixel(s->Pixel(p.x, p.y));
}

}  // namespace forms

namespace forms {

std::vector<platform::DrawnText> FormsDriver::DrawnTexts(TWinControl *control) const {
  if (!control || !control->HandleAllocated()) return {};
  return platform::DrawnTexts(control->Handle());
}

std::optional<platform::DrawnText> FormsDriver::FindText(TWinControl *control, const std::string &text) const {
  const std::vector<platform::DrawnText> texts = DrawnTexts(control);
  // The pointer leads into the local list, so the text is copied into the result before the list
  // goes away.
  if (const platform::DrawnText *t = platform::FindDrawnText(texts, text)) return *t;
  return std::nullopt;
}

}  // namespace forms

namespace forms {

// ---- Common dialogs ----

void FormsDriver::AnswerFileDialog(const std::string &path, int filterIndex) {
  DialogAnswer a;
  a.kind = DialogAnswer::Kind::kPath;
  a.path = path;
  a.filterIndex = filterIndex;
  QueueDialogAnswer(std::move(a));
}

void FormsDriver::AnswerFontDialog(const std::string &name, int size, TFontStyles style, TColor color) {
  DialogAnswer a;
  a.kind = DialogAnswer::Kind::kFont;
  a.fontName = name;
  a.fontSize = size;
  a.fontStyle = style;
  a.color = color;
  QueueDialogAnswer(std::move(a));
}

void FormsDriver::AnswerColorDialog(TColor color) {
  DialogAnswer a;
  a.kind = DialogAnswer::Kind::kColor;
  a.color = color;
  QueueDialogAnswer(std::move(a));
}

void FormsDriver::AnswerPrintDialog(const platform::PrintTarget &target) {
  DialogAnswer a;
  a.kind = DialogAnswer::Kind::kPrint;
  a.target = target;
  QueueDialogAnswer(std::move(a));
}

// An answer left at its defaults stands for cancel.
void FormsDriver::CancelNextDialog() { QueueDialogAnswer(DialogAnswer{}); }

void FormsDriver::ShowNextDialog(std::function<void(TCustomForm *dialog)> inForm) {
  DialogAnswer a;
  a.kind = DialogAnswer::Kind::kForm;
  a.inForm = [this, inForm = std::move(inForm)](TCustomForm *dialog) {
    // Pumping first gets the dialog painted before inForm looks at it. As with AnswerNextModal,
    // the driver has to outlive the queued answer.
    Pump();
    if (inForm) inForm(dialog);
  };
  QueueDialogAnswer(std::move(a));
}

std::vector<DialogRecord> FormsDriver::Dialogs() const { return DialogRecords(); }

// ---- Drag and drop ----

bool FormsDriver::Drag(TControl *from, TControl *to) { return DragTo(from, Centre(from), to, Centre(to), false); }

bool FormsDriver::Drag(TControl *from, POINT fromPoint, TControl *to, POINT toPoint) {
  return DragTo(from, fromPoint, to, toPoint, false);
}

bool FormsDriver::DragAndCancel(TControl *from, TControl *to) { return DragTo(from, Centre(from), to, Centre(to), true); }

// The script for the drag loop is set up first, then a press and a short move are sent. If the
// source starts a drag, its loop runs the script inside that move, so ran is already known when
// MouseAt returns.
bool FormsDriver::DragTo(TControl *from, POINT fromPoint, TControl *to, POINT toPoint, bool cancel) {
  if (!from || !to) return false;
  // Both points are fixed before any input, so controls that move or vanish during the drag don't
  // change the route.
  const POINT start = from->ClientToScreen(fromPoint);
  const POINT target = to->ClientToScreen(toPoint);
  bool ran = false;
  // The script holds references to this call's locals, so it must not stay registered after the
  // method returns.
  platform::RunInNextDragLoop([&] {
    ran = true;
    // On the way, then over the target; there the button goes up (the drop) or Esc is
    // pressed (the cancel).
    platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{(start.x + target.x) / 2, (start.y + target.y) / 2});
    // Sent without the pump that MouseAt adds, because the drag loop is already running at this
    // point.
    platform::DeliverMouseInput(WM_MOUSEMOVE, target);
    if (cancel) {
      platform::DeliverKeyInput(WM_KEYDOWN, VK_ESCAPE);
      platform::DeliverKeyInput(WM_KEYUP, VK_ESCAPE);
    } else {
      platform::DeliverMouseInput(WM_LBUTTONUP, target);
    }
  });
  platform::ForgetLastClick();
  MouseAt(WM_MOUSEMOVE, start);
  MouseAt(WM_LBUTTONDOWN, start);
  // Beyond the distance at which a source starts its drag.
  MouseAt(WM_MOUSEMOVE, POINT{start.x + 8, start.y + 8});
  if (!ran) {
    // No drag loop took the script, so an empty one replaces it; otherwise a later drag would run
    // it with locals that no longer exist. The move and release then finish the gesture as plain
    // mouse input.
    platform::RunInNextDragLoop({});
    MouseAt(WM_MOUSEMOVE, target);
    MouseAt(WM_LBUTTONUP, target);
  } else if (cancel) {
    MouseAt(WM_LBUTTONUP, target);  // the button held through the cancelled drag
  }
  return ran;
}

}  // namespace forms
