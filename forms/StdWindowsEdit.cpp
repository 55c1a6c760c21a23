// "EDIT": single-line and multi-line edits of GBK text.
//
// The text lives in the control (WM_GETTEXT reads it); the caret and the selection are byte
// offsets that always stand on a character boundary, and the two bytes of a double-byte
// character (typed as two WM_CHAR) go in and out together. The limit (EM_LIMITTEXT) counts
// bytes and applies to typing, pasting, EM_REPLACESEL and WM_SETTEXT alike; what does not
// fit is cut at a character boundary (EN_MAXTEXT tells the parent). ES_NUMBER takes digits
// only, ES_PASSWORD shows the password character for each character, ES_READONLY refuses
// changes by the user. A multi-line edit breaks its lines at CR LF and, without
// ES_AUTOHSCROLL and WS_HSCROLL, wraps words at its width. Cut, copy and paste go through
// the clipboard of forms::SetStdClipboard.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/StdEditing.h"
#include "forms/StdWindows.h"
#include "forms/StdWindowsInternal.h"
#include "platform/Caret.h"
#include "platform/Gbk.h"
#include "platform/ScrollBar.h"

namespace forms::stdwin {

namespace {

constexpr size_t kDefaultLimit = 32767;
constexpr size_t kMaxLimit = 0x7FFFFFFE;
constexpr int kDefaultMargin = 2;

struct Line {
  int start = 0;  // first byte
  int end = 0;    // after the last byte shown (before the line break)
  int next = 0;   // first byte of the next line
};

struct EditState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  std::string text;
  int anchor = 0;  // the selection runs from anchor to caret
  int caret = 0;
  size_t limit = kDefaultLimit;
  char passwordChar = 0;
  bool focus = false;
  bool selecting = false;
  bool modified = false;
  bool created = false;
  unsigned char pendingLead = 0;  // the lead byte of a double-byte character being typed
  int xOffset = 0;                // pixels scrolled to the left
  int firstLine = 0;              // the top line shown (multi-line)
  int desiredX = -1;              // the column Up and Down keep to
  int leftMargin = kDefaultMargin;
  int rightMargin = kDefaultMargin;
  bool hasRect = false;           // EM_SETRECT gave the formatting rectangle
  RECT rect{};
  std::vector<Line> lines{Line{}};
  mutable int lineHeight = 0;  // of the font, measured on first use
  // One step of undo.
  bool canUndo = false;
  std::string undoText;
  int undoAnchor = 0, undoCaret = 0;

