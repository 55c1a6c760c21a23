// On a screen that shows pictures the library shows message boxes as small modal forms and
// popup menus as drawn popup windows; headless, scripts answer as before. Texts drawn into
// a bitmap and copied to a window are found in the window where they landed.
#include "forms/tests/FormsTestSupport.h"

namespace {

// A test screen that wants pictures (as a real screen does) and counts them.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND, const platform::Surface &) override { ++frames; }
  int frames = 0;
};

class ScreenHandlers : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    auto screen = std::make_unique<PicturesScreen>();
    screen_ = screen.get();
    platform::SetScreenBackend(std::move(screen));
  }
  void TearDown() override {
    platform::SetScreenBackend(nullptr);
    FormsTest::TearDown();
  }
  // A shown form to own the popup menus of a test.
  TForm *MenuOwner() {
    auto *f = NewForm<TForm>(Application);
    f->SetBounds(50, 50, 300, 200);
    f->Show();
    driver_.Pump();
    return f;
  }
  // An item of that caption appended to a menu item, owned by the form.
  static TMenuItem *AddItem(TForm *owner, TMenuItem *parent, const char *caption) {
    auto *item = new TMenuItem(owner);
    item->Caption = caption;
    parent->Add(item);
    return item;
  }
  PicturesScreen *screen_ = nullptr;
};

