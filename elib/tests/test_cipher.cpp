// The program's cipher: the block transform against a plain model of its description,
// pinned outputs, keys, and the enciphered file and record forms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "elib/CDesEnc.h"

namespace {

// ---- A plain model: one bit per byte, the DES tables applied literally ----
//
// With standard = true it is FIPS 46 DES (bytes most significant bit first, S-box values
// most significant bit first, halves exchanged before the inverse permutation), which the
// published vectors check. With standard = false it follows the program's own conventions.
namespace model {

// Entry i-1 names the 1-based source position of output position i: IP[0] is 58, so output
// position 1 takes input position 58, which lies in byte 7. The tables below that pick bits are
// read the same way.
const int IP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4, 62, 54, 46, 38, 30, 22,
                    14, 6,  64, 56, 48, 40, 32, 24, 16, 8, 57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
                    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The exact inverse of IP: IP[0] = 58 sends position 58 to position 1, and FP[57] = 1 sends it
// back. A change to one table needs the matching change in the other, or deciphering no longer
// restores the block.
const int FP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31, 38, 6, 46, 14, 54, 22,
                    62, 30, 37, 5, 45, 13, 53, 21, 61, 29, 36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11,
                    51, 19, 59, 27, 34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};
// Widens 32 bits to eight groups of six. Neighbouring groups share two positions, and the table
// wraps round: positions 32 and 1 occur in both the first and the last group.
const int E[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
                   16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
// Spreads the output of each S-box over the next round: output position 1 takes position 16, the
// last bit of the fourth box.
const int P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6, 22, 11, 4,  25};
// Picks 56 of the 64 key positions, leaving out 8, 16, 24 and so on up to 64. In standard mode
// those are the lowest bits of the key bytes; in the program's bit order they are the highest
// bits, which are zero in ASCII key texts.
const int PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                     35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                     46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
// The first 24 entries stay within positions 1-28 and the last 24 within 29-56, so each half of a
// subkey comes from one half of the rotated key.
const int PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                     26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                     51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left rotations before each round's subkey is taken. They add up to 28, the length of a half, so
// after round 16 both halves are back where they started.
const int SHIFTS[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Indexed by box, row and column, with values 0 to 15. F works out the row and column from six
// bits.
const int S[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7}, {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0}, {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10}, {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15}, {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8}, {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7}, {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15}, {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4}, {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9}, {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14}, {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11}, {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6}, {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1}, {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2}, {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7}, {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8}, {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

using Bits = std::vector<int>;  // index 0 unused: positions 1..n

// Position p lies in byte (p - 1) / 8. Position 1 is the 0x80 bit of the first byte in standard
// mode and its 0x01 bit in the program's mode. Reads exactly 8 bytes.
Bits Unpack(const uint8_t *bytes, bool standard) {
  Bits b(65);
  for (int p = 1; p <= 64; ++p) {
    const int bit = (p - 1) % 8;
    b[p] = (bytes[(p - 1) / 8] >> (standard ? 7 - bit : bit)) & 1;
  }
  return b;
}

// Inverse of Unpack when given the same flag. The 8 output bytes are cleared first because the
// loop only ever sets bits.
void Pack(const Bits &b, uint8_t *bytes, bool standard) {
  std::memset(bytes, 0, 8);
  for (int p = 1; p <= 64; ++p) {
    const int bit = (p - 1) % 8;
    if (b[p]) bytes[(p - 1) / 8] |= static_cast<uint8_t>(1 << (standard ? 7 - bit : bit));
  }
}

// Returns the 16 subkeys in enciphering order; Block reads them backwards to decipher. The
// rotations accumulate in cd from round to round, so a round's subkey can't be computed without
// the rounds before it.
std::vector<Bits> Subkeys(const uint8_t key[8], bool standard) {
  const Bits k = Unpack(key, standard);
  Bits cd(57);
  for (int i = 1; i <= 56; ++i) cd[i] = k[PC1[i - 1]];
  std::vector<Bits> out;
  for (int r = 0; r < 16; ++r) {
    for (int s = 0; s < SHIFTS[r]; ++s) {
      // The loop overwrites positions 1 and 29 in its first pass, so both are saved to be put back
      // at the ends of their halves, positions 28 and 56. The two halves rotate separately and no
      // bit crosses between them.
      const int c0 = cd[1], d0 = cd[29];
      for (int i = 1; i < 28; ++i) {
        cd[i] = cd[i + 1];
        cd[28 + i] = cd[29 + i];
      }
      cd[28] = c0;
      cd[56] = d0;
    }
    Bits sub(49);
    for (int i = 1; i <= 48; ++i) sub[i] = cd[PC2[i - 1]];
    out.push_back(sub);
  }
  return out;
}

// The round function: widen the half to 48 bits, mix in the subkey, replace each six bits by four
// through the S-boxes, then permute. It never has to be inverted, because Block only XORs its
// result into the other half.
Bits F(const Bits &r, const Bits &k, bool standard) {
  Bits x(49);
  for (int i = 1; i <= 48; ++i) x[i] = r[E[i - 1]] ^ k[i];
  Bits s(33);
  for (int j = 0; j < 8; ++j) {
    // Group j starts at position 6j + 1: positions 1-6 for the first box, 43-48 for the last.
    const int *b = &x[6 * j + 1];
    // The outer two bits give the row and the inner four the column. Bits 0 1 1 0 1 1 give row 1
    // and column 13, and in the first box that entry is 5.
    const int row = 2 * b[0] + b[5];
    const int col = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
    const int v = S[j][row][col];
    // The value 5 is written as 0 1 0 1 in standard mode and as 1 0 1 0 in the program's mode. The
    // bit order matters here as well as in Unpack and Pack, since P then moves the bits one by
    // one.
    for (int i = 0; i < 4; ++i) s[4 * j + 1 + i] = (v >> (standard ? 3 - i : i)) & 1;
  }
  Bits out(33);
  for (int i = 1; i <= 32; ++i) out[i] = s[P[i - 1]];
  return out;
}

// Transforms one block. The input is unpacked before anything is written, so in and out may be the
// same buffer. In the program's mode enciphering ends with L then R, not exchanged; deciphering
// makes up for it by taking R from the first half, running the subkeys backwards and writing R
// first. Changing the order of halves in one direction only would break the round trip.
void Block(const uint8_t key[8], const uint8_t in[8], uint8_t out[8], bool encipher, bool standard) {
  const std::vector<Bits> ks = Subkeys(key, standard);
  const Bits m = Unpack(in, standard);
  Bits a(65);
  for (int i = 1; i <= 64; ++i) a[i] = m[IP[i - 1]];
  Bits first(33), second(33);  // positions 1-32 and 33-64
  for (int i = 1; i <= 32; ++i) {
    first[i] = a[i];
    second[i] = a[32 + i];
  }
  // Standard DES, and this program's enciphering: L is the first half.
  // This program's deciphering: R is the first half.
  const bool lFirst = standard || encipher;
  Bits l = lFirst ? first : second;
  Bits r = lFirst ? second : first;
  for (int round = 1; round <= 16; ++round) {
    // Enciphering uses subkeys 0 to 15 in order; deciphering starts at 16 - 1 = 15 and ends at 0.
    const Bits &k = ks[encipher ? round - 1 : 16 - round];
    const Bits f = F(r, k, standard);
    Bits nr(33);
    for (int i = 1; i <= 32; ++i) nr[i] = l[i] ^ f[i];
    // The new right half is already finished in nr, so the old right half can become the left one.
    // Assigning r first would lose it.
    l = r;
    r = nr;
  }
  Bits pre(65);
  // Standard mode writes R then L in both directions, which is why the same half order at the
  // start serves for deciphering too.
  const Bits &outFirst = standard ? r : (encipher ? l : r);
  const Bits &outSecond = standard ? l : (encipher ? r : l);
  for (int i = 1; i <= 32; ++i) {
    pre[i] = outFirst[i];
    pre[32 + i] = outSecond[i];
  }
  Bits o(65);
  for (int i = 1; i <= 64; ++i) o[i] = pre[FP[i - 1]];
  Pack(o, out, standard);
}

// The program's cipher with a key text of 1..16 characters.
void Program(const char *keyText, const uint8_t in[8], uint8_t out[8], bool encipher) {
  // The text is padded with zero bytes to two 8-byte keys. Sixteen characters fill the field
  // exactly, with no terminator, so longer texts must not be passed in.
  uint8_t field[16] = {};
  std::memcpy(field, keyText, std::strlen(keyText));
  if (std::strlen(keyText) <= 8) {
    Block(field, in, out, encipher, false);
    return;
  }
  // Three passes with the first key, the second key and the first key again, the middle one in the
  // opposite direction. Flipping encipher flips all three, and as the key order reads the same
  // backwards, that undoes the enciphering.
  uint8_t t1[8], t2[8];
  Block(field, in, t1, encipher, false);
  Block(field + 8, t1, t2, !encipher, false);
  Block(field, t2, out, encipher, false);
}

}  // namespace model

// Takes digits in pairs and drops an odd last one; "3C32303234" gives five bytes. The second
// character is only looked at when the first is not the terminator.
std::vector<uint8_t> Hex(const char *text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2) {
    out.push_back(static_cast<uint8_t>(std::strtoul(std::string(text + i, 2).c_str(), nullptr, 16)));
  }
  return out;
}

// Writes capital digits, so expected strings compared with the result must use capitals too.
std::string ToHex(const uint8_t *p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    s += b;
  }
  return s;
}

