// A stand-in main frame for the quote views' dialogs: MFrame while it lives, a recording
// frame window, the frame's recording menus, and the views' notices in a list. The rest of
// IMainFrame answers as a frame without parts.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "frame/MainFrame.h"
#include "mainframe/tests/FrameFakes.h"

class QuoteViewsFrame : public IMainFrame {
 public:
  QuoteViewsFrame() : window_(CreatePartWindow()) {
    FrameTrace().clear();
    WindowRecords().clear();
    previous_ = MFrame;
    MFrame = this;
  }
  ~QuoteViewsFrame() {
    MFrame = previous_;
    DestroyWindow(window_);
    WindowRecords().clear();
  }
  QuoteViewsFrame(const QuoteViewsFrame &) = delete;
  QuoteViewsFrame &operator=(const QuoteViewsFrame &) = delete;

  // The messages that reached the frame window.
  std::vector<RecordedWindowMessage> Messages(UINT message) const {
    std::vector<RecordedWindowMessage> out;
    for (const auto &m : WindowRecords()[window_])
      if (m.message == message) out.push_back(m);
    return out;
  }

  std::vector<NotifyCall> notices;
  RecordingMenus menus;
  FrameStatus status;
  IPageHost *page = nullptr;  // the page host PageHost() gives (a test's fake)

  TCustomForm *Form() override { return nullptr; }
  HWND FrameWindow() override { return window_; }
  void NotifyViews(int code, const STKPTR &stk, DWORD param, DWORD extra) override {
    notices.push_back({code, stk, param, extra});
  }
  void UpdatePushSubscription(bool) override {}
  int ConnectionState() override { return 0; }
  bool HasMarketRight(int, int) override { return true; }
  bool HasServiceRight(int) override { return true; }
  int ConnectInfoClient(HWND, int, int, int) override { return -1; }
  void StartRealData(HWND, int) override {}
  bool ModalDialogOpen() const override { return modal_; }
  void SetModalDialogOpen(bool open) override { modal_ = open; }
  IPageHost *PageHost() override { return page; }
  ITradingPanel *TradingPanel() override { return nullptr; }
  ITradingEngine *TradingEngine() override { return nullptr; }
  IQuoteStrip *QuoteStrip() override { return nullptr; }
  IFrameMenus *Menus() override { return &menus; }
  FrameStatus &Status() override { return status; }

 private:
  HWND window_;
  IMainFrame *previous_ = nullptr;
  bool modal_ = false;
};
