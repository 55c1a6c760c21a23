// INI files through the Windows profile functions, with the Windows meaning:
//  - section and key names match without regard to ASCII case; GBK bytes pass untouched;
//  - names and values are trimmed of blanks; a value wholly in quotes ("..." or '...') is
//    read without them; ';' lines are comments;
//  - a missing key gives the default (trailing blanks of the default removed);
//  - a value longer than the buffer is cut to size-1 bytes (never inside a GBK character,
//    so it may be one byte shorter) and the count copied is returned; a double-NUL list
//    that does not fit is cut and returns size-2;
//  - a null section lists the section names, a null key lists the keys of the section;
//  - WritePrivateProfileString creates the file on the first write (not its folder), writes
//    CRLF lines, deletes the section with a null key and the key with a null value.
// Parsed files are cached and re-read when their size or modification time changes; every
// write goes to the file at once (a temporary file in the same folder renamed over it).
// Paths go through platform::ResolvePath. Safe to call from any thread.
#pragma once

#include "platform/WinTypes.h"

DWORD GetPrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString,
                              DWORD size, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName);
// Replaces every line of a section with the "key=value" lines of a double-NUL list, in one
// write of the file: a reader (or a program killed meanwhile) finds the whole old section
// or the whole new one. The section keeps its place (a new one goes at the end); an empty
// list leaves the section without keys; a null list deletes it.
BOOL WritePrivateProfileSection(LPCSTR appName, LPCSTR keysAndValues, LPCSTR fileName);
// "key=value" lines of a section as a double-NUL list.
DWORD GetPrivateProfileSection(LPCSTR appName, LPSTR returnedString, DWORD size, LPCSTR fileName);
// Section names as a double-NUL list.
DWORD GetPrivateProfileSectionNames(LPSTR returnedBuffer, DWORD size, LPCSTR fileName);

namespace platform {

// Drops every cached file (the next call reads from disk).
void FlushProfileCache();

}  // namespace platform
