/*
 * Drains pushes into a handler that lives on this thread's stack, so the sequence state lasts
 * exactly as long as the thread.
 */
#include "tradegate/PushReceiverThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tradegate/BrokerLibrary.h"
#include "tradegate/PushHandler.h"
#include "tradegate/TradeGateLog.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

DWORD PushReceiverThread(LPVOID) {
  TradeGateSession &s = Session();
  s.pushTid = static_cast<long>(syscall(SYS_gettid));
  const BrokerFunctions &f = s.library.Functions();
  PushHandler handler(SessionPushSink());
  std::vector<char> buffer(kBrokerPushSize + 1, '\0');
  for (;;) {
    const int waiting = f.CheckPushDataArrival ? f.CheckPushDataArrival() : 0;
    if (waiting > 0) {
      for (int i = 0; i < waiting; ++i) {
        int length = static_cast<int>(kBrokerPushSize);
        if (f.ReceivePushData(buffer.data(), &length) != 0) continue;
        if (length < 0) length = 0;
        // The length is forced into 0 to kBrokerPushSize before it serves as an index; the
        // buffer's one extra byte takes the terminator.
        if (length > static_cast<int>(kBrokerPushSize)) length = static_cast<int>(kBrokerPushSize);
        buffer[static_cast<size_t>(length)] = '\0';
        const std::string_view message(buffer.data(), std::strlen(buffer.data()));
        TradeGateLog::WriteGateLog(message);
        handler.HandleMessage(message);
      }
      // Asks again without waiting, so the stop event and the connection state are looked at only
      // once no push is waiting.
      continue;
    }
    // Any result but a timeout ends the loop, a failed wait included.
    if (WaitForSingleObject(s.stopEvent, kPushPollMs) != WAIT_TIMEOUT) break;
    if (f.GetConnectionStatus) handler.HandleConnectionState(f.GetConnectionStatus());
  }
  handler.Check().ReleaseAll();
  s.pushTid = 0;
  return 0;
}

}  // namespace tradegate
