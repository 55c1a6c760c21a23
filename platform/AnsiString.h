// The program's string type. The program uses no wide strings: an AnsiString holds GBK
// bytes, and its length is a byte count.
#pragma once

#include <string>

using AnsiString = std::string;
