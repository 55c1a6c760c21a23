// The update download's frames: a little-endian u16 length of the whole frame (these two
// bytes included), a type byte, then the body. The loader sends the request (13) and the
// acknowledgements (16); the server sends the file information (19), data (14), the end of
// the file (17) and "up to date" (15).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace loader {

// Messages of the loader's window.
constexpr unsigned kWmUpdateSocket = 1042;  // socket notices of the download connection
constexpr unsigned kWmUpdateFinish = 1724;  // wParam 1 success, 0 failure

enum : uint8_t {
  kFrameRequest = 13,   // loader -> server: size and time of the package held
  kFrameData = 14,      // server -> loader: the next bytes of the package
  kFrameUpToDate = 15,  // server -> loader: the package held is current
  kFrameAck = 16,       // loader -> server: data bytes received so far
  kFrameEnd = 17,       // server -> loader: end of the file
  kFrameInfo = 19,      // server -> loader: size and time of the new package
};

constexpr int kReceiveBufferSize = 40960;  // also the longest frame the loader takes
constexpr int kSendBufferSize = 4096;
constexpr int kFrameHeadSize = 3;          // length and type
constexpr int kFullChunk = 1021;           // data bytes of a full 1,024-byte data frame
constexpr int kInfoBodySize = 12;          // u32 size, FILETIME

#pragma pack(push, 1)
struct UpdateRequestFrame {
  uint16_t length;     // 15
  uint8_t type;        // 13
  uint32_t size;       // size of ".\Update.dll", 0 when missing
  uint32_t timeLow;    // its last-write FILETIME, 0 when missing
  uint32_t timeHigh;
};
struct UpdateAckFrame {
  uint16_t length;     // 7
  uint8_t type;        // 16
  uint32_t received;   // data bytes received so far
};
struct UpdateInfoBody {
  uint32_t size;
  uint32_t timeLow;
  uint32_t timeHigh;
};
#pragma pack(pop)
static_assert(sizeof(UpdateRequestFrame) == 15);
static_assert(offsetof(UpdateRequestFrame, size) == 3 && offsetof(UpdateRequestFrame, timeLow) == 7 &&
              offsetof(UpdateRequestFrame, timeHigh) == 11);
static_assert(sizeof(UpdateAckFrame) == 7 && offsetof(UpdateAckFrame, received) == 3);
static_assert(sizeof(UpdateInfoBody) == kInfoBodySize);

}  // namespace loader
