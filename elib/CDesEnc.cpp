/*
 * Enciphers and deciphers 8-byte blocks with a table-driven DES variant, and wraps that in file,
 * memory and record formats. The permutations and S-boxes are folded into lookup tables at compile
 * time; SetKey turns the key text into one or two subkey schedules held in the object. The buffer,
 * file, memory and record methods check hasKey_ and then hand whole blocks to CryptBlocks, which
 * runs one or three passes of Rounds. SetKey must therefore succeed before any of them can work.
 * They are const and read the key state without changing it, so on one object SetKey must not
 * overlap with them.
 */
#include "elib/CDesEnc.h"

#include <cstring>

#include "elib/EFile.h"

namespace {

// ---- The DES tables, in their published position numbering (1-based) ----

constexpr uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kIP: kIP[0] is 58 and kIPInverse[57] is 1. CryptBlocks relies on the two cancelling when
// it chains passes, so neither table can be changed alone.
constexpr uint8_t kIPInverse[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// The expansion E. The round function below takes its six-bit groups straight from R by
// shifts (group j is positions 4j-4 .. 4j+1, wrapping), which is what this table says.
[[maybe_unused]] constexpr uint8_t kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// Entry q names the S-box output position that lands at position q: position 1 of the result comes
// from position 16.
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// The first 28 entries fill C, the other 28 fill D. Multiples of 8 are absent, and position 8 is
// bit 7 of byte 0 here, so the top bit of a key byte has no effect on the subkeys.
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// The first 24 entries lie in 1..28 and the last 24 in 29..56, so S-boxes 1 to 4 are keyed from C
// and 5 to 8 from D.
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                              23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                              41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                              44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The counts add up to 28, a full turn of each half.
constexpr uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of 16 values laid end to end, so an entry is found at row * 16 + column.
constexpr uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0, 9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1, 2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1, 3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9, 7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1, 4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// ---- Lookup tables derived from the above, built at compile time ----
//
// Inside a block operation the 64-position array is a uint64 with position p at bit 64 - p
// (a half: a uint32 with position p at bit 32 - p).
struct Tables {
  uint64_t unpackIP[8][256];   // byte k of a block -> its bits placed by the initial permutation
  uint64_t packIPInv[8][256];  // array byte k (positions 8k+1..8k+8) -> block bits (byte r at bits 8r..8r+7)
                               // placed by the inverse initial permutation
  uint32_t sp[8][64];          // S-box j of a six-bit group -> P applied to its four output positions
};

// Works because a permutation moves every bit independently: the image of a 64-bit block is the OR
// of the images of its eight bytes, so 8 tables of 256 entries replace 64 single-bit moves per
// block. The plain loops cost nothing at run time, since the result initializes a constexpr
// object.
constexpr Tables BuildTables() {
  Tables t{};
  for (int k = 0; k < 8; ++k) {
    for (int v = 0; v < 256; ++v) {
      uint64_t in = 0;
      uint64_t out = 0;
      for (int q = 1; q <= 64; ++q) {
        // Block position p is bit (p-1) % 8 of byte (p-1) / 8.
        const int src = kIP[q - 1];
        // For q = 1, src is 58, which is bit 1 of byte 7; so unpackIP[7][2] has bit 63 set, the
        // place of array position 1.
        if ((src - 1) / 8 == k && ((v >> ((src - 1) % 8)) & 1)) in |= uint64_t{1} << (64 - q);
        // Array byte k holds positions 8k+1 (its top bit) to 8k+8 (its bottom bit).
        const int from = kIPInverse[q - 1];
        // For q = 1, from is 40, the bottom bit of array byte 4, and it goes to bit 0 of the
        // block. The 7 - ... turns the count round because array bytes run from the top bit down
        // while block bytes run from the bottom bit up.
        if ((from - 1) / 8 == k && ((v >> (7 - (from - 1) % 8)) & 1)) out |= uint64_t{1} << (q - 1);
      }
      t.unpackIP[k][v] = in;
      t.packIPInv[k][v] = out;
    }
  }
  for (int j = 0; j < 8; ++j) {
    for (int x = 0; x < 64; ++x) {
      // The outer two bits of the group choose the row and the middle four the column: x = 33
      // (100001) gives row 3, column 0, which is 15 in the first box.
      const int row = ((x >> 4) & 2) | (x & 1);
      const int column = (x >> 1) & 15;
      const int value = kS[j][row * 16 + column];
      // The value's bit of weight 1 goes to the box's first output position.
      uint32_t boxOut = 0;
      for (int b = 0; b < 4; ++b) {
        // Taking x = 2 in the first box: row 0, column 1, value 4, so b = 2 is set and output
        // position 3 is marked. Filling the positions from the other end would change every stored
        // ciphertext.
        if ((value >> b) & 1) boxOut |= uint32_t{1} << (32 - (4 * j + b + 1));
      }
      uint32_t permuted = 0;
      for (int q = 1; q <= 32; ++q) {
        // Continuing that example, kP names position 3 in its 23rd entry, so bit 32 - 23 = 9 is
        // set and sp[0][2] is 0x200.
        if ((boxOut >> (32 - kP[q - 1])) & 1) permuted |= uint32_t{1} << (32 - q);
      }
      t.sp[j][x] = permuted;
    }
  }
  return t;
}

constexpr Tables kTables = BuildTables();

// f(R, K): E, exclusive or with the subkey, S-boxes, P.
inline uint32_t RoundFunction(uint32_t r, const uint8_t key[8]) {
  // Positions 32, 1, 2, ..., 32, 1 at bits 33..0, so that group j sits at bits 37-4j .. 32-4j.
  const uint64_t y = (uint64_t{r & 1u} << 33) | (uint64_t{r} << 1) | (r >> 31);
  const auto &sp = kTables.sp;
  // The eight boxes fill disjoint output positions, so OR merges them without loss. The subkey
  // groups must stay below 64, as MakeSchedule makes them, or the index would leave the 64-entry
  // row.
  return sp[0][((y >> 28) & 63) ^ key[0]] | sp[1][((y >> 24) & 63) ^ key[1]] |
         sp[2][((y >> 20) & 63) ^ key[2]] | sp[3][((y >> 16) & 63) ^ key[3]] |
         sp[4][((y >> 12) & 63) ^ key[4]] | sp[5][((y >> 8) & 63) ^ key[5]] |
         sp[6][((y >> 4) & 63) ^ key[6]] | sp[7][(y & 63) ^ key[7]];
}

// The sixteen rounds on an array after the initial permutation; the result goes to the
// inverse initial permutation as it stands (no exchange of the halves).
inline uint64_t Rounds(uint64_t a, const uint8_t (&schedule)[16][8], bool encipher) {
  // Both directions take and return the same layout, so a deciphering call with the same schedule
  // exactly undoes an enciphering one, and calls can be chained.
  uint32_t l;
  uint32_t r;
  if (encipher) {  // L in positions 1-32, R in 33-64
    l = static_cast<uint32_t>(a >> 32);
    r = static_cast<uint32_t>(a);
    for (int i = 0; i < 16; ++i) {
      const uint32_t t = r;
      r = l ^ RoundFunction(r, schedule[i]);
      l = t;
    }
    return uint64_t{l} << 32 | r;
  }
  // Deciphering: R in positions 1-32, L in 33-64, subkeys backwards.
  l = static_cast<uint32_t>(a);
  // After enciphering, the high half is the R that entered the last round, which is the value that
  // round fed to RoundFunction. Starting with it as r lets the XOR cancel and uncovers the
  // previous L.
  r = static_cast<uint32_t>(a >> 32);
  for (int i = 15; i >= 0; --i) {
    const uint32_t t = r;
    r = l ^ RoundFunction(r, schedule[i]);
    l = t;
  }
  // The loop ends with the original L in r and the original R in l, so r goes back to the high
  // half.
  return uint64_t{r} << 32 | l;
}

// Gives the next multiple of 8: 0 stays 0, 1 becomes 8, 8 stays 8 and 13 becomes 16.
inline size_t RoundUp8(size_t n) { return (n + 7) & ~size_t{7}; }

// Stores the low byte first whatever the byte order of the machine, so headers written on one
// platform read back on another.
inline void PutInt32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The bytes are widened to uint32_t before shifting; as plain int, a top byte of 128 or more would
// be shifted into the sign bit.
inline uint32_t GetInt32(const uint8_t *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// The result of SetKey is not visible here: a null or unsuitable key still builds an object, and
// HasKey() tells whether it can be used.
CDesEnc::CDesEnc(const char *key) { SetKey(key); }

CDesEnc::~CDesEnc() = default;

// Builds the sixteen subkeys from eight key bytes. The register cd carries over from round to
// round, so the rotations accumulate and the rounds must be produced in order.
void CDesEnc::MakeSchedule(const uint8_t key[8], Schedule &schedule) {
  // Sized 65, and cd 57, so that the 1-based table entries serve as indexes directly; element 0 is
  // unused.
  uint8_t bits[65];
  for (int p = 1; p <= 64; ++p) bits[p] = (key[(p - 1) / 8] >> ((p - 1) % 8)) & 1;
  uint8_t cd[57];  // C in 1..28, D in 29..56
  for (int i = 1; i <= 56; ++i) cd[i] = bits[kPC1[i - 1]];
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kRotations[round]; ++s) {
      // The first bit of each half is saved before the shift overwrites it. C and D rotate as
      // separate 28-bit rings; a bit leaving D must not enter C.
      const uint8_t c0 = cd[1];
      const uint8_t d0 = cd[29];
      for (int i = 1; i < 28; ++i) {
        cd[i] = cd[i + 1];
        cd[28 + i] = cd[29 + i];
      }
      cd[28] = c0;
      cd[56] = d0;
    }
    for (int j = 0; j < 8; ++j) {
      uint8_t group = 0;
      // The first PC2 entry of a group ends up with weight 32 and the sixth with weight 1,
      // matching the order in which RoundFunction cuts its groups from y.
      for (int b = 0; b < 6; ++b) group = static_cast<uint8_t>(group << 1 | cd[kPC2[6 * j + b]]);
      schedule[round][j] = group;
    }
  }
}

int CDesEnc::SetKey(const char *key) {
  // The old key is wiped before the new one is examined, so a rejected key leaves the object
  // without one rather than still using the previous key.
  hasKey_ = false;
  triple_ = 0;
  std::memset(keyField_, 0, sizeof keyField_);
  std::memset(first_, 0, sizeof first_);
  std::memset(second_, 0, sizeof second_);
  if (key == nullptr) return 0;
  const size_t length = std::strlen(key);
  if (length == 0 || length > 16) return 0;
  // The terminator is not copied, and a 16-character key fills the field entirely, so keyField_
  // must be handled as 16 bytes and not as a C string. The zeros set above are the padding.
  std::memcpy(keyField_, key, length);
  MakeSchedule(keyField_, first_);
  // Eight characters stay single DES; a ninth switches to triple, with a second key of that one
  // character and seven zero bytes.
  if (length > 8) {
    triple_ = 1;
    MakeSchedule(keyField_ + 8, second_);
  }
  hasKey_ = true;
  return 1;
}

// Each block is read completely into a before its output is written, so output may equal input. An
// output that starts further on inside the input would overwrite blocks not yet read. The caller
// guarantees whole blocks and a key.
void CDesEnc::CryptBlocks(uint8_t *output, const uint8_t *input, size_t blocks, bool encipher) const {
  const auto &unpack = kTables.unpackIP;
  const auto &pack = kTables.packIPInv;
  for (size_t n = 0; n < blocks; ++n, input += 8, output += 8) {
    uint64_t a = unpack[0][input[0]] | unpack[1][input[1]] | unpack[2][input[2]] | unpack[3][input[3]] |
                 unpack[4][input[4]] | unpack[5][input[5]] | unpack[6][input[6]] | unpack[7][input[7]];
    // Between the three passes of triple mode the inverse permutation and the next initial
    // permutation cancel, so the array goes straight on.
    a = Rounds(a, first_, encipher);
    if (triple_) {
      // The middle pass runs the other way with the second schedule. Enciphering is thus E-D-E and
      // deciphering D-E-D, and because the first and last pass share a schedule the same sequence
      // of calls undoes itself.
      a = Rounds(a, second_, !encipher);
      a = Rounds(a, first_, encipher);
    }
    const uint64_t out = pack[0][a >> 56] | pack[1][(a >> 48) & 255] | pack[2][(a >> 40) & 255] |
                         pack[3][(a >> 32) & 255] | pack[4][(a >> 24) & 255] | pack[5][(a >> 16) & 255] |
                         pack[6][(a >> 8) & 255] | pack[7][a & 255];
    // Writing byte by byte from the low end matches the packing of packIPInv and does not depend
    // on the machine's byte order.
    for (int i = 0; i < 8; ++i) output[i] = static_cast<uint8_t>(out >> (8 * i));
  }
}

int CDesEnc::Encrypt(void *output, const void *input, int length) const {
  if (!hasKey_ || output == nullptr || input == nullptr) return 0;
  // The test also keeps negative lengths out: -16 / 8 would become a huge size_t block count.
  // Lengths below 8 return 1 with nothing written, and a length of 20 handles 16 bytes.
  if (length >= 8) CryptBlocks(static_cast<uint8_t *>(output), static_cast<const uint8_t *>(input), length / 8, true);
  return 1;
}

int CDesEnc::Decrypt(void *output, const void *input, int length) const {
  if (!hasKey_ || output == nullptr || input == nullptr) return 0;
  if (length >= 8) CryptBlocks(static_cast<uint8_t *>(output), static_cast<const uint8_t *>(input), length / 8, false);
  return 1;
}

// ---- Enciphered files ----

size_t CDesEnc::EncipheredFileSize(uint32_t plainSize) { return kFileHeaderSize + RoundUp8(plainSize); }

bool CDesEnc::PeekPlainSize(const void *enciphered, size_t size, uint32_t *plainSize) {
  const uint8_t *in = static_cast<const uint8_t *>(enciphered);
  // The size test has to come before GetInt32, which would otherwise read past a short buffer. On
  // failure *plainSize is left as it was.
  if (in == nullptr || size < kFileHeaderSize || GetInt32(in) != kFileVersion) return false;
  if (plainSize != nullptr) *plainSize = GetInt32(in + 4);
  return true;
}

// plain must not point into *enciphered, because the vector is refilled before plain is read.
int CDesEnc::EncryptToMemory(const void *plain, uint32_t plainSize, std::vector<uint8_t> *enciphered) const {
  if (!hasKey_ || enciphered == nullptr || (plain == nullptr && plainSize != 0)) return 0;
  std::vector<uint8_t> &out = *enciphered;
  // Filling with zeros provides the padding of the last block: 13 plain bytes give 24 + 16 = 40
  // bytes, the last three still zero when they are enciphered. An empty plain gives the header
  // alone.
  out.assign(EncipheredFileSize(plainSize), 0);
  PutInt32(out.data(), kFileVersion);
  PutInt32(out.data() + 4, plainSize);
  CryptBlocks(out.data() + 8, keyField_, 2, true);
  if (plainSize != 0) {
    std::memcpy(out.data() + kFileHeaderSize, plain, plainSize);
    CryptBlocks(out.data() + kFileHeaderSize, out.data() + kFileHeaderSize, RoundUp8(plainSize) / 8, true);
  }
  return 1;
}

int CDesEnc::DecryptFromMemory(const void *enciphered, size_t size, std::vector<uint8_t> *plain) const {
  if (plain == nullptr) return 0;
  // Cleared before any check so that the failures below leave it empty; for the same reason
  // enciphered must not point into *plain.
  plain->clear();
  const uint8_t *in = static_cast<const uint8_t *>(enciphered);
  uint32_t plainSize = 0;
  if (!hasKey_ || !PeekPlainSize(in, size, &plainSize)) return 0;
  uint8_t check[16];
  CryptBlocks(check, in + 8, 2, false);
  // Deciphering the key field with the right key gives back this object's own padded key text. The
  // comparison comes before the body is touched, so another key is reported instead of producing
  // garbage.
  if (std::memcmp(check, keyField_, sizeof check) != 0) return 0;
  // Every block that holds plain bytes must be there.
  const size_t body = size - kFileHeaderSize;
  const size_t needed = RoundUp8(plainSize);
  if (body < needed) return 0;
  // CryptBlocks writes whole blocks, so room for the padding is needed first and is cut off
  // afterwards: for 13 bytes the vector grows to 16 and shrinks to 13. Body bytes beyond the
  // needed blocks are ignored.
  plain->resize(needed);
  CryptBlocks(plain->data(), in + kFileHeaderSize, needed / 8, false);
  plain->resize(plainSize);
  return 1;
}

namespace {

// Opens source for reading and creates or empties destination for writing.
bool OpenPair(const char *sourcePath, const char *destinationPath, int32_t *source, int32_t *destination) {
  *source = EFileOpen(sourcePath, "rb");
  // The source is opened first, so a source that cannot be opened leaves an existing destination
  // alone.
  if (*source == -1) return false;
  *destination = EFileOpen(destinationPath, "wb");
  // The destination is emptied before a byte of the source is read, so the two paths must name
  // different files.
  if (*destination == -1 || EFileTruncate(*destination, 0) != 0) {
    EFileClose(*destination);
    EFileClose(*source);
    *destination = -1;
    *source = -1;
    return false;
  }
  return true;
}

}  // namespace

// Streams the source chunk by chunk, enciphering in place. A return of 1 is the one sign that the
// destination is complete.
int CDesEnc::EncryptFile(const char *sourcePath, const char *destinationPath) const {
  if (!hasKey_) return 0;
  int32_t source;
  int32_t destination;
  if (!OpenPair(sourcePath, destinationPath, &source, &destination)) return 0;

  int ok = 0;
  // The header goes out before the body, so the size is taken up front and checked at the end
  // against the bytes actually read.
  const uint32_t plainSize = EFileSize(source);
  uint8_t header[kFileHeaderSize];
  PutInt32(header, kFileVersion);
  PutInt32(header + 4, plainSize);
  CryptBlocks(header + 8, keyField_, 2, true);
  if (EFileWrite(destination, header, 1, kFileHeaderSize) == static_cast<int32_t>(kFileHeaderSize)) {
    // With a chunk that is a multiple of 8, a full read needs no padding, so zeros cannot land in
    // the middle of the body, and padding a shorter read cannot run past the buffer.
    static_assert(kFileChunk % 8 == 0);
    uint8_t chunk[kFileChunk];
    uint64_t total = 0;
    for (;;) {
      const int32_t n = EFileRead(source, chunk, 1, kFileChunk);
      if (n <= 0) {
        ok = 1;  // an empty read ends the file
        break;
      }
      const size_t padded = RoundUp8(static_cast<size_t>(n));
      std::memset(chunk + n, 0, padded - static_cast<size_t>(n));
      CryptBlocks(chunk, chunk, padded / 8, true);
      if (EFileWrite(destination, chunk, 1, static_cast<int32_t>(padded)) != static_cast<int32_t>(padded)) break;
      total += static_cast<uint64_t>(n);
      // A read that pads to less than a chunk is taken as the last. One of 10,233 to 10,239 bytes
      // pads to a full chunk, so the loop goes round once more and ends on the empty read.
      if (padded != kFileChunk) {
        ok = 1;
        break;
      }
    }
    // A read that failed or a source that shrank leaves a body that could never be read
    // back: report it rather than a file that DecryptFile refuses.
    if (ok && total < plainSize) ok = 0;
  }
  EFileClose(destination);
  EFileClose(source);
  return ok;
}

int CDesEnc::DecryptFile(const char *sourcePath, const char *destinationPath) const {
  if (!hasKey_) return 0;
  int32_t source;
  int32_t destination;
  if (!OpenPair(sourcePath, destinationPath, &source, &destination)) return 0;

  int ok = 0;
  uint8_t header[kFileHeaderSize];
  uint32_t plainSize = 0;
  // The conditions run in order: the header is parsed only when fully read. The upper limit on the
  // size exists because the final EFileTruncate takes an int32_t.
  if (EFileRead(source, header, 1, kFileHeaderSize) == static_cast<int32_t>(kFileHeaderSize) &&
      PeekPlainSize(header, sizeof header, &plainSize) && plainSize <= 0x7FFFFFFFu) {
    uint8_t check[16];
    CryptBlocks(check, header + 8, 2, false);
    if (std::memcmp(check, keyField_, sizeof check) == 0) {
      uint8_t chunk[kFileChunk];
      uint64_t written = 0;
      bool failed = false;
      for (;;) {
        const int32_t n = EFileRead(source, chunk, 1, kFileChunk);
        // Only whole blocks count: a block cut short cannot be deciphered.
        const size_t whole = n > 0 ? static_cast<size_t>(n) & ~size_t{7} : 0;
        if (whole != 0) {
          CryptBlocks(chunk, chunk, whole / 8, false);
          if (EFileWrite(destination, chunk, 1, static_cast<int32_t>(whole)) != static_cast<int32_t>(whole)) {
            failed = true;
            break;
          }
          written += whole;
        }
        // Ends the loop on a short read, on the end of the file and on a negative result alike;
        // the comparison of written with plainSize then decides whether enough arrived.
        if (n < static_cast<int32_t>(kFileChunk)) break;
      }
      // written is a multiple of 8, so reaching plainSize means that its last block is there too.
      // For a plain size of 13, 16 bytes are written and the truncation removes the three of
      // padding.
      if (!failed && written >= plainSize && EFileTruncate(destination, static_cast<int32_t>(plainSize)) != -1) ok = 1;
    }
  }
  // Nothing half-deciphered is left behind.
  if (!ok) EFileTruncate(destination, 0);
  EFileClose(destination);
  EFileClose(source);
  return ok;
}

// ---- Enciphered records ----

size_t CDesEnc::EncipheredRecordSize(uint32_t plainLength) { return kRecordHeaderSize + RoundUp8(plainLength); }

// A successful record takes at least 4 bytes, so 0 is unambiguous as failure. The capacity must
// cover the padding too: 13 bytes of text need 4 + 16 = 20.
size_t CDesEnc::EncryptRecord(const void *text, uint32_t length, void *output, size_t capacity) const {
  if (!hasKey_ || output == nullptr || (text == nullptr && length != 0) || length > 0x7FFFFFFFu) return 0;
  const size_t size = EncipheredRecordSize(length);
  if (capacity < size) return 0;
  uint8_t *out = static_cast<uint8_t *>(output);
  PutInt32(out, length);
  if (length != 0) {
    // memmove allows the text to lie in the output buffer already, provided it starts after the
    // first four bytes, where the length has just been stored.
    std::memmove(out + kRecordHeaderSize, text, length);
    std::memset(out + kRecordHeaderSize + length, 0, size - kRecordHeaderSize - length);
    CryptBlocks(out + kRecordHeaderSize, out + kRecordHeaderSize, (size - kRecordHeaderSize) / 8, true);
  }
  return size;
}

// The return value is the step to the next record, so a caller can walk a buffer of consecutive
// records. A record holds no key field, so a different key is not reported here.
size_t CDesEnc::DecryptRecord(const void *input, size_t size, void *output, size_t capacity,
                              uint32_t *plainLength) const {
  const uint8_t *in = static_cast<const uint8_t *>(input);
  if (!hasKey_ || in == nullptr || size < kRecordHeaderSize) return 0;
  const uint32_t length = GetInt32(in);
  if (length > 0x7FFFFFFFu) return 0;  // a negative length
  const size_t recordSize = EncipheredRecordSize(length);
  // output needs room for the plain length, not for the padded one, and may be null for an empty
  // record, which takes 4 bytes.
  if (size < recordSize || capacity < length || (output == nullptr && length != 0)) return 0;
  uint8_t *out = static_cast<uint8_t *>(output);
  const size_t whole = length / 8;
  if (whole != 0) CryptBlocks(out, in + kRecordHeaderSize, whole, false);
  if (length % 8 != 0) {
    uint8_t last[8];
    // The last partial block is deciphered aside so that its padding does not overrun output: with
    // length 13, one block goes straight to output and 5 bytes of the second are copied.
    CryptBlocks(last, in + kRecordHeaderSize + whole * 8, 1, false);
    std::memcpy(out + whole * 8, last, length % 8);
  }
  if (plainLength != nullptr) *plainLength = length;
  return recordSize;
}
