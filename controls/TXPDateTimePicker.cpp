// TXPDateTimePicker.
#include "controls/TXPDateTimePicker.h"

#include "forms/StdWindows.h"
#include "platform/Controls.h"
#include "platform/Gbk.h"

namespace {

// The edit class's own procedure, kept when the first child is subclassed (one for all).
WNDPROC g_oldEditProc = nullptr;

}  // namespace

LRESULT CALLBACK EditProcNew(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = g_oldEditProc ? g_oldEditProc : DefWindowProc;
  if (message == WM_CHAR) {
    auto *picker = dynamic_cast<TXPDateTimePicker *>(FindControl(GetParent(hwnd)));
    const unsigned char c = static_cast<unsigned char>(wParam);
    // The second byte of a GBK character can equal an ASCII one, such as 0x5C for a backslash, so
    // it is dropped before the switch could take it for a separator. A byte that cannot be a trail
    // byte clears the flag and is judged on its own.
    if (picker && picker->dropTrail_) {
      picker->dropTrail_ = false;
      if (platform::IsGbkTrailByte(c)) return 0;
    }
    if (platform::IsGbkLeadByte(c)) {
      if (picker) picker->dropTrail_ = true;
      return 0;
    }
    switch (c) {
      case ',':
      case '-':
      case '.':
      case '/':
      case '\\':
        wParam = '-';
        break;
      default:
        // 8 is backspace, which reaches an edit control as a character.
        if (c != 8 && (c < '0' || c > '9')) return 0;
        break;
    }
  }
  return CallWindowProc(old, hwnd, message, wParam, lParam);
}

TXPDateTimePicker::TXPDateTimePicker(TComponent *AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 100, 21);
  SetTabStop(true);
}

TXPDateTimePicker::~TXPDateTimePicker() {
  BeginDestroy();
  DestroyEdit();
}

void TXPDateTimePicker::CreateParams(TCreateParams &p) {
  TCustomControl::CreateParams(p);
  p.Style &= ~WS_BORDER;
  p.Style |= WS_TABSTOP;
  flatlook::FlatFrameParams(p);
}

std::string TXPDateTimePicker::EditText() const {
  if (!edit_) return std::string();
  char buf[256] = {};
  GetWindowText(edit_, buf, sizeof(buf));
  return buf;
}

void TXPDateTimePicker::MakeEdit() {
  forms::RegisterStandardWindowClasses();
  // Leaves 2 pixels at the left and top: a 100 x 21 picker gets an 88 x 17 edit.
  edit_ = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 2, 2, Width() - 12, Height() - 4,
                         Handle(), reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
  if (!edit_) return;
  const WNDPROC previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProcNew)));
  // Later edits share the same window class, so the first one's procedure serves them all. Keeping
  // only the first also means EditProcNew is never stored as its own predecessor.
  if (!g_oldEditProc) g_oldEditProc = previous;
  editFont_ = flatlook::MakeFont(Font());
  SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(editFont_), FALSE);
}

// Runs on WM_DESTROY and again from the destructor, so it clears what it frees and a second call
// does nothing. The font goes after the edit that uses it.
void TXPDateTimePicker::DestroyEdit() {
  if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
  edit_ = nullptr;
  if (editFont_) DeleteObject(editFont_);
  editFont_ = nullptr;
}

void TXPDateTimePicker::WndProc(TMessage &m) {
  // Keys that reach the picker itself are handed to the edit and do not get to TCustomControl.
  if (m.Msg == WM_KEYDOWN || m.Msg == WM_KEYUP) {
    m.Result = edit_ ? SendMessage(edit_, m.Msg, m.WParam, m.LParam) : 0;
    return;
  }
  TAliveGuard alive(this);
  TCustomControl::WndProc(m);
  if (!alive.Alive() || !HandleAllocated()) return;
  switch (m.Msg) {
    case WM_CREATE:
      MakeEdit();
      break;
    case WM_DESTROY:
      DestroyEdit();
      break;
    case WM_SETFOCUS:
      if (edit_) {
        // The range 0 to -1 selects the whole text, so the first character typed replaces it.
        SendMessage(edit_, EM_SETSEL, 0, -1);
        ::SetFocus(edit_);
      }
      break;
    case WM_NCPAINT:
      flatlook::PaintFlatFrame(Handle());
      break;
    default:
      break;
  }
}

namespace Xpdatetimepicker {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPDateTimePicker>()); }
}  // namespace Xpdatetimepicker
