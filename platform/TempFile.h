// A temporary file to write a file through before it is renamed over the old one.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// A new file beside `native` (a native path) that no other writer can hold, opened for
// writing; its name in *temp. The name carries the process and a count, and the file is
// created only when it did not exist: two processes (or threads) saving one path at once
// each write their own file and rename it into place whole. It takes the permissions of
// the file at `native` when there is one. Null on failure.
FILE *OpenUniqueTempFile(const std::string &native, std::string *temp);

}  // namespace platform
