// The program's cipher: DES, or two-key triple DES for keys longer than 8 characters, in
// electronic-codebook mode on whole 8-byte blocks, with its own bit order:
//  - a block or key becomes the 64-position array of the DES tables by taking the bytes in
//    order and each byte from its least significant bit up (position 1 is bit 0 of byte 0,
//    position 9 is bit 0 of byte 1); output is packed back the same way;
//  - an S-box's 4-bit value goes to its four output positions least significant bit first;
//  - the halves are not exchanged before the inverse initial permutation; deciphering takes
//    the first half as R and the second as L and runs the subkeys backwards.
// It is therefore not FIPS 46 DES and must stay as it is: stored files depend on it.
//
// Enciphered file (formula stores, indicator exports):
//   0  int32  format version, 1
//   4  int32  plain size (low 32 bits)
//   8  16     the key field (the key text padded with zero bytes) enciphered with the key
//   24 ...    the plain bytes enciphered, the last block padded with zero bytes
// (written in chunks of 10,240 bytes; being ECB, the chunks leave no trace in the bytes).
//
// Enciphered record (trading logs): int32 plain length n, then n bytes padded with zero
// bytes to a multiple of 8 and enciphered.
//
// Keys are the callers' settings; this class holds none of its own. Objects share no
// working state, so different objects may be used on different threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CDesEnc {
 public:
  static constexpr uint32_t kFileVersion = 1;
  static constexpr uint32_t kFileHeaderSize = 24;
  static constexpr uint32_t kFileChunk = 10240;
  static constexpr uint32_t kRecordHeaderSize = 4;

  explicit CDesEnc(const char *key = nullptr);
  virtual ~CDesEnc();

  // 0 for a null or empty text or one longer than 16 characters (the object is then
  // without a key and every operation below fails or does nothing); otherwise 1: up to 8
  // characters give single DES, 9 to 16 characters triple DES with characters 9..16
  // (zero padded) as the second key.
  int SetKey(const char *key);
  bool HasKey() const { return hasKey_; }
  bool IsTriple() const { return triple_ != 0; }

  // Enciphers / deciphers length / 8 whole blocks from input to output (the same buffer is
  // allowed); the last length % 8 bytes of output are left untouched. 1, or 0 without a key
  // (output untouched).
  int Encrypt(void *output, const void *input, int length) const;
  int Decrypt(void *output, const void *input, int length) const;

  // Whole files in the enciphered-file format. 1 on success, 0 otherwise. DecryptFile gives
  // 0 for a short header, a version other than 1, another key, or a body that does not
  // hold every block of the plain size; the destination is then left empty.
  int EncryptFile(const char *sourcePath, const char *destinationPath) const;
  int DecryptFile(const char *sourcePath, const char *destinationPath) const;

  // The same format in memory, for stores that never want a plain copy on disk.
  static size_t EncipheredFileSize(uint32_t plainSize);
  // 1 and *enciphered holds the whole file; 0 without a key.
  int EncryptToMemory(const void *plain, uint32_t plainSize, std::vector<uint8_t> *enciphered) const;
  // 1 and *plain holds exactly the plain bytes; 0 for the failures of DecryptFile (*plain
  // is then empty).
  int DecryptFromMemory(const void *enciphered, size_t size, std::vector<uint8_t> *plain) const;
  // The plain size that an enciphered file announces; false when shorter than the header
  // or of another version (the key is not checked).
  static bool PeekPlainSize(const void *enciphered, size_t size, uint32_t *plainSize);

  // Enciphered records.
  static size_t EncipheredRecordSize(uint32_t plainLength);
  // Writes one record of length bytes of text into output: the bytes written
  // (EncipheredRecordSize(length)), or 0 without a key, without room or for a length
  // beyond 2^31 - 1.
  size_t EncryptRecord(const void *text, uint32_t length, void *output, size_t capacity) const;
  // Reads the record at the start of input (size bytes) into output: the bytes the record
  // takes, with its plain length in *plainLength; 0 for a record cut short, a negative
  // length, an output smaller than the plain length, or no key.
  size_t DecryptRecord(const void *input, size_t size, void *output, size_t capacity, uint32_t *plainLength) const;

 private:
  using Schedule = uint8_t[16][8];  // 16 subkeys, each as eight 6-bit groups (one per S-box)

  static void MakeSchedule(const uint8_t key[8], Schedule &schedule);
  void CryptBlocks(uint8_t *output, const uint8_t *input, size_t blocks, bool encipher) const;

  int32_t triple_ = 0;
  uint8_t keyField_[16] = {};
  Schedule first_ = {};
  Schedule second_ = {};
  bool hasKey_ = false;
};
