// The census of controls with nothing behind them: it walks what a trader sees of a form
// (the shown, enabled controls a click or a key reaches, the menus they open) and lists
// every control that a press leaves without effect:
// - a menu item with no handler and no sub-menu (an item that toggles its own check counts
//   as a state read elsewhere);
// - a button, tool button or speed button with no handler, no modal result and no menu;
// - an up-down with no associate and no change handler;
// - a check box, radio button or grouped speed button with no handler (whether it needs one
//   is the form's design: a box read when its dialog is confirmed needs none, and the test's
//   lists name it with that reason);
// - a pop-up menu of a form walked that no control carries and no user action opened.
// Pop-up menus are opened as the trader opens them (a right click on the control that
// carries them or whose handler shows one) and walked as they were shown; the main menus
// are opened from their bars. Raw pop-ups (a menu made and tracked by a handler, its choice
// decided by a switch) are listed as walked.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "forms/Forms.h"
#include "forms/FormsDriver.h"

namespace census {

enum class Kind {
  kMenuItem,
  kButton,
  kUpDown,
  kBox,  // check box, radio button, grouped speed button without a handler
  kPopup,
};

struct Finding {
  std::string form;     // the form's name (or class)
  std::string control;  // the control's name, or its class in its nearest named parent; a
                        // menu item's name or caption path
  std::string caption;  // as shown
  Kind kind = Kind::kButton;
  std::string what;  // what is missing
};

// A control named with the reason it has nothing behind it (or, in the pending list, the
// work that builds it). The control is matched by form and control as a Finding names them.
struct Explained {
  const char *form;
  const char *control;
  const char *reason;
};

// Text for people (the program's text is GBK).
std::string Readable(const std::string &gbk);
std::string Line(const Finding &f);

class Census {
 public:
  explicit Census(forms::FormsDriver &driver) : driver_(driver) {}

  // Walks a form as shown now (every control a trader reaches, each tab of its tab
  // controls clicked in turn, the pop-ups its controls carry opened by a right click, its
  // own menu bar) under the surface's name in the summary.
  void WalkForm(TCustomForm *form, const std::string &surface, bool tabs = true);
  // The same for a part of a form (a page of the trading panel on the frame).
  void WalkPart(TWinControl *part, const std::string &surface, bool tabs = true);
  // A tab control whose tabs the walk leaves alone (a tab that runs a command, walked by
  // the test itself).
  void SkipTabs(TControl *tabs) { skipTabs_.insert(tabs); }
  // Walks the pop-up menu that the last user action opened (PopupMenuScript::Shown): its
  // items as the trader saw them; false when none opened. Call ExpectPopup before the action.
  bool WalkShownPopup(const std::string &surface, const std::string &how);
  // Clears the pop-up script and queues "nothing chosen" for the pop-up an action may open
  // (call before the action, then WalkShownPopup).
  static void ExpectPopup();
  // A right click at the point of a control (its centre without one), the pop-up that shows
  // walked; false when none showed.
  bool RightClickPopup(TControl *control, const std::string &surface, const std::string &how,
                       const POINT *at = nullptr);
  // Each top item of the frame-style menu (a root whose top items the bar opens through
  // `open(index)`, which runs the item's click), the tree walked after it opened.
  void WalkMenuBar(TMenuItem *root, const std::string &form, const std::string &surface,
                   const std::function<void(int visibleIndex)> &open);
  // Pop-up menus owned by the forms walked that no control carries and that no action
  // opened; their trees are walked as they stand.
  void CheckPopupsCarried();

  const std::vector<Finding> &Findings() const { return findings_; }
  // One line per surface: what was walked.
  const std::vector<std::string> &Summary() const { return summary_; }
  // Findings not explained by either list, and the pending ones found (the lists' entries
  // matched are put into `matched`).
  std::vector<Finding> Unexplained(const std::vector<Explained> &lists, std::set<std::string> *matched) const;

  static std::string FormName(const TCustomForm *form);
  // Shown and enabled with every parent, inside each parent's client area, on a shown form.
  static bool Reachable(TControl *c);
  static std::string ControlName(const TControl *control);

 private:
  struct Counts {
    int buttons = 0, upDowns = 0, boxes = 0, menuItems = 0, popups = 0;
  };
  void Walk(TWinControl *root, TCustomForm *form, const std::string &surface, bool tabs);
  void WalkControls(TWinControl *root, TCustomForm *form, const std::string &surface, Counts &counts);
  void WalkTabs(TWinControl *root, TCustomForm *form, const std::string &surface, Counts &counts, int depth);
  void CheckControl(TControl *c, const std::string &form, Counts &counts);
  void WalkMenuItems(TMenuItem *parent, const std::string &form, const std::string &path, Counts &counts);
  void NotePopups(TComponent *owner);
  void Add(const Finding &f);
  void Summarise(const std::string &surface, const Counts &counts);

  forms::FormsDriver &driver_;
  std::vector<Finding> findings_;
  std::set<std::string> seen_;  // form/control/what already listed
  std::vector<std::string> summary_;
  // Pop-up menus by form and name (a view's menus go with the view): owned by the forms
  // walked, opened by a user action, carried by some control.
  static std::string PopupKey(TPopupMenu *m);
  void WalkUnopenedPopups();
  std::map<std::string, std::pair<std::string, std::string>> popups_;  // key: form, name
  std::set<TPopupMenu *> noted_;  // noted in the walk under way
  std::set<std::string> opened_;
  std::set<std::string> carried_;
  std::set<const TControl *> rightClicked_;
  std::set<const TControl *> skipTabs_;
};

}  // namespace census
