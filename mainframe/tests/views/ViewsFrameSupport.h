// The frame with the program's real parts on a page of real views, offline: the program's
// menus, page, view kinds, keyboard wizard, status bar and windows as the terminal installs
// them (InstallProgramServices), the login answered offline by the test's script and the
// trading engine and panel the recording fakes. A test builds the page the user has (a
// view of each kind it needs, split as the user splits it) and then works the frame's keys,
// menus and buttons. Screenshots go to the build's tests folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "mainframe/DefaultFrameServices.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/program/ProgramServices.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "mainframe/tests/MenuBarSupport.h"
#include "pages/TChildView.h"

class FrameViewsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    if (HasFatalFailure()) return;
    UseShippedSettingsAndSkin();
    if (HasFatalFailure()) return;
    const FrameServices recorded = GetFrameServices();
    InstallProgramServices();
    FrameServices s = GetFrameServices();
    s.loginDialog = recorded.loginDialog;
    s.tradingEngine = recorded.tradingEngine;
    s.tradingPanel = recorded.tradingPanel;
    s.statusBar = DefaultFrameServices().statusBar;
    SetFrameServices(s);
    Start();
    frame->Show();
    driver.Pump();
    ASSERT_NE(Page(), nullptr);
    ASSERT_NE(Page()->ActiveView(), nullptr);
  }
  void TearDown() override {
    DeleteFrame();
    DeleteViewFonts();
    ReleaseProgramServices();
    FrameTest::TearDown();
  }

  IPageHost *Page() { return frame ? frame->PageHost() : nullptr; }
  IView *Active() { return Page() ? Page()->ActiveView() : nullptr; }
  TFrameMenus *Menus() { return static_cast<TFrameMenus *>(frame->Menus()); }
  static TWinControl *Control(IView *view) { return view ? FindControl(view->Window()) : nullptr; }
  template <class T>
  static T *As(IView *view) {
    return dynamic_cast<T *>(Control(view));
  }
  // The page's view of that kind (the first one), or null.
  IView *ViewOfKind(int16_t kind) {
    for (int i = 0; Page() && i < Page()->ViewCount(); ++i)
      if (Page()->ViewAt(i) && Page()->ViewAt(i)->Kind() == kind) return Page()->ViewAt(i);
    return nullptr;
  }
  // The view replaced by a new one of that kind (the defaults of the kind, the instrument
  // given), as the view-kind menu and the frame's commands replace it.
  IView *Replace(IView *view, int16_t kind, const std::function<void(VIEW_ATTR_12 &)> &edit = nullptr) {
    VIEW_ATTR_12 a;
    DefaultViewAttr(kind, &a);
    a.stk = STKPTR(0, 0, 3);
    if (edit) edit(a);
    IView *made = Page()->ReplaceView(view, a, false);
    driver.Pump();
    return made;
  }
  // "页面" / "横切(&H)" on the active view: a new empty view below it.
  void SplitActive() {
    OpenBarMenu(driver, frame, "页面", "横切(&H)");
    driver.Pump();
  }
  // A press of the left button inside the view, as the user makes a view the active one:
  // in an F10 text view on its band above the text (a press in the text gives the focus to
  // the text, where typed characters stay), elsewhere in the lower half.
  void ClickInto(IView *view) {
    TWinControl *c = Control(view);
    ASSERT_NE(c, nullptr);
    const POINT p{c->ClientWidth() / 3, view->Kind() == VIEW_F10 ? 4 : c->ClientHeight() * 2 / 3};
    platform::ForgetLastClick();
    driver.Click(c, p);
    driver.Pump();
  }
  // Typed on the frame: the keyboard wizard opens on the first character and takes the
  // rest, then Enter chooses its first line.
  void TypeInWizard(const std::string &text) {
    ASSERT_FALSE(text.empty());
    driver.AnswerNextModal([this, rest = text.substr(1)] {
      if (!rest.empty()) driver.TypeText(rest);
      driver.PressKey("Enter");
    });
    driver.TypeText(text.substr(0, 1));
    driver.Pump();
  }
  // Saves a control's picture under the build's tests folder.
  bool Shot(TWinControl *control, const std::string &name) {
    return control && driver.SavePng(control, PngPath(name + ".png"));
  }
};
