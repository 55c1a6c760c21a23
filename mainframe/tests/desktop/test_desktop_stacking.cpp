// The program's windows among another program's on a desktop: a message box closed over
// a modal dialog hands the keys back to the dialog, which stays on top with the frame
// where it was and the other program still below; Alt+Tab away from a dialog (also one
// that stays on top) and back brings the frame back with it; on a bare display a click on the frame raises it over the
// other program, a dialog that takes the keys is on top, the frame's own minimise leaves it
// on the screen where a click brings it back, and a click on the empty desktop closes an
// open menu.
#include <string>

#include "mainframe/tests/desktop/DesktopLogin.h"
#include "mainframe/tests/desktop/DesktopWmState.h"
#include "mainframe/PasswordChange.h"
#include "quoteviews/TModiBk.h"
#include "quoteviews/TModifyAlert.h"
#include "tradepanel/TPositionList.h"

namespace {

constexpr const char *kOptions = "修改默认属性（仅对新建窗口有效）";
constexpr const char *kAlertEditor = "修改预警条件";
constexpr const char *kStopDialog = "止损止盈设置";

class DesktopStacking : public DesktopLoginTest {
 protected:
  void PastTheStartBox(DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
  }
  // The window is the program's active window, has the X server's keyboard focus and shows
  // its own picture on the screen.
  bool HasTheKeys(DesktopUser &user, HWND hwnd) {
    return user.Active() == hwnd && user.XFocus() == screen->XWindowOf(hwnd) && user.OnScreen(hwnd);
  }
  std::string KeysAt(DesktopUser &user, HWND hwnd) {
    char text[200];
    std::snprintf(text, sizeof text, "active %p (want %p), X focus %lx (want %lx), on the screen %d",
                  static_cast<void *>(user.Active()), static_cast<void *>(hwnd), user.XFocus(), screen->XWindowOf(hwnd),
                  user.OnScreen(hwnd));
    return text;
  }
  static RECT Rect(DesktopUser &user, HWND hwnd) {
    RECT r{};
    user.Gui([&] { GetWindowRect(hwnd, &r); });
    return r;
  }
  static bool Same(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  static POINT Centre(TWinControl *c) {
    RECT r{};
    GetWindowRect(c->Handle(), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A point of the active view near its top left corner, away from the other program.
  POINT ViewCorner(DesktopUser &user) {
    RECT r{};
    HWND view = user.Ask<HWND>([&] { return ActiveViewWindow(); });
    user.Gui([&] { GetWindowRect(view, &r); });
    return POINT{r.left + 40, r.top + 40};
  }
  // Another program's window over the lower right quarter of the frame (on top of it).
  unsigned long OtherOverTheFrame(DesktopUser &user, HWND frame, const std::string &title) {
    const RECT f = Rect(user, frame);
    const int w = f.right - f.left, h = f.bottom - f.top;
    return user.ShowOtherWindow(title, f.left + w / 2, f.top + h / 2, w / 3, h / 3);
  }
  // The frame brought over the other program by the user: from a task bar under a window
  // manager, by a click on it on a bare display.
  void FrameOverTheOther(DesktopUser &user, HWND frame, unsigned long other) {
    if (WithWindowManager()) {
      user.ActivateAsTaskBar(screen->XWindowOf(frame));
    } else {
      const POINT corner = ViewCorner(user);
      user.Click(corner.x, corner.y);
    }
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame) && user.AboveOther(frame, other); }))
        << "the frame did not come over the other program: " << KeysAt(user, frame);
  }
  // The frame, another program's window shown over it, and the frame brought over that
  // window again: the scene of the stacking tests, with the frame's place on the screen.
  struct Scene {
    HWND frame = nullptr;
    unsigned long other = 0;
    RECT frameRect{};
  };
  // The chart's menu (a right click on its view), 加入预警: the alert editor, with the keys.
  void AlertEditorFromTheChart(DesktopUser &user, HWND *editor) {
    const POINT corner = ViewCorner(user);
    user.Click(corner.x + 60, corner.y + 40, 3);
    POINT item{-1, -1};
    ASSERT_TRUE(user.Until([&] { return (item = user.Ask<POINT>([&] { return PopupItemCentre("加入预警"); })).x >= 0; }))
        << "the chart's menu has no 加入预警";
    user.Click(item.x, item.y);
    ASSERT_TRUE(user.Until([&] { return (*editor = user.Shown(kAlertEditor).hwnd) != nullptr; })) << "no alert editor";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, *editor); })) << KeysAt(user, *editor);
  }
  // 确定 on the alert editor with no condition chosen: the refusal's box "错误".
  void RefusedWithNoCondition(DesktopUser &user, HWND *box) {
    const POINT ok = user.Ask<POINT>([&] {
      auto *form = dynamic_cast<TModifyAlert *>(Form(kAlertEditor));
      return form ? Centre(form->Button1) : POINT{-1, -1};
    });
    ASSERT_GE(ok.x, 0);
    user.Click(ok.x, ok.y);
    ASSERT_TRUE(user.Until([&] { return (*box = user.Shown("错误").hwnd) != nullptr; })) << "no refusal";
  }
  // Esc closes the window of that caption; the keys go back to `back`, which is above the
  // other program's window.
  void EscClosesItAndGivesTheKeysBack(DesktopUser &user, const std::string &caption, HWND back, unsigned long other) {
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(caption).hwnd; })) << "Esc left " << caption << " up";
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, back) && user.AboveOther(back, other); }))
        << KeysAt(user, back);
  }
  // Twice away from the dialog with the keys to the other program and back by Alt+Tab:
  // each Alt+Tab leaves the program with one press, and each return brings the frame back
  // with its dialog, the dialog on top with the keys.
  void AwayAndBackTwice(DesktopUser &user, HWND frame, unsigned long other, HWND dialog) {
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      user.KeyDown("Alt_L");
      ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([] { return GetAsyncKeyState(VK_MENU) < 0; }); }));
      user.Key("Tab");
      // Alt is released once the window manager's switcher holds the keyboard (the program
      // then counts no key held): a release that came before its grab would leave the
      // switcher open on a busy machine.
      ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([] { return GetAsyncKeyState(VK_MENU) >= 0; }); }))
          << "the window manager did not take Alt+Tab";
      user.KeyUp("Alt_L");
      ASSERT_TRUE(user.Until([&] { return user.XFocusAny() == other && user.Active() == nullptr; }))
          << "Alt+Tab did not go to the other program: focus " << user.XFocusAny() << " (other " << other
          << "), " << KeysAt(user, dialog);
      EXPECT_TRUE(user.Until([&] { return !user.AboveOther(frame, other); })) << "the other program is not in front";
      user.Chord("Alt_L", "Tab");
      EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, dialog); })) << "not back on the dialog: "
                                                                       << KeysAt(user, dialog);
      EXPECT_TRUE(user.Until([&] { return user.AboveOther(frame, other) && user.AboveOther(dialog, other); }))
          << "the frame stayed behind the other program";
      EXPECT_TRUE(user.StacksAbove(dialog, frame));
      user.Idle(1000);
      EXPECT_TRUE(user.AboveOther(frame, other)) << "the frame went behind the other program later";
    }
  }
  // The trading login by the keys (F12, the account, Tab, the password, Enter) up to the
  // trading page.
  void LogInToTrading(DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(OpenTheLoginAndTypeBlind(user));
    user.Key("Return");
    ASSERT_NO_FATAL_FAILURE(ConfirmUntilTradingPage(user, [&] { return Panel()->PageId(); }, 12));
  }
  // The other window is 0 when it could not be shown.
  Scene FrameInFrontOfAnother(DesktopUser &user) {
    Scene scene;
    scene.frame = user.Ask<HWND>([&] { return shown->Handle(); });
    scene.other = OtherOverTheFrame(user, scene.frame, "Other program");
    if (!scene.other) return scene;
    FrameOverTheOther(user, scene.frame, scene.other);
    scene.frameRect = Rect(user, scene.frame);
    return scene;
  }
  // A chart of the first instrument, by its code typed on the board.
  void ChartOfTheFirst(DesktopUser &user) {
    user.Type(account.contracts.front().code);
    ASSERT_TRUE(user.Until([&] { return WizardShown(user); })) << "no wizard";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !WizardShown(user); }));
    ASSERT_TRUE(user.Until([&] { return (Kind(user) & 0x1000) != 0; })) << "no chart";
  }
  // The window manager has not marked the window as asking for the user's attention (a
  // window that has the keys asks for nothing; icewm would also make it the first stop of
  // Alt+Tab and flash its task bar button).
  bool NotAskingForAttention(HWND hwnd) {
    return !HasNetWmState(display.Name(), screen->XWindowOf(hwnd), "_NET_WM_STATE_DEMANDS_ATTENTION");
  }
  std::string StatesOf(HWND hwnd) {
    std::string all;
    for (const std::string &s : NetWmStates(display.Name(), screen->XWindowOf(hwnd))) all += s + " ";
    return all;
  }
  // Neither the window with the keys nor the frame asks for attention, now and after the user
  // looked for a while.
  void ExpectNoAttentionAsked(DesktopUser &user, HWND withKeys, HWND frame, const char *when) {
    SCOPED_TRACE(when);
    user.Idle(400);
    EXPECT_TRUE(HasTheKeys(user, withKeys)) << KeysAt(user, withKeys);
    EXPECT_TRUE(NotAskingForAttention(withKeys)) << "the window with the keys asks for attention: "
                                                 << StatesOf(withKeys);
    EXPECT_TRUE(NotAskingForAttention(frame)) << "the frame asks for attention: " << StatesOf(frame);
  }
  // The place of a title among the menu bar's shown titles (-1 when not shown).
  int MenuBarIndex(const std::string &caption) {
    TMenuItem *root = shown->MainMenu1->Items();
    for (int i = 0, visible = 0; i < root->Count(); ++i) {
      TMenuItem *item = root->Items(i);
      if (!item->Visible) continue;
      if (item->Caption == caption) return visible;
      ++visible;
    }
    return -1;
  }
  // Opens a menu of the menu bar by the keyboard alone: Alt, Right until the title is lit,
  // Down (the menu shows `firstItem`); then the key that chooses the item.
  void MenuItemByKeys(DesktopUser &user, const std::string &title, const char *firstItem, const char *key) {
    const int index = user.Ask<int>([&] { return MenuBarIndex(title); });
    ASSERT_GE(index, 0) << "no menu title " << title;
    auto hot = [&] { return user.Ask<int>([&] { return shown->menuBar->m_nHotItem; }); };
    user.Key("Alt_L");
    ASSERT_TRUE(user.Until([&] { return hot() == 0; })) << "Alt alone lit no title";
    for (int i = 0; i < index; ++i) {
      user.Key("Right");
      ASSERT_TRUE(user.Until([&] { return hot() == i + 1; })) << "Right did not move on";
    }
    user.Key("Down");
    ASSERT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing(firstItem); }) != nullptr; }))
        << "Down opened no menu";
    user.Key(key);
  }
  // The dialog with the keys and a box "caption" over it after a refused input: Enter on the
  // box gives the keys back to the dialog, which stays on top of its owners, with the frame
  // where it was and the other program below however long the user looks; nothing asks
  // for attention.
  void EnterOnTheBoxLeavesTheDialogOnTop(DesktopUser &user, const char *boxCaption, HWND dialog,
                                         const std::vector<HWND> &owners, HWND frame, unsigned long other,
                                         const RECT &frameRect) {
    HWND box = nullptr;
    ASSERT_TRUE(user.Until([&] { return (box = user.Shown(boxCaption).hwnd) != nullptr; })) << "no refusal";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, box); })) << KeysAt(user, box);
    EXPECT_TRUE(user.AboveOther(box, other));
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(boxCaption).hwnd; })) << "Enter left the box up";
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, dialog); })) << "the dialog is not back with the keys: "
                                                                     << KeysAt(user, dialog);
    auto allAbove = [&] {
      if (!user.AboveOther(dialog, other)) return false;
      for (HWND h : owners)
        if (!user.AboveOther(h, other) || !user.StacksAbove(dialog, h)) return false;
      return true;
    };
    EXPECT_TRUE(user.Until(allAbove)) << "the other program came over the program";
    user.Idle(1500);
    EXPECT_TRUE(allAbove()) << "the other program came over the program later";
    EXPECT_TRUE(HasTheKeys(user, dialog)) << KeysAt(user, dialog);
    EXPECT_TRUE(Same(Rect(user, frame), frameRect)) << "the frame moved";
    EXPECT_TRUE(NotAskingForAttention(dialog)) << StatesOf(dialog);
    EXPECT_TRUE(NotAskingForAttention(frame)) << StatesOf(frame);
  }
  // A window button of the frame's menu bar (0 minimise, 1 maximise or restore, 2 close).
  POINT BarButton(int button) {
    EMenuBar *bar = shown->menuBar;
    BITMAP bm{};
    GetObject(bar->m_hBitmaps[EMenuBar::kMinNormal], sizeof bm, &bm);
    POINT p{bar->m_nWidth - (3 - button) * bm.bmWidth - 2 + bm.bmWidth / 2, bar->m_nHeight / 2};
    ClientToScreen(bar->m_hWnd, &p);
    return p;
  }
};

