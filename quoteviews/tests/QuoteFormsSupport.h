// The forms' test conditions for the quote views' fixtures, whose base is a data fixture
// (market store, blocks, alerts): clean input, scripts and modal answers, drawn texts
// recorded, no window left behind, and pictures saved beside the test binary.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "forms/Forms.h"
#include "forms/FormsDriver.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

class QuoteFormsState {
 public:
  QuoteFormsState() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) folder_ = cwd;
  }
  // After the base's SetUp; the test clock at 7 May 2024, 10:00 local (UTC+8) unless the
  // base set its own.
  void SetUp(bool setClock = true) {
    if (setClock) platform::UseTestClock(100000, platform::MakeSystemTime(2024, 5, 7, 10, 0), 480);
    platform::ResetInputState();
    platform::MessageBoxScript::Clear();
    forms::ClearModalAnswers();
    Application->Initialize();
    Application->Handle();
    driver.Pump();
    windowsBefore_ = platform::LiveWindowCount();
    // Switched on, not restarted: a restart drops the texts of the bitmaps the controls keep
    // for the whole run (the button faces with their captions), which later tests copy.
    if (!platform::RecordingDrawnTexts()) platform::RecordDrawnTexts(true);
  }
  // Before the base's TearDown, after the test deleted its windows.
  void TearDown() {
    driver.Pump();
    EXPECT_EQ(platform::LiveWindowCount(), windowsBefore_) << "a window was left behind";
    platform::UseRealClock();
  }
  void Save(TWinControl *form, const char *name) { EXPECT_TRUE(driver.SavePng(form, folder_ + "/" + name)); }

  forms::FormsDriver driver;

 private:
  std::string folder_;
  size_t windowsBefore_ = 0;
};
