// TNRPageTab: a one-row strip of sloped tabs between two spin buttons, like a spreadsheet's
// sheet tabs. Each tab is a trapezoid whose top edge stands Slope pixels wider than its
// bottom edge on each side; the active tab is drawn in its own colours (with Slope 0, a
// gradient lightened from ButtonColor); the spin buttons, each as wide as the font is high,
// and the Left and Right keys scroll the strip by one tab without changing the active tab.
// A press on an inactive tab makes it active, scrolls it into view and raises OnTitleChange.
//
// It holds at most 128 titles: AddTitle ignores more (and a null text), SetTitles keeps the
// first 128 of a longer list. The setters repaint at once, outside WM_PAINT.
//
// Start values: Color clBackground, Font "Tahoma" 9 points bold white, ActiveFontColor
// clBlue, BorderColor 0x808080, ArrowColor black, ButtonColor 0xC0C0C0, ActiveButtonColor
// black, Slope 4, 188 x 24.
#pragma once

#include <functional>
#include <string>

#include "forms/TCustomControl.h"
#include "forms/TStringList.h"

using TTitleChangeEvent = std::function<void(TObject *Sender, int TabIndex)>;

class TNRPageTab : public TCustomControl {
 public:
  static constexpr int kMaxTitles = 128;

  explicit TNRPageTab(TComponent *AOwner);
  ~TNRPageTab() override;

  void WndProc(TMessage &message) override;

  // ---- Properties ----
  void SetColor(TColor c);
  // Copies the font (a null font changes nothing).
  void SetFont(TFont *font);
  void SetFontColor(TColor c);
  TColor ActiveFontColor() const { return activeFontColor_; }
  void SetActiveFontColor(TColor c);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor c);
  TColor ArrowColor() const { return arrowColor_; }
  void SetArrowColor(TColor c);
  TColor ButtonColor() const { return buttonColor_; }
  void SetButtonColor(TColor c);
  TColor ActiveButtonColor() const { return activeButtonColor_; }
  void SetActiveButtonColor(TColor c);
  int Slope() const { return slope_; }
  void SetSlope(int n);
  TStrings *Titles() { return titles_; }
  // Replaces the titles by a copy of list (null: nothing); the first and active tabs become 0.
  void SetTitles(TStrings *list);
  void ClearTitle();
  void AddTitle(const char *text);
  // Makes tab n active and scrolls it into view (nothing for the active, a negative or a
  // too-large index).
  void SetActiveTabItem(int n);

  // The active tab, the first tab shown whole and one past the last shown.
  int ActiveTab() const { return active_; }
  int FirstTab() const { return first_; }
  int LastTab() const { return last_; }
  // The rectangle of tab i as last laid out ({0,0,0,0} outside 0..127).
  RECT TabRect(int i) const;

  TTitleChangeEvent OnTitleChange;

  // {r, g, b} each moved p percent (0..100) towards white (lighten) or black.
  static TColor ShadeColor(TColor colour, int p, bool lighten);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(WORD &key, TShiftState shift) override;
  void KeyUp(WORD &key, TShiftState shift) override;

  void PaintSpinButtons();
  void CalculateTitlesWidth();
  void CalculateTabRects();
  void PaintTitles();
  void PaintActiveTitle();

 private:
  void UpdateButtons();
  int Count() const;
  int LeftEdge() const { return leftButton_.right; }
  int RightEdge() const { return rightButton_.left; }
  // The first tab to show so that the active tab fits before the right button.
  int FirstToShowActive() const;
  // Whether painting on the window now makes sense.
  bool CanPaintNow();

  TStringList *titles_;
  TColor activeFontColor_ = clBlue;
  TColor borderColor_ = 0x808080;
  TColor arrowColor_ = 0;
  TColor buttonColor_ = 0xC0C0C0;
  TColor activeButtonColor_ = 0;
  int slope_ = 4;

  RECT leftButton_{};
  RECT rightButton_{};
  POINT arrows_[4][3]{};  // left, right, left held, right held
  int pressed_ = 255;     // 0 left, 1 right, 255 none
  RECT rects_[kMaxTitles]{};
  int widths_[kMaxTitles]{};
  int first_ = 0;
  int last_ = 0;
  int active_ = 0;
};

namespace Nrpagetab {
void Register();
}  // namespace Nrpagetab
