// File helpers of the plug-in, on Windows-spelled paths resolved by the platform layer.
// Every write is one open, write, close: no file is held open. Files the plug-in writes
// (logs, reports) are created owner-only, since they hold the investor's account data.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tradegate {

// Creates (or empties) the file and writes data; false when it cannot be created or the
// write fails.
bool WriteNewFile(const std::string &path, std::string_view data);
// Appends data to the file (created when missing) in one write; false when it cannot be
// opened.
bool AppendToFile(const std::string &path, std::string_view data);
bool FileExists(const std::string &path);
bool FolderExists(const std::string &path);

// Creates every missing level of a folder path (Windows spelling; '\' or '/' separate).
// Paths longer than 4,089 characters are not created. True when the folder exists after.
bool CreateFolderPath(const std::string &folder);
// Copies every file, but no sub-folder, of source into destination (both ending in a
// separator), never overwriting a file that exists there.
void CopyFolderFiles(const std::string &source, const std::string &destination);

// Letters and digits only (ASCII), not empty.
bool IsPlainName(std::string_view text);
// Exactly eight ASCII digits.
bool IsPlainDate(std::string_view text);

// Overwrites a secret in memory so that no copy of it stays behind.
void WipeSecret(void *data, size_t size);

// True when needle occurs in text at a character boundary of GBK text.
bool GbkContains(std::string_view text, std::string_view needle);

}  // namespace tradegate
