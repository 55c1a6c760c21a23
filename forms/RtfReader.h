// The rich text reader of the rich edit: turns RTF into paragraphs of formatted runs.
//
// Only formatting is read: paragraphs and their alignment, bold, italic, underline, size,
// the colour table, and characters given as GBK bytes (\'hh or plain bytes) or Unicode
// (\uN with its \ucN fallback). Everything else is skipped without being looked at:
// embedded objects (\object, including their result), pictures (\pict), fields'
// instructions (\fldinst; a field's shown result stays), binary data (\binN), the font and
// style tables, document information and every destination marked \*. Nothing is ever
// loaded, started or fetched. Malformed input (unbalanced braces, huge numbers, truncated
// escapes, deep nesting) gives what could be read, never a failure.
//
// The reader holds no texts of its own (a libFuzzer target builds it alone).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace forms::rtf {

struct CharFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 0;      // 0: the control's size
  bool autoColor = true;   // the control's colour
  uint32_t color = 0;      // COLORREF when !autoColor

  bool operator==(const CharFormat &o) const {
    return bold == o.bold && italic == o.italic && underline == o.underline && halfPoints == o.halfPoints &&
           autoColor == o.autoColor && (autoColor || color == o.color);
  }
};

struct Run {
  std::string text;  // GBK, without paragraph breaks
  CharFormat format;
};

enum class Alignment { kLeft, kCenter, kRight };

struct Paragraph {
  Alignment alignment = Alignment::kLeft;
  std::vector<Run> runs;
};

struct Document {
  std::vector<Paragraph> paragraphs;  // at least one
  // The GBK text with the paragraphs joined by "\r\n".
  std::string PlainText() const;
};

// True when the data starts (after blanks) with "{\rtf".
bool LooksLikeRtf(std::string_view data);
// Reads RTF (see the top of the file).
Document ReadRtf(std::string_view data);
// Plain GBK text: one paragraph per line (CR LF, LF or CR), one unformatted run each.
Document ReadPlainText(std::string_view gbk);

// Limits of the reader.
inline constexpr int kMaxGroupDepth = 200;       // deeper groups are skipped whole
inline constexpr int kMaxHalfPoints = 3276;      // 1,638 points
inline constexpr size_t kMaxColorTable = 1024;

}  // namespace forms::rtf
