// Decoder of the quote servers' LZW bodies ("WMC15" streams).
//
// Stream: the five ASCII bytes "WMC15", then codes packed most significant bit first, the
// first code 9 bits wide. Codes 0..255 are bytes; 256 ends the data; 257 makes every later
// code one bit wider; 258 starts a new block (dictionary cleared, width 9, next free code
// 259, next code a literal); codes from 259 up are dictionary entries in the order they
// were made. The bit position runs on across blocks (a block does not start on a byte).
//
// The object is only working storage, taken once; decoding allocates nothing. One thread
// at a time per object.
//
// Every string of the dictionary has been written to the output before (an entry is the
// string of the previous code followed by the first character of the next one, and the two
// were written one after the other), so an entry is kept as the place and the length of
// its string in the output, and a code is decoded by copying that string whole instead of
// walking its chain one character at a time. The length also tells whether the chain is
// one the walk would refuse (too long, or through a prefix code above 32,767).
#pragma once

#include <cstdint>

class LCompressLite {
 public:
  enum : int {
    kOk = 0,
    kOutputTooSmall = 201,
    kNoMark = 203,
    kCorrupt = 206,
  };

  static constexpr int kStackSize = 35024;
  static constexpr int kDictSize = 35072;

  // Expands input (inputLength bytes) into output (outputCapacity bytes).
  //   0   decoded; *producedLength is set (also when the input ends without code 256, or in
  //       the middle of a code: an incomplete last code is ignored)
  //   201 the output is too small for the decoded data
  //   203 the input does not begin with "WMC15"; nothing is written
  //   206 corrupt stream: a code beyond the next free code, a control code where a block's
  //       first literal belongs, a dictionary chain that is invalid or too long, a full
  //       dictionary, or a width beyond 32 bits
  // Nothing is ever written at or beyond outputCapacity. On 201 and 206 the output holds
  // what was decoded before the failure and *producedLength is left alone.
  int Decode(const uint8_t *input, int inputLength, uint8_t *output, int outputCapacity,
             int *producedLength);

 private:
  struct Entry {
    uint32_t offset;  // where the entry's string starts in the output
    uint32_t length;  // its length; above 35,023 when decoding the entry must fail
  };

  // Room the object has always had for the string stack of a character-by-character
  // decoder; the links are sized for it, so the object keeps its size.
  uint8_t reserved_[kStackSize];
  Entry dict_[kDictSize];  // entry n describes code n
};

static_assert(sizeof(LCompressLite) == 315600, "the decoder's working storage is 315,600 bytes");