  void Attach(HWND h);
};

// ---- Style and text ----

DWORD StyleOf(const EditState *s) { return Style(s->hwnd); }
bool Multi(const EditState *s) { return (StyleOf(s) & ES_MULTILINE) != 0; }
bool ReadOnly(const EditState *s) { return (StyleOf(s) & ES_READONLY) != 0; }
bool Password(const EditState *s) { return !Multi(s) && s->passwordChar != 0; }
bool Wraps(const EditState *s) { return Multi(s) && !(StyleOf(s) & (ES_AUTOHSCROLL | WS_HSCROLL)); }
int Len(const EditState *s) { return static_cast<int>(s->text.size()); }
int SelStart(const EditState *s) { return std::min(s->anchor, s->caret); }
int SelEnd(const EditState *s) { return std::max(s->anchor, s->caret); }

int CharLen(const std::string &t, int i) {
  if (i + 1 < static_cast<int>(t.size()) && t[i] == '\r' && t[i + 1] == '\n') return 2;
  return static_cast<int>(platform::GbkCharLength(t, static_cast<size_t>(i)));
}

// The character boundary at or before i (never between CR and LF).
int Snap(const EditState *s, int i) {
  i = std::clamp(i, 0, Len(s));
  int p = 0;
  for (const Line &l : s->lines)
    if (l.start <= i) p = l.start;
  while (p < i) {
    const int n = CharLen(s->text, p);
    if (p + n > i) break;
    p += n;
  }
  return p;
}

int NextPos(const EditState *s, int i) { return i >= Len(s) ? Len(s) : i + CharLen(s->text, i); }

int PrevPos(const EditState *s, int i) {
  if (i <= 0) return 0;
  return Snap(s, i - 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int NextWord(const EditState *s, int i) {
  while (i < Len(s) && !IsBlank(s->text[i])) i = NextPos(s, i);
  while (i < Len(s) && IsBlank(s->text[i])) i = NextPos(s, i);
  return i;
}

int PrevWord(const EditState *s, int i) {
  i = PrevPos(s, i);
  while (i > 0 && IsBlank(s->text[i])) i = PrevPos(s, i);
  while (i > 0 && !IsBlank(s->text[PrevPos(s, i)])) i = PrevPos(s, i);
  return i;
}

// What is shown for text[from, to): the text, or one password character per character.
std::string Display(const EditState *s, int from, int to) {
  if (!Password(s)) return s->text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  std::string shown;
  for (int i = from; i < to; i += CharLen(s->text, i)) shown.push_back(s->passwordChar);
  return shown;
}

// ---- Measuring ----

// A device context with the edit's font, for measuring.
class MeasureDC {
 public:
  explicit MeasureDC(const EditState *s) : hwnd_(s->hwnd), dc_(GetDC(s->hwnd)) {
    if (dc_) old_ = SelectObject(dc_, FontOr(s->font));
  }
  ~MeasureDC() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  HDC dc() const { return dc_; }
  MeasureDC(const MeasureDC &) = delete;
  MeasureDC &operator=(const MeasureDC &) = delete;

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

int Width(HDC dc, const std::string &t) {
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, t.data(), static_cast<int>(t.size()), &sz);
  return sz.cx;
}

int LineHeight(const EditState *s) {
  if (s->lineHeight > 0) return s->lineHeight;
  MeasureDC m(s);
  TEXTMETRIC tm{};
  if (!m.dc() || !GetTextMetrics(m.dc(), &tm)) return 12;
  s->lineHeight = std::max(1, static_cast<int>(tm.tmHeight));
  return s->lineHeight;
}

// The formatting rectangle: the client area less the margins (a single line stands in the
// middle of it).
RECT FormatRect(const EditState *s) {
  if (s->hasRect) return s->rect;
  RECT c;
  GetClientRect(s->hwnd, &c);
  RECT r{c.left + s->leftMargin, c.top, c.right - s->rightMargin, c.bottom};
  const int h = LineHeight(s);
  if (Multi(s)) {
    r.top += 1;
  } else if (c.bottom - c.top > h) {
    r.top += (c.bottom - c.top - h) / 2;
    r.bottom = r.top + h;
  }
  if (r.right < r.left) r.right = r.left;
  return r;
}

int VisibleLines(const EditState *s) {
  const RECT r = FormatRect(s);
  return std::max(1, static_cast<int>((r.bottom - r.top) / LineHeight(s)));
}

// Breaks the text into lines: at CR LF (or a lone LF or CR), and when wrapping at the width,
// after a blank or beside a double-byte character, or inside a word too long for a line.
void Layout(EditState *s) {
  s->lines.clear();
  const int len = Len(s);
  if (!Multi(s)) {
    s->lines.push_back(Line{0, len, len});
    return;
  }
  const bool wrap = Wraps(s);
  const RECT fr = FormatRect(s);
  const int width = fr.right - fr.left;
  MeasureDC m(s);
  int p = 0;
  for (;;) {
    int e = p;
    while (e < len && s->text[e] != '\r' && s->text[e] != '\n') e += CharLen(s->text, e);
    int brk = 0;
    if (e < len) brk = (s->text[e] == '\r' && e + 1 < len && s->text[e + 1] == '\n') ? 2 : 1;
    int ls = p;
    while (wrap && width > 0 && m.dc() && ls < e) {
      int fit = 0;
      SIZE sz{0, 0};
      GetTextExtentExPoint(m.dc(), s->text.data() + ls, e - ls, width, &fit, nullptr, &sz);
      if (fit >= e - ls) break;
      int cut = ls + std::max(fit, CharLen(s->text, ls));
      // The last place to break at or before cut.
      int best = -1;
      for (int i = ls; i < cut; i += CharLen(s->text, i)) {
        const int n = i + CharLen(s->text, i);
        if (n > cut) break;
        const bool afterBlank = s->text[i] == ' ';
        const bool wide = CharLen(s->text, i) == 2 || (n < len && platform::IsGbkLeadByte(static_cast<unsigned char>(s->text[n])));
        if ((afterBlank || wide) && n > ls) best = n;
      }
      if (best > ls) cut = best;
      while (cut < e && s->text[cut] == ' ') ++cut;  // blanks at a wrap stay on the line
      s->lines.push_back(Line{ls, cut, cut});
      ls = cut;
    }
    s->lines.push_back(Line{ls, e, e + brk});
    if (!brk) break;
    p = e + brk;
  }
  if (s->lines.empty()) s->lines.push_back(Line{0, 0, 0});
}

// The line a position lies on (a position at a soft wrap starts the next line).
int LineOf(const EditState *s, int i) {
  for (int k = static_cast<int>(s->lines.size()) - 1; k >= 0; --k)
    if (s->lines[static_cast<size_t>(k)].start <= i) return k;
  return 0;
}

// The left edge of a line's text in client coordinates (alignment and scrolling applied).
int LineLeft(const EditState *s, const Line &l, HDC dc) {
  const RECT fr = FormatRect(s);
  int x = fr.left - s->xOffset;
  const DWORD align = StyleOf(s) & (ES_CENTER | ES_RIGHT);
  if (align) {
    const int w = Width(dc, Display(s, l.start, l.end));
    const int room = fr.right - fr.left;
    if (w < room) x = fr.left + (align == ES_CENTER ? (room - w) / 2 : room - w);
  }
  return x;
}

POINT PosOfChar(const EditState *s, int i) {
  MeasureDC m(s);
  const int line = LineOf(s, i);
  const Line &l = s->lines[static_cast<size_t>(line)];
  const RECT fr = FormatRect(s);
  const int x = LineLeft(s, l, m.dc()) + Width(m.dc(), Display(s, l.start, std::min(i, l.end)));
  const int y = fr.top + (line - s->firstLine) * LineHeight(s);
  return POINT{x, y};
}

int CharAtPoint(const EditState *s, POINT p) {
  MeasureDC m(s);
  const RECT fr = FormatRect(s);
  const int h = LineHeight(s);
  int line = s->firstLine + (p.y >= fr.top ? (p.y - fr.top) / h : -1);
  line = std::clamp(line, 0, static_cast<int>(s->lines.size()) - 1);
  const Line &l = s->lines[static_cast<size_t>(line)];
  const int left = LineLeft(s, l, m.dc());
  int best = l.start, at = l.start;
  int prevX = left;
  while (at < l.end) {
    const int n = at + CharLen(s->text, at);
    const int x = left + Width(m.dc(), Display(s, l.start, n));
    if (p.x < (prevX + x) / 2) break;
    best = n;
    prevX = x;
    at = n;
  }
  return best;
}

// ---- Scroll bars of a multi-line edit ----

int WidestLine(EditState *s) {
  MeasureDC m(s);
  int widest = 0;
  for (const Line &l : s->lines) widest = std::max(widest, Width(m.dc(), Display(s, l.start, l.end)));
  return widest;
}
bool KeepsScrollBars(const EditState *) { return true; }
bool BlankAt(const EditState *s, int i) { return IsBlank(s->text[static_cast<size_t>(i)]); }
bool TakenByLink(EditState *, UINT, WPARAM, LPARAM, POINT) { return false; }

// ---- Caret and scrolling ----

// Scrolls so that the caret is in view.
void ScrollToCaret(EditState *s) {
  const RECT fr = FormatRect(s);
  const int width = fr.right - fr.left;
  if (Multi(s)) {
    const int line = LineOf(s, s->caret);
    const int visible = VisibleLines(s);
    if (line < s->firstLine) s->firstLine = line;
    if (line >= s->firstLine + visible) s->firstLine = line - visible + 1;
  }
  if (!Wraps(s)) {
    MeasureDC m(s);
    const Line &l = s->lines[static_cast<size_t>(LineOf(s, s->caret))];
    const int x = Width(m.dc(), Display(s, l.start, s->caret));
    if (x < s->xOffset) s->xOffset = std::max(0, x - width / 4);
    if (x > s->xOffset + width - 1) s->xOffset = x - width + 1 + width / 4;
    // No blank room beyond the end of a single line.
    if (!Multi(s)) {
      const int total = Width(m.dc(), Display(s, 0, Len(s)));
      s->xOffset = std::clamp(s->xOffset, 0, std::max(0, total - width + 1));
    }
  } else {
    s->xOffset = 0;
  }
  UpdateScrollBars(s);
}

void Refresh(EditState *s) {
  ScrollToCaret(s);
  RedrawNow(s->hwnd);
  PlaceCaret(s);
}

void SetSel(EditState *s, int anchor, int caret) {
  s->anchor = Snap(s, anchor);
  s->caret = Snap(s, caret);
}

// ---- Changes ----

void SyncWindowText(EditState *s) {
  // The window layer keeps a copy too, for other threads' GetWindowText.
  DefWindowProc(s->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s->text.c_str()));
}

void Changed(EditState *s) {
  SyncWindowText(s);
  if (!s->created) return;
  NotifyParent(s->hwnd, EN_UPDATE);
  Refresh(s);
  NotifyParent(s->hwnd, EN_CHANGE);
}

void SaveUndo(EditState *s) {
  s->canUndo = true;
  s->undoText = s->text;
  s->undoAnchor = s->anchor;
  s->undoCaret = s->caret;
}

// Replaces the selection with ins: cut to the limit at a character boundary (and for a
// single line at its first line break); typed text of a single line without ES_AUTOHSCROLL
// must fit the width. False when nothing changed.
bool ReplaceSel(EditState *s, std::string ins, bool byUser, bool undoable) {
  if (!Multi(s)) {
    const size_t brk = ins.find_first_of("\r\n");
    if (brk != std::string::npos) ins.resize(brk);
  }
  const int a = SelStart(s), b = SelEnd(s);
  const size_t kept = s->text.size() - static_cast<size_t>(b - a);
  const size_t room = s->limit > kept ? s->limit - kept : 0;
  bool maxed = false;
  if (ins.size() > room) {
    ins.resize(platform::GbkSafeLength(ins, room));
    maxed = true;
  }
  if (byUser && !Multi(s) && !(StyleOf(s) & ES_AUTOHSCROLL) && !ins.empty()) {
    MeasureDC m(s);
    const RECT fr = FormatRect(s);
    std::string after = s->text;
    while (!ins.empty()) {
      after = s->text;
      after.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), ins);
      if (Width(m.dc(), Password(s) ? std::string(after.size(), s->passwordChar) : after) <= fr.right - fr.left) break;
      ins.resize(platform::GbkSafeLength(ins, ins.size() - 1));
      maxed = true;
    }
  }
  if (maxed) NotifyParent(s->hwnd, EN_MAXTEXT);
  if (a == b && ins.empty()) return false;
  if (undoable) SaveUndo(s);
  s->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), ins);
  s->anchor = s->caret = a + static_cast<int>(ins.size());
  if (byUser) s->modified = true;
  s->desiredX = -1;
  Layout(s);
  Changed(s);
  return true;
}