// A modal form, and a message box over it, come up in front of the program's own
// stay-on-top windows (a form under one could be neither seen nor clicked while every
// window behind it is disabled) and take the keys; once closed, the form is not on top
// any more. With no stay-on-top window up, a modal form stays in the normal band.
TEST_F(ScreenHandlers, AModalFormAndItsBoxComeUpInFrontOfTheStayOnTopWindows) {
  auto *owner = NewForm<TForm>(Application);
  owner->SetBounds(0, 0, 700, 500);
  owner->Show();
  auto *onTop = NewForm<TForm>(Application);
  onTop->SetCaption("预警系统");
  onTop->SetFormStyle(fsStayOnTop);
  onTop->SetBounds(100, 100, 500, 300);
  onTop->Show();
  driver_.Pump();
  const POINT inBoth{300, 220};
  for (const bool stayOnTopShown : {true, false}) {
    SCOPED_TRACE(stayOnTopShown ? "a stay-on-top window up" : "none up");
    onTop->SetVisible(stayOnTopShown);
    driver_.Pump();
    auto *dlg = NewForm<TForm>(Application);
    dlg->SetCaption("预警条件");
    dlg->SetBorderStyle(bsDialog);
    dlg->SetBounds(200, 150, 240, 160);
    auto *edit = new TEdit(dlg);
    edit->SetParent(dlg);
    edit->SetName("Price");
    edit->SetBounds(10, 10, 100, 22);
    HWND front = nullptr, boxFront = nullptr;
    bool dialogOnTop = false;
    std::string typed;
    driver_.AnswerNextModal([&] {
      front = GetAncestor(WindowFromPoint(inBoth), GA_ROOT);
      dialogOnTop = (GetWindowLong(dlg->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      driver_.TypeText("3650");
      typed = edit->Text();
      driver_.AnswerNextModal([&] {
        TCustomForm *box = driver_.ActiveForm();
        if (box) {
          RECT r;
          GetWindowRect(box->Handle(), &r);
          boxFront = GetAncestor(WindowFromPoint(POINT{(r.left + r.right) / 2, r.top + 5}), GA_ROOT);
          EXPECT_NE(boxFront, dlg->Handle());
          EXPECT_EQ(boxFront, box->Handle());
        }
        driver_.PressKey("Enter");
      });
      MessageBox(dlg->Handle(), "价格不能为空。", "错误", MB_OK | MB_ICONERROR);
      dlg->SetModalResult(mrOk);
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(front, dlg->Handle()) << "the dialog came up behind";
    EXPECT_NE(boxFront, nullptr) << "no box in front";
    EXPECT_EQ(dialogOnTop, stayOnTopShown);
    EXPECT_EQ(typed, "3650") << "the keys did not reach the dialog";
    EXPECT_EQ(GetWindowLong(dlg->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "still on top after closing";
    EXPECT_EQ(dlg->FormStyle(), fsNormal);
    delete dlg;
  }
  delete onTop;
  delete owner;
}

TEST_F(ScreenHandlers, AMessageBoxIsAModalFormAnsweredByClickingItsButton) {
  auto *owner = NewForm<TForm>(Application);
  owner->SetCaption("主窗口");
  owner->SetBounds(100, 100, 500, 400);
  owner->Show();
  driver_.Pump();
  bool ownerDisabled = false;
  driver_.AnswerNextModal([&] {
    TCustomForm *box = driver_.ActiveForm();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Caption(), "确认");
    ownerDisabled = !IsWindowEnabled(owner->Handle());
    EXPECT_TRUE(driver_.FindText(box, "对默认页面所作的修改不会被保存，是否另存当前页面？").has_value());
    driver_.SavePng(box, "forms_message_box.png");
    driver_.Click(driver_.FindByCaption("否(&N)", box));
  });
  const int r = MessageBox(owner->Handle(), "对默认页面所作的修改不会被保存，是否另存当前页面？", "确认",
                           MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3);
  EXPECT_EQ(r, IDNO);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].result, IDNO);
  EXPECT_GT(screen_->frames, 0);
  // Enter presses the MB_DEFBUTTONn button, Esc the cancel one.
  driver_.AnswerNextModal([&] { driver_.PressKey("Enter"); });
  EXPECT_EQ(MessageBox(owner->Handle(), "继续？", "提示", MB_YESNO | MB_DEFBUTTON2), IDNO);
  driver_.AnswerNextModal([&] { driver_.PressKey("Esc"); });
  EXPECT_EQ(MessageBox(owner->Handle(), "继续？", "提示", MB_OKCANCEL), IDCANCEL);
  // A scripted answer still wins.
  driver_.AnswerNextMessageBox(IDYES);
  EXPECT_EQ(MessageBox(owner->Handle(), "继续？", "提示", MB_YESNO), IDYES);
  delete owner;
}

TEST_F(ScreenHandlers, APopupMenuIsADrawnWindowForMouseAndKeys) {
  TForm *f = MenuOwner();
  auto *menu = new TPopupMenu(f);
  auto add = [f](TMenuItem *parent, const char *caption) { return AddItem(f, parent, caption); };
  TMenuItem *open = add(menu->Items(), "打开(&O)\tCtrl+O");
  TMenuItem *period = add(menu->Items(), "周期(&P)");
  TMenuItem *day = add(period, "日线");
  TMenuItem *week = add(period, "周线");
  add(menu->Items(), "-");
  TMenuItem *gone = add(menu->Items(), "删除(&D)");
  gone->Enabled = false;
  week->Checked = true;
  std::vector<std::string> clicks;
  for (TMenuItem *i : {open, day, week, gone}) i->OnClick = [&clicks, i](TObject *) { clicks.push_back(i->Caption); };
  // Keys: down to the submenu, into it, down, Enter.
  driver_.AnswerNextModal([&] {
    driver_.PressKey("Down");
    driver_.PressKey("Down");
    driver_.PressKey("Right");
    driver_.PressKey("Down");
    driver_.SavePng(f, "forms_popup_owner.png");
    driver_.PressKey("Enter");
  });
  menu->Popup(120, 100);
  EXPECT_EQ(clicks, (std::vector<std::string>{"周线"}));
  // The mouse: a disabled item chooses nothing, the first item is chosen.
  clicks.clear();
  driver_.AnswerNextModal([&] {
    HWND popup = WindowFromPoint(POINT{130, 110});
    ASSERT_NE(popup, nullptr);
    TWinControl *window = FindControl(popup);
    ASSERT_NE(window, nullptr);
    platform::Surface picture = driver_.Picture(window);
    platform::SaveSurfacePng(picture, "forms_popup_menu.png");
    EXPECT_TRUE(driver_.FindText(window, "打开(O)").has_value());
    EXPECT_TRUE(driver_.FindText(window, "Ctrl+O").has_value());
    const RECT r = window->BoundsRect();
    driver_.MouseAt(WM_LBUTTONDOWN, POINT{r.left + 30, r.bottom - 8});  // 删除, disabled
    driver_.MouseAt(WM_LBUTTONUP, POINT{r.left + 30, r.bottom - 8});
    driver_.MouseAt(WM_LBUTTONDOWN, POINT{r.left + 30, r.top + 8});
    driver_.MouseAt(WM_LBUTTONUP, POINT{r.left + 30, r.top + 8});
  });
  menu->Popup(120, 100);
  EXPECT_EQ(clicks, (std::vector<std::string>{"打开(&O)\tCtrl+O"}));
  // Esc and a click outside choose nothing.
  clicks.clear();
  driver_.AnswerNextModal([&] { driver_.PressKey("Esc"); });
  menu->Popup(120, 100);
  driver_.AnswerNextModal([&] { driver_.MouseAt(WM_LBUTTONDOWN, POINT{60, 60}); });
  menu->Popup(120, 100);
  EXPECT_TRUE(clicks.empty());
  driver_.Pump();
  delete f;
}

// With the mouse a submenu opens beside its item when the pointer comes onto the item and
// when the item is clicked, at every level: the first item of a submenu just opened too.
TEST_F(ScreenHandlers, AClickOnAnItemWithASubmenuOpensItAsThePointerOnItDoes) {
  TForm *f = MenuOwner();
  auto *menu = new TPopupMenu(f);
  auto add = [f](TMenuItem *parent, const char *caption) { return AddItem(f, parent, caption); };
  TMenuItem *indicators = add(menu->Items(), "选择指标(&I)");
  add(menu->Items(), "指标参数(&P)");
  TMenuItem *trend = add(indicators, "趋势指标");
  TMenuItem *other = add(indicators, "其他指标");
  std::vector<std::string> clicks;
  for (TMenuItem *leaf : {add(trend, "MA"), add(trend, "EXPMA"), add(other, "KDJ")})
    leaf->OnClick = [&clicks, leaf](TObject *) { clicks.push_back(leaf->Caption); };
  // The middle of an item's text in the popup window at a screen point.
  auto itemAt = [&](POINT inWindow, const char *text) {
    HWND popup = WindowFromPoint(inWindow);
    TWinControl *window = popup ? FindControl(popup) : nullptr;
    EXPECT_NE(window, nullptr) << text;
    if (!window) return POINT{-1, -1};
    const auto t = driver_.FindText(window, text);
    EXPECT_TRUE(t.has_value()) << text;
    if (!t) return POINT{-1, -1};
    const RECT r = window->BoundsRect();
    return POINT{r.left + (t->rect.left + t->rect.right) / 2, r.top + (t->rect.top + t->rect.bottom) / 2};
  };
  // The window beside the one whose item is at p (a submenu opened from it).
  auto beside = [&](POINT p) {
    HWND popup = WindowFromPoint(p);
    RECT r{};
    GetWindowRect(popup, &r);
    return POINT{r.right + 20, p.y + 4};
  };
  const struct {
    bool click;          // the items clicked (else the pointer only comes onto them)
    const char *second;  // the item of the first submenu
    const char *leaf;
  } cases[] = {{false, "趋势指标", "MA"}, {true, "趋势指标", "EXPMA"}, {false, "其他指标", "KDJ"}, {true, "其他指标", "KDJ"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.click ? "click " : "point ") + c.second);
    clicks.clear();
    driver_.AnswerNextModal([&] {
      auto reach = [&](POINT p) {
        driver_.MouseAt(WM_MOUSEMOVE, p);
        if (!c.click) return;
        driver_.MouseAt(WM_LBUTTONDOWN, p);
        driver_.MouseAt(WM_LBUTTONUP, p);
      };
      const POINT first = itemAt(POINT{130, 110}, "选择指标(I)");
      reach(first);
      const POINT second = itemAt(beside(first), c.second);
      reach(second);
      const POINT leaf = itemAt(beside(second), c.leaf);
      if (leaf.x < 0) {
        driver_.PressKey("Esc");
        driver_.PressKey("Esc");
        driver_.PressKey("Esc");
        return;
      }
      driver_.MouseAt(WM_MOUSEMOVE, leaf);
      driver_.MouseAt(WM_LBUTTONDOWN, leaf);
      driver_.MouseAt(WM_LBUTTONUP, leaf);
    });
    menu->Popup(120, 100);
    EXPECT_EQ(clicks, (std::vector<std::string>{c.leaf}));
  }
  driver_.Pump();
  delete f;
}

// A mnemonic that one item has chooses it; one that several share moves the highlight from
// one to the next and chooses nothing until Enter.
TEST_F(ScreenHandlers, AMnemonicSharedByItemsOnlyMovesTheHighlight) {
  TForm *f = MenuOwner();
  auto *menu = new TPopupMenu(f);
  std::vector<std::string> clicks;
  for (const char *caption : {"预警开关(&O)", "周期设置(&Y)", "选项(&O)"}) {
    TMenuItem *item = AddItem(f, menu->Items(), caption);
    item->OnClick = [&clicks, item](TObject *) { clicks.push_back(item->Caption); };
  }
  struct Case {
    std::vector<const char *> keys;
    std::vector<std::string> chosen;
  };
  for (const Case &c : {Case{{"Y"}, {"周期设置(&Y)"}},
                        Case{{"O", "Esc"}, {}},
                        Case{{"O", "Enter"}, {"预警开关(&O)"}},
                        Case{{"O", "O", "Enter"}, {"选项(&O)"}},
                        Case{{"O", "O", "O", "Enter"}, {"预警开关(&O)"}}}) {
    clicks.clear();
    driver_.AnswerNextModal([&] {
      for (const char *key : c.keys) driver_.PressKey(key);
    });
    menu->Popup(120, 100);
    EXPECT_EQ(clicks, c.chosen) << c.keys.size() << " keys";
  }
  driver_.Pump();
  delete f;
}

// A checked item reads as text on the menu's ground with its mark beside it, both while
// the pointer is elsewhere and while it highlights the item.
TEST_F(ScreenHandlers, ACheckedMenuItemShowsItsTextAndMarkInBothStates) {
  TForm *f = MenuOwner();
  auto *menu = new TPopupMenu(f);
  for (const char *caption : {"日线", "周线", "月线"})
    AddItem(f, menu->Items(), caption)->Checked = std::string(caption) == "周线";
  struct Look {
    const char *state;
    int downs;  // Down presses before the picture: 0 none hot, 2 the checked item hot
    TColor ground, ink;
  };
  const Look looks[] = {{"plain", 0, clMenu, clMenuText}, {"hot", 2, clHighlight, clHighlightText}};
  for (const Look &look : looks) {
    SCOPED_TRACE(look.state);
    driver_.AnswerNextModal([&] {
      for (int i = 0; i < look.downs; ++i) driver_.PressKey("Down");
      HWND popup = WindowFromPoint(POINT{130, 110});
      ASSERT_NE(popup, nullptr);
      TWinControl *window = FindControl(popup);
      ASSERT_NE(window, nullptr);
      driver_.Pump();
      platform::SaveSurfacePng(driver_.Picture(window), (std::string("forms_popup_checked_") + look.state + ".png").c_str());
      const auto text = driver_.FindText(window, "周线");
      ASSERT_TRUE(text.has_value());
      const RECT &box = text->rect;
      int ground = 0, ink = 0, other = 0;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
          const TColor c = driver_.PixelAt(window, POINT{x, y});
          if (c == ColorToRGB(look.ground)) ++ground;
          else if (c == ColorToRGB(look.ink)) ++ink;
          else ++other;
        }
      const int all = (box.right - box.left) * (box.bottom - box.top);
      // The item's ground between the strokes of its text (not a block of one colour).
      EXPECT_GT(ground, all / 5) << ink << " ink, " << other << " other of " << all;
      EXPECT_GT(ink + other, all / 5);
      // The mark: ink left of the text, on the item's row.
      int mark = 0;
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = 0; x < box.left; ++x) mark += driver_.PixelAt(window, POINT{x, y}) == ColorToRGB(look.ink);
      EXPECT_GT(mark, 4);
      EXPECT_LT(mark, (box.bottom - box.top) * box.left / 2);
      driver_.PressKey("Esc");
    });
    menu->Popup(120, 100);
  }
  driver_.Pump();
  delete f;
}

