// The download side of the wizard on a plain window, without the form: socket notices and
// the finish go to the client, page changes and the quit are recorded. The loader's tests
// and its benchmark drive downloads with it.
#pragma once

#include "Loader/DownloadClient.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace loadertest {

// The download side on a plain window: notices and the finish go to the client, page
// changes and the quit are recorded.
class HeadlessClient : public loader::DownloadClient {
 public:
  explicit HeadlessClient(const loader::LoaderSwitches &switches = {}) : DownloadClient(switches) {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = &HeadlessClient::Proc;
      wc.lpszClassName = "LoaderTestWindow";
      RegisterClass(&wc);
      return true;
    }();
    (void)registered;
    window = CreateWindowEx(0, "LoaderTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, this);
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~HeadlessClient() override { DestroyWindow(window); }

  HWND NotifyWindow() const override { return window; }
  void SetProgressMax(int m) override { progressMax = m; }
  void SetProgressPosition(int p) override { progressPos = p; }
  void QuitRequest() override { ++quits; }

  // Runs the loop until the client asked to quit (bounded in real time).
  bool RunUntilQuit(DWORD realTimeoutMs = 20000) {
    return platform::PumpUntil([&] { return quits > 0; }, realTimeoutMs);
  }

  HWND window = nullptr;
  int progressMax = -1;
  int progressPos = -1;
  int quits = 0;
  int connectFailures = 0;
  int connected = 0;

 protected:
  void OnConnectFailed() override { ++connectFailures; }
  void OnConnected() override {
    ++connected;
    progressMax = 0;
  }

 private:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *self = reinterpret_cast<HeadlessClient *>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (self && message == loader::kWmUpdateSocket) {
      self->OnSocketNotice(wParam, lParam);
      return 0;
    }
    if (self && message == loader::kWmUpdateFinish) {
      self->OnUpdateFinish(wParam);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
};

}  // namespace loadertest
