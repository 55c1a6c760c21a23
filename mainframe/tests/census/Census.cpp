/*
 * Walks shown forms as a user would and gathers two results: findings about controls and menu
 * items that do nothing, and summary lines about what was visited. A walk first judges the
 * reachable controls and right-clicks those that carry menus, then clicks through the tabs and
 * repeats, then opens the menu bar, and last goes through the pop-ups left unopened. The sets of
 * known, opened and carried pop-ups grow over all walks, so CheckPopupsCarried belongs after the
 * last walk and Unexplained after that. Before an action that may open a pop-up the script has to
 * be primed, and it is read once the messages are pumped.
 */
#include "mainframe/tests/census/Census.h"

#include <algorithm>

#include "platform/Gbk.h"
#include "platform/Menu.h"

namespace census {

namespace {

const char *KindText(Kind k) {
  switch (k) {
    case Kind::kMenuItem: return "menu item";
    case Kind::kButton: return "button";
    case Kind::kUpDown: return "up-down";
    case Kind::kBox: return "box";
    case Kind::kPopup: return "pop-up menu";
  }
  return "";
}

// The screen rectangle of a control's client area (of its bounds for `bounds`).
RECT ScreenRect(TControl *c, bool bounds) {
  // Left and Top count from the parent's client area, so the parent maps them to the screen.
  // Without a parent they are taken as screen coordinates already.
  if (bounds) {
    TWinControl *parent = c->Parent();
    POINT p{c->Left(), c->Top()};
    if (parent) p = parent->ClientToScreen(p);
    return RECT{p.x, p.y, p.x + c->Width(), p.y + c->Height()};
  }
  const POINT o = c->ClientToScreen(POINT{0, 0});
  const RECT r = c->ClientRect();
  return RECT{o.x, o.y, o.x + r.right, o.y + r.bottom};
}

// Shrinks `a` in place, even when the answer is false. Rectangles that only touch do not overlap:
// 0..10 and 10..20 give left = right = 10, hence false.
bool Intersect(RECT &a, const RECT &b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  return a.left < a.right && a.top < a.bottom;
}

// The cast reaches the OnClick declared in platform::MenuItem, which is separate from the one
// looked up through TMenuItem; a handler in either place counts.
bool HasHandler(const TMenuItem *item) {
  return item->OnClick || item->AutoCheck || static_cast<const platform::MenuItem *>(item)->OnClick;
}

// Follows owners, not parents, because a menu is a component without a parent control. The search
// starts with `c` itself and gives null when the chain holds no form.
TCustomForm *OwnerForm(TComponent *c) {
  for (; c; c = c->Owner())
    if (auto *f = dynamic_cast<TCustomForm *>(c)) return f;
  return nullptr;
}

std::string PlainCaption(const std::string &caption) { return platform::PlainMenuText(caption); }

}  // namespace

std::string Readable(const std::string &gbk) { return platform::GbkToUtf8(gbk); }

std::string Line(const Finding &f) {
  return Readable(f.form) + " / " + Readable(f.control) + " / \"" + Readable(f.caption) + "\": " + KindText(f.kind) +
         ", " + f.what;
}

std::string Census::FormName(const TCustomForm *form) {
  if (!form) return "(no form)";
  return form->Name().empty() ? form->ClassName() : form->Name();
}

// An unnamed control is called by its class and its nearest named parent, as in "TXPButton in
// Panel12". Unnamed siblings of one class share that name, so Add merges their findings when
// caption and defect text agree too.
std::string Census::ControlName(const TControl *control) {
  if (!control->Name().empty()) return control->Name();
  std::string where;
  for (const TControl *p = control->Parent(); p; p = p->Parent())
    if (!p->Name().empty()) {
      where = p->Name();
      break;
    }
  return control->ClassName() + " in " + (where.empty() ? "?" : where);
}

// The same control is met again on later tab passes; the key lets only its first finding in, and
// findings_ keeps the order of discovery.
void Census::Add(const Finding &f) {
  const std::string key = f.form + "|" + f.control + "|" + f.caption + "|" + f.what;
  if (seen_.insert(key).second) findings_.push_back(f);
}

// The numbers count visits, not distinct controls: a button beside a tab control with three tabs
// is counted three times when each tab can be selected.
void Census::Summarise(const std::string &surface, const Counts &n) {
  summary_.push_back(Readable(surface) + ": " + std::to_string(n.buttons) + " buttons, " + std::to_string(n.upDowns) +
                     " up-downs, " + std::to_string(n.boxes) + " boxes, " + std::to_string(n.menuItems) +
                     " menu items, " + std::to_string(n.popups) + " pop-ups opened");
}

// The rectangle is clipped by one parent after another, so any remaining part is enough. A button
// at left 90, 60 wide, in a client area 100 wide keeps 10 pixels and passes; at left 100 nothing
// remains.
bool Census::Reachable(TControl *c) {
  RECT r = ScreenRect(c, true);
  if (r.left >= r.right || r.top >= r.bottom) return false;
  TControl *top = c;
  for (TControl *p = c; p; p = p->Parent()) {
    if (!p->Visible() || !p->Enabled()) return false;
    if (p->Parent() && !Intersect(r, ScreenRect(p->Parent(), false))) return false;
    top = p;
  }
  // `top` is now the control without a parent. If that is not a form, the chain is not attached to
  // a window a user could see.
  auto *form = dynamic_cast<TCustomForm *>(top);
  return form && form->Showing();
}

std::string Census::PopupKey(TPopupMenu *m) {
  return FormName(OwnerForm(m)) + "/" + (m->Name().empty() ? m->ClassName() : m->Name());
}

// Goes down the tree of owned components, so menus and controls that are hidden are noted as well.
// The pointers in noted_ serve only the walk under way, while popups_ keeps names that outlive the
// menus.
void Census::NotePopups(TComponent *owner) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent *c = owner->Components(i);
    if (auto *m = dynamic_cast<TPopupMenu *>(c)) {
      popups_[PopupKey(m)] = {FormName(OwnerForm(m)), m->Name().empty() ? m->ClassName() : m->Name()};
      noted_.insert(m);
    }
    // The controls of the forms noted carry their menus whether or not the walk reaches them.
    if (auto *control = dynamic_cast<TControl *>(c); control && control->PopupMenu())
      carried_.insert(PopupKey(control->PopupMenu()));
    if (auto *tool = dynamic_cast<TToolButton *>(c); tool && tool->DropdownMenu())
      carried_.insert(PopupKey(tool->DropdownMenu()));
    NotePopups(c);
  }
}

