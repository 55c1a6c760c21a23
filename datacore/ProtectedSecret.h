// Passwords kept in the user's settings (the quote account, the proxy) in a protected form
// that only the same user on the same machine can turn back.
//
// The form is "NVP1:" followed by hexadecimal digits of a 12-byte nonce, the AES-256-GCM
// ciphertext and its 16-byte tag. The key is derived from 32 random bytes in the file
// "secret.key" of the user's key folder (created on first use, mode 0600 in a folder of
// mode 0700, owned by the user; a key file that others can read or that belongs to someone
// else is refused) and from the machine's identity (/etc/machine-id), so neither a copied
// settings file nor a copied key file opens the password elsewhere.
//
// A value that is not in the protected form is a password in clear text, written by an
// earlier version: it is still read, and callers write it back protected at the next save.
#pragma once

#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

// The key folder (native path). By default $XDG_CONFIG_HOME/norvon, else ~/.config/norvon.
// An empty path restores the default (tests put their own).
void SetSecretKeyFolder(const std::string &nativeFolder);
std::string SecretKeyFolder();

// True when `stored` has the shape of the protected form.
bool IsProtectedSecret(const char *stored);

// The protected form of `plain` (at most 255 bytes) in *stored; false when it cannot be
// made (no usable key). An empty password is stored as an empty value.
bool ProtectSecret(const char *plain, std::string *stored);

// How a stored value was read.
enum SecretForm : int {
  kSecretUnreadable = -1,  // protected, but not for this user and machine (or damaged): out is empty
  kSecretClear = 0,        // clear text of an earlier version (or empty): copied as it is
  kSecretProtected = 1,    // turned back
};
// Turns a stored value back into the password, copied into out (outSize bytes, at least 1;
// cut to fit, never inside a GBK character) and NUL-terminated.
SecretForm UnprotectSecret(const char *stored, char *out, size_t outSize);

// The profile key `key` of `section` in `file` read as a password (see UnprotectSecret).
SecretForm ReadSecretSetting(const char *file, const char *section, const char *key, char *out, size_t outSize);
// Writes the password in its protected form; FALSE (nothing written) when it cannot be
// protected.
BOOL WriteSecretSetting(const char *file, const char *section, const char *key, const char *plain);

// Overwrites a buffer that held a password.
void WipeSecret(void *buffer, size_t size);