// Paints its caption into a bitmap first and copies the bitmap to the window.
class TBufferedCaption : public TCustomControl {
 public:
  explicit TBufferedCaption(TComponent *owner) : TCustomControl(owner) {}

 protected:
  void Paint() override {
    TBitmap buffer;
    buffer.SetSize(Width(), Height());
    TCanvas *c = buffer.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(RECT{0, 0, Width(), Height()});
    c->Font()->SetName("黑体");
    c->Font()->SetHeight(-16);
    c->Font()->SetColor(clMaroon);
    c->TextOut(5, 3, Caption());
    Canvas()->Draw(0, 0, &buffer);
  }
};

TEST_F(ScreenHandlers, ADoubleBufferedCaptionIsFoundByDrawnTextsInPlace) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(10, 10, 300, 200);
  auto *panel = new TPanel(f);
  panel->SetParent(f);
  panel->SetBounds(20, 30, 250, 150);
  auto *cap = new TBufferedCaption(f);
  cap->SetParent(panel);
  cap->SetBounds(10, 40, 200, 30);
  cap->SetCaption("买入开仓");
  f->Show();
  driver_.Pump();
  auto t = driver_.FindText(f, "买入开仓");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->rect.left, 20 + 10 + 5);  // panel, control, and the place in the bitmap
  EXPECT_EQ(t->rect.top, 30 + 40 + 3);
  EXPECT_EQ(t->face, "黑体");
  EXPECT_EQ(t->height, -16);
  EXPECT_EQ(t->color, RGB(128, 0, 0));
  // A new caption paints over the old one: only the new one is found.
  cap->SetCaption("卖出平仓");
  cap->Invalidate();
  driver_.Pump();
  EXPECT_FALSE(driver_.FindText(f, "买入开仓").has_value());
  EXPECT_TRUE(driver_.FindText(f, "卖出平仓").has_value());
  delete f;
}

}  // namespace