// Runs at the end of a walk, when the right clicks have filled opened_. Menus opened there were
// already walked as shown; the others are walked without their opening handlers, and their counts
// stay out of the summary.
void Census::WalkUnopenedPopups() {
  Counts n;
  for (TPopupMenu *m : noted_) {
    const std::string key = PopupKey(m);
    if (opened_.count(key)) continue;
    WalkMenuItems(m->Items(), popups_[key].first, popups_[key].second, n);
  }
  // The menus may be destroyed with their forms after the walk, so no pointer is carried over to
  // the next one.
  noted_.clear();
}

// The first type that matches decides, so the order of the casts matters for derived classes.
// Controls of other types are neither counted nor judged.
void Census::CheckControl(TControl *c, const std::string &form, Counts &n) {
  const std::string name = ControlName(c), caption = c->Caption();
  auto dead = [&](Kind kind, const std::string &what) { Add(Finding{form, name, caption, kind, what}); };
  if (auto *u = dynamic_cast<TUpDown *>(c)) {
    ++n.upDowns;
    if (!u->Associate() && !u->OnClick && !u->OnChanging && !u->OnChangingEx)
      dead(Kind::kUpDown, "no associate and no change handler");
  } else if (auto *b = dynamic_cast<TButton *>(c)) {
    ++n.buttons;
    // In the VCL a button with a modal result closes its modal form by itself, so it has an effect
    // without a handler.
    if (!b->OnClick && b->ModalResult() == mrNone) dead(Kind::kButton, "no handler and no modal result");
  } else if (dynamic_cast<TCheckBox *>(c) || dynamic_cast<TRadioButton *>(c)) {
    ++n.boxes;
    if (!c->OnClick) dead(Kind::kBox, "no handler");
  } else if (auto *s = dynamic_cast<TSpeedButton *>(c)) {
    ++n.buttons;
    if (!s->OnClick) {
      // A grouped speed button holds a pressed state like a radio button, so its finding is a box,
      // though it is counted among the buttons.
      if (s->GroupIndex() != 0)
        dead(Kind::kBox, "grouped, no handler");
      else
        dead(Kind::kButton, "no handler");
    }
  } else if (auto *t = dynamic_cast<TToolButton *>(c)) {
    // Separators and dividers are only gaps in the toolbar and leave before the count.
    if (t->Style() == tbsSeparator || t->Style() == tbsDivider) return;
    ++n.buttons;
    if (!t->OnClick && !t->DropdownMenu()) dead(Kind::kButton, "no handler and no menu");
    if (t->DropdownMenu()) carried_.insert(PopupKey(t->DropdownMenu()));
  }
}

