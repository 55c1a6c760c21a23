// The update loader's download against a plain loopback copy, in the same run: a signed
// 4 MiB package through the update-server peer on loopback (no waits for the
// acknowledgements: the socket notices, the frame receiver, the temporary file, the
// signature check, the copy to ".\Update.Dll" and its stamp) against the same bytes sent
// over a loopback socket and written to a file. At the end the ratio is printed.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Loader/DownloadClient.h"
#include "Loader/tests/HeadlessClient.h"
#include "Loader/UpdateStart.h"
#include "bench/BenchRatio.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/Socket.h"
#include "platform/Window.h"
#include "sim/update/UpdateKey.h"
#include "sim/update/UpdatePeer.h"

namespace {

constexpr size_t kPackageSize = 4u << 20;

// A program folder with a fresh key, and the peer serving a signed package.
struct Setup {
  Setup() {
    char pattern[] = "/tmp/loader-bench-XXXXXX";
    folder = mkdtemp(pattern);
    std::string priv, pub;
    sim::update::MakeKeyPair(&priv, &pub);
    sim::update::WriteAll(folder + "/UpdateKey.pem", std::vector<uint8_t>(pub.begin(), pub.end()), 0644);
    std::vector<uint8_t> content(kPackageSize - 80);
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    sim::update::SignBytes(content, priv, &package);
    SetCurrentDirectory(folder.c_str());
    loader::SetPackageStarter([](const std::vector<std::string> &, const std::string &) { return true; });
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    sim::update::PeerScript script;
    script.waitForAcks = false;
    peer.SetScript(script);
    peer.SetPackage(package, 132670062000000000ull);
    peer.Start();
  }
  ~Setup() {
    peer.Stop();
    for (const char *name : {"UpdateKey.pem", "nutmp.tmp", "Update.Dll", "copy.bin"}) {
      std::remove((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
  }
  std::string folder;
  std::vector<uint8_t> package;
  sim::update::UpdatePeer peer;
};

Setup &TheSetup() {
  static Setup setup;
  return setup;
}

void BM_UpdateDownload(benchmark::State &state) {
  Setup &s = TheSetup();
  for (auto _ : state) {
    std::remove((s.folder + "/Update.Dll").c_str());
    loadertest::HeadlessClient client;
    std::strcpy(client.m_szAddress, "127.0.0.1");
    client.m_nPort = s.peer.Port();
    client.Connect();
    platform::PumpUntil([&] { return client.quits > 0 || client.connectFailures > 0; }, 60000);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPackageSize));
}
BENCHMARK(BM_UpdateDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the bytes over a loopback socket (the same socket layer) into a file.
void BM_LoopbackCopy(benchmark::State &state) {
  Setup &s = TheSetup();
  SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  listen(listener, 1);
  int length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length);
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    std::thread server([&] {
      SOCKET c = accept(listener, nullptr, nullptr);
      const char *p = reinterpret_cast<const char *>(s.package.data());
      size_t left = s.package.size();
      while (left > 0) {
        const int n = send(c, p, static_cast<int>(left < 65536 ? left : 65536), 0);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
      }
      closesocket(c);
    });
    SOCKET c = socket(AF_INET, SOCK_STREAM, 0);
    connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    FILE *out = std::fopen((s.folder + "/copy.bin").c_str(), "wb");
    for (;;) {
      const int n = recv(c, buffer.data(), static_cast<int>(buffer.size()), 0);
      if (n <= 0) break;
      std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out);
    }
    std::fclose(out);
    closesocket(c);
    server.join();
  }
  closesocket(listener);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPackageSize));
}
BENCHMARK(BM_LoopbackCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv,
                                 {{"BM_UpdateDownload/real_time", "BM_LoopbackCopy/real_time",
                                   "4 MiB package through the peer vs loopback copy"}});
}
