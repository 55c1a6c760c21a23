/*
 * Gives the text views their shared parts: making a read-only rich edit and its menu items,
 * copying, saving and printing its text, and opening its links. Saving and printing work on plain
 * lines, which TextPaneLines takes from the edit. A link press goes from HandleTextLinkNotice
 * through OpenTextLink and WebLinkAddress to the browser, or to the opener set with SetLinkOpener,
 * which is shared by all panes. EnableTextLinks must have been called for a pane before its link
 * notices arrive.
 */
#include "quoteviews/TextPane.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/TXPRichEdit.h"
#include "elib/EUtil.h"
#include "elib/FileReplace.h"
#include "forms/Dialogs.h"
#include "forms/Menus.h"
#include "forms/TBitmap.h"
#include "forms/TPrinter.h"
#include "forms/TRichEdit.h"
#include "pages/TMultiViewChild.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/RichEdit.h"
#include "platform/Window.h"

namespace {

constexpr int kMaxLinkLength = 511;
constexpr uint32_t kDoublePressMs = 300;

// The local static is built on first use, so the opener can be set or read at any point of
// start-up.
LinkOpener &Opener() {
  static LinkOpener opener;
  return opener;
}

bool StartsWithNoCase(const std::string &text, const char *prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

TXPRichEdit *MakeTextPane(TWinControl *parent) {
  auto *edit = new TXPRichEdit(parent);
  edit->SetName("RichEdit1");
  edit->SetParent(parent);
  edit->SetBorderStyle(ebsNone);
  edit->SetReadOnly(true);
  edit->SetScrollBars(ssVertical);
  edit->SetHideSelection(false);
  return edit;
}

TMenuItem *AddMenuItem(TPopupMenu *menu, const char *name, const char *caption, std::function<void(TObject *)> click) {
  auto *item = new TMenuItem(menu);
  if (name != nullptr) item->SetName(name);
  item->Caption = caption;
  item->OnClick = std::move(click);
  menu->Items()->Add(item);
  return item;
}

// Looks for a dot only after the last slash, so a dot in a folder name does not count:
// "C:\a.b\note" becomes "C:\a.b\note.txt", while "note.log" stays as it is.
std::string TextSaveName(const std::string &chosen) {
  const size_t slash = chosen.find_last_of("\\/");
  const size_t dot = chosen.find('.', slash == std::string::npos ? 0 : slash + 1);
  return dot == std::string::npos ? chosen + ".txt" : chosen;
}

bool SaveTextLines(HWND owner, const std::string &chosen, const std::vector<std::string> &lines) {
  const std::string name = TextSaveName(chosen);
  std::string data;
  for (const std::string &line : lines) {
    data += line;
    data += "\r\n";
  }
  if (ReplaceFileWith(name.c_str(), data.data(), data.size())) return true;
  const std::string text = "无法保存文件 " + name + "。  ";
  MessageBox(owner, text.c_str(), "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  return false;
}

// Returns the number of pages, or 0 when the job cannot be started or ended. With onePage,
// printing stops at the first line that no longer fits.
int PrintTextLines(const std::string &title, const std::vector<std::string> &lines, bool onePage) {
  TPrinter *printer = Printer();
  printer->SetTitle(title);
  TCanvas *canvas = printer->Canvas();
  canvas->Font()->SetName("宋体");
  canvas->Font()->SetSize(9);
  canvas->Font()->SetColor(clBlack);
  if (!printer->BeginDoc()) return 0;
  constexpr int kMargin = 200;
  // At least 1, because the width is a divisor below.
  const int usableWidth = std::max(1, printer->PageWidth() - kMargin);
  const int bottom = printer->PageHeight() - kMargin;
  int y = kMargin;
  for (const std::string &line : lines) {
    const int wraps = canvas->TextWidth(line) / usableWidth;
    // Estimates the height from the unwrapped width: 2500 on a usable 1000 gives 2 wraps, so 3.2
    // text heights, where the 0.2 is spacing. An empty line is measured as a space and so still
    // takes up room.
    const int advance = static_cast<int>((wraps + 1.2) * canvas->TextHeight(line.empty() ? " " : line));
    // The test on y keeps a line taller than the page from leaving an empty first page, or from
    // printing nothing with onePage.
    if (y + advance > bottom && y > kMargin) {
      if (onePage) break;
      printer->NewPage();
      y = kMargin;
    }
    RECT box{kMargin, y, kMargin + usableWidth, y + advance};
    // DT_NOPREFIX prints "&" as it stands instead of underlining the next character.
    DrawText(canvas->Handle(), line.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
    y += advance;
  }
  // Read while the job is still open, before EndDoc finishes it.
  const int pages = printer->PageNumber();
  return printer->EndDoc() ? pages : 0;
}

void SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }

// Any other scheme, such as "file:", gives an empty address, which OpenTextLink does not open and
// reports as a failure.
std::string WebLinkAddress(const std::string &link) {
  std::string address;
  if (StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://")) {
    address = link;
  } else if (StartsWithNoCase(link, "www.")) {
    // The text shows "www." as a link; the browser is given it as a web address.
    address = "http://" + link;
  }
  return address;
}

bool OpenTextLink(HWND owner, const std::string &link, int linkLength) {
  // The length comes separately because HandleTextLinkNotice leaves the text empty for an overlong
  // link: one of 600 characters arrives as "" with 600 and is still reported as too long.
  if (linkLength > kMaxLinkLength || link.size() > static_cast<size_t>(kMaxLinkLength)) {
    MessageBox(owner, "链接地址太长。  ", "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return false;
  }
  bool opened = false;
  const std::string address = WebLinkAddress(link);
  if (!address.empty()) opened = Opener() ? Opener()(address) : platform::OpenUrlInBrowser(address);
  if (!opened) MessageBox(owner, "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  return opened;
}

// Returns true for every link notice of this edit, though only a left press opens the link.
// Checking HandleAllocated first avoids creating a window just to compare handles.
bool HandleTextLinkNotice(TMessage &message, TRichEdit *edit, HWND owner) {
  if (message.Msg != WM_NOTIFY || edit == nullptr || !edit->HandleAllocated()) return false;
  const auto *header = reinterpret_cast<const NMHDR *>(message.LParam);
  if (header == nullptr || header->code != EN_LINK || header->hwndFrom != edit->Handle()) return false;
  const auto *link = reinterpret_cast<const ENLINK *>(message.LParam);
  if (link->msg == WM_LBUTTONDOWN) {
    const int length = link->chrg.cpMax - link->chrg.cpMin;
    std::string text;
    if (length <= kMaxLinkLength) text = edit->TextRange(link->chrg.cpMin, link->chrg.cpMax);
    OpenTextLink(owner, text, length);
  }
  // Zero lets the rich edit go on with its own handling of the mouse message.
  message.Result = 0;
  return true;
}

void EnableTextLinks(TRichEdit *edit) {
  SendMessage(edit->Handle(), EM_AUTOURLDETECT, TRUE, 0);
  // The current mask is read first so that the other notifications already switched on are kept.
  const LRESULT mask = SendMessage(edit->Handle(), EM_GETEVENTMASK, 0, 0);
  SendMessage(edit->Handle(), EM_SETEVENTMASK, 0, mask | ENM_LINK);
}

std::vector<std::string> TextPaneLines(TRichEdit *edit) {
  std::vector<std::string> lines;
  TStrings *source = edit->Lines();
  for (int i = 0; i < source->Count(); ++i) lines.push_back(source->Strings(i));
  return lines;
}

// With black set, the font is black only during the copy, so the rich text on the clipboard does
// not carry the pane's screen colour. Without a selection the whole text is selected, copied and
// deselected again.
void CopyTextPane(TRichEdit *edit, bool black) {
  const TColor colour = edit->Font()->Color();
  if (black) edit->Font()->SetColor(clBlack);
  if (edit->SelLength() > 0) {
    edit->CopyToClipboard();
  } else {
    edit->SelectAll();
    edit->CopyToClipboard();
    edit->SetSelLength(0);
  }
  if (black) edit->Font()->SetColor(colour);
}

void SaveTextPaneAs(TComponent *owner, TRichEdit *edit) {
  TSaveDialog dialog(owner);
  // ofNoChangeDir keeps the dialog from changing the process's current directory, which relative
  // paths depend on.
  dialog.SetOptions(dialog.Options() | ofOverwritePrompt | ofNoChangeDir | ofPathMustExist);
  if (!dialog.Execute()) return;
  HWND window = nullptr;
  if (auto *control = dynamic_cast<TWinControl *>(owner)) window = control->Handle();
  SaveTextLines(window, dialog.FileName(), TextPaneLines(edit));
}

void PressTakesKeys(TMultiViewChild *view, TWinControl *pane) {
  // MakeActive may destroy the pane, so the guard is set up before it and asked before the pane is
  // touched again.
  TAliveGuard alive(pane);
  view->MakeActive();
  if (!alive.Alive() || !pane->Visible() || !pane->HandleAllocated() || !pane->CanFocus()) return;
  if (GetFocus() != pane->Handle()) pane->SetFocus();
}

// A lastPress of 0 means no press is waiting. Presses at 1000 and 1200 ms count as a pair and
// reset it, so a third at 1400 starts a new pair.
bool SecondPressGoesBack(DWORD &lastPress) {
  const DWORD now = GetTickCount();
  if (lastPress != 0 && !TickTimedOut(lastPress, now, kDoublePressMs)) {
    lastPress = 0;
    return true;
  }
  // A tick count of exactly 0 is stored as 1, so it is not mistaken for no press.
  lastPress = now == 0 ? 1 : now;
  return false;
}

// Measures on a small off-screen bitmap, so no window handle is needed; the 8 by 8 size does not
// affect the result.
int FontTextHeight(TFont *font, const char *text) {
  TBitmap bitmap;
  bitmap.SetSize(8, 8);
  bitmap.Canvas()->Font()->Assign(font);
  return bitmap.Canvas()->TextHeight(text);
}
