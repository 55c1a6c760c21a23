// Keyboard work of the trading panel inside the frame's key routing: the trading page keys
// F1-F9 on the navigation tree, and the keyboard navigation of the order entry (Enter and
// arrows through the fields of an order, volume and price steps, digits pressing the order
// buttons when keyboard ordering is on) in the order panel Panel12, the simple order panel
// Panel1012, the trading login page Panel11 and the quick order bar PanelQuickDeal.
//
// The trading panel takes part through the facet ITradingPanelKeys (reached with
// KeysOf(panel)): its controls are found by their names under Root(), and its handlers are
// run by their frame names. A trading panel without the facet takes no keys.
//
// GUI thread only, inside the frame's message hook.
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
// True when `focus` is the control or one of its children.
bool FocusInside(HWND focus, TControl *control);

// The trading panel's own area: its Panel7 under Root() (Root() may be the whole frame,
// whose views and bars are not the panel's), else Root() itself when that is not a form;
// null when there is none.
TControl *TradingPanelArea(ITradingPanelKeys &keys);
// Step 3 of the key routing: F1-F9 select the nodes 0-8 of XPTreeView1 while the focus is
// inside the trading panel's own area and its page state is 12 or more. True when the key was used.
bool TradingPageKey(ITradingPanelKeys &keys, HWND focus, WORD key);
// Step 4: the order-entry keys. True when the key was used (taken from the control).
bool OrderEntryKey(ITradingPanelKeys &keys, HWND focus, WORD key);
