// The wire between the stand-in broker client library (KSInterB2C) and the simulated back
// office (BrokerPeer). It is private to these two fixtures: the trading plug-in never sees
// it; it only sees the library's C calls and the '|' texts carried inside the frames.
//
// A frame is a 9-byte header followed by its body:
//   uint32 LE  body length (at most kMaxFrameBody)
//   uint8      kind (FrameKind)
//   uint32 LE  sequence number (a request and its reply share one; 0 for pushes and states)
// Bodies are built from two items: int32 LE numbers and texts (uint32 LE length + bytes,
// no NUL). Every length is checked against what is really there before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class FrameKind : uint8_t {
  Open = 1,     // library -> peer: broker id, proxy kind/address/port/user/password, login text
  Request = 2,  // library -> peer: one request text
  Close = 3,    // library -> peer: the session ends
  Reopen = 4,   // library -> peer: as Open, when the library connects again by itself after
                // it lost the connection
  Reply = 10,   // peer -> library: library result code, error text, reply text
  Push = 11,    // peer -> library: one pushed message
  State = 12,   // peer -> library: the connection state the library reports from now on
};

constexpr size_t kFrameHeaderSize = 9;
constexpr uint32_t kMaxFrameBody = 1u << 20;

struct Frame {
  FrameKind kind = FrameKind::Request;
  uint32_t sequence = 0;
  std::string body;
};

// Builds a frame body item by item.
class FrameWriter {
 public:
  FrameWriter &Int(int32_t value);
  FrameWriter &Text(const std::string &text);
  const std::string &Body() const { return body_; }

 private:
  std::string body_;
};

// Reads a frame body item by item; every read fails (returns false) once the body is short.
class FrameReader {
 public:
  explicit FrameReader(const std::string &body) : body_(body) {}
  bool Int(int32_t *value);
  bool Text(std::string *text);
  bool AtEnd() const { return pos_ == body_.size(); }

 private:
  const std::string &body_;
  size_t pos_ = 0;
};

// Header plus body, ready to send.
std::string EncodeFrame(const Frame &frame);

// Parses one frame from the front of data. Returns 1 and the bytes used when a whole frame
// is there, 0 when more bytes are needed, -1 when the header is bad (unknown kind, body
// longer than kMaxFrameBody).
int DecodeFrame(const char *data, size_t size, Frame *frame, size_t *used);

// Blocking socket helpers on a connected stream socket. SendAll writes every byte (no
// SIGPIPE); ReadFrame reads exactly one frame; both return false on any failure or EOF.
bool SendAll(int fd, const std::string &bytes);
bool ReadFrame(int fd, Frame *frame);

// Splits a '|' text into fields, numbered from 1 (element 0 is unused and empty). Each '|'
// closes a field; text after the last '|' is one more field.
std::vector<std::string> SplitFields(const std::string &text);

// Joins fields 1..n into "f1|f2|...|fn|" (every field closed by '|').
class FieldText {
 public:
  // Sets field n (1-based); unset fields in between stay empty.
  FieldText &Set(size_t n, const std::string &value);
  FieldText &Set(size_t n, int value);
  FieldText &Set(size_t n, double value, int decimals = 2);
  FieldText &Set(size_t n, char value);
  std::string Text() const;

 private:
  std::vector<std::string> fields_;
};

}  // namespace sim
