// Where the plug-in finds its files and settings.
//
//  - The shared configuration file "..\CFG\Consign.ini" (relative to the current folder,
//    which the program makes its own folder): section [jsd] holds the broker servers
//    (sN, sNa, sNp, sNt), Broker and Version; the plug-in also reads there
//      [jsd]      StopTimeout  milliseconds TradeFinalize waits for its threads before it
//                              closes the broker connection under them (default 10000)
//      [TradeLog] LogKey       the key of the enciphered log copies, shared with the main
//                              program's trading event log (default QZX7KW2LDT9BJHE4)
//  - The broker's client library is taken from the program folder by absolute path.
//  - Reports are written into the current folder (".\<account>.txt" ...).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace tradegate {

constexpr const char *kSharedConsignIni = "..\\CFG\\Consign.ini";
constexpr const char *kServerSection = "jsd";
constexpr const char *kLogSection = "TradeLog";
constexpr const char *kLogKeyName = "LogKey";
constexpr const char *kDefaultLogKey = "QZX7KW2LDT9BJHE4";
constexpr const char *kStopTimeoutName = "StopTimeout";
constexpr DWORD kDefaultStopTimeoutMs = 10000;

// The log key: the setting when it is 1 to 16 characters long, else the default.
std::string LogKeySetting();
DWORD StopTimeoutSetting();

// Folder (Windows spelling, ending in '\') from which the broker library is loaded: the
// program folder, or the folder given here (tests; empty restores the program folder).
void SetBrokerLibraryFolder(const std::string &folder);
std::string BrokerLibraryFolder();
// The program folder (Windows spelling, ending in '\').
std::string ProgramFolderPath();

// The choice of the first server among count servers of a group: a random number mod
// count. Tests may fix it (an empty function restores the random choice).
void SetServerPick(std::function<size_t(size_t count)> pick);
size_t PickServer(size_t count);

}  // namespace tradegate
