// The hot-key table: parsing and formatting of key texts, the built-in table, HotKey.ini,
// and the lookup of a pressed key.
#include <cstring>
#include <string>

#include "DataTestSupport.h"
#include "platform/Message.h"

namespace {

// The parser is handed a writable copy, so the literals in the case tables stay untouched whatever
// it does to its buffer. The item starts zeroed: a text that gives no binding must therefore end
// as keys 0 and empty chars. Texts of 256 bytes or more would be cut here.
HOTKEYITEM Parse(const char *text) {
  HOTKEYITEM item = {};
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s", text);
  TUtilData::ParseHotKey(&item, buf);
  return item;
}

// Returns a std::string, so the result outlives the local buffer and can be compared by content
// with a plain literal.
std::string Format(const HOTKEYITEM &item) {
  char out[64];
  TUtilData::FormatHotKey(&item, out, sizeof out);
  return out;
}

TEST(HotKeyText, ParseAndFormat) {
  struct Case {
    const char *text;
    DWORD keys;
    const char *chars;
    // The canonical text: upper case, with the modifiers in the order CTRL, ALT, SHIFT whatever
    // order was typed.
    const char *formatted;
  };
  // Without ENTER only one character survives, so "AB" gives "A"; with it a sequence is kept up to
  // 15 characters, so 17 typed digits lose the last two. A function key drops ENTER, as
  // "F10+ENTER" shows.
  const Case cases[] = {
      {"ctrl+shift+f8", HK_CTRL | HK_SHIFT | HK_FKEY(8), "", "CTRL+SHIFT+F8"},
      {"CTRL+06+ENTER", HK_CTRL, "0", "CTRL+0"},  // characters with a modifier: no Enter, one character
      {"06+ENTER", HK_ENTER, "06", "06+ENTER"},
      {"AB", 0, "A", "A"},
      {"CTRL+ENTER", HK_CTRL | HK_ENTER, "", "CTRL+ENTER"},  // modifiers and Enter are a binding
      {"SHIFT+ENTER", HK_SHIFT | HK_ENTER, "", "SHIFT+ENTER"},
      {"ALT+ENTER", HK_ALT | HK_ENTER, "", "ALT+ENTER"},
      {"CTRL+", 0, "", ""},  // a modifier alone is no binding
      {"+ENTER", 0, "", ""},
      {"", 0, "", ""},
      {"alt+f12", HK_ALT | HK_F12, "", "ALT+F12"},
      {"F10+ENTER", HK_F10, "", "F10"},
      {"F1", HK_FKEY(1), "", "F1"},
      {"SHIFT+CTRL+S", HK_CTRL | HK_SHIFT, "S", "CTRL+SHIFT+S"},
      {"  home ", HK_HOME, "", "HOME"},
      {"PageDown", HK_PAGEDOWN, "", "PAGEDOWN"},
      {"12345678901234567+ENTER", HK_ENTER, "123456789012345", "123456789012345+ENTER"},
      {"-", 0, "-", "-"},
      {"ctrl+/", HK_CTRL, "/", "CTRL+/"},
      {"CTRL+中", 0, "", ""},                // GBK characters are removed whole
      {"CTRL+\x81" "a", 0, "", ""},          // a trail byte that looks like 'a' is no letter
      {"Ctrl+Space", HK_CTRL | HK_SPACE, "", "CTRL+SPACE"},
  };
  for (const Case &c : cases) {
    const HOTKEYITEM item = Parse(c.text);
    EXPECT_EQ(item.keys, c.keys) << c.text;
    EXPECT_STREQ(item.chars, c.chars) << c.text;
    EXPECT_EQ(Format(item), c.formatted) << c.text;
    // Formatting and parsing are inverse for every binding that parsing produces.
    const HOTKEYITEM again = Parse(Format(item).c_str());
    // The rows that are rejected go through this too: they format to an empty text, which parses
    // to an empty item again. "CTRL+06+ENTER" is compared with its reduced form, CTRL+0, not with
    // the text first typed.
    EXPECT_EQ(again.keys, item.keys) << c.text;
    EXPECT_STREQ(again.chars, item.chars) << c.text;
  }
}

// Builds the items directly instead of parsing them, which also reaches bindings such as ESC that
// no text produces.
TEST(HotKeyText, FormatOfFlagCombinations) {
  struct Case {
    DWORD keys;
    const char *chars;
    const char *formatted;
  };
  const Case cases[] = {
      {HK_CTRL | HK_ALT | HK_SHIFT | HK_ENTER, "", "CTRL+ALT+SHIFT+ENTER"},
      {HK_CTRL | HK_ALT | HK_ENTER, "", "CTRL+ALT+ENTER"},
      {HK_CTRL | HK_SHIFT | HK_ENTER, "", "CTRL+SHIFT+ENTER"},
      {HK_ALT | HK_SHIFT | HK_ENTER, "", "ALT+SHIFT+ENTER"},
      {HK_CTRL | HK_ALT | HK_DELETE, "", "CTRL+ALT+DELETE"},
      {HK_ESC, "", "ESC"},
      {HK_ENTER, "", "ENTER"},
      {HK_SHIFT, "9", "SHIFT+9"},
  };
  for (const Case &c : cases) {
    HOTKEYITEM item = {};
    item.keys = c.keys;
    std::strcpy(item.chars, c.chars);
    EXPECT_EQ(Format(item), c.formatted);
  }
  // A small buffer is filled and terminated, never overrun.
  HOTKEYITEM item = {};
  // The full text has 20 characters; a buffer of 8 bytes takes the first 7, "CTRL+AL", and the
  // terminator.
  item.keys = HK_CTRL | HK_ALT | HK_SHIFT | HK_ENTER;
  char small[8];
  // Filled with 'x' so that a terminator found later was written by the formatter and wasn't there
  // by chance.
  std::memset(small, 'x', sizeof small);
  TUtilData::FormatHotKey(&item, small, sizeof small);
  EXPECT_STREQ(small, "CTRL+AL");
}

TEST_F(DataTest, BuiltInTableAndHotKeyIni) {
  Init();
  // Every command has its record at id - 1; the table ends after 82.
  for (int id = 1; id <= kHotKeyCommands; ++id) EXPECT_EQ(HotKeyTable[id - 1].commandId, id);
  // The end of the table is marked by a record with command 0, so real command ids start at 1.
  EXPECT_EQ(HotKeyTable[kHotKeyCommands].commandId, 0);
  // List positions: 1, 82, 2..43, 74, 44..61, 75, 62..73, 77..81, 76.
  struct Pos {
    int id;
    int pos;
  };
  // The rows are the ends of each run. Command 74 sits at position 44, which moves 44..61 up by
  // one to 45..62; 75 then takes 63, and 62..73 follow at 64..75.
  for (const Pos p : {Pos{1, 0}, Pos{82, 1}, Pos{2, 2}, Pos{43, 43}, Pos{74, 44}, Pos{44, 45}, Pos{61, 62},
                      Pos{75, 63}, Pos{62, 64}, Pos{73, 75}, Pos{77, 76}, Pos{81, 80}, Pos{76, 81}}) {
    EXPECT_EQ(HotKeyTable[p.id - 1].listPos, p.pos) << p.id;
  }
  // The index is the command id minus one, so record 58 belongs to command 59.
  EXPECT_STREQ(HotKeyTable[58].name, "全屏");
  EXPECT_EQ(HotKeyTable[58].keys, HK_CTRL);
  EXPECT_STREQ(HotKeyTable[58].chars, "P");
  EXPECT_EQ(HotKeyTable[74].keys, HK_CTRL | HK_SHIFT);  // "SHIFT+CTRL+S"
  EXPECT_STREQ(HotKeyTable[0].chars, "0");
  EXPECT_EQ(HotKeyTable[0].keys, HK_ENTER);
  EXPECT_EQ(HotKeyTable[61].keys, 0u);  // 数据刷新 has no binding
  EXPECT_STREQ(HotKeyTable[53].name, "沪债券综合排名");

  // The user's bindings replace the built-in ones; saving writes every command back.
  ASSERT_TRUE(sim::WriteHotKeyIni(DefaultUserFolder(), {{42, "ctrl+f9"}, {62, "7"}, {59, ""}}));
  // The flush stands between writing the file and loading it, so the load reads the new text and
  // not a cached one.
  platform::FlushProfileCache();
  TUtilData::LoadHotKeys();
  EXPECT_EQ(HotKeyTable[41].keys, HK_CTRL | HK_FKEY(9));
  EXPECT_STREQ(HotKeyTable[61].chars, "7");
  // An empty value in the file clears the built-in CTRL+P of command 59. That differs from a
  // command the file doesn't mention, which keeps its built-in binding.
  EXPECT_EQ(HotKeyTable[58].keys, 0u);
  EXPECT_STREQ(HotKeyTable[58].chars, "");

  HotKeyTable[80].keys = HK_CTRL | HK_ENTER;
  TUtilData::SaveHotKeys();
  platform::FlushProfileCache();
  const std::string ini = DefaultUserFolder() + "/HotKey.ini";
  char text[64];
  // The default "?" tells a missing entry from one saved as empty. The value comes back in
  // canonical form, although the file was first written with "ctrl+f9".
  GetPrivateProfileString("HotKey", "h42", "?", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "CTRL+F9");
  GetPrivateProfileString("HotKey", "h81", "?", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "CTRL+ENTER");
  // Command 75 wasn't in the file written above, so its entry can only come from the save.
  GetPrivateProfileString("HotKey", "h75", "?", text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "CTRL+SHIFT+S");
  HOTKEYITEM saved[kHotKeyCount];
  std::memcpy(saved, HotKeyTable, sizeof saved);
  TUtilData::LoadHotKeys();
  // Compares raw bytes, so even leftovers behind the end of a name or chars text would count as a
  // difference after the reload.
  EXPECT_EQ(std::memcmp(saved, HotKeyTable, sizeof saved), 0);
}

TEST_F(DataTest, FindHotKeyCommandMatchesSingleKeysAndModifiers) {
  Init();
  ASSERT_TRUE(sim::WriteHotKeyIni(DefaultUserFolder(), {{62, "7"}, {81, "CTRL+ENTER"}, {82, "\\"}}));
  platform::FlushProfileCache();
  TUtilData::LoadHotKeys();
  // Set after the load, so that loading can't replace it.
  HotKeyTable[3].keys = HK_ESC;  // no text reads as ESC; set it directly
  HotKeyTable[3].chars[0] = '\0';
  // The members are filled by position: ctrl, shift, alt, numLock.
  const HotKeyState none{false, false, false, false};
  const HotKeyState numLock{false, false, false, true};
  const HotKeyState shift{false, true, false, false};
  const HotKeyState ctrl{true, false, false, false};
  const HotKeyState alt{false, false, true, false};
  struct Case {
    UINT vk;
    HotKeyState state;
    // The expected command id; 0 means that no binding matches.
    int command;
  };
  // Modifiers must match exactly: F8 finds 42, SHIFT+F8 finds 74 and CTRL+F8 nothing. Two key
  // codes may lead to one command, as VK_DIVIDE and 0xBF do for 77. Command 1 is bound to
  // "0+ENTER", yet neither '0' nor a plain VK_RETURN finds it.
  const Case cases[] = {
      {VK_F8, none, 42},            {VK_F8, shift, 74},        {VK_F8, ctrl, 0},
      {'P', ctrl, 59},              {'P', none, 0},            {VK_F4, alt, 76},
      {VK_F4, ctrl, 60},            {VK_F12, alt, 69},         {VK_F12, none, 48},
      {VK_DIVIDE, none, 77},        {0xBF, none, 77},          {VK_MULTIPLY, none, 79},
      {VK_SUBTRACT, none, 58},      {0xBD, none, 58},          {0xDC, none, 82},
      {VK_HOME, none, 78},          {VK_END, none, 80},        {VK_RETURN, ctrl, 81},
      {VK_RETURN, none, 0},         {VK_ESCAPE, none, 4},
      // Keypad: digits with Num Lock, navigation keys without; keypad 5 is nothing.
      {VK_NUMPAD7, numLock, 62},    {VK_NUMPAD7, none, 78},    {VK_NUMPAD1, none, 80},
      {VK_NUMPAD5, none, 0},        {'7', none, 62},
      // Typed sequences ("0+ENTER") are not single keys.
      {'0', none, 0},               {VK_NUMPAD0, numLock, 0},
  };
  for (const Case &c : cases) {
    // The same key code appears in several rows, so the message prints the modifier state as well
    // to identify the failing one.
    EXPECT_EQ(TUtilData::FindHotKeyCommand(c.vk, c.state), c.command)
        << "vk " << c.vk << " ctrl " << c.state.ctrl << " shift " << c.state.shift << " alt " << c.state.alt
        << " numlock " << c.state.numLock;
  }
}

}  // namespace
