// What the frame's key routing needs of the trading panel for the trading page keys and the
// keyboard navigation of the order entry (mainframe/OrderEntryKeys.h): the facet
// ITradingPanelKeys (reached with KeysOf(panel)), whose controls are found by their names
// under Root() and whose handlers are run by their frame names, and the lookups by name and
// focus that the panel shares. A trading panel without the facet takes no keys.
//
// GUI thread only.
#pragma once

#include "platform/WinTypes.h"

class ITradingPanel;
class TControl;
class TObject;
class TTreeNode;
class TWinControl;

class ITradingPanelKeys {
 public:
  // The control that holds the whole trading panel (the frame's Panel7, or the floating
  // window's content): every control below is found by name under it.
  virtual TWinControl *Root() = 0;
  // Panel11's Tag: the trading page shown (12 and above: pages of the navigation tree).
  virtual int PageState() const = 0;
  // Trading options: KeyboardOp (digit keys press order buttons), SimpleUI (Panel1012 is
  // the active order panel, else Panel12), FloatUIAutoHide.
  virtual bool KeyboardOp() const = 0;
  virtual bool SimpleUI() const = 0;
  virtual bool FloatUIAutoHide() const = 0;
  // XPButton48's Tag is 1: the panel is collapsed.
  virtual bool Collapsed() const = 0;
  // The navigation tree's changing handler (false: the change is refused) and its change
  // handler.
  virtual bool XPTreeView1Changing(TTreeNode *node) = 0;
  virtual void XPTreeView1Change(TTreeNode *node) = 0;
  // The price up-downs' changing handlers: one price tick in the direction (+1, -1).
  virtual void XPUpDown3ChangingEx(int direction) = 0;
  virtual void XPUpDown1003ChangingEx(int direction) = 0;
  // Change handlers of the price-type and open/close boxes.
  virtual void ComboBox5Change(TObject *Sender) = 0;
  virtual void ComboBox1005Change(TObject *Sender) = 0;
  virtual void ComboBox1002Change(TObject *Sender) = 0;
  // The order buttons' click handler (the button's Tag: side and open/close), 查可开 and
  // 全部撤单.
  virtual void XPButton32Click(TObject *Sender) = 0;
  virtual void XPButton39Click(TObject *Sender) = 0;
  virtual void OnOrderCancelAllClick(TObject *Sender) = 0;

 protected:
  ~ITradingPanelKeys() = default;
};

ITradingPanelKeys *KeysOf(ITradingPanel *panel);

// The control of that name under root (root itself included), or null.
TControl *FindNamedControl(TWinControl *root, const char *name);
// The window of a windowed control whose window exists, else null (none is made).
HWND ExistingHandleOf(TControl *control);
// True when `focus` is the control or one of its children.
bool FocusInside(HWND focus, TControl *control);
