// The census on the dialogs and windows of the frame and the quote views, each opened as a
// trader opens it and walked while it is up: the login dialog with its configuration part,
// its proxy settings and its server dialog, the system message, the frame's menu commands (password change,
// page saving and management, the period order, the hot keys and their help, the options,
// the page cycling, the user information and about boxes, the disclaimer, the block editor
// with its block dialog, the alert settings with the alert editor, the fired-alert window,
// the screen capture), the instant messages of a slow-network notice,
// the quote board's pop-up commands (the block chooser, the alert
// editor, the column dialog, printing, the board's options) and the news view's news types.
#include <string>

#include "mainframe/ClientRight.h"
#include "mainframe/tests/census/CensusSupport.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TMsgForm.h"

namespace {

class CensusFrameDialogs : public CensusTest {
 protected:
  // The login dialog walked as it asks, with its configuration part open and the server
  // dialog of "添加" and "修改", then "联      机"; the frame shown and the system message
  // of the login walked before it is closed.
  bool StartWalkingLogin() {
    driver.AnswerNextModal([this] {
      auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      census.WalkForm(dlg, "login dialog");
      driver.Click(dlg->Button4);
      census.WalkForm(dlg, "login dialog, configuration open");
      // With a proxy server: its settings shown.
      driver.Click(dlg->CheckBox3);
      driver.Click(dlg->CheckBox2);
      census.WalkForm(dlg, "login dialog, proxy server with a login");
      driver.Click(dlg->CheckBox2);
      driver.Click(dlg->CheckBox3);
      Shot(dlg, "census_login");
      WalkModal("server dialog (添加)", [&] { driver.Click(dlg->AddServer); });
      WalkModal("server dialog (修改)", [&] { driver.Click(dlg->ModifyServer); });
      driver.Click(dlg->Button1);
    });
    if (!Start<TMFrame>()) return false;
    frame->Show();
    driver.Pump();
    Run(3000);
    if (TCustomForm *message = VisibleForm("系统消息")) {
      census.WalkForm(message, "system message");
      if (TControl *close = driver.FindByCaption("关闭", message)) driver.Click(close);
    } else {
      ADD_FAILURE() << "no system message at the login";
    }
    driver.Pump();
    return true;
  }
  // A window that `open` shows (not modal), found by caption, walked and closed.
  void WalkWindow(const std::string &caption, const std::string &surface, const std::function<void()> &open,
                  const std::function<void(TCustomForm *)> &inside = {}) {
    open();
    Run(1000);
    TCustomForm *window = VisibleForm(caption);
    if (!window) {
      std::string shown;
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Visible()) shown += "[" + census::Readable(Screen->Forms(i)->Caption()) + "]";
      ADD_FAILURE() << "no window " << census::Readable(caption) << "; shown: " << shown;
    }
    census.WalkForm(window, surface);
    if (!window) return;
    Shot(window, "census_" + census::Census::FormName(window));
    if (inside) inside(window);
    window->Close();
    driver.Pump();
  }
  std::function<void()> Menu(const std::string &top, const std::string &path) {
    return [=] {
      platform::PopupMenuScript::Clear();
      EXPECT_TRUE(ChooseFromMenuBar(top, path)) << census::Readable(path);
      for (const auto &m : platform::PopupMenuScript::Shown())
        EXPECT_NE(m.chosen, 0u) << "nothing chosen for " << census::Readable(path);
    };
  }
  // A command of the quote board's pop-up menu on its first row.
  std::function<void()> BoardMenu(const std::string &path) {
    return [=] {
      TReport *board = Board();
      ASSERT_NE(board, nullptr);
      const RECT cell = board->DrawGrid1->CellRect(1, 1);
      driver.AnswerPopupMenu(path);
      driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    };
  }
};

TEST_F(CensusFrameDialogs, EveryDialogOfTheFrameAndTheQuoteViewsHasSomethingBehindEachControl) {
  ASSERT_TRUE(StartWalkingLogin());
  ASSERT_NE(Board(), nullptr);

  WalkModal("password change", Menu("系统", "修改密码(&P)"));
  WalkModal("page save", Menu("页面", "另存页面(&E)"));
  WalkModal("page manager", Menu("页面", "页面管理(&M)"));
  WalkModal("period order", Menu("工具", "周期设置(&Y)"));
  WalkModal("hot-key editor", Menu("工具", "热键定义(&H)"));
  WalkModal("page cycling", Menu("工具", "循环报价"));
  WalkModal("default view options", Menu("工具", "选项(&O)"));
  WalkModal("user information", Menu("帮助", "用户信息(&U)"));
  WalkModal("about", Menu("帮助", "关于(&A)"));
  // The block editor, and its block dialog from "新建".
  WalkModal("block editor", Menu("工具", "板块设置(&B)"), {}, [&](TCustomForm *dialog) {
    if (TControl *add = driver.FindByCaption("新建", dialog)) WalkModal("block dialog", [&] { driver.Click(add); });
    else ADD_FAILURE() << "no 新建 in the block editor";
  });
  // The screen capture, shown once the menu has closed and the screen settled.
  WalkModal("screen capture", [&] {
    EXPECT_TRUE(ChooseFromMenuBar("工具", "屏幕截图(&B)"));
    Run(1000);
  });
  WalkWindow("快捷键说明", "hot-key help", Menu("帮助", "快捷键(&K)"));
  // The instant messages the quote server sends after a slow-network notice.
  ASSERT_GE(peer.PushSlowNetwork(), 0);
  ASSERT_TRUE(Until([] { return VisibleFormOfClass("TQQMsgDlg") != nullptr; }));
  census.WalkForm(VisibleFormOfClass("TQQMsgDlg"), "instant messages");
  VisibleFormOfClass("TQQMsgDlg")->Close();
  driver.Pump();
  WalkWindow("免责公告", "disclaimer", Menu("新闻", "免责条款(&N)"));
  WalkWindow("系统消息", "system messages", Menu("新闻", "系统消息(&S)"));
  WalkWindow("预警系统", "fired alerts", Menu("工具", "预警列表(&L)"));
  // The alert settings with the alert editor of "添加".
  WalkWindow("预警设置", "alert settings", Menu("工具", "预警设置"), [&](TCustomForm *alerts) {
    if (TControl *add = driver.FindByCaption("添加", alerts)) WalkModal("alert editor", [&] { driver.Click(add); });
    else ADD_FAILURE() << "no 添加 in the alert settings";
  });

  // The board's pop-up commands.
  WalkModal("block chooser", BoardMenu("添加板块"));
  WalkModal("alert editor from the board", BoardMenu("加入预警"));
  WalkModal("column dialog", BoardMenu("编辑栏目(&E)"));
  WalkModal("board options", BoardMenu("属性(&O)"));
  driver.ShowNextDialog([&](TCustomForm *dialog) {
    census.WalkForm(dialog, "print dialog");
    dialog->SetModalResult(mrCancel);
  });
  BoardMenu("打印(&P)")();
  driver.Pump();

  // The news view's news types.
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "即时新闻"));
  Run(2000);
  auto *news = dynamic_cast<TMsgForm *>(ViewControl(FindView(VIEW_NEWS)));
  ASSERT_NE(news, nullptr);
  WalkModal("news types", [&] {
    driver.AnswerPopupMenu("新闻类型(&T)");
    driver.RightClick(news->SearchPageTab);
  });
  ExpectNothingDead();
}

}  // namespace
