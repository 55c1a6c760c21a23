// What the frame needs of the technical chart's drawing-tool box (TLineToolBox): its form,
// which the frame turns into a child window of its own and places, and its tool buttons
// (one per tool number 1 to 29). The chart work builds the box and installs its factory as
// FrameServices::lineToolBox; without one the frame has no box and the drawing commands
// still keep the current tool.
//
// GUI thread only.
#pragma once

class TCustomForm;

class ILineToolBox {
 public:
  virtual ~ILineToolBox() = default;
  virtual TCustomForm *Form() = 0;
  // The button of a tool pressed or released.
  virtual void SetButtonDown(int tool, bool down) = 0;
  // TLineToolBox::ReleaseButton: its pressed button (if any) released.
  virtual void ReleaseButton() = 0;
  // The button of a tool is down.
  virtual bool ButtonDown(int /*tool*/) const { return false; }
};
