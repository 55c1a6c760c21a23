// What the loader's tests share: a temporary program folder holding the run's public key
// (the current folder while a test runs), the update-server peer serving a package signed
// with the run's private key, a headless stand-in for the wizard's download side on a
// plain window, a recorder for the package start, and a bounded wait for a file that
// another process writes.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Loader/DownloadClient.h"
#include "Loader/tests/HeadlessClient.h"
#include "Loader/PackageSignature.h"
#include "Loader/UpdateFiles.h"
#include "Loader/UpdateStart.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Socket.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/tests/ScratchFolder.h"
#include "sim/update/UpdateKey.h"
#include "sim/update/UpdatePeer.h"

namespace loadertest {

// The run's key pair, made once per test program.
struct RunKeys {
  std::string privatePem;
  std::string publicPem;
};
inline const RunKeys &Keys() {
  static const RunKeys keys = [] {
    RunKeys k;
    EXPECT_TRUE(sim::update::MakeKeyPair(&k.privatePem, &k.publicPem));
    return k;
  }();
  return keys;
}
// Another pair, to sign packages the loader must refuse.
inline const RunKeys &OtherKeys() {
  static const RunKeys keys = [] {
    RunKeys k;
    EXPECT_TRUE(sim::update::MakeKeyPair(&k.privatePem, &k.publicPem));
    return k;
  }();
  return keys;
}

inline std::vector<uint8_t> Signed(const std::vector<uint8_t> &content, const RunKeys &keys = Keys()) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(sim::update::SignBytes(content, keys.privatePem, &out));
  return out;
}

// Content of n bytes that is not the same at every offset.
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto &b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return bytes;
}

// A signed package of exactly `total` bytes.
inline std::vector<uint8_t> SignedOfSize(size_t total, uint32_t seed = 1) {
  return Signed(Pattern(total - loader::kTrailerSize, seed));
}

inline uint64_t FileTimeValue(const FILETIME &ft) {
  return ft.dwLowDateTime | (static_cast<uint64_t>(ft.dwHighDateTime) << 32);
}

inline bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline unsigned Mode(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

inline bool WriteText(const std::string &path, const std::string &text) {
  return sim::update::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()), 0644);
}
inline std::string ReadText(const std::string &path) {
  const auto bytes = sim::update::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

// Waits (real time, bounded) until another process has put `name` into `folder`.
inline bool WaitForFile(const std::string &folder, const std::string &name, int timeoutMs) {
  const std::string path = folder + "/" + name;
  int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
  int left = timeoutMs;
  bool found = Exists(path);
  while (!found && left > 0) {
    pollfd p{fd, POLLIN, 0};
    const int slice = left < 200 ? left : 200;
    poll(&p, 1, slice);
    left -= slice;
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    found = Exists(path);
  }
  close(fd);
  return found;
}

// The run of the package stand-in as it wrote it down.
struct PackageRun {
  std::vector<std::string> args;
  std::string cwd;
};
inline PackageRun ReadPackageRun(const std::string &folder) {
  PackageRun run;
  bool ok = false;
  const auto bytes = sim::update::ReadAll(folder + "/UpdatePackageRun.txt", &ok);
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("arg ", 0) == 0) run.args.push_back(line.substr(4));
    if (line.rfind("cwd ", 0) == 0) run.cwd = line.substr(4);
    at = end + 1;
  }
  return run;
}

// A temporary program folder (the current folder) with the run's public key, the peer on
// loopback, a recorder of package starts and scripted message boxes.
class LoaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.Make("loader"));
    folder = scratch.root + "/bin";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    runtime = scratch.root + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    platform::SetRuntimeFolder(runtime.c_str());
    ASSERT_TRUE(SetCurrentDirectory(folder.c_str()));
    WriteKey(Keys().publicPem);
    platform::MessageBoxScript::Clear();
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    loader::SetPackageStarter([this](const std::vector<std::string> &argv, const std::string &dir) {
      starts.push_back({argv, dir});
      return startWorks;
    });
    package = SignedOfSize(5000);
    peer.SetPackage(package, kPackageTime);
    ASSERT_TRUE(peer.Start());
  }
  void TearDown() override {
    peer.Stop();
    WSACleanup();
    loader::SetPackageStarter(nullptr);
    platform::MessageBoxScript::Clear();
    platform::FlushProfileCache();
    platform::SetRuntimeFolder("");
    scratch.Remove();
  }

  void WriteKey(const std::string &pem) {
    ASSERT_TRUE(sim::update::WriteAll(folder + "/UpdateKey.pem", std::vector<uint8_t>(pem.begin(), pem.end()), 0644));
  }
  void SetServer(HeadlessClient &client, const char *address = "127.0.0.1", unsigned port = 0) {
    std::strcpy(client.m_szAddress, address);
    client.m_nPort = port ? port : peer.Port();
  }
  std::string Path(const char *name) const { return folder + "/" + name; }
  std::vector<uint8_t> Bytes(const char *name) const {
    bool ok = false;
    auto b = sim::update::ReadAll(Path(name), &ok);
    return b;
  }
  void PutPackage(const std::vector<uint8_t> &bytes, uint64_t fileTime) {
    ASSERT_TRUE(sim::update::WriteAll(Path("Update.Dll"), bytes, 0600));
    HANDLE f = CreateFile(".\\Update.Dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    FILETIME ft{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
    ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &ft));
    CloseHandle(f);
  }
  uint64_t PackageTimeOnDisk() const {
    uint32_t size = 0;
    FILETIME ft{0, 0};
    loader::ReadFileStamp(".\\Update.Dll", &size, &ft);
    return FileTimeValue(ft);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto &r : platform::MessageBoxScript::Records()) texts.push_back(r.text);
    return texts;
  }

  struct Start {
    std::vector<std::string> argv;
    std::string dir;
  };
  // 2021-06-01 08:30:00 UTC as a FILETIME.
  static constexpr uint64_t kPackageTime = 132670062000000000ull;

  ScratchFolder scratch;
  std::string folder, runtime;
  sim::update::UpdatePeer peer;
  std::vector<uint8_t> package;
  std::vector<Start> starts;
  bool startWorks = true;
};

}  // namespace loadertest
