#include "elib/ESockWnd.h"

#include "elib/ESock.h"

LRESULT ESockWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_ESOCK_EVENT) return DefWindowProc(message, wParam, lParam);
  m_Queue.push_back(Notice{message, wParam, lParam});
  // Each notice is taken off the queue before its handler runs, so a drain entered again
  // from a handler's nested loop goes on with the next one: every notice is handled once,
  // in order.
  while (!m_Queue.empty()) {
    Notice n = m_Queue.front();
    m_Queue.pop_front();
    if (n.message == WM_ESOCK_EVENT) ESock::DispatchEvent(static_cast<SOCKET>(n.wParam), n.lParam);
  }
  return 0;
}
