// Replies and pushes of the broker: GBK texts of fields separated by '|', numbered from 1.
//
// NextField reads one field the way every reply field is read: the characters up to the
// next '|' (or the end), at most width - 1 bytes of them (never half a GBK character),
// then trailing and leading blanks removed. A field that is not a record field is read
// with a width of 256.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tradegate {

constexpr size_t kPlainFieldWidth = 256;

// Copies one field from text into dest (width bytes, NUL-terminated) and returns the
// position after its '|' (or the end of the text). width 0 writes nothing.
const char *NextField(const char *text, char *dest, size_t width);

class BrokerReply {
 public:
  BrokerReply() = default;
  explicit BrokerReply(std::string_view text) { Assign(text); }
  // Takes the text up to its first NUL (or the whole view).
  void Assign(std::string_view text);

  // Number of fields (a text ending in '|' has no empty field after it).
  size_t FieldCount() const { return fields_.size(); }
  // The raw field, empty when the number is out of range.
  std::string_view Raw(size_t number) const;

  // Field number read with NextField's rule into dest of width bytes.
  void Copy(size_t number, char *dest, size_t width) const;
  std::string Text(size_t number, size_t width = kPlainFieldWidth) const;
  // First character of the field (read with width 256), 0 for an empty field.
  char FirstChar(size_t number) const;
  // The field read as a number (leading sign and digits; anything else ends it; 0 for none).
  int Int(size_t number) const;
  double Double(size_t number) const;

  // Field 4 begins with 'Y'.
  bool Succeeded() const { return FirstChar(4) == 'Y'; }

 private:
  std::string text_;
  std::vector<std::string_view> fields_;
};

}  // namespace tradegate
