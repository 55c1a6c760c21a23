// Broker login, server list and session end (the parts of TradeInitialize and
// TradeFinalize that tests reach one by one).
#pragma once

#include <string>

#include "platform/WinTypes.h"

namespace tradegate {

// Longest user folder a login accepts: the investor folder, the account and the longest
// report suffix must fit the blocks that name the reports.
constexpr size_t kMaxUserFolderLength = 480;

// What one TradeInitialize works with.
struct LoginRequest {
  HWND mainWindow = nullptr;
  UINT message = 0;
  std::string account;
  std::string password;
  std::string consignIniPath;
  std::string libraryPath;  // the broker library whose version was checked
};

// One login attempt at server index (0-based); errorText receives the broker's text of a
// refusal (256 bytes). 0 with the session open, or a result code; every failure leaves no
// session behind.
int LoginToBroker(const LoginRequest &login, int serverIndex, char *errorText, bool retryAllowed);

// Ends the session: stops and joins both threads, closes the broker connection, clears
// the session and wipes its password. The pool stays.
void FinalizeSession();

// The folder part of the Consign.ini path (up to and including its last '\' or '/'), or
// ".\" when it has none: the user folder.
std::string UserFolderOf(const std::string &consignIniPath);
// The user folder followed by the account and '\'.
std::string InvestorFolderOf(const std::string &consignIniPath, const std::string &account);

// Proxy kind passed to the broker library: UseProxy 0 gives 0; 1 gives 2 (3 with a user
// name); 2 gives 1; any other value 4 (5 with a user name).
int ProxyKindFor(int useProxy, bool hasUserName);

// The stored proxy password turned back into its plain value.
std::string PlainProxyPassword(const std::string &stored);

// Reads the first adapter's address through iphlpapi into the station code; on any
// failure the code stays as it was.
void UpdateStationCode();

// First login of an investor: when the marker "FilesCop.ied" is missing from the investor
// folder, creates it and copies the investor's files from the user folder, never
// overwriting.
void CopyFirstLoginFiles(const std::string &userFolder, const std::string &investorFolder);

}  // namespace tradegate
