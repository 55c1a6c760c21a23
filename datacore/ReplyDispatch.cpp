/*
 * Keeps the one installed reply dispatcher, null until set, without owning it.
 */
#include "datacore/ReplyDispatch.h"

namespace {
IReplyDispatcher *g_dispatcher = nullptr;
}

void SetReplyDispatcher(IReplyDispatcher *dispatcher) { g_dispatcher = dispatcher; }
IReplyDispatcher *GetReplyDispatcher() { return g_dispatcher; }
