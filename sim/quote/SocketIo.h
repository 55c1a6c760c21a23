// Blocking POSIX socket helpers of the quote-server peer and its proxies (loopback only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::quote {

// A listening TCP socket on host:port (port 0: any free port); -1 on failure. *boundPort
// receives the port bound. host is a numeric IPv4 or IPv6 address.
int ListenTcp(const std::string &host, uint16_t port, uint16_t *boundPort);
// A connected TCP socket to a numeric address, or -1.
int ConnectTcp(const std::string &host, uint16_t port);
// True for addresses this machine's tests may reach: 127.0.0.0/8 and ::1.
bool IsLoopbackAddress(const std::string &host);
// Reads exactly size bytes; false on end of stream or error.
bool ReadExact(int fd, void *data, size_t size);
// Reads what is there (at least one byte, at most size); 0 at end of stream, -1 on error.
long ReadSome(int fd, void *data, size_t size);
// Writes all bytes (no SIGPIPE); false on error.
bool WriteAll(int fd, const void *data, size_t size);
inline bool WriteAll(int fd, const std::vector<uint8_t> &bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }
inline bool WriteAll(int fd, const std::string &text) { return WriteAll(fd, text.data(), text.size()); }
// Reads a text head up to and including "\r\n\r\n" (at most limit bytes), one byte at a time
// so nothing after it is taken; false when the stream ends or the limit is reached first.
bool ReadHttpHead(int fd, std::string *head, size_t limit = 8192);
// Copies bytes both ways between a and b until either side ends.
void Pump(int a, int b);
// Turns off Nagle's delay so that small writes leave at once.
void SetNoDelay(int fd);
// Closes a socket when it is open and sets it to -1.
void CloseFd(int &fd);

}  // namespace sim::quote
