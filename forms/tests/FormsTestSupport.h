// Shared fixture of the forms tests: the test clock, clean input and scripts, and a check
// that a test leaves no window behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "forms/Forms.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseTestClock(1000000, platform::MakeSystemTime(2024, 3, 1, 10, 0, 0));
    platform::ResetInputState();
    platform::MessageBoxScript::Clear();
    platform::PopupMenuScript::Clear();
    forms::ClearModalAnswers();
    Application->Initialize();
    Application->Handle();
    Application->OnMessage = nullptr;
    Application->OnHint = nullptr;
    Application->OnException = nullptr;
    driver_.Pump();
    windowsBefore_ = platform::LiveWindowCount();
  }
  void TearDown() override {
    driver_.Pump();
    Application->OnMessage = nullptr;
    Application->CancelHint();
    driver_.Pump();
    EXPECT_EQ(platform::LiveWindowCount(), windowsBefore_) << "a window was left behind";
    platform::UseRealClock();
  }

  // The colour of a pixel as 0x00RRGGBB, for comparisons with PixelFromColor.
  static uint32_t Rgb(TColor c) { return platform::PixelFromColor(ColorToRGB(c)); }

  forms::FormsDriver driver_;
  size_t windowsBefore_ = 0;
};
