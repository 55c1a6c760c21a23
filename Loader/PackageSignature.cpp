/*
 * Decides whether an update package is accepted: its last 80 bytes must be the marker and an
 * Ed25519 signature that matches the bytes before them. VerifyPackageFile reads the key and then
 * the package into memory through ReadRegularFile, and VerifyPackageBytes checks the trailer. The
 * first check that fails gives the verdict, and no state is kept between calls.
 */
#include "Loader/CryptoHandles.h"
#include "Loader/PackageSignature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Paths.h"

namespace loader {

namespace {

constexpr size_t kMaxKeyFileSize = 16 * 1024;

CryptoPtr<EVP_PKEY> ReadPublicKey(const std::string &pem) {
  if (pem.empty() || pem.size() > kMaxKeyFileSize) return nullptr;
  // The BIO reads from pem without copying it, and the size limit above keeps the cast to int
  // lossless.
  CryptoPtr<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  CryptoPtr<EVP_PKEY> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

}  // namespace

const char *VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Good: return "good";
    case Verdict::NoKey: return "no key";
    case Verdict::NoFile: return "no file";
    case Verdict::NoSignature: return "no signature";
    case Verdict::BadSignature: return "bad signature";
  }
  return "?";
}

bool ReadRegularFile(const std::string &nativePath, size_t maxSize, std::vector<uint8_t> *bytes) {
  bytes->clear();
  if (nativePath.empty()) return false;
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks after it use the
  // open descriptor, so they concern the very file that is read.
  int fd = open(nativePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxSize;
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // A file that changed size meanwhile is taken as it was read.
    bytes->resize(done);
  }
  close(fd);
  if (!ok) bytes->clear();
  return ok;
}

Verdict VerifyPackageBytes(const uint8_t *data, size_t size, const std::string &publicKeyPem) {
  auto key = ReadPublicKey(publicKeyPem);
  if (!key) return Verdict::NoKey;
  if (size < kTrailerSize) return Verdict::NoSignature;
  // For 1,080 bytes the signed part is 0 to 999, the marker 1,000 to 1,015 and the signature 1,016
  // to 1,079.
  const size_t signedSize = size - kTrailerSize;
  if (std::memcmp(data + signedSize, kSignatureMarker, kSignatureMarkerSize) != 0) return Verdict::NoSignature;
  CryptoPtr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
  // Ed25519 hashes internally, so the digest stays null and the data goes to EVP_DigestVerify in
  // one call.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return Verdict::NoKey;
  const uint8_t *signature = data + signedSize + kSignatureMarkerSize;
  const int ok = EVP_DigestVerify(ctx.get(), signature, kSignatureSize, data, signedSize);
  return ok == 1 ? Verdict::Good : Verdict::BadSignature;
}

Verdict VerifyPackageFile(const char *packagePath, const char *keyPath) {
  std::vector<uint8_t> key;
  if (!keyPath || !ReadRegularFile(platform::ResolvePath(keyPath), kMaxKeyFileSize, &key)) return Verdict::NoKey;
  const std::string pem(key.begin(), key.end());
  // Parsing the key first gives NoKey before a large package is read for nothing.
  if (!ReadPublicKey(pem)) return Verdict::NoKey;
  std::vector<uint8_t> bytes;
  if (!packagePath || !ReadRegularFile(platform::ResolvePath(packagePath), kMaxPackageSize, &bytes)) {
    return Verdict::NoFile;
  }
  return VerifyPackageBytes(bytes.data(), bytes.size(), pem);
}

}  // namespace loader
