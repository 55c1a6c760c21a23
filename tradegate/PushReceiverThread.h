// The push receiver: the thread that takes what the broker pushes. It drains the waiting
// pushes from the broker library (each logged whole, then handled by PushHandler); when
// none waits it waits up to 50 milliseconds on the stop event, which ends it, and then asks
// the library for the connection state. Returns still held when it ends are logged and
// given back to the pool.
#pragma once

#include "platform/WinTypes.h"

namespace tradegate {

constexpr DWORD kPushPollMs = 50;

// The thread routine (parameter unused).
DWORD PushReceiverThread(LPVOID parameter);

}  // namespace tradegate
