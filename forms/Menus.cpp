// Menu items, menus, popup menus and short cut keys.
#include "forms/Menus.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>

#include "forms/FormsInternal.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"
#include "platform/Gbk.h"

// ---- Short cuts ----

TShortCut ShortCut(WORD key, TShiftState shift) {
  // The key takes the low byte and the modifier flags are added to it, so Ctrl+S is 0x53 | scCtrl.
  // ShortCutToKey takes the value apart again.
  TShortCut sc = static_cast<TShortCut>(key & 0xFF);
  if (shift & ssShift) sc |= scShift;
  if (shift & ssCtrl) sc |= scCtrl;
  if (shift & ssAlt) sc |= scAlt;
  return sc;
}

void ShortCutToKey(TShortCut sc, WORD &key, TShiftState &shift) {
  key = sc & 0xFF;
  shift = 0;
  if (sc & scShift) shift |= ssShift;
  if (sc & scCtrl) shift |= ssCtrl;
  if (sc & scAlt) shift |= ssAlt;
}

namespace {

struct KeyName {
  WORD key;
  const char *name;
};

// The names KeyToText writes. The "Num " prefix keeps the keys of the numeric pad apart from those
// of the main block, such as "Num -" and "-".
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},   {VK_TAB, "Tab"},      {VK_RETURN, "Enter"},  {VK_ESCAPE, "Esc"},    {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"},  {VK_NEXT, "PgDn"},    {VK_END, "End"},       {VK_HOME, "Home"},     {VK_LEFT, "Left"},
    {VK_UP, "Up"},       {VK_RIGHT, "Right"},  {VK_DOWN, "Down"},     {VK_INSERT, "Ins"},    {VK_DELETE, "Del"},
    {VK_MULTIPLY, "Num *"}, {VK_ADD, "Num +"}, {VK_SUBTRACT, "Num -"}, {VK_DIVIDE, "Num /"}, {VK_DECIMAL, "Num ."},
    {VK_OEM_PLUS, "="},  {VK_OEM_MINUS, "-"},  {VK_OEM_COMMA, ","},   {VK_OEM_PERIOD, "."}, {VK_OEM_2, "/"},
    {VK_OEM_1, ";"},     {VK_OEM_3, "`"},      {VK_PAUSE, "Pause"},   {VK_APPS, "Apps"},
};

// Other spellings that TextToShortCut accepts.
const KeyName kKeyAliases[] = {
    {VK_RETURN, "Return"}, {VK_ESCAPE, "Escape"}, {VK_DELETE, "Delete"}, {VK_INSERT, "Insert"},
    {VK_BACK, "Backspace"}, {VK_PRIOR, "PageUp"}, {VK_NEXT, "PageDown"}, {VK_MENU, "Alt"},
    {VK_CONTROL, "Ctrl"},  {VK_SHIFT, "Shift"},
};

std::string KeyToText(WORD key) {
  // The virtual key codes of letters and digits are their ASCII codes, so the key is its own text.
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  if (key >= VK_F1 && key <= VK_F12) return "F" + std::to_string(key - VK_F1 + 1);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return "Num " + std::to_string(key - VK_NUMPAD0);
  for (const KeyName &k : kKeyNames)
    if (k.key == key) return k.name;
  return std::string();
}

// Returns 0 for a text that names no key, which TextToShortCut passes on as no short cut. A single
// letter or digit is tried first, so "F" alone is the letter and not a function key.
WORD TextToKey(const std::string &text) {
  if (text.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f')) {
    const int n = std::atoi(text.c_str() + 1);
    // atoi stops at the first other character, so without the digit check "F1x" would pass as F1.
    // "F5" gives VK_F1 + 4.
    if (n >= 1 && n <= 12 && text.find_first_not_of("0123456789", 1) == std::string::npos)
      return static_cast<WORD>(VK_F1 + n - 1);
  }
  for (const KeyName &k : kKeyNames)
    if (platform::GbkEqualNoCase(text, k.name)) return k.key;
  for (const KeyName &k : kKeyAliases)
    if (platform::GbkEqualNoCase(text, k.name)) return k.key;
  return 0;
}

}  // namespace

// Writes the modifiers in a fixed order, Shift, Ctrl, Alt, while TextToShortCut takes them in any
// order. A key without a name gives an empty text, even with modifiers set.
std::string ShortCutToText(TShortCut sc) {
  const std::string key = KeyToText(sc & 0xFF);
  if (key.empty()) return std::string();
  std::string out;
  if (sc & scShift) out += "Shift+";
  if (sc & scCtrl) out += "Ctrl+";
  if (sc & scAlt) out += "Alt+";
  return out + key;
}

