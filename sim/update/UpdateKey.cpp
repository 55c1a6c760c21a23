/*
 * Makes Ed25519 key pairs as PEM text and appends a marker and a signature to the bytes of a file.
 * Signing starts in SignFile, which reads the key and the input whole through ReadAll, passes them
 * to SignBytes, which works only in memory, and stores the result through WriteAll. WriteKeyPair
 * takes its texts from MakeKeyPair but opens the private file itself, because WriteAll would
 * truncate an existing one. No state is kept between calls.
 */
#include "sim/update/UpdateKey.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "Loader/CryptoHandles.h"
#include "Loader/PackageSignature.h"

namespace sim::update {

namespace {

std::string BioText(BIO *bio) {
  char *data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied while the BIO still exists.
  // An empty BIO gives an empty string, which MakeKeyPair turns into false.
  long n = BIO_get_mem_data(bio, &data);
  return n > 0 && data ? std::string(data, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool MakeKeyPair(std::string *privatePem, std::string *publicPem) {
  loader::CryptoPtr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY *raw = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) return false;
  loader::CryptoPtr<EVP_PKEY> key(raw);
  loader::CryptoPtr<BIO> priv(BIO_new(BIO_s_mem()));
  loader::CryptoPtr<BIO> pub(BIO_new(BIO_s_mem()));
  if (!priv || !pub) return false;
  // No cipher is given, so the PEM text is unencrypted and the 0600 mode in WriteKeyPair is what
  // limits who can read it.
  if (PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return false;
  if (PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) return false;
  *privatePem = BioText(priv.get());
  *publicPem = BioText(pub.get());
  return !privatePem->empty() && !publicPem->empty();
}

std::vector<uint8_t> ReadAll(const std::string &path, bool *ok) {
  std::vector<uint8_t> bytes;
  // An empty file and a failed read both return an empty vector; only this flag tells them apart,
  // so it turns true only once the end of the file is reached.
  if (ok) *ok = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return {};
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  if (ok) *ok = true;
  return bytes;
}

bool WriteAll(const std::string &path, const std::vector<uint8_t> &bytes, unsigned mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  size_t done = 0;
  // open applies the umask to the mode and ignores it for a file that already exists; fchmod sets
  // the exact bits in both cases.
  bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (close(fd) != 0) ok = false;
  return ok;
}

bool WriteKeyPair(const std::string &privatePath, const std::string &publicPath, std::string *error) {
  std::string priv, pub;
  if (!MakeKeyPair(&priv, &pub)) {
    *error = "cannot make a key pair";
    return false;
  }
  // O_EXCL makes an existing file an error. This comes before the public file is written, so a
  // refusal here leaves an old public key untouched as well.
  int fd = open(privatePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot create " + privatePath + ": " + std::strerror(errno);
    return false;
  }
  bool ok = write(fd, priv.data(), priv.size()) == static_cast<ssize_t>(priv.size());
  if (close(fd) != 0) ok = false;
  if (!ok || !WriteAll(publicPath, std::vector<uint8_t>(pub.begin(), pub.end()), 0644)) {
    *error = "cannot write the key files";
    return false;
  }
  return true;
}

bool SignBytes(const std::vector<uint8_t> &content, const std::string &privatePem, std::vector<uint8_t> *signedBytes) {
  loader::CryptoPtr<BIO> bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())));
  if (!bio) return false;
  loader::CryptoPtr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return false;
  loader::CryptoPtr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
  unsigned char signature[loader::kSignatureSize];
  size_t length = sizeof signature;
  // Ed25519 takes no separate digest, hence the null one, and signs the whole content in a single
  // call. length goes in as the buffer's capacity and comes back as the size written.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &length, content.data(), content.size()) != 1 ||
      length != sizeof signature) {
    return false;
  }
  *signedBytes = content;
  // The result is content, marker, signature, in that order. The signature covers the content
  // alone; the marker is not among the signed bytes.
  signedBytes->insert(signedBytes->end(), loader::kSignatureMarker,
                      loader::kSignatureMarker + loader::kSignatureMarkerSize);
  signedBytes->insert(signedBytes->end(), signature, signature + sizeof signature);
  return true;
}

bool SignFile(const std::string &inPath, const std::string &outPath, const std::string &privateKeyPath,
              std::string *error) {
  bool ok = false;
  const std::vector<uint8_t> key = ReadAll(privateKeyPath, &ok);
  if (!ok) {
    *error = "cannot read the private key " + privateKeyPath;
    return false;
  }
  const std::vector<uint8_t> content = ReadAll(inPath, &ok);
  if (!ok) {
    *error = "cannot read " + inPath;
    return false;
  }
  std::vector<uint8_t> signedBytes;
  if (!SignBytes(content, std::string(key.begin(), key.end()), &signedBytes)) {
    *error = "cannot sign with " + privateKeyPath + " (an Ed25519 private key is needed)";
    return false;
  }
  struct stat st;
  // The mask drops the file type and the set-id bits: 0100755 becomes 0755, so a program stays
  // executable.
  const unsigned mode = stat(inPath.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
  if (!WriteAll(outPath, signedBytes, mode)) {
    *error = "cannot write " + outPath;
    return false;
  }
  return true;
}

}  // namespace sim::update
