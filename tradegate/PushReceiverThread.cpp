#include "tradegate/PushReceiverThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "tradegate/TradeGateSession.h"

namespace tradegate {

DWORD PushReceiverThread(LPVOID) {
  TradeGateSession &s = Session();
  s.pushTid = static_cast<long>(syscall(SYS_gettid));
  while (WaitForSingleObject(s.stopEvent, kPushPollMs) == WAIT_TIMEOUT) {
  }
  s.pushTid = 0;
  return 0;
}

}  // namespace tradegate
