// What the main frame needs of its status bar (StatusBar with the owner-drawn panels Panel2
// index, Panel1 ticker, Panel3 page name, Panel5 connection, Panel6 clock): the status-bar
// work draws the panels from the frame's fields; the frame repaints a panel when its data
// changes and asks how wide a ticker text is (Timer2 scrolls by it). FrameServices makes it
// with the frame.
//
// GUI thread only.
#pragma once

class IStatusBar {
 public:
  virtual ~IStatusBar() = default;
  // The width in pixels of a ticker headline as Panel1 draws it.
  virtual int TickerTextWidth(const char *text) = 0;
};
