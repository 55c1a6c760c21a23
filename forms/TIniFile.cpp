// TIniFile.
#include "forms/TIniFile.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/Gbk.h"
#include "platform/Profile.h"

namespace {

// A profile read into a buffer that grows until the result fits (list: a double-NUL list,
// whose overflow is reported as size - 2; value: size - 1).
template <class Read>
std::string ReadGrowing(Read read, bool list) {
  // A result that reaches the limit may have been cut off, so it is read again with four times the
  // room: a value of 1023 characters fills the first buffer and is repeated with 4096. At 64 MiB
  // the result is taken as it is, which ends the loop.
  for (DWORD size = 1024;; size *= 4) {
    std::vector<char> buf(size, '\0');
    const DWORD n = read(buf.data(), size);
    const DWORD full = list ? size - 2 : size - 1;
    // Built with an explicit length, because a list has NULs between its items.
    if (n < full || size >= (64u << 20)) return std::string(buf.data(), n);
  }
}

void FillList(const std::string &doubleNul, TStrings *strings) {
  strings->BeginUpdate();
  strings->Clear();
  size_t start = 0;
  // Splits at each NUL and stops at an empty item: "a\0b\0" gives "a" and "b". A last item without
  // its NUL is still added.
  while (start < doubleNul.size()) {
    const size_t end = doubleNul.find('\0', start);
    const std::string item = doubleNul.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (item.empty()) break;
    strings->Add(item);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  strings->EndUpdate();
}

}  // namespace

std::string TIniFile::ReadString(const std::string &section, const std::string &ident, const std::string &def) {
  return ReadGrowing(
      [&](char *buf, DWORD size) {
        return GetPrivateProfileString(section.c_str(), ident.c_str(), def.c_str(), buf, size, fileName_.c_str());
      },
      false);
}

int TIniFile::ReadInteger(const std::string &section, const std::string &ident, int defaultValue) {
  // Reads with an empty default, so a missing key and a blank value both end in defaultValue.
  const std::string text = platform::GbkTrimmed(ReadString(section, ident, std::string()));
  if (text.empty()) return defaultValue;
  const char *p = text.c_str();
  int base = 10;
  bool negative = false;
  // The sign comes before the hexadecimal prefix, so "-$10" is -16.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p == '$') {
    base = 16;
    ++p;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // strtoll would itself skip a blank or take another sign, so "--5" and "$-1" are refused here,
  // as are a lone "-" or "$".
  if (!*p || *p == '-' || *p == '+' || *p == ' ') return defaultValue;
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(p, &end, base);
  // Refuses overflow and trailing characters such as "12a". The bound is 32 bits unsigned, to let
  // the full hexadecimal range through.
  if (errno || *end || v > 0xFFFFFFFFLL) return defaultValue;
  // Hexadecimal numbers up to 32 bits stand for their bit pattern ($FFFFFFFF is -1).
  if (base == 16) return static_cast<int>(static_cast<uint32_t>(negative ? -v : v));
  // The range is checked after the sign is applied, so -2147483648 is accepted and 2147483648
  // gives the default.
  const long long s = negative ? -v : v;
  if (s < INT32_MIN || s > INT32_MAX) return defaultValue;
  return static_cast<int>(s);
}

bool TIniFile::ReadBool(const std::string &section, const std::string &ident, bool defaultValue) {
  // The default travels through as 1 or 0, so text that is no number, such as "yes", also yields
  // it.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const std::string &section, const std::string &ident, const std::string &value) {
  return WritePrivateProfileString(section.c_str(), ident.c_str(), value.c_str(), fileName_.c_str()) != FALSE;
}

bool TIniFile::WriteInteger(const std::string &section, const std::string &ident, int value) {
  return WriteString(section, ident, std::to_string(value));
}

bool TIniFile::WriteBool(const std::string &section, const std::string &ident, bool value) {
  return WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string &section, TStrings *strings) {
  if (!strings) return;
  FillList(ReadGrowing(
               [&](char *buf, DWORD size) {
                 // A null key name asks for the names of all keys in the section instead of one
                 // value.
                 return GetPrivateProfileString(section.c_str(), nullptr, "", buf, size, fileName_.c_str());
               },
               true),
           strings);
}

void TIniFile::ReadSections(TStrings *strings) {
  if (!strings) return;
  FillList(ReadGrowing([&](char *buf, DWORD size) { return GetPrivateProfileSectionNames(buf, size, fileName_.c_str()); },
                       true),
           strings);
}

void TIniFile::ReadSectionValues(const std::string &section, TStrings *strings) {
  if (!strings) return;
  FillList(ReadGrowing(
               [&](char *buf, DWORD size) {
                 return GetPrivateProfileSection(section.c_str(), buf, size, fileName_.c_str());
               },
               true),
           strings);
}

bool TIniFile::EraseSection(const std::string &section) {
  // With a null key the whole section goes; DeleteKey names the key and passes a null value, which
  // removes just that entry.
  return WritePrivateProfileString(section.c_str(), nullptr, nullptr, fileName_.c_str()) != FALSE;
}

bool TIniFile::DeleteKey(const std::string &section, const std::string &ident) {
  return WritePrivateProfileString(section.c_str(), ident.c_str(), nullptr, fileName_.c_str()) != FALSE;
}

bool TIniFile::SectionExists(const std::string &section) {
  TStringList keys;
  ReadSection(section, &keys);
  if (keys.Count() > 0) return true;
  // A section without keys gives the same empty list as a missing one, so the section names
  // decide.
  TStringList sections;
  ReadSections(&sections);
  return sections.IndexOf(section) >= 0;
}

bool TIniFile::ValueExists(const std::string &section, const std::string &ident) {
  TStringList keys;
  // Searches the key names, since ReadString cannot tell a missing key from one whose value equals
  // the default.
  ReadSection(section, &keys);
  return keys.IndexOf(ident) >= 0;
}
