/*
 * Keeps secrets in settings files as text encrypted with AES-256-GCM. The key is an HMAC-SHA-256,
 * keyed with a random per-user key file, over a label and the machine's identity, so a settings
 * file copied elsewhere cannot be read without both. ProtectSecret writes the prefix and then, in
 * hex, nonce, ciphertext and tag; UnprotectSecret takes them apart in that order and passes
 * through text that lacks this form. Only protecting may create the key file. One mutex covers the
 * folder setting and the key file's reading and creation within the process.
 */
#include "datacore/ProtectedSecret.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/Gbk.h"
#include "platform/Profile.h"

namespace {

constexpr const char kPrefix[] = "NVP1:";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Longest secret in bytes. Its stored text has 5 + 2 * (12 + 255 + 16) = 571 characters, which
// fits the 1,024-byte buffer of ReadSecretSetting.
constexpr size_t kMaxPlain = 255;
constexpr const char kKeyFileName[] = "secret.key";
constexpr const char kDerivationLabel[] = "norvon protected secret 1";

std::mutex g_mutex;
std::string g_folder;  // empty: the default

std::string DefaultFolder() {
  // Relative values are ignored here and for HOME, since PrepareFolder accepts only absolute
  // paths.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/norvon";
  std::string home;
  if (const char *h = std::getenv("HOME"); h && *h == '/') {
    home = h;
  } else if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) return std::string();
  return home + "/.config/norvon";
}

// Creates the folder (and its parents) for the user alone; an existing folder must be the
// user's and closed to others.
bool PrepareFolder(const std::string &folder) {
  if (folder.empty() || folder[0] != '/') return false;
  // Makes each leading part in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1
  // skips the root.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    std::string part = folder.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // lstat does not follow a link, so a link in place of the last folder is refused.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != geteuid()) return false;
  // A folder of the user's that is open to others is narrowed rather than refused: 0755 becomes
  // 0700.
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), st.st_mode & 0700) != 0) return false;
  return true;
}

bool ReadKeyFile(const std::string &path, unsigned char key[kKeyBytes]) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The checks run on the open descriptor, so they concern the very file that is read next, even
  // if the path is replaced meanwhile.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
            st.st_size == static_cast<off_t>(kKeyBytes);
  if (ok) ok = read(fd, key, kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
  close(fd);
  return ok;
}

bool CreateKeyFile(const std::string &path) {
  unsigned char key[kKeyBytes];
  if (RAND_bytes(key, sizeof key) != 1) return false;
  // O_EXCL lets just one of several processes create the file; an existing key is not overwritten.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    OPENSSL_cleanse(key, sizeof key);
    return errno == EEXIST;  // made by someone else meanwhile: read theirs
  }
  // The key must be on disk before anything is encrypted with it, since losing it makes those
  // texts unreadable.
  bool ok = write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && fsync(fd) == 0;
  OPENSSL_cleanse(key, sizeof key);
  close(fd);
  // A partly written file has to go: DeriveKey does not replace an existing file, so it would
  // block every later attempt.
  if (!ok) unlink(path.c_str());
  return ok;
}

// Returns the bytes as read, a line end included. They enter the key, so trimming them or changing
// the order of the sources would make stored secrets unreadable. So does renaming the host where
// its name is the source used.
std::string MachineIdentity() {
  for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[128];
    ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  }
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) return host;
  return std::string();
}

// The cipher key of this user on this machine; created = allowed to make the key file.
bool DeriveKey(unsigned char out[kKeyBytes], bool create) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string folder = g_folder.empty() ? DefaultFolder() : g_folder;
  if (folder.empty()) return false;
  const std::string path = folder + "/" + kKeyFileName;
  unsigned char fileKey[kKeyBytes];
  if (!ReadKeyFile(path, fileKey)) {
    // A key file that exists but is not fit for use (another owner, open to others, wrong
    // size, a link) is never replaced: that would lose every password protected with it.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 || !create) return false;
    // The key is read back from the file instead of being handed over by CreateKeyFile, so that a
    // process that lost the race to create it uses the winner's key.
    if (!PrepareFolder(folder) || !CreateKeyFile(path) || !ReadKeyFile(path, fileKey)) {
      OPENSSL_cleanse(fileKey, sizeof fileKey);
      return false;
    }
  }
  std::string info = kDerivationLabel;
  // The zero marks where the label ends and the identity begins.
  info.push_back('\0');
  info += MachineIdentity();
  unsigned int length = 0;
  // SHA-256 yields 32 bytes, just the length of an AES-256 key.
  const bool ok = HMAC(EVP_sha256(), fileKey, static_cast<int>(sizeof fileKey),
                       reinterpret_cast<const unsigned char *>(info.data()), info.size(), out, &length) != nullptr &&
                  length == kKeyBytes;
  OPENSSL_cleanse(fileKey, sizeof fileKey);
  return ok;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Two digits make a byte, high half first: "4E" gives 4 * 16 + 14 = 78. After a failure *out may
// hold the bytes decoded so far.
bool DecodeHex(std::string_view text, std::string *out) {
  if (text.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi << 4 | lo));
  }
  return true;
}

}  // namespace

void SetSecretKeyFolder(const std::string &nativeFolder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_folder = nativeFolder;
}

std::string SecretKeyFolder() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_folder.empty() ? DefaultFolder() : g_folder;
}

void WipeSecret(void *buffer, size_t size) {
  if (buffer && size) OPENSSL_cleanse(buffer, size);
}

