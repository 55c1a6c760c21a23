// update: the update loader program. Its command line is its arguments joined by blanks
// ("-Silently" and "-runbynorv" are looked for anywhere in it). The wizard is shown on the
// real screen when there is a display; a silent run shows nothing and needs none.
#include <cstdio>
#include <string>

#include "Loader/UpdateMain.h"
#include "Loader/UpdateStart.h"
#include "platform/Paths.h"
#include "platform/ScreenBackend.h"

int main(int argc, char **argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  if (!loader::ParseSwitches(commandLine.c_str()).silent && !platform::OpenScreen()) {
    // A wizard nobody can see would wait for a click forever and hold the update lock.
    std::fprintf(stderr, "update: the wizard needs a screen; run with -Silently to update without one\n");
    return 1;
  }
  return loader::UpdateMain(commandLine.c_str(), platform::ProgramFolder().c_str());
}
