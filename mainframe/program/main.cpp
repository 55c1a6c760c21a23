// norvon: the terminal program. Its entry is NorvonEntry (mainframe/ProgramEntry.h); the
// screen is a real one when there is a display.
#include "mainframe/FrameServices.h"
#include "mainframe/ProgramEntry.h"
#include "platform/ScreenBackend.h"

int main() {
  platform::OpenScreen();
  FrameServices services;
  services.tradingEngine = MakeTradingEngine;
  SetFrameServices(std::move(services));
  NorvonEntry();
  return 0;
}