// Checks the tables and the round structure against known answers before the model is used to
// judge CDesEnc. The branches for the program's own bit order and half order are not reached here.
TEST(CipherModel, StandardModeReproducesPublishedVectors) {
  struct Vector {
    const char *key, *plain, *cipher;
  } const vectors[] = {
      {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
  };
  for (const Vector &v : vectors) {
    const auto key = Hex(v.key), plain = Hex(v.plain);
    uint8_t out[8], back[8];
    model::Block(key.data(), plain.data(), out, true, true);
    EXPECT_EQ(ToHex(out, 8), v.cipher);
    model::Block(key.data(), out, back, false, true);
    EXPECT_EQ(ToHex(back, 8), v.plain);
  }
}

// The fixed seed makes a failing trial repeatable. Lengths run from 1 to 16 in turn, so of the 200
// trials 104 use a single key and 96 a triple one.
TEST(Cipher, BlocksMatchTheModelOfTheDescription) {
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 200; ++trial) {
    char key[17] = {};
    const int length = 1 + trial % 16;
    // The range is 48 to 90, '0' to 'Z', which also takes in the punctuation between '9' and 'A'.
    // No character is zero, so the key text has the intended length, and the 17th byte stays as
    // its terminator.
    for (int i = 0; i < length; ++i) key[i] = static_cast<char>('0' + rng() % 43);  // digits and capitals
    uint8_t block[8];
    for (uint8_t &b : block) b = static_cast<uint8_t>(rng());
    CDesEnc des(key);
    uint8_t fast[8], slow[8];
    des.Encrypt(fast, block, 8);
    model::Program(key, block, slow, true);
    ASSERT_EQ(ToHex(fast, 8), ToHex(slow, 8)) << key;
    // Deciphers the random block itself, not the output of Encrypt, so this direction is compared
    // with the model in its own right and not merely as an inverse.
    des.Decrypt(fast, block, 8);
    model::Program(key, block, slow, false);
    ASSERT_EQ(ToHex(fast, 8), ToHex(slow, 8)) << key;
  }
}

