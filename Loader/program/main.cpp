// update: the update loader program. Its command line is its arguments joined by blanks
// ("-Silently" and "-runbynorv" are looked for anywhere in it).
#include <string>

#include "Loader/UpdateMain.h"
#include "platform/Paths.h"

int main(int argc, char **argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return loader::UpdateMain(commandLine.c_str(), platform::ProgramFolder().c_str());
}
