// The rich text reader: a tokenizer over the bytes, a stack of group states and a
// document builder. Destinations that are not text are skipped by depth, so nothing in
// them is interpreted.
#include "forms/RtfReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/Gbk.h"

namespace forms::rtf {

std::string Document::PlainText() const {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) out += "\r\n";
    for (const Run &r : paragraphs[i].runs) out += r.text;
  }
  return out;
}

bool LooksLikeRtf(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
  return data.substr(i, 5) == "{\\rtf";
}

Document ReadPlainText(std::string_view gbk) {
  Document doc;
  doc.paragraphs.emplace_back();
  size_t start = 0;
  auto close = [&](size_t end) {
    if (end > start) doc.paragraphs.back().runs.push_back(Run{std::string(gbk.substr(start, end - start)), {}});
  };
  for (size_t i = 0; i < gbk.size(); ++i) {
    if (gbk[i] != '\r' && gbk[i] != '\n') continue;
    close(i);
    if (gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') ++i;
    doc.paragraphs.emplace_back();
    start = i + 1;
  }
  close(gbk.size());
  return doc;
}

namespace {

// What a group does with its text.
enum class Dest {
  kText,       // shown
  kSkip,       // skipped whole (objects, pictures, field instructions, tables ...)
  kColorTable  // the colour table
};

struct State {
  Dest dest = Dest::kText;
  CharFormat format;
  Alignment alignment = Alignment::kLeft;
  int ucSkip = 1;  // fallback characters after \uN
};

// Destinations whose group is skipped whole. Anything marked \* that is not known is
// skipped too.
bool IsSkippedDestination(std::string_view w) {
  static const char *const kSkipped[] = {
      "fonttbl", "stylesheet", "info", "pict", "object", "objdata", "objclass", "objname", "result",
      "fldinst", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
      "footnote", "annotation", "atnid", "atnauthor", "listtable", "listoverridetable", "rsidtbl",
      "generator", "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles", "filetbl",
      "revtbl", "bkmkstart", "bkmkend", "nonshppict", "shp", "shpinst", "shppict", "pn", "pntext", "pntxta",
      "pntxtb", "template", "userprops", "docvar", "xe", "tc", "txe", "private", "mmathPr", "wgrffmtfilter",
      "pgdsctbl", "operator", "author", "title", "subject", "keywords", "comment", "doccomm"};
  for (const char *s : kSkipped)
    if (w == s) return true;
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string *out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view data) : d_(data) {
    doc_.paragraphs.emplace_back();
    colors_.push_back(kAuto);
  }

  Document Read() {
    while (pos_ < d_.size()) {
      const char c = d_[pos_];
      if (c == '{') {
        ++pos_;
        OpenGroup();
      } else if (c == '}') {
        ++pos_;
        if (!CloseGroup()) break;  // the outermost group ended the document
      } else if (c == '\\') {
        ++pos_;
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else {
        ++pos_;
        Byte(static_cast<unsigned char>(c));
      }
    }
    FlushText();
    if (!endedWithPar_) doc_.paragraphs.back().alignment = stack_.empty() ? lastAlignment_ : cur_.alignment;
    // The document's last paragraph mark ends the document: no empty paragraph after it.
    if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty() && endedWithPar_)
      doc_.paragraphs.pop_back();
    return std::move(doc_);
  }

 private:
  static constexpr uint32_t kAuto = 0xFFFFFFFFu;

  // ---- Groups ----

  void OpenGroup() {
    FlushText();
    if (skipDepth_ > 0 || static_cast<int>(stack_.size()) >= kMaxGroupDepth) {
      ++skipDepth_;
      return;
    }
    stack_.push_back(cur_);
    started_ = true;
    groupStart_ = true;
    starred_ = false;
  }

  // False when the outermost group closed.
  bool CloseGroup() {
    FlushText();
    if (skipDepth_ > 0) {
      --skipDepth_;
      // A skipped group that was the outermost one ends the document.
      return skipDepth_ > 0 || !stack_.empty() || !started_;
    }
    if (cur_.dest == Dest::kColorTable) EndColorTable();
    if (stack_.empty()) return !started_;  // a stray brace before the document
    if (stack_.size() == 1) lastAlignment_ = cur_.alignment;
    cur_ = stack_.back();
    stack_.pop_back();
    groupStart_ = false;
    return !stack_.empty();
  }

  // The current group is skipped whole: what remains of it is counted, not read.
  void SkipGroup() {
    FlushText();
    if (stack_.empty()) return;
    cur_ = stack_.back();
    stack_.pop_back();
    skipDepth_ = 1;
  }

  // ---- Control words ----

  void ControlWord() {
    if (pos_ >= d_.size()) return;  // a lone backslash at the end
    const char c = d_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < d_.size() && pos_ - start < 32 && std::isalpha(static_cast<unsigned char>(d_[pos_]))) ++pos_;
    const std::string_view word = d_.substr(start, pos_ - start);
    while (pos_ < d_.size() && std::isalpha(static_cast<unsigned char>(d_[pos_]))) ++pos_;  // overlong words
    bool hasParam = false;
    bool negative = false;
    int64_t param = 0;
    if (pos_ < d_.size() && d_[pos_] == '-' && pos_ + 1 < d_.size() && std::isdigit(static_cast<unsigned char>(d_[pos_ + 1]))) {
      negative = true;
      ++pos_;
    }
    while (pos_ < d_.size() && std::isdigit(static_cast<unsigned char>(d_[pos_]))) {
      hasParam = true;
      if (param < 100000000000LL) param = param * 10 + (d_[pos_] - '0');  // saturates far beyond int
      ++pos_;
    }
    if (negative) param = -param;
    param = std::clamp<int64_t>(param, INT32_MIN, INT32_MAX);
    if (pos_ < d_.size() && d_[pos_] == ' ') ++pos_;
    const bool first = groupStart_;
    groupStart_ = false;
    if (word == "bin") {
      // Binary data follows, skipped by its length (what is there of it) even in a skipped
      // group, so that braces inside it count for nothing.
      const size_t n = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
      pos_ += std::min(n, d_.size() - pos_);
      return;
    }
    if (skipDepth_ > 0) return;
    Word(word, hasParam, static_cast<int>(param), first);
  }

  void ControlSymbol(char c) {
    const bool first = groupStart_;
    groupStart_ = false;
    if (skipDepth_ > 0) {
      if (c == '\'') SkipHex();
      return;
    }
    switch (c) {
      case '*':
        // An optional destination: the group is skipped at its first word.
        if (first) {
          starred_ = true;
          groupStart_ = true;
        }
        return;
      case '\'': {
        const int hi = pos_ < d_.size() ? HexValue(d_[pos_]) : -1;
        const int lo = pos_ + 1 < d_.size() ? HexValue(d_[pos_ + 1]) : -1;
        if (hi < 0 || lo < 0) {
          SkipHex();  // a truncated escape gives nothing
          return;
        }
        pos_ += 2;
        Byte(static_cast<unsigned char>(hi * 16 + lo));
        return;
      }
      case '\\':
      case '{':
      case '}':
        Byte(static_cast<unsigned char>(c));
        return;
      case '~':
        Byte(' ');
        return;
      case '_':
        Byte('-');
        return;
      case '\r':
      case '\n':
        Par();
        return;
      case '\t':
        Byte('\t');
        return;
      default:
        return;  // \- (optional hyphen) and unknown symbols
    }
  }

  void SkipHex() {
    for (int i = 0; i < 2 && pos_ < d_.size() && HexValue(d_[pos_]) >= 0; ++i) ++pos_;
  }

  void Word(std::string_view w, bool hasParam, int param, bool first) {
    if (starred_ && first) {
      SkipGroup();
      return;
    }
    if (IsSkippedDestination(w)) {
      SkipGroup();
      return;
    }
    if (w == "colortbl") {
      FlushText();
      cur_.dest = Dest::kColorTable;
      colors_.clear();
      colorParts_ = 0;
      return;
    }
    if (cur_.dest == Dest::kColorTable) {
      ColorWord(w, param);
      return;
    }
    if (cur_.dest != Dest::kText) return;
    const bool on = !hasParam || param != 0;
    if (w == "par" || w == "line" || w == "sect" || w == "page") {
      Par();
    } else if (w == "pard") {
      cur_.alignment = Alignment::kLeft;
    } else if (w == "qc") {
      cur_.alignment = Alignment::kCenter;
    } else if (w == "qr") {
      cur_.alignment = Alignment::kRight;
    } else if (w == "ql" || w == "qj") {
      cur_.alignment = Alignment::kLeft;
    } else if (w == "plain") {
      SetFormat(CharFormat{});
    } else if (w == "b" || w == "i" || w == "ul" || w == "ulnone") {
      CharFormat f = cur_.format;
      bool &flag = w == "b" ? f.bold : w == "i" ? f.italic : f.underline;
      flag = on && w != "ulnone";
      SetFormat(f);
    } else if (w == "fs") {
      CharFormat f = cur_.format;
      f.halfPoints = hasParam ? std::clamp(param, 2, kMaxHalfPoints) : 24;
      SetFormat(f);
    } else if (w == "cf") {
      CharFormat f = cur_.format;
      const size_t index = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
      const uint32_t c = index < colors_.size() ? colors_[index] : kAuto;
      f.autoColor = c == kAuto;
      f.color = f.autoColor ? 0 : c;
      SetFormat(f);
    } else if (w == "uc") {
      cur_.ucSkip = std::clamp(hasParam ? param : 1, 0, 16);
    } else if (w == "u") {
      Unicode(param);
    } else if (w == "tab") {
      Byte('\t');
    } else if (w == "emdash") {
      Unicode(0x2014);
    } else if (w == "endash") {
      Unicode(0x2013);
    } else if (w == "bullet") {
      Unicode(0x2022);
    } else if (w == "lquote") {
      Unicode(0x2018);
    } else if (w == "rquote") {
      Unicode(0x2019);
    } else if (w == "ldblquote") {
      Unicode(0x201C);
    } else if (w == "rdblquote") {
      Unicode(0x201D);
    }
    // Every other word (fonts, languages, spacing, code pages ...) changes nothing here.
  }

  // ---- Colour table ----

  void ColorWord(std::string_view w, int param) {
    const int v = std::clamp(param, 0, 255);
    if (w == "red") {
      pending_ = (pending_ & 0xFFFF00u) | static_cast<uint32_t>(v);
    } else if (w == "green") {
      pending_ = (pending_ & 0xFF00FFu) | (static_cast<uint32_t>(v) << 8);
    } else if (w == "blue") {
      pending_ = (pending_ & 0x00FFFFu) | (static_cast<uint32_t>(v) << 16);
    } else {
      return;
    }
    ++colorParts_;
  }

  void ColorEntryEnd() {
    if (colors_.size() < kMaxColorTable) colors_.push_back(colorParts_ ? pending_ : kAuto);
    pending_ = 0;
    colorParts_ = 0;
  }

  void EndColorTable() {
    if (colors_.empty()) colors_.push_back(kAuto);
  }

  // ---- Text ----

  void Byte(unsigned char b) {
    if (skipDepth_ > 0) return;
    if (cur_.dest == Dest::kColorTable) {
      if (b == ';') ColorEntryEnd();
      return;
    }
    if (cur_.dest != Dest::kText) return;
    if (ucPending_ > 0) {  // a fallback character of \uN
      --ucPending_;
      return;
    }
    SyncFormat();
    FlushUnicode();
    if (lead_) {
      const unsigned char lead = lead_;
      lead_ = 0;
      if (platform::IsGbkTrailByte(b)) {
        text_.push_back(static_cast<char>(lead));
        text_.push_back(static_cast<char>(b));
        return;
      }
      text_.push_back('?');  // a lead byte without its trail
    }
    if (platform::IsGbkLeadByte(b)) {
      lead_ = b;
      return;
    }
    if (b < 0x20 && b != '\t') return;
    text_.push_back(static_cast<char>(b >= 0x80 ? '?' : b));
  }

  void Unicode(int param) {
    if (cur_.dest != Dest::kText) return;
    ucPending_ = 0;
    SyncFormat();
    uint32_t cp = param < -32768 || param > 0x10FFFF ? '?' : static_cast<uint32_t>(param < 0 ? param + 65536 : param);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      highSurrogate_ = cp;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      if (highSurrogate_) AppendUtf8(&unicode_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00));
      else unicode_.push_back('?');
      highSurrogate_ = 0;
    } else {
      if (highSurrogate_) unicode_.push_back('?');
      highSurrogate_ = 0;
      if (cp == 0 || (cp < 0x20 && cp != '\t')) cp = '?';
      AppendUtf8(&unicode_, cp);
    }
    ucPending_ = cur_.ucSkip;
  }

  void FlushUnicode() {
    if (highSurrogate_) unicode_.push_back('?');
    highSurrogate_ = 0;
    if (unicode_.empty()) return;
    if (lead_) {
      text_.push_back('?');
      lead_ = 0;
    }
    text_ += platform::Utf8ToGbk(unicode_);
    unicode_.clear();
  }

  // Ends the text of the current format: it becomes a run of the current paragraph.
  void FlushText() {
    FlushUnicode();
    if (lead_) {
      text_.push_back('?');
      lead_ = 0;
    }
    if (text_.empty()) return;
    endedWithPar_ = false;
    std::vector<Run> &runs = doc_.paragraphs.back().runs;
    if (!runs.empty() && runs.back().format == textFormat_)
      runs.back().text += text_;
    else
      runs.push_back(Run{text_, textFormat_});
    text_.clear();
  }

  // Text goes on in the group's format (a closed group gives the enclosing one back).
  void SyncFormat() {
    if (textFormat_ == cur_.format) return;
    FlushText();
    textFormat_ = cur_.format;
  }

  void SetFormat(const CharFormat &f) {
    if (!(f == textFormat_)) FlushText();
    cur_.format = f;
    textFormat_ = f;
  }

  void Par() {
    if (cur_.dest != Dest::kText) return;
    FlushText();
    ucPending_ = 0;
    doc_.paragraphs.back().alignment = cur_.alignment;
    doc_.paragraphs.emplace_back();
    endedWithPar_ = true;
  }

  std::string_view d_;
  size_t pos_ = 0;
  Document doc_;
  State cur_;
  std::vector<State> stack_;
  int skipDepth_ = 0;        // groups being skipped (counted only)
  bool started_ = false;     // the first group was opened
  bool groupStart_ = false;  // nothing read yet in the group just opened
  bool starred_ = false;     // the group began with \*
  Alignment lastAlignment_ = Alignment::kLeft;  // in force when the document ended
  CharFormat textFormat_;    // the format of text_
  std::string text_;         // GBK text of the current run not yet added
  std::string unicode_;      // UTF-8 of \uN characters not yet converted
  uint32_t highSurrogate_ = 0;
  unsigned char lead_ = 0;   // a GBK lead byte waiting for its trail
  int ucPending_ = 0;        // fallback characters still to skip
  bool endedWithPar_ = false;
  std::vector<uint32_t> colors_;
  uint32_t pending_ = 0;
  int colorParts_ = 0;
};

}  // namespace

Document ReadRtf(std::string_view data) {
  Reader r(data);
  return r.Read();
}

}  // namespace forms::rtf