// 加入预警 from the chart's menu, then 确定 with no condition: the box "错误". Enter on it:
// the editor is back with the keys, on top, the frame where it was, and both above the
// other program, which stays below however long the user looks.
TEST_P(DesktopStacking, ABoxClosedOverTheAlertEditorLeavesTheEditorOnTopWithTheKeysAndTheOtherProgramBelow) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    ChartOfTheFirst(user);
    const auto [frame, other, frameRect] = FrameInFrontOfAnother(user);
    ASSERT_NE(other, 0u) << "no other program's window";
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      HWND editor = nullptr;
      ASSERT_NO_FATAL_FAILURE(AlertEditorFromTheChart(user, &editor));
      // 确定 with no condition chosen: refused with a box.
      HWND box = nullptr;
      ASSERT_NO_FATAL_FAILURE(RefusedWithNoCondition(user, &box));
      ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, box); })) << KeysAt(user, box);
      EXPECT_TRUE(user.AboveOther(box, other));
      user.Key("Return");
      ASSERT_TRUE(user.Until([&] { return !user.Shown("错误").hwnd; }));
      EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, editor); })) << "the editor is not back with the keys: "
                                                                       << KeysAt(user, editor);
      auto allAbove = [&] { return user.AboveOther(editor, other) && user.AboveOther(frame, other); };
      EXPECT_TRUE(user.Until(allAbove)) << "the other program came over the program";
      EXPECT_TRUE(user.StacksAbove(editor, frame));
      // However long the user looks.
      user.Idle(1500);
      EXPECT_TRUE(allAbove()) << "the other program came over the program later";
      EXPECT_TRUE(HasTheKeys(user, editor)) << KeysAt(user, editor);
      EXPECT_TRUE(Same(Rect(user, frame), frameRect)) << "the frame moved";
      ShotScreen(user, "stacking-box-closed-" + std::to_string(round));
      // The editor still takes its keys: Esc closes it, the frame has them.
      user.Key("Escape");
      ASSERT_TRUE(user.Until([&] { return !user.Shown(kAlertEditor).hwnd; })) << "Esc left the editor up";
      EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, frame) && user.AboveOther(frame, other); }))
          << KeysAt(user, frame);
    }
  });
}

