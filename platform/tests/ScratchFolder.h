// A fresh folder below /tmp for one test, and the test program's current folder kept so
// that a test may change into the scratch folder: Remove() goes back to the kept folder and
// deletes the scratch folder with everything in it. Header-only: the plug-in's tests use it
// too, without linking anything of the platform's tests.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct ScratchFolder {
  std::string root;      // the scratch folder, empty until Make
  std::string savedCwd;  // the current folder when it was made

  // Makes /tmp/<prefix>-XXXXXX and keeps the current folder; false when either fails.
  bool Make(const char *prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return false;
    root = pattern;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return false;
    savedCwd = cwd;
    return true;
  }

  // Back to the kept folder, then the scratch folder goes. False when the way back failed.
  bool Remove() {
    const bool back = savedCwd.empty() || chdir(savedCwd.c_str()) == 0;
    if (!root.empty()) {
      nftw(
          root.c_str(), [](const char *path, const struct stat *, int, struct FTW *) { return remove(path); }, 16,
          FTW_DEPTH | FTW_PHYS);
    }
    return back;
  }
};

// The whole of a file as bytes; empty when it can't be read.
inline std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