TShortCut TextToShortCut(const std::string &text) {
  TShortCut mods = 0;
  std::string rest = text;
  for (;;) {
    const size_t plus = rest.find('+');
    // A plus at the very end belongs to the key name. "Ctrl+Num +" loses "Ctrl+" in the first
    // round, and the second stops here with "Num +" whole.
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    const std::string mod = rest.substr(0, plus);
    if (platform::GbkEqualNoCase(mod, "Shift"))
      mods |= scShift;
    else if (platform::GbkEqualNoCase(mod, "Ctrl") || platform::GbkEqualNoCase(mod, "Control"))
      mods |= scCtrl;
    else if (platform::GbkEqualNoCase(mod, "Alt"))
      mods |= scAlt;
    else
      break;
    rest = rest.substr(plus + 1);
  }
  // After an unknown prefix rest still contains it, so "Foo+A" names no key and the result is 0,
  // without the modifiers found before.
  const WORD key = TextToKey(rest);
  return key ? static_cast<TShortCut>(key | mods) : 0;
}

// ---- Captions ----

namespace forms {

// The key text begins after a tab or after two or more blanks: "Open  Ctrl+O" gives "Open" and
// "Ctrl+O", while "Save as" with its one blank stays whole. Either result pointer may be null.
void SplitMenuCaption(const std::string &caption, std::string *text, std::string *keyText) {
  size_t cut = std::string::npos, keyStart = std::string::npos;
  for (size_t i = 0; i < caption.size(); i += platform::GbkCharLength(caption, i)) {
    if (caption[i] == '\t') {
      cut = i;
      keyStart = i + 1;
      break;
    }
    if (caption[i] == ' ' && i + 1 < caption.size() && caption[i + 1] == ' ') {
      size_t j = i;
      while (j < caption.size() && caption[j] == ' ') ++j;
      // Blanks that run to the end separate nothing; they are trimmed from the text below.
      if (j < caption.size()) {
        cut = i;
        keyStart = j;
        break;
      }
    }
  }
  std::string t = cut == std::string::npos ? caption : caption.substr(0, cut);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (text) *text = t;
  if (keyText) *keyText = keyStart == std::string::npos ? std::string() : platform::GbkTrimmed(caption.substr(keyStart));
}

namespace {

// "&" markers out, key text and a trailing "(X)" key hint off.
std::string MatchForm(const std::string &caption) {
  std::string text;
  SplitMenuCaption(caption, &text, nullptr);
  text = StripAccel(text);
  // The markers must be out by now, as the test expects exactly one character between the
  // brackets: "Open(&O)" has become "Open(O)" and is cut to "Open".
  if (text.size() >= 3 && text.back() == ')' && text[text.size() - 3] == '(' &&
      std::isalnum(static_cast<unsigned char>(text[text.size() - 2])))
    text.resize(text.size() - 3);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Lets code find an item by its plain caption: "&Open...\tCtrl+O" matches "Open...". The reduced
// texts are compared exactly, so upper and lower case still differ.
bool MenuCaptionMatches(const std::string &caption, const std::string &wanted) {
  if (caption == wanted) return true;
  return MatchForm(caption) == MatchForm(wanted);
}

}  // namespace forms

// ---- TMenuItem ----

namespace {

// Leads from a command id back to its live item, for all menus of the program together. The lock
// guards both the map and next.
struct CommandTable {
  std::mutex lock;
  std::map<UINT, TMenuItem *> items;
  UINT next = 0x4000;
};

// Not deleted at exit, so that items destroyed late can still take themselves out.
CommandTable &Commands() {
  static auto *t = new CommandTable;
  return *t;
}

}  // namespace

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {
  CommandTable &t = Commands();
  std::lock_guard<std::mutex> lk(t.lock);
  // Ids run from 0x4000 to 0xEFFF and then start over. After a wrap an older item may still hold a
  // number, so ids in use are passed over.
  do {
    command_ = t.next;
    t.next = t.next >= 0xEFFF ? 0x4000 : t.next + 1;
  } while (t.items.count(command_));
  t.items[command_] = this;
}

TMenuItem::~TMenuItem() {
  BeginDestroy();
  {
    CommandTable &t = Commands();
    std::lock_guard<std::mutex> lk(t.lock);
    // From here on FindCommand no longer returns this item, so a late command id cannot lead to a
    // destroyed object.
    t.items.erase(command_);
  }
  OnClick = nullptr;
}

void TMenuItem::SetName(const std::string &name) {
  TComponent::SetName(name);
  // The item inherits a name from both of its bases, and the two must stay equal.
  platform::MenuItem::Name = name;
}

TMenuItem *TMenuItem::FindCommand(UINT command) {
  CommandTable &t = Commands();
  std::lock_guard<std::mutex> lk(t.lock);
  auto it = t.items.find(command);
  return it == t.items.end() ? nullptr : it->second;
}

// A child that is not a TMenuItem gives null here, which is why the loops over Items test each
// result.
TMenuItem *TMenuItem::Items(int index) const { return dynamic_cast<TMenuItem *>(platform::MenuItem::Items(index)); }

TMenuItem *TMenuItem::Parent() const { return dynamic_cast<TMenuItem *>(platform::MenuItem::Parent()); }

int TMenuItem::MenuIndex() const {
  const platform::MenuItem *p = platform::MenuItem::Parent();
  return p ? p->IndexOf(this) : -1;
}

// Looks at direct children only; FindPath goes down level by level with it.
TMenuItem *TMenuItem::Find(const std::string &caption) const {
  for (int i = 0; i < Count(); ++i)
    if (TMenuItem *c = Items(i); c && forms::MenuCaptionMatches(c->Caption, caption)) return c;
  return nullptr;
}

// Climbs to the root item, whose owner is the menu, as the TMenu constructor sets it up. An item
// whose root is not owned by a menu gives null.
TMenu *TMenuItem::GetParentMenu() const {
  const TMenuItem *root = this;
  while (root->Parent()) root = root->Parent();
  return dynamic_cast<TMenu *>(root->Owner());
}

// Checking a radio item clears the other radio items of the same GroupIndex under the same parent.
// Unchecking touches no other item, so a group can end up with none checked.
void TMenuItem::SetChecked(bool checked) {
  Checked = checked;
  if (!checked || !RadioItem) return;
  if (TMenuItem *p = Parent())
    for (int i = 0; i < p->Count(); ++i)
      if (TMenuItem *c = p->Items(i); c && c != this && c->RadioItem && c->GroupIndex == GroupIndex) c->Checked = false;
}

// The ShortCut property wins over a key text in the caption: "Open\tF3" with Ctrl+O set is shown
// as "Open\tCtrl+O".
std::string TMenuItem::DisplayCaption() const {
  if (!ShortCut) return Caption;
  std::string text;
  forms::SplitMenuCaption(Caption, &text, nullptr);
  return text + "\t" + ShortCutToText(ShortCut);
}

void TMenuItem::Click() {
  if (!Enabled) return;
  // OnClick may destroy this item, so the guard has to exist before it runs; no member may be
  // touched afterwards without asking it.
  TAliveGuard alive(this);
  // Happens before OnClick, so the handler sees the new state. A radio item is only ever switched
  // on by a click, not off.
  if (AutoCheck) SetChecked(RadioItem ? true : !Checked);
  Fire(OnClick, this);
  if (alive.Alive() && platform::MenuItem::OnClick) {
    // Runs a copy, so the function stays alive even if it replaces the handler or destroys the
    // item.
    auto plain = platform::MenuItem::OnClick;
    plain(this);
  }
}

// ---- TMenu ----

TMenu::TMenu(TComponent *AOwner) : TComponent(AOwner), items_(new TMenuItem(this)) {}

TMenu::~TMenu() { BeginDestroy(); }

TMenuItem *TMenu::FindItem(UINT command) const {
  TMenuItem *item = TMenuItem::FindCommand(command);
  if (!item) return nullptr;
  // Command ids are shared by all menus, so an item counts only if its chain of parents reaches
  // this menu's root.
  for (const TMenuItem *p = item; p; p = p->Parent())
    if (p == items_) return item;
  return nullptr;
}

// True means the command belongs to this menu, even if the item is disabled and Click did nothing.
bool TMenu::DispatchCommand(UINT command) {
  TMenuItem *item = FindItem(command);
  if (!item) return false;
  item->Click();
  return true;
}

namespace {

// Searches depth first, and the first match wins. A hidden item hides its whole submenu from the
// search, while a disabled one is only passed over itself and its children are still searched.
TMenuItem *FindShortCut(TMenuItem *parent, TShortCut sc) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem *c = parent->Items(i);
    if (!c || !c->Visible) continue;
    if (c->ShortCut == sc && c->Enabled) return c;
    if (TMenuItem *deeper = FindShortCut(c, sc)) return deeper;
  }
  return nullptr;
}

}  // namespace

