// Stand-in of the messenger NorvMsgr that the terminal starts with its main window's handle
// number as its one argument. It connects to the terminal's outside channel, announces its
// own window to the terminal's window (message 2564, wParam 0, lParam its handle number) and
// writes every message it gets into "messenger.log" of its working folder (made anew at
// each start, readable by its owner only), one line each:
//   start <its argument>
//   announce <own handle number>
//   copydata <dwData> <length> <hex bytes>   (the password field of the 128-byte account
//                                              block masked: "**" for each byte that is set)
//   message <number> <wParam> <lParam>
//   forward
//   quit                      (2564 with wParam 3, after which it ends)
// It ends as well when the channel closes or after a minute.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/OutsideChannel.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

constexpr UINT kMessenger = 2564;
constexpr DWORD kAccountBlockSize = 128;
constexpr DWORD kPasswordOffset = 64;
FILE *g_log = nullptr;
DWORD g_started = 0;

void Log(const std::string &line) {
  if (!g_log) return;
  std::fprintf(g_log, "%s\n", line.c_str());
  std::fflush(g_log);
}

LRESULT CALLBACK MessengerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    std::string line = "copydata " + std::to_string(cds->dwData) + " " + std::to_string(cds->cbData) + " ";
    static const char kHex[] = "0123456789abcdef";
    const auto *p = static_cast<const unsigned char *>(cds->lpData);
    for (DWORD i = 0; i < cds->cbData; ++i) {
      // The account block: the user in bytes 0 to 63, the password in 64 to 127. The
      // password never reaches the log; what is seen is where it is set and its length.
      if (cds->cbData == kAccountBlockSize && i >= kPasswordOffset && p[i] != 0) {
        line += "**";
        continue;
      }
      line.push_back(kHex[p[i] >> 4]);
      line.push_back(kHex[p[i] & 15]);
    }
    Log(line);
    return 1;
  }
  if (message == kMessenger && wParam == 3) {
    Log("quit");
    PostQuitMessage(0);
    return 0;
  }
  if (message == WM_SHOWWINDOW) {
    if (wParam) Log("forward");
  }
  if (message >= WM_USER && message <= 0xFFFF) {
    Log("message " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 0;
  }
  if (message == WM_TIMER) {
    // Ends when the terminal's channel is gone, and after a minute in any case.
    if (platform::ConnectedChannelPeers().empty() || GetTickCount() - g_started > 60000) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const DWORD frame = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  // Owner-only from its creation; one left by an earlier run is cut and made private too.
  const int fd = open("messenger.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    fchmod(fd, 0600);
    g_log = fdopen(fd, "w");
    if (!g_log) close(fd);
  }
  g_started = GetTickCount();
  Log(std::string("start ") + argv[1]);
  WNDCLASS wc;
  std::memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = MessengerProc;
  wc.lpszClassName = "NorvMsgrStandIn";
  RegisterClass(&wc);
  HWND self = CreateWindowEx(0, "NorvMsgrStandIn", "NorvMsgr", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  if (!self || !platform::ConnectToStarter()) {
    Log("refused");
    return 1;
  }
  SetTimer(self, 1, 100, nullptr);
  Log("announce " + std::to_string(platform::WindowHandleNumber(self)));
  PostMessage(platform::StarterWindow(frame), kMessenger, 0, static_cast<LPARAM>(platform::WindowHandleNumber(self)));
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  platform::CloseOutsideChannel();
  if (g_log) std::fclose(g_log);
  return 0;
}
