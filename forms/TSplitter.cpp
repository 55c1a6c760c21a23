// TSplitter.
#include "forms/TSplitter.h"

#include <algorithm>

#include "forms/TPanel.h"
#include "forms/TWinControl.h"

// Turns a mouse drag on a thin bar into a new size for the neighbouring control. MouseDown finds
// that control, fixes the size limit and, for the line styles, takes a device context of the
// parent; MouseMove computes sizes and either resizes at once (rsUpdate) or moves an inverted
// line. MouseUp ends the drag through StopSizing, applies a size still pending and has the parent
// align its controls again. The drag fields have meaning only between press and release.
TSplitter::TSplitter(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
  SetCursor(crHSplit);
  SetParentColor(true);
  SetControlStyle((ControlStyle() | csCaptureMouse) & ~csClickEvents);
}

TSplitter::~TSplitter() {
  BeginDestroy();
  // Destruction in the middle of a drag must still erase the line and give back the device
  // context.
  StopSizing();
}

void TSplitter::AlignChanged() { SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit); }

void TSplitter::SetBeveled(bool value) {
  if (beveled_ == value) return;
  beveled_ = value;
  Invalidate();
}

void TSplitter::Paint() {
  TCanvas *c = Canvas();
  RECT r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (beveled_) {
    RECT b = r;
    if (Align() == alLeft || Align() == alRight)
      InflateRect(&b, -1, 0);
    else
      InflateRect(&b, 0, -1);
    Frame3D(c, b, clBtnHighlight, clBtnShadow, 1);
  }
  Fire(OnPaint, this);
}

TControl *TSplitter::FindResizeControl() const {
  TWinControl *p = Parent();
  if (!p) return nullptr;
  // Starts at the splitter's corner and steps just outside it, towards the control to resize. With
  // alLeft and Left() at 100 the point is at x = 99, inside a control that spans 0 to 100, as the
  // right edge is exclusive.
  POINT pt{Left(), Top()};
  switch (Align()) {
    case alLeft: --pt.x; break;
    case alRight: pt.x += Width(); break;
    case alTop: --pt.y; break;
    case alBottom: pt.y += Height(); break;
    default: return nullptr;
  }
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl *c = p->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    const RECT b = c->BoundsRect();
    if (pt.x >= b.left && pt.x < b.right && pt.y >= b.top && pt.y < b.bottom) return c;
  }
  return nullptr;
}

// Needs control_ set. The coordinates are the splitter's own, so their distance from downPos_ is
// the mouse's travel. With a width of 150, a press at x = 1 and the mouse at 41, alLeft gives 190
// and alRight 110.
void TSplitter::CalcSplitSize(int x, int y, int &newSize, int &split) const {
  int s = 0;
  switch (Align()) {
    case alLeft: s = control_->Width() + x - downPos_.x; break;
    case alRight: s = control_->Width() - (x - downPos_.x); break;
    case alTop: s = control_->Height() + y - downPos_.y; break;
    case alBottom: s = control_->Height() - (y - downPos_.y); break;
    default: break;
  }
  // With minSize_ 30 and autoSnap_ on, 14 closes the control to 0, while 15 to 29 give 30.
  if (s < minSize_) s = (autoSnap_ && s < minSize_ / 2) ? 0 : minSize_;
  // Checked after the minimum, so the maximum wins when the parent is too small for both.
  if (s > maxSize_) s = maxSize_;
  newSize = s;
  const int current = (Align() == alLeft || Align() == alRight) ? control_->Width() : control_->Height();
  // The splitter's own shift along the axis. For alRight and alBottom it is opposite to the
  // growth: shrinking from 150 to 110 moves the bar by +40.
  split = (Align() == alLeft || Align() == alTop) ? s - current : current - s;
}

// The control takes the new size on the splitter's side; its far edge stays where it is, so
// that it keeps its place among the controls aligned to the same side.
void TSplitter::ResizeControlTo(int size) {
  switch (Align()) {
    case alLeft: control_->SetWidth(size); break;
    case alTop: control_->SetHeight(size); break;
    case alRight:
      // Going from 100 to 140 wide at left 300 moves the left edge to 260, and the right edge
      // stays at 400.
      control_->SetBounds(control_->Left() + control_->Width() - size, control_->Top(), size, control_->Height());
      break;
    case alBottom:
      control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - size, control_->Width(), size);
      break;
    default: break;
  }
}