// Text as the user typed or pasted it, after the style's rules: digits only, case.
bool FilterInput(const EditState *s, std::string *t) {
  const DWORD style = StyleOf(s);
  if (style & ES_NUMBER) {
    for (char c : *t)
      if (c < '0' || c > '9') return false;
  }
  if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
    for (size_t i = 0; i < t->size(); i += platform::GbkCharLength(*t, i)) {
      char &c = (*t)[i];
      if (platform::GbkCharLength(*t, i) != 1) continue;
      if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return true;
}

void Insert(EditState *s, std::string t) {
  if (ReadOnly(s) || !FilterInput(s, &t)) return;
  ReplaceSel(s, std::move(t), true, true);
}

void DeleteSelection(EditState *s) {
  if (ReadOnly(s) || SelStart(s) == SelEnd(s)) return;
  ReplaceSel(s, std::string(), true, true);
}

void Copy(EditState *s) {
  StdClipboard *clip = GetStdClipboard();
  if (!clip || Password(s) || SelStart(s) == SelEnd(s)) return;
  clip->SetText(s->text.substr(static_cast<size_t>(SelStart(s)), static_cast<size_t>(SelEnd(s) - SelStart(s))));
}

void Cut(EditState *s) {
  if (ReadOnly(s) || Password(s)) return;
  Copy(s);
  DeleteSelection(s);
}

void Paste(EditState *s) {
  StdClipboard *clip = GetStdClipboard();
  std::string t;
  if (!clip || !clip->GetText(&t)) return;
  Insert(s, std::move(t));
}

bool Undo(EditState *s) {
  if (!s->canUndo) return false;
  std::string text = s->undoText;
  const int a = s->undoAnchor, c = s->undoCaret;
  SaveUndo(s);
  s->text = std::move(text);
  Layout(s);
  SetSel(s, a, c);
  s->modified = true;
  Changed(s);
  return true;
}

void SetText(EditState *s, const char *text);

}  // namespace

