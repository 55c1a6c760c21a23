// TToolBar and TToolButton: a bar of buttons (laid out left to right in the order they were
// put on the bar, wrapping onto more rows when Wrapable) with pictures from Images and,
// with ShowCaptions, their captions below.
//
// A button is a windowless control of the bar: the mouse and the hint are its own, the bar
// draws it. Styles: tbsButton clicks; tbsCheck stays Down after a click until clicked
// again, and Grouped check buttons side by side come up when another of them goes down (a
// click on the one that is down keeps it down unless AllowAllUp); tbsDropDown has an arrow
// part that drops DropdownMenu; tbsSeparator and tbsDivider are gaps (a divider with a
// line). OnClick sees the new Down state.
//
// Drawing goes through custom drawing: for the bar OnAdvancedCustomDraw(cdPreErase), the
// background unless DefaultDraw was cleared, cdPostErase, then cdPrePaint; then, unless
// the cdPrePaint handler cleared DefaultDraw, each button that is shown (and in the part
// being painted) gets OnAdvancedCustomDrawButton(cdPrePaint) with its state (cdsSelected
// while pressed, cdsChecked while Down, cdsHot under the mouse, cdsDisabled and cdsGrayed
// when disabled, cdsIndeterminate, cdsMarked), its default drawing unless DefaultDraw was
// cleared (the Flags tbNoEdges, tbNoOffset, tbHiliteHotTrack, tbNoMark change it), then
// cdPostPaint; last the bar's cdPostPaint. The handlers draw on the bar's Canvas.
#pragma once

#include <functional>
#include <vector>

#include "forms/CustomDraw.h"
#include "forms/Menus.h"
#include "forms/TCustomControl.h"
#include "forms/TImageList.h"

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

enum TTBCustomDrawFlag : uint32_t {
  tbNoEdges = 0x1,
  tbHiliteHotTrack = 0x2,
  tbNoOffset = 0x4,
  tbNoMark = 0x8,
  tbNoEtchedEffect = 0x10,
};
using TTBCustomDrawFlags = uint32_t;

class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent *AOwner);
  ~TToolButton() override;

  TToolBar *ToolBar() const;
  // The place among the bar's buttons, -1 off a bar.
  int Index() const;
  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle value);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  bool Down() const { return down_; }
  // Down on a grouped check button brings the others of its group up.
  void SetDown(bool value);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value) { allowAllUp_ = value; }
  bool Indeterminate() const { return indeterminate_; }
  void SetIndeterminate(bool value);
  bool Marked() const { return marked_; }
  void SetMarked(bool value);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool value);
  TPopupMenu *DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu *menu);
  // The state custom drawing is given now.
  TCustomDrawState DrawState() const;
  // Mouse over the button, and pressed with the mouse on it.
  bool Hot() const { return hot_; }
  bool Pressed() const { return pressed_ && pressedInside_; }

  void SetParent(TWinControl *parent) override;
  void Click() override;
  void Dispatch(TMessage &message) override;

 protected:
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void Notification(TComponent *component, TOperation operation) override;

 private:
  friend class TToolBar;
  void Redraw();
  // The buttons of this one's group (grouped check buttons side by side), this one too.
  std::vector<TToolButton *> Group() const;

  TToolButtonStyle style_ = tbsButton;
  int imageIndex_ = -1;
  bool down_ = false;
  bool grouped_ = false;
  bool allowAllUp_ = false;
  bool indeterminate_ = false;
  bool marked_ = false;
  bool wrap_ = false;
  bool hot_ = false;
  bool pressed_ = false;
  bool pressedInside_ = false;
  TPopupMenu *dropdownMenu_ = nullptr;
};

using TTBAdvancedCustomDrawEvent =
    std::function<void(TToolBar *Sender, const RECT &ARect, TCustomDrawStage Stage, bool &DefaultDraw)>;
using TTBAdvancedCustomDrawBtnEvent =
    std::function<void(TToolBar *Sender, TToolButton *Button, TCustomDrawState State, TCustomDrawStage Stage,
                       TTBCustomDrawFlags &Flags, bool &DefaultDraw)>;

class TToolBar : public TCustomControl {
 public:
  explicit TToolBar(TComponent *AOwner);
  ~TToolBar() override;

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TToolButton *Buttons(int index) const;
  TImageList *Images() const { return images_; }
  void SetImages(TImageList *images);
  int ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(int value);
  int ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(int value);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool value);
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  bool Wrapable() const { return wrapable_; }
  void SetWrapable(bool value);
  int Indent() const { return indent_; }
  void SetIndent(int value);
  // The number of rows the buttons take.
  int RowCount() const { return rows_; }

  // Places the buttons again (done by itself on every change).
  void ArrangeButtons();

  TTBAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;

 protected:
  void Paint() override;
  void Resize() override;
  void Notification(TComponent *component, TOperation operation) override;
  // The bar's own drawing of a button.
  virtual void DrawButton(TToolButton *button, TCustomDrawState state, TTBCustomDrawFlags flags);

 private:
  friend class TToolButton;
  void AddButton(TToolButton *button);
  void RemoveButton(TToolButton *button);

  std::vector<TToolButton *> buttons_;
  TImageList *images_ = nullptr;
  int buttonWidth_ = 23;
  int buttonHeight_ = 22;
  bool showCaptions_ = false;
  bool flat_ = true;
  bool wrapable_ = true;
  int indent_ = 0;
  int rows_ = 1;
  bool arranging_ = false;
};
