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

// Prints the lines on the program's printer (its target as chosen): "宋体" 9 points,
// black, from (200, 200) printer pixels. A line of width w takes (w div (page width - 200)
// + 1.2) text heights; a line that does not fit above the bottom margin starts a new page,
// and a line taller than a whole page is printed on a page of its own rather than retried
// forever. The pages printed, or 0 when the document could not be made.
int PrintTextLines(const std::string &title, const std::vector<std::string> &lines);
