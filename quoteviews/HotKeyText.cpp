/*
 * Builds a shortcut text from a record's key bits: modifiers first, then one named key or the
 * record's own characters. CommandKeyText finds the record and passes it on, null included, which
 * gives an empty text.
 */
#include "quoteviews/HotKeyText.h"

#include <cstdio>
#include <cstring>

#include "datacore/TUtilData.h"

namespace {

// Adds at the current terminator, so the buffer has to hold a string already; text that does not
// fit is cut.
void Append(char *out, size_t size, const char *text) {
  const size_t n = std::strlen(out);
  if (n + 1 < size) std::snprintf(out + n, size - n, "%s", text);
}

}  // namespace

void HotKeyText(const HOTKEYITEM *item, char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!item) return;
  const DWORD k = item->keys;
  const bool ctrl = k & HK_CTRL, shift = k & HK_SHIFT, alt = k & HK_ALT, enter = k & HK_ENTER;
  // Modifiers typed with Enter: the modifiers alone.
  if (ctrl && shift && alt && enter) return Append(out, size, "CTRL+ALT+SHIFT");
  // Larger combinations come first; otherwise CTRL+ALT with Enter would end at the CTRL test.
  if (ctrl && alt && enter) return Append(out, size, "CTRL+ALT");
  if (ctrl && shift && enter) return Append(out, size, "CTRL+SHIFT");
  if (shift && alt && enter) return Append(out, size, "ALT+SHIFT");
  if (ctrl && enter) return Append(out, size, "CTRL");
  if (ctrl) Append(out, size, "CTRL+");
  if (alt && enter) return Append(out, size, "ALT");
  if (alt) Append(out, size, "ALT+");
  if (shift && enter) return Append(out, size, "SHIFT");
  if (shift) Append(out, size, "SHIFT+");
  static const char *const kNamed[] = {"TAB",  "BACKSPACE", "INSERT", "DELETE", "HOME", "END", "PAGEUP",
                                       "PAGEDOWN", "UP",   "LEFT",  "DOWN",   "RIGHT", "SPACE", "F1",
                                       "F2",   "F3",   "F4",   "F5",   "F6",   "F7",   "F8",
                                       "F9",   "F10",  "F11",  "F12",  "ESC"};
  // Bit 4 is "TAB" and bit 29 "ESC"; the lowest set bit wins.
  for (int bit = 4; bit <= 29; ++bit) {
    if (k & (1u << bit)) return Append(out, size, kNamed[bit - 4]);
  }
  // The extra zero byte ends a text that fills the whole field.
  char chars[sizeof item->chars + 1] = {};
  std::memcpy(chars, item->chars, sizeof item->chars);
  Append(out, size, chars);
  if (enter && out[0] == 0) Append(out, size, "ENTER");
}

void CommandKeyText(int commandId, char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  const HOTKEYITEM *first = nullptr;
  for (const HOTKEYITEM &item : HotKeyTable) {
    if (item.commandId == 0) break;
    // The strict comparison keeps the earlier record when places are equal.
    if (item.commandId == commandId && (!first || item.listPos < first->listPos)) first = &item;
  }
  HotKeyText(first, out, size);
}
