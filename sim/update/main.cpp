// updatepeer: the update-server peer on a loopback port, for the demo and for tests that
// want it as a separate process.
//
//   updatepeer --package FILE [--key PRIVATE.pem] [--host 127.0.0.1] [--port N]
//              [--no-ack-wait] [--delay-ms N] [--coalesce N] [--split-at N]...
//              [--bad-length N] [--end-after N] [--close-after N] [--close-after-end]
//              [--extra-bytes N] [--short-info]
//
// Serves FILE (signed at start with --key, as the update loader expects) with the file's
// modification time. A port of 0 (the default) takes a free one. Prints
// "update <host>:<port>", then "ready"; after that one line per frame received (the
// request with its size and time, each acknowledgement with its count). SIGINT or SIGTERM
// stops it.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/quote/SocketIo.h"
#include "sim/update/UpdatePeer.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

int Usage() {
  std::fprintf(stderr,
               "usage: updatepeer --package FILE [--key PRIVATE.pem] [--host H] [--port N] [--no-ack-wait] "
               "[--delay-ms N] [--coalesce N] [--split-at N]... [--bad-length N] [--end-after N] "
               "[--close-after N] [--close-after-end] [--extra-bytes N] [--short-info]\n");
  return 2;
}

uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
  return b.size() < at + 4 ? 0
                           : static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                 (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

int main(int argc, char **argv) {
  using namespace sim::update;
  std::string host = "127.0.0.1", package, key;
  uint16_t port = 0;
  PeerScript script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-ack-wait") {
      script.waitForAcks = false;
      continue;
    }
    if (arg == "--close-after-end") {
      script.closeAfterEnd = true;
      continue;
    }
    if (arg == "--short-info") {
      script.shortInfo = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const char *value = argv[++i];
    const long long n = std::strtoll(value, nullptr, 10);
    if (arg == "--package") package = value;
    else if (arg == "--key") key = value;
    else if (arg == "--host") host = value;
    else if (arg == "--port") port = static_cast<uint16_t>(n);
    else if (arg == "--delay-ms") script.delayMsPerFrame = static_cast<int>(n);
    else if (arg == "--coalesce") script.coalesceFrames = static_cast<size_t>(n);
    else if (arg == "--split-at") script.splitAt.push_back(static_cast<size_t>(n));
    else if (arg == "--bad-length") script.badFrameLength = static_cast<int>(n);
    else if (arg == "--end-after") script.endAfter = n;
    else if (arg == "--close-after") script.closeAfter = n;
    else if (arg == "--extra-bytes") script.extraBytes = static_cast<uint32_t>(n);
    else return Usage();
  }
  if (package.empty()) return Usage();
  if (!sim::quote::IsLoopbackAddress(host)) {
    std::fprintf(stderr, "updatepeer serves loopback addresses only\n");
    return 2;
  }
  UpdatePeer peer;
  std::string error;
  if (!peer.LoadPackage(package, key, &error)) {
    std::fprintf(stderr, "updatepeer: %s\n", error.c_str());
    return 1;
  }
  peer.SetScript(script);
  if (!peer.Start(host, port)) {
    std::fprintf(stderr, "updatepeer: cannot listen on %s:%u\n", host.c_str(), port);
    return 1;
  }
  std::printf("update %s:%u\nready\n", peer.Host().c_str(), peer.Port());
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  size_t printed = 0;
  while (!g_stop) {
    peer.WaitFor([&] { return g_stop.load() || peer.Frames().size() > printed; }, 200);
    const std::vector<ReceivedFrame> frames = peer.Frames();
    for (; printed < frames.size(); ++printed) {
      const ReceivedFrame &f = frames[printed];
      if (f.type == 13 && f.body.size() == 12) {
        std::printf("conn %d request size %u time %llu\n", f.connection, U32(f.body, 0),
                    static_cast<unsigned long long>(U32(f.body, 4) | (static_cast<uint64_t>(U32(f.body, 8)) << 32)));
      } else if (f.type == 16 && f.body.size() == 4) {
        std::printf("conn %d ack %u\n", f.connection, U32(f.body, 0));
      } else {
        std::printf("conn %d type %u length %u\n", f.connection, f.type, f.length);
      }
    }
    std::fflush(stdout);
  }
  peer.Stop();
  return 0;
}
