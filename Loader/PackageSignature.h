// The update package carries its own signature: a trailer at its end of a fixed marker and
// an Ed25519 signature over every byte before the trailer. A program runs with trailing
// bytes, so the signed file is still the program; the download frames count the signed
// file as the server holds it.
//
// The loader verifies with the public key in ".\UpdateKey.pem" of its program folder (a PEM
// "PUBLIC KEY"); no key is built in, so without that file nothing verifies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace loader {

constexpr char kSignatureMarker[] = "NRVN-UPDATE-SIG1";  // 16 bytes, without the NUL
constexpr size_t kSignatureMarkerSize = sizeof(kSignatureMarker) - 1;
constexpr size_t kSignatureSize = 64;  // Ed25519
constexpr size_t kTrailerSize = kSignatureMarkerSize + kSignatureSize;
static_assert(kSignatureMarkerSize == 16);

constexpr const char *kUpdateKeyFile = ".\\UpdateKey.pem";
// Packages larger than this are not verified (and so not used).
constexpr size_t kMaxPackageSize = 512u * 1024u * 1024u;

enum class Verdict {
  Good,
  NoKey,         // the key file is missing, unreadable or not an Ed25519 public key
  NoFile,        // the package cannot be read (or is too large)
  NoSignature,   // no trailer
  BadSignature,  // the trailer does not match the bytes before it
};
const char *VerdictName(Verdict verdict);

// Checks bytes against a PEM public key.
Verdict VerifyPackageBytes(const uint8_t *data, size_t size, const std::string &publicKeyPem);
// Checks a file (Windows path, resolved like every path of the program) against the key
// file (Windows path). The file is read through a descriptor that refuses links.
Verdict VerifyPackageFile(const char *packagePath, const char *keyPath = kUpdateKeyFile);

// Reads a whole regular file (no link) of at most maxSize bytes; false otherwise.
bool ReadRegularFile(const std::string &nativePath, size_t maxSize, std::vector<uint8_t> *bytes);

}  // namespace loader
