// The real main frame in the place of the data core's recording hub, for the road tests
// that start from the data core's fixtures (their market store, links and peer): it is
// made with the recording fakes and a login that answers "logged in" without touching the
// links, so it routes what the fixture's links and series send it. Every message of the
// program's own that reaches it is logged in HubLog() before it is handled, so notices it
// causes follow their message in the log.
#pragma once

#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/tests/RealTimeTestSupport.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/DefaultFrameServices.h"
#include "mainframe/TMFrame.h"
#include "mainframe/tests/FrameFakes.h"
#include "platform/OutsideChannel.h"

inline TMFrame *MakeRoutingFrame() {
  SetFrameServices(RecordingFrameServices());
  LoginScript() = LoginScriptData{};
  LoginScript().result = 1;
  TMFrame *frame = NewForm<TMFrame>(Application);
  const HWND window = frame->Handle();
  auto handle = frame->WindowProc;
  frame->WindowProc = [window, handle](TMessage &m) {
    if (m.Msg >= WM_USER && m.Msg < WM_APP) {
      HubMessage logged{window, m.Msg, m.WParam, m.LParam, 0, STKPTR()};
      if (m.Msg == WM_FRAME_VIEWNOTIFY && m.WParam == kViewNotifyQuote) {
        const auto *entry = reinterpret_cast<const _nrapp_pkg_ *>(m.LParam);
        logged.mask = entry->mask;
        logged.stk = entry->stk;
      }
      HubLog().push_back(logged);
    }
    handle(m);
  };
  return frame;
}

// Deletes the frame; the links stay the fixture's.
inline void DeleteRoutingFrame(TMFrame *frame) {
  if (!frame) return;
  TNormalClnt *link = RequestLink();
  TRealDataClnt *rt = RealTimeLink();
  SetRequestLink(nullptr);
  SetRealTimeLink(nullptr);
  delete frame;
  SetRequestLink(link);
  SetRealTimeLink(rt);
  RemoveDataCoreHooks();
  platform::CloseOutsideChannel();
  SetFrameServices(DefaultFrameServices());
}
