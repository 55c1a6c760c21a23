// The update-server peer: the server side of the update loader's download, for tests and
// the demo, on loopback only. Each connection sends one request (type 13: size and
// FILETIME of the package the loader holds); the peer answers 15 ("up to date") when both
// equal its package's, else the file information (19), the package in data frames (14) of
// 1,021 bytes and the end of the file (17), and then waits for the loader to close. Every
// frame received (the request, the acknowledgements 16) is recorded.
//
// The script makes it misbehave: frames gathered into one write or cut at any byte, a
// hold at a byte until the test releases it, a frame of an impossible length, an end of
// file after fewer bytes, a close in the middle or right after the end, data beyond the
// size, a short file information, a pause per frame, not waiting for acknowledgements.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sim/quote/TcpServer.h"

namespace sim::update {

constexpr size_t kChunk = 1021;

struct PeerScript {
  bool waitForAcks = true;        // send the next data frame only after the last full one's ack
  int delayMsPerFrame = 0;        // real-time pause before each frame
  size_t coalesceFrames = 1;      // frames gathered into one write
  std::vector<size_t> splitAt;    // offsets of the answer stream at which a write is cut
  long long holdAt = -1;          // after this many bytes of the answer, wait for Release()
  bool holdBeforeClose = false;   // after the last frame, wait for Release() before closing
  int badFrameLength = 0;         // right after the 19: a frame announcing this length
  long long endAfter = -1;        // 17 after this many data bytes (a short count), then close
  long long closeAfter = -1;      // close after this many data bytes, without 17
  bool closeAfterEnd = false;     // close right after 17 (else wait for the loader to close)
  uint32_t extraBytes = 0;        // data beyond the announced size, before 17
  bool shortInfo = false;         // a 19 whose body is 11 bytes
};

// A frame the peer received.
struct ReceivedFrame {
  int connection = 0;
  uint16_t length = 0;
  uint8_t type = 0;
  std::vector<uint8_t> body;  // after the type
};

class UpdatePeer {
 public:
  UpdatePeer() = default;
  ~UpdatePeer();
  UpdatePeer(const UpdatePeer &) = delete;
  UpdatePeer &operator=(const UpdatePeer &) = delete;

  // Listens on a loopback address (port 0: a free port).
  bool Start(const std::string &host = "127.0.0.1", uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return server_.Port(); }
  const std::string &Host() const { return server_.Host(); }

  // The package served, with the last-write time it announces.
  void SetPackage(std::vector<uint8_t> bytes, uint64_t fileTime);
  // Serves a file, announcing its modification time; signs it first when a private key
  // file is given. False with a reason.
  bool LoadPackage(const std::string &path, const std::string &privateKeyPath, std::string *error);
  std::vector<uint8_t> Package() const;
  uint64_t PackageTime() const;

  void SetScript(const PeerScript &script);
  // Lets a held answer go on.
  void Release();

  std::vector<ReceivedFrame> Frames() const;
  // The counts of the acknowledgements received, in order.
  std::vector<uint32_t> Acks() const;
  // Bytes of answer written on all connections.
  uint64_t BytesSent() const;
  int Connections() const { return server_.Accepted(); }
  // Connections whose handling has ended.
  int Finished() const;
  // Waits (real time) until pred() holds, checking it whenever the peer records something.
  bool WaitFor(const std::function<bool()> &pred, int timeoutMs) const;

  // Called with each frame received (on the connection's reader thread).
  std::function<void(const ReceivedFrame &)> onFrame;

 private:
  void Serve(int fd);
  void Record(ReceivedFrame frame);

  quote::TcpServer server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<uint8_t> package_;
  uint64_t packageTime_ = 0;
  PeerScript script_;
  std::vector<ReceivedFrame> frames_;
  uint64_t released_ = 0;
  uint64_t bytesSent_ = 0;
  int finished_ = 0;
  int nextConnection_ = 0;
  bool stopping_ = false;
};

// FILETIME (100 ns since 1601) of a file's modification time; 0 when it cannot be read.
uint64_t FileTimeOf(const std::string &path);

}  // namespace sim::update
