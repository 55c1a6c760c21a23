// A blocking client of the quote protocol for the peer's own tests: sends request frames,
// reads reply frames and whole messages, and decodes compressed bodies (LZW or zlib).
// Reads give up after 5 seconds so that a peer fault cannot hang a test.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "elib/LCompressLite.h"
#include "sim/quote/QuoteRecords.h"
#include "sim/quote/QuoteWire.h"
#include "sim/quote/SocketIo.h"

namespace sim::quote::testing {

struct Frame {
  WireHead head{};
  std::vector<uint8_t> body;
};

class QuoteTestClient {
 public:
  QuoteTestClient() = default;
  explicit QuoteTestClient(uint16_t port) { Connect(port); }
  ~QuoteTestClient() { CloseFd(fd_); }
  QuoteTestClient(const QuoteTestClient &) = delete;
  QuoteTestClient &operator=(const QuoteTestClient &) = delete;

  bool Connect(uint16_t port, const std::string &host = "127.0.0.1") {
    fd_ = ConnectTcp(host, port);
    if (fd_ < 0) return false;
    timeval tv{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return true;
  }
  int fd() const { return fd_; }
  bool Send(uint8_t type, const std::vector<uint8_t> &body) { return WriteAll(fd_, MakeFrame(type, body)); }
  bool Read(Frame *f) {
    uint8_t head[kHeadSize];
    if (!ReadExact(fd_, head, kHeadSize)) return false;
    f->head = ReadHead(head);
    f->body.resize(f->head.bodyLength);
    return f->body.empty() || ReadExact(fd_, f->body.data(), f->body.size());
  }
  // The frames of one message, up to its last part.
  std::vector<Frame> ReadMessage() {
    std::vector<Frame> frames;
    Frame f;
    while (Read(&f)) {
      frames.push_back(f);
      if (f.head.partIndex + 1 >= f.head.totalParts) break;
    }
    return frames;
  }
  std::vector<Frame> Ask(uint8_t type, const std::vector<uint8_t> &body) {
    EXPECT_TRUE(Send(type, body));
    return ReadMessage();
  }
  // One request and the first frame of its reply.
  Frame Exchange(uint8_t type, const std::vector<uint8_t> &body) {
    Frame f;
    EXPECT_TRUE(Send(type, body));
    EXPECT_TRUE(Read(&f));
    return f;
  }
  // Nothing waiting to be read right now.
  bool Quiet() {
    uint8_t b;
    return recv(fd_, &b, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN;
  }
  // The peer closed the connection (after whatever it sent is read away).
  bool ClosedByPeer() {
    uint8_t b[256];
    long n;
    while ((n = ReadSome(fd_, b, sizeof b)) > 0) {
    }
    return n == 0;
  }

 private:
  int fd_ = -1;
};

// The plain body of a frame: LZW when it starts with the stream mark, else zlib.
inline std::vector<uint8_t> PlainBody(const Frame &f) {
  if (!f.head.compressed) return f.body;
  std::vector<uint8_t> out(kMaxPlainBody);
  if (f.body.size() >= 5 && std::memcmp(f.body.data(), "WMC15", 5) == 0) {
    auto decoder = std::make_unique<LCompressLite>();
    int produced = 0;
    EXPECT_EQ(decoder->Decode(f.body.data(), static_cast<int>(f.body.size()), out.data(),
                              static_cast<int>(out.size()), &produced),
              0);
    out.resize(static_cast<size_t>(produced));
    return out;
  }
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, f.body.data(), static_cast<uLong>(f.body.size())), Z_OK);
  out.resize(size);
  return out;
}

template <typename T>
std::vector<uint8_t> Bytes(const T &record) {
  return RecordBytes(record);
}

// Records of type T after `skip` bytes of a body.
template <typename T>
std::vector<T> RecordsOf(const std::vector<uint8_t> &body, size_t skip) {
  std::vector<T> out;
  EXPECT_LE(skip, body.size());
  if (skip > body.size()) return out;
  EXPECT_EQ((body.size() - skip) % sizeof(T), 0u) << "records of " << sizeof(T) << " bytes";
  out.resize((body.size() - skip) / sizeof(T));
  if (!out.empty()) std::memcpy(out.data(), body.data() + skip, out.size() * sizeof(T));
  return out;
}

// The text of a server message (type 2).
inline std::string MessageText(const Frame &f) {
  if (f.body.size() < 4) return "";
  const char *p = reinterpret_cast<const char *>(f.body.data()) + 3;
  return std::string(p, strnlen(p, f.body.size() - 3));
}

}  // namespace sim::quote::testing
