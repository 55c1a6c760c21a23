// TClipboard: the platform clipboard as the class library offers it (Clipboard()), and the
// adapter through which the standard edits (EDIT and the rich edit: WM_CUT, WM_COPY,
// WM_PASTE, Ctrl+X/C/V, Shift+Del/Ins, Ctrl+Ins) cut, copy and paste on it. The
// application installs the adapter when it starts (TApplication::Initialize), unless
// another clipboard was set with forms::SetStdClipboard.
//
// Text is CF_TEXT in GBK. Open/Close nest: the clipboard stays open until the outermost
// Close, so several formats can be put on it as one change.
#pragma once

#include <string>

#include "forms/StdWindows.h"
#include "forms/TComponent.h"
#include "platform/WinTypes.h"

class TClipboard : public TPersistent {
 public:
  // The text on the clipboard ("" when it holds none or cannot be opened).
  std::string AsText();
  // Empties the clipboard and puts the text on it; false when it could not be opened.
  bool SetAsText(const std::string &gbk);
  bool HasFormat(UINT format);
  void Clear();
  // False when another thread holds the clipboard open.
  bool Open();
  void Close();

 private:
  int openCount_ = 0;
  bool opened_ = false;
  bool emptied_ = false;
};

// The program's clipboard object.
TClipboard *Clipboard();

namespace forms {

// The standard edits' clipboard over the platform clipboard (one object for the program).
StdClipboard *PlatformStdClipboard();

}  // namespace forms
