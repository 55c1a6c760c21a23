// TLabel.
#include "forms/TLabel.h"

#include "forms/FormsInternal.h"

// Paints text directly on the parent's surface and, with AutoSize on, fits its own size to that
// text. Caption, font and layout changes go through AdjustBounds and then a repaint; measuring and
// painting share TextFlags so that their line breaks agree. Dispatch also passes the focus to a
// linked control when its accelerator letter is typed.
TLabel::TLabel(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() | csOpaque);
  SetControlStyle(ControlStyle() & ~csCaptureMouse);
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TLabel::Notification(TComponent *component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // Drops the pointer when the linked control goes away, or a later accelerator would use a
  // destroyed object.
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

#define LABEL_SETTER(field, value) \
  if ((field) == (value)) return;  \
  (field) = (value);               \
  AdjustBounds();                  \
  Invalidate();

void TLabel::SetAlignment(TAlignment value) { LABEL_SETTER(alignment_, value) }
void TLabel::SetLayout(TTextLayout value) { LABEL_SETTER(layout_, value) }
void TLabel::SetAutoSize(bool value) { LABEL_SETTER(autoSize_, value) }
void TLabel::SetWordWrap(bool value) { LABEL_SETTER(wordWrap_, value) }
void TLabel::SetShowAccelChar(bool value) { LABEL_SETTER(showAccelChar_, value) }

void TLabel::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  SetControlStyle(value ? (ControlStyle() & ~csOpaque) : (ControlStyle() | csOpaque));
  Invalidate();
}

void TLabel::SetFocusControl(TWinControl *control) {
  // The old control's registration is undone first, so that only the current one reports its
  // removal here.
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = control;
  if (control) control->FreeNotification(this);
}

UINT TLabel::TextFlags() const {
  UINT flags = DT_EXPANDTABS;
  if (wordWrap_) flags |= DT_WORDBREAK;
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  flags |= alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
  return flags;
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  std::string text = Caption();
  // A blank stands in for empty text, so the label keeps the height of one line.
  if (text.empty()) text = " ";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  // Wrapped text keeps the present width and only the height follows; a single line starts at 0
  // and is widened by DT_CALCRECT.
  RECT r{0, 0, wordWrap_ ? Width() : 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  int left = Left();
  const int w = wordWrap_ ? Width() : r.right;
  // Keeps the right edge in place: with left 10 and width 65, text 40 wide moves left to 35, and
  // the edge stays at 75.
  if (!wordWrap_ && alignment_ == taRightJustify) left = Left() + Width() - w;
  SetBounds(left, Top(), w, r.bottom);
}

void TLabel::Paint() {
  TCanvas *c = Canvas();
  RECT r = ClientRect();
  if (!transparent_) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  }
  const std::string text = Caption();
  // Leaves only after the fill, so a cleared caption still erases the old text.
  if (text.empty()) return;
  c->Font()->Assign(Font());
  if (!Enabled()) c->Font()->SetColor(clGrayText);
  c->Brush()->SetStyle(bsClear);
  // DrawText aligns vertically only for single lines, so the text is measured and the top moved.
  // Text 20 high in a label of 50 starts at 15 when centred and at 30 at the bottom.
  if (layout_ != tlTop) {
    RECT calc = r;
    c->DrawText(text, calc, TextFlags() | DT_CALCRECT);
    const int h = calc.bottom - calc.top;
    const int offset = layout_ == tlBottom ? (r.bottom - r.top) - h : ((r.bottom - r.top) - h) / 2;
    r.top += offset;
  }
  c->DrawText(text, r, TextFlags());
}

void TLabel::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      Invalidate();
      return;
    case CM_DIALOGCHAR:
      // The result is set only when the focus is really handed over; otherwise the character stays
      // unclaimed.
      if (focusControl_ && showAccelChar_ && Enabled() && Visible() && forms::IsAccel(static_cast<unsigned>(m.WParam), Caption()) &&
          focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        m.Result = 1;
      }
      return;
    default:
      break;
  }
  TGraphicControl::Dispatch(m);
}
