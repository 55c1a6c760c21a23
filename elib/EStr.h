// String copies and trims on NUL-terminated GBK texts and AnsiStrings.
#pragma once

#include "platform/AnsiString.h"

// Copies min(length, len - 1) bytes of s into buf and terminates it: the count copied;
// 0 and nothing written when len <= 0. A text that must be cut loses a double-byte
// character whole rather than keep its first byte alone.
int CopyStrToBuf(const AnsiString &s, char *buf, int len);

// Copies at most 511 bytes of s (never half a character) into one program-wide 512-byte buffer and returns it; the
// next call overwrites it. GUI thread only.
char *StrToTempBuf(const AnsiString &s);

// Remove, in place, leading / trailing / both characters with codes 1 to 32 and 127.
// Bytes 128 to 255 (GBK lead and trail bytes) are never trimmed. Return the text; a null
// text is left alone.
char *TrimLeft(char *text);
char *TrimRight(char *text);
char *TrimStr(char *text);
