// A dialog comes up in front of the program's own stay-on-top window: with 预警系统 up over
// the middle of the screen, the board's 加入预警 brings its editor up in front of it, on the
// screen and with the keys; once it is closed 预警系统 is on top of the frame again.
#include <string>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "quoteviews/TModifyAlert.h"

namespace {

class DesktopDialogFront : public DesktopTest {};

TEST_P(DesktopDialogFront, TheBoardsAlertEditorComesUpInFrontOfTheAlertWindowWithTheKeys) {
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    const POINT close = user.Ask<POINT>([&] { return ControlCentre("系统消息", "关闭"); });
    user.Click(close.x, close.y);
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    const HWND boardWindow = user.Ask<HWND>([&] { return ActiveViewWindow(); });
    ASSERT_NE(boardWindow, nullptr);

    ToolsItem(user, "预警列表");
    HWND alarms = nullptr;
    ASSERT_TRUE(user.Until([&] { return (alarms = user.Shown("预警系统").hwnd) != nullptr; })) << "no 预警系统";
    // Moved over the middle of the screen, where the editor comes up.
    user.Gui([&] {
      RECT work;
      SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
      if (TCustomForm *form = Form("预警系统"))
        form->SetBounds((work.left + work.right) / 2 - 300, (work.top + work.bottom) / 2 - 200, 600, 400);
    });
    ASSERT_TRUE(user.Until([&] { return user.OnScreen(alarms); })) << "预警系统 is not on the screen";

    RECT board{};
    user.Gui([&] { GetWindowRect(boardWindow, &board); });
    user.Click(board.left + 120, board.top + 60, 3);
    POINT add{-1, -1};
    ASSERT_TRUE(user.Until([&] { return (add = user.Ask<POINT>([&] { return PopupItemCentre("加入预警"); })).x >= 0; }))
        << "the board's menu has no 加入预警";
    user.Click(add.x, add.y);
    HWND editor = nullptr;
    ASSERT_TRUE(user.Until([&] { return (editor = user.Shown("修改预警条件").hwnd) != nullptr; })) << "no editor";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(editor); })) << "the editor is covered";
    EXPECT_TRUE(user.StacksAbove(editor, alarms)) << "the editor is stacked under 预警系统";
    ShotScreen(user, "alert-editor-over-alarms");

    // The user's click and keys reach it: the first condition ticked, a price typed.
    const POINT box = user.Ask<POINT>([&] {
      auto *e = dynamic_cast<TModifyAlert *>(Form("修改预警条件"));
      RECT r{};
      if (e) GetWindowRect(e->CheckBoxes[0]->Handle(), &r);
      return POINT{r.left + 6, (r.top + r.bottom) / 2};
    });
    user.Click(box.x, box.y);
    const POINT edit = user.Ask<POINT>([&] {
      auto *e = dynamic_cast<TModifyAlert *>(Form("修改预警条件"));
      RECT r{};
      if (e) GetWindowRect(e->Edits[0]->Handle(), &r);
      return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    });
    user.Click(edit.x, edit.y);
    user.Type("3650");
    EXPECT_TRUE(user.Until([&] {
      return user.Ask<std::string>([&] {
               auto *e = dynamic_cast<TModifyAlert *>(Form("修改预警条件"));
               return e ? e->Edits[0]->Text() : std::string();
             }) == "3650";
    })) << "the editor did not answer the keys";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !user.Shown("修改预警条件").hwnd; })) << "Esc did not close the editor";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(alarms); })) << "预警系统 is not on top again";
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopDialogFront, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm),
                         DeskName);

}  // namespace
