// The standard window classes, written as plain window procedures on the platform's window
// system: "BUTTON", "EDIT", "STATIC", "SCROLLBAR" and the up-down "msctls_updown32"
// (UPDOWN_CLASS). Their styles, messages, notifications and records are in
// platform/Controls.h and platform/ScrollBar.h. Any code can make them with CreateWindowEx
// once they are registered; the forms classes wrap them through messages only.
//
// Each keeps its state behind its window (the class's extra window bytes), so
// GWLP_USERDATA and subclassing stay free for their users. Text is GBK and never cut
// inside a character; they draw in the classic three-dimensional look with their font
// (WM_SETFONT), or the default GUI font ("宋体", 9 points) when none was set.
#pragma once

#include <string>

namespace forms {

// Registers the standard classes; later calls do nothing. True when they are registered.
bool RegisterStandardWindowClasses();

// The clipboard the edit's WM_CUT, WM_COPY and WM_PASTE use. None is installed at first:
// then cutting and copying do nothing and pasting pastes nothing.
class StdClipboard {
 public:
  virtual ~StdClipboard() = default;
  virtual bool SetText(const std::string &gbk) = 0;
  virtual bool GetText(std::string *gbk) = 0;
};
void SetStdClipboard(StdClipboard *clipboard);
StdClipboard *GetStdClipboard();

}  // namespace forms
