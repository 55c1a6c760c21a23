// The frame's status bar: the draw and mouse handlers of its five owner-drawn panels
// (Panel2 the two leading indexes, Panel1 the news ticker, Panel3 the page name, Panel5 the
// connection, Panel6 the clock), drawn from the frame's FrameStatus and skin colours.
// MakeFrameStatusBar is the status-bar factory of FrameServices: it hooks the handlers onto
// the frame's panels when the frame is made.
//
// GUI thread only.
#pragma once

#include <memory>

#include "frame/StatusBar.h"
#include "platform/WinTypes.h"

class IMainFrame;
class TMFrame;
class TObject;
struct STKNAME;
struct TickerNode;

class FrameStatusBar : public IStatusBar {
 public:
  // Hooks the handlers onto the frame's panels.
  explicit FrameStatusBar(TMFrame &frame);
  ~FrameStatusBar() override;

  // The width of a headline in the ticker's font (15-pixel "Arial").
  int TickerTextWidth(const char *text) override { return MeasureTickerText(text); }
  static int MeasureTickerText(const char *text);

  void Panel2Draw(TObject *Sender, HDC dc, RECT *rect);
  void Panel2DblClick(TObject *Sender);
  void Panel1Draw(TObject *Sender, HDC dc, RECT *rect);
  void Panel1DblClick(TObject *Sender);
  void Panel3Draw(TObject *Sender, HDC dc, RECT *rect);
  void Panel3Click(TObject *Sender);
  void Panel5Draw(TObject *Sender, HDC dc, RECT *rect);
  void Panel6Draw(TObject *Sender, HDC dc, RECT *rect);

  // The ticker's hit test: the node under the point x pixels from the panel's left edge of
  // a panel `width` pixels wide scrolled by `offset`; null when none (the news command).
  static const TickerNode *TickerNodeAt(const TickerNode *head, int offset, int x, int width);
  // The price divisor of the index panel: the first name-table entry's divisor of the
  // market, 0 taken as 1,000 (and written back there); 1,000 for a market without entries.
  static DWORD IndexDivisor(int market);

 private:
  void PopupPageMenu();

  TMFrame &frame_;
};

std::unique_ptr<IStatusBar> MakeFrameStatusBar(IMainFrame &frame);
