// TScreen: screen size, forms, cursors.
#include "forms/TScreen.h"

#include <algorithm>

#include "forms/TForm.h"
#include "platform/Cursor.h"
#include "platform/Gbk.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

// Made on first use of Screen and never deleted.
TScreen *TScreenRef::Get() {
  static TScreen *screen = new TScreen;
  return screen;
}

TScreen::TScreen() : TComponent(nullptr) {}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

RECT TScreen::WorkAreaRect() const {
  // Starts as the whole screen, which remains the answer if the query leaves r untouched.
  RECT r{0, 0, Width(), Height()};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  // Stored before the message below goes out, so a window that asks for the screen's cursor while
  // handling it gets the new value.
  cursor_ = cursor;
  POINT p;
  GetCursorPos(&p);
  if (cursor != crDefault) {
    ::SetCursor(Cursors(cursor));
  } else if (HWND h = WindowFromPoint(p)) {
    // Going back to crDefault, the window under the pointer is asked to choose its cursor, as on a
    // mouse move. Otherwise the old one would stay until the mouse moved.
    SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
}

// The program's table comes before the system cursors, so an entry can replace a built-in number.
// A null entry counts as absent: SetCursors(crCross, nullptr) brings back the system's cross.
HCURSOR TScreen::Cursors(TCursor index) const {
  auto it = cursors_.find(index);
  if (it != cursors_.end() && it->second) return it->second;
  LPCSTR id = IDC_ARROW;
  switch (index) {
    case crCross: id = IDC_CROSS; break;
    case crIBeam: id = IDC_IBEAM; break;
    case crSizeNESW: id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: id = IDC_SIZENS; break;
    case crSizeNWSE: id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: id = IDC_SIZEWE; break;
    case crUpArrow: id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: id = IDC_WAIT; break;
    case crNo: case crNoDrop: id = IDC_NO; break;
    case crAppStart: id = IDC_APPSTARTING; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    case crSizeAll: id = IDC_SIZEALL; break;
    // A null cursor hides the pointer.
    case crNone: return nullptr;
    default: break;
  }
  return LoadCursor(nullptr, id);
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor) { cursors_[index] = cursor; }

HCURSOR TScreen::AddCursor(TCursor index, const std::string &resourceName, TGraphic *picture, POINT hotSpot) {
  if (!picture) return nullptr;
  platform::Surface s;
  std::vector<uint8_t> opaque;
  if (!picture->ToSurface(&s, &opaque)) return nullptr;
  HCURSOR h = platform::RegisterNamedCursor(resourceName.c_str(), s, opaque, hotSpot);
  // The table changes only when registration succeeded; after a failure the earlier entry at index
  // stays.
  if (h) cursors_[index] = h;
  return h;
}

TCustomForm *TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) return nullptr;
  return forms_[static_cast<size_t>(index)];
}

// If several forms share a name, the one added first is found.
TCustomForm *TScreen::FindForm(const std::string &name) const {
  for (TCustomForm *f : forms_)
    if (platform::GbkEqualNoCase(f->Name(), name)) return f;
  return nullptr;
}

// Null too when the active window belongs to a control that is not a form.
TCustomForm *TScreen::ActiveForm() const { return dynamic_cast<TCustomForm *>(FindControl(GetActiveWindow())); }

TWinControl *TScreen::ActiveControl() const { return FindControl(GetFocus()); }

// The list only refers to the forms and doesn't delete them.
void TScreen::AddForm(TCustomForm *form) { forms_.push_back(form); }

// Keeps the order of the others and does nothing for a form that isn't listed.
void TScreen::RemoveForm(TCustomForm *form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }
