// A small program that the process and named-mutex tests start.
//   TestChild mutex <name>  exit code: 1 when the named mutex existed already, plus 2 when
//                           it could be taken at once, plus 4 when that timed out
//   TestChild exit <n>      exits with n
//   TestChild <args...>     writes its working folder and then each argument, one per line,
//                           to the file named by NORVON_TESTCHILD_OUT
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "platform/Threads.h"

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "mutex") == 0) {
    HANDLE m = CreateMutex(nullptr, FALSE, argv[2]);
    if (!m) return 100;
    int code = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    DWORD r = WaitForSingleObject(m, 0);
    if (r == WAIT_OBJECT_0) {
      code |= 2;
      ReleaseMutex(m);
    } else if (r == WAIT_TIMEOUT) {
      code |= 4;
    }
    CloseHandle(m);
    return code;
  }
  if (argc >= 3 && std::strcmp(argv[1], "exit") == 0) return std::atoi(argv[2]);
  const char *out = std::getenv("NORVON_TESTCHILD_OUT");
  if (!out) return 90;
  FILE *f = std::fopen(out, "w");
  if (!f) return 91;
  char cwd[PATH_MAX];
  std::fprintf(f, "%s\n", getcwd(cwd, sizeof(cwd)) ? cwd : "?");
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return 0;
}
