// Stand-in of the file-replacement program swapper: writes its arguments, one a line, into
// "swapper.log" of its working folder and ends.
#include <cstdio>

int main(int argc, char **argv) {
  FILE *log = std::fopen("swapper.log", "a");
  if (!log) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(log, "%s\n", argv[i]);
  std::fclose(log);
  return 0;
}
