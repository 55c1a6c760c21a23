// The worker's conversation with the broker: request strings, the library call, the reply
// and the row fetch.
//
// A request is a GBK text of fields each closed by '|': "R", the station code, an empty
// field, the function number, two empty fields, the account, the password, then the
// function's own fields. Every request carries a password, so request texts live in
// SecretText, which wipes them when it goes, and never reach a log.
//
// A reply comes back in a 4,096-byte buffer zeroed before each send. Field 4 beginning
// with 'Y' is success; on failure field 5 is the broker's error number and field 6 its
// text; a request that returns rows gives their count in field 5, and each row is then
// fetched with its own request "R|<station>||0|||<account>|<password>|".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

#include "tradegate/BrokerReply.h"

namespace tradegate {

// A text that may carry a password: wiped when it is destroyed or replaced.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  ~SecretText() { Wipe(); }
  SecretText(const SecretText &) = delete;
  SecretText &operator=(const SecretText &) = delete;
  SecretText(SecretText &&other) noexcept : text_(std::move(other.text_)) { other.Wipe(); }
  SecretText &operator=(SecretText &&other) noexcept;

  const std::string &str() const { return text_; }
  const char *c_str() const { return text_.c_str(); }
  SecretText &operator+=(std::string_view more);
  void Wipe();

 private:
  std::string text_;
};

// printf-style formatting into a string of exactly the needed length.
std::string FormatText(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char *format, va_list args);

// "R|<station>||<function>|||<account>|<password>|" with the session's values; without
// the closing '|' when closed is false (the settlement confirmation).
SecretText RequestHead(const char *function, bool closed = true);
// The same head with another text in the password's place (the old password of a
// password change).
SecretText RequestHeadWith(const char *function, const char *password);
// The head followed by the function's own fields (formatted).
SecretText BuildRequest(const char *function, const char *fieldsFormat, ...) __attribute__((format(printf, 2, 3)));

// The answer to one request.
struct BrokerAnswer {
  int libraryCode = 0;      // non-zero: the library call failed
  BrokerReply reply;        // the parsed reply (empty after a library failure)
  std::string errorText;    // the library's text or field 6 when !ok
  bool ok = false;          // the call succeeded and field 4 begins with 'Y'
  int RowCount() const { return ok ? reply.Int(5) : 0; }
};

// Sends a request through the broker library. errorBufferSize is the buffer offered to
// KSI_GetErrorMessage_B2C for the library's text (256, or the 4,096-byte reply buffer).
BrokerAnswer SendRequest(const SecretText &request, size_t errorBufferSize = 256);

// Fetches one row; false when the library call fails.
bool FetchRow(BrokerReply *row);

// The row loop: fetches up to count rows (stopping quietly at the first fetch that fails)
// and hands each to onRow. Returns the number of rows fetched.
int FetchRows(int count, const std::function<void(const BrokerReply &row)> &onRow);

// True when text can travel as one request field: no '|', CR or LF, and at most maxLength
// bytes. A null text counts as empty.
bool IsRequestField(const char *text, size_t maxLength);

}  // namespace tradegate
