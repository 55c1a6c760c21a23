// Menus: a form's menu bar chosen by caption path (the top item's OnClick before its
// popup), by command id, by F10 and the arrows, by Alt+letter; items changed at run time;
// key text after a tab or blanks; short cuts; radio items by group; popup menus on the
// right button after OnContextPopup and OnPopup.
#include <functional>

#include "forms/tests/FocusBox.h"
#include "forms/tests/FormsTestSupport.h"

namespace {

struct MenuForm {
  TForm *form;
  TMainMenu *menu;
  TMenuItem *edit;
  TMenuItem *copy;
  TMenuItem *paste;
  TMenuItem *view;
  TFocusBox *box;
};

TMenuItem *Item(TComponent *owner, TMenuItem *parent, const char *name, const char *caption) {
  auto *item = new TMenuItem(owner);
  item->SetName(name);
  item->Caption = caption;
  parent->Add(item);
  return item;
}

MenuForm MakeMenuForm() {
  MenuForm m;
  m.form = NewForm<TForm>(Application);
  m.form->SetName("MenuForm");
  m.form->SetBounds(100, 100, 400, 300);
  m.menu = new TMainMenu(m.form);
  m.menu->SetName("MainMenu1");
  TMenuItem *file = Item(m.form, m.menu->Items(), "N1", "文件(&F)");
  Item(m.form, file, "N2", "退出(&X)");
  m.edit = Item(m.form, m.menu->Items(), "N3", "编辑(&E)");
  m.copy = Item(m.form, m.edit, "N4", "复制(&C)\tCtrl+C");
  Item(m.form, m.edit, "N5", "-");
  m.paste = Item(m.form, m.edit, "N6", "粘贴(&P)     Ctrl+V");
  m.view = Item(m.form, m.menu->Items(), "N7", "查看(&V)");
  m.form->SetMenu(m.menu);
  m.box = new TFocusBox(m.form);
  m.box->SetParent(m.form);
  return m;
}

using Menus = FormsTest;

TEST_F(Menus, MenuBarByCaptionPathRunsTheTopItemFirst) {
  MenuForm m = MakeMenuForm();
  m.form->Show();
  driver_.Pump();
  EXPECT_EQ(m.form->MenuBarHeight(), GetSystemMetrics(SM_CYMENU));
  std::vector<std::string> events;
  m.edit->OnClick = [&](TObject *) {
    events.push_back("edit");
    m.paste->Enabled = !m.paste->Enabled;  // items change when the menu opens
  };
  m.copy->OnClick = [&](TObject *) { events.push_back("copy"); };
  m.paste->OnClick = [&](TObject *) { events.push_back("paste"); };
  ASSERT_TRUE(driver_.ChooseMenu(m.form, "编辑/复制"));
  EXPECT_EQ(events, (std::vector<std::string>{"edit", "copy"}));
  const auto shown = platform::PopupMenuScript::Shown();
  ASSERT_FALSE(shown.empty());
  ASSERT_EQ(shown.back().items.size(), 3u);
  EXPECT_EQ(shown.back().items[0].text, "复制(&C)\tCtrl+C");
  EXPECT_TRUE(shown.back().items[1].type & MFT_SEPARATOR);
  // "粘贴" is found by its caption without the key text after the blanks. The top item's
  // handler enables it (it disabled it the first time) before the popup reads the tree.
  events.clear();
  ASSERT_TRUE(driver_.ChooseMenu(m.form, "编辑/粘贴"));
  EXPECT_EQ(events, (std::vector<std::string>{"edit", "paste"}));
  events.clear();
  EXPECT_TRUE(driver_.ChooseMenu(m.form, "编辑/粘贴"));  // disabled now: nothing runs
  EXPECT_EQ(events, (std::vector<std::string>{"edit"}));
  // An item added at run time is there the next time.
  auto *all = Item(m.form, m.edit, "N8", "全选(&A)");
  bool chosen = false;
  all->OnClick = [&](TObject *) { chosen = true; };
  EXPECT_TRUE(driver_.ChooseMenu(m.form, "编辑/全选"));
  EXPECT_TRUE(chosen);
  EXPECT_FALSE(driver_.ChooseMenu(m.form, "编辑/没有"));
  // A command by its id.
  events.clear();
  EXPECT_TRUE(driver_.ChooseMenu(m.form, m.copy->Command()));
  EXPECT_EQ(events, (std::vector<std::string>{"copy"}));
  driver_.SavePng(m.form, "forms_menu_bar.png");
  delete m.form;
}

TEST_F(Menus, F10ArrowsAndAltLetterOpenTheBarFromTheKeyboard) {
  MenuForm m = MakeMenuForm();
  m.form->Show();
  driver_.Pump();
  m.box->SetFocus();
  int viewClicks = 0, editClicks = 0;
  m.view->OnClick = [&](TObject *) { ++viewClicks; };
  m.edit->OnClick = [&](TObject *) { ++editClicks; };
  WORD boxKey = 0;
  m.box->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { boxKey = key; };
  driver_.PressKey("F10");
  EXPECT_EQ(m.form->MenuBarHotItem(), 0);
  driver_.PressKey("Right");
  driver_.PressKey("Right");
  EXPECT_EQ(m.form->MenuBarHotItem(), 2);
  EXPECT_EQ(boxKey, 0);  // the bar has the keys
  driver_.PressKey("Enter");
  EXPECT_EQ(viewClicks, 1);
  EXPECT_EQ(m.form->MenuBarHotItem(), -1);
  driver_.PressKey("Right");
  EXPECT_EQ(boxKey, VK_RIGHT);  // back with the control
  driver_.PressKey("F10");
  driver_.PressKey("Esc");
  EXPECT_EQ(m.form->MenuBarHotItem(), -1);
  driver_.PressKey("Alt+E");
  EXPECT_EQ(editClicks, 1);
  // A lone Alt enters the bar too.
  driver_.PressKey(VK_MENU);
  EXPECT_EQ(m.form->MenuBarHotItem(), 0);
  driver_.PressKey("Esc");
  delete m.form;
}

// A form without a menu bar of its own: Alt pressed and released alone in a control of a
// form inside it reaches the top-level window as WM_SYSCOMMAND SC_KEYMENU, as Windows'
// default handling sends it; Alt with another key or a click between, or Alt whose window
// was left meanwhile, sends nothing. A nested form's lone Alt opens the bar of a top-level
// form that has one.
TEST_F(Menus, ALoneAltTellsTheTopLevelWindowSCKeyMenu) {
  class TKeyMenuForm : public TForm {
   public:
    using TForm::TForm;
    int keyMenus = 0;
    void WndProc(TMessage &m) override {
      if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_KEYMENU && m.LParam == 0) ++keyMenus;
      TForm::WndProc(m);
    }
  };
  auto *frame = NewForm<TKeyMenuForm>(Application);
  frame->SetBounds(100, 100, 400, 300);
  auto *inner = NewForm<TForm>(frame);
  inner->SetParent(frame);
  inner->SetBounds(0, 0, 300, 200);
  inner->Show();
  auto *box = new TFocusBox(inner);
  box->SetParent(inner);
  frame->Show();
  driver_.Pump();
  box->SetFocus();
  auto *other = NewForm<TForm>(Application);
  other->SetBounds(600, 100, 200, 100);
  const struct {
    const char *what;
    std::function<void()> keys;
    int expected;
  } cases[] = {
      {"Alt alone", [&] { driver_.PressKey(VK_MENU); }, 1},
      {"Alt+X", [&] { driver_.PressKey('X', ssAlt); }, 0},
      {"Alt with a click between",
       [&] {
         driver_.KeyDown(VK_MENU);
         driver_.Click(box);
         driver_.KeyUp(VK_MENU);
         driver_.Pump();
       },
       0},
      {"Alt whose form was left before its release",
       [&] {
         driver_.KeyDown(VK_MENU);
         driver_.Pump();
         other->Show();
         driver_.Pump();
         other->Hide();
         frame->SetFocus();
         box->SetFocus();
         driver_.KeyUp(VK_MENU);
         driver_.Pump();
       },
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    frame->keyMenus = 0;
    c.keys();
    EXPECT_EQ(frame->keyMenus, c.expected);
  }
  delete other;
  delete frame;

  // Inside a form with a menu bar the nested form's lone Alt lights the bar's first title.
  MenuForm m = MakeMenuForm();
  auto *nested = NewForm<TForm>(m.form);
  nested->SetParent(m.form);
  nested->SetBounds(0, 0, 200, 100);
  nested->Show();
  auto *nestedBox = new TFocusBox(nested);
  nestedBox->SetParent(nested);
  m.form->Show();
  driver_.Pump();
  nestedBox->SetFocus();
  driver_.PressKey(VK_MENU);
  EXPECT_EQ(m.form->MenuBarHotItem(), 0);
  driver_.PressKey("Esc");
  EXPECT_EQ(m.form->MenuBarHotItem(), -1);
  delete m.form;
}

TEST_F(Menus, ShortCutsRadioGroupsAndAutoCheck) {
  MenuForm m = MakeMenuForm();
  m.form->Show();
  m.box->SetFocus();
  driver_.Pump();
  int copies = 0;
  m.copy->ShortCut = TextToShortCut("Ctrl+C");
  m.copy->OnClick = [&](TObject *) { ++copies; };
  EXPECT_EQ(ShortCutToText(m.copy->ShortCut), "Ctrl+C");
  driver_.PressKey("Ctrl+C");
  EXPECT_EQ(copies, 1);
  m.copy->Enabled = false;
  driver_.PressKey("Ctrl+C");
  EXPECT_EQ(copies, 1);
  // Radio items of one group under one parent.
  TMenuItem *a = Item(m.form, m.view, "Ra", "日线");
  TMenuItem *b = Item(m.form, m.view, "Rb", "周线");
  TMenuItem *c = Item(m.form, m.view, "Rc", "其它");
  for (TMenuItem *r : {a, b}) {
    r->RadioItem = true;
    r->GroupIndex = 1;
    r->AutoCheck = true;
  }
  c->RadioItem = true;
  c->GroupIndex = 2;
  c->Checked = true;
  a->SetChecked(true);
  EXPECT_TRUE(a->Checked);
  ASSERT_TRUE(driver_.ChooseMenu(m.form, "查看/周线"));
  EXPECT_TRUE(b->Checked);
  EXPECT_FALSE(a->Checked);
  EXPECT_TRUE(c->Checked);  // another group
  const auto shown = platform::PopupMenuScript::Shown().back();
  EXPECT_TRUE(shown.items[0].type & MFT_RADIOCHECK);
  delete m.form;
}

TEST_F(Menus, PopupMenuOnTheRightButtonAfterContextPopupAndOnPopup) {
  MenuForm m = MakeMenuForm();
  auto *popup = new TPopupMenu(m.form);
  TMenuItem *undo = Item(m.form, popup->Items(), "P1", "撤销(&U)");
  Item(m.form, popup->Items(), "P2", "-");
  TMenuItem *cut = Item(m.form, popup->Items(), "P3", "剪切(&T)");
  m.box->SetPopupMenu(popup);
  m.form->Show();
  driver_.Pump();
  std::vector<std::string> events;
  bool handled = false;
  POINT at{-5, -5};
  m.box->OnContextPopup = [&](TObject *, POINT p, bool &h) {
    events.push_back("context");
    at = p;
    h = handled;
  };
  popup->OnPopup = [&](TObject *) {
    events.push_back("popup");
    undo->Enabled = false;
  };
  cut->OnClick = [&](TObject *) { events.push_back("cut"); };
  undo->OnClick = [&](TObject *) { events.push_back("undo"); };
  driver_.AnswerPopupMenu("剪切");
  driver_.RightClick(m.box, POINT{5, 6});
  EXPECT_EQ(events, (std::vector<std::string>{"context", "popup", "cut"}));
  EXPECT_EQ(at.x, 5);
  EXPECT_EQ(at.y, 6);
  EXPECT_EQ(popup->PopupComponent(), m.box);
  events.clear();
  driver_.AnswerPopupMenu("撤销");  // disabled by OnPopup: nothing is chosen
  driver_.RightClick(m.box);
  EXPECT_EQ(events, (std::vector<std::string>{"context", "popup"}));
  events.clear();
  handled = true;
  const size_t before = platform::PopupMenuScript::Shown().size();
  driver_.RightClick(m.box);
  EXPECT_EQ(events, (std::vector<std::string>{"context"}));
  EXPECT_EQ(platform::PopupMenuScript::Shown().size(), before);
  platform::PopupMenuScript::Clear();
  delete m.form;
}

TEST_F(Menus, ShortCutTextsRoundTrip) {
  struct Case {
    const char *text;
    WORD key;
    TShiftState shift;
  } cases[] = {{"Ctrl+C", 'C', ssCtrl},         {"Shift+Tab", VK_TAB, ssShift},     {"Alt+F12", VK_F12, ssAlt},
               {"Del", VK_DELETE, 0},           {"Ctrl+Shift+S", 'S', ssCtrl | ssShift}, {"Enter", VK_RETURN, 0},
               {"F10", VK_F10, 0},              {"Esc", VK_ESCAPE, 0}};
  for (const Case &c : cases) {
    const TShortCut sc = TextToShortCut(c.text);
    WORD key = 0;
    TShiftState shift = 0;
    ShortCutToKey(sc, key, shift);
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(shift, c.shift) << c.text;
    EXPECT_EQ(TextToShortCut(ShortCutToText(sc)), sc) << c.text;
  }
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut("Hyper+C"), 0);
  EXPECT_EQ(TextToShortCut(""), 0);
}

}  // namespace
