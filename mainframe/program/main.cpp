// norvon: the terminal program. Its entry is NorvonEntry (mainframe/ProgramEntry.h); the
// screen is a real one when there is a display.
#include "mainframe/ProgramEntry.h"
#include "platform/ScreenBackend.h"

int main() {
  platform::OpenScreen();
  NorvonEntry();
  return 0;
}
