// Tab controls over the standard "SysTabControl32" window class:
// - TCustomTabControl: the tabs (Tabs, one text and object each), the selected tab
//   (TabIndex, -1 for none), TabRect, IndexOfTabAt, MultiLine, fixed tab sizes, and the
//   page area (DisplayRect) that aligned children fill. A user's press or arrow key asks
//   CanChange (OnChanging) before the tab changes and calls Change (OnChange) after it; a
//   TabIndex set by the program changes the tab without either.
// - TTabControl: a tab control whose tabs only tell which tab is chosen; the program shows
//   what belongs to the tab in OnChange.
//
// The window is a subclass of the standard class: a control that paints the tabs itself
// replaces WM_PAINT, and one that must know which tab a press hit handles WM_LBUTTONDOWN in
// its WndProc before the inherited handling, where the tab changes and the events run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/TStringList.h"
#include "forms/TWinControl.h"
#include "platform/Controls.h"

using TTabChangingEvent = std::function<void(TObject *Sender, bool &AllowChange)>;

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TCustomTabControl : public TWinControl {
 public:
  explicit TCustomTabControl(TComponent *AOwner);
  ~TCustomTabControl() override;

  // ---- Tabs ----
  int TabIndex() const;
  // Selects a tab without OnChanging and OnChange (-1: none; out of range: nothing).
  void SetTabIndex(int index);
  // A tab's rectangle in client coordinates (as drawn when it is not the selected one; the
  // selected tab stands 2 pixels wider on each side). Empty for a bad index.
  RECT TabRect(int index);
  // The tab under a client point, or -1.
  int IndexOfTabAt(int x, int y);
  // The part of the client area below the tabs that aligned children fill.
  RECT DisplayRect();
  // The number of tab rows.
  int RowCount();

  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value);
  bool RaggedRight() const { return raggedRight_; }
  void SetRaggedRight(bool value);
  // 0: from the font and the text.
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int value);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int value);

  void Dispatch(TMessage &message) override;

  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  // The tab texts (and an object each) of the control; TPageControl keeps them in step
  // with its visible pages.
  TStrings *TabStrings() { return tabs_; }
  // OnChanging: false keeps the current tab.
  virtual bool CanChange();
  // OnChange, after the user chose another tab.
  virtual void Change();
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  void AdjustClientRect(RECT &rect) override;

 private:
  friend class TTabStrings;
  void SendTabSize();

  TStrings *tabs_;
  int tabIndex_ = -1;  // the selection while there is no window
  bool multiLine_ = false;
  bool hotTrack_ = false;
  bool raggedRight_ = false;
  int tabHeight_ = 0;
  int tabWidth_ = 0;
};

class TTabControl : public TCustomTabControl {
 public:
  explicit TTabControl(TComponent *AOwner) : TCustomTabControl(AOwner) {}

  TStrings *Tabs() { return TabStrings(); }
  void SetTabs(TStrings *tabs) { TabStrings()->Assign(tabs); }
};
