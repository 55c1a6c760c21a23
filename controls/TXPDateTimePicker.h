// TXPDateTimePicker: a small flat-framed box (a TCustomControl with a tab stop) around a
// standard "EDIT" child (id 1001, at (2, 2), Width - 12 by Height - 4, in the picker's font)
// that takes a date typed as digits: digits and backspace pass, ",", "-", ".", "/" and "\"
// become "-", every other character is dropped (a double-byte character as a whole). It
// holds no date value and offers no calendar; the typed text is the child's (EditText()).
// Keys that reach the box go on to the child; focusing the box selects all of the child's
// text and gives it the focus.
#pragma once

#include <string>

#include "controls/FlatLook.h"
#include "forms/TCustomControl.h"

class TXPDateTimePicker : public TCustomControl {
 public:
  explicit TXPDateTimePicker(TComponent *AOwner);
  ~TXPDateTimePicker() override;

  void WndProc(TMessage &message) override;

  // The edit child (null without a window).
  HWND EditWindow() const { return edit_; }
  // The edit child's text.
  std::string EditText() const;

  static constexpr int kEditId = 1001;

 protected:
  void CreateParams(TCreateParams &params) override;

 private:
  friend LRESULT CALLBACK EditProcNew(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void MakeEdit();
  void DestroyEdit();

  HWND edit_ = nullptr;
  HFONT editFont_ = nullptr;
  bool dropTrail_ = false;  // the lead byte of a double-byte character was dropped
};

// The edit child's window procedure: the character filter, then the child's own procedure.
LRESULT CALLBACK EditProcNew(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace Xpdatetimepicker {
void Register();
}  // namespace Xpdatetimepicker
