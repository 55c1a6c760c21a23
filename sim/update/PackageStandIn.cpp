// updatepackage: a stand-in for the update package "Update.Dll" that the loader starts.
// It writes its arguments and its current folder to "UpdatePackageRun.txt" beside its own
// file (written under another name and renamed, so a reader sees it whole):
//   arg <argument>      one line per argument after the program
//   cwd <folder>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  std::string folder(self);
  folder.resize(folder.rfind('/'));
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 1;
  std::string text;
  for (int i = 1; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
  text += std::string("cwd ") + cwd + "\n";
  const std::string path = folder + "/UpdatePackageRun.txt";
  const std::string part = path + ".part";
  FILE *f = std::fopen(part.c_str(), "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return 1;
  return std::rename(part.c_str(), path.c_str()) == 0 ? 0 : 1;
}
