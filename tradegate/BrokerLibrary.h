// The broker back-end's client library KSInterB2C.dll (or KSInterB2CD.dll), through which
// the plug-in reaches the broker. It is loaded from the broker library folder (the program
// folder) by absolute path, its file version must be "1, 1, 2008, 129" or
// "1, 5, 2010, 1021", and its eleven functions are looked up by name. The library stays
// loaded once bound.
#pragma once

#include <string>

#include "platform/Library.h"
#include "platform/WinTypes.h"

namespace tradegate {

constexpr size_t kBrokerReplySize = 4096;
constexpr size_t kBrokerPushSize = 16384;

struct BrokerFunctions {
  int (*InitSystem)() = nullptr;
  int (*Start)() = nullptr;
  // broker id, server address, port, proxy kind, proxy address, proxy port, proxy user,
  // proxy password, login request, reply buffer (4,096 bytes).
  int (*Open)(const char *, const char *, int, int, const char *, int, const char *, const char *, const char *,
              char *) = nullptr;
  // request, reply buffer (4,096 bytes).
  int (*SendToServer)(const char *, char *) = nullptr;
  int (*CheckPushDataArrival)() = nullptr;
  // buffer, length (16,384 in, the message length out).
  int (*ReceivePushData)(char *, int *) = nullptr;
  int (*GetConnectionStatus)() = nullptr;
  // error code, text buffer, buffer size.
  int (*GetErrorMessage)(int, char *, int) = nullptr;
  int (*Close)() = nullptr;
  int (*Stop)() = nullptr;
  int (*CleanUp)() = nullptr;
};

class BrokerLibrary {
 public:
  // The library file to bind (Windows spelling): one of the two already loaded from the
  // broker library folder, else KSInterB2C.dll of that folder when present, else
  // KSInterB2CD.dll; empty when there is none.
  static std::string PathToBind();
  // The file version text of a library file; empty when it has none.
  static std::string FileVersionOf(const std::string &path);
  static bool IsAcceptedVersion(const std::string &version);

  // Binds the library at path (loaded already or loaded now) and looks up the eleven
  // functions. False when the library cannot be loaded or a function is missing (the
  // functions are then all null).
  bool Bind(const std::string &path);
  // Bind of the chosen library; when that is KSInterB2C.dll and it cannot be bound, the
  // KSInterB2CD.dll of the same folder is bound instead, provided its version is one of
  // the accepted ones (only a checked library is ever bound). False when neither binds.
  bool BindOrFallBack(const std::string &path);
  // Stands the given functions in for a loaded library: tests that script the broker's
  // answers call by call.
  void UseFunctions(const BrokerFunctions &functions) {
    functions_ = functions;
    bound_ = true;
  }
  bool IsBound() const { return bound_; }
  const BrokerFunctions &Functions() const { return functions_; }

 private:
  BrokerFunctions functions_;
  bool bound_ = false;
};

}  // namespace tradegate
