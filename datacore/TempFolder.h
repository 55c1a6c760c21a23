// The program-wide temporary folder: sort replies are written there ("sortdata.tmp") and
// handed to the quote board and the ranking board as "%s%d.tmp" (the folder and a number
// below 65,536), which the boards read and delete.
//
// It is a private folder of the user below the system's temporary folder ("norvon-<uid>-tmp",
// mode 0700, owned by the user, not a link), so that no other user can plant or read the
// files; the main frame takes it once at start-up (InitTempFolder). Windows spelling with a
// trailing backslash, at most 240 characters.
#pragma once

#include <cstddef>

// Makes (or checks) the private folder and makes it the program-wide temporary folder.
// False, and the folder empty, when it cannot be made safely.
bool InitTempFolder();
// The folder ("" until InitTempFolder succeeded or a test set one).
const char *TempFolder();
// Sets the folder (Windows spelling; a trailing backslash is added). Tests only.
void SetTempFolder(const char *folder);
// "%s%d.tmp" of the folder and a number.
void TempFileName(char *out, size_t outSize, int number);