// Outputs pinned once from the model: stored files depend on them never changing.
TEST(Cipher, PinnedOutputs) {
  // The comparison is with the literals, and the model's output appears only in the failure
  // message. A change made to both the class and the model would therefore still fail here.
  struct Pin {
    const char *key, *plain, *cipher;
  } const pins[] = {
      {"NORVON01", "0000000000000000", "117D5B0742CE3741"},
      {"NORVON01", "0123456789ABCDEF", "5CBE2BBC71743759"},
      {"QZX7KW2LDT9BJHE4", "0000000000000000", "47AC9FB23406BE5E"},
      {"QZX7KW2LDT9BJHE4", "3C32303234", "47344FC6272424B3"},
      {"ABCDEFGH1", "0123456789ABCDEF", "FF08095AC7C2CB15"},
      {"\x13\x34\x57\x79\x9B\xBC\xDF\xF1", "0123456789ABCDEF", "D172A2135BDCCB97"},  // FIPS 46 gives 85E813540F0AB405
  };
  for (const Pin &p : pins) {
    std::vector<uint8_t> plain = Hex(p.plain);
    // Short plain texts are filled up with zero bytes: the five bytes of "3C32303234" become one
    // block ending in three zeros.
    plain.resize(8, 0);
    CDesEnc des(p.key);
    // This array has the same name as the namespace. The call through model:: still compiles,
    // because a name before :: is looked up among namespaces and types, not variables.
    uint8_t out[8], model[8];
    des.Encrypt(out, plain.data(), 8);
    model::Program(p.key, plain.data(), model, true);
    EXPECT_EQ(ToHex(out, 8), p.cipher) << p.key << " " << p.plain << " model " << ToHex(model, 8);
  }
}


