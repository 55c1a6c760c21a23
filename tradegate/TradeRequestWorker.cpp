#include "tradegate/TradeRequestWorker.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "tradegate/TradeGateSession.h"

namespace tradegate {

DWORD TradeRequestWorker(LPVOID) {
  TradeGateSession &s = Session();
  s.workerTid = static_cast<long>(syscall(SYS_gettid));
  for (;;) {
    WaitForSingleObject(s.requestEvent, INFINITE);
    int32_t type = s.requestType.load();
    if (type == kRequestEnd) break;
    RunRequest(type);
  }
  s.workerTid = 0;
  return 0;
}

void RunRequest(int32_t) {
  // No request routine is served yet: every type only hands the worker back.
  FinishRequest();
}

}  // namespace tradegate
