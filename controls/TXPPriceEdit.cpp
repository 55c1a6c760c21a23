// TXPPriceEdit.
#include "controls/TXPPriceEdit.h"

#include "forms/StdWindows.h"

bool TXPPriceEdit::AcceptsChar(const std::string &text, unsigned char c) {
  if ((c >= '0' && c <= '9') || c == 8) return true;
  if (c == '.') return text.find('.') == std::string::npos;
  if (c == '-') return text.empty();
  return false;
}

bool TXPPriceEdit::AcceptsPaste(const std::string &text, const std::string &pasted) {
  std::string now = text;
  for (unsigned char c : pasted) {
    if (c == 8 || !AcceptsChar(now, c)) return false;
    now.push_back(static_cast<char>(c));
  }
  return true;
}

void TXPPriceEdit::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_CHAR:
      // The edit's own commands are no characters of the text: Ctrl+A, Ctrl+C, Ctrl+X and
      // Ctrl+Z work as in any edit; Ctrl+V pastes through the paste check below.
      if (m.WParam == 1 || m.WParam == 3 || m.WParam == 24 || m.WParam == 26) break;
      if (m.WParam == 22) {
        Perform(WM_PASTE);
        m.Result = 0;
        return;
      }
      if (!AcceptsChar(Text(), static_cast<unsigned char>(m.WParam))) {
        m.Result = 0;
        return;
      }
      break;
    case WM_KEYDOWN:
      // Shift+Insert pastes inside the edit without WM_PASTE: it goes through the check.
      if (m.WParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
        Perform(WM_PASTE);
        m.Result = 0;
        return;
      }
      break;
    case WM_PASTE: {
      std::string pasted;
      forms::StdClipboard *clipboard = forms::GetStdClipboard();
      if (!clipboard || !clipboard->GetText(&pasted) || !AcceptsPaste(Text(), pasted)) {
        m.Result = 0;
        return;
      }
      break;
    }
    default:
      break;
  }
  TFlatFramed<TEdit>::WndProc(m);
}

namespace Xppriceedit {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPPriceEdit>()); }
}  // namespace Xppriceedit