namespace {

// A message box and a popup menu count among the modal loops running, as forms do.
TEST_F(ScreenHandlers, MessageBoxesAndPopupMenusCountAsModalLoops) {
  auto *owner = NewForm<TForm>(Application);
  owner->SetBounds(100, 100, 500, 400);
  owner->Show();
  driver_.Pump();
  int inBox = -1, inMenu = -1;
  driver_.AnswerNextModal([&] {
    inBox = Application->ModalLevel();
    driver_.PressKey("Esc");
  });
  EXPECT_EQ(MessageBox(owner->Handle(), "继续？", "提示", MB_OKCANCEL), IDCANCEL);
  auto *menu = new TPopupMenu(owner);
  auto *item = new TMenuItem(owner);
  item->Caption = "打开";
  menu->Items()->Add(item);
  driver_.AnswerNextModal([&] {
    inMenu = Application->ModalLevel();
    driver_.PressKey("Esc");
  });
  menu->Popup(150, 150);
  EXPECT_EQ(inBox, 1);
  EXPECT_EQ(inMenu, 1);
  EXPECT_EQ(Application->ModalLevel(), 0);
  delete owner;
}

TEST_F(ScreenHandlers, AKeyInAMessageBoxIsTheBoxsNotTheApplicationHooks) {
  auto *owner = NewForm<TForm>(Application);
  owner->SetBounds(100, 100, 500, 400);
  owner->Show();
  driver_.Pump();
  // The program's hook takes every key it sees (as hot keys do).
  std::vector<UINT> hooked;
  Application->OnMessage = [&](MSG &msg, bool &handled) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) {
      hooked.push_back(msg.message);
      handled = true;
    }
  };
  // The box's accelerator N answers 否, as in Windows' own box.
  driver_.AnswerNextModal([&] {
    platform::DeliverKeyInput(WM_KEYDOWN, 'N');
    platform::DeliverKeyInput(WM_KEYUP, 'N');
  });
  EXPECT_EQ(MessageBox(owner->Handle(), "确认吗？", "确认", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_TRUE(hooked.empty());
  // Outside the box the hook sees the keys again.
  platform::DeliverKeyInput(WM_KEYDOWN, 'N');
  platform::DeliverKeyInput(WM_KEYUP, 'N');
  driver_.Pump();
  EXPECT_FALSE(hooked.empty());
  Application->OnMessage = nullptr;
  delete owner;
}

}  // namespace
