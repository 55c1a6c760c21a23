// The keyboard wizard (TSmartKB): one program-wide window the frame creates at start-up
// (unless one exists) and deletes at closing. What the frame's key routing asks of it
// belongs to the key-routing work; here it is only owned. FrameServices makes it.
#pragma once

class IKeyboardWizard {
 public:
  virtual ~IKeyboardWizard() = default;
};
