// A small focusable control of the library's own kind for the forms tests: it takes the
// focus, records the keys and characters that reach its handlers and the messages that
// reach its WndProc, and can ask for keys through WM_GETDLGCODE.
#pragma once

#include <string>
#include <vector>

#include "forms/TCustomControl.h"

class TFocusBox : public TCustomControl {
 public:
  explicit TFocusBox(TComponent *owner) : TCustomControl(owner) {
    SetTabStop(true);
    SetBounds(0, 0, 60, 20);
    SetColor(clWindow);
  }
  UINT dlgCode = 0;
  std::vector<UINT> messages;  // every message its WndProc saw
  std::string chars;           // bytes that reached the window's own handling as WM_CHAR

  void WndProc(TMessage &m) override {
    messages.push_back(m.Msg);
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = dlgCode;
      return;
    }
    if (m.Msg == WM_CHAR) {
      TCustomControl::WndProc(m);
      return;
    }
    TCustomControl::WndProc(m);
  }
  void DefaultHandler(TMessage &m) override {
    if (m.Msg == WM_CHAR) chars.push_back(static_cast<char>(m.WParam));
    TCustomControl::DefaultHandler(m);
  }
  bool Saw(UINT msg) const { return std::find(messages.begin(), messages.end(), msg) != messages.end(); }
};
