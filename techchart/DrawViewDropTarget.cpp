/*
 * Creates a chart view's drop target once its window handle exists.
 */
#include "techchart/DrawViewDropTarget.h"

#include "techchart/TDrawView.h"

IDropTarget *TDrawView::MakeDropTarget() {
  return HandleAllocated() ? new CDrawViewDropTarget(Handle()) : nullptr;
}
