// What the text views (F10 text, news, notes, information mine) share of their text pane:
// links, copy, save as, print and the double press that goes back to a list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TRichEdit;
class TComponent;
class TFont;
class TMenuItem;
class TMultiViewChild;
class TObject;
class TPopupMenu;
class TWinControl;
class TXPRichEdit;
struct TMessage;

// The read-only text of a text view: "RichEdit1", no border, a vertical scroll bar, the
// selection kept while unfocused; a child of `parent`, owned by it.
TXPRichEdit *MakeTextPane(TWinControl *parent);
// An item of a context menu.
TMenuItem *AddMenuItem(TPopupMenu *menu, const char *name, const char *caption, std::function<void(TObject *)> click);

// The name a text is saved under: ".txt" appended when the last path component (after the
// last backslash or slash) has no ".".
std::string TextSaveName(const std::string &chosen);

// Writes the lines, each whole and followed by "\r\n", into the file (TextSaveName of the
// chosen name), replacing it whole. A file that cannot be written is reported in a message
// box titled "错误" (error icon, topmost) that names it; false then.
bool SaveTextLines(HWND owner, const std::string &chosen, const std::vector<std::string> &lines);

// Prints the lines on the program's printer (its target as chosen): "宋体" 9 points,
// black, from (200, 200) printer pixels. A line of width w takes (w div (page width - 200)
// + 1.2) text heights; a line that does not fit above the bottom margin starts a new page,
// and a line taller than a whole page is printed on a page of its own rather than retried
// forever. With onePage the printing stops where a second page would begin (a list prints
// one page). The pages printed, or 0 when the document could not be made.
int PrintTextLines(const std::string &title, const std::vector<std::string> &lines, bool onePage = false);

// Opens a link of a server text in the browser, given as one argument; false when it could
// not. platform::OpenUrlInBrowser unless the program or a test replaces it.
using LinkOpener = std::function<bool(const std::string &url)>;
void SetLinkOpener(LinkOpener opener);
// The web address a link of a text is opened at: an http or https link as it is, a "www."
// link with "http://" in front; empty for anything else (local files, programs, other
// schemes). The address goes to the browser as one argument.
std::string WebLinkAddress(const std::string &link);
// Opens a link clicked in a text view or given by a message window (the one routine for
// every link of the program's texts): a link of more than 511 characters gets
// "链接地址太长。  ", one without a web address (WebLinkAddress) or that the opener cannot
// open "无法启动浏览器。  " (both titled "错误", topmost). True when it was opened.
bool OpenTextLink(HWND owner, const std::string &link, int linkLength);
// A WM_NOTIFY of a view: true when it is the link notice of `edit` (a left press on a link
// opens it through OpenTextLink); false for every other message, which the caller passes on.
bool HandleTextLinkNotice(TMessage &message, TRichEdit *edit, HWND owner);
// Turns on link detection and link notices in the text.
void EnableTextLinks(TRichEdit *edit);

// The text's lines (its paragraphs) as they are saved and printed.
std::vector<std::string> TextPaneLines(TRichEdit *edit);
// Copy: the selection, or without one the whole text (selected, copied and deselected).
// With black the font colour is black while copying and put back afterwards.
void CopyTextPane(TRichEdit *edit, bool black);
// Save as: the save dialog (replacement confirmed, the folder must exist), then
// SaveTextLines of the text's lines.
void SaveTextPaneAs(TComponent *owner, TRichEdit *edit);

// The height of a text in a font, measured on a bitmap of its own (a list's canvas has no
// device before its window exists).
int FontTextHeight(TFont *font, const char *text);

// A press of any mouse button on a pane of a text view (its text or its list): the view
// becomes active and the pane takes the keys, so that after its context menu, and after the
// dialog an item opens, the keys are the view's and not those of the window that had them.
void PressTakesKeys(TMultiViewChild *view, TWinControl *pane);

// A left press in a text: true when it comes within 300 ms of the press remembered in
// `lastPress` (0 for none), which is then cleared; otherwise the press is remembered.
bool SecondPressGoesBack(DWORD &lastPress);