void EditState::Attach(HWND h) {
  hwnd = h;
  if (Style(h) & ES_PASSWORD) passwordChar = '*';
  // What the window layer holds already (a subclass may have kept WM_NCCREATE to itself).
  const LRESULT n = DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return;
  std::string t(static_cast<size_t>(n) + 1, '\0');
  t.resize(static_cast<size_t>(DefWindowProc(h, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()))));
  SetText(this, t.c_str());
}

namespace {

void SetText(EditState *s, const char *text) {
  std::string t = text ? text : "";
  if (t.size() > s->limit) t.resize(platform::GbkSafeLength(t, s->limit));
  s->text = std::move(t);
  s->anchor = s->caret = 0;
  s->xOffset = 0;
  s->firstLine = 0;
  s->modified = false;
  s->canUndo = false;
  Layout(s);
  Changed(s);
  if (!s->created) return;
  RedrawNow(s->hwnd);
}

// ---- Keys ----

void MoveCaret(EditState *s, int to, bool extend) {
  s->caret = Snap(s, to);
  if (!extend) s->anchor = s->caret;
  Refresh(s);
}

void VerticalMove(EditState *s, int lines, bool extend) {
  const int line = LineOf(s, s->caret);
  const POINT p = PosOfChar(s, s->caret);
  if (s->desiredX < 0) s->desiredX = p.x;
  const int target = std::clamp(line + lines, 0, static_cast<int>(s->lines.size()) - 1);
  const RECT fr = FormatRect(s);
  const int h = LineHeight(s);
  const int desired = s->desiredX;
  // The target line may lie outside the view: measure as if it were the top line.
  const int savedFirst = s->firstLine;
  s->firstLine = target;
  const int at = CharAtPoint(s, POINT{desired, fr.top + h / 2});
  s->firstLine = savedFirst;
  s->caret = at;
  if (!extend) s->anchor = at;
  Refresh(s);
  s->desiredX = desired;
}

// What the shared key handling does to the edit: deleting keeps the caret where the
// deleted part began; typing goes through the edit's filters.
void DeleteBetween(EditState *s, int from, int to, UINT) {
  if (from == s->caret) {
    s->anchor = to;
  } else if (to == s->caret) {
    s->anchor = from;
  } else {
    s->anchor = from;
    s->caret = to;
  }
  DeleteSelection(s);
}

void TypeIn(EditState *s, const std::string &text) { Insert(s, text); }

// ---- Painting ----

void Paint(EditState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  HBRUSH back = ControlColors(s->hwnd, dc, (ReadOnly(s) || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (back) FillRect(dc, &client, back);
  SelectObject(dc, FontOr(s->font));
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  const RECT fr = FormatRect(s);
  RECT clip = fr;
  if (!Multi(s)) clip = RECT{fr.left, client.top, fr.right, client.bottom};
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  const int h = LineHeight(s);
  const bool showSel = SelStart(s) != SelEnd(s) && (s->focus || (StyleOf(s) & ES_NOHIDESEL));
  const int last = std::min(static_cast<int>(s->lines.size()), s->firstLine + VisibleLines(s) + 1);
  for (int k = s->firstLine; k < last; ++k) {
    const Line &l = s->lines[static_cast<size_t>(k)];
    const int y = fr.top + (k - s->firstLine) * h;
    const int x = LineLeft(s, l, dc);
    const std::string shown = Display(s, l.start, l.end);
    if (!shown.empty()) TextOut(dc, x, y, shown.data(), static_cast<int>(shown.size()));
    if (!showSel) continue;
    const int a = std::max(SelStart(s), l.start), b = std::min(SelEnd(s), l.end);
    const bool breakSelected = SelEnd(s) > l.end && SelStart(s) <= l.end && l.next > l.end;
    if (a >= b && !breakSelected) continue;
    const int xa = x + Width(dc, Display(s, l.start, std::max(a, l.start)));
    const std::string part = a < b ? Display(s, a, b) : std::string();
    int xb = xa + Width(dc, part);
    if (breakSelected) xb += std::max(2, Width(dc, " ") / 2);  // a selected line break shows as a sliver
    RECT sel{xa, y, xb, y + h};
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    ExtTextOut(dc, xa, y, ETO_OPAQUE | ETO_CLIPPED, &sel, part.data(), static_cast<UINT>(part.size()), nullptr);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
  }
}

// ---- Scrolling by the bars and the wheel ----

// What the shared scrolling and focus need of the edit.
int MaxFirstLine(const EditState *s) { return static_cast<int>(s->lines.size()) - VisibleLines(s); }
void ScrollNotice(EditState *s, int code) { NotifyParent(s->hwnd, code); }
void ShowEditCaret(EditState *s) {
  CreateCaret(s->hwnd, nullptr, 1, LineHeight(s));
  PlaceCaret(s);
  ShowCaret(s->hwnd);
}

// ---- Messages that read lines ----

LRESULT LineLength(const EditState *s, WPARAM w) {
  const int index = static_cast<int>(w);
  if (index == -1) {
    const Line &a = s->lines[static_cast<size_t>(LineOf(s, SelStart(s)))];
    const Line &b = s->lines[static_cast<size_t>(LineOf(s, SelEnd(s)))];
    if (SelStart(s) == SelEnd(s)) return a.end - a.start;
    return (SelStart(s) - a.start) + std::max(0, b.end - SelEnd(s));
  }
  if (index < 0 || index > Len(s)) return 0;
  const Line &l = s->lines[static_cast<size_t>(LineOf(s, index))];
  return l.end - l.start;
}

LRESULT GetLine(const EditState *s, WPARAM w, LPARAM lParam) {
  char *buf = reinterpret_cast<char *>(lParam);
  if (!buf) return 0;
  WORD size;
  std::memcpy(&size, buf, sizeof(size));
  const int line = Multi(s) ? static_cast<int>(w) : 0;
  if (line < 0 || line >= static_cast<int>(s->lines.size())) return 0;
  const Line &l = s->lines[static_cast<size_t>(line)];
  const size_t n = platform::GbkSafeLength(std::string_view(s->text).substr(static_cast<size_t>(l.start), static_cast<size_t>(l.end - l.start)), size);
  std::memcpy(buf, s->text.data() + l.start, n);
  if (n < size) buf[n] = 0;
  return static_cast<LRESULT>(n);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState *s = StateFor<EditState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT shared = 0;
  if (SharedEditMessage(s, msg, wParam, lParam, &shared)) return shared;
  switch (msg) {
    case WM_STYLECHANGED:
      Layout(s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | kDlgcHasSetSel | DLGC_WANTARROWS;
      if (Multi(s)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      s->lineHeight = 0;
      Layout(s);
      if (s->focus) {
        CreateCaret(hwnd, nullptr, 1, LineHeight(s));
        ShowCaret(hwnd);
      }
      ScrollToCaret(s);
      if (LOWORD(lParam)) RedrawNow(hwnd);
      PlaceCaret(s);
      return 0;
    case WM_SETTEXT:
      SetText(s, reinterpret_cast<const char *>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      char *buf = reinterpret_cast<char *>(lParam);
      if (!buf || wParam == 0) return 0;
      return static_cast<LRESULT>(platform::CopyGbkField(buf, static_cast<size_t>(wParam), s->text));
    }
    case WM_GETTEXTLENGTH:
      return Len(s);
    case EM_SETSEL: {
      int a = static_cast<int>(static_cast<intptr_t>(wParam)), b = static_cast<int>(lParam);
      if (a == -1) {
        a = b = s->caret;
      } else {
        if (a < 0) a = 0;
        if (b < 0 || b > Len(s)) b = Len(s);
      }
      SetSel(s, a, b);
      s->desiredX = -1;
      if (!Multi(s)) ScrollToCaret(s);
      RedrawNow(hwnd);
      PlaceCaret(s);
      return 0;
    }
    case EM_REPLACESEL: {
      const char *t = reinterpret_cast<const char *>(lParam);
      ReplaceSel(s, t ? t : "", false, wParam != 0);
      return 0;
    }
    case EM_LIMITTEXT:
      s->limit = wParam == 0 ? kMaxLimit : std::min<size_t>(wParam, kMaxLimit);
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_LINELENGTH:
      return LineLength(s, wParam);
    case EM_LINEFROMCHAR:
      return LineOf(s, static_cast<int>(wParam) == -1 ? SelStart(s) : Snap(s, static_cast<int>(wParam)));
    case EM_GETLINE:
      return GetLine(s, wParam, lParam);
    case EM_SETPASSWORDCHAR: {
      if (Multi(s)) return 0;
      s->passwordChar = static_cast<char>(wParam & 0xFF);
      const DWORD style = Style(hwnd);
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      ScrollToCaret(s);
      RedrawNow(hwnd);
      PlaceCaret(s);
      return 0;
    }
    case EM_GETPASSWORDCHAR:
      return static_cast<unsigned char>(s->passwordChar);
    case EM_GETFIRSTVISIBLELINE:
      return Multi(s) ? s->firstLine : CharAtPoint(s, POINT{FormatRect(s).left, FormatRect(s).top});
    case EM_POSFROMCHAR: {
      const POINT p = PosOfChar(s, Snap(s, static_cast<int>(wParam)));
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    }
    case EM_CHARFROMPOS: {
      const int at = CharAtPoint(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(at), static_cast<WORD>(LineOf(s, at))));
    }
    case EM_SETMARGINS:
      if (wParam & EC_LEFTMARGIN) s->leftMargin = LOWORD(lParam) == 0xFFFF ? kDefaultMargin : LOWORD(lParam);
      if (wParam & EC_RIGHTMARGIN) s->rightMargin = HIWORD(lParam) == 0xFFFF ? kDefaultMargin : HIWORD(lParam);
      Layout(s);
      RedrawNow(hwnd);
      return 0;
    case EM_GETMARGINS:
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->leftMargin), static_cast<WORD>(s->rightMargin)));
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT *>(lParam) = FormatRect(s);
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      s->hasRect = lParam != 0;
      if (lParam) s->rect = *reinterpret_cast<const RECT *>(lParam);
      Layout(s);
      if (msg == EM_SETRECT) RedrawNow(hwnd);
      return 0;
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