void TSplitter::DrawLine() {
  if (!lineDC_) return;
  int x = Left(), y = Top();
  if (Align() == alLeft || Align() == alRight)
    x += lineSplit_;
  else
    y += lineSplit_;
  // Inverts the pixels under the bar, so a second call with the same lineSplit_ restores them.
  // Calls must therefore come in pairs, with lineSplit_ and the splitter's place unchanged between
  // them.
  PatBlt(lineDC_, x, y, Width(), Height(), PATINVERT);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Parent()) return;
  control_ = FindResizeControl();
  if (!control_) return;
  downPos_ = POINT{x, y};
  TWinControl *p = Parent();
  const bool horizontal = Align() == alLeft || Align() == alRight;
  const RECT area = p->AlignRect();
  // The room left for the control: the area less minSize_ and the visible controls aligned along
  // the same axis, with the control's own size added back below. An area of 600 with a control of
  // 150 and a splitter of 3 gives 600 - 30 - 153 + 150 = 567, which leaves 30 for the rest.
  maxSize_ = (horizontal ? area.right - area.left : area.bottom - area.top) - minSize_;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl *c = p->Controls(i);
    if (!c->Visible()) continue;
    if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) maxSize_ -= c->Width();
    if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) maxSize_ -= c->Height();
  }
  oldSize_ = horizontal ? control_->Width() : control_->Height();
  maxSize_ += oldSize_;
  newSize_ = oldSize_;
  split_ = 0;
  dragging_ = true;
  if (resizeStyle_ == rsLine || resizeStyle_ == rsPattern) {
    // The line leaves the splitter's own bounds, so it is drawn on the parent.
    lineDC_ = GetDC(p->Handle());
    SelectObject(lineDC_, GetStockObject(WHITE_BRUSH));
    lineSplit_ = 0;
    DrawLine();
    lineVisible_ = true;
  }
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_ || !control_) return;
  int newSize = 0, split = 0;
  CalcSplitSize(x, y, newSize, split);
  bool accept = true;
  Fire(OnCanResize, this, newSize, accept);
  // A refused size changes nothing, so the last accepted one remains the one to apply on release.
  if (!accept || newSize == newSize_) return;
  newSize_ = newSize;
  split_ = split;
  if (resizeStyle_ == rsUpdate) {
    ResizeControlTo(newSize_);
    // The splitter moved with the edge: the press point in its new place.
    const bool horizontal = Align() == alLeft || Align() == alRight;
    // After a press at x = 1 and a move to 41, the bar has shifted by 40 and the same mouse point
    // is at 1 again. Without this the next move would count the shift twice.
    downPos_ = POINT{horizontal ? x - split : x, horizontal ? y : y - split};
    return;
  }
  // Erases the line at the old lineSplit_ before that changes, then draws it at the new one.
  if (lineVisible_) DrawLine();
  lineSplit_ = split_;
  if (lineVisible_) DrawLine();
}

void TSplitter::StopSizing() {
  // The line has to go while lineDC_ is still held, since DrawLine does nothing without it.
  if (lineVisible_) DrawLine();
  lineVisible_ = false;
  if (lineDC_ && Parent() && Parent()->HandleAllocated()) ReleaseDC(Parent()->Handle(), lineDC_);
  lineDC_ = nullptr;
  dragging_ = false;
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!alive.Alive() || !dragging_) return;
  const bool changed = newSize_ != oldSize_;
  // Comes before the resize, which moves the splitter: the line can be erased only from the place
  // where it was drawn.
  StopSizing();
  if (control_ && changed && resizeStyle_ != rsUpdate) ResizeControlTo(newSize_);
  if (control_ && Parent()) Parent()->Realign();
  control_ = nullptr;
  if (alive.Alive()) Fire(OnMoved, this);
}
