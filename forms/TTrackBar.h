// TTrackBar: a thumb that slides along a channel to choose a Position in Min..Max, with
// tick marks every Frequency positions (the first and the last always). The arrow keys
// move it by LineSize (Left and Up towards Min), Page Up and Page Down by PageSize, Home
// and End to the ends; the thumb can be dragged, and a press on the channel beside it
// moves it a page towards the press. Every change of Position raises OnChange.
#pragma once

#include "forms/TCustomControl.h"

enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto };

class TTrackBar : public TCustomControl {
 public:
  explicit TTrackBar(TComponent *AOwner);

  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  void SetPosition(int value);
  int Frequency() const { return frequency_; }
  void SetFrequency(int value);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int value) { lineSize_ = value < 1 ? 1 : value; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value) { pageSize_ = value < 1 ? 1 : value; }
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation value);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark value);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle value);
  int ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int value);

  // The thumb and the channel in client coordinates.
  RECT ThumbRect();
  RECT ChannelRect();

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
  void Paint() override;
  void KeyDown(WORD &key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  bool Horizontal() const { return orientation_ == trHorizontal; }
  // The pixel along the channel of a position, and back.
  int PixelOf(int position);
  int PositionAt(int pixel);

  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int frequency_ = 1;
  int lineSize_ = 1;
  int pageSize_ = 2;
  TTrackBarOrientation orientation_ = trHorizontal;
  TTickMark tickMarks_ = tmBottomRight;
  TTickStyle tickStyle_ = tsAuto;
  int thumbLength_ = 20;
  bool dragging_ = false;
  int grabOffset_ = 0;
};