// 工具 → 板块设置, 新建: the block editor; 全选 <-, the proposed name cleared, then 确定: the box "警告"
// ("请输入板块名称。  "). Enter on it: the editor is back on top with the keys, in its
// name, above the block list, the frame and the other program.
TEST_P(DesktopStacking, ABoxClosedOverTheBlockEditorLeavesTheEditorOnTopWithTheKeys) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    const auto [frame, other, frameRect] = FrameInFrontOfAnother(user);
    ASSERT_NE(other, 0u) << "no other program's window";
    ToolsItem(user, "板块设置");
    HWND blocks = nullptr;
    ASSERT_TRUE(user.Until([&] { return (blocks = user.Shown("编辑板块").hwnd) != nullptr; })) << "no block list";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, blocks); })) << KeysAt(user, blocks);
    const POINT add = user.Ask<POINT>([&] { return ControlCentre("编辑板块", "新建"); });
    ASSERT_GE(add.x, 0);
    user.Click(add.x, add.y);
    HWND editor = nullptr;
    ASSERT_TRUE(user.Until([&] { return (editor = user.Shown("编辑板块股").hwnd) != nullptr; })) << "no block editor";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, editor); })) << KeysAt(user, editor);
    const POINT all = user.Ask<POINT>([&] { return ControlCentre("编辑板块股", "全选 <-"); });
    const POINT ok = user.Ask<POINT>([&] { return ControlCentre("编辑板块股", "确定"); });
    ASSERT_GE(all.x, 0);
    ASSERT_GE(ok.x, 0);
    user.Click(all.x, all.y);
    // The proposed name cleared: a click in it, Shift+End from its start, Delete.
    const POINT name = user.Ask<POINT>([&] {
      auto *form = dynamic_cast<TModiBk *>(Form("编辑板块股"));
      return form ? Centre(form->NameEdit) : POINT{-1, -1};
    });
    ASSERT_GE(name.x, 0);
    user.Click(name.x, name.y);
    ASSERT_TRUE(user.Until([&] {
      return Focused(user, [&] {
        auto *form = dynamic_cast<TModiBk *>(Form("编辑板块股"));
        return form ? static_cast<TWinControl *>(form->NameEdit) : nullptr;
      });
    })) << "the click gave the name no keys";
    user.Key("Home");
    user.Chord("Shift_L", "End");
    user.Key("Delete");
    ASSERT_TRUE(user.Until([&] {
      return user.Ask<bool>([&] {
        auto *form = dynamic_cast<TModiBk *>(Form("编辑板块股"));
        return form && form->NameEdit->Text().empty();
      });
    })) << "the name was not cleared";
    user.Click(ok.x, ok.y);
    EnterOnTheBoxLeavesTheDialogOnTop(user, "警告", editor, {blocks, frame}, frame, other, frameRect);
    // The refusal was the empty name's: the keys are in the name.
    EXPECT_TRUE(Focused(user, [&] {
      auto *form = dynamic_cast<TModiBk *>(Form("编辑板块股"));
      return form ? static_cast<TWinControl *>(form->NameEdit) : nullptr;
    })) << "the keys are not in the block's name";
    ShotScreen(user, "stacking-box-over-block-editor");
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("编辑板块股").hwnd; })) << "Esc left the editor up";
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, blocks); })) << KeysAt(user, blocks);
    ASSERT_NO_FATAL_FAILURE(EscClosesItAndGivesTheKeysBack(user, "编辑板块", frame, other));
  });
}

