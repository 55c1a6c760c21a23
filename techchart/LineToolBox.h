// The floating palette of drawing tools ("画线"): 29 flat speed buttons whose Tags are the
// tool ids. A pressed button sets the program's current drawing tool (CurrentLineTool),
// which the chart reads when the user clicks; "全部删除" deletes every drawn object of the
// active chart after asking; "螺历" shows or hides the spiral calendar of the active chart.
// The palette never takes the focus from the main window, and closing only hides it.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "forms/Forms.h"
#include "frame/LineToolBox.h"

class IMainFrame;
class TTechForm;

// The tool the next click on a chart places (-1 none).
extern int32_t CurrentLineTool;

class TLineToolBox;
// The program's drawing-tool box while one exists (the newest made), else null.
TLineToolBox *TheLineToolBox();

class TLineToolBox : public TForm {
 public:
  explicit TLineToolBox(TComponent *AOwner);
  ~TLineToolBox() override;

  void BClick(TObject *Sender);
  void B28Click(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);
  // Puts the button of the current tool up (after an object is complete or discarded).
  void ReleaseButton();

  // The button of a tool id (1..29), or null.
  TSpeedButton *Button(int toolId) const { return toolId >= 1 && toolId <= 29 ? buttons_[toolId] : nullptr; }

  // The technical chart that is the current page's active view, or null. By default
  // through the main frame; tests set their own.
  std::function<TTechForm *()> ActiveChart;
  // The technical charts of the current page (their drawing-tool items are unchecked on
  // closing). By default through the main frame.
  std::function<void(const std::function<void(TTechForm *)> &)> EachChart;
  // The main frame's side of closing (its "画线工具" button goes up).
  std::function<void()> OnHidden;
  // The window that keeps the focus (the main frame's); null: none.
  std::function<HWND()> FrameWindow;

 protected:
  void WndProc(TMessage &message) override;

 private:
  TSpeedButton *buttons_[30] = {};
};

// The frame's drawing-tool box (FrameServices::lineToolBox): a TLineToolBox owned by the
// frame's form, whose closing raises the frame's "画线工具" button (LineBtn). The frame
// places it and frees it; the box it returns answers no form once the form is gone.
std::unique_ptr<ILineToolBox> MakeLineToolBox(IMainFrame &frame);
