// What the edit and the rich edit window classes share: the keys that move the caret and
// change the text, typed characters (a double-byte character arrives as two WM_CHAR and
// goes in as one), the scroll-bar codes, and EM_GETSEL's answer. Each class answers the
// questions of EditCommands on its own text (bytes for the edit, characters for the rich
// edit).
#pragma once

#include <algorithm>
#include <string>

#include "forms/StdWindowsInternal.h"
#include "platform/Caret.h"
#include "platform/ScrollBar.h"
#include "platform/WinTypes.h"

namespace forms::stdwin {

template <class S>
void ScrollLines(S *s, int lines);

class EditCommands {
 public:
  virtual ~EditCommands() = default;
  virtual bool MultiLine() = 0;
  virtual bool IsReadOnly() = 0;
  virtual int CaretPos() = 0;
  virtual int SelectionStart() = 0;
  virtual int SelectionEnd() = 0;
  virtual int TextLength() = 0;
  // Positions next to a position: a character, a word.
  virtual int Before(int pos) = 0;
  virtual int After(int pos) = 0;
  virtual int WordBefore(int pos) = 0;
  virtual int WordAfter(int pos) = 0;
  // The start and end of the caret's line.
  virtual int LineStartPos() = 0;
  virtual int LineEndPos() = 0;
  virtual int PageLines() = 0;
  virtual void Move(int to, bool extend) = 0;
  // Up or down by lines, keeping the column the caret came from.
  virtual void MoveLines(int lines, bool extend) = 0;
  // The view up or down by lines, the caret left where it is.
  virtual void ScrollView(int lines) = 0;
  // The column kept by vertical moves is forgotten.
  virtual void ForgetColumn() = 0;
  virtual void SelectEverything() = 0;
  virtual void CopySelection() = 0;
  virtual void CutSelection() = 0;
  virtual void PasteText() = 0;
  virtual void UndoLast() = 0;
  // The user deletes [from, to).
  virtual void DeleteRange(int from, int to, UINT message) = 0;
  // The user types text (GBK; "\r\n" is a line break).
  virtual void Type(const std::string &text) = 0;
};

// EditCommands of a control's state S, through the functions that the control's own file
// declares for it (found by argument-dependent lookup): Multi, ReadOnly, SelStart, SelEnd,
// Len, PrevPos, NextPos, PrevWord, NextWord, LineOf, VisibleLines, MoveCaret,
// VerticalMove, SetSel, Refresh, Copy, Cut, Paste, Undo, DeleteBetween and TypeIn; and its
// fields caret, desiredX and lines (with start and end).
template <class S>
class EditCommandsOf final : public EditCommands {
 public:
  explicit EditCommandsOf(S *s) : s_(s) {}
  bool MultiLine() override { return Multi(s_); }
  bool IsReadOnly() override { return ReadOnly(s_); }
  int CaretPos() override { return s_->caret; }
  int SelectionStart() override { return SelStart(s_); }
  int SelectionEnd() override { return SelEnd(s_); }
  int TextLength() override { return Len(s_); }
  int Before(int pos) override { return PrevPos(s_, pos); }
  int After(int pos) override { return NextPos(s_, pos); }
  int WordBefore(int pos) override { return PrevWord(s_, pos); }
  int WordAfter(int pos) override { return NextWord(s_, pos); }
  int LineStartPos() override { return s_->lines[static_cast<size_t>(LineOf(s_, s_->caret))].start; }
  int LineEndPos() override { return s_->lines[static_cast<size_t>(LineOf(s_, s_->caret))].end; }
  int PageLines() override { return VisibleLines(s_); }
  void Move(int to, bool extend) override { MoveCaret(s_, to, extend); }
  void MoveLines(int lines, bool extend) override { VerticalMove(s_, lines, extend); }
  void ScrollView(int lines) override { ScrollLines(s_, lines); }
  void ForgetColumn() override { s_->desiredX = -1; }
  void SelectEverything() override {
    SetSel(s_, 0, Len(s_));
    Refresh(s_);
  }
  void CopySelection() override { Copy(s_); }
  void CutSelection() override { Cut(s_); }
  void PasteText() override { Paste(s_); }
  void UndoLast() override { Undo(s_); }
  void DeleteRange(int from, int to, UINT message) override { DeleteBetween(s_, from, to, message); }
  void Type(const std::string &text) override { TypeIn(s_, text); }

