/*
 * Turns messages into length-prefixed frames and back, and moves them over a stream socket. A
 * sender builds a body item by item, wraps it in a header and writes out the bytes. A receiver
 * either blocks for one frame or decodes from bytes it has already gathered, then takes the items
 * in the order they were written, since the body carries no type marks. The '|' field helpers work
 * one level up, on the texts inside the bodies.
 */
#include "sim/broker/BrokerWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

void PutU32(std::string *out, uint32_t v) {
  char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
               static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  // The explicit length matters because the bytes may be zero: 258 becomes 02 01 00 00.
  out->append(b, 4);
}

uint32_t GetU32(const char *p) {
  // Plain char may be signed, so a byte such as 0xFF would otherwise widen to a negative number
  // and spoil the higher bytes.
  const auto *u = reinterpret_cast<const unsigned char *>(p);
  return static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 | static_cast<uint32_t>(u[2]) << 16 |
         static_cast<uint32_t>(u[3]) << 24;
}

bool KnownKind(uint8_t kind) {
  switch (static_cast<FrameKind>(kind)) {
    case FrameKind::Open:
    case FrameKind::Request:
    case FrameKind::Close:
    case FrameKind::Reopen:
    case FrameKind::Reply:
    case FrameKind::Push:
    case FrameKind::State:
      return true;
  }
  return false;
}

bool ReadExactly(int fd, char *buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    // A stream may deliver fewer bytes than asked for, so the loop continues from where it
    // stopped. A result of 0 means the peer has ended the stream and counts as failure, even
    // partway through.
    ssize_t r = ::recv(fd, buf + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

FrameWriter &FrameWriter::Int(int32_t value) {
  PutU32(&body_, static_cast<uint32_t>(value));
  return *this;
}

FrameWriter &FrameWriter::Text(const std::string &text) {
  PutU32(&body_, static_cast<uint32_t>(text.size()));
  body_ += text;
  return *this;
}

bool FrameReader::Int(int32_t *value) {
  if (body_.size() - pos_ < 4) return false;
  *value = static_cast<int32_t>(GetU32(body_.data() + pos_));
  pos_ += 4;
  return true;
}

bool FrameReader::Text(std::string *text) {
  if (body_.size() - pos_ < 4) return false;
  uint32_t n = GetU32(body_.data() + pos_);
  // Subtracting from the size, rather than adding n to the position, keeps a huge length from
  // wrapping past the check. On failure the position still stands at the length item.
  if (body_.size() - pos_ - 4 < n) return false;
  text->assign(body_.data() + pos_ + 4, n);
  pos_ += 4 + n;
  return true;
}

std::string EncodeFrame(const Frame &frame) {
  std::string out;
  out.reserve(kFrameHeaderSize + frame.body.size());
  PutU32(&out, static_cast<uint32_t>(frame.body.size()));
  out.push_back(static_cast<char>(frame.kind));
  PutU32(&out, frame.sequence);
  out += frame.body;
  return out;
}

int DecodeFrame(const char *data, size_t size, Frame *frame, size_t *used) {
  if (size < kFrameHeaderSize) return 0;
  uint32_t length = GetU32(data);
  auto kind = static_cast<uint8_t>(data[4]);
  // Judged before waiting for the body, so a bad header fails at once instead of asking for more
  // bytes.
  if (length > kMaxFrameBody || !KnownKind(kind)) return -1;
  if (size - kFrameHeaderSize < length) return 0;
  frame->kind = static_cast<FrameKind>(kind);
  frame->sequence = GetU32(data + 5);
  frame->body.assign(data + kFrameHeaderSize, length);
  *used = kFrameHeaderSize + length;
  return 1;
}

// Concurrent callers on one socket need a common lock, because a frame may take several sends and
// another's bytes could land between them.
bool SendAll(int fd, const std::string &bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

bool ReadFrame(int fd, Frame *frame) {
  char header[kFrameHeaderSize];
  if (!ReadExactly(fd, header, sizeof header)) return false;
  uint32_t length = GetU32(header);
  auto kind = static_cast<uint8_t>(header[4]);
  if (length > kMaxFrameBody || !KnownKind(kind)) return false;
  std::string body(length, '\0');
  if (length > 0 && !ReadExactly(fd, body.data(), length)) return false;
  frame->kind = static_cast<FrameKind>(kind);
  frame->sequence = GetU32(header + 5);
  frame->body = std::move(body);
  return true;
}

std::vector<std::string> SplitFields(const std::string &text) {
  // "a||b" gives "", "a", "", "b", and a closing '|' adds no further field.
  std::vector<std::string> fields(1);
  std::string current;
  bool open = false;
  for (char c : text) {
    if (c == '|') {
      fields.push_back(current);
      current.clear();
      open = false;
    } else {
      current.push_back(c);
      open = true;
    }
  }
  if (open) fields.push_back(current);
  return fields;
}

FieldText &FieldText::Set(size_t n, const std::string &value) {
  if (n == 0) return *this;
  // Setting only field 3 to "x" yields "||x|".
  if (fields_.size() < n) fields_.resize(n);
  std::string clean = value;
  // A '|' inside a value would shift every later field; such values never come from the
  // account, but a test might type one.
  for (char &c : clean) {
    if (c == '|') c = ' ';
  }
  fields_[n - 1] = clean;
  return *this;
}

FieldText &FieldText::Set(size_t n, int value) { return Set(n, std::to_string(value)); }

FieldText &FieldText::Set(size_t n, double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return Set(n, std::string(buf));
}

// Without this overload a char would go to the int one, and 'Y' would be written as 89.
FieldText &FieldText::Set(size_t n, char value) { return Set(n, std::string(1, value)); }

std::string FieldText::Text() const {
  std::string out;
  for (const std::string &f : fields_) {
    out += f;
    out += '|';
  }
  return out;
}

}  // namespace sim