void Census::WalkControls(TWinControl *root, TCustomForm *form, const std::string &surface, Counts &n) {
  std::vector<TControl *> controls = forms::AllControls(root);
  controls.insert(controls.begin(), root);
  std::vector<TControl *> menuCarriers;
  for (TControl *c : controls) {
    // Noted before the test for reachability, so a menu on a hidden control still counts as
    // carried.
    if (c->PopupMenu()) carried_.insert(PopupKey(c->PopupMenu()));
    if (auto *f = dynamic_cast<TCustomForm *>(c)) NotePopups(f);
    TCustomForm *home = GetParentForm(c);
    if (!Reachable(c)) continue;
    CheckControl(c, FormName(home ? home : form), n);
    // A menu with AutoPopup off does not open on a right click by itself, so its control is
    // clicked only if it handles OnContextPopup.
    if ((c->PopupMenu() && c->PopupMenu()->AutoPopup()) || c->OnContextPopup) menuCarriers.push_back(c);
  }
  // A whole form: its pop-up menus are looked for a carrier (a part of a form: those of the
  // forms inside it).
  if (root == form) NotePopups(form);
  // The pop-ups the controls carry or show, as a right click opens them.
  for (TControl *c : menuCarriers) {
    // Tab passes meet the same controls again; each is right-clicked once per walk, and it is
    // marked beforehand so that a click without a pop-up is not repeated.
    if (rightClicked_.count(c)) continue;
    rightClicked_.insert(c);
    if (RightClickPopup(c, surface, "right click on " + ControlName(c))) ++n.popups;
  }
}

