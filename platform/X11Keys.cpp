// Keysyms to virtual keys and committed text to GBK (no display needed).
#include "platform/X11Keys.h"

#include <X11/keysym.h>

#include "platform/Gbk.h"
#include "platform/Message.h"

namespace platform {

namespace {

// Turns X keysyms into virtual keys or characters, and recodes text between UTF-8, Latin-1 and
// GBK. A key is matched by arithmetic on contiguous keysym ranges first, then as a keypad key, and
// last by a linear scan of a KeyPair table. A keysym without a match gives 0 at each stage, which
// callers read as "none". For typing without an input method, KeysymCharacter feeds
// Utf8OfCharacter, whose bytes then pass through CommittedTextToGbk. No state is kept between
// calls.
struct KeyPair {
  unsigned long keysym;
  UINT vk;
};

// Keys whose keysym does not depend on Num Lock.
constexpr KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Pause, VK_PAUSE},
    {XK_Break, VK_PAUSE},
    {XK_Print, VK_SNAPSHOT},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Home, VK_HOME},
    {XK_End, VK_END},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Clear, VK_CLEAR},
    {XK_Menu, VK_APPS},
    {XK_Shift_L, VK_LSHIFT},
    {XK_Shift_R, VK_RSHIFT},
    {XK_Control_L, VK_LCONTROL},
    {XK_Control_R, VK_RCONTROL},
    {XK_Alt_L, VK_LMENU},
    {XK_Meta_L, VK_LMENU},
    {XK_Alt_R, VK_RMENU},
    {XK_Meta_R, VK_RMENU},
    {XK_ISO_Level3_Shift, VK_RMENU},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    // The keypad's operators and Enter are the same with and without Num Lock.
    {XK_KP_Enter, VK_RETURN},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Divide, VK_DIVIDE},
    // Punctuation as on a US keyboard (shifted keysyms too, for layouts that put them first).
    {XK_semicolon, VK_OEM_1},
    {XK_colon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_less, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_greater, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_asciitilde, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bar, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_quotedbl, VK_OEM_7},
};

// The keypad's digit keys without Num Lock: the navigation keys printed on them.
constexpr KeyPair kKeypadNavigation[] = {
    {XK_KP_Insert, VK_INSERT}, {XK_KP_End, VK_END},     {XK_KP_Down, VK_DOWN},  {XK_KP_Next, VK_NEXT},
    {XK_KP_Left, VK_LEFT},     {XK_KP_Begin, VK_CLEAR}, {XK_KP_Right, VK_RIGHT}, {XK_KP_Home, VK_HOME},
    {XK_KP_Up, VK_UP},         {XK_KP_Prior, VK_PRIOR}, {XK_KP_Delete, VK_DELETE},
};

// Zero can mean "not a digit key" because VK_NUMPAD0 itself is not 0. XK_KP_7 gives VK_NUMPAD0 +
// 7.
UINT KeypadDigit(unsigned long keysym) {
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return VK_NUMPAD0 + static_cast<UINT>(keysym - XK_KP_0);
  if (keysym == XK_KP_Decimal) return VK_DECIMAL;
  return 0;
}

// The first match wins, and a table entry must not map to 0, which reports a miss.
UINT Lookup(const KeyPair *table, size_t n, unsigned long keysym) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].keysym == keysym) return table[i].vk;
  return 0;
}

}  // namespace

UINT VirtualKeyFromKeysyms(unsigned long level0, unsigned long level1, bool numLock) {
  // Either case gives the same key: XK_q is 16 past XK_a, so it yields 'A' + 16, which is 'Q'.
  if (level0 >= XK_a && level0 <= XK_z) return 'A' + static_cast<UINT>(level0 - XK_a);
  if (level0 >= XK_A && level0 <= XK_Z) return 'A' + static_cast<UINT>(level0 - XK_A);
  if (level0 >= XK_0 && level0 <= XK_9) return '0' + static_cast<UINT>(level0 - XK_0);
  // F13 and above fall through to the tables, which do not list them, and end as 0.
  if (level0 >= XK_F1 && level0 <= XK_F12) return VK_F1 + static_cast<UINT>(level0 - XK_F1);
  // A keypad digit key: its digit with Num Lock, its navigation key without.
  const UINT digit = KeypadDigit(level1) ? KeypadDigit(level1) : KeypadDigit(level0);
  const UINT navigation = Lookup(kKeypadNavigation, std::size(kKeypadNavigation), level0);
  // With level0 XK_KP_Home and level1 XK_KP_7, Num Lock gives VK_NUMPAD7; without it the next line
  // gives VK_HOME. A key with no navigation keysym at level0 gives its digit whatever Num Lock
  // says.
  if (digit && (numLock || !navigation)) return digit;
  if (navigation) return navigation;
  return Lookup(kKeys, std::size(kKeys), level0);
}

uint32_t KeysymCharacter(unsigned long keysym) {
  // Latin-1 keysyms equal their character codes; the gap from 0x7F to 0x9F holds control
  // characters.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return static_cast<uint32_t>(keysym);
  // Unicode keysyms are the code point plus 0x01000000, so 0x010020AC becomes 0x20AC.
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) return static_cast<uint32_t>(keysym - 0x01000000);
  return 0;
}

std::string Utf8OfCharacter(uint32_t c) {
  std::string s;
  if (c == 0 || c > 0x10FFFF) return s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: the top bits go into the lead byte, the low six into the continuation
    // byte.
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC.
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone sets the length; 0 marks a continuation byte where a character should
    // start.
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > utf8.size()) {  // a stray continuation byte, or a character cut short
      ++i;
      continue;
    }
    // Strips the length marker from the lead byte: for n = 3 the mask is 0x0F, for n = 2 it is
    // 0x1F.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(utf8[i + k]);
      ok = ok && (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // After a bad sequence only the lead byte is skipped, so a valid character behind it survives:
    // C3 41 still yields 'A'.
    i += ok ? n : 1;
    if (ok) out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  // The cast keeps bytes from 0x80 up positive; sign-extended, they would exceed 0x10FFFF and
  // vanish. A zero byte adds nothing.
  for (char c : latin1) out += Utf8OfCharacter(static_cast<unsigned char>(c));
  return out;
}

std::string CommittedTextToGbk(std::string_view utf8) {
  std::string gbk = Utf8ToGbkDropping(utf8);
  std::string out;
  out.reserve(gbk.size());
  for (size_t i = 0; i < gbk.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(gbk[i]);
    // Pairs are tested first because a trail byte may lie in the ASCII range or above 0x80, where
    // the single-byte test would misjudge it. A lead byte left alone at the end is dropped.
    if (IsGbkLeadByte(c) && i + 1 < gbk.size()) {  // a double-byte character stays whole
      out.append(gbk, i, 2);
      ++i;
    } else if ((c >= 0x20 && c != 0x7F && c < 0x80) || c == 0x80) {  // 0x80: the euro sign
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace platform
