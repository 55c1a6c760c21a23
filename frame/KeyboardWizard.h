// The keyboard wizard (TSmartKB): one program-wide window the frame creates at start-up
// (unless one exists) and deletes at closing. The frame's key routing opens it at the
// frame's bottom right on the first typed character (posted to its edit line), shows it
// modally and reads its result fields after it closed. FrameServices makes it.
#pragma once

#include <cstdint>

#include "frame/ViewRecords.h"
#include "platform/WinTypes.h"

// The wizard's result fields.
struct KeyboardWizardResult {
  enum : int16_t { kCommand = 3, kInstrumentOrFormula = 1, kPage = 2 };      // resultCode
  enum : int16_t { kCandCommand = 0, kCandInstrument = 1, kCandFormula = 2, kCandPage = 3 };
  bool accepted = false;
  int16_t resultCode = 0;
  int16_t candidateKind = 0;
  int32_t index = 0;  // the hot-key record (a command) or the page number (a page)
  // The caller puts the active view's kind here before showing; an instrument choice sets
  // its instrument, a formula choice the name of its pane 0.
  VIEW_ATTR_12 attributes{kZeroFilled};
};

class IKeyboardWizard {
 public:
  virtual ~IKeyboardWizard() = default;
  // Its window is shown (a key the routing used then closes it with WM_CLOSE).
  virtual bool Visible() { return false; }
  virtual HWND Window() { return nullptr; }
  // Its edit line (the first typed character is posted there).
  virtual HWND EditWindow() { return nullptr; }
  virtual SIZE Size() { return SIZE{157, 193}; }
  // Places its window (screen coordinates) and empties its edit line.
  virtual void Place(int left, int top) { (void)left, (void)top; }
  virtual void ClearEdit() {}
  // Shows it modally; the result fields hold the choice afterwards.
  virtual void ShowModal() {}

  KeyboardWizardResult result;
};