// 系统 → 修改密码: a wrong current password and two new ones that differ, typed by the keys,
// Enter: refused with the box "提示" (the current password's refusal, or the new ones'
// where the account library checks the current one). Enter on it: 更改登录密码 is back on top with the keys,
// the frame where it was and the other program below.
TEST_P(DesktopStacking, ABoxClosedOverThePasswordDialogLeavesTheDialogOnTopWithTheKeys) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    const auto [frame, other, frameRect] = FrameInFrontOfAnother(user);
    ASSERT_NE(other, 0u) << "no other program's window";
    const POINT system = user.Ask<POINT>([&] { return MenuBarItem("系统"); });
    user.Click(system.x, system.y);
    POINT item{-1, -1};
    ASSERT_TRUE(user.Until([&] { return (item = user.Ask<POINT>([&] { return PopupItemCentre("修改密码"); })).x >= 0; }))
        << "系统 has no 修改密码";
    user.Click(item.x, item.y);
    HWND dialog = nullptr;
    ASSERT_TRUE(user.Until([&] { return (dialog = user.Shown("更改登录密码").hwnd) != nullptr; })) << "no dialog";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, dialog); })) << KeysAt(user, dialog);
    user.Type("9");
    user.Key("Tab");
    user.Type("123456");
    user.Key("Tab");
    user.Type("654321");
    user.Key("Return");
    EnterOnTheBoxLeavesTheDialogOnTop(user, "提示", dialog, {frame}, frame, other, frameRect);
    ShotScreen(user, "stacking-box-over-password");
    ASSERT_NO_FATAL_FAILURE(EscClosesItAndGivesTheKeysBack(user, "更改登录密码", frame, other));
  });
}