 private:
  S *s_;
};

// WM_KEYDOWN: arrows (with Ctrl by words, with Shift extending), Home, End, Page Up/Down,
// Del (Shift+Del cuts), Ctrl+Ins copies, Shift+Ins pastes. True when the key was taken.
bool EditKeyDown(EditCommands &edit, WPARAM key);
// WM_CHAR: Ctrl+A/C/V/X/Z, Backspace, Enter and Tab (multi-line), printable characters.
// pendingLead keeps the lead byte of a double-byte character until its trail comes.
void EditChar(EditCommands &edit, unsigned char *pendingLead, WPARAM wParam);

// The offset after a horizontal scroll code (line 8 pixels, page the given width), or -1
// for a code that does not scroll sideways.
int HScrollOffset(int offset, int code, int pos, int page);
// How many lines a vertical scroll code moves (the thumb's place read from the window's
// bar when it has one, else pos).
int VScrollDelta(HWND hwnd, int code, int first, int page, int lines, int pos);
// EM_GETSEL: start and end through the pointers given, both in the result.
LRESULT AnswerGetSel(DWORD start, DWORD end, WPARAM wParam, LPARAM lParam);

// The scroll bars of a multi-line control (WS_VSCROLL: lines, WS_HSCROLL: pixels of the
// widest line, through the control's WidestLine and KeepsScrollBars) and the caret's place.
template <class S>
void UpdateScrollBars(S *s) {
  if (!Multi(s)) return;
  const DWORD style = Style(s->hwnd);
  const UINT flags = SIF_RANGE | SIF_PAGE | SIF_POS | (KeepsScrollBars(s) ? SIF_DISABLENOSCROLL : 0u);
  if (style & WS_VSCROLL) {
    SCROLLINFO si{sizeof(si), flags, 0, static_cast<int>(s->lines.size()) - 1, static_cast<UINT>(VisibleLines(s)),
                  s->firstLine, 0};
    SetScrollInfo(s->hwnd, SB_VERT, &si, TRUE);
  }
  if (style & WS_HSCROLL) {
    const RECT fr = FormatRect(s);
    SCROLLINFO si{sizeof(si), flags, 0, WidestLine(s), static_cast<UINT>(std::max(1, static_cast<int>(fr.right - fr.left))),
                  s->xOffset, 0};
    SetScrollInfo(s->hwnd, SB_HORZ, &si, TRUE);
  }
}

template <class S>
void PlaceCaret(S *s) {
  if (!s->focus) return;
  const POINT p = PosOfChar(s, s->caret);
  SetCaretPos(p.x, p.y);
}

// Scrolling and focus of both classes, through the control's ScrollNotice (EN_VSCROLL,
// EN_HSCROLL), MaxFirstLine, ShowEditCaret, FormatRect, UpdateScrollBars and PlaceCaret.
template <class S>
void ScrollLines(S *s, int lines) {
  const int first = std::clamp(s->firstLine + lines, 0, std::max(0, MaxFirstLine(s)));
  if (first == s->firstLine) return;
  s->firstLine = first;
  UpdateScrollBars(s);
  RedrawNow(s->hwnd);
  PlaceCaret(s);
  ScrollNotice(s, EN_VSCROLL);
}

template <class S>
void OnVScroll(S *s, int code, int pos) {
  ScrollLines(s, VScrollDelta(s->hwnd, code, s->firstLine, VisibleLines(s), static_cast<int>(s->lines.size()), pos));
}

template <class S>
void OnHScroll(S *s, int code, int pos) {
  const RECT fr = FormatRect(s);
  const int x = HScrollOffset(s->xOffset, code, pos, std::max(1, static_cast<int>(fr.right - fr.left)));
  if (x < 0) return;
  s->xOffset = x;
  UpdateScrollBars(s);
  RedrawNow(s->hwnd);
  PlaceCaret(s);
  ScrollNotice(s, EN_HSCROLL);
}

template <class S>
void Focus(S *s, bool on) {
  s->focus = on;
  s->pendingLead = 0;
  if (on) {
    ShowEditCaret(s);
  } else {
    DestroyCaret();
    if (s->selecting && GetCapture() == s->hwnd) ReleaseCapture();
    s->selecting = false;
  }
  RedrawNow(s->hwnd);
  NotifyParent(s->hwnd, on ? EN_SETFOCUS : EN_KILLFOCUS);
}

// The messages the edit and the rich edit answer alike, through the functions of the
// control's file for its state S (as for EditCommandsOf, and SetText, Layout,
// UpdateScrollBars, Paint, ScrollToCaret, PlaceCaret and the hooks of the
// templates above) and its fields created, modified, canUndo, firstLine, xOffset,
// selecting, pendingLead and hwnd. True when the message was one of them (*result is its answer).
template <class S>
bool SharedEditMessage(S *s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  *result = 0;
  switch (msg) {
    case WM_NCCREATE: {
      const auto *cs = reinterpret_cast<const CREATESTRUCT *>(lParam);
      if (!DefWindowProc(s->hwnd, msg, wParam, lParam)) return true;
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(s, cs->lpszName);
      *result = TRUE;
      return true;
    }
    case WM_CREATE:
      s->created = true;
      Layout(s);
      UpdateScrollBars(s);
      return true;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Focus(s, msg == WM_SETFOCUS);
      return true;
    case WM_SIZE:
      Layout(s);
      s->firstLine = std::min(s->firstLine, std::max(0, static_cast<int>(s->lines.size()) - 1));
      ScrollToCaret(s);
      InvalidateRect(s->hwnd, nullptr, FALSE);
      PlaceCaret(s);
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(FontOr(s->font));
      return true;
    // The mouse selects; the control's TakenByLink may keep a message for a link first.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (TakenByLink(s, msg, wParam, lParam, p)) return true;
      if (msg == WM_MOUSEMOVE) {
        const int at = s->selecting ? CharAtPoint(s, p) : s->caret;
        if (at != s->caret) MoveCaret(s, at, true);
      } else if (msg == WM_LBUTTONDOWN) {
        if (GetFocus() != s->hwnd) SetFocus(s->hwnd);
        s->desiredX = -1;
        MoveCaret(s, CharAtPoint(s, p), (wParam & MK_SHIFT) != 0);
        s->selecting = true;
        SetCapture(s->hwnd);
      } else {
        // A double click selects the word under the pointer; it stands for the second
        // press, which takes the focus as the first did (the keys may have moved it since).
        if (GetFocus() != s->hwnd) SetFocus(s->hwnd);
        const int at = CharAtPoint(s, p);
        int a = at, b = at;
        while (a > 0 && !BlankAt(s, PrevPos(s, a))) a = PrevPos(s, a);
        while (b < Len(s) && !BlankAt(s, b)) b = NextPos(s, b);
        SetSel(s, a, b);
        Refresh(s);
      }
      return true;
    }
    case WM_LBUTTONUP:
      if (s->selecting) {
        s->selecting = false;
        if (GetCapture() == s->hwnd) ReleaseCapture();
      }
      TakenByLink(s, msg, wParam, lParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return true;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != s->hwnd) s->selecting = false;
      return true;
    case WM_KEYDOWN: {
      EditCommandsOf<S> edit(s);
      if (!EditKeyDown(edit, wParam)) *result = DefWindowProc(s->hwnd, msg, wParam, lParam);
      return true;
    }
    case WM_CHAR: {
      EditCommandsOf<S> edit(s);
      EditChar(edit, &s->pendingLead, wParam);
      return true;
    }
    case WM_VSCROLL:
      if (!lParam) OnVScroll(s, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return true;
    case WM_HSCROLL:
      if (!lParam) OnHScroll(s, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return true;
    case WM_MOUSEWHEEL:
      if (!Multi(s)) return false;
      ScrollLines(s, -3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return true;
    case WM_CUT:
      Cut(s);
      return true;
    case WM_COPY:
      Copy(s);
      return true;
    case WM_PASTE:
      if (!ReadOnly(s)) Paste(s);
      return true;
    case WM_CLEAR:
      if (!ReadOnly(s)) DeleteBetween(s, SelStart(s), SelEnd(s), WM_CLEAR);
      return true;
    case WM_UNDO:
    case EM_UNDO:
      *result = Undo(s) ? TRUE : FALSE;
      return true;
    case EM_CANUNDO:
      *result = s->canUndo ? TRUE : FALSE;
      return true;
    case EM_EMPTYUNDOBUFFER:
      s->canUndo = false;
      return true;
    case EM_GETSEL:
      *result = AnswerGetSel(static_cast<DWORD>(SelStart(s)), static_cast<DWORD>(SelEnd(s)), wParam, lParam);
      return true;
    case EM_GETLINECOUNT:
      *result = static_cast<LRESULT>(s->lines.size());
      return true;
    case EM_LINEINDEX: {
      const int line = static_cast<int>(wParam) == -1 ? LineOf(s, s->caret) : static_cast<int>(wParam);
      *result = line < 0 || line >= static_cast<int>(s->lines.size()) ? -1 : s->lines[static_cast<size_t>(line)].start;
      return true;
    }
    case EM_SETREADONLY: {
      const DWORD style = Style(s->hwnd);
      SetWindowLongPtr(s->hwnd, GWL_STYLE,
                       static_cast<LONG_PTR>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      RedrawNow(s->hwnd);
      *result = TRUE;
      return true;
    }
    case EM_GETMODIFY:
      *result = s->modified ? TRUE : FALSE;
      return true;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return true;
    case EM_SCROLLCARET:
      ScrollToCaret(s);
      RedrawNow(s->hwnd);
      PlaceCaret(s);
      *result = TRUE;
      return true;
    case EM_LINESCROLL:
      if (!Multi(s)) return true;
      if (static_cast<int>(wParam)) OnHScroll(s, SB_THUMBPOSITION, s->xOffset + static_cast<int>(wParam) * 8);
      ScrollLines(s, static_cast<int>(lParam));
      *result = TRUE;
      return true;
    case EM_SCROLL: {
      if (!Multi(s)) return true;
      const int before = s->firstLine;
      OnVScroll(s, static_cast<int>(wParam), 0);
      *result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(s->firstLine - before), TRUE));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace forms::stdwin
