// What every libFuzzer target of the project shares: seed inputs written by the project's
// own generators, and a scratch installation folder.
//
// A target calls WriteSeedsIfAsked from LLVMFuzzerInitialize. Run as
// `<target> -write_seeds=DIR` it writes each seed the generator adds as DIR/<name> and
// exits; otherwise nothing happens (scripts/fuzz writes the seeds into the corpus folder
// before the first run).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sim/ByteBuilder.h"

namespace fuzz {

class Seeds {
 public:
  void Add(const std::string &name, std::vector<uint8_t> bytes) { seeds_.emplace_back(name, std::move(bytes)); }
  void Add(const std::string &name, const void *data, size_t n) {
    const auto *p = static_cast<const uint8_t *>(data);
    Add(name, std::vector<uint8_t>(p, p + n));
  }
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> &All() const { return seeds_; }

 private:
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds_;
};

template <class Generator>
void WriteSeedsIfAsked(int argc, char **argv, Generator generate) {
  static const char kFlag[] = "-write_seeds=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) != 0) continue;
    // Absolute before the generator runs: some change the working folder.
    std::error_code error;
    const std::string dir = std::filesystem::absolute(argv[i] + sizeof kFlag - 1, error).string();
    ::mkdir(dir.c_str(), 0755);
    Seeds seeds;
    generate(seeds);
    for (const auto &s : seeds.All()) {
      const std::string path = dir + "/" + s.first;
      FILE *f = std::fopen(path.c_str(), "wb");
      if (f == nullptr || std::fwrite(s.second.data(), 1, s.second.size(), f) != s.second.size()) std::exit(1);
      std::fclose(f);
    }
    std::printf("%zu seeds written to %s\n", seeds.All().size(), dir.c_str());
    std::exit(0);
  }
}

// A folder of its own below /dev/shm when it exists (files written per input cost little
// there), else below the system's temporary folder; "" when none can be made.
inline std::string ScratchFolder(const char *what) {
  struct stat st;
  const char *base = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/norvon-fuzz-" + what + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return std::string();
  // Removed when the run ends normally (a crashed run leaves it for a look).
  static std::vector<std::string> made;
  if (made.empty()) {
    std::atexit([] {
      std::error_code error;
      for (const std::string &folder : made) std::filesystem::remove_all(folder, error);
    });
  }
  made.emplace_back(name.data());
  return made.back();
}

// The same folder below /dev/shm (or /tmp) in every run, made when missing (mode 0700).
inline std::string FixedFolder(const char *what) {
  struct stat st;
  const char *base = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) ? "/dev/shm" : "/tmp";
  const std::string folder = std::string(base) + "/norvon-fuzz-" + what;
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

using Bytes = sim::ByteBuilder;

// The input (or a seed) as a file; false when it cannot be written whole.
inline bool WriteFile(const std::string &native, const void *data, size_t n) {
  FILE *f = std::fopen(native.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = n == 0 || std::fwrite(data, 1, n, f) == n;
  return std::fclose(f) == 0 && written;
}

// A whole file (empty when it cannot be read).
inline std::vector<uint8_t> ReadFile(const std::string &native) {
  std::vector<uint8_t> out;
  if (FILE *f = std::fopen(native.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return out;
}

}  // namespace fuzz
