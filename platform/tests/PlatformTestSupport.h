// Shared fixture of the platform tests: a fresh temporary folder per test, the drive root
// inside it, and the current folder put back afterwards.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/tests/ScratchFolder.h"

class PlatformTempTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-platform"));
    root_ = scratch_.root;
    platform::SetDriveRoot(root_ + "/drives");
  }
  void TearDown() override {
    platform::SetDriveRoot("");
    ASSERT_TRUE(scratch_.Remove());
  }

  std::string Native(const std::string &rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
  void MakeDirs(const std::string &rel) const {
    std::string path = root_;
    size_t start = 0;
    while (start <= rel.size()) {
      size_t slash = rel.find('/', start);
      path += "/" + rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      mkdir(path.c_str(), 0777);
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
  }
  void WriteNative(const std::string &rel, const std::string &data) const {
    FILE *f = std::fopen(Native(rel).c_str(), "wb");
    ASSERT_NE(f, nullptr) << rel;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  std::string ReadNative(const std::string &rel) const {
    std::string data;
    FILE *f = std::fopen(Native(rel).c_str(), "rb");
    if (!f) return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.append(buf, n);
    std::fclose(f);
    return data;
  }
  bool ExistsNative(const std::string &rel) const {
    struct stat st;
    return stat(Native(rel).c_str(), &st) == 0;
  }
  std::vector<std::string> ListNative(const std::string &rel) const {
    std::vector<std::string> names;
    DIR *d = opendir(Native(rel).c_str());
    if (!d) return names;
    while (struct dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
  void ChangeDir(const std::string &rel) const { ASSERT_EQ(chdir(Native(rel).c_str()), 0); }

  ScratchFolder scratch_;
  std::string root_;
};

// Reads everything a child process writes into a FIFO, waiting at most timeoutMs for it
// (a wait for the child, not a sleep).
inline std::string ReadFifo(const std::string &path, int timeoutMs) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "<no fifo>";
  std::string data;
  bool sawData = false;
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) break;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n > 0) {
      data.append(buf, static_cast<size_t>(n));
      sawData = true;
      continue;
    }
    if (n == 0 && sawData) break;  // the writer closed
    if (n == 0 && (p.revents & POLLHUP)) break;
    if (n < 0 && errno != EAGAIN) break;
  }
  close(fd);
  return data;
}
