// What the X11 screen makes of the keys and text of an X keyboard, without a display:
// keysyms to Windows virtual-key codes, and the text an input method commits to GBK.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// The virtual key of an X key. level0 is the key's keysym without modifiers, level1 its
// keysym with Shift (the keypad keys have their digits there), numLock the Num Lock state:
// with Num Lock the keypad's digit keys give VK_NUMPAD0..9 and VK_DECIMAL, without it the
// navigation keys printed on them. Letters give 'A'..'Z', digits '0'..'9', punctuation
// the VK_OEM_ keys of a US keyboard. 0 for a key without a virtual key.
UINT VirtualKeyFromKeysyms(unsigned long level0, unsigned long level1, bool numLock);

// The character of a keysym (Latin-1 and Unicode keysyms), 0 for none. For a key typed
// without an input method.
uint32_t KeysymCharacter(unsigned long keysym);

// UTF-8 of one character (nothing for 0 or a value beyond Unicode).
std::string Utf8OfCharacter(uint32_t character);

// Text for and from other programs' clipboard in the X STRING form (Latin-1): characters
// beyond Latin-1 become '?'; bytes that are not UTF-8 are left out.
std::string Utf8ToLatin1(std::string_view utf8);
std::string Latin1ToUtf8(std::string_view latin1);

// Text that the input method committed (UTF-8), as the GBK bytes of WM_CHAR: characters
// without a GBK form and bytes that are not UTF-8 are left out, and so are control
// characters, which come as keys.
std::string CommittedTextToGbk(std::string_view utf8);

}  // namespace platform
