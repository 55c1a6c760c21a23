// Icons made from bitmaps: a table of pictures under handles that are never reused.
#include "platform/Icon.h"

#include <map>
#include <mutex>

#include "platform/Gdi.h"

namespace platform {

namespace {

struct IconEntry {
  Surface argb;
  POINT hotSpot{0, 0};
};

struct IconTable {
  std::mutex lock;
  std::map<uintptr_t, IconEntry> icons;
  // Handles step by 4 (0x7E0004, 0x7E0008, 0x7E000C) and the counter never goes back, so a
  // destroyed icon's handle finds nothing instead of a newer icon.
  uintptr_t next = 0x7E0004;
};

IconTable &Icons() {
  // Never deleted, so icon calls made while static objects are being destroyed still find a live
  // lock and map.
  static IconTable *t = new IconTable;
  return *t;
}

// The pixels of a bitmap, top row first (0x00RRGGBB); false when it cannot be read.
bool BitmapPixels(HBITMAP bitmap, Surface *out) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  out->Resize(bm.bmWidth, bm.bmHeight, 0);
  // GetDIBits returns the number of rows it copied; a partial read counts as a failure.
  return GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(bm.bmHeight), out->pixels.data(), &info, DIB_RGB_COLORS) ==
         bm.bmHeight;
}

}  // namespace

// Copies the picture out under the lock, so the caller's copy outlives DestroyIcon. Either output
// may be null.
bool IconPicture(HICON icon, Surface *argb, POINT *hotSpot) {
  IconTable &t = Icons();
  std::lock_guard<std::mutex> lk(t.lock);
  auto it = t.icons.find(reinterpret_cast<uintptr_t>(icon));
  if (it == t.icons.end()) return false;
  if (argb) *argb = it->second.argb;
  if (hotSpot) *hotSpot = it->second.hotSpot;
  return true;
}

}  // namespace platform

HICON CreateIconIndirect(ICONINFO *info) {
  if (!info) return nullptr;
  platform::IconEntry e;
  if (!platform::BitmapPixels(info->hbmColor, &e.argb)) return nullptr;
  platform::Surface mask;
  const bool masked = info->hbmMask != nullptr;
  // The sizes must match because the loop below uses one index for both pixel arrays.
  if (masked && (!platform::BitmapPixels(info->hbmMask, &mask) || mask.width != e.argb.width ||
                 mask.height != e.argb.height))
    return nullptr;
  for (size_t i = 0; i < e.argb.pixels.size(); ++i) {
    // Only the low 24 bits decide. Mask 0x00FFFFFF gives pixel 0; mask 0 over colour 0x00123456
    // gives 0xFF123456.
    const bool clear = masked && (mask.pixels[i] & 0xFFFFFFu) != 0;
    e.argb.pixels[i] = clear ? 0 : (0xFF000000u | (e.argb.pixels[i] & 0xFFFFFFu));
  }
  // An icon ignores the caller's hot spot and takes its centre: 32 by 32 gives (16, 16).
  e.hotSpot = info->fIcon ? POINT{e.argb.width / 2, e.argb.height / 2}
                          : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  platform::IconTable &t = platform::Icons();
  std::lock_guard<std::mutex> lk(t.lock);
  const uintptr_t h = t.next;
  t.next += 4;
  t.icons[h] = std::move(e);
  return reinterpret_cast<HICON>(h);
}

BOOL DestroyIcon(HICON icon) {
  platform::IconTable &t = platform::Icons();
  std::lock_guard<std::mutex> lk(t.lock);
  return t.icons.erase(reinterpret_cast<uintptr_t>(icon)) ? TRUE : FALSE;
}
