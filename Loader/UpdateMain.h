// The entry of the update loader: the program's main hands it the command line (its
// arguments joined by blanks) and the program's folder; tests call it in-process.
#pragma once

namespace loader {

// The five steps: the switches; the program folder made the current folder; the owned
// named mutex (one loader at a time, across processes); Windows Sockets 1.1; the wizard's
// message loop, after which the sockets are stopped and the mutex closed. Always 0.
int UpdateMain(const char *commandLine, const char *programFolder);

}  // namespace loader
