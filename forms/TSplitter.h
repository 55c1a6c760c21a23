// TSplitter: a windowless bar between aligned controls that the mouse drags to resize the
// control before it (on its Align side). While dragging an XOR line shows the new edge;
// the size stays between MinSize and what leaves MinSize to the rest of the parent. On
// release the control gets its size and OnMoved runs.
#pragma once

#include <functional>

#include "forms/TCustomControl.h"

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

using TCanResizeEvent = std::function<void(TObject *Sender, int &NewSize, bool &Accept)>;

class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent *AOwner);
  ~TSplitter() override;

  int MinSize() const { return minSize_; }
  void SetMinSize(int value) { minSize_ = value < 1 ? 1 : value; }
  bool AutoSnap() const { return autoSnap_; }
  void SetAutoSnap(bool value) { autoSnap_ = value; }
  TResizeStyle ResizeStyle() const { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle value) { resizeStyle_ = value; }
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool value);
  // The control the splitter resizes (found when a drag starts), or null.
  TControl *ResizeControl() const { return control_; }
  // True while the XOR line is shown.
  bool Dragging() const { return lineVisible_ || dragging_; }

  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;
  TCanResizeEvent OnCanResize;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void AlignChanged() override;

 private:
  TControl *FindResizeControl() const;
  void CalcSplitSize(int x, int y, int &newSize, int &split) const;
  void ResizeControlTo(int size);
  void DrawLine();
  void StopSizing();

  int minSize_ = 30;
  bool autoSnap_ = false;
  TResizeStyle resizeStyle_ = rsPattern;
  bool beveled_ = false;
  TControl *control_ = nullptr;
  bool dragging_ = false;
  POINT downPos_{0, 0};
  int oldSize_ = 0;
  int maxSize_ = 0;
  int newSize_ = 0;
  int split_ = 0;
  bool lineVisible_ = false;
  int lineSplit_ = 0;
  HDC lineDC_ = nullptr;
};
