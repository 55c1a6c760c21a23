#include "quoteviews/PinyinMatch.h"

#include <cstring>

#include "datacore/TUtilData.h"
#include "platform/Profile.h"

namespace {

// The first GB2312 character of each initial in level-1 pinyin order, as a two-byte code,
// and the end of level 1. A letter covers the codes from its entry up to the next letter's
// entry, so I, U and V cover none.
constexpr uint16_t kInitials[kPinyinLetters + 1] = {
    0xB0A1,  // A 啊
    0xB0C5,  // B 芭
    0xB2C1,  // C 擦
    0xB4EE,  // D 搭
    0xB6EA,  // E 蛾
    0xB7A2,  // F 发
    0xB8C1,  // G 噶
    0xB9FE,  // H 哈
    0xBBF7,  // I 击
    0xBBF7,  // J 击
    0xBFA6,  // K 喀
    0xC0AC,  // L 垃
    0xC2E8,  // M 妈
    0xC4C3,  // N 拿
    0xC5B6,  // O 哦
    0xC5BE,  // P 啪
    0xC6DA,  // Q 期
    0xC8BB,  // R 然
    0xC8F6,  // S 撒
    0xCBFA,  // T 塌
    0xCDDA,  // U 挖
    0xCDDA,  // V 挖
    0xCDDA,  // W 挖
    0xCEF4,  // X 昔
    0xD1B9,  // Y 压
    0xD4D1,  // Z 匝
    0xD7F9,  // end 座
};

// Longest name read: names are at most 8 bytes, anything past this is ignored.
constexpr int kMaxNameBytes = 64;

struct Cell {
  unsigned char first;
  unsigned char second;
  bool wide;
};

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

bool LetterMatchesWide(int letter, const Cell &cell, const PinyinTable *table) {
  const uint16_t code = static_cast<uint16_t>(cell.first << 8 | cell.second);
  if (code >= kInitials[letter] && code < kInitials[letter + 1]) return true;
  if (cell.first == 0xA3 && cell.second == 0xC1 + letter) return true;  // full-width capital
  if (table == nullptr || !table->loaded) return false;
  const unsigned char *slot = table->chars[letter];
  for (int i = 0; i < kPinyinCharsPerLetter && slot[2 * i] != 0; ++i) {
    if (slot[2 * i] == cell.first && slot[2 * i + 1] == cell.second) return true;
  }
  return false;
}

bool CharMatches(unsigned char p, const Cell &cell, const PinyinTable *table) {
  if (p == '.') return true;
  if (IsLetter(p) && cell.wide && LetterMatchesWide(Upper(p) - 'A', cell, table)) return true;
  return Upper(p) == cell.first;
}

}  // namespace

void LoadPinyinTable(PinyinTable *table, const char *file) {
  if (table == nullptr) return;
  std::memset(table, 0, sizeof *table);
  if (file == nullptr) file = kSharedSettingFile;
  char key[2] = {0, 0};
  char value[512];
  for (int letter = 0; letter < kPinyinLetters; ++letter) {
    key[0] = static_cast<char>('A' + letter);
    const DWORD n = GetPrivateProfileString("PYLEVEL2", key, "", value, sizeof value, file);
    unsigned char *slot = table->chars[letter];
    int kept = 0;
    for (DWORD i = 0; i < n && kept < kPinyinCharsPerLetter; i += 2) {
      const auto a = static_cast<unsigned char>(value[i]);
      const auto b = static_cast<unsigned char>(i + 1 < n ? value[i + 1] : 0);
      if (a < 0xA0 || b < 0xA0) continue;
      slot[2 * kept] = a;
      slot[2 * kept + 1] = b;
      ++kept;
    }
    if (kept > 0) table->loaded = true;
  }
}

bool PinyinMatch(const char *name, const char *pattern, int patternLength, const PinyinTable *table) {
  if (name == nullptr || pattern == nullptr || patternLength <= 0) return false;
  const int length = static_cast<int>(strnlen(pattern, static_cast<size_t>(patternLength)));
  const auto *p = reinterpret_cast<const unsigned char *>(pattern);
  bool hasLetter = false;
  for (int i = 0; i < length; ++i) {
    if (p[i] >= 0x80) return false;
    hasLetter = hasLetter || IsLetter(p[i]);
  }
  if (length == 0 || !hasLetter) return false;

  const auto *n = reinterpret_cast<const unsigned char *>(name);
  const int nameLength = static_cast<int>(strnlen(name, kMaxNameBytes));
  Cell cells[kMaxNameBytes];
  int count = 0;
  for (int i = 0; i + 1 < nameLength;) {
    if (n[i] >= 0xA0) {
      cells[count++] = Cell{n[i], n[i + 1], true};
      i += 2;
      continue;
    }
    if (IsLetter(n[i]) || IsDigit(n[i])) cells[count++] = Cell{Upper(n[i]), 0, false};
    ++i;
  }
  for (int k = 0; k + length <= count; ++k) {
    int j = 0;
    while (j < length && CharMatches(p[j], cells[k + j], table)) ++j;
    if (j == length) return true;
  }
  return false;
}