void Census::WalkTabs(TWinControl *root, TCustomForm *form, const std::string &surface, Counts &n, int depth) {
  // Depth 0 takes the tab controls under the walked root and depth 1 those inside one of them;
  // deeper nesting is left out.
  if (depth > 1) return;
  for (TControl *c : forms::AllControls(root)) {
    auto *tabs = dynamic_cast<TCustomTabControl *>(c);
    if (!tabs || skipTabs_.count(tabs) || !Reachable(tabs)) continue;
    const int start = tabs->TabIndex();
    const int count = static_cast<int>(SendMessage(tabs->Handle(), TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // The tab selected at the start was already covered by the pass made before this one.
      if (i == start) continue;
      const RECT r = tabs->TabRect(i);
      driver_.Click(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      driver_.Pump();
      // When the click did not select the tab, the view has not become that tab's page, so there
      // is nothing new to walk under its name.
      if (tabs->TabIndex() != i) continue;
      // The whole root is walked again, not just the page, so controls that the tab change shows
      // elsewhere under the root are met too.
      WalkControls(root, form, surface + " [" + ControlName(tabs) + " tab " + std::to_string(i) + "]", n);
      WalkTabs(tabs, form, surface, n, depth + 1);
    }
    // Puts the first selection back with a click, so its change handlers run as well. With no tab
    // selected at the start (-1) there is nothing to return to.
    if (start >= 0 && tabs->TabIndex() != start) {
      const RECT r = tabs->TabRect(start);
      driver_.Click(tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      driver_.Pump();
    }
  }
}

void Census::Walk(TWinControl *root, TCustomForm *form, const std::string &surface, bool tabs) {
  // A missing surface becomes a summary line instead of stopping the test. WalkPart relies on this
  // when its part is null or lies on no form.
  if (!root || !form) {
    summary_.push_back(Readable(surface) + ": NOT SHOWN");
    return;
  }
  Counts n;
  rightClicked_.clear();
  WalkControls(root, form, surface, n);
  if (tabs) WalkTabs(root, form, surface, n, 0);
  Summarise(surface, n);
  // Only a walk of a whole form opens the menu bar, which gets a summary line of its own.
  if (TMainMenu *menu = root == form ? form->Menu() : nullptr)
    WalkMenuBar(menu->Items(), FormName(form), surface + " menu bar", [form](int index) {
      form->OpenMenuBarItem(index);
    });
  WalkUnopenedPopups();
}

void Census::WalkForm(TCustomForm *form, const std::string &surface, bool tabs) { Walk(form, form, surface, tabs); }

void Census::WalkPart(TWinControl *part, const std::string &surface, bool tabs) {
  Walk(part, part ? GetParentForm(part) : nullptr, surface, tabs);
}

void Census::ExpectPopup() {
  platform::PopupMenuScript::Clear();
  platform::PopupMenuScript::ChooseNothing();
}

// False has two causes, told apart in the summary: "NOT SHOWN" for a control that could not be
// clicked, "no pop-up" for a click that opened nothing.
bool Census::RightClickPopup(TControl *control, const std::string &surface, const std::string &how, const POINT *at) {
  if (!control || !Reachable(control)) {
    summary_.push_back(Readable(surface) + ": " + Readable(how) + ": NOT SHOWN");
    return false;
  }
  ExpectPopup();
  if (at)
    driver_.RightClick(control, *at);
  else
    driver_.RightClick(control);
  driver_.Pump();
  return WalkShownPopup(surface, how);
}

void Census::WalkMenuItems(TMenuItem *parent, const std::string &form, const std::string &path, Counts &n) {
  for (int i = 0; i < parent->Count(); ++i) {
    platform::MenuItem *plain = static_cast<platform::MenuItem *>(parent)->Items(i);
    if (!plain || !plain->Visible || !plain->Enabled || plain->IsLine()) continue;
    ++n.menuItems;
    auto *item = dynamic_cast<TMenuItem *>(plain);
    const std::string caption = PlainCaption(plain->Caption);
    // An unnamed item is called by its caption path, such as "File/Open".
    const std::string name = item && !item->Name().empty() ? item->Name() : path + "/" + caption;
    if (!item) {
      if (plain->Count() == 0 && !plain->OnClick) Add(Finding{form, name, caption, Kind::kMenuItem, "no handler"});
      continue;
    }
    if (item->Count() > 0) {
      int shown = 0;
      for (int k = 0; k < item->Count(); ++k) {
        platform::MenuItem *child = static_cast<platform::MenuItem *>(item)->Items(k);
        // Only visible children count, so a sub-menu whose children are all hidden is reported as
        // empty unless the item has a handler of its own.
        shown += child && child->Visible;
      }
      if (shown == 0 && !HasHandler(item))
        Add(Finding{form, name, caption, Kind::kMenuItem, "an empty sub-menu and no handler"});
      WalkMenuItems(item, form, path + "/" + caption, n);
    } else if (!HasHandler(item)) {
      Add(Finding{form, name, caption, Kind::kMenuItem, "no handler and no sub-menu"});
    }
  }
}

bool Census::WalkShownPopup(const std::string &surface, const std::string &how) {
  // Taken as a copy, so that clearing the script on the next line cannot empty it.
  const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
  platform::PopupMenuScript::Clear();
  if (shown.empty()) {
    summary_.push_back(Readable(surface) + ": " + Readable(how) + ": no pop-up");
    return false;
  }
  const platform::ShownPopupMenu &menu = shown.front();
  // The pop-up menu of the program whose items were shown.
  TPopupMenu *popup = nullptr;
  std::string captions;
  // A std::function lets the lambda call itself for sub-menus. The first command id that leads to
  // a TPopupMenu settles which menu was shown; captions are collected from all levels.
  std::function<void(const std::vector<platform::ShownMenuItem> &)> look = [&](const auto &items) {
    for (const auto &item : items) {
      if (!popup && item.id != 0)
        if (TMenuItem *mi = TMenuItem::FindCommand(item.id)) popup = dynamic_cast<TPopupMenu *>(mi->GetParentMenu());
      if (!item.text.empty()) captions += (captions.empty() ? "" : ", ") + PlainCaption(item.text);
      look(item.children);
    }
  };
  look(menu.items);
  // No shown item belongs to a TPopupMenu, so there are no handlers to check. The answer is still
  // true, because a pop-up did open.
  if (!popup) {
    summary_.push_back(Readable(surface) + ": " + Readable(how) + ": a pop-up made by its handler (its switch decides): " +
                       Readable(captions));
    return true;
  }
  const std::string key = PopupKey(popup);
  opened_.insert(key);
  popups_[key] = {FormName(OwnerForm(popup)), popup->Name().empty() ? popup->ClassName() : popup->Name()};
  Counts n;
  ++n.popups;
  // Walks the program's own menu tree instead of the shown copy, since the handlers belong to its
  // items.
  WalkMenuItems(popup->Items(), popups_[key].first, popups_[key].second, n);
  Summarise(surface + ": " + how + ": " + (popup->Name().empty() ? popup->ClassName() : popup->Name()), n);
  return true;
}

void Census::WalkMenuBar(TMenuItem *root, const std::string &form, const std::string &surface,
                         const std::function<void(int)> &open) {
  Counts n;
  int visible = 0;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem *top = root->Items(i);
    if (!top || !top->Visible) continue;
    // Hidden items take no index, disabled ones do: with File, a hidden Edit, a disabled View and
    // Help, Help is opened as index 2.
    const int index = visible++;
    if (!top->Enabled) continue;
    ExpectPopup();
    open(index);
    driver_.Pump();
    platform::PopupMenuScript::Clear();
    ++n.menuItems;
    const std::string caption = PlainCaption(top->Caption);
    // Read only after opening, since the opening handler may fill the menu.
    if (top->Count() == 0) {
      if (!HasHandler(top))
        Add(Finding{form, top->Name().empty() ? caption : top->Name(), caption, Kind::kMenuItem,
                    "no handler and no sub-menu"});
      continue;
    }
    WalkMenuItems(top, form, caption, n);
  }
  Summarise(surface, n);
}

void Census::CheckPopupsCarried() {
  for (const auto &[key, names] : popups_) {
    if (opened_.count(key)) continue;
    if (!carried_.count(key))
      Add(Finding{names.first, names.second, "", Kind::kPopup, "carried by no control and opened by no action"});
    // Written for uncarried menus too, next to their finding.
    summary_.push_back(Readable(key) + ": not opened by the census, its items walked as they stood");
  }
}

std::vector<Finding> Census::Unexplained(const std::vector<Explained> &lists, std::set<std::string> *matched) const {
  std::vector<Finding> out;
  for (const Finding &f : findings_) {
    bool explained = false;
    // Caption and defect text are not compared, so one entry explains all findings of its control.
    // The loop runs on after a match, so duplicate entries are tried too; `matched` may be null
    // and is only added to.
    for (const Explained &e : lists)
      if (f.form == e.form && f.control == e.control) {
        explained = true;
        if (matched) matched->insert(std::string(e.form) + "/" + e.control);
      }
    if (!explained) out.push_back(f);
  }
  return out;
}

}  // namespace census
