/*
 * Builds the '|' separated requests, sends them through the bound library and turns the replies
 * into answers. BuildRequest joins a head made of the session's station code, account and password
 * with formatted fields. SendRequest decides between success and failure; FetchRows then collects
 * the rows of a listing one by one with function "0". That request does not say which listing it
 * means, so callers fetch the rows right after the answer that announced them.
 */
#include "tradegate/BrokerRequest.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "tradegate/BrokerLibrary.h"
#include "tradegate/GateFiles.h"
#include "tradegate/TradeGateSession.h"

namespace tradegate {

SecretText &SecretText::operator=(SecretText &&other) noexcept {
  if (this != &other) {
    Wipe();
    text_ = std::move(other.text_);
    other.Wipe();
  }
  return *this;
}

SecretText &SecretText::operator+=(std::string_view more) {
  // Grow into a fresh buffer and wipe the old one, so no copy of the text stays behind.
  std::string grown;
  grown.reserve(text_.size() + more.size());
  grown.append(text_).append(more);
  Wipe();
  text_ = std::move(grown);
  return *this;
}

void SecretText::Wipe() {
  WipeSecret(text_.data(), text_.size());
  text_.clear();
}

std::string FormatTextV(const char *format, va_list args) {
  va_list copy;
  // The measuring call uses up its va_list, so it gets a copy and args stays fresh for the call
  // that writes.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  // One byte extra, because vsnprintf also writes the NUL: 1.5 as "%.2f" measures 4, is written
  // into 5 bytes and is cut back to 4.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string FormatText(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatTextV(format, args);
  va_end(args);
  return out;
}

namespace {

// "R|<station>||<function>|||<account>|<password>", the head without its closing '|'.
SecretText OpenRequestHead(const char *function, const char *password) {
  TradeGateSession &s = Session();
  SecretText head(std::string("R|"));
  head += s.stationCode;
  head += "||";
  head += function;
  head += "|||";
  head += s.account;
  head += "|";
  head += password;
  return head;
}

}  // namespace

SecretText RequestHeadWith(const char *function, const char *password) {
  SecretText head = OpenRequestHead(function, password);
  head += "|";
  return head;
}

SecretText RequestHead(const char *function, bool closed) {
  const char *password = Session().password;
  return closed ? RequestHeadWith(function, password) : OpenRequestHead(function, password);
}

SecretText BuildRequest(const char *function, const char *fieldsFormat, ...) {
  SecretText request = RequestHead(function);
  va_list args;
  va_start(args, fieldsFormat);
  SecretText fields(FormatTextV(fieldsFormat, args));
  va_end(args);
  request += fields.str();
  return request;
}

namespace {

// The reply buffer of one call, zeroed before the call and wiped after it.
struct ReplyBuffer {
  // One byte more than kBrokerReplySize, so that CallLibrary can set a NUL behind even a full
  // reply.
  std::vector<char> data = std::vector<char>(kBrokerReplySize + 1, '\0');
  ~ReplyBuffer() { WipeSecret(data.data(), data.size()); }
};

std::string LibraryText(int code, size_t bufferSize) {
  const BrokerFunctions &f = Session().library.Functions();
  std::vector<char> text(bufferSize + 1, '\0');
  if (f.GetErrorMessage) f.GetErrorMessage(code, text.data(), static_cast<int>(bufferSize));
  text[bufferSize] = '\0';
  return std::string(text.data());
}

int CallLibrary(const SecretText &request, ReplyBuffer *buffer) {
  const BrokerFunctions &f = Session().library.Functions();
  // With no library bound this is -1, which SendRequest and FetchRow treat like any other failed
  // call.
  if (!f.SendToServer) return -1;
  int code = f.SendToServer(request.c_str(), buffer->data.data());
  buffer->data[kBrokerReplySize] = '\0';
  return code;
}

}  // namespace

BrokerAnswer SendRequest(const SecretText &request, size_t errorBufferSize) {
  BrokerAnswer answer;
  ReplyBuffer buffer;
  answer.libraryCode = CallLibrary(request, &buffer);
  // There are two kinds of failure: a non-zero code takes its text from the library, while code 0
  // with a field 4 that does not begin with 'Y' takes field 6 of the reply.
  if (answer.libraryCode != 0) {
    answer.errorText = LibraryText(answer.libraryCode, errorBufferSize);
    return answer;
  }
  answer.reply.Assign(std::string_view(buffer.data.data()));
  answer.ok = answer.reply.Succeeded();
  if (!answer.ok) answer.errorText = answer.reply.Text(6);
  return answer;
}

bool FetchRow(BrokerReply *row) {
  SecretText request = RequestHead("0");
  ReplyBuffer buffer;
  if (CallLibrary(request, &buffer) != 0) return false;
  row->Assign(std::string_view(buffer.data.data()));
  return true;
}

int FetchRows(int count, const std::function<void(const BrokerReply &row)> &onRow) {
  int fetched = 0;
  BrokerReply row;
  for (int i = 1; i <= count; ++i) {
    // A failed call ends the fetch, so the result can be below count. The same row object is
    // refilled each round, so onRow must copy what it wants to keep.
    if (!FetchRow(&row)) break;
    ++fetched;
    onRow(row);
  }
  return fetched;
}

bool IsRequestField(const char *text, size_t maxLength) {
  if (!text) return true;
  size_t n = 0;
  for (const char *p = text; *p; ++p, ++n) {
    // n counts the bytes already accepted: with maxLength 3, "abc" passes and "abcd" fails at its
    // fourth byte.
    if (n >= maxLength) return false;
    if (*p == '|' || *p == '\r' || *p == '\n') return false;
  }
  return true;
}

}  // namespace tradegate
