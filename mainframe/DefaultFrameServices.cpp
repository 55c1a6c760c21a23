/*
 * Starts from the plain services and swaps in the frame's own two factories.
 */
#include "mainframe/DefaultFrameServices.h"

#include "mainframe/FrameQuoteStrip.h"
#include "mainframe/FrameStatusBar.h"

FrameServices DefaultFrameServices() {
  FrameServices s = PlainFrameServices();
  s.statusBar = MakeFrameStatusBar;
  s.quoteStrip = MakeFrameQuoteStrip;
  return s;
}
