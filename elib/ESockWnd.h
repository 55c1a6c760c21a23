// ESockWnd: the hidden, zero-sized window that receives the notices of every ESock as
// message WM_ESOCK_EVENT (883) and hands them, in the order they arrived, to
// ESock::DispatchEvent.
//
// Notices wait in a queue that grows as needed: none is ever dropped. A handler that runs
// a nested message loop (a message box) lets further notices arrive meanwhile; they are
// handled from the same queue, each once and in arrival order.
#pragma once

#include <deque>

#include "elib/EWnd.h"
#include "platform/WinTypes.h"

class ESockWnd : public EWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  // Notices not handled yet.
  std::deque<Notice> m_Queue;
};