// A modal dialog with the keys is not marked by the window manager as asking for the user's
// attention, nor is the frame behind it: the alert editor opened from the chart's menu,
// when it comes up, after a box over it was closed with Enter, and after Alt+Tab away and
// back; the block list opened by the menu bar's keys likewise.
TEST_P(DesktopStacking, ADialogWithTheKeysDoesNotAskForAttention) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    ChartOfTheFirst(user);
    const auto [frame, other, frameRect] = FrameInFrontOfAnother(user);
    ASSERT_NE(other, 0u) << "no other program's window";
    ExpectNoAttentionAsked(user, frame, frame, "the frame brought over the other program");

    HWND editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(AlertEditorFromTheChart(user, &editor));
    ExpectNoAttentionAsked(user, editor, frame, "the alert editor opened");

    HWND box = nullptr;
    ASSERT_NO_FATAL_FAILURE(RefusedWithNoCondition(user, &box));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, box); })) << KeysAt(user, box);
    ExpectNoAttentionAsked(user, box, frame, "the box over the editor");
    EXPECT_TRUE(NotAskingForAttention(editor)) << StatesOf(editor);
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("错误").hwnd; }));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, editor); })) << KeysAt(user, editor);
    ExpectNoAttentionAsked(user, editor, frame, "the box closed with Enter");

    if (WithWindowManager()) {
      user.Chord("Alt_L", "Tab");
      ASSERT_TRUE(user.Until([&] { return user.XFocusAny() == other && user.Active() == nullptr; }))
          << "Alt+Tab did not go to the other program: focus " << user.XFocusAny() << " (other " << other << ")";
      user.Idle(300);
      EXPECT_TRUE(NotAskingForAttention(editor)) << "away: " << StatesOf(editor);
      EXPECT_TRUE(NotAskingForAttention(frame)) << "away: " << StatesOf(frame);
      user.Chord("Alt_L", "Tab");
      ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, editor); })) << "not back on the editor: "
                                                                       << KeysAt(user, editor);
      ExpectNoAttentionAsked(user, editor, frame, "Alt+Tab away and back");
    }
    ShotScreen(user, "stacking-no-attention-editor");
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kAlertEditor).hwnd; })) << "Esc left the editor up";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame); })) << KeysAt(user, frame);
    ExpectNoAttentionAsked(user, frame, frame, "the editor closed");

    // 工具 → 板块设置 by the menu bar's keys (Down lights the menu's first item, Enter runs it):
    // the block list comes up with the keys.
    MenuItemByKeys(user, "工具", "板块设置", "Return");
    HWND blocks = nullptr;
    ASSERT_TRUE(user.Until([&] { return (blocks = user.Shown("编辑板块").hwnd) != nullptr; })) << "no block list";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, blocks); })) << KeysAt(user, blocks);
    ExpectNoAttentionAsked(user, blocks, frame, "the block list opened by the keys");
    EXPECT_TRUE(user.Until([&] { return user.AboveOther(blocks, other) && user.AboveOther(frame, other); }));
    ShotScreen(user, "stacking-no-attention-blocks");
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("编辑板块").hwnd; })) << "Esc left the block list up";
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame); })) << KeysAt(user, frame);
  });
}

