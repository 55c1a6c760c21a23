// The program's thin file layer over the platform's file handles, with fopen-style mode
// texts. A handle is carried as a signed 32-bit integer; -1 means not open.
#pragma once

#include <cstdint>

// Mode byte from an fopen-style mode text:
//   0x11 to start (read, text); first character "r" 0x11, "a" 0x32 (write, append, text),
//   "w" 0x12 (write, text), anything else 0x11; second character "b" clears 0x10, "+"
//   sets both access bits; third character "b" clears 0x10; the rest is ignored.
// Low two bits: 2 write only, 3 read and write, else read only. 0x20 append. 0x10 text.
constexpr uint8_t EFILE_MODE_READ = 0x01;
constexpr uint8_t EFILE_MODE_WRITE = 0x02;
constexpr uint8_t EFILE_MODE_TEXT = 0x10;
constexpr uint8_t EFILE_MODE_APPEND = 0x20;
uint8_t ParseOpenMode(const char *mode);

// Origins of EFileSeek.
constexpr int EFILE_SEEK_BEGIN = 0;
constexpr int EFILE_SEEK_CURRENT = 1;
constexpr int EFILE_SEEK_END = 2;

// Opens path (Windows spelling, resolved without regard to case; the text is never
// changed) with sharing for reading and writing. Read only: the file must exist. Write
// and read-write: opened when it exists, created otherwise, never truncated ("w" keeps the
// old contents; shorten with EFileTruncate). Append moves to the end after opening.
// The handle, or -1 when the path is null or empty, the mode is null or the system refuses.
int32_t EFileOpen(const char *path, const char *mode);
// Closes a handle greater than 0; otherwise does nothing.
void EFileClose(int32_t h);
// New position from the start, or -1.
int32_t EFileSeek(int32_t h, int32_t distance, int origin);
// Reads / writes size x count bytes: the number of bytes transferred, 0 on failure.
int32_t EFileRead(int32_t h, void *buf, int32_t size, int32_t count);
int32_t EFileWrite(int32_t h, const void *buf, int32_t size, int32_t count);
// The low 32 bits of the file size.
uint32_t EFileSize(int32_t h);
// Moves to length from the start and ends the file there: the position, or -1 when the
// move or the cut failed.
int32_t EFileTruncate(int32_t h, int32_t length);

// Creates every missing directory along path (backslash separated). True when the path
// already exists or after trying every level (a level that cannot be made does not change
// the result); false for a null path or one of 1,020 characters or more.
bool CreateDirs(const char *path);
