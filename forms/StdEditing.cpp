// Keys, typed characters and scrolling shared by the edit and the rich edit.
#include "forms/StdEditing.h"

#include <algorithm>

#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"

namespace forms::stdwin {

// Returns true when the key is used up, also when it changed nothing, and false when it is left to
// the caller: unknown keys, and the page keys in a single-line edit.
bool EditKeyDown(EditCommands &e, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool multi = e.MultiLine();
  // Runs before the switch, so keys that end up returning false reach it too; a run of Up, Down
  // and page keys does not.
  if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT) e.ForgetColumn();
  const bool selection = e.SelectionStart() != e.SelectionEnd();
  switch (key) {
    case VK_LEFT:
      // Without Shift an arrow collapses the selection to its edge and takes no further step, Ctrl
      // or not: with 3 to 7 selected, Left goes to 3 and Right to 7.
      if (!shift && selection)
        e.Move(e.SelectionStart(), false);
      else
        e.Move(ctrl ? e.WordBefore(e.CaretPos()) : e.Before(e.CaretPos()), shift);
      return true;
    case VK_RIGHT:
      if (!shift && selection)
        e.Move(e.SelectionEnd(), false);
      else
        e.Move(ctrl ? e.WordAfter(e.CaretPos()) : e.After(e.CaretPos()), shift);
      return true;
    case VK_HOME:
      e.Move((ctrl || !multi) ? 0 : e.LineStartPos(), shift);
      return true;
    case VK_END:
      e.Move((ctrl || !multi) ? e.TextLength() : e.LineEndPos(), shift);
      return true;
    case VK_UP:
    case VK_DOWN:
      // On a single line Up and Down step one character from the caret, and unlike Left and Right
      // they don't stop at a selection's edge first.
      if (multi)
        e.MoveLines(key == VK_UP ? -1 : 1, shift);
      else
        e.Move(key == VK_UP ? e.Before(e.CaretPos()) : e.After(e.CaretPos()), shift);
      return true;
    case VK_PRIOR:
    case VK_NEXT: {
      if (!multi) return false;
      // The view turns a whole page and the caret follows it, keeping its place in the
      // view; moving only the caret would turn the view just as far as the caret needs.
      const int lines = (key == VK_PRIOR ? -1 : 1) * e.PageLines();
      e.ScrollView(lines);
      e.MoveLines(lines, shift);
      return true;
    }
    case VK_DELETE:
      if (e.IsReadOnly()) return true;
      if (shift)
        e.CutSelection();
      else if (selection)
        e.DeleteRange(e.SelectionStart(), e.SelectionEnd(), WM_KEYDOWN);
      else if (e.CaretPos() < e.TextLength())
        e.DeleteRange(e.CaretPos(), e.After(e.CaretPos()), WM_KEYDOWN);
      return true;
    case VK_INSERT:
      if (ctrl) e.CopySelection();
      if (shift) e.PasteText();
      return true;
    default:
      return false;
  }
}

// Takes one byte per call, so a GBK character needs two: 0xD6 is kept in *pendingLead, then 0xD0
// makes both go to Type as one string. The caller must keep *pendingLead between calls; 0 means no
// byte is waiting.
void EditChar(EditCommands &e, unsigned char *pendingLead, WPARAM wParam) {
  const unsigned char c = static_cast<unsigned char>(wParam & 0xFF);
  if (*pendingLead) {
    const unsigned char lead = *pendingLead;
    *pendingLead = 0;
    // Tested before the switch because a trail byte can equal an ASCII letter. If c is no trail,
    // the waiting lead is dropped and c is handled as fresh input.
    if (platform::IsGbkTrailByte(c)) {
      // Read-only still consumes the pair, or the trail would go on as a character of its own.
      if (!e.IsReadOnly()) e.Type(std::string{static_cast<char>(lead), static_cast<char>(c)});
      return;
    }
  }
  if (platform::IsGbkLeadByte(c)) {
    *pendingLead = c;
    return;
  }
  switch (c) {
    case 1:  // Ctrl+A
      e.SelectEverything();
      return;
    case 3:  // Ctrl+C
      e.CopySelection();
      return;
    case 22:  // Ctrl+V
      e.PasteText();
      return;
    case 24:  // Ctrl+X
      e.CutSelection();
      return;
    case 26:  // Ctrl+Z
      if (!e.IsReadOnly()) e.UndoLast();
      return;
    case 8:  // Backspace
      if (e.IsReadOnly()) return;
      if (e.SelectionStart() != e.SelectionEnd())
        e.DeleteRange(e.SelectionStart(), e.SelectionEnd(), WM_CHAR);
      else if (e.CaretPos() > 0)
        e.DeleteRange(e.Before(e.CaretPos()), e.CaretPos(), WM_CHAR);
      return;
    case '\r':
      if (e.MultiLine() && !e.IsReadOnly()) e.Type("\r\n");
      return;
    case '\t':
      if (e.MultiLine() && !e.IsReadOnly()) e.Type("\t");
      return;
    default:
      if (c < 0x20 || c == 0x7F || e.IsReadOnly()) return;
      e.Type(std::string(1, static_cast<char>(c)));
      return;
  }
}

// Returns the new absolute offset, or -1 for codes that don't scroll, such as SB_ENDSCROLL.
// Clamping at 0 keeps the two apart: SB_LINELEFT at offset 5 gives 0, not -3. The right side is
// not limited here.
int HScrollOffset(int offset, int code, int pos, int page) {
  switch (code) {
    case SB_LINELEFT: return std::max(0, offset - 8);
    case SB_LINERIGHT: return offset + 8;
    case SB_PAGELEFT: return std::max(0, offset - page);
    case SB_PAGERIGHT: return offset + page;
    case SB_LEFT: return 0;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return std::max(0, pos);
    default: return -1;
  }
}

// Returns a relative line count, negative for up, not limited to the text: SB_PAGEUP with first 3
// and page 10 gives -10.
int VScrollDelta(HWND hwnd, int code, int first, int page, int lines, int pos) {
  switch (code) {
    case SB_LINEUP: return -1;
    case SB_LINEDOWN: return 1;
    case SB_PAGEUP: return -page;
    case SB_PAGEDOWN: return page;
    case SB_TOP: return -first;
    case SB_BOTTOM: return lines;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // The scroll message carries only 16 bits of position, so 70000 would arrive as 4464;
      // nTrackPos holds it whole. Without WS_VSCROLL, or if the query fails, pos is used as
      // passed.
      if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VSCROLL) && GetScrollInfo(hwnd, SB_VERT, &si)) pos = si.nTrackPos;
      return pos - first;
    }
    default: return 0;
  }
}

// Either pointer may be null. The pointers receive full 32-bit positions, while the packed result
// caps each at 65535, so 70000 doesn't wrap round to 4464.
LRESULT AnswerGetSel(DWORD a, DWORD b, WPARAM wParam, LPARAM lParam) {
  if (wParam) *reinterpret_cast<DWORD *>(wParam) = a;
  if (lParam) *reinterpret_cast<DWORD *>(lParam) = b;
  return static_cast<LRESULT>(
      MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
}

}  // namespace forms::stdwin