// Alt+Tab from the options dialog to the other program and back: the dialog has the keys,
// and the frame came back with it over the other program.
TEST_P(DesktopStacking, AltTabAwayAndBackWithADialogOpenBringsTheFrameBackWithIt) {
  if (!WithWindowManager()) GTEST_SKIP() << "Alt+Tab goes through a window manager";
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    const auto [frame, other, frameRect] = FrameInFrontOfAnother(user);
    ASSERT_NE(other, 0u) << "no other program's window";
    ToolsItem(user, "选项");
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown(kOptions).hwnd) != nullptr; }));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << KeysAt(user, options);
    ASSERT_NO_FATAL_FAILURE(AwayAndBackTwice(user, frame, other, options));
    ShotScreen(user, "stacking-alt-tab-back");
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kOptions).hwnd; }));
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, frame); })) << KeysAt(user, frame);
  });
}

// The same from "止损止盈设置", a dialog that stays on top: opened from the stop column of a
// position row after the trading login, it comes back with the keys and the frame with it.
TEST_P(DesktopStacking, AltTabAwayAndBackWithTheStopDialogOpenBringsTheFrameBackWithIt) {
  if (!WithWindowManager()) GTEST_SKIP() << "Alt+Tab goes through a window manager";
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    const auto [frame, other, frameRect] = FrameInFrontOfAnother(user);
    ASSERT_NE(other, 0u) << "no other program's window";
    ASSERT_NO_FATAL_FAILURE(LogInToTrading(user));
    // The stop column of the first row that holds a position.
    POINT stops{-1, -1};
    ASSERT_TRUE(user.Until([&] {
      stops = user.Ask<POINT>([&] {
        TXPListView *list = Panel()->XPListView3;
        if (list->Items()->Count() == 0 || !list->HandleAllocated()) return POINT{-1, -1};
        const RECT row = list->Items()->Item(0)->DisplayRect(drBounds);
        int x = row.left;
        for (int c = 0; c < tradepanel::kPosStops; ++c) x += list->Columns()->Items(c)->Width();
        POINT p{x + list->Columns()->Items(tradepanel::kPosStops)->Width() / 2, (row.top + row.bottom) / 2};
        ClientToScreen(list->Handle(), &p);
        return p;
      });
      return stops.x >= 0;
    })) << "no position row";
    user.Click(stops.x, stops.y);
    HWND dialog = nullptr;
    ASSERT_TRUE(user.Until([&] { return (dialog = user.Shown(kStopDialog).hwnd) != nullptr; })) << Describe(user);
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, dialog); })) << KeysAt(user, dialog);
    EXPECT_TRUE(user.Until([&] { return user.AboveOther(frame, other); })) << "the frame is behind the other program";
    ASSERT_NO_FATAL_FAILURE(AwayAndBackTwice(user, frame, other, dialog));
    ShotScreen(user, "stacking-alt-tab-back-stop-dialog");
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kStopDialog).hwnd; }));
    EXPECT_TRUE(user.Until([&] { return user.AboveOther(frame, other); }));
  });
}

