// What the message windows share: reading a message file with its link line, opening a
// link in the browser, and the link clicks of a read-only rich-edit text.
//
// Links come from the server's files or from outside files: they are opened as the text
// views open theirs (OpenTextLink, TextPane.h): only as web addresses, handed to the browser
// as one argument.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "forms/Forms.h"

extern const char *const kBrowserFailedText;  // "无法启动浏览器。  " (title "错误")
extern const char *const kLinkTooLongText;    // "链接地址太长。  " (title "错误")

// A message file read whole (Windows path, any letter case). With the link convention, a
// first line longer than 3 characters that begins with "URL:" is taken out of the text and
// the rest of it (at most 511 bytes) becomes the link. False when the file cannot be read
// (text and link empty then).
bool ReadMessageFile(const char *path, bool linkConvention, std::string *text, std::string *link);

// Opens the link through OpenTextLink; "无法启动浏览器。  " when the browser cannot be
// started for it.
void OpenMessageLink(HWND owner, const std::string &link);

// Link detection and link notices on for a rich edit.
void EnableTextLinks(TWinControl *richEdit);

// A WM_NOTIFY of the rich edit's link notice: a left-button press opens the link (512 bytes
// or more: "链接地址太长。  "), other mouse messages are swallowed. True when the message
// was such a notice (its result set).
bool HandleTextLink(TMessage &m, TWinControl *richEdit, HWND owner);
