// The plug-in's own daily log and its login report.
//
// Log files of a session (set at login from the investor folder and the trading date):
// "<investor>\tradelog\<date>tradeodr.txt" with plain lines and
// "<investor>\tradelog\<date>tradeodr.dat" with their enciphered copy. A line is the
// stamp "<yyyy-mm-dd hh:mm:ss.mmm> " (local time), the text and CR LF; its copy is three
// enciphered records (stamp, text, CR LF; each an int32 plain length and the bytes padded
// with zeros to whole 8-byte blocks, enciphered under the log key). The copy's stamp is a
// second reading of the clock. Each file is opened, appended and closed per line; lines
// from the plug-in's threads are written one at a time, so neither file mixes two lines.
// Request strings (they carry the password) and passwords are never logged.
#pragma once

#include <string>
#include <string_view>

#include "tradegate/BrokerReply.h"

namespace tradegate {

class TradeGateLog {
 public:
  // Sets the log files and reads the log key setting; empty paths switch the log off.
  static void SetPaths(const std::string &plainPath, const std::string &cipherPath);
  static void ClearPaths() { SetPaths(std::string(), std::string()); }
  static std::string PlainPath();
  static std::string CipherPath();

  // Appends one stamped line to both files; a file that cannot be opened is skipped.
  static void WriteGateLog(std::string_view text);

  // The stamp of the local time now, "<%u-%02u-%02u %02u:%02u:%02u.%03u> ".
  static std::string Stamp();

  // The login report ".\<account>.txt" written from the login reply; false when the file
  // cannot be created.
  static bool WriteLoginReport(const std::string &path, const std::string &account, const BrokerReply &reply);
  // Its text.
  static std::string LoginReportText(const std::string &account, const BrokerReply &reply);
};

}  // namespace tradegate
