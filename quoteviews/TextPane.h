// What the text views (F10 text, news, notes, information mine) share of their text pane.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

// The name a text is saved under: ".txt" appended when the last path component (after the
// last backslash or slash) has no ".".
std::string TextSaveName(const std::string &chosen);

// Writes the lines, each whole and followed by "\r\n", into the file (TextSaveName of the
// chosen name), replacing it whole. A file that cannot be written is reported in a message
// box titled "错误" (error icon, topmost) that names it; false then.
bool SaveTextLines(HWND owner, const std::string &chosen, const std::vector<std::string> &lines);
