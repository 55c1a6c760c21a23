/*
 * Remembers an instrument by market short name and code beside its handle, and finds the handle
 * again after the name table may have changed. Both Of forms look the names up and pass them to
 * Named, which copies them, so nothing points into the table afterwards. Find leaves *now
 * untouched when it returns false.
 */
#include "datacore/HeldInstrument.h"

#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "platform/MessageBox.h"

const char *const kContractGoneFormat = "商品“%s”已不在码表中。  ";

namespace {

// Copies a text of at most `width` bytes (it need not end in a zero) into a field of
// width + 1 bytes, zero-filling the rest.
template <size_t N>
void CopyName(char (&field)[N], const char *text) {
  // Reads at most N - 1 bytes, so a text without a zero is not overrun and the field still ends in
  // one.
  const size_t n = strnlen(text, N - 1);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, N - n);
}

}  // namespace

HeldInstrument HeldInstrument::Of(const STKPTR &stk) {
  const TMarketData *m = TDataIO::Market(stk.market);
  const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
  // Empty names make IsNamed false, and Find then refuses the instrument instead of relying on a
  // bare handle.
  if (m == nullptr || e == nullptr) return Named(stk, "", "");
  return Named(stk, m->info.folder, e->code);
}

HeldInstrument HeldInstrument::Of(const STKNAME &entry) {
  const TMarketData *m = TDataIO::Market(entry.market);
  const STKPTR stk(entry.market, 0, entry.selfIndex);
  if (m == nullptr) return Named(stk, "", "");
  return Named(stk, m->info.folder, entry.code);
}

HeldInstrument HeldInstrument::Named(const STKPTR &stk, const char *market, const char *code) {
  HeldInstrument h;
  h.stk = stk;
  CopyName(h.market, market);
  CopyName(h.code, code);
  return h;
}

std::string HeldInstrument::Code() const { return std::string(code, strnlen(code, sizeof code)); }

bool HeldInstrument::Find(STKPTR *now) const {
  if (!IsNamed()) return false;
  // The usual case, without a search: the handle still names that market and code.
  if (const TMarketData *m = TDataIO::Market(stk.market);
      m != nullptr && std::strncmp(m->info.folder, market, sizeof market) == 0) {
    // The index alone proves nothing after a table change; the entry found there must still carry
    // the held code.
    const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
    if (e != nullptr && std::strncmp(e->code, code, sizeof code) == 0) {
      *now = STKPTR(m->marketNo, 0, stk.index);
      return true;
    }
  }
  // The market is searched by name too, since its number may have changed.
  const TMarketData *m = TDataIO::FindMarket(market);
  if (m == nullptr) return false;
  const int index = m->IndexOfCode(code);
  if (index < 0) return false;
  *now = STKPTR(m->marketNo, 0, static_cast<WORD>(index));
  return true;
}

void ShowContractGone(HWND owner, const HeldInstrument &held) {
  char text[96];
  std::snprintf(text, sizeof text, kContractGoneFormat, held.Code().c_str());
  MessageBox(owner, text, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
}
