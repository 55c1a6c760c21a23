// norvon: the terminal program. Its entry is NorvonEntry (mainframe/ProgramEntry.h); the
// screen is a real one when there is a display. The parts that plug into the frame add
// their factories to the frame's services first (ProgramServices.h).
#include "mainframe/ProgramEntry.h"
#include "mainframe/program/ProgramServices.h"
#include "platform/ScreenBackend.h"

int main() {
  platform::OpenScreen();
  InstallProgramServices();
  NorvonEntry();
  ReleaseProgramServices();
  return 0;
}
