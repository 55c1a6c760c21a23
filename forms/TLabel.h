// TLabel: text on its parent without a window of its own: transparent or filled, one line
// or word-wrapped, line breaks kept, "&" marks the letter that Alt+letter uses to focus
// FocusControl, and the size follows the text while AutoSize is on.
#pragma once

#include "forms/TCustomControl.h"
#include "forms/TPanel.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent *AOwner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl *FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl *control);

  void Dispatch(TMessage &message) override;

 protected:
  void Paint() override;
  void Notification(TComponent *component, TOperation operation) override;
  // The DrawText flags of the label's settings.
  UINT TextFlags() const;
  void AdjustBounds();

 private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl *focusControl_ = nullptr;
};
