// A test installation for the request ring, the request operations, the cache checks and
// the reply dispatcher: the fixture markets in a built market store, every market right, a
// recording window as the main frame, the test clock, a recording sender in place of the
// request link, a private temporary folder and recording stand-ins for the views and the
// price series.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "MarketTestSupport.h"
#include "datacore/CClientRights.h"
#include "datacore/CacheFreshness.h"
#include "datacore/ReplyMessages.h"
#include "datacore/ReplyViews.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TReplyDispatch.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TempFolder.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/Window.h"
#include "sim/ByteBuilder.h"

// Messages the stand-in frame (and the stand-in views) received, in order. A sent trend
// notice's 8-byte block is copied, since it lives only during the call.
struct FrameMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD block[2];
};

inline std::vector<FrameMessage> &FrameMessages() {
  static std::vector<FrameMessage> messages;
  return messages;
}

inline LRESULT CALLBACK FrameRecorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    FrameMessage m{hwnd, message, wParam, lParam, {0, 0}};
    if (message == WM_FRAME_SERVERREPLY && (wParam >> 16) == PKG_TREND && lParam != 0)
      std::memcpy(m.block, reinterpret_cast<const void *>(lParam), sizeof m.block);
    FrameMessages().push_back(m);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline HWND CreateFrameRecorder() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = FrameRecorderProc;
    wc.lpszClassName = "RequestTestFrame";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "RequestTestFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// The views of a page and the price series, as the dispatcher reaches them.
struct RecordingViews : IReplyViews, IReplySeries {
  HWND FindViewWindow(DWORD viewId) override {
    for (const auto &v : views)
      if (v.first == viewId) return v.second;
    return nullptr;
  }
  void RedrawFastChangeColumn(DWORD viewId) override { redrawn.push_back(viewId); }
  void ShowArrivedNote(const char *fileName) override { notes.push_back(fileName); }
  void TakeDayData(const STKPTR &stk) override { dayData.push_back(stk.Packed()); }

  std::vector<std::pair<DWORD, HWND>> views;
  std::vector<DWORD> redrawn;
  std::vector<std::string> notes;
  std::vector<DWORD> dayData;
};

inline REQITEM MakeRequest(int kind, int market = 0, const char *code = "", intptr_t mode = 0, intptr_t param1 = 0,
                           intptr_t param2 = 0, DWORD owner = 0) {
  REQITEM r;
  std::memset(&r, 0, sizeof r);
  r.kind = static_cast<BYTE>(kind);
  r.market = static_cast<WORD>(market);
  platform::CopyGbkField(r.code, sizeof r.code, code);
  r.mode = mode;
  r.param1 = param1;
  r.param2 = param2;
  r.owner = owner;
  return r;
}

inline PKGHEAD ReplyHead(int type, int part = 0, int parts = 1, size_t length = 0) {
  PKGHEAD h;
  std::memset(&h, 0, sizeof h);
  h.mark = kFrameMarkData;
  h.type = static_cast<BYTE>(type);
  h.totalParts = static_cast<WORD>(parts);
  h.partIndex = static_cast<WORD>(part);
  h.bodyLength = static_cast<WORD>(length);
  return h;
}

// Little-endian byte building.
using Bytes = sim::ByteBuilder;

inline std::vector<BYTE> ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline time_t FileMTime(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// UNIX seconds of a UTC date-time.
inline time_t UtcSeconds(int year, int month, int day, int hour, int minute) {
  return static_cast<time_t>(platform::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
                                 86400 +
                             hour * 3600 + minute * 60);
}

class RequestTest : public MarketTest {
 protected:
  // The day-only exchange: clock at +8, opening at 09:00 (minute 540).
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 3;

  void SetUp() override {
    MarketTest::SetUp();
    Install(10);
    ASSERT_TRUE(Build());
    const SYSTEMTIME local = platform::MakeSystemTime(2024, 5, 7, 10);
    platform::UseTestClock(1'000'000, local, 480);
    DSINFO record;
    std::memset(&record, 0xFF, sizeof record);
    record.dosDate = 0;
    ClientRights().Clear();
    ClientRights().Apply(record);
    frame = CreateFrameRecorder();
    ClientRights().SetFrameWindow(frame);
    FrameMessages().clear();
    RequestRing().ResetRequestRing();
    RequestRing().SetSender([this](REQITEM &r) {
      sent.push_back(r);
      return sendResult;
    });
    ResetStaleBarCuts();
    tempFolder = root + "/tmp";
    ::mkdir(tempFolder.c_str(), 0700);
    SetTempFolder(sim::WinPath(tempFolder, true).c_str());
    SetReplyViews(&views);
    SetReplySeries(&views);
    NewsIndex.SetDataRoot("..\\");
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    NewsIndex.dirty = 0;
    m = M(kMarket);
    code = Code(kMarket, kIndex);
  }

  void TearDown() override {
    platform::PumpUntilIdle();
    RequestRing().ResetRequestRing();
    RequestRing().SetSender(nullptr);
    SetReplyViews(nullptr);
    SetReplySeries(nullptr);
    SetTempFolder("");
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    NewsIndex.dirty = 0;
    ResetStaleBarCuts();
    ClientRights().Clear();
    if (frame) DestroyWindow(frame);
    platform::PumpUntilIdle();
    platform::UseRealClock();
    MarketTest::TearDown();
  }

  // Moves the program clock (UTC) and the market clocks.
  void SetClock(PACKTIME utc) {
    SetProgramClock(utc);
    for (int i = 0; i < TDataIO::marketCount; ++i) {
      if (TMarketData *mk = M(i)) {
        mk->SetClock(utc);
        mk->ResetTradingDates();
      }
    }
  }

  // Hands one reply part to the dispatcher and lets the posted messages arrive.
  int Dispatch(int type, const std::vector<BYTE> &body, int part = 0, int parts = 1) {
    const PKGHEAD h = ReplyHead(type, part, parts, body.size());
    const int r = ReplyDispatch().DispatchInfo(nullptr, h, body.data(), static_cast<int>(body.size()));
    platform::PumpUntilIdle();
    return r;
  }

  // The server-reply notices to the frame, in order.
  std::vector<FrameMessage> Replies(int type = -1) const {
    std::vector<FrameMessage> out;
    for (const auto &f : FrameMessages())
      if (f.message == WM_FRAME_SERVERREPLY && (type < 0 || static_cast<int>(f.wParam >> 16) == type)) out.push_back(f);
    return out;
  }

  std::string Native(MarketFile file, PACKTIME day = 0) const { return FilePath(kMarket, file, code, day); }
  std::string DataFile(const std::string &relative) const { return tree.data + "/" + relative; }
  // An instrument handle in packed form, as the notices carry it (with its category).
  static DWORD Stk(int market, int index) {
    return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)).Packed();
  }
  LPARAM Instrument() const { return static_cast<LPARAM>(Stk(kMarket, kIndex)); }

  HWND frame = nullptr;
  std::vector<REQITEM> sent;
  int sendResult = 0;
  RecordingViews views;
  std::string tempFolder;
  TMarketData *m = nullptr;
  std::string code;
};
