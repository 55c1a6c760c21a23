// TScreen: the screen's size and work area, the forms that exist, the cursor shown over
// all of them, and the table of cursors by number (Cursors[]), which holds the program's
// own cursors too: a picture and hot spot registered with the platform under a resource
// name, so that LoadCursor(instance, "IDC_HAND2") finds it as well.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "forms/TBitmap.h"
#include "forms/TControl.h"

class TCustomForm;

class TScreen : public TComponent {
 public:
  TScreen();

  int Width() const;
  int Height() const;
  RECT WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().left; }
  int WorkAreaTop() const { return WorkAreaRect().top; }
  int WorkAreaWidth() const { return WorkAreaRect().right - WorkAreaRect().left; }
  int WorkAreaHeight() const { return WorkAreaRect().bottom - WorkAreaRect().top; }
  int PixelsPerInch() const { return 96; }

  // A cursor shown over every control while it is not crDefault.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // The cursor of a number (the system's for the negative ones, the arrow for unknown).
  HCURSOR Cursors(TCursor index) const;
  void SetCursors(TCursor index, HCURSOR cursor);
  // Registers a program cursor under a resource name (its picture's transparent parts
  // stay transparent) and puts it at index; returns the cursor, null for an empty picture.
  HCURSOR AddCursor(TCursor index, const std::string &resourceName, TGraphic *picture, POINT hotSpot);

  // The forms that exist, in the order they were made.
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm *Forms(int index) const;
  // A form by Name (letter case ignored), or null.
  TCustomForm *FindForm(const std::string &name) const;
  // The form of the active window, and the control with the focus.
  TCustomForm *ActiveForm() const;
  TWinControl *ActiveControl() const;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm *form);
  void RemoveForm(TCustomForm *form);

  TCursor cursor_ = crDefault;
  std::map<TCursor, HCURSOR> cursors_;
  std::vector<TCustomForm *> forms_;
};

struct TScreenRef {
  TScreen *operator->() const { return Get(); }
  operator TScreen *() const { return Get(); }
  static TScreen *Get();
};
inline constexpr TScreenRef Screen{};
