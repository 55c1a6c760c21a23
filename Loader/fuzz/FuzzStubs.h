// The fuzz target's stand-ins for the platform and the files: nothing is shown, posted,
// sent or written; the outcome of the signature check and of the copy is chosen per input.
#pragma once

namespace loaderfuzz {
extern bool g_verdictGood;
extern bool g_copyWorks;
}  // namespace loaderfuzz
