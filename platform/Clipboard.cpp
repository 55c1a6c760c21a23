// The process's clipboard and its bridge to other programs' clipboard (ClipboardShare).
#include "platform/Clipboard.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace {

struct State {
  std::mutex lock;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;       // the program's own blocks
  std::map<UINT, HGLOBAL> otherData;  // blocks made of another program's data, freed at close
  bool changed = false;               // emptied or set since it was opened
  bool elsewhere = false;             // another program owns the clipboard
  bool elsewherePending = false;      // another program took it while it was open here
  platform::ClipboardShare *share = nullptr;
};

State &S() {
  static State *s = new State;
  return *s;
}

bool OpenHereLocked() { return S().openThread != 0 && S().openThread == GetCurrentThreadId(); }

void FreeAll(std::map<UINT, HGLOBAL> *blocks) {
  for (auto &entry : *blocks) GlobalFree(entry.second);
  blocks->clear();
}

// Drops the program's data because another program owns the clipboard now; the owner that
// must hear it is returned (lock held).
HWND GiveAwayLocked() {
  State &s = S();
  HWND previous = s.owner;
  FreeAll(&s.data);
  FreeAll(&s.otherData);
  s.owner = nullptr;
  s.elsewhere = true;
  s.elsewherePending = false;
  return previous;
}

void TellDestroyed(HWND owner) {
  if (owner && IsWindow(owner)) SendMessage(owner, WM_DESTROYCLIPBOARD, 0, 0);
}

// Formats whose data is a drawing object rather than a memory block.
bool IsObjectFormat(UINT format) {
  return format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE || format == 0x82u ||
         format == 0x8Eu;
}

bool IsLiveBlock(HGLOBAL memory) {
  if (!GlobalLock(memory)) return false;
  GlobalUnlock(memory);
  return true;
}

// The text of a CF_TEXT block: its bytes up to the first NUL.
std::string BlockText(HGLOBAL memory) {
  std::string text;
  const SIZE_T size = GlobalSize(memory);
  if (const char *p = static_cast<const char *>(GlobalLock(memory))) {
    text.assign(p, strnlen(p, size));
    GlobalUnlock(memory);
  }
  return text;
}

HGLOBAL TextBlock(const std::string &text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return nullptr;
  if (char *p = static_cast<char *>(GlobalLock(block))) {
    std::memcpy(p, text.data(), text.size());
    GlobalUnlock(block);
  }
  return block;
}

// Another program's text through the share (no lock held); false when there is none.
bool OtherText(std::string *text) {
  platform::ClipboardShare *share;
  {
    std::lock_guard<std::mutex> lk(S().lock);
    if (!S().elsewhere || !S().share) return false;
    share = S().share;
  }
  return share->ReadOtherText(text);
}

}  // namespace

BOOL OpenClipboard(HWND newOwner) {
  if (newOwner && !IsWindow(newOwner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lk(S().lock);
  State &s = S();
  if (s.openThread != 0 && s.openThread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  s.openThread = GetCurrentThreadId();
  s.openWindow = newOwner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::string text;
  bool hasText = false, tell = false;
  HWND gaveAway = nullptr;
  platform::ClipboardShare *share = nullptr;
  {
    std::lock_guard<std::mutex> lk(S().lock);
    State &s = S();
    if (!OpenHereLocked()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    s.openThread = 0;
    s.openWindow = nullptr;
    FreeAll(&s.otherData);
    if (s.changed) {
      s.changed = false;
      auto it = s.data.find(CF_TEXT);
      hasText = it != s.data.end();
      if (hasText) text = BlockText(it->second);
      share = s.share;
      tell = share != nullptr;
    }
    if (s.elsewherePending) {
      gaveAway = GiveAwayLocked();
      tell = false;  // what the program set is gone already
    }
  }
  if (tell) {
    if (hasText)
      share->ProgramSetText(text);
    else
      share->ProgramCleared();
  }
  TellDestroyed(gaveAway);
  return TRUE;
}

BOOL EmptyClipboard() {
  HWND previous;
  {
    std::lock_guard<std::mutex> lk(S().lock);
    State &s = S();
    if (!OpenHereLocked()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    previous = s.owner;
    FreeAll(&s.data);
    FreeAll(&s.otherData);
    s.owner = s.openWindow;
    s.elsewhere = false;
    s.elsewherePending = false;
    s.changed = true;
  }
  TellDestroyed(previous);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  if (format == 0 || IsObjectFormat(format) || !memory || !IsLiveBlock(memory)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lk(S().lock);
  State &s = S();
  if (!OpenHereLocked()) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (s.elsewhere) {
    // The program's own data replaces what another program offered.
    FreeAll(&s.otherData);
    s.elsewhere = false;
    if (!s.owner) s.owner = s.openWindow;
  }
  HGLOBAL &slot = s.data[format];
  if (slot && slot != memory) GlobalFree(slot);
  slot = memory;
  s.changed = true;
  s.elsewherePending = false;  // set after the other program took it: this is newer
  return memory;
}

HANDLE GetClipboardData(UINT format) {
  {
    std::lock_guard<std::mutex> lk(S().lock);
    State &s = S();
    if (!OpenHereLocked()) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return nullptr;
    }
    auto it = s.data.find(format);
    if (it != s.data.end()) return it->second;
    it = s.otherData.find(format);
    if (it != s.otherData.end()) return it->second;
    if (format != CF_TEXT || !s.elsewhere || !s.share) return nullptr;
  }
  std::string text;
  if (!OtherText(&text)) return nullptr;
  std::lock_guard<std::mutex> lk(S().lock);
  State &s = S();
  if (!OpenHereLocked() || !s.elsewhere) return nullptr;
  HGLOBAL &slot = s.otherData[CF_TEXT];
  if (!slot) slot = TextBlock(text);
  return slot;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  {
    std::lock_guard<std::mutex> lk(S().lock);
    State &s = S();
    if (s.data.count(format) || s.otherData.count(format)) return TRUE;
    if (format != CF_TEXT || !s.elsewhere || !s.share) return FALSE;
  }
  std::string text;
  return OtherText(&text) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  HWND owner;
  {
    std::lock_guard<std::mutex> lk(S().lock);
    owner = S().elsewhere ? nullptr : S().owner;
  }
  return owner && IsWindow(owner) ? owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  std::lock_guard<std::mutex> lk(S().lock);
  return S().openWindow;
}

namespace platform {

void SetClipboardShare(ClipboardShare *share) {
  std::lock_guard<std::mutex> lk(S().lock);
  State &s = S();
  s.share = share;
  FreeAll(&s.otherData);
  s.elsewhere = share != nullptr && s.data.empty();
}

void ClipboardOwnedElsewhere() {
  HWND previous;
  {
    std::lock_guard<std::mutex> lk(S().lock);
    State &s = S();
    if (s.openThread != 0) {
      // Blocks may be in use by the thread that has it open: they go when it closes.
      s.elsewherePending = true;
      return;
    }
    previous = GiveAwayLocked();
  }
  TellDestroyed(previous);
}

}  // namespace platform
