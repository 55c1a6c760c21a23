// "RichEdit20A": a multi-line edit of formatted GBK text.
//
// The text is a sequence of characters (a GBK double-byte character is one, and so is the
// "\r" that ends a paragraph), each with an index into a table of formats. A format holds
// only what was set explicitly (bold, italic, underline, protection, size, colour, face);
// the rest comes from the control's default format (WM_SETFONT, EM_SETCHARFORMAT with
// SCF_DEFAULT), so a text loaded plain follows every change of the control's font.
// Paragraphs carry their alignment. Lines are laid out again after every change: with
// word wrap at the client width (after a blank or beside a double-byte character), or
// without (ES_AUTOHSCROLL) scrolled sideways.
//
// Links: with EM_AUTOURLDETECT, text that starts with "http://", "https://", "ftp://",
// "mailto:" or "www." is a link, drawn blue and underlined, with the hand pointer; with
// ENM_LINK in the event mask, mouse messages over a link first go to the parent as
// WM_NOTIFY EN_LINK (ENLINK with the message and the link's range), and a non-zero answer
// keeps them from the control. Rich text comes in through EM_STREAMIN (forms/RtfReader.h:
// formatting only, objects, pictures and fields' instructions skipped).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms/RtfReader.h"
#include "forms/StdEditing.h"
#include "forms/StdWindows.h"
#include "forms/StdWindowsInternal.h"
#include "platform/Caret.h"
#include "platform/Gbk.h"
#include "platform/RichEdit.h"
#include "platform/ScrollBar.h"

namespace forms::stdwin {

namespace {

// Keeps the text, formats, layout and selection of a rich edit window in one RichState and answers
// its messages. RichEditProc offers a message to SharedEditMessage first and handles the rest in
// its own switch. Edits go through Replace, SetDocument or Undo, which change text and align
// together, run Layout and then Changed; Changed updates the window's stored text and the links,
// tells the parent and redraws. Caret placement, hit tests and painting read the lines Layout
// made, so a change of text, format or width must be followed by Layout before they run. Positions
// are indices into text, not bytes.
constexpr int kMargin = 2;
constexpr size_t kDefaultLimit = 0x7FFFFFF0;
constexpr size_t kMaxStreamBytes = 64u << 20;  // what EM_STREAMIN reads at most
constexpr uint16_t kParaBreak = '\r';
constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr DWORD kFmtMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_PROTECTED | CFM_SIZE | CFM_COLOR | CFM_FACE;

// What a character's format sets over the control's default.
struct Fmt {
  // CFM_ bits of the parts set here. With no bit set the character looks just like the default
  // format.
  DWORD mask = 0;
  DWORD effects = 0;  // CFE_ bits of the masked effects; CFE_AUTOCOLOR with CFM_COLOR
  // Character height in twentieths of a point, so 180 is 9 points.
  LONG twips = 0;
  COLORREF color = 0;
  std::string face;

  // Parts outside the mask are compared too. Merge leaves those at their initial values, so
  // formats built the same way still compare equal and share one table entry.
  bool operator==(const Fmt &o) const {
    return mask == o.mask && effects == o.effects && twips == o.twips && color == o.color && face == o.face;
  }
};

// fmt is an index into RichState::fmts. Intern only appends to that table, so an index held in the
// text or in an undo snapshot stays valid.
struct Ch {
  uint16_t code;  // a byte, or lead << 8 | trail
  uint16_t fmt;
};

struct VLine {
  int start = 0;  // first character
  int end = 0;    // after the last character shown (before a paragraph break)
  // Equals end where a line was wrapped and on the last line; it is end + 1 where a paragraph
  // break follows. Paint uses the difference to tell whether there is a break to highlight.
  int next = 0;   // first character of the next line
  int y = 0;      // top in document pixels
  int height = 0;
  // Distance from the top of the line to the baseline that its fonts share.
  int ascent = 0;
  int width = 0;
  int indent = 0;  // the alignment's offset
};

struct FontInfo {
  HFONT font = nullptr;
  int ascent = 0;
  int height = 0;
};

// Text and alignments are saved together because the number of alignments has to match the number
// of paragraph breaks in the text.
struct Snapshot {
  std::vector<Ch> text;
  std::vector<WORD> align;
  int anchor = 0, caret = 0;
};

struct RichState {
  HWND hwnd = nullptr;
  // The handle belongs to whoever sent WM_SETFONT; DropFonts deletes only the fonts FontOf made.
  HFONT font = nullptr;  // WM_SETFONT
  Fmt def;               // the default format (every part set)
  // Entry 0 is the empty format, meaning "as the default". Indices out of range and a full table
  // fall back to it.
  std::vector<Fmt> fmts{Fmt{}};
  std::vector<Ch> text;
  // Holds one entry more than there are paragraph breaks in text, so an empty text has one.
  // Replace and SetDocument keep this true.
  std::vector<WORD> align{PFA_LEFT};  // one per paragraph
  // The anchor is the fixed end of the selection and the caret the moving one, so either may be
  // the larger. SelStart and SelEnd put them in order.
  int anchor = 0, caret = 0;
  uint16_t insertFmt = 0;  // the format of typed text
  DWORD eventMask = 0;
  bool autoUrl = false;
  std::vector<CHARRANGE> links;
  bool sysBack = true;
  COLORREF back = 0;
  size_t limit = kDefaultLimit;
  bool focus = false;
  bool selecting = false;
  bool modified = false;
  // Until this is set, changes update the state and the layout but send no change notices and
  // don't redraw.
  bool created = false;
  bool hideSel = false;  // EM_HIDESELECTION
  unsigned char pendingLead = 0;
  // Index into lines of the line at the top of the view. A new layout may have fewer lines, so
  // TopY limits it before use.
  int firstLine = 0;
  int xOffset = 0;
  // The client x that a run of up and down moves aims for, or -1 when the next such move has to
  // take it from the caret.
  int desiredX = -1;
  std::vector<VLine> lines;
  bool canUndo = false;
  Snapshot undo;
  // Fonts of the formats (the second set draws links underlined) and character widths.
  std::vector<FontInfo> fonts[2];
  // Key: the format index in the high 16 bits and the character code in the low 16, so format 2
  // with 0x41 is 0x00020041.
  std::unordered_map<uint32_t, int> widths;

