/*
 * Cuts the broker's texts into fields and reads them as text or numbers. Assign keeps its own copy
 * of the text and stores the fields as views into it, so the two must change together. Text,
 * FirstChar, Int and Double all go through Copy, which trims with the same helper as NextField.
 */
#include "tradegate/BrokerReply.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Gbk.h"

namespace tradegate {

namespace {

void CopyTrimmed(std::string_view raw, char *dest, size_t width) {
  if (width == 0) return;
  // The cut comes before the trimming, so leading blanks use up width: with width 4, two blanks
  // followed by "abcd" leave "a".
  size_t n = platform::GbkSafeLength(raw, width - 1);
  if (n > 0) std::memcpy(dest, raw.data(), n);
  dest[n] = '\0';
  platform::GbkTrimRight(dest);
  platform::GbkTrimLeft(dest);
}

}  // namespace

const char *NextField(const char *text, char *dest, size_t width) {
  if (!text) {
    if (width) dest[0] = '\0';
    return text;
  }
  const char *end = std::strchr(text, '|');
  size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
  CopyTrimmed(std::string_view(text, length), dest, width);
  return end ? end + 1 : text + length;
}

void BrokerReply::Assign(std::string_view text) {
  size_t nul = text.find('\0');
  text_.assign(text.substr(0, nul));
  fields_.clear();
  // "a||b|" gives three fields, the second of them empty.
  std::string_view rest(text_);
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
      fields_.push_back(rest);
      break;
    }
    fields_.push_back(rest.substr(0, bar));
    rest.remove_prefix(bar + 1);
  }
}

std::string_view BrokerReply::Raw(size_t number) const {
  if (number < 1 || number > fields_.size()) return std::string_view();
  return fields_[number - 1];
}

void BrokerReply::Copy(size_t number, char *dest, size_t width) const { CopyTrimmed(Raw(number), dest, width); }

std::string BrokerReply::Text(size_t number, size_t width) const {
  std::string out(width, '\0');
  Copy(number, out.data(), width);
  out.resize(std::strlen(out.c_str()));
  return out;
}

char BrokerReply::FirstChar(size_t number) const {
  std::string t = Text(number);
  return t.empty() ? '\0' : t[0];
}

int BrokerReply::Int(size_t number) const {
  std::string t = Text(number);
  char *end = nullptr;
  // strtoll saturates on overflow, so the clamping holds for any number of digits: 3000000000
  // gives 2147483647.
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

double BrokerReply::Double(size_t number) const {
  std::string t = Text(number);
  double v = std::strtod(t.c_str(), nullptr);
  // Texts such as "nan" or "1e999" give 0.0.
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace tradegate
