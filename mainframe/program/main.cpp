// norvon: the terminal program. Its entry is NorvonEntry (mainframe/ProgramEntry.h); the
// screen is a real one when there is a display. The parts that plug into the frame add
// their factories to the frame's services first.
#include "mainframe/ClientRight.h"
#include "mainframe/FrameServices.h"
#include "mainframe/ProgramEntry.h"
#include "pages/PageServices.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/MessageWindowsPart.h"
#include "quoteviews/TSmartKB.h"

int main() {
  platform::OpenScreen();
  FrameServices services = GetFrameServices();
  services.loginDialog = MakeClientRightLogin;
  AddPageServices(services);
  AddAlertWindowServices(services);
  AddMessageWindowServices(services);
  AddKeyboardWizardServices(services);
  SetFrameServices(std::move(services));
  NorvonEntry();
  return 0;
}
