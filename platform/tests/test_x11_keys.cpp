// What the X11 screen makes of keys and committed text, without a display: the keysym to
// virtual-key table (keypad with and without Num Lock, left and right modifiers, the
// punctuation keys) and the input method's UTF-8 text as GBK bytes.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include "platform/Message.h"
#include "platform/X11Keys.h"

namespace {

struct KeyCase {
  unsigned long level0;
  unsigned long level1;
  bool numLock;
  UINT vk;
};

TEST(X11Keys, KeysymsBecomeVirtualKeys) {
  const KeyCase cases[] = {
      {XK_a, XK_A, false, 'A'},
      {XK_z, XK_Z, true, 'Z'},
      {XK_0, XK_parenright, false, '0'},
      {XK_9, XK_parenleft, false, '9'},
      {XK_F1, XK_F1, false, VK_F1},
      {XK_F12, XK_F12, false, VK_F12},
      {XK_Left, XK_Left, false, VK_LEFT},
      {XK_Down, XK_Down, false, VK_DOWN},
      {XK_Home, XK_Home, false, VK_HOME},
      {XK_End, XK_End, false, VK_END},
      {XK_Prior, XK_Prior, false, VK_PRIOR},
      {XK_Next, XK_Next, false, VK_NEXT},
      {XK_Insert, XK_Insert, false, VK_INSERT},
      {XK_Delete, XK_Delete, false, VK_DELETE},
      {XK_Return, XK_Return, false, VK_RETURN},
      {XK_Escape, XK_Escape, false, VK_ESCAPE},
      {XK_Tab, XK_ISO_Left_Tab, false, VK_TAB},
      {XK_ISO_Left_Tab, XK_ISO_Left_Tab, false, VK_TAB},
      {XK_BackSpace, XK_BackSpace, false, VK_BACK},
      {XK_space, XK_space, false, VK_SPACE},
      {XK_Shift_L, XK_Shift_L, false, VK_LSHIFT},
      {XK_Shift_R, XK_Shift_R, false, VK_RSHIFT},
      {XK_Control_L, XK_Control_L, false, VK_LCONTROL},
      {XK_Control_R, XK_Control_R, false, VK_RCONTROL},
      {XK_Alt_L, XK_Meta_L, false, VK_LMENU},
      {XK_Alt_R, XK_Meta_R, false, VK_RMENU},
      {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, false, VK_RMENU},
      {XK_Caps_Lock, XK_Caps_Lock, false, VK_CAPITAL},
      {XK_Num_Lock, XK_Num_Lock, true, VK_NUMLOCK},
      {XK_Scroll_Lock, XK_Scroll_Lock, false, VK_SCROLL},
      // The keypad's digit keys: digits with Num Lock, the keys printed on them without.
      {XK_KP_End, XK_KP_1, true, VK_NUMPAD1},
      {XK_KP_End, XK_KP_1, false, VK_END},
      {XK_KP_Insert, XK_KP_0, true, VK_NUMPAD0},
      {XK_KP_Insert, XK_KP_0, false, VK_INSERT},
      {XK_KP_Begin, XK_KP_5, true, VK_NUMPAD5},
      {XK_KP_Begin, XK_KP_5, false, VK_CLEAR},
      {XK_KP_Prior, XK_KP_9, false, VK_PRIOR},
      {XK_KP_Delete, XK_KP_Decimal, true, VK_DECIMAL},
      {XK_KP_Delete, XK_KP_Decimal, false, VK_DELETE},
      {XK_KP_0, XK_KP_0, false, VK_NUMPAD0},  // a keypad that has only digits
      // ... and its operators and Enter, the same either way.
      {XK_KP_Enter, XK_KP_Enter, false, VK_RETURN},
      {XK_KP_Add, XK_KP_Add, true, VK_ADD},
      {XK_KP_Subtract, XK_KP_Subtract, false, VK_SUBTRACT},
      {XK_KP_Multiply, XK_KP_Multiply, false, VK_MULTIPLY},
      {XK_KP_Divide, XK_KP_Divide, false, VK_DIVIDE},
      // Punctuation: the US keyboard's VK_OEM_ keys.
      {XK_semicolon, XK_colon, false, VK_OEM_1},
      {XK_equal, XK_plus, false, VK_OEM_PLUS},
      {XK_comma, XK_less, false, VK_OEM_COMMA},
      {XK_minus, XK_underscore, false, VK_OEM_MINUS},
      {XK_period, XK_greater, false, VK_OEM_PERIOD},
      {XK_slash, XK_question, false, VK_OEM_2},
      {XK_grave, XK_asciitilde, false, VK_OEM_3},
      {XK_bracketleft, XK_braceleft, false, VK_OEM_4},
      {XK_backslash, XK_bar, false, VK_OEM_5},
      {XK_bracketright, XK_braceright, false, VK_OEM_6},
      {XK_apostrophe, XK_quotedbl, false, VK_OEM_7},
      // Keys without a virtual key.
      {NoSymbol, NoSymbol, false, 0},
      {0x1004E2D, NoSymbol, false, 0},
      {XK_adiaeresis, XK_Adiaeresis, false, 0},
  };
  for (const KeyCase &c : cases)
    EXPECT_EQ(platform::VirtualKeyFromKeysyms(c.level0, c.level1, c.numLock), c.vk)
        << std::hex << "keysym 0x" << c.level0 << " num lock " << c.numLock;
}

TEST(X11Keys, KeysymCharactersForTypingWithoutAnInputMethod) {
  EXPECT_EQ(platform::KeysymCharacter(XK_a), U'a');
  EXPECT_EQ(platform::KeysymCharacter(XK_adiaeresis), 0xE4u);
  EXPECT_EQ(platform::KeysymCharacter(0x1004E2D), 0x4E2Du);
  EXPECT_EQ(platform::KeysymCharacter(XK_Left), 0u);
  EXPECT_EQ(platform::KeysymCharacter(XK_Return), 0u);  // Enter comes as its key
  EXPECT_EQ(platform::Utf8OfCharacter(0x4E2D), "\xE4\xB8\xAD");
  EXPECT_EQ(platform::Utf8OfCharacter(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::Utf8OfCharacter(0), "");
  EXPECT_EQ(platform::Utf8OfCharacter(0x110000), "");
}

TEST(X11Keys, Latin1ClipboardTextBothWays) {
  EXPECT_EQ(platform::Utf8ToLatin1("abc"), "abc");
  EXPECT_EQ(platform::Utf8ToLatin1("caf\xC3\xA9"), "caf\xE9");
  EXPECT_EQ(platform::Utf8ToLatin1("\xE4\xB8\xAD!"), "?!");        // beyond Latin-1
  EXPECT_EQ(platform::Utf8ToLatin1("a\x80\xC3"), "a");               // not UTF-8, cut short
  EXPECT_EQ(platform::Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(X11Keys, CommittedTextBecomesGbkWithoutWhatGbkCannotHold) {
  struct Case {
    std::string utf8;
    std::string gbk;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "中文"},                      // 中文
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x96\x87", "中文"},      // an emoji between them
      {"\xEA\xB0\x80" "a", "a"},                                 // a Hangul syllable: no GBK form
      {"\xE2\x82\xAC", "\x80"},                                  // the euro sign: one byte
      {"\xC3\xA4" "b", "b"},                                    // a-umlaut: no GBK form
      {"x\xFF\xFEy", "xy"},                                      // bytes that are not UTF-8
      {"\xE4\xB8", ""},                                          // a character cut short
      {"a\r\tb\x7F", "ab"},                                      // control characters come as keys
      {"\xEF\xBC\x8C", "，"},                                    // a full-width comma
  };
  for (const Case &c : cases) EXPECT_EQ(platform::CommittedTextToGbk(c.utf8), c.gbk) << c.utf8;
}

}  // namespace