// Up to 8 characters select single mode and 9 to 16 triple mode; a null, empty or 17-character key
// is refused with 0.
TEST(Cipher, KeysAndModes) {
  struct KeyCase {
    const char *key;
    int result;
    bool triple;
  } const cases[] = {
      {nullptr, 0, false},         {"", 0, false},
      {"A", 1, false},             {"ABCDEFGH", 1, false},
      {"ABCDEFGH9", 1, true},      {"ABCDEFGH12345678", 1, true},
      {"ABCDEFGH123456789", 0, false},
  };
  const uint8_t plain[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.key ? c.key : "(null)");
    // The object starts with a usable key, so the refused cases also show that SetKey drops the
    // earlier key and doesn't keep working with it.
    CDesEnc des("SOMEKEY1");
    EXPECT_EQ(des.SetKey(c.key), c.result);
    EXPECT_EQ(des.HasKey(), c.result == 1);
    EXPECT_EQ(des.IsTriple(), c.triple);
    uint8_t out[16];
    // The filler makes a write visible in the cases where Encrypt must leave the output alone.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(des.Encrypt(out, plain, 16), c.result);
    if (c.result == 0) {
      // Without a key nothing is written: no clear text leaks into the output.
      for (uint8_t b : out) EXPECT_EQ(b, 0xAA);
      continue;
    }
    uint8_t back[16];
    des.Decrypt(back, out, 16);
    EXPECT_EQ(std::memcmp(back, plain, 16), 0);
    // The round trip alone would also pass if both calls merely copied their input.
    EXPECT_NE(std::memcmp(out, plain, 8), 0);
  }

  // Nine characters: the ninth followed by seven zero bytes is the second key.
  uint8_t viaClass[8], viaModel[8];
  CDesEnc("ABCDEFGH9").Encrypt(viaClass, plain, 8);
  uint8_t t1[8], t2[8];
  const uint8_t k1[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  const uint8_t k2[8] = {'9', 0, 0, 0, 0, 0, 0, 0};
  // The three passes are written out with explicit key bytes instead of going through
  // model::Program, so the padding of the second key is checked apart from that helper's own
  // padding.
  model::Block(k1, plain, t1, true, false);
  model::Block(k2, t1, t2, false, false);
  model::Block(k1, t2, viaModel, true, false);
  EXPECT_EQ(ToHex(viaClass, 8), ToHex(viaModel, 8));
}

// With equal halves the second pass undoes the first, which leaves one enciphering with the first
// key. Data enciphered with an 8-character key can thus be read with that key written twice.
TEST(Cipher, TripleWithEqualHalvesIsSingle) {
  std::vector<uint8_t> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
  std::vector<uint8_t> single(64), triple(64);
  CDesEnc("K3Y9Z2W7").Encrypt(single.data(), data.data(), 64);
  CDesEnc tripleDes("K3Y9Z2W7K3Y9Z2W7");
  ASSERT_TRUE(tripleDes.IsTriple());
  tripleDes.Encrypt(triple.data(), data.data(), 64);
  EXPECT_EQ(single, triple);
}

