// Stand-in of the outside account library AcctBridge, which the terminal loads by name from
// its program folder. Both exports connect to the host and port they are given, send one
// request line of our own format and return the code and text of the answer line
// "x|code|text" that the login server (sim/quote QuotePeer, Role::Login) sends:
//   ABVerifyAccount    "ABV1|VERIFY|<user>|<password>\n"
//   ABModifyAccountPW  "ABV1|MODIFY|<user>|<current>|<new>\n"
// No answer (or no connection) gives a failure code with a text. Built in variants (see
// sim/CMakeLists.txt): without ABVerifyAccount, without ABModifyAccountPW, and one that
// never connects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/acctbridge/LineExchange.h"

#define ACCTBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kResultSize = 512;
constexpr int kNoConnection = -98;
constexpr int kNoAnswer = -99;

void PutText(char *result, const std::string &text) {
  if (!result) return;
  std::snprintf(result, kResultSize, "%s", text.c_str());
}

std::string Field(const char *s) { return s ? s : ""; }

int Ask(char *result, const std::string &line, const char *host, int port) {
#ifdef ACCTBRIDGE_NEVER_CONNECTS
  (void)line;
  (void)host;
  (void)port;
  PutText(result, "无法连接帐户服务器。");
  return kNoConnection;
#else
  std::string answer;
  switch (acctbridge::ExchangeLine(host, port, line, &answer)) {
    case acctbridge::ExchangeResult::NoConnection:
      PutText(result, "无法连接帐户服务器。");
      return kNoConnection;
    case acctbridge::ExchangeResult::NoAnswer:
      PutText(result, "帐户服务器没有应答。");
      return kNoAnswer;
    case acctbridge::ExchangeResult::Answered:
      break;
  }
  // "x|code|text"
  const size_t first = answer.find('|');
  const size_t second = first == std::string::npos ? std::string::npos : answer.find('|', first + 1);
  if (second == std::string::npos) {
    PutText(result, "帐户服务器的应答无法识别。");
    return kNoAnswer;
  }
  PutText(result, answer.substr(second + 1));
  return std::atoi(answer.substr(first + 1, second - first - 1).c_str());
#endif
}

}  // namespace

#ifndef ACCTBRIDGE_NO_VERIFY
ACCTBRIDGE_EXPORT int ABVerifyAccount(char *result, const char *user, const char *password, const char *host,
                                      int port, int /*flags*/) {
  return Ask(result, "ABV1|VERIFY|" + Field(user) + "|" + Field(password) + "\n", host, port);
}
#endif

#ifndef ACCTBRIDGE_NO_MODIFY
ACCTBRIDGE_EXPORT int ABModifyAccountPW(char *result, const char *user, const char *current, const char *changed,
                                        const char *host, int port, int /*flags*/) {
  return Ask(result, "ABV1|MODIFY|" + Field(user) + "|" + Field(current) + "|" + Field(changed) + "\n", host, port);
}
#endif
