// The push receiver: the thread that takes what the broker pushes. Between polls it waits
// up to 50 milliseconds on the stop event, which ends it at once.
#pragma once

#include "platform/WinTypes.h"

namespace tradegate {

constexpr DWORD kPushPollMs = 50;

// The thread routine (parameter unused).
DWORD PushReceiverThread(LPVOID parameter);

}  // namespace tradegate