// 13 bytes are one whole block and five left over. The return value says nothing about the rest,
// so callers must pad the data themselves if its tail has to be enciphered.
TEST(Cipher, WholeBlocksOnlyInPlaceOrNot) {
  const CDesEnc des("M8N2P5Q7R1S4T6U9");
  uint8_t plain[13];
  for (int i = 0; i < 13; ++i) plain[i] = static_cast<uint8_t>(0x40 + i);
  uint8_t out[13];
  std::memset(out, 0x55, sizeof out);
  des.Encrypt(out, plain, 13);
  for (int i = 8; i < 13; ++i) EXPECT_EQ(out[i], 0x55) << i;  // the last five are left alone

  uint8_t inPlace[13];
  std::memcpy(inPlace, plain, 13);
  des.Encrypt(inPlace, inPlace, 13);
  EXPECT_EQ(std::memcmp(inPlace, out, 8), 0);
  EXPECT_EQ(std::memcmp(inPlace + 8, plain + 8, 5), 0);
  des.Decrypt(inPlace, inPlace, 13);
  // All 13 bytes match again: the first eight were deciphered, and the last five were not touched
  // by either call.
  EXPECT_EQ(std::memcmp(inPlace, plain, 13), 0);

  // ECB: equal blocks give equal output, the position does not matter.
  uint8_t twice[16], one[8];
  std::memcpy(twice, plain, 8);
  std::memcpy(twice + 8, plain, 8);
  des.Encrypt(twice, twice, 16);
  des.Encrypt(one, plain, 8);
  EXPECT_EQ(std::memcmp(twice, one, 8), 0);
  EXPECT_EQ(std::memcmp(twice + 8, one, 8), 0);
}

// ---- Enciphered files ----

class CipherFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/norvon-cipher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // The files go first because rmdir only removes an empty directory. Some listed paths may never
  // have been created or may be gone already, so the results of remove are ignored.
  void TearDown() override {
    for (const std::string &f : made_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  // Creates nothing; it only notes the path for TearDown. A file put into the directory without
  // this call would keep the directory from being removed.
  std::string PathOf(const char *name) {
    std::string p = dir_ + "/" + name;
    made_.push_back(p);
    return p;
  }
  // Replaces any earlier content, and empty data leaves an empty file. The function must return
  // void for ASSERT_NE to compile, and a failure there ends only this function, not the calling
  // test.
  static void Write(const std::string &path, const std::vector<uint8_t> &data) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  // A file that can't be opened gives an empty vector, just as an empty file does, so callers
  // can't tell the two apart.
  static std::vector<uint8_t> Read(const std::string &path) {
    std::vector<uint8_t> data;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) data.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return data;
  }
  // The size is also the seed: equal sizes give equal bytes, and a failure can be repeated.
  static std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(static_cast<unsigned>(n));
    for (uint8_t &b : v) b = static_cast<uint8_t>(rng());
    return v;
  }

  std::string dir_;
  std::vector<std::string> made_;
};

