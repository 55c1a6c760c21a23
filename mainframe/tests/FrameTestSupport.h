// A test installation for the main frame: the fixture markets (instrument 0 of market 0
// renamed "000001" and of market 1 "399001", the status bar's index instruments), the test
// clock at Tuesday 7 May 2024, 10:00 (+8), every part of the frame a recording fake, and the
// login dialog's script (by default offline browsing, so that the frame builds its market
// store from the installation without a server).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/tests/MarketTestSupport.h"
#include "forms/FormsDriver.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/DefaultFrameServices.h"
#include "mainframe/TMFrame.h"
#include "mainframe/tests/FrameFakes.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/OutsideChannel.h"
#include "platform/Paths.h"
#include "quoteviews/TAlarm.h"

// The stand-ins of the outside programs, linked into an installation's program folder.
inline bool LinkStandIn(const std::string &programFolder, const char *name) {
  const std::string target = std::string(NORVON_STANDIN_FOLDER) + "/" + name;
  const std::string link = programFolder + "/" + name;
  unlink(link.c_str());
  return symlink(target.c_str(), link.c_str()) == 0;
}

// Where a test saves a picture of what it drew: the build's tests folder.
inline std::string PngPath(const std::string &name) { return std::string(NORVON_STANDIN_FOLDER) + "/../tests/" + name; }

inline std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits (real time, at most timeoutMs) until an outside program has left that text in a
// file; nothing in this process tells when another process writes a file.
inline bool WaitForFileText(const std::string &path, const std::string &text, int timeoutMs = 10000) {
  for (int waited = 0; waited < timeoutMs; waited += 5) {
    if (ReadText(path) == text) return true;
    usleep(5000);
  }
  return ReadText(path) == text;
}

// The fixture's markets with the status bar's index instruments.
inline void RenameIndexInstruments(const sim::InstallTree &tree, sim::MarketInstall &install) {
  const char *codes[] = {"000001", "399001"};
  for (int m = 0; m < 2; ++m) {
    STKNAME &e = install.names[m][0];
    std::memset(e.code, 0, sizeof e.code);
    std::memcpy(e.code, codes[m], 6);
    sim::WriteRecords(sim::MarketFilePath(tree, install.records[m], MarketFile::NameTable), install.names[m]);
  }
}

class FrameTest : public MarketTest {
 protected:
  static constexpr uint64_t kStartTick = 7'000'000;

  void SetUp() override {
    MarketTest::SetUp();
    Install(instrumentsPerMarket);
    RenameIndexInstruments(tree, install);
    // The shipped system formula store, as an installation has it.
    const std::string store = ReadText(std::string(NORVON_STANDIN_FOLDER) + "/NrIndexS.dat");
    ASSERT_FALSE(store.empty());
    sim::WriteBytes(tree.cfg + "/NrIndexS.dat", store.data(), store.size());
    platform::UseTestClock(kStartTick, platform::MakeSystemTime(2024, 5, 7, 10), 480);
    SetFrameServices(RecordingFrameServices());
    LoginScript() = LoginScriptData{};
    TMFrame::timerState = FrameTimerState{};
    ClientRights().Clear();
    platform::MessageBoxScript::Clear();
  }

  void TearDown() override {
    DeleteFrame();
    platform::PumpUntilIdle();
    SetFrameServices(DefaultFrameServices());
    platform::MessageBoxScript::Clear();
    ClientRights().Clear();
    if (platform::IsTestClock()) platform::UseRealClock();
    MarketTest::TearDown();
  }

  // The installation as the program ships it: the shipped settings of "..\cfg" (the colour
  // themes the user's settings start from) and the program's skin in the program folder
  // (the frame's top bar); then the start-up again, as a first run finds them: the user's
  // settings (made before from no shared file, with no colours) start as a copy of the
  // shipped ones.
  void UseShippedSettingsAndSkin() {
    const std::string settings = ReadText(std::string(NORVON_STANDIN_FOLDER) + "/cfg/SETTING.INI");
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(sim::WriteBytes(tree.cfg + "/SETTING.INI", settings.data(), settings.size()));
    ASSERT_TRUE(LinkStandIn(tree.bin, "skin"));
    DeleteFile(UserSettingFile());
    Init();
  }
  // Makes the frame (its FormCreate runs the start-up) and pumps what it posted.
  template <class Frame = TMFrame>
  Frame *Start() {
    auto *f = NewForm<Frame>(Application);
    frame = f;
    return f;
  }
  // Shows it: the page host (a FakePageHost) is made.
  FakePageHost *Show() {
    frame->Show();
    driver.Pump();
    return Fakes().pageHost;
  }
  // Closes it as the user does (questions answered by the message-box script); true when it
  // closed.
  bool Close() {
    bool closed = frame->CloseQuery();
    if (!closed) return false;
    TCloseAction action = caHide;
    frame->OnClose(frame, action);
    return true;
  }
  void DeleteFrame() {
    if (!frame) return;
    delete frame;
    frame = nullptr;
    RemoveDataCoreHooks();
    platform::CloseOutsideChannel();
    platform::PumpUntilIdle();
  }
  // Message boxes with that text.
  static size_t Boxes(const std::string &text) {
    size_t n = 0;
    for (const auto &b : platform::MessageBoxScript::Records()) n += b.text == text;
    return n;
  }
  // A file of the user folder, native.
  static std::string UserFileNative(const std::string &name) { return platform::ResolvePath(UserPath) + "/" + name; }

  int instrumentsPerMarket = 40;
  forms::FormsDriver driver;
  TMFrame *frame = nullptr;
};

// The frame started (offline) and shown: its page is a FakePageHost, the trace empty.
class ShownFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Start();
    host = Show();
    ASSERT_NE(host, nullptr);
    FrameTrace().clear();
  }
  FakePageHost *host = nullptr;
};
