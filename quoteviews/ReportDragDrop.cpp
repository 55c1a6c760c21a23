/*
 * Carries an instrument from a drag to the window it is dropped on, as one short text. The data
 * object answers GetData with a global block holding its buffer; the drop target checks the format
 * when the drag enters, then fetches and measures the block in Drop. A usable text goes into the
 * shared store and only its number travels in the posted message, so the window's later Take is
 * what ends the entry. Both COM objects start with one reference, held by their creator, and
 * delete themselves when the last one is released.
 */
#include "quoteviews/ReportDragDrop.h"

#include <cstdio>
#include <cstring>

#include "frame/FrameMessages.h"
#include "frame/ProgramDropSource.h"
#include "platform/Clipboard.h"
#include "platform/Window.h"

void MakeDropText(const char *marketShortName, const char *code, char *out) {
  // snprintf cuts a longer text to 63 bytes and the zero.
  std::snprintf(out, kDropTextBytes, "%s,%s", marketShortName != nullptr ? marketShortName : "",
                code != nullptr ? code : "");
}

FORMATETC DropTextFormat() { return FORMATETC{static_cast<CLIPFORMAT>(CF_TEXT), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

namespace {

bool IsDropTextFormat(const FORMATETC &f) {
  // The medium is tested as a bit, so a request for TYMED_HGLOBAL together with TYMED_ISTREAM
  // still matches; ptd and lindex are not looked at.
  return f.cfFormat == CF_TEXT && f.dwAspect == DVASPECT_CONTENT && (f.tymed & TYMED_HGLOBAL) != 0;
}

}  // namespace

// ---- The data object ----

CDragDropStringObject::CDragDropStringObject(const char *text) {
  if (text != nullptr) std::snprintf(text_, sizeof text_, "%s", text);
}

HRESULT CDragDropStringObject::QueryInterface(REFIID iid, void **object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *object = static_cast<IDataObject *>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CDragDropStringObject::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CDragDropStringObject::GetData(FORMATETC *format, STGMEDIUM *medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  if (!IsDropTextFormat(*format)) return DV_E_FORMATETC;
  // GHND gives a movable, zeroed block, so it must be locked to get an address; a new one is made
  // for each request because the receiver will free it.
  HGLOBAL block = GlobalAlloc(GHND, kDropTextBytes);
  if (block == nullptr) return E_OUTOFMEMORY;
  void *p = GlobalLock(block);
  if (p == nullptr) {
    GlobalFree(block);
    return E_OUTOFMEMORY;
  }
  std::memcpy(p, text_, sizeof text_);
  GlobalUnlock(block);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  medium->pUnkForRelease = nullptr;  // the receiver frees the block
  return S_OK;
}

HRESULT CDragDropStringObject::GetDataHere(FORMATETC *format, STGMEDIUM *medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  return E_NOTIMPL;
}

HRESULT CDragDropStringObject::QueryGetData(FORMATETC *format) {
  if (format == nullptr) return E_INVALIDARG;
  return IsDropTextFormat(*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT CDragDropStringObject::GetCanonicalFormatEtc(FORMATETC *in, FORMATETC *out) {
  if (in == nullptr || out == nullptr) return E_INVALIDARG;
  *out = *in;
  // The data is the same for every target device, which DATA_S_SAMEFORMATETC reports; that answer
  // goes with a null ptd.
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT CDragDropStringObject::EnumFormatEtc(DWORD, IEnumFORMATETC **formats) {
  if (formats == nullptr) return E_INVALIDARG;
  return E_NOTIMPL;
}

// ---- The drop target ----

HRESULT CReportViewDropTarget::QueryInterface(REFIID iid, void **object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    *object = static_cast<IDropTarget *>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CReportViewDropTarget::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CReportViewDropTarget::DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  FORMATETC format = DropTextFormat();
  if (data == nullptr || data->QueryGetData(&format) != S_OK) return E_INVALIDARG;
  *effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT CReportViewDropTarget::DragOver(DWORD, POINTL, DWORD *effect) {
  return effect != nullptr && *effect != DROPEFFECT_NONE ? S_OK : E_INVALIDARG;
}

HRESULT CReportViewDropTarget::Drop(IDataObject *data, DWORD, POINTL point, DWORD *effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (data == nullptr) return E_INVALIDARG;
  FORMATETC format = DropTextFormat();
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK) return S_OK;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
    const char *p = static_cast<const char *>(GlobalLock(medium.hGlobal));
    if (p != nullptr) {
      // The text may come from outside the board: measured within its block only, and
      // handed off only with its zero inside the block and at most 63 bytes.
      const size_t size = GlobalSize(medium.hGlobal);
      // n equals size when no zero lies within the block, and such a text is refused. A length of
      // 63 passes (63 + 1 <= 64), 64 does not.
      const size_t n = strnlen(p, size);
      if (n < size && n + 1 <= kDropTextBytes) {
        char text[kDropTextBytes];
        std::memcpy(text, p, n + 1);
        const unsigned number = ReportDropStore().Put(text);
        if (number != 0) {
          // Each coordinate is cut to 16 bits: x 200, y 300 gives 0x012C00C8. A negative x such as
          // -5 travels as 0xFFFB, so the receiver must sign-extend both halves.
          PostMessage(window_, WM_REPORT_DROP, number,
                      static_cast<LPARAM>((static_cast<DWORD>(point.y) & 0xFFFF) << 16 |
                                          (static_cast<DWORD>(point.x) & 0xFFFF)));
          *effect = DROPEFFECT_COPY;
        }
      }
      GlobalUnlock(medium.hGlobal);
    }
  }
  // Runs for every medium GetData delivered, also one whose text was refused, and after the
  // unlock, since it may free the block.
  ReleaseStgMedium(&medium);
  return S_OK;
}

// ---- The hand-off store ----

unsigned ReportDropHandOff::Put(const char *text) {
  // "SH,600000" is kept as "SH" and "600000"; any later comma stays in the code part.
  const char *comma = text != nullptr ? std::strchr(text, ',') : nullptr;
  if (comma == nullptr) return 0;
  if (++next_ == 0) ++next_;  // 0 is never a number
  texts_[next_] = {std::string(text, comma), std::string(comma + 1)};
  return next_;
}

bool ReportDropHandOff::Take(unsigned number, std::string *marketShortName, std::string *code) {
  const auto it = texts_.find(number);
  if (it == texts_.end()) return false;
  if (marketShortName != nullptr) *marketShortName = it->second.first;
  if (code != nullptr) *code = it->second.second;
  // Erased last, because the iterator refers to the strings copied above.
  texts_.erase(it);
  return true;
}

ReportDropHandOff &ReportDropStore() {
  static ReportDropHandOff store;
  return store;
}

IDropSource *ReportDropSource() {
  // Checked on every call, so the program's source takes over once it is set, even after the own
  // one was made.
  if (ReportViewDropSource != nullptr) return ReportViewDropSource;
  static IDropSource *own = platform::NewStandardDropSource();
  return own;
}
