// The views of the live tests: the real page, quote board, alert and information windows on
// the frame's recording parts, and as the page's trend chart kind a stand-in that takes the
// instrument the linked views are offered and records its mode switches (the trend chart is a
// view of its own).
#pragma once

#include "frame/FrameMessages.h"
#include "frame/PageHost.h"
#include "mainframe/tests/FrameFakes.h"
#include "pages/PageServices.h"
#include "pages/tests/StandInChildView.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/TInfoLinkDlg.h"
#include "quoteviews/TReport.h"

class LiveTrendView : public StandInChildView, public IChartView {
 public:
  LiveTrendView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
                const VIEW_ATTR_12 *attributes)
      : StandInChildView(page, node, history, data, attributes) {
    TakeAttributes(VIEW_TREND, attributes);
  }
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM) override {
    if (code == kNotifyLinked) attributes.stk = stk, attributes.blockNo = param;
  }
  IChartView *AsChart() override { return this; }
  bool TickMode() const override { return tick; }
  void ToggleTickMode() override { tick = !tick; }
  void RepaintInfoBox() override {}
  void SetZoomLevel(int) override {}
  void ReloadAll() override {}
  void ViewCommand(int) override {}
  bool TickListBrowsing() const override { return false; }
  bool tick = true;
};


// The frame's services for the live tests (the program's page, board, alert windows and
// information windows (the information-mine window, the open instrument chooser), the rest
// recording) and the stand-in trend chart; view kinds of the caller's own are
// registered afterwards.
inline void UseLiveViewServices() {
  FrameServices services = RecordingFrameServices();
  ClearViewKinds();
  AddPageServices(services);
  AddReportServices(services);
  AddAlertWindowServices(services);
  AddInfoWindowServices(services);
  SetFrameServices(services);
  RegisterViewClass<LiveTrendView>(VIEW_TREND);
}