// Judges the form only: the prefix, then an even number of hex digits for at least nonce and tag,
// 28 bytes or 56 digits. Whether the text decrypts is found out in UnprotectSecret.
bool IsProtectedSecret(const char *stored) {
  if (!stored || std::strncmp(stored, kPrefix, kPrefixLength) != 0) return false;
  const size_t digits = std::strlen(stored) - kPrefixLength;
  if (digits % 2 != 0 || digits / 2 < kNonceBytes + kTagBytes) return false;
  for (const char *p = stored + kPrefixLength; *p; ++p)
    if (HexValue(*p) < 0) return false;
  return true;
}

bool ProtectSecret(const char *plain, std::string *stored) {
  stored->clear();
  // Looks at one byte more than allowed, enough to tell a text that is too long without reading to
  // its end. An empty secret is stored as empty text and needs no key.
  const size_t length = plain ? strnlen(plain, kMaxPlain + 1) : 0;
  if (length == 0) return true;
  if (length > kMaxPlain) return false;
  unsigned char key[kKeyBytes];
  if (!DeriveKey(key, true)) return false;
  unsigned char nonce[kNonceBytes];
  unsigned char cipher[kMaxPlain + 16];
  unsigned char tag[kTagBytes];
  // A fresh nonce for each call is essential: GCM loses its protection when one repeats under the
  // same key. It also makes equal secrets give different texts.
  bool ok = RAND_bytes(nonce, sizeof nonce) == 1;
  EVP_CIPHER_CTX *ctx = ok ? EVP_CIPHER_CTX_new() : nullptr;
  int n = 0, total = 0;
  // The prefix goes in as additional data, with no output buffer: it is not encrypted but is
  // covered by the tag. UnprotectSecret must feed the same bytes, or the tag will not match.
  ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
       EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char *>(kPrefix),
                         static_cast<int>(kPrefixLength)) == 1 &&
       EVP_EncryptUpdate(ctx, cipher, &n, reinterpret_cast<const unsigned char *>(plain), static_cast<int>(length)) ==
           1;
  total = n;
  ok = ok && EVP_EncryptFinal_ex(ctx, cipher + total, &n) == 1;
  total += n;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1;
  if (ctx) EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) return false;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = kPrefix;
  auto put = [&](const unsigned char *p, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      text.push_back(kDigits[p[i] >> 4]);
      text.push_back(kDigits[p[i] & 15]);
    }
  };
  put(nonce, sizeof nonce);
  put(cipher, static_cast<size_t>(total));
  put(tag, sizeof tag);
  *stored = text;
  return true;
}

SecretForm UnprotectSecret(const char *stored, char *out, size_t outSize) {
  if (outSize == 0) return kSecretUnreadable;
  // The result is empty from the start, so a caller that ignores kSecretUnreadable finds no
  // leftover text.
  out[0] = 0;
  if (!stored) return kSecretClear;
  if (!IsProtectedSecret(stored)) {
    platform::CopyGbkField(out, outSize, stored);
    return kSecretClear;
  }
  std::string bytes;
  // The upper limit keeps the decrypted bytes within plain.
  if (!DecodeHex(stored + kPrefixLength, &bytes) || bytes.size() > kNonceBytes + kMaxPlain + kTagBytes)
    return kSecretUnreadable;
  unsigned char key[kKeyBytes];
  // No key file is made here, as a new key could not open an existing text.
  if (!DeriveKey(key, false)) return kSecretUnreadable;
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
  // Cannot wrap below zero, since IsProtectedSecret has required 28 bytes. For 31 bytes it is 3,
  // and the tag starts at offset 15.
  const size_t cipherLength = bytes.size() - kNonceBytes - kTagBytes;
  unsigned char plain[kMaxPlain + 16];
  unsigned char tag[kTagBytes];
  std::memcpy(tag, data + kNonceBytes + cipherLength, kTagBytes);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int n = 0, total = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, data) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char *>(kPrefix),
                              static_cast<int>(kPrefixLength)) == 1 &&
            EVP_DecryptUpdate(ctx, plain, &n, data + kNonceBytes, static_cast<int>(cipherLength)) == 1;
  total = n;
  // The tag is compared in the final call; until that succeeds the bytes in plain are unverified
  // and must not be handed out.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1 &&
       EVP_DecryptFinal_ex(ctx, plain + total, &n) == 1;
  if (ok) total += n;
  if (ctx) EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  // A zero inside would cut the text short for readers of a C string, so such content counts as
  // unreadable.
  if (ok && std::memchr(plain, 0, static_cast<size_t>(total)) == nullptr) {
    platform::CopyGbkField(out, outSize, std::string_view(reinterpret_cast<const char *>(plain), static_cast<size_t>(total)));
  } else {
    ok = false;
  }
  OPENSSL_cleanse(plain, sizeof plain);
  OPENSSL_cleanse(&bytes[0], bytes.size());
  return ok ? kSecretProtected : kSecretUnreadable;
}

SecretForm ReadSecretSetting(const char *file, const char *section, const char *key, char *out, size_t outSize) {
  char stored[1024];
  GetPrivateProfileString(section, key, "", stored, sizeof stored, file);
  SecretForm form = UnprotectSecret(stored, out, outSize);
  OPENSSL_cleanse(stored, sizeof stored);
  return form;
}

BOOL WriteSecretSetting(const char *file, const char *section, const char *key, const char *plain) {
  std::string stored;
  // When protecting fails nothing is written: the old setting stays, and the secret does not reach
  // the file in clear.
  if (!ProtectSecret(plain, &stored)) return FALSE;
  return WritePrivateProfileString(section, key, stored.c_str(), file);
}
