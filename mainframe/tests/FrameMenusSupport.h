// A frame with the real menus (TFrameMenus); the other parts stay recording fakes.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/FrameTestSupport.h"

class FrameMenusTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    FrameServices s = RecordingFrameServices();
    s.menus = MakeFrameMenus;
    SetFrameServices(s);
  }
  TFrameMenus *Menus() { return static_cast<TFrameMenus *>(frame->Menus()); }
  // Chooses an item of the main menu by its caption path.
  void Choose(const std::string &path) {
    TMenuItem *item = frame->MainMenu1->FindPath(path);
    ASSERT_NE(item, nullptr) << path;
    ASSERT_TRUE(driver.ChooseMenu(frame, item->Command())) << path;
  }
  static std::vector<std::string> Captions(TMenuItem *menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu->Count(); ++i) out.push_back(menu->Items(i)->Caption);
    return out;
  }
  static void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};
