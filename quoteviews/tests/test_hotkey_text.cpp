// The key text of a hot-key record: every rule of the modifiers typed with Enter, the named
// keys by their lowest bit, the typed characters after the modifiers.
#include <gtest/gtest.h>

#include <cstdio>

#include "datacore/TUtilData.h"
#include "quoteviews/HotKeyText.h"

namespace {

TEST(HotKeyRecordText, ModifiersWithEnterNamedKeysAndTypedCharacters) {
  const struct {
    DWORD keys;
    const char *chars;
    const char *text;
  } cases[] = {
      {HK_CTRL | HK_ALT | HK_ENTER, "", "CTRL+ALT"},
      {HK_CTRL | HK_SHIFT | HK_ENTER, "", "CTRL+SHIFT"},
      {HK_SHIFT | HK_ALT | HK_ENTER, "", "ALT+SHIFT"},
      {HK_CTRL | HK_ENTER, "9", "CTRL"},
      {HK_SHIFT | HK_ENTER, "", "SHIFT"},
      {HK_CTRL | HK_ALT, "Z", "CTRL+ALT+Z"},
      {HK_ALT | HK_SHIFT | HK_DELETE, "", "ALT+SHIFT+DELETE"},
      {HK_TAB | HK_DELETE, "", "TAB"},  // the lowest named key
      {HK_FKEY(10) | HK_ESC, "", "F10"},
      {HK_FKEY(12), "", "F12"},
      {HK_SHIFT, "123456789012345", "SHIFT+123456789012345"},
      {HK_ENTER, "61", "61"},
  };
  for (const auto &c : cases) {
    HOTKEYITEM item{};
    item.keys = c.keys;
    std::snprintf(item.chars, sizeof item.chars, "%s", c.chars);
    char text[32];
    HotKeyText(&item, text, sizeof text);
    EXPECT_STREQ(text, c.text) << std::hex << c.keys;
  }
}

}  // namespace