// The sizes cover an empty file, a partial block, exact multiples of 8 and one byte more than a
// multiple.
TEST_F(CipherFiles, SizesRoundTripAndMemoryFormsAgree) {
  const CDesEnc des("FORMULA0STORE123");
  const std::string plainPath = PathOf("plain.bin"), encPath = PathOf("enc.dat"), backPath = PathOf("back.bin");
  for (size_t size : {size_t{0}, size_t{1}, size_t{8}, size_t{10240}, size_t{10241}, size_t{20480}, size_t{30001}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> plain = Pattern(size);
    Write(plainPath, plain);
    ASSERT_EQ(des.EncryptFile(plainPath.c_str(), encPath.c_str()), 1);
    const std::vector<uint8_t> enc = Read(encPath);
    // A 24-byte header, then the text rounded up to whole blocks: 10241 bytes take 1281 blocks,
    // 10248 bytes, so the file has 10272. An empty text gives the header alone.
    EXPECT_EQ(enc.size(), 24 + ((size + 7) / 8) * 8);
    EXPECT_EQ(enc.size(), CDesEnc::EncipheredFileSize(static_cast<uint32_t>(size)));
    ASSERT_GE(enc.size(), 24u);
    EXPECT_EQ(enc[0], 1);  // version 1, little-endian
    EXPECT_EQ(enc[1] | enc[2] | enc[3], 0);
    // The header keeps the plain size, since the padding can't be told from text otherwise. For
    // 30001, which is 0x7531, byte 4 is 0x31 and byte 5 is 0x75.
    EXPECT_EQ(static_cast<size_t>(enc[4] | enc[5] << 8 | enc[6] << 16 | enc[7] << 24), size);

    // The memory form is the same file, byte for byte.
    std::vector<uint8_t> inMemory;
    ASSERT_EQ(des.EncryptToMemory(plain.data(), static_cast<uint32_t>(size), &inMemory), 1);
    EXPECT_EQ(inMemory, enc);

    Write(backPath, Pattern(50000));  // an old, longer destination is replaced
    ASSERT_EQ(des.DecryptFile(encPath.c_str(), backPath.c_str()), 1);
    EXPECT_EQ(Read(backPath), plain);
    std::vector<uint8_t> back;
    ASSERT_EQ(des.DecryptFromMemory(enc.data(), enc.size(), &back), 1);
    EXPECT_EQ(back, plain);
  }
}

TEST_F(CipherFiles, BadInputGivesZeroAndAnEmptyDestination) {
  const CDesEnc des("FORMULA0STORE123");
  const std::string plainPath = PathOf("plain.bin"), encPath = PathOf("enc.dat"), badPath = PathOf("bad.dat"),
                    backPath = PathOf("back.bin");
  // One byte more than 1280 blocks, so the last block holds a single text byte and seven of
  // padding. The damaged copies below rely on that.
  const std::vector<uint8_t> plain = Pattern(10241);
  Write(plainPath, plain);
  ASSERT_EQ(des.EncryptFile(plainPath.c_str(), encPath.c_str()), 1);
  const std::vector<uint8_t> good = Read(encPath);

  struct Bad {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bads;
  bads.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 23)});
  bads.push_back({"body cut by a block", std::vector<uint8_t>(good.begin(), good.end() - 8)});
  // The remaining body of 10245 bytes still exceeds the plain size of 10241, yet it must be
  // refused because its last block is incomplete.
  bads.push_back({"body cut inside the last block", std::vector<uint8_t>(good.begin(), good.end() - 3)});
  bads.push_back({"version 2", good});
  bads.back().bytes[0] = 2;
  bads.push_back({"key check damaged", good});
  bads.back().bytes[9] ^= 1;
  bads.push_back({"plain size beyond the body", good});
  // The size 10241 is 0x2801, so byte 5 goes from 0x28 to 0x68 and the header then claims 26625
  // bytes, more than the body of 10248.
  bads.back().bytes[5] += 0x40;

  for (const Bad &b : bads) {
    SCOPED_TRACE(b.name);
    Write(badPath, b.bytes);
    // The destination starts with valid content, so finding it empty shows that a failed call
    // doesn't leave the old text behind. The vector filled below serves the same purpose.
    Write(backPath, plain);
    EXPECT_EQ(des.DecryptFile(badPath.c_str(), backPath.c_str()), 0);
    EXPECT_TRUE(Read(backPath).empty());
    std::vector<uint8_t> back = {1, 2, 3};
    EXPECT_EQ(des.DecryptFromMemory(b.bytes.data(), b.bytes.size(), &back), 0);
    EXPECT_TRUE(back.empty());
  }

  // Another key: 0 and an empty destination, in single and triple mode.
  for (const char *other : {"FORMULA0STORE124", "FORMULA0", "X"}) {
    // The first of these keys differs from the right one only in its last character, and the
    // second is its first half alone, so both halves must count in the key check.
    SCOPED_TRACE(other);
    Write(backPath, plain);
    EXPECT_EQ(CDesEnc(other).DecryptFile(encPath.c_str(), backPath.c_str()), 0);
    EXPECT_TRUE(Read(backPath).empty());
  }

  // Missing source; a key refused by SetKey.
  EXPECT_EQ(des.EncryptFile(PathOf("missing.bin").c_str(), badPath.c_str()), 0);
  EXPECT_EQ(des.DecryptFile(PathOf("missing.dat").c_str(), backPath.c_str()), 0);
  // The source exists here, so the 0 comes from the missing key.
  EXPECT_EQ(CDesEnc("").EncryptFile(plainPath.c_str(), badPath.c_str()), 0);
}

// ---- Enciphered records ----

