// Menus: TMenuItem (an item of a menu tree, also a platform::MenuItem, so the skinned menu
// bar takes TMainMenu::Items() as it is), TMainMenu (a form's menu bar) and TPopupMenu,
// and the short cut keys ("Ctrl+C").
//
// The tree is read each time a menu opens, so items and submenus added, removed, renamed,
// hidden or disabled at run time show at once. An item's Caption "-" is a separator; key
// text after a tab or after two or more blanks is shown right-aligned. An item with
// children runs its OnClick before its submenu opens (a top item of the menu bar too).
// RadioItem items with the same GroupIndex under one parent are exclusive (SetChecked).
// Every item has a command id (Command()); WM_COMMAND with that id to the form runs it.
#pragma once

#include <string>

#include "forms/TControl.h"
#include "platform/Menu.h"

// A key with modifiers: the virtual key in the low byte, scShift, scCtrl, scAlt above.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, WORD &key, TShiftState &shift);
// "Ctrl+C", "Shift+F10", "Alt+Enter", "Del" ...; 0 for a text that names no key.
TShortCut TextToShortCut(const std::string &text);
std::string ShortCutToText(TShortCut shortCut);

class TMenu;

class TMenuItem : public TComponent, public platform::MenuItem {
 public:
  explicit TMenuItem(TComponent *AOwner);
  ~TMenuItem() override;

  // The component's name and tag (the platform item's fields are kept in step).
  using TComponent::Name;
  void SetName(const std::string &name) override;
  using TComponent::Tag;

  // ---- The tree (children made as plain platform items are skipped) ----
  int Count() const { return platform::MenuItem::Count(); }
  TMenuItem *Items(int index) const;
  TMenuItem *Parent() const;
  void Add(TMenuItem *item) { platform::MenuItem::Add(item); }
  void Insert(int index, TMenuItem *item) { platform::MenuItem::Insert(index, item); }
  void Remove(TMenuItem *item) { platform::MenuItem::Remove(item); }
  int IndexOf(const TMenuItem *item) const { return platform::MenuItem::IndexOf(item); }
  int MenuIndex() const;
  // The child whose caption matches (as the popup-menu script matches, see
  // forms::MenuCaptionMatches).
  TMenuItem *Find(const std::string &caption) const;
  // The menu the item belongs to (through its parents).
  TMenu *GetParentMenu() const;

  // Checks the item; a radio item unchecks the radio items of its group under the same
  // parent.
  void SetChecked(bool checked);
  int GroupIndex = 0;
  // Clicking toggles Checked (a radio item: checks it).
  bool AutoCheck = false;
  TShortCut ShortCut = 0;
  // The caption as shown: Caption, with the short cut after a tab when it has one.
  std::string DisplayCaption() const;

  // The command id of WM_COMMAND that runs this item.
  UINT Command() const { return command_; }
  static TMenuItem *FindCommand(UINT command);

  // Runs AutoCheck and OnClick.
  void Click() override;
  TNotifyEvent OnClick;

 private:
  UINT command_ = 0;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent *AOwner);
  ~TMenu() override;

  // The root item; its children are the menu.
  TMenuItem *Items() const { return items_; }
  // The item of a command id within this menu, or null.
  TMenuItem *FindItem(UINT command) const;
  // Runs the item of a command id; false when the menu has none.
  bool DispatchCommand(UINT command);
  // Runs the enabled, visible item whose ShortCut is this key; false when none.
  bool IsShortCut(WORD key, TShiftState shift);
  // The item reached by captions from the top ("编辑/复制"), or null.
  TMenuItem *FindPath(const std::string &path) const;

 private:
  TMenuItem *items_;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent *AOwner) : TMenu(AOwner) {}
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent *AOwner);

  // Runs OnPopup, then shows the menu at a screen point and runs the chosen item.
  virtual void Popup(int x, int y);
  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  // The control the menu was last opened for.
  TComponent *PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent *component) { popupComponent_ = component; }
  TPopupAlignment Alignment = paLeft;

  TNotifyEvent OnPopup;

 private:
  bool autoPopup_ = true;
  TComponent *popupComponent_ = nullptr;
};

namespace forms {

// True when a menu caption matches a caption of a path: "&" markers, the key text after a
// tab or two blanks, and a trailing "(X)" key hint are ignored.
bool MenuCaptionMatches(const std::string &caption, const std::string &wanted);
// The caption without key text (before a tab or a run of two or more blanks) and the key
// text itself.
void SplitMenuCaption(const std::string &caption, std::string *text, std::string *keyText);
// Appends the visible children of an item to a popup menu (submenus built the same way,
// each submenu item's OnClick run first).
void BuildPopupMenu(HMENU menu, TMenuItem *parent);
// Shows the children of an item as a popup menu at a screen point for the owner window
// and runs the chosen item; false when nothing was chosen.
bool TrackMenuItems(TMenuItem *parent, int x, int y, HWND owner, UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN);

}  // namespace forms
