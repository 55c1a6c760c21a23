// Keyboard work of the trading panel: see OrderEntryKeys.h.
#include "mainframe/OrderEntryKeys.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/Forms.h"
#include "frame/TradingPanel.h"

namespace {

// What a key does on a focused control: pass it on, use it without moving ("stay"), move
// the focus ("=Name", or "=Name|Other" with Other taken when the price edit is disabled),
// act as Enter ("enter"), or step the volume or the price ("vol-", "vol+", "price-",
// "price+").
struct KeyRow {
  const char *names;  // the focused control (several separated by ',')
  bool inside;        // also when the focus is in one of its children (combo boxes)
  // The enter column must not itself hold "enter": Run resolves that word by running row.enter, so
  // such a row would call itself without end.
  const char *enter, *up, *down, *left, *right;
};

// RowOf takes the first row that matches the focus. Example: Down on XPEdit1 is "enter", which
// stands for "=XPEdit2|ComboBox5", so the focus goes to XPEdit2, or to ComboBox5 while the price
// edit is disabled. "pass" leaves the key unused, which is how Enter on a button gets back to the
// caller.
constexpr KeyRow kOrderPanelRows[] = {
    {"ComboBox1", true, "=XPEdit1", "stay", "=XPEdit1", "pass", "pass"},
    {"XPEdit1", false, "=XPEdit2|ComboBox5", "=ComboBox1", "enter", "vol-", "vol+"},
    {"ComboBox5", false, "=XPEdit2|XPButton39", "=XPEdit1", "enter", "stay", "stay"},
    {"XPEdit2", false, "=XPButton39", "=XPEdit1", "=XPButton39", "price-", "price+"},
    {"XPEdit6,XPEdit7", false, "=ComboBox1", "=ComboBox1", "=ComboBox1", "stay", "stay"},
    {"XPButton33", false, "pass", "=XPEdit2|ComboBox5", "=XPButton32", "stay", "=XPButton34"},
    {"XPButton34", false, "pass", "=XPEdit2|ComboBox5", "=XPButton2", "=XPButton33", "=XPButton37"},
    {"XPButton37", false, "pass", "=XPEdit2|ComboBox5", "=XPButton35", "=XPButton34", "stay"},
    {"XPButton32", false, "pass", "=XPButton33", "=XPButton38", "stay", "=XPButton2"},
    {"XPButton2", false, "pass", "=XPButton34", "=XPButton39", "=XPButton32", "=XPButton35"},
    {"XPButton35", false, "pass", "=XPButton37", "=XPButton39", "=XPButton2", "stay"},
    {"XPButton38", false, "pass", "=XPButton32", "stay", "stay", "=XPButton39"},
    {"XPButton39", false, "pass", "=XPButton2", "stay", "=XPButton38", "stay"},
    {"CheckBox4,CheckBox1", false, "pass", "=XPButton35", "stay", "=XPButton39", "stay"},
    {"ComboBox1001", true, "=ComboBox1002", "stay", "=ComboBox1002", "stay", "stay"},
    {"ComboBox1002", false, "=XPEdit1001", "=ComboBox1001", "=XPEdit1001", "stay", "stay"},
    {"XPEdit1001", false, "=ComboBox1005", "=ComboBox1002", "=ComboBox1005", "vol-", "vol+"},
    {"ComboBox1005", false, "=XPEdit1002|XPButton1032", "=XPEdit1001", "enter", "stay", "stay"},
    {"XPEdit1002", false, "=XPButton1032", "=ComboBox1005", "=XPButton1032", "price-", "price+"},
    {"XPButton1032", false, "pass", "=XPEdit1002|ComboBox1005", "=XPButton1033", "stay", "stay"},
    {"XPButton1033", false, "pass", "=XPButton1032", "stay", "stay", "stay"},
};
// Taken when no row matches: Enter is left to the caller, while the arrows are used up without
// moving the focus.
constexpr KeyRow kOrderPanelOther = {"", false, "pass", "stay", "stay", "stay", "stay"};

// The quick order bar: Up adds and Down subtracts.
constexpr KeyRow kQuickBarRows[] = {
    {"XPComboBox8", true, "=XPEdit12", "pass", "pass", "stay", "=XPEdit12"},
    {"XPEdit12", false, "=XPPriceEdit2|XPButton42", "vol+", "vol-", "=XPComboBox8", "enter"},
    {"XPPriceEdit2", false, "=XPButton42", "price+", "price-", "=XPEdit12", "=XPButton42"},
    {"XPButton42", false, "pass", "stay", "stay", "=XPPriceEdit2|XPEdit12", "=XPButton45"},
    {"XPButton45", false, "pass", "stay", "stay", "=XPButton42", "=XPButton47"},
    {"XPButton47", false, "pass", "stay", "stay", "=XPButton45", "=XPButton43"},
    {"XPButton43", false, "pass", "stay", "stay", "=XPButton47", "=XPButton44"},
    {"XPButton44", false, "pass", "stay", "stay", "=XPButton43", "=XPButton46"},
    {"XPButton46", false, "pass", "stay", "stay", "=XPButton44", "stay"},
};
constexpr KeyRow kQuickBarOther = {"", false, "pass", "stay", "stay", "stay", "stay"};
// The quick bar's buttons from left to right (digits 1 to 6 move to them).
constexpr const char *kQuickButtons[6] = {"XPButton42", "XPButton45", "XPButton47",
                                          "XPButton43", "XPButton44", "XPButton46"};

bool NameInList(const char *list, const std::string &name) {
  if (name.empty()) return false;
  const char *p = list;
  while (*p) {
    const char *end = std::strchr(p, ',');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (name.size() == n && name.compare(0, n, p, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

// Main keyboard and number pad give the same digit: '5' and VK_NUMPAD0 + 5 both give 5. The -1 for
// other keys fails each digit test in OrderPanel and QuickBar.
int DigitOf(WORD key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return key - VK_NUMPAD0;
  return -1;
}

// The work for a single key press. Controls are looked up by name at each use, so a missing one
// shows up as a failed cast or null, and nothing is kept from one key to the next.
class KeyWork {
 public:
  KeyWork(ITradingPanelKeys &keys, HWND focus) : keys_(keys), focus_(focus) {}

  TControl *Find(const char *name) const { return FindNamedControl(keys_.Root(), name); }
  bool Inside(const char *name) const { return FocusInside(focus_, Find(name)); }
  // The focus is on the control (for a combo box: also in its edit line).
  bool Is(const char *name) const {
    TControl *c = Find(name);
    if (dynamic_cast<TCustomComboBox *>(c)) return FocusInside(focus_, c);
    HWND h = ExistingHandleOf(c);
    // The test of h matters: without it a null focus would match a control that has no window
    // handle yet.
    return h && h == focus_;
  }
  // The row of the focused control.
  const KeyRow &RowOf(const KeyRow *rows, size_t n, const KeyRow &other) const {
    // A names entry is split at its commas: "XPEdit6,XPEdit7" is tested as XPEdit6, then as
    // XPEdit7. The reference returned points into the constant tables or to the given fallback, so
    // it outlives this object.
    for (size_t i = 0; i < n; ++i) {
      const char *list = rows[i].names;
      const char *p = list;
      while (*p) {
        const char *end = std::strchr(p, ',');
        const std::string name = end ? std::string(p, end) : std::string(p);
        if (rows[i].inside ? Inside(name.c_str()) : Is(name.c_str())) return rows[i];
        if (!end) break;
        p = end + 1;
      }
    }
    return other;
  }
  void Focus(const char *name) const {
    auto *w = dynamic_cast<TWinControl *>(Find(name));
    // A missing control or one that cannot take the focus is passed over silently; Run still
    // reports the key as used, so it has no other effect.
    if (w && w->CanFocus()) w->SetFocus();
  }
  bool Enabled(const char *name) const {
    TControl *c = Find(name);
    // A control that is not found counts as disabled, which makes Run take the name after the '|'.
    return c && c->Enabled();
  }

  // Volume step on an edit and its up-down: the number in the edit (0 when it is not one)
  // plus or minus the increment, clamped to the up-down's range.
  void VolumeStep(const char *editName, const char *upDownName, int direction) const {
    auto *edit = dynamic_cast<TCustomEdit *>(Find(editName));
    auto *upDown = dynamic_cast<TUpDown *>(Find(upDownName));
    if (!edit || !upDown) return;
    const std::string text = edit->Text();
    char *end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Text with no leading number, the empty text included, counts as 0, while "12x" counts as 12.
    if (end == text.c_str()) value = 0;
    value += static_cast<long>(direction) * upDown->Increment();
    // The sum is clamped but not rounded to the increment: 250 with an increment of 100 steps up
    // to 350, and with a maximum of 300 it stops at 300.
    if (value > upDown->Max()) value = upDown->Max();
    if (value < upDown->Min()) value = upDown->Min();
    edit->SetText(std::to_string(value));
    // The up-down gets the clamped value too, so that it and the edit's text do not drift apart.
    upDown->SetPosition(static_cast<int>(value));
  }

  // Runs one action; true when the key was used.
  bool Run(const char *action, const char *priceEdit, const std::function<void(int)> &volume,
           const std::function<void(int)> &price, const KeyRow &row) const {
    const std::string a = action;
    if (a == "pass") return false;
    if (a == "stay") return true;
    // Looks up the Enter action of the same row, so that an arrow can share it without repeating
    // its target.
    if (a == "enter") return Run(row.enter, priceEdit, volume, price, row);
    if (a == "vol-" || a == "vol+") {
      volume(a == "vol+" ? 1 : -1);
      return true;
    }
    if (a == "price-" || a == "price+") {
      price(a == "price+" ? 1 : -1);
      return true;
    }
    if (a[0] == '=') {
      const size_t bar = a.find('|');
      if (bar == std::string::npos) {
        Focus(a.substr(1).c_str());
      } else {
        // The choice depends on the price edit the caller names, not on a test of the target. For
        // "=XPEdit2|ComboBox5" the bar is at index 8: substr(1, 7) gives XPEdit2 and substr(9)
        // gives ComboBox5.
        const bool disabled = !Enabled(priceEdit);
        Focus((disabled ? a.substr(bar + 1) : a.substr(1, bar - 1)).c_str());
      }
      return true;
    }
    return false;
  }

  bool ArrowOrEnter(const KeyRow &row, WORD key, const char *priceEdit, const std::function<void(int)> &volume,
                    const std::function<void(int)> &price) const {
    const char *action = nullptr;
    switch (key) {
      case VK_RETURN:
        action = row.enter;
        break;
      case VK_UP:
        action = row.up;
        break;
      case VK_DOWN:
        action = row.down;
        break;
      case VK_LEFT:
        action = row.left;
        break;
      case VK_RIGHT:
        action = row.right;
        break;
      default:
        return false;
    }
    return Run(action, priceEdit, volume, price, row);
  }

  // Selects item `index` of a box (when another is selected) and runs its change handler.
  void SelectItem(const char *boxName, int index) const {
    auto *box = dynamic_cast<TCustomComboBox *>(Find(boxName));
    // An item that is already selected is left alone, so its change handler does not run a second
    // time. An index past the end of the list is ignored, though the callers still treat the digit
    // as used.
    if (!box || box->ItemIndex() == index || index >= box->Items()->Count()) return;
    box->SetItemIndex(index);
    // The change handler is called directly after the index is set, so it sees the new selection.
    // A further box would need its own line here, or only its index would change.
    if (std::strcmp(boxName, "ComboBox5") == 0) keys_.ComboBox5Change(box);
    if (std::strcmp(boxName, "ComboBox1005") == 0) keys_.ComboBox1005Change(box);
    if (std::strcmp(boxName, "ComboBox1002") == 0) keys_.ComboBox1002Change(box);
  }

  bool OrderPanel(WORD key) const {
    // The panel that holds the focus decides which set of controls the steps work on: inside
    // Panel1012 those with four-digit numbers, otherwise XPEdit1, XPEdit2 and their up-downs.
    const bool simple = Inside("Panel1012");
    const char *priceEdit = simple ? "XPEdit1002" : "XPEdit2";
    auto volume = [&](int d) {
      if (simple) {
        VolumeStep("XPEdit1001", "UpDown1001", d);
      } else {
        VolumeStep("XPEdit1", "UpDown1", d);
      }
    };
    // Unlike the volume, the price is not computed here: only the direction, 1 or -1, is handed to
    // the panel's own handler.
    auto price = [&](int d) {
      if (simple) {
        keys_.XPUpDown1003ChangingEx(d);
      } else {
        keys_.XPUpDown3ChangingEx(d);
      }
    };
    const KeyRow &row = RowOf(kOrderPanelRows, std::size(kOrderPanelRows), kOrderPanelOther);
    // The four arrow codes are contiguous (left, up, right, down), so one range test covers them.
    // Enter and the arrows end here and do not reach the digit and sign keys below.
    if (key == VK_RETURN || (key >= VK_LEFT && key <= VK_DOWN)) return ArrowOrEnter(row, key, priceEdit, volume, price);

    const bool buttons = Inside("OwnerDrawPanel1");
    const bool keyboardOp = keys_.KeyboardOp();
    const int digit = DigitOf(key);
    // Digit 0 acts only with the focus inside OwnerDrawPanel1 and KeyboardOp on; otherwise no
    // later test matches it and it is returned unused, so an edit can still receive it.
    if (digit == 0 && buttons && keyboardOp) {
      keys_.OnOrderCancelAllClick(Find("XPButton38"));
      return true;
    }
    // On the boxes a digit stands for the item one below it: 1 selects index 0, and on
    // ComboBox1002 digits 2 and 3 select indexes 1 and 2. These tests come before the button
    // search further down, so the focused control decides first.
    if (digit == 1) {
      for (const char *box : {"ComboBox5", "ComboBox1005", "ComboBox1002"}) {
        if (Is(box)) {
          SelectItem(box, 0);
          return true;
        }
      }
      if (Is("XPButton1033")) {
        Focus("XPButton1032");
        return true;
      }
    }
    if (digit == 2 && Is("ComboBox1002")) {
      SelectItem("ComboBox1002", 1);
      return true;
    }
    if (digit == 3) {
      if (Is("ComboBox1002")) {
        SelectItem("ComboBox1002", 2);
        return true;
      }
      // A digit never selects "3.市价".
      if (Is("ComboBox5") || Is("ComboBox1005")) return true;
      if (Is("XPButton1032")) {
        Focus("XPButton1033");
        return true;
      }
    }
    if (digit >= 1 && digit <= 6 && buttons && keyboardOp) {
      auto *panel = dynamic_cast<TWinControl *>(Find("OwnerDrawPanel1"));
      for (int i = 0; panel && i < panel->ControlCount(); ++i) {
        TControl *button = panel->Controls(i);
        // The button is found by its Tag among the direct children of the panel, not by its name,
        // so a changed Tag changes its digit. Whichever button matches is passed to the one
        // handler as the sender; when none does, the key is returned unused.
        if (button && button->Tag() == digit && dynamic_cast<TButton *>(button)) {
          keys_.XPButton32Click(button);
          return true;
        }
      }
      return false;
    }
    if ((key == VK_ADD || key == VK_OEM_PLUS) && keyboardOp) {
      // Plus goes back and forth: from the buttons to ComboBox1, from elsewhere to XPButton39. The
      // shift state is not looked at.
      Focus(buttons ? "ComboBox1" : "XPButton39");
      return true;
    }
    if ((key == VK_DECIMAL || key == VK_OEM_PERIOD) && buttons && keyboardOp) {
      keys_.XPButton39Click(Find("XPButton39"));
      return true;
    }
    return false;
  }

  // Enter moves on only from XPEdit4; on XPEdit5 it is returned unused, for the caller to deal
  // with. Up and Down are used up anywhere on the page, even when the focus has nowhere to go, and
  // do not wrap around.
  bool LoginPage(WORD key) const {
    if (key == VK_RETURN && Is("XPEdit4")) {
      Focus("XPEdit5");
      return true;
    }
    if (key == VK_UP) {
      if (Is("XPEdit5")) Focus("XPEdit4");
      return true;
    }
    if (key == VK_DOWN) {
      if (Is("XPEdit4")) Focus("XPEdit5");
      return true;
    }
    return false;
  }

  bool QuickBar(WORD key) const {
    // Asked of the panel here, because the focus is in the quick bar and cannot tell which set of
    // order edits is in use.
    const bool simple = keys_.SimpleUI();
    auto volume = [&](int d) {
      const char *edit = simple ? "XPEdit1001" : "XPEdit1";
      // The order panel's edit is the one that is stepped, and its text is then copied to the bar.
      // With 200 there and an increment of 100, Up makes it 300 and XPEdit12 shows 300 as well,
      // whatever it held before.
      VolumeStep(edit, simple ? "UpDown1001" : "UpDown1", d);
      auto *from = dynamic_cast<TCustomEdit *>(Find(edit));
      auto *to = dynamic_cast<TCustomEdit *>(Find("XPEdit12"));
      if (!from || !to) return;
      to->SetText(from->Text());
      if (auto *upDown = dynamic_cast<TUpDown *>(Find("XPUpDown1")))
        upDown->SetPosition(std::atoi(from->Text().c_str()));
    };
    auto price = [&](int d) {
      if (simple) {
        keys_.XPUpDown1003ChangingEx(d);
      } else {
        keys_.XPUpDown3ChangingEx(d);
      }
      // Copied only after the handler has run, so that the bar shows the price the handler left in
      // the edit; copying earlier would show the one before the step.
      auto *from = dynamic_cast<TCustomEdit *>(Find(simple ? "XPEdit1002" : "XPEdit2"));
      auto *to = dynamic_cast<TCustomEdit *>(Find("XPPriceEdit2"));
      if (from && to) to->SetText(from->Text());
    };
    const KeyRow &row = RowOf(kQuickBarRows, std::size(kQuickBarRows), kQuickBarOther);
    if (key == VK_RETURN || (key >= VK_LEFT && key <= VK_DOWN))
      return ArrowOrEnter(row, key, "XPPriceEdit2", volume, price);
    const int digit = DigitOf(key);
    if (digit >= 1 && digit <= 6) {
      // Digits move the focus only when it is already on one of the six buttons, so that they can
      // still be typed in the bar's edits. Digit 4 takes index 3, XPButton43; the button gets the
      // focus but is not clicked.
      for (const char *b : kQuickButtons) {
        if (Is(b)) {
          Focus(kQuickButtons[digit - 1]);
          return true;
        }
      }
    }
    return false;
  }

 private:
  ITradingPanelKeys &keys_;
  // The focus as it was when the key came; it is not read again after Focus has moved it, so the
  // tests for one key all refer to the same control.
  HWND focus_;
};

}  // namespace

// The area in which the function keys belong to the panel: Panel7 if there is one, else the root
// itself unless it is a form. The result can be null, so callers must allow for that.
TControl *TradingPanelArea(ITradingPanelKeys &keys) {
  TWinControl *root = keys.Root();
  if (TControl *panel = FindNamedControl(root, "Panel7")) return panel;
  // A form as the root holds the views and bars of the whole window too: without its
  // Panel7 there is no panel area in it.
  return dynamic_cast<TCustomForm *>(root) ? nullptr : root;
}

bool TradingPageKey(ITradingPanelKeys &keys, HWND focus, WORD key) {
  if (key < VK_F1 || key > VK_F9) return false;
  // Only inside the panel itself: with the focus on a chart or the quote board of the same
  // frame the function keys stay the hot-key commands.
  if (!FocusInside(focus, TradingPanelArea(keys)) || keys.PageState() < 12) return false;
  auto *tree = dynamic_cast<TCustomTreeView *>(FindNamedControl(keys.Root(), "XPTreeView1"));
  if (!tree) return false;
  // F1 takes node 0 and F9 node 8. Without such a node the key is returned unused.
  TTreeNode *node = tree->Items()->Item(key - VK_F1);
  if (!node) return false;
  if (tree->Selected() != node) {
    // The handler can refuse the change; the key then counts as used although the selection stays.
    // For a node that is already selected neither handler runs.
    if (!keys.XPTreeView1Changing(node)) return true;
    tree->SetSelected(node);
    // Called after the selection is set, so the handler finds the new node selected.
    keys.XPTreeView1Change(node);
  }
  return true;
}

// The first panel that contains the focus decides alone: its answer is returned and the other
// panels are not tried. False means that the key was not used and is still the caller's to handle.
bool OrderEntryKey(ITradingPanelKeys &keys, HWND focus, WORD key) {
  KeyWork work(keys, focus);
  if (work.Inside("Panel12") || work.Inside("Panel1012")) return work.OrderPanel(key);
  if (work.Inside("Panel11")) return work.LoginPage(key);
  if (work.Inside("PanelQuickDeal")) return work.QuickBar(key);
  return false;
}
