/*
 * Converts between what the formula dialogs show and what the formula store and the rich edit work
 * with. The editor fills its parameter grid through FormatGeneral, reads it back through
 * TextToDouble, and turns a compile error's byte offsets into a selection through
 * RichEditPosition. FormulaDefinitionChanged compares two formula records; the remaining functions
 * cut texts, pick a message box owner and read a setting. None of them keeps state of its own
 * between calls.
 */
#include "formulaui/FormulaUiText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "datacore/TUtilData.h"
#include "forms/TWinControl.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "platform/Gbk.h"

namespace formulaui {

// Fifteen digits hide binary rounding: 0.1 + 0.2 comes out as "0.3", where 17 digits would give
// "0.30000000000000004".
std::string FormatGeneral(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

double TextToDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      i = j;
    }
  }
  // from_chars takes no leading "+".
  size_t from = start;
  if (text[from] == '+') ++from;
  double value = 0;
  // from_chars gets just the span scanned above, so "12e+" reads as 12 and ".5x" as 0.5.
  auto result = std::from_chars(text.data() + from, text.data() + i, value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

std::string CutGbk(std::string_view text, size_t maxBytes) {
  return std::string(text.substr(0, platform::GbkSafeLength(text, maxBytes)));
}

int RichEditPosition(std::string_view text, size_t byteOffset) {
  int position = 0;
  size_t i = 0;
  // An offset inside a pair counts the whole pair: in "a\r\nb" the offsets 2 and 3 both give
  // position 2.
  while (i < byteOffset && i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      i += 2;
    } else if (platform::IsGbkLeadByte(c) && i + 1 < text.size()) {
      i += 2;
    } else {
      ++i;
    }
    ++position;
  }
  return position;
}

HWND BoxOwner(TWinControl *dialog) {
  if (HWND frame = FormulaStore.FrameWindow()) return frame;
  return dialog ? dialog->Handle() : nullptr;
}

bool FormulaDefinitionChanged(const CNrIndex &stored, const CNrIndex &edited) {
  const char *a = stored.source ? stored.source : "";
  const char *b = edited.source ? edited.source : "";
  if (!platform::GbkEqualNoCase(a, b)) return true;
  if (stored.paramCount != edited.paramCount) return true;
  for (uint32_t i = 0; i < stored.paramCount && i < 16; ++i) {
    // The editor's TestFormula sets step to 1 and current to the default, so a stored parameter
    // with other values there counts as changed after a test.
    const CNrIndexParam &p = stored.params[i];
    const CNrIndexParam &q = edited.params[i];
    if (std::strncmp(p.name, q.name, sizeof(p.name)) != 0 || p.min != q.min || p.max != q.max ||
        p.defaultValue != q.defaultValue || p.step != q.step || p.current != q.current) {
      return true;
    }
  }
  const uint32_t kind = stored.flags & kNrPaneKindMask;
  if (kind != (edited.flags & kNrPaneKindMask)) return true;
  return kind == 1 && (stored.flags & kNrRelativeOverlay) != (edited.flags & kNrRelativeOverlay);
}

std::string HelpHost() {
  char host[260] = {};
  ReadSettingString(kNrKeySection, kHelpHostKey, kDefaultHelpHost, host, sizeof(host));
  return host;
}

}  // namespace formulaui
