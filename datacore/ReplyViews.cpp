/*
 * Keeps two borrowed pointers; a setter replaces without deleting, so an installed object must be
 * unset before it dies.
 */
#include "datacore/ReplyViews.h"

namespace {
IReplyViews *g_views = nullptr;
IReplySeries *g_series = nullptr;
}  // namespace

void SetReplyViews(IReplyViews *views) { g_views = views; }
IReplyViews *GetReplyViews() { return g_views; }
void SetReplySeries(IReplySeries *series) { g_series = series; }
IReplySeries *GetReplySeries() { return g_series; }
