// TScrollBar: a scroll-bar control of the standard "SCROLLBAR" class. Its reflected
// WM_HSCROLL/WM_VSCROLL become OnScroll with the code of what happened (a line or a page
// up or down from the arrows or the trough, the thumb tracked and let go, the top, the
// bottom, the end of the scrolling) and the position it leads to, which the handler may
// change; the position then takes it and OnChange runs.
#pragma once

#include <functional>

#include "forms/TWinControl.h"
#include "platform/Controls.h"
#include "platform/ScrollBar.h"

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

using TScrollEvent = std::function<void(TObject *Sender, TScrollCode ScrollCode, int &ScrollPos)>;

class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent *AOwner);

  TScrollBarKind Kind() const { return kind_; }
  void SetKind(TScrollBarKind value);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int value) { SetParams(position_, value, max_); }
  void SetMax(int value) { SetParams(position_, min_, value); }
  void SetPosition(int value) { SetParams(value, min_, max_); }
  // Position, range and thumb together (the position is held inside the range).
  void SetParams(int position, int min, int max);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int value) { smallChange_ = value; }
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int value) { largeChange_ = value; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int value);

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  virtual void Change();
  virtual void Scroll(TScrollCode code, int &scrollPos);

 private:
  void UpdateWindow();
  void DoScroll(UINT code);

  TScrollBarKind kind_ = sbHorizontal;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int smallChange_ = 1;
  int largeChange_ = 1;
  int pageSize_ = 0;
};