bool TMenu::IsShortCut(WORD key, TShiftState shift) {
  const TShortCut sc = ShortCut(key, shift & (ssShift | ssCtrl | ssAlt));
  // Items without a short cut hold 0, so a key of 0 would match the first of them.
  if ((sc & 0xFF) == 0) return false;
  TMenuItem *item = FindShortCut(items_, sc);
  if (!item) return false;
  // The parents run their OnClick first, as when the submenus open.
  std::vector<TMenuItem *> chain;
  // Each parent goes in at the front, so the outermost submenu's handler runs first.
  for (TMenuItem *p = item->Parent(); p && p != items_; p = p->Parent()) chain.insert(chain.begin(), p);
  TAliveGuard alive(item);
  for (TMenuItem *p : chain) Fire(p->OnClick, p);
  // The parents' handlers may have disabled, hidden or destroyed the item, so it is tested again.
  // The key counts as used either way.
  if (alive.Alive() && item->Enabled && item->Visible) item->Click();
  return true;
}

// Each part between slashes is looked up among the children of the item found before: "File/Open"
// is cut at 4, then "Open" is sought under "File". A part that is not found ends the search with
// null.
TMenuItem *TMenu::FindPath(const std::string &path) const {
  TMenuItem *item = items_;
  size_t start = 0;
  while (item && start <= path.size()) {
    size_t slash = start;
    while (slash < path.size() && path[slash] != '/') slash += platform::GbkCharLength(path, slash);
    item = item->Find(path.substr(start, slash - start));
    if (slash >= path.size()) break;
    start = slash + 1;
  }
  return item == items_ ? nullptr : item;
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent *AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int x, int y) {
  TAliveGuard alive(this);
  Fire(OnPopup, this);
  // OnPopup may have destroyed the menu itself.
  if (!alive.Alive()) return;
  HWND owner = nullptr;
  if (auto *c = dynamic_cast<TControl *>(PopupComponent()))
    if (TCustomForm *form = GetParentForm(c)) owner = form->HandleAllocated() ? form->Handle() : nullptr;
  // Reached when there is no popup component, no form around it, or a form whose window does not
  // exist yet.
  if (!owner) owner = Application->Handle();
  UINT flags = TPM_TOPALIGN;
  flags |= Alignment == paRight ? TPM_RIGHTALIGN : (Alignment == paCenter ? TPM_CENTERALIGN : TPM_LEFTALIGN);
  forms::TrackMenuItems(Items(), x, y, owner, flags);
}

