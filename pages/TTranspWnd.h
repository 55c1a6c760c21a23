// TTranspWnd: the transparent window over the page on which the splitter drag draws its
// XOR line. One program-wide instance, made with the first page as a hidden child window
// of the frame's window, without class background brush; erase-background messages are
// answered as handled without painting, so what lies below stays visible.
//
// GUI thread only.
#pragma once

#include "forms/TForm.h"

class TTranspWnd : public TForm {
 public:
  // A borderless form whose window is a child of the frame form's window (hidden).
  explicit TTranspWnd(TCustomForm *frame);
  // Clears TranspWnd when it is this one.
  ~TTranspWnd() override;

 protected:
  void CreateParams(TCreateParams &params) override;
  void WndProc(TMessage &message) override;
  void PaintWindow(HDC dc) override;
};

// The one overlay, or null before the first page and after DeleteSplitterOverlay.
extern TTranspWnd *TranspWnd;
// Closes and deletes the overlay (the frame's closing, after the page host).
void DeleteSplitterOverlay();