// Without a window manager: a click on the frame raises it over the other program; a dialog
// opened then is on top with the keys; the frame's own minimise keeps it on the screen
// (below the other program), and a click on it brings it back with the keys.
TEST_P(DesktopStacking, OnABareDisplayAClickRaisesTheFrameAndTheMinimisedFrameComesBackByAClick) {
  if (WithWindowManager()) GTEST_SKIP() << "a window manager stacks the windows and keeps the minimised ones";
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    const unsigned long other = OtherOverTheFrame(user, frame, "Other program");
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(user.Until([&] { return !user.AboveOther(frame, other); })) << "the other program is not in front";
    // A click on the frame: raised, with the keys.
    FrameOverTheOther(user, frame, other);
    ShotScreen(user, "stacking-bare-raised");

    // Another program comes up over it; the menu bar's 工具 → 选项: the program is on top,
    // the dialog above the frame with the keys.
    const unsigned long second = OtherOverTheFrame(user, frame, "Second program");
    ASSERT_NE(second, 0u);
    ASSERT_TRUE(user.Until([&] { return !user.AboveOther(frame, second); }));
    ToolsItem(user, "选项");
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown(kOptions).hwnd) != nullptr; }));
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, options); })) << KeysAt(user, options);
    EXPECT_TRUE(user.Until([&] {
      return user.AboveOther(options, second) && user.AboveOther(frame, second) && user.StacksAbove(options, frame);
    })) << "the dialog with the keys is not on top";
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown(kOptions).hwnd; }));
    ASSERT_TRUE(user.Until([&] { return HasTheKeys(user, frame); })) << KeysAt(user, frame);

    // The frame's own minimise: minimised, yet still on the screen, under the other programs.
    const RECT before = Rect(user, frame);
    const POINT minimise = user.Ask<POINT>([&] { return BarButton(0); });
    user.Click(minimise.x, minimise.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsIconic(frame) != FALSE; }); }))
        << "the minimise button did nothing";
    const unsigned long frameX = screen->XWindowOf(frame);
    user.Idle(300);
    const std::vector<unsigned long> stacked = user.Stacking();
    EXPECT_NE(std::find(stacked.begin(), stacked.end(), frameX), stacked.end()) << "the minimised frame left the screen";
    EXPECT_TRUE(user.Until([&] { return !user.AboveOther(frame, second); })) << "the minimised frame stayed in front";
    ShotScreen(user, "stacking-bare-minimised");
    // A click on it: back at its place, in front, with the keys; the click did nothing else.
    const int kind = user.Ask<int>([&] { return ActiveViewKind(); });
    user.Click(before.left + 60, before.top + 90);
    EXPECT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsIconic(frame) != FALSE; }); }))
        << "a click did not bring the frame back";
    EXPECT_TRUE(user.Until([&] { return HasTheKeys(user, frame) && user.AboveOther(frame, second); }))
        << KeysAt(user, frame);
    EXPECT_TRUE(Same(Rect(user, frame), before)) << "the frame came back elsewhere";
    EXPECT_EQ(user.Ask<int>([&] { return ActiveViewKind(); }), kind);
    // The keys are the frame's again.
    user.Type(account.contracts.front().code);
    EXPECT_TRUE(user.Until([&] { return WizardShown(user); })) << "the keys went nowhere";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !WizardShown(user); }));
  });
}