// ---- Building popup menus ----

namespace forms {

// Builds the whole tree before anything is shown, so the OnClick of every submenu item it reaches
// runs now, whether or not the user opens that submenu later.
void BuildPopupMenu(HMENU menu, TMenuItem *parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem *c = parent->Items(i);
    if (!c || !c->Visible) continue;
    if (c->IsLine()) {
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA;
    info.fType = MFT_STRING;
    if (c->RadioItem) info.fType |= MFT_RADIOCHECK;
    if (c->Break == platform::mbBreak) info.fType |= MFT_MENUBREAK;
    if (c->Break == platform::mbBarBreak) info.fType |= MFT_MENUBARBREAK;
    info.fState = (c->Enabled ? MFS_ENABLED : MFS_GRAYED) | (c->Checked ? MFS_CHECKED : 0) |
                  (c->Default ? MFS_DEFAULT : 0);
    info.wID = c->Command();
    info.dwItemData = reinterpret_cast<ULONG_PTR>(c);
    // dwTypeData points into this string, so it must live until InsertMenuItem below.
    std::string text = c->DisplayCaption();
    info.dwTypeData = text.data();
    info.cch = static_cast<UINT>(text.size());
    if (c->Count() > 0) {
      // The handler may add or change children, which are read only afterwards. The item's own
      // text and state were taken above, so changes to those do not show this time. If the item is
      // gone, it is left out.
      TAliveGuard alive(c);
      Fire(c->OnClick, c);  // a submenu item runs OnClick before its submenu is shown
      if (!alive.Alive()) continue;
      HMENU sub = CreatePopupMenu();
      BuildPopupMenu(sub, c);
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = sub;
    }
    // The item count as position puts the entry at the end.
    InsertMenuItem(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
  }
}

bool TrackMenuItems(TMenuItem *parent, int x, int y, HWND owner, UINT flags) {
  if (!parent) return false;
  HMENU menu = CreatePopupMenu();
  BuildPopupMenu(menu, parent);
  // With TPM_RETURNCMD the chosen id comes back as the result instead of a WM_COMMAND message; 0
  // means nothing was chosen.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, flags | TPM_RETURNCMD, x, y, 0, owner, nullptr));
  // Takes the submenus with it, as they are attached to this menu.
  DestroyMenu(menu);
  // Looked up again by id, because the item may have been destroyed while the menu was open.
  TMenuItem *item = chosen ? TMenuItem::FindCommand(chosen) : nullptr;
  if (item) item->Click();
  // Compares the pointer without using it, since Click may have destroyed the item.
  return item != nullptr;
}

}  // namespace forms
