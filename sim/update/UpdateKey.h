// The key tool of the update package: a fresh Ed25519 key pair, and the signature trailer
// that the update loader checks (the marker and a signature over every byte before it).
// No key is kept anywhere: tests make a pair per run, the demo makes one in its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::update {

// A new key pair as PEM texts (a PKCS#8 "PRIVATE KEY" and a "PUBLIC KEY").
bool MakeKeyPair(std::string *privatePem, std::string *publicPem);
// Writes a new pair: the private key owner-only (never over an existing file), the
// public key beside it. False with a reason.
bool WriteKeyPair(const std::string &privatePath, const std::string &publicPath, std::string *error);

// The bytes with the trailer appended.
bool SignBytes(const std::vector<uint8_t> &content, const std::string &privatePem, std::vector<uint8_t> *signedBytes);
// Reads in, signs it with the private key file and writes out (the program's mode is kept).
bool SignFile(const std::string &inPath, const std::string &outPath, const std::string &privateKeyPath,
              std::string *error);

std::vector<uint8_t> ReadAll(const std::string &path, bool *ok = nullptr);
bool WriteAll(const std::string &path, const std::vector<uint8_t> &bytes, unsigned mode = 0600);

}  // namespace sim::update