  void Attach(HWND h);
  ~RichState() { DropFonts(); }
  // The widths were measured with these fonts and have to go with them. FontOf and CharWidth fill
  // both caches again on demand.
  void DropFonts() {
    for (auto &set : fonts) {
      for (FontInfo &f : set)
        if (f.font) DeleteObject(f.font);
      set.clear();
    }
    widths.clear();
  }
};

// ---- Basics ----

DWORD StyleOf(const RichState *s) { return Style(s->hwnd); }
bool ReadOnly(const RichState *s) { return (StyleOf(s) & ES_READONLY) != 0; }
bool Wraps(const RichState *s) { return !(StyleOf(s) & ES_AUTOHSCROLL); }
int Len(const RichState *s) { return static_cast<int>(s->text.size()); }
int SelStart(const RichState *s) { return std::min(s->anchor, s->caret); }
int SelEnd(const RichState *s) { return std::max(s->anchor, s->caret); }

bool IsBreak(const Ch &c) { return c.code == kParaBreak; }
bool IsWide(const Ch &c) { return c.code > 0xFF; }

void AppendCode(std::string *out, uint16_t code) {
  // The lead byte comes first: 0xB0A1 gives the bytes B0 A1, and 0x41 gives one byte.
  if (code > 0xFF) out->push_back(static_cast<char>(code >> 8));
  out->push_back(static_cast<char>(code & 0xFF));
}

// The GBK text of [from, to); paragraph breaks as "\r\n" or "\r".
std::string TextOf(const RichState *s, int from, int to, bool crlf) {
  std::string out;
  // Both ends are forced into the text, and a range given backwards comes out empty.
  from = std::clamp(from, 0, Len(s));
  to = std::clamp(to, from, Len(s));
  for (int i = from; i < to; ++i) {
    const uint16_t code = s->text[static_cast<size_t>(i)].code;
    if (code == kParaBreak) {
      out += crlf ? "\r\n" : "\r";
      continue;
    }
    AppendCode(&out, code);
  }
  return out;
}

// Characters of a GBK text (CR LF, LF and CR become paragraph breaks; control characters
// other than tab are dropped).
std::vector<Ch> CharsOf(const std::string &t, uint16_t fmt) {
  std::vector<Ch> out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if (c == '\r' || c == '\n') {
      out.push_back(Ch{kParaBreak, fmt});
      // A CR LF pair is one break, so "A\r\nB" gives three characters; a CR or LF alone gives a
      // break of its own.
      i += (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    const size_t n = platform::GbkCharLength(t, i);
    if (n == 2) {
      out.push_back(Ch{static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(t[i + 1])), fmt});
    } else if (c >= 0x20 || c == '\t') {
      out.push_back(Ch{c, fmt});
    }
    i += n;
  }
  return out;
}

// Counts the breaks before pos, scanning from the start of the text. In "ab\rcd" position 2 is
// still paragraph 0 and position 3 is paragraph 1.
int ParaOf(const RichState *s, int pos) {
  int p = 0;
  for (int i = 0; i < pos && i < Len(s); ++i)
    if (IsBreak(s->text[static_cast<size_t>(i)])) ++p;
  return p;
}

// ---- Formats ----

uint16_t Intern(RichState *s, const Fmt &f) {
  // An equal format already in the table is used again, which keeps the table and the font cache
  // that runs parallel to it small.
  for (size_t i = 0; i < s->fmts.size(); ++i)
    if (s->fmts[i] == f) return static_cast<uint16_t>(i);
  // The limit keeps indices within the 16 bits of Ch::fmt. Once the table is full, a new format
  // becomes entry 0, the default look.
  if (s->fmts.size() >= 0xFFFF) return 0;
  s->fmts.push_back(f);
  return static_cast<uint16_t>(s->fmts.size() - 1);
}

// The format with the parts of cf that its mask names.
Fmt Merge(Fmt f, const CHARFORMAT &cf) {
  const DWORD effectBits = cf.dwMask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_PROTECTED);
  f.mask |= effectBits;
  // Clears the named bits, then takes them from cf: bold italic text given CFM_BOLD without
  // CFE_BOLD keeps only italic.
  f.effects = (f.effects & ~effectBits) | (cf.dwEffects & effectBits);
  if (cf.dwMask & CFM_SIZE) {
    f.mask |= CFM_SIZE;
    // Sizes are held between 1 and 1638 points.
    f.twips = std::clamp<LONG>(cf.yHeight, 20, 1638 * 20);
  }
  if (cf.dwMask & CFM_COLOR) {
    f.mask |= CFM_COLOR;
    f.color = cf.crTextColor & 0xFFFFFF;
    // The automatic colour flag travels with CFM_COLOR, because it decides whether the stored
    // colour counts at all.
    f.effects = (f.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
  }
  if (cf.dwMask & CFM_FACE) {
    f.mask |= CFM_FACE;
    // The length is bounded by the field, so a name that fills it without a closing null isn't
    // read past its end.
    f.face.assign(cf.szFaceName, strnlen(cf.szFaceName, sizeof(cf.szFaceName)));
  }
  return f;
}

// The format in force: the default with the character's explicit parts.
Fmt Effective(const RichState *s, uint16_t index) {
  const Fmt &f = s->fmts[index < s->fmts.size() ? index : 0];
  Fmt e = s->def;
  const DWORD effectBits = f.mask & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_PROTECTED);
  // Only effects the character sets itself replace the default's. An effect that is masked but off
  // switches a default bold off, for example.
  e.effects = (e.effects & ~effectBits) | (f.effects & effectBits);
  if (f.mask & CFM_SIZE) e.twips = f.twips;
  if (f.mask & CFM_COLOR) {
    e.color = f.color;
    e.effects = (e.effects & ~CFE_AUTOCOLOR) | (f.effects & CFE_AUTOCOLOR);
  }
  if (f.mask & CFM_FACE) e.face = f.face;
  // The result has a value for every part, so callers can read it without looking at the mask.
  e.mask = kFmtMask;
  return e;
}

COLORREF TextColor(const Fmt &e) { return (e.effects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : e.color; }

Fmt FormatOfFont(HFONT font) {
  LOGFONT lf{};
  GetObject(FontOr(font), sizeof(lf), &lf);
  Fmt f;
  f.mask = kFmtMask;
  f.effects = CFE_AUTOCOLOR;
  if (lf.lfWeight >= FW_BOLD) f.effects |= CFE_BOLD;
  if (lf.lfItalic) f.effects |= CFE_ITALIC;
  if (lf.lfUnderline) f.effects |= CFE_UNDERLINE;
  // A negative lfHeight is the character height and a positive one the cell height; both are taken
  // as pixels, and 0 counts as 12. 12 pixels become 180 twips, or 9 points.
  const LONG px = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight ? lf.lfHeight : 12);
  f.twips = px * 15;  // 96 pixels an inch, 1,440 twips an inch
  f.face = lf.lfFaceName;
  return f;
}

// Returns the font of a format, making it at first use. The reference points into the cache
// vector, so it ends when DropFonts runs or when a later call enlarges the vector because the
// format table has grown.
const FontInfo &FontOf(RichState *s, uint16_t fmt, bool link) {
  std::vector<FontInfo> &set = s->fonts[link ? 1 : 0];
  if (set.size() < s->fmts.size()) set.resize(s->fmts.size());
  FontInfo &fi = set[fmt < set.size() ? fmt : 0];
  if (fi.font) return fi;
  const Fmt e = Effective(s, fmt);
  LOGFONT lf{};
  // Rounds to the nearest pixel: 187 twips give 12 and 188 give 13. The minus sign asks for a
  // character height rather than a cell height, matching FormatOfFont.
  lf.lfHeight = -std::max<LONG>(1, (e.twips + 7) / 15);
  lf.lfWeight = (e.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (e.effects & CFE_ITALIC) ? 1 : 0;
  lf.lfUnderline = (link || (e.effects & CFE_UNDERLINE)) ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  platform::CopyGbkField(lf.lfFaceName, sizeof(lf.lfFaceName), e.face);
  fi.font = CreateFontIndirect(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fi.font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The font must be out of the DC before the DC goes, as it stays in use in the cache.
  SelectObject(dc, old);
  DeleteDC(dc);
  fi.ascent = tm.tmAscent;
  fi.height = std::max<LONG>(1, tm.tmHeight);
  return fi;
}

// Measures a character once for each format and keeps the result. The font without the link
// underline is used, so finding or losing links doesn't need a new layout.
int CharWidth(RichState *s, const Ch &c) {
  if (IsBreak(c)) return 0;
  const uint32_t key = static_cast<uint32_t>(c.fmt) << 16 | c.code;
  auto it = s->widths.find(key);
  if (it != s->widths.end()) return it->second;
  std::string t;
  AppendCode(&t, c.code);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FontOf(s, c.fmt, false).font);
  SIZE sz{0, 0};
  // A tab is as wide as four blanks, with no tab stops. Paint draws four blanks for it, and the
  // two must agree or the text after a tab drifts from the caret.
  if (c.code == '\t') {
    GetTextExtentPoint32(dc, "    ", 4, &sz);
  } else {
    GetTextExtentPoint32(dc, t.data(), static_cast<int>(t.size()), &sz);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  s->widths[key] = sz.cx;
  return sz.cx;
}

// Every format changed (the default or the table): fonts and widths are made again.
void FormatsChanged(RichState *s) { s->DropFonts(); }

// ---- Links ----

bool IsUrlChar(uint16_t c) {
  // Double-byte characters, blanks and control codes end a link. The lower bound also keeps 0 from
  // strchr, which would find it as the string's own end.
  if (c > 0x7E || c <= 0x20) return false;
  return !std::strchr("<>\"{}|\\^`", static_cast<int>(c));
}

// The limit of 0x80 comes first because isalnum accepts only values that fit an unsigned char.
bool IsWordChar(uint16_t c) { return c < 0x80 && std::isalnum(static_cast<int>(c)); }

bool MatchAt(const RichState *s, int i, const char *prefix) {
  for (int k = 0; prefix[k]; ++k) {
    if (i + k >= Len(s)) return false;
    const uint16_t c = s->text[static_cast<size_t>(i + k)].code;
    // Only the text is lowered, so the prefixes passed in have to be in lower case.
    if (c > 0x7F || std::tolower(static_cast<int>(c)) != prefix[k]) return false;
  }
  return true;
}

// Rebuilds the links from the whole text. They come out in ascending order and don't overlap,
// since the scan goes on from the end of each link.
void DetectLinks(RichState *s) {
  s->links.clear();
  if (!s->autoUrl) return;
  static const char *const kPrefixes[] = {"http://", "https://", "ftp://", "mailto:", "www."};
  const int n = Len(s);
  for (int i = 0; i < n;) {
    // A prefix counts only at the start of a word, so "xwww.a.com" holds no link.
    const bool boundary = i == 0 || !IsWordChar(s->text[static_cast<size_t>(i - 1)].code);
    int plen = 0;
    if (boundary)
      for (const char *p : kPrefixes)
        if (MatchAt(s, i, p)) {
          plen = static_cast<int>(std::strlen(p));
          break;
        }
    if (!plen) {
      ++i;
      continue;
    }
    int e = i + plen;
    while (e < n && IsUrlChar(s->text[static_cast<size_t>(e)].code)) ++e;
    // Punctuation that ends a sentence is not part of the link.
    while (e > i + plen && std::strchr(".,;:!?)'", static_cast<int>(s->text[static_cast<size_t>(e - 1)].code))) --e;
    if (e > i + plen) s->links.push_back(CHARRANGE{i, e});
    i = std::max(e, i + 1);
  }
}

// The link that holds character i, or null.
const CHARRANGE *LinkAt(const RichState *s, int i) {
  for (const CHARRANGE &r : s->links)
    if (i >= r.cpMin && i < r.cpMax) return &r;
  return nullptr;
}

// ---- Layout ----

RECT FormatRect(const RichState *s) {
  RECT c;
  GetClientRect(s->hwnd, &c);
  RECT r{c.left + kMargin, c.top + 1, c.right - kMargin, c.bottom};
  // A window narrower than its two margins gets a width of zero, not a negative one.
  if (r.right < r.left) r.right = r.left;
  return r;
}

// Gives an empty line a format to take its height from: that of the break ending it, at the end of
// the text that of the character before, and in an empty text that of what will be typed.
int EmptyLineFmt(const RichState *s, int at) {
  if (at < Len(s)) return s->text[static_cast<size_t>(at)].fmt;
  if (at > 0) return s->text[static_cast<size_t>(at - 1)].fmt;
  return s->insertFmt;
}

void FinishLine(RichState *s, VLine line, int para, int y, int room) {
  int ascent = 0, descent = 0, width = 0;
  for (int i = line.start; i < line.end; ++i) {
    const Ch &c = s->text[static_cast<size_t>(i)];
    const FontInfo &f = FontOf(s, c.fmt, false);
    ascent = std::max(ascent, f.ascent);
    descent = std::max(descent, f.height - f.ascent);
    width += CharWidth(s, c);
  }
  if (line.start == line.end) {
    const FontInfo &f = FontOf(s, static_cast<uint16_t>(EmptyLineFmt(s, line.start)), false);
    ascent = f.ascent;
    descent = f.height - f.ascent;
  }
  line.y = y;
  line.ascent = ascent;
  line.height = std::max(1, ascent + descent);
  line.width = width;
  const WORD a = para < static_cast<int>(s->align.size()) ? s->align[static_cast<size_t>(para)] : PFA_LEFT;
  line.indent = 0;
  // With room 200 and width 120, a centred line is moved in by 40 and a right-aligned one by 80. A
  // line that fills the room or runs past it keeps indent 0.
  if (width < room && a == PFA_CENTER) line.indent = (room - width) / 2;
  if (width < room && a == PFA_RIGHT) line.indent = room - width;
  s->lines.push_back(line);
}

// Takes one paragraph a round, cuts it into lines and stacks them by y. It makes at least one line
// even for an empty text, and code that indexes lines by LineOf relies on that.
void Layout(RichState *s) {
  s->lines.clear();
  const RECT fr = FormatRect(s);
  const int room = fr.right - fr.left;
  // Without any room, as in a window of zero width, wrapping would put each character on a line of
  // its own, so it is left off.
  const bool wrap = Wraps(s) && room > 0;
  const int n = Len(s);
  int y = 0, para = 0, p = 0;
  for (;;) {
    int e = p;
    while (e < n && !IsBreak(s->text[static_cast<size_t>(e)])) ++e;
    int ls = p;
    if (wrap) {
      // x is the width used so far on this line, and best the last position where it may be
      // broken, or -1.
      int x = 0, best = -1;
      for (int i = ls; i < e;) {
        const Ch &c = s->text[static_cast<size_t>(i)];
        const int w = CharWidth(s, c);
        // i > ls lets each line take at least one character, so the loop moves on even when a
        // character is wider than the room. Blanks may hang over the edge.
        if (x + w > room && i > ls && c.code != ' ') {
          // Break at the last place that allows it, or inside a word too long for a line;
          // blanks at the break stay on the line.
          int cut = best > ls ? best : i;
          while (cut < e && s->text[static_cast<size_t>(cut)].code == ' ') ++cut;
          // With 10 pixels a character and room 50, "abcd efgh" reaches "e" at 60; best is 5, so
          // this line is "abcd " and the next starts at 5.
          FinishLine(s, VLine{ls, cut, cut}, para, y, room);
          y += s->lines.back().height;
          // The characters after the cut are measured again from the new line's left edge. The cut
          // gets no further than i, which isn't a blank, so something is left for the next line.
          ls = i = cut;
          x = 0;
          best = -1;
          continue;
        }
        x += w;
        // Places to break: after a blank, before and after a double-byte character.
        if (c.code == ' ' || IsWide(c)) best = i + 1;
        // Looks one character ahead, so that Latin text can be parted from a double-byte character
        // that follows it.
        if (i + 1 < e && IsWide(s->text[static_cast<size_t>(i + 1)])) best = i + 1;
        ++i;
      }
    }
    // The rest of the paragraph, possibly empty. next steps over the break, except on the last
    // line, where there is none.
    FinishLine(s, VLine{ls, e, e < n ? e + 1 : e}, para, y, room);
    y += s->lines.back().height;
    if (e >= n) break;
    // After a break that ends the text p equals n, and the next round adds the empty line the
    // caret can stand on.
    p = e + 1;
    ++para;
  }
}

int LineOf(const RichState *s, int pos) {
  for (int k = static_cast<int>(s->lines.size()) - 1; k >= 0; --k)
    if (s->lines[static_cast<size_t>(k)].start <= pos) return k;
  return 0;
}

int TopY(const RichState *s) { return s->lines.empty() ? 0 : s->lines[static_cast<size_t>(std::min<int>(s->firstLine, static_cast<int>(s->lines.size()) - 1))].y; }

int VisibleLines(const RichState *s) {
  const RECT fr = FormatRect(s);
  const int h = fr.bottom - fr.top;
  int count = 0;
  for (size_t k = static_cast<size_t>(s->firstLine); k < s->lines.size(); ++k) {
    // Counts only lines that fit completely, but the first even when it is higher than the view.
    if (s->lines[k].y + s->lines[k].height - TopY(s) > h && count > 0) break;
    ++count;
  }
  return std::max(1, count);
}

int LineLeft(const RichState *s, const VLine &l) { return FormatRect(s).left + l.indent - s->xOffset; }

// The client x of the left edge of character pos. It may lie outside the view, and a pos past the
// line's end gives the line's end.
int XInLine(RichState *s, const VLine &l, int pos) {
  int x = LineLeft(s, l);
  for (int i = l.start; i < std::min(pos, l.end); ++i) x += CharWidth(s, s->text[static_cast<size_t>(i)]);
  return x;
}

POINT PosOfChar(RichState *s, int pos) {
  const VLine &l = s->lines[static_cast<size_t>(LineOf(s, pos))];
  return POINT{XInLine(s, l, pos), FormatRect(s).top + l.y - TopY(s)};
}

int LineAtY(const RichState *s, int y) {
  const int docY = y - FormatRect(s).top + TopY(s);
  for (size_t k = 0; k < s->lines.size(); ++k)
    if (docY < s->lines[k].y + s->lines[k].height) return static_cast<int>(k);
  return static_cast<int>(s->lines.size()) - 1;
}

// The caret position nearest a client point.
int CharAtPoint(RichState *s, POINT p) {
  const VLine &l = s->lines[static_cast<size_t>(std::max(0, LineAtY(s, p.y)))];
  int x = LineLeft(s, l);
  for (int i = l.start; i < l.end; ++i) {
    const int w = CharWidth(s, s->text[static_cast<size_t>(i)]);
    // The left half of a character puts the caret before it and the right half after it: in a box
    // from 10 to 20, x 14 is before and x 15 after.
    if (p.x < x + w / 2) return i;
    x += w;
  }
  return l.end;
}

// The character whose box holds a client point, or -1.
int CharUnderPoint(RichState *s, POINT p) {
  const RECT fr = FormatRect(s);
  if (p.y < fr.top) return -1;
  const int k = LineAtY(s, p.y);
  if (k < 0) return -1;
  const VLine &l = s->lines[static_cast<size_t>(k)];
  const int docY = p.y - fr.top + TopY(s);
  // LineAtY falls back to the nearest line, so the empty area below the text has to be ruled out
  // here; otherwise it would act like the last line.
  if (docY < l.y || docY >= l.y + l.height) return -1;
  int x = LineLeft(s, l);
  for (int i = l.start; i < l.end; ++i) {
    const int w = CharWidth(s, s->text[static_cast<size_t>(i)]);
    if (p.x >= x && p.x < x + w) return i;
    x += w;
  }
  return -1;
}

// ---- Scroll bars, caret ----

int WidestLine(const RichState *s) {
  int widest = 0;
  for (const VLine &l : s->lines) widest = std::max(widest, l.width);
  return widest;
}
bool KeepsScrollBars(const RichState *s) { return (StyleOf(s) & ES_DISABLENOSCROLL) != 0; }


// Moves the view just far enough to show the caret, down and, without word wrap, sideways. It
// reads lines, so Layout has to have run.
void ScrollToCaret(RichState *s) {
  const int line = LineOf(s, s->caret);
  if (line < s->firstLine) s->firstLine = line;
  while (line >= s->firstLine + VisibleLines(s) && s->firstLine < line) ++s->firstLine;
  if (!Wraps(s)) {
    const RECT fr = FormatRect(s);
    const int width = fr.right - fr.left;
    const VLine &l = s->lines[static_cast<size_t>(line)];
    // Turns the client x back into a distance from the start of the line's area, which can be
    // compared with xOffset and doesn't change with scrolling.
    const int x = XInLine(s, l, s->caret) + s->xOffset - fr.left;
    if (x < s->xOffset) s->xOffset = std::max(0, x - width / 4);
    // Jumps a quarter of the width further than needed, so typing doesn't scroll at each key:
    // width 200 and x 500 give an offset of 351. To the left it works the same way.
    if (x > s->xOffset + width - 1) s->xOffset = x - width + 1 + width / 4;
  } else {
    // Wrapped text fits the width, so an offset left from an unwrapped state is dropped.
    s->xOffset = 0;
  }
  UpdateScrollBars(s);
}

// The caret gets the height of its line, which varies with the fonts. CreateCaret replaces the old
// caret and leaves the new one hidden, hence ShowCaret at the end. Without focus nothing is done,
// as the caret is shared by the windows of a thread.
void ResetCaretShape(RichState *s) {
  if (!s->focus) return;
  const VLine &l = s->lines[static_cast<size_t>(LineOf(s, s->caret))];
  CreateCaret(s->hwnd, nullptr, 1, l.height);
  PlaceCaret(s);
  ShowCaret(s->hwnd);
}

// Scrolling comes first so that the redraw shows the final position, and the caret is placed on
// the finished picture.
void Refresh(RichState *s) {
  ScrollToCaret(s);
  RedrawNow(s->hwnd);
  ResetCaretShape(s);
}

// ---- Notices ----

LRESULT Notify(RichState *s, NMHDR *hdr, UINT code) {
  HWND parent = GetParent(s->hwnd);
  // Without a parent the answer is 0, which MayChange reads as consent and LinkNotice as "not
  // taken".
  if (!parent) return 0;
  hdr->hwndFrom = s->hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(s->hwnd));
  hdr->code = code;
  return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

void SelChanged(RichState *s) {
  if (!(s->eventMask & ENM_SELCHANGE) || !s->created) return;
  SELCHANGE sc{};
  sc.chrg = CHARRANGE{SelStart(s), SelEnd(s)};
  sc.seltyp = SelStart(s) == SelEnd(s) ? SEL_EMPTY : SEL_TEXT;
  Notify(s, &sc.nmhdr, EN_SELCHANGE);
}

// Sets the selection within the text and picks the format for typing. It doesn't scroll or redraw;
// callers do that.
void SetSel(RichState *s, int anchor, int caret) {
  const int a = s->anchor, c = s->caret;
  s->anchor = std::clamp(anchor, 0, Len(s));
  s->caret = std::clamp(caret, 0, Len(s));
  if (s->anchor == s->caret) {
    const int at = s->caret;
    // Typing goes on in the format of the character before the caret. At the start of a paragraph
    // it takes that of the character after, and at the end of the text after a break the present
    // format stays.
    s->insertFmt = at > 0 && !IsBreak(s->text[static_cast<size_t>(at - 1)]) ? s->text[static_cast<size_t>(at - 1)].fmt
                   : at < Len(s) ? s->text[static_cast<size_t>(at)].fmt
                                 : s->insertFmt;
  }
  // Compared after clamping, so a request that ends in the same selection sends no notice.
  if (a != s->anchor || c != s->caret) SelChanged(s);
}

// ---- Changes ----

void SyncWindowText(RichState *s) {
  const std::string t = TextOf(s, 0, Len(s), true);
  // Goes straight to DefWindowProc, which stores the text with the window. Sent as a message it
  // would arrive in RichEditProc as WM_SETTEXT and replace the document.
  DefWindowProc(s->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

void Changed(RichState *s) {
  SyncWindowText(s);
  // The links have to be found again before the redraw, because their ranges are indices into the
  // old text.
  DetectLinks(s);
  if (!s->created) return;
  // EN_UPDATE goes out before the new text is shown and EN_CHANGE after it.
  if (s->eventMask & ENM_UPDATE) NotifyParent(s->hwnd, EN_UPDATE);
  Refresh(s);
  if (s->eventMask & ENM_CHANGE) NotifyParent(s->hwnd, EN_CHANGE);
}

bool Protected(const RichState *s, int a, int b) {
  auto prot = [&](int i) {
    const Fmt &f = s->fmts[s->text[static_cast<size_t>(i)].fmt];
    return (f.mask & CFM_PROTECTED) && (f.effects & CFE_PROTECTED);
  };
  // An insertion point is protected only between two protected characters, so text can still be
  // added at either end of a protected run. A range is protected as soon as one of its characters
  // is.
  if (a == b) return a > 0 && a < Len(s) && prot(a - 1) && prot(a);
  for (int i = a; i < b; ++i)
    if (prot(i)) return true;
  return false;
}

// True when the parent lets a change of protected text go on.
bool MayChange(RichState *s, int a, int b, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Protected(s, a, b)) return true;
  if (!(s->eventMask & ENM_PROTECTED)) return true;
  ENPROTECTED ep{};
  ep.msg = msg;
  ep.wParam = wParam;
  ep.lParam = lParam;
  // The range is the one about to change, which for typing without a selection is empty.
  ep.chrg = CHARRANGE{a, b};
  return Notify(s, &ep.nmhdr, EN_PROTECTED) == 0;
}

// There is a single undo step, a full copy of the text and alignments. It must be taken before the
// change.
void SaveUndo(RichState *s) {
  s->canUndo = true;
  s->undo = Snapshot{s->text, s->align, s->anchor, s->caret};
}

// Replaces [a, b) with ins; inserted paragraph breaks start paragraphs with the aligns
// given (or the alignment of the paragraph they split). False when nothing changed.
bool Replace(RichState *s, int a, int b, std::vector<Ch> ins, const std::vector<WORD> *insAligns, bool byUser,
             bool undoable) {
  a = std::clamp(a, 0, Len(s));
  b = std::clamp(b, a, Len(s));
  // Characters that remain around the replaced range: with limit 10, 8 characters and 3 replaced,
  // 5 are kept and 5 may come in. What goes beyond is cut off, and the parent hears EN_MAXTEXT.
  const size_t kept = s->text.size() - static_cast<size_t>(b - a);
  const size_t room = s->limit > kept ? s->limit - kept : 0;
  if (ins.size() > room) {
    ins.resize(room);
    NotifyParent(s->hwnd, EN_MAXTEXT);
  }
  // Also reached when the limit left nothing of the insertion, so such a try doesn't overwrite the
  // undo step.
  if (a == b && ins.empty()) return false;
  if (undoable) SaveUndo(s);
  // The paragraph and the breaks to be removed must be counted while the old text is still in
  // place.
  const int para = ParaOf(s, a);
  int removedBreaks = 0;
  for (int i = a; i < b; ++i)
    if (IsBreak(s->text[static_cast<size_t>(i)])) ++removedBreaks;
  const WORD splitAlign = s->align[static_cast<size_t>(para)];
  // Each removed break joins the next paragraph to this one, which keeps its own alignment, so the
  // entries of the joined paragraphs go.
  s->align.erase(s->align.begin() + para + 1, s->align.begin() + para + 1 + removedBreaks);
  // The inserted breaks split the paragraph: plain text keeps its alignment in every part,
  // rich text gives each part the alignment of its own paragraph.
  size_t breaks = 0;
  for (const Ch &c : ins)
    if (IsBreak(c)) ++breaks;
  std::vector<WORD> added(breaks, splitAlign);
  if (insAligns && !insAligns->empty()) {
    s->align[static_cast<size_t>(para)] = (*insAligns)[0];
    // The first alignment went to the paragraph being split, so the others are shifted by one:
    // left, centre, right with two breaks sets this paragraph left and adds centre and right.
    for (size_t i = 0; i < breaks && i + 1 < insAligns->size(); ++i) added[i] = (*insAligns)[i + 1];
  }
  s->align.insert(s->align.begin() + para + 1, added.begin(), added.end());
  s->text.erase(s->text.begin() + a, s->text.begin() + b);
  s->text.insert(s->text.begin() + a, ins.begin(), ins.end());
  // Set directly and not by SetSel, so insertFmt stays and the next typed character continues in
  // the same format. SelChanged is called by hand further down for the same reason.
  s->anchor = s->caret = a + static_cast<int>(ins.size());
  if (byUser) s->modified = true;
  s->desiredX = -1;
  // Layout has to come before Changed, whose Refresh looks up the caret in the new lines.
  Layout(s);
  Changed(s);
  SelChanged(s);
  return true;
}

bool ReplaceSelText(RichState *s, const std::string &t, bool byUser, bool undoable, UINT msg) {
  // Read-only stops the user's changes only; a program can still replace text with EM_REPLACESEL.
  if (byUser && ReadOnly(s)) return false;
  if (!MayChange(s, SelStart(s), SelEnd(s), msg, 0, 0)) return false;
  return Replace(s, SelStart(s), SelEnd(s), CharsOf(t, s->insertFmt), nullptr, byUser, undoable);
}

// The characters and paragraph alignments of a document read by the RTF reader.
void DocumentChars(RichState *s, const rtf::Document &doc, std::vector<Ch> *chars, std::vector<WORD> *aligns) {
  for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
    const rtf::Paragraph &para = doc.paragraphs[p];
    aligns->push_back(para.alignment == rtf::Alignment::kCenter  ? PFA_CENTER
                      : para.alignment == rtf::Alignment::kRight ? PFA_RIGHT
                                                                 : PFA_LEFT);
    // Breaks go between paragraphs, not after the last, so there is one alignment more than breaks
    // put in here. A break takes the format of the character before it.
    if (p) chars->push_back(Ch{kParaBreak, chars->empty() ? uint16_t{0} : chars->back().fmt});
    for (const rtf::Run &run : para.runs) {
      Fmt f;
      // All three effects are masked even when off, so a formatted run that isn't bold stays so
      // under a bold default.
      f.mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
      f.effects = (run.format.bold ? CFE_BOLD : 0) | (run.format.italic ? CFE_ITALIC : 0) |
                  (run.format.underline ? CFE_UNDERLINE : 0);
      if (run.format.halfPoints) {
        f.mask |= CFM_SIZE;
        // 24 half points are 12 points, or 240 twips.
        f.twips = run.format.halfPoints * 10;
      }
      if (!run.format.autoColor) {
        f.mask |= CFM_COLOR;
        f.color = run.format.color & 0xFFFFFF;
      }
      // A run with no effect, size or colour of its own uses entry 0, so it follows later changes
      // of the default format.
      const uint16_t index = f.effects == 0 && f.mask == (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE) ? 0 : Intern(s, f);
      const std::vector<Ch> cs = CharsOf(run.text, index);
      chars->insert(chars->end(), cs.begin(), cs.end());
    }
  }
}

// Replaces the whole text (no undo, not modified, selection at the start).
void SetDocument(RichState *s, std::vector<Ch> chars, std::vector<WORD> aligns) {
  if (chars.size() > s->limit) chars.resize(s->limit);
  s->text = std::move(chars);
  const size_t paras = static_cast<size_t>(ParaOf(s, Len(s))) + 1;
  // Brings the alignments to one for each paragraph, also after the limit has cut the text.
  // Missing ones repeat the last given, or are left-aligned when none was.
  aligns.resize(paras, aligns.empty() ? static_cast<WORD>(PFA_LEFT) : aligns.back());
  s->align = std::move(aligns);
  s->anchor = s->caret = 0;
  s->insertFmt = s->text.empty() ? 0 : s->text[0].fmt;
  s->firstLine = 0;
  s->xOffset = 0;
  s->modified = false;
  s->canUndo = false;
  Layout(s);
  Changed(s);
}

// WM_SETTEXT: rich text when the text is RTF, as the control reads it from a stream.
void SetText(RichState *s, const std::string &t) {
  // Plain text is loaded with format 0, so it looks like the control's default.
  if (!rtf::LooksLikeRtf(t)) {
    SetDocument(s, CharsOf(t, 0), {});
    return;
  }
  std::vector<Ch> chars;
  std::vector<WORD> aligns;
  DocumentChars(s, rtf::ReadRtf(t), &chars, &aligns);
  FormatsChanged(s);
  SetDocument(s, std::move(chars), std::move(aligns));
}

bool Undo(RichState *s) {
  if (!s->canUndo) return false;
  Snapshot back = std::move(s->undo);
  // The present state is saved only after the old snapshot has been moved out, since SaveUndo
  // overwrites it. A second Undo therefore brings back what the first took away.
  SaveUndo(s);
  s->text = std::move(back.text);
  s->align = std::move(back.align);
  s->anchor = std::clamp(back.anchor, 0, Len(s));
  s->caret = std::clamp(back.caret, 0, Len(s));
  s->modified = true;
  Layout(s);
  Changed(s);
  return true;
}

// ---- Rich text in ----

LRESULT StreamIn(RichState *s, WPARAM format, EDITSTREAM *es) {
  if (!es || !es->pfnCallback) return 0;
  std::string data;
  std::vector<BYTE> buf(4096);
  es->dwError = 0;
  for (;;) {
    LONG got = 0;
    const DWORD err = es->pfnCallback(es->dwCookie, buf.data(), static_cast<LONG>(buf.size()), &got);
    if (err) {
      // Reading stops on an error, but what has arrived so far is still loaded; the caller learns
      // of the error from dwError.
      es->dwError = err;
      break;
    }
    if (got <= 0) break;
    got = std::min<LONG>(got, static_cast<LONG>(buf.size()));
    // A block that would pass the limit is dropped whole, and reading ends there.
    if (data.size() + static_cast<size_t>(got) > kMaxStreamBytes) break;
    data.append(reinterpret_cast<const char *>(buf.data()), static_cast<size_t>(got));
  }
  // Data asked for as RTF that doesn't look like RTF is taken as plain text.
  const bool rich = (format & SF_RTF) && rtf::LooksLikeRtf(data);
  const rtf::Document doc = rich ? rtf::ReadRtf(data) : rtf::ReadPlainText(data);
  std::vector<Ch> chars;
  std::vector<WORD> aligns;
  DocumentChars(s, doc, &chars, &aligns);
  // Counted now because chars is moved away below.
  const LRESULT count = static_cast<LRESULT>(chars.size());
  FormatsChanged(s);
  if (format & SFF_SELECTION)
    Replace(s, SelStart(s), SelEnd(s), std::move(chars), &aligns, false, false);
  else
    SetDocument(s, std::move(chars), std::move(aligns));
  return count;
}

LRESULT StreamOut(RichState *s, WPARAM format, EDITSTREAM *es) {
  if (!es || !es->pfnCallback || !(format & SF_TEXT)) return 0;
  const bool sel = (format & SFF_SELECTION) != 0;
  std::string t = TextOf(s, sel ? SelStart(s) : 0, sel ? SelEnd(s) : Len(s), true);
  size_t done = 0;
  es->dwError = 0;
  while (done < t.size()) {
    LONG wrote = 0;
    // The text goes out in blocks of at most 4096 bytes. A callback that takes only part of a
    // block gets the rest in the next call.
    const LONG n = static_cast<LONG>(std::min<size_t>(4096, t.size() - done));
    const DWORD err = es->pfnCallback(es->dwCookie, reinterpret_cast<BYTE *>(t.data() + done), n, &wrote);
    if (err || wrote <= 0) {
      es->dwError = err;
      break;
    }
    // The smaller value keeps done within the text when the callback reports more than it was
    // given.
    done += static_cast<size_t>(std::min(wrote, n));
  }
  return static_cast<LRESULT>(done);
}

// ---- Character and paragraph formats ----

void SetCharFormat(RichState *s, WPARAM scope, const CHARFORMAT *cf) {
  if (!cf) return;
  if (scope == SCF_DEFAULT) {
    s->def = Merge(s->def, *cf);
    s->def.mask = kFmtMask;
  } else {
    const bool all = (scope & SCF_ALL) != 0;
    const int a = all ? 0 : SelStart(s), b = all ? Len(s) : SelEnd(s);
    // With no selection only the format for typing changes; the text stays as it is.
    if (a == b && !all) {
      s->insertFmt = Intern(s, Merge(s->fmts[s->insertFmt], *cf));
    } else {
      // Maps an old format index to its new one, so each format in the range is merged and looked
      // up once, however long the text is.
      std::unordered_map<uint16_t, uint16_t> done;
      for (int i = a; i < b; ++i) {
        Ch &c = s->text[static_cast<size_t>(i)];
        auto it = done.find(c.fmt);
        // Merge works on its own copy of the format, so Intern may enlarge the table, moving its
        // entries, without harm.
        if (it == done.end()) it = done.emplace(c.fmt, Intern(s, Merge(s->fmts[c.fmt], *cf))).first;
        c.fmt = it->second;
      }
      if (all) s->insertFmt = Intern(s, Merge(s->fmts[s->insertFmt], *cf));
    }
  }
  // The default is part of each effective format, so a change of it makes the cached fonts and
  // widths stale; the layout depends on both.
  FormatsChanged(s);
  Layout(s);
  if (s->created) Refresh(s);
}

void FillCharFormat(const Fmt &e, DWORD mask, CHARFORMAT *cf) {
  // The caller's size is kept across the clearing of the structure.
  const UINT size = cf->cbSize;
  std::memset(cf, 0, sizeof(*cf));
  cf->cbSize = size;
  cf->dwMask = mask | CFM_CHARSET;
  cf->dwEffects = e.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_PROTECTED | CFE_AUTOCOLOR);
  cf->yHeight = e.twips;
  cf->crTextColor = e.color;
  cf->bCharSet = GB2312_CHARSET;
  platform::CopyGbkField(cf->szFaceName, sizeof(cf->szFaceName), e.face);
}

void GetCharFormat(const RichState *s, WPARAM scope, CHARFORMAT *cf) {
  if (!cf) return;
  if (scope == SCF_DEFAULT) {
    FillCharFormat(s->def, kFmtMask, cf);
    return;
  }
  const int a = SelStart(s), b = SelEnd(s);
  const uint16_t first = a < b ? s->text[static_cast<size_t>(a)].fmt : s->insertFmt;
  const Fmt e = Effective(s, first);
  // Starts with every part and drops those that differ within the selection. For a bold "a"
  // followed by a plain "b" CFM_BOLD goes, while the values reported are those of "a".
  DWORD mask = kFmtMask;
  for (int i = a + 1; i < b; ++i) {
    const Fmt o = Effective(s, s->text[static_cast<size_t>(i)].fmt);
    for (DWORD bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_PROTECTED})
      if ((o.effects ^ e.effects) & bit) mask &= ~bit;
    if (o.twips != e.twips) mask &= ~CFM_SIZE;
    // Two characters also differ in colour when only one of them uses the automatic colour.
    if (o.color != e.color || ((o.effects ^ e.effects) & CFE_AUTOCOLOR)) mask &= ~CFM_COLOR;
    if (o.face != e.face) mask &= ~CFM_FACE;
  }
  FillCharFormat(e, mask, cf);
}

void SetParaFormat(RichState *s, const PARAFORMAT *pf) {
  if (!pf || !(pf->dwMask & PFM_ALIGNMENT)) return;
  const WORD a = pf->wAlignment == PFA_CENTER || pf->wAlignment == PFA_RIGHT ? pf->wAlignment : PFA_LEFT;
  // Changes each paragraph the selection touches, or the caret's when it is empty. In "ab\rcd" a
  // selection of 0 to 3 ends in the second paragraph, so both change.
  const int p0 = ParaOf(s, SelStart(s)), p1 = ParaOf(s, SelEnd(s));
  for (int p = p0; p <= p1 && p < static_cast<int>(s->align.size()); ++p) s->align[static_cast<size_t>(p)] = a;
  Layout(s);
  if (s->created) Refresh(s);
}

// ---- Clipboard ----

void Copy(RichState *s) {
  StdClipboard *clip = GetStdClipboard();
  if (!clip || SelStart(s) == SelEnd(s)) return;
  clip->SetText(TextOf(s, SelStart(s), SelEnd(s), true));
}

void DeleteSelection(RichState *s, UINT msg) {
  if (ReadOnly(s) || SelStart(s) == SelEnd(s)) return;
  ReplaceSelText(s, std::string(), true, true, msg);
}

void Cut(RichState *s) {
  if (ReadOnly(s)) return;
  // The copy has to come first, as deleting removes the selection. It stays on the clipboard even
  // if the parent then refuses to have protected text deleted.
  Copy(s);
  DeleteSelection(s, WM_CUT);
}

void Paste(RichState *s) {
  StdClipboard *clip = GetStdClipboard();
  std::string t;
  if (ReadOnly(s) || !clip || !clip->GetText(&t)) return;
  ReplaceSelText(s, t, true, true, WM_PASTE);
}

// ---- Keys ----

bool IsBlankCode(uint16_t c) { return c == ' ' || c == '\t' || c == kParaBreak; }

// Skips the rest of the word and then the blanks: from 0 in "ab  cd" it stops at 4. Paragraph
// breaks count as blanks, so it passes into the next paragraph.
int NextWord(const RichState *s, int i) {
  while (i < Len(s) && !IsBlankCode(s->text[static_cast<size_t>(i)].code)) ++i;
  while (i < Len(s) && IsBlankCode(s->text[static_cast<size_t>(i)].code)) ++i;
  return i;
}

// Steps back over blanks and then to the start of the word before them: from 4 in "ab  cd" it
// stops at 0.
int PrevWord(const RichState *s, int i) {
  if (i > 0) --i;
  while (i > 0 && IsBlankCode(s->text[static_cast<size_t>(i)].code)) --i;
  while (i > 0 && !IsBlankCode(s->text[static_cast<size_t>(i - 1)].code)) --i;
  return i;
}

void MoveCaret(RichState *s, int to, bool extend) {
  SetSel(s, extend ? s->anchor : to, to);
  Refresh(s);
}

// Moves the caret by lines, keeping the x where the run of moves began, so a short line in between
// doesn't pull it to the left for good.
void VerticalMove(RichState *s, int lines, bool extend) {
  const int line = LineOf(s, s->caret);
  if (s->desiredX < 0) s->desiredX = PosOfChar(s, s->caret).x;
  const int desired = s->desiredX;
  const int target = std::clamp(line + lines, 0, static_cast<int>(s->lines.size()) - 1);
  const VLine &l = s->lines[static_cast<size_t>(target)];
  int at = l.end, x = LineLeft(s, l);
  for (int i = l.start; i < l.end; ++i) {
    const int w = CharWidth(s, s->text[static_cast<size_t>(i)]);
    // The same half-width rule as in CharAtPoint, so keys and clicks choose the same position.
    if (desired < x + w / 2) {
      at = i;
      break;
    }
    x += w;
  }
  MoveCaret(s, at, extend);
  // Set again because the parent may answer the selection notice with EM_SETSEL, which resets it
  // to -1.
  s->desiredX = desired;
}

// What the shared key handling needs of the rich edit: always several lines, positions
// by characters.
bool Multi(const RichState *) { return true; }
// A step of one is enough, since a double-byte character is a single element of text.
int PrevPos(const RichState *, int pos) { return std::max(0, pos - 1); }
int NextPos(const RichState *s, int pos) { return std::min(Len(s), pos + 1); }

void DeleteBetween(RichState *s, int from, int to, UINT message) {
  if (from == to) return;
  // The range becomes the selection without a notice of its own; DeleteSelection then applies the
  // checks for read-only and protected text.
  s->anchor = from;
  s->caret = to;
  DeleteSelection(s, message);
}

void TypeIn(RichState *s, const std::string &text) { ReplaceSelText(s, text, true, true, WM_CHAR); }

// ---- Painting ----

void Paint(RichState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  const COLORREF back = s->sysBack ? GetSysColor(COLOR_WINDOW) : s->back;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  const RECT fr = FormatRect(s);
  // Keeps text that is scrolled sideways, and lines that are only partly visible, out of the
  // margins.
  IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
  SetBkMode(dc, TRANSPARENT);
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  const bool showSel = SelStart(s) != SelEnd(s) && !s->hideSel && (s->focus || (StyleOf(s) & ES_NOHIDESEL));
  const int top = TopY(s);
  // Selected only to learn the DC's own font, which goes back at the end so that no cached font
  // stays selected.
  HGDIOBJ oldFont = SelectObject(dc, FontOr(s->font));
  for (size_t k = static_cast<size_t>(s->firstLine); k < s->lines.size(); ++k) {
    const VLine &l = s->lines[k];
    const int y = fr.top + l.y - top;
    if (y >= fr.bottom) break;
    int x = LineLeft(s, l);
    for (int i = l.start; i < l.end;) {
      // A piece of one format, one link state and one selection state.
      const Ch &c0 = s->text[static_cast<size_t>(i)];
      const bool link = LinkAt(s, i) != nullptr;
      const bool sel = showSel && i >= SelStart(s) && i < SelEnd(s);
      // The first character always matches itself, so a piece has at least one character and the
      // loop advances.
      int j = i;
      std::string piece;
      int w = 0;
      while (j < l.end) {
        const Ch &c = s->text[static_cast<size_t>(j)];
        if (c.fmt != c0.fmt || (LinkAt(s, j) != nullptr) != link || (showSel && j >= SelStart(s) && j < SelEnd(s)) != sel)
          break;
        if (c.code == '\t')
          piece += "    ";
        else
          AppendCode(&piece, c.code);
        w += CharWidth(s, c);
        ++j;
      }
      const FontInfo &f = FontOf(s, c0.fmt, link);
      SelectObject(dc, f.font);
      // Puts fonts of different height on the line's baseline: with a line ascent of 12 and a font
      // ascent of 10 the piece starts 2 pixels lower.
      const int ty = y + l.ascent - f.ascent;
      COLORREF color = link ? kLinkColor : TextColor(Effective(s, c0.fmt));
      // Grey replaces the link colour too, and the highlight colour set below replaces both.
      if (!enabled) color = GetSysColor(COLOR_GRAYTEXT);
      if (sel) {
        RECT r{x, y, x + w, y + l.height};
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        color = GetSysColor(COLOR_HIGHLIGHTTEXT);
      }
      SetTextColor(dc, color);
      TextOut(dc, x, ty, piece.data(), static_cast<int>(piece.size()));
      x += w;
      i = j;
    }
    // A selected paragraph break shows as a sliver.
    if (showSel && l.next > l.end && l.end >= SelStart(s) && l.end < SelEnd(s)) {
      RECT r{x, y, x + 4, y + l.height};
      FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  }
  SelectObject(dc, oldFont);
}

// ---- Scrolling ----

// What the shared scrolling and focus need of the rich edit.
// The view goes no further down than the page whose bottom shows the last line: a text
// shorter than the view never scrolls.
int MaxFirstLine(const RichState *s) {
  if (s->lines.empty()) return 0;
  const RECT fr = FormatRect(s);
  const int height = fr.bottom - fr.top;
  const int bottom = s->lines.back().y + s->lines.back().height;
  // Goes up from the last line for as long as everything from there to the bottom fits. Ten lines
  // of 20 pixels in a view of 100 give 5.
  int first = static_cast<int>(s->lines.size()) - 1;
  while (first > 0 && bottom - s->lines[static_cast<size_t>(first - 1)].y <= height) --first;
  return first;
}
void ScrollNotice(RichState *s, int code) {
  if (s->eventMask & ENM_SCROLL) NotifyParent(s->hwnd, code);
}
void ShowEditCaret(RichState *s) { ResetCaretShape(s); }

// ---- Links and the mouse ----

// EN_LINK for a mouse message over a link; true when the parent took the message.
bool LinkNotice(RichState *s, UINT msg, WPARAM wParam, LPARAM lParam, POINT p) {
  if (!s->autoUrl || s->links.empty()) return false;
  const int at = CharUnderPoint(s, p);
  const CHARRANGE *link = at >= 0 ? LinkAt(s, at) : nullptr;
  if (!link) return false;
  if (!(s->eventMask & ENM_LINK)) return false;
  ENLINK en{};
  en.msg = msg;
  en.wParam = wParam;
  en.lParam = lParam;
  // A copy of the range, since the parent may change the text while it handles the notice and so
  // rebuild the links.
  en.chrg = *link;
  return Notify(s, &en.nmhdr, EN_LINK) != 0;
}

bool TakenByLink(RichState *s, UINT msg, WPARAM wParam, LPARAM lParam, POINT p) {
  return LinkNotice(s, msg, wParam, lParam, p);
}
bool BlankAt(const RichState *s, int i) { return IsBlankCode(s->text[static_cast<size_t>(i)].code); }

bool OverLink(RichState *s, POINT p) {
  const int at = CharUnderPoint(s, p);
  return at >= 0 && LinkAt(s, at) != nullptr;
}

LRESULT TextRange(RichState *s, TEXTRANGE *tr) {
  if (!tr || !tr->lpstrText) return 0;
  int a = tr->chrg.cpMin, b = tr->chrg.cpMax;
  // A cpMax of -1 means the end of the text.
  if (b == -1) b = Len(s);
  a = std::clamp(a, 0, Len(s));
  b = std::clamp(b, a, Len(s));
  const std::string t = TextOf(s, a, b, false);
  // The structure carries no buffer size: the caller has to provide up to two bytes for each
  // character and one for the closing null.
  std::memcpy(tr->lpstrText, t.data(), t.size());
  tr->lpstrText[t.size()] = 0;
  return static_cast<LRESULT>(t.size());
}

LRESULT GetLine(RichState *s, WPARAM w, LPARAM lParam) {
  char *buf = reinterpret_cast<char *>(lParam);
  if (!buf) return 0;
  WORD size;
  // EM_GETLINE passes the size of the buffer in its first two bytes. They have to be read before
  // the text overwrites them, and memcpy does so whatever the alignment.
  std::memcpy(&size, buf, sizeof(size));
  const int line = static_cast<int>(w);
  if (line < 0 || line >= static_cast<int>(s->lines.size())) return 0;
  const VLine &l = s->lines[static_cast<size_t>(line)];
  const std::string t = TextOf(s, l.start, l.end, false);
  const size_t n = platform::GbkSafeLength(t, size);
  std::memcpy(buf, t.data(), n);
  // The closing null is written only when there is room for it, so callers should go by the length
  // returned.
  if (n < size) buf[n] = 0;
  return static_cast<LRESULT>(n);
}

void SetSelRange(RichState *s, int a, int b) {
  if (a == -1) {
    // A start of -1 drops the selection and leaves the caret where it is.
    a = b = s->caret;
  } else {
    if (a < 0) a = 0;
    // A negative end means the end of the text, so 0 and -1 select everything.
    if (b < 0 || b > Len(s)) b = Len(s);
  }
  s->desiredX = -1;
  SetSel(s, a, b);
  if (!s->created) return;
  ScrollToCaret(s);
  RedrawNow(s->hwnd);
  PlaceCaret(s);
}

}  // namespace

void RichState::Attach(HWND h) {
  hwnd = h;
  def = FormatOfFont(nullptr);
  // Text given when the window was created is already stored with it, so it is asked for at
  // DefWindowProc and loaded as WM_SETTEXT would load it.
  const LRESULT n = DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0);
  if (n > 0) {
    // One byte more for the closing null; the resize after the call leaves only what was really
    // copied.
    std::string t(static_cast<size_t>(n) + 1, '\0');
    t.resize(static_cast<size_t>(DefWindowProc(h, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()))));
    SetText(this, t);
  } else {
    // Even an empty control needs its one line before anything asks for the caret's place.
    Layout(this);
  }
}

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  RichState *s = StateFor<RichState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT shared = 0;
  // Messages the shared code answers don't reach the switch below.
  if (SharedEditMessage(s, msg, wParam, lParam, &shared)) return shared;
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only make it flicker.
      return 1;
    case WM_STYLECHANGED:
      Layout(s);
      // Turning word wrap on or off changes the number of lines, and the old first line may no
      // longer exist.
      s->firstLine = std::min(s->firstLine, std::max(0, static_cast<int>(s->lines.size()) - 1));
      ScrollToCaret(s);
      InvalidateRect(hwnd, nullptr, FALSE);
      PlaceCaret(s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | kDlgcHasSetSel | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      {
        // The default format takes the font; its colour stays.
        Fmt f = FormatOfFont(s->font);
        f.color = s->def.color;
        f.effects = (f.effects & ~CFE_AUTOCOLOR) | (s->def.effects & CFE_AUTOCOLOR);
        s->def = f;
      }
      // Formats that don't set their own size or face take them from the default, so the cached
      // fonts have to go before the new layout.
      FormatsChanged(s);
      Layout(s);
      ScrollToCaret(s);
      if (LOWORD(lParam)) RedrawNow(hwnd);
      ResetCaretShape(s);
      return 0;
    case WM_SETTEXT:
      SetText(s, lParam ? reinterpret_cast<const char *>(lParam) : "");
      if (s->created) RedrawNow(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      char *buf = reinterpret_cast<char *>(lParam);
      if (!buf || wParam == 0) return 0;
      return static_cast<LRESULT>(platform::CopyGbkField(buf, static_cast<size_t>(wParam), TextOf(s, 0, Len(s), true)));
    }
    case WM_GETTEXTLENGTH:
      // Counts bytes, with two for each paragraph break, just as WM_GETTEXT returns the text.
      return static_cast<LRESULT>(TextOf(s, 0, Len(s), true).size());
    case EM_GETTEXTLENGTHEX: {
      const auto *g = reinterpret_cast<const GETTEXTLENGTHEX *>(wParam);
      const DWORD flags = g ? g->flags : 0;
      // The paragraph index at the end of the text equals the number of breaks, and each of those
      // needs one character more as CR LF.
      if (flags & GTL_NUMCHARS) return Len(s) + ((flags & GTL_USECRLF) ? ParaOf(s, Len(s)) : 0);
      return static_cast<LRESULT>(TextOf(s, 0, Len(s), (flags & GTL_USECRLF) != 0).size());
    }
    case WM_SETCURSOR: {
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (OverLink(s, p)) {
          // The parent is asked first and may set a pointer of its own; otherwise the hand is set.
          // TRUE keeps the default handling from changing it back.
          if (LinkNotice(s, msg, wParam, lParam, p)) return TRUE;
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (LinkNotice(s, msg, wParam, lParam, p)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case EM_CANPASTE: {
      StdClipboard *clip = GetStdClipboard();
      std::string t;
      return clip && clip->GetText(&t) && !t.empty() ? TRUE : FALSE;
    }
    case EM_SETSEL:
      // The signed casts keep the special value -1 that SetSelRange looks for.
      SetSelRange(s, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_EXGETSEL:
      if (lParam) *reinterpret_cast<CHARRANGE *>(lParam) = CHARRANGE{SelStart(s), SelEnd(s)};
      return 0;
    case EM_EXSETSEL: {
      const auto *r = reinterpret_cast<const CHARRANGE *>(lParam);
      if (r) SetSelRange(s, r->cpMin, r->cpMax);
      return SelEnd(s);
    }
    case EM_GETSELTEXT: {
      char *buf = reinterpret_cast<char *>(lParam);
      const std::string t = TextOf(s, SelStart(s), SelEnd(s), false);
      if (buf) {
        std::memcpy(buf, t.data(), t.size());
        buf[t.size()] = 0;
      }
      return static_cast<LRESULT>(t.size());
    }
    case EM_GETTEXTRANGE:
      return TextRange(s, reinterpret_cast<TEXTRANGE *>(lParam));
    case EM_REPLACESEL: {
      const char *t = reinterpret_cast<const char *>(lParam);
      // As a change by the program it ignores read-only and leaves the modified flag alone. wParam
      // decides whether it can be undone.
      ReplaceSelText(s, t ? t : "", false, wParam != 0, EM_REPLACESEL);
      return 0;
    }
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
      const size_t v = msg == EM_LIMITTEXT ? static_cast<size_t>(wParam) : static_cast<size_t>(lParam);
      // 0 stands for 65535 characters. A lower limit doesn't shorten text already there; it only
      // leaves no room for more.
      s->limit = v == 0 ? 65535 : std::min(v, kDefaultLimit);
      return 0;
    }
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_LINELENGTH: {
      const int index = static_cast<int>(wParam);
      // -1 asks for the caret's line. The length is in characters, so a double-byte character
      // counts once.
      const VLine &l = s->lines[static_cast<size_t>(LineOf(s, index == -1 ? s->caret : std::clamp(index, 0, Len(s))))];
      return l.end - l.start;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      const int at = msg == EM_EXLINEFROMCHAR ? static_cast<int>(lParam) : static_cast<int>(wParam);
      return LineOf(s, at == -1 ? SelStart(s) : std::clamp(at, 0, Len(s)));
    }
    case EM_GETLINE:
      return GetLine(s, wParam, lParam);
    case EM_SETEVENTMASK: {
      const DWORD old = s->eventMask;
      s->eventMask = static_cast<DWORD>(lParam);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(s->eventMask);
    case EM_AUTOURLDETECT:
      s->autoUrl = wParam != 0;
      // Applied at once: links appear in the text already there, or vanish when detection is
      // turned off.
      DetectLinks(s);
      if (s->created) RedrawNow(hwnd);
      return 0;
    case EM_GETAUTOURLDETECT:
      return s->autoUrl ? TRUE : FALSE;
    case EM_SETCHARFORMAT:
      SetCharFormat(s, wParam, reinterpret_cast<const CHARFORMAT *>(lParam));
      return TRUE;
    case EM_GETCHARFORMAT: {
      auto *cf = reinterpret_cast<CHARFORMAT *>(lParam);
      GetCharFormat(s, wParam, cf);
      return cf ? static_cast<LRESULT>(cf->dwMask) : 0;
    }
    case EM_SETPARAFORMAT:
      SetParaFormat(s, reinterpret_cast<const PARAFORMAT *>(lParam));
      return TRUE;
    case EM_GETPARAFORMAT: {
      auto *pf = reinterpret_cast<PARAFORMAT *>(lParam);
      if (!pf) return 0;
      const UINT size = pf->cbSize;
      std::memset(pf, 0, sizeof(*pf));
      pf->cbSize = size;
      pf->dwMask = PFM_ALIGNMENT;
      // For a selection across several paragraphs this is the alignment of the first.
      pf->wAlignment = s->align[static_cast<size_t>(std::min<int>(ParaOf(s, SelStart(s)), static_cast<int>(s->align.size()) - 1))];
      return static_cast<LRESULT>(pf->dwMask);
    }
    case EM_SETBKGNDCOLOR: {
      const COLORREF old = s->sysBack ? GetSysColor(COLOR_WINDOW) : s->back;
      s->sysBack = wParam != 0;
      s->back = static_cast<COLORREF>(lParam);
      if (s->created) RedrawNow(hwnd);
      return static_cast<LRESULT>(old);
    }
    case EM_HIDESELECTION:
      s->hideSel = wParam != 0;
      if (s->created) RedrawNow(hwnd);
      return 0;
    case EM_SETOPTIONS: {
      DWORD style = Style(hwnd);
      // These options have the same values as the matching ES_ style bits, so they are kept in the
      // window style and not in RichState.
      const DWORD known = ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_WANTRETURN | ECO_SAVESEL;
      const DWORD opts = static_cast<DWORD>(lParam) & known;
      switch (wParam) {
        case ECOOP_SET: style = (style & ~known) | opts; break;
        case ECOOP_OR: style |= opts; break;
        // ~known keeps the style bits that aren't options, which a plain AND with opts would
        // clear.
        case ECOOP_AND: style &= ~known | opts; break;
        case ECOOP_XOR: style ^= opts; break;
        default: break;
      }
      // The system answers this with WM_STYLECHANGED, and there the text is laid out again for a
      // new wrapping mode.
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
      return static_cast<LRESULT>(style & known);
    }
    case EM_GETOPTIONS:
      return static_cast<LRESULT>(Style(hwnd) & (ECO_READONLY | ECO_NOHIDESEL | ECO_AUTOVSCROLL | ECO_AUTOHSCROLL |
                                                 ECO_WANTRETURN | ECO_SAVESEL));
    case EM_STREAMIN:
      return StreamIn(s, wParam, reinterpret_cast<EDITSTREAM *>(lParam));
    case EM_STREAMOUT:
      return StreamOut(s, wParam, reinterpret_cast<EDITSTREAM *>(lParam));
    case EM_GETFIRSTVISIBLELINE:
      return s->firstLine;
    case EM_POSFROMCHAR: {
      // The rich edit form: wParam points at the POINTL to fill, lParam is the character.
      const POINT p = PosOfChar(s, std::clamp(static_cast<int>(lParam), 0, Len(s)));
      if (wParam) *reinterpret_cast<POINT *>(wParam) = p;
      return 0;
    }
    case EM_CHARFROMPOS: {
      const auto *p = reinterpret_cast<const POINT *>(lParam);
      return p ? CharAtPoint(s, *p) : 0;
    }
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT *>(lParam) = FormatRect(s);
      return 0;
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