TEST(CipherRecords, SizesAndRoundTrip) {
  // A record is a 4-byte length followed by the text padded to whole blocks. The 26-character time
  // stamp takes 32 bytes and so 36 in all; an empty text has no body.
  const CDesEnc des("QZX7KW2LDT9BJHE4");
  struct Row {
    std::string text;
    size_t size;
  } const rows[] = {
      {"", 4},
      {"\r\n", 12},
      {"12345678", 12},
      {"123456789", 20},
      {"<2024-03-05 09:30:01.250> ", 36},
      {std::string(4000, 'x'), 4004},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text.size());
    // Eight spare bytes with a known filler, so that a write past the end of the record shows up.
    std::vector<uint8_t> rec(r.size + 8, 0xEE);
    const size_t n = des.EncryptRecord(r.text.data(), static_cast<uint32_t>(r.text.size()), rec.data(), rec.size());
    ASSERT_EQ(n, r.size);
    EXPECT_EQ(n, CDesEnc::EncipheredRecordSize(static_cast<uint32_t>(r.text.size())));
    // The length is stored unenciphered, lowest byte first, and counts the text without its
    // padding.
    EXPECT_EQ(static_cast<size_t>(rec[0] | rec[1] << 8 | rec[2] << 16 | rec[3] << 24), r.text.size());
    EXPECT_EQ(rec[n], 0xEE);  // nothing beyond the record

    // The body is the padded text enciphered with Encrypt, padding zero.
    if (!r.text.empty()) {
      std::vector<uint8_t> padded(r.size - 4, 0);
      std::memcpy(padded.data(), r.text.data(), r.text.size());
      des.Encrypt(padded.data(), padded.data(), static_cast<int>(padded.size()));
      EXPECT_EQ(std::memcmp(padded.data(), rec.data() + 4, padded.size()), 0);
    }

    // Room for exactly the text, less than the padded body when the length isn't a multiple of 8:
    // nine characters come from a 16-byte body. DecryptRecord must accept this and write no
    // padding.
    std::string back(r.text.size(), '?');
    // Starts at a wrong value, so that even for the empty text the length has to be written.
    uint32_t length = 99;
    EXPECT_EQ(des.DecryptRecord(rec.data(), n, back.data(), back.size(), &length), n);
    EXPECT_EQ(length, r.text.size());
    EXPECT_EQ(back, r.text);
    // Too little room on either side.
    EXPECT_EQ(des.EncryptRecord(r.text.data(), static_cast<uint32_t>(r.text.size()), rec.data(), r.size - 1), 0u);
    // For the empty record back.size() - 1 would wrap round to the largest size_t and no longer
    // mean too little room.
    if (n > 4) {
      EXPECT_EQ(des.DecryptRecord(rec.data(), n - 1, back.data(), back.size(), &length), 0u);
      EXPECT_EQ(des.DecryptRecord(rec.data(), n, back.data(), back.size() - 1, &length), 0u);
    }
  }
}

TEST(CipherRecords, ALogLineReadsBackRecordByRecord) {
  const CDesEnc des("QZX7KW2LDT9BJHE4");
  const std::string parts[] = {"<2024-03-05 09:30:01.250> ", "下单 IF2403 买开 1手", "\r\n"};
  std::vector<uint8_t> file(4096);
  size_t used = 0;
  for (const std::string &p : parts) {
    // The result is both the size written and the step to the next record. A refused record
    // returns 0 and leaves used where it was, which the total below would show.
    used += des.EncryptRecord(p.data(), static_cast<uint32_t>(p.size()), file.data() + used, file.size() - used);
  }
  ASSERT_EQ(used, 36u + CDesEnc::EncipheredRecordSize(static_cast<uint32_t>(parts[1].size())) + 12u);

  size_t at = 0;
  for (const std::string &p : parts) {
    char text[256];
    uint32_t length = 0;
    // The call gets everything that is left, not the size of one record. The stored length tells
    // where the record ends, and the returned size leads to the next one.
    const size_t n = des.DecryptRecord(file.data() + at, used - at, text, sizeof text, &length);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(text, length), p);
    at += n;
  }
  EXPECT_EQ(at, used);

  // A negative length is refused; so is a record without a key.
  uint8_t negative[12] = {0xFF, 0xFF, 0xFF, 0xFF};
  char sink[16];
  EXPECT_EQ(des.DecryptRecord(negative, sizeof negative, sink, sizeof sink, nullptr), 0u);
  EXPECT_EQ(CDesEnc("").EncryptRecord("ab", 2, file.data(), file.size()), 0u);
}

}  // namespace
