// The clipboard: OpenClipboard, EmptyClipboard, SetClipboardData/GetClipboardData of
// global memory blocks (GlobalMemory.h), IsClipboardFormatAvailable, CloseClipboard.
//
// One clipboard for the process. A thread opens it (another thread's OpenClipboard fails
// until it is closed), EmptyClipboard makes the opening window its owner (which gets
// WM_DESTROYCLIPBOARD when the clipboard is emptied again), SetClipboardData hands a block
// over to the clipboard (the program must not free it), GetClipboardData lends the stored
// block (the program must not free it either). CF_TEXT is GBK text ending with a NUL.
//
// A screen backend that shares the clipboard with other programs installs a
// ClipboardShare: the program's CF_TEXT goes out through it when the clipboard is closed
// after a change, and when another program owns the clipboard, reading CF_TEXT asks it.
#pragma once

#include <string>

#include "platform/GlobalMemory.h"
#include "platform/WinTypes.h"

#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_METAFILEPICT 3u
#define CF_OEMTEXT 7u
#define CF_PALETTE 9u
#define CF_UNICODETEXT 13u
#define CF_ENHMETAFILE 14u

#define WM_DESTROYCLIPBOARD 0x0307u

#define ERROR_CLIPBOARD_NOT_OPEN 1418u

// FALSE (ERROR_ACCESS_DENIED) while another thread has the clipboard open. The calling
// thread may open it again; the window given becomes the one EmptyClipboard makes owner.
BOOL OpenClipboard(HWND newOwner);
// FALSE (ERROR_CLIPBOARD_NOT_OPEN) when the calling thread has not opened it.
BOOL CloseClipboard();
// Frees every block held and makes the opening window (possibly none) the owner.
BOOL EmptyClipboard();
// Stores a global memory block under the format (replacing and freeing the one stored
// before); returns the block, or null (clipboard not open, a handle that is not a live
// global block, or a format whose data is a drawing object, which is not kept).
HANDLE SetClipboardData(UINT format, HANDLE memory);
// The block stored under the format, or null. Needs the clipboard open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The window that owns the clipboard's data, or null (none, or another program).
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

namespace platform {

// The bridge between this clipboard and the clipboard that other programs see (installed
// by a screen backend; the X11 screen implements it). Its functions are called without
// any lock of the clipboard held, on the thread that uses the clipboard.
class ClipboardShare {
 public:
  virtual ~ClipboardShare() = default;
  // The program put CF_TEXT on the clipboard (called from CloseClipboard after the
  // change): GBK, without the NUL. The share takes the system clipboard and gives this
  // text to programs that paste.
  virtual void ProgramSetText(const std::string &gbkText) = 0;
  // The program emptied the clipboard and put no text on it.
  virtual void ProgramCleared() {}
  // Another program owns the clipboard and the program reads CF_TEXT: the text it offers,
  // in GBK. False when it offers no text or does not answer in time.
  virtual bool ReadOtherText(std::string *gbkText) = 0;
};

// Installs the share (not owned; null removes it). While a share is installed and the
// program has not put anything on the clipboard itself, the clipboard belongs to the
// other programs: CF_TEXT is read through the share.
void SetClipboardShare(ClipboardShare *share);
// The share calls this when another program took the system clipboard: the program's
// data is freed (its owner gets WM_DESTROYCLIPBOARD) and CF_TEXT is read through the share
// from then on.
void ClipboardOwnedElsewhere();

}  // namespace platform
