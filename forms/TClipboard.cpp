// TClipboard and the standard edits' adapter.
#include "forms/TClipboard.h"

#include <cstring>

#include "platform/Clipboard.h"
#include "platform/GlobalMemory.h"

// Moves text between strings and the platform clipboard, for the program and, through an adapter,
// for the standard edits. Reading, writing and clearing each bracket themselves with Open and
// Close, whose count lets only the outermost pair reach the system. The emptied_ flag lasts for
// that pair, so a later write does not wipe an earlier one.
bool TClipboard::Open() {
  if (openCount_ == 0) {
    if (!OpenClipboard(nullptr)) return false;
    opened_ = true;
    emptied_ = false;
  }
  ++openCount_;
  return true;
}

void TClipboard::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ == 0 && opened_) {
    CloseClipboard();
    opened_ = false;
  }
}

void TClipboard::Clear() {
  if (!Open()) return;
  EmptyClipboard();
  emptied_ = true;
  Close();
}

bool TClipboard::HasFormat(UINT format) { return IsClipboardFormatAvailable(format) != FALSE; }

std::string TClipboard::AsText() {
  std::string text;
  if (!Open()) return text;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const char *p = static_cast<const char *>(GlobalLock(h));
    if (p) {
      // The block may lack a terminating zero, so its size bounds the search.
      text.assign(p, strnlen(p, GlobalSize(h)));
      GlobalUnlock(h);
    }
  }
  Close();
  return text;
}

bool TClipboard::SetAsText(const std::string &gbk) {
  if (!Open()) return false;
  // One change: the first format put on an opened clipboard empties it.
  if (!emptied_) {
    EmptyClipboard();
    emptied_ = true;
  }
  // Text ends at the first zero byte: "ab", a zero and "cd" give n = 2 and a block of 3 bytes.
  const size_t n = strnlen(gbk.c_str(), gbk.size());
  bool ok = false;
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n + 1)) {
    if (char *p = static_cast<char *>(GlobalLock(h))) {
      std::memcpy(p, gbk.data(), n);
      p[n] = 0;
      GlobalUnlock(h);
      ok = SetClipboardData(CF_TEXT, h) != nullptr;
    }
    // Once SetClipboardData succeeds the system owns the block; only a refused one is freed here.
    if (!ok) GlobalFree(h);
  }
  Close();
  return ok;
}

TClipboard *Clipboard() {
  static auto *clipboard = new TClipboard;
  return clipboard;
}

namespace forms {

namespace {

class PlatformClipboardAdapter final : public StdClipboard {
 public:
  bool SetText(const std::string &gbk) override { return TClipboard().SetAsText(gbk); }
  bool GetText(std::string *gbk) override {
    TClipboard c;
    if (!c.HasFormat(CF_TEXT)) return false;
    *gbk = c.AsText();
    return true;
  }
};

}  // namespace

StdClipboard *PlatformStdClipboard() {
  static auto *adapter = new PlatformClipboardAdapter;
  return adapter;
}

}  // namespace forms