// A menu of the menu bar open: a click on the empty desktop closes it, and the click reaches
// no view.
TEST_P(DesktopStacking, AClickOnTheEmptyDesktopClosesAnOpenMenu) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    HWND frame = user.Ask<HWND>([&] { return shown->Handle(); });
    // The frame restored by a double click on its menu bar's empty part, so that the
    // desktop shows beside it.
    ASSERT_TRUE(user.Ask<bool>([&] { return IsZoomed(frame) != FALSE; }));
    const POINT empty = user.Ask<POINT>([&] { return BarButton(0); });
    user.Click(empty.x - 80, empty.y);
    user.Click(empty.x - 80, empty.y);
    ASSERT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsZoomed(frame) != FALSE; }); }));
    ASSERT_TRUE(user.Until([&] { return user.OnScreen(frame); }));
    // A point of the desktop that no window covers.
    const RECT f = Rect(user, frame);
    POINT desktop{-1, -1};
    for (const POINT p : {POINT{1270, 1014}, POINT{8, 1014}, POINT{1270, 8}, POINT{8, 8}})
      if (p.x < f.left || p.x >= f.right || p.y < f.top || p.y >= f.bottom) desktop = p;
    ASSERT_GE(desktop.x, 0) << "the frame covers the screen";
    const int kind = user.Ask<int>([&] { return ActiveViewKind(); });
    const POINT system = user.Ask<POINT>([&] { return MenuBarItem("系统"); });
    user.Click(system.x, system.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("全屏显示"); }) != nullptr; }))
        << "系统 opened no menu";
    user.Click(desktop.x, desktop.y);
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("全屏显示"); }) == nullptr; }))
        << "the menu stayed open";
    EXPECT_EQ(user.Ask<int>([&] { return ActiveViewKind(); }), kind);
    ShotScreen(user, "stacking-menu-closed");
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopStacking, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm),
                         DeskName);

}  // namespace
