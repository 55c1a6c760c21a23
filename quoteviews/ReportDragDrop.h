// Drag and drop of instruments between quote boards and onto chart views.
//
// The transfer text names an instrument by its market's short name and its code, "%s,%s",
// GBK, at most 63 bytes and the zero (CF_TEXT, DVASPECT_CONTENT, index -1, TYMED_HGLOBAL).
// A drop target does not act inside Drop: it leaves the text in the program's hand-off
// store under a new number and posts WM_REPORT_DROP (2552) to its window with that number
// (wParam) and the drop point in screen coordinates (lParam: x low, y high 16 bits). The
// window takes the text back by the number; a number never issued, or already taken, gives
// nothing. The text stays in process memory: no file is shared with anyone.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "frame/DropHandOff.h"
#include "platform/Ole.h"

constexpr size_t kDropTextBytes = 64;  // the transfer text with its zero

// The transfer text of an instrument into out (kDropTextBytes): "%s,%s", cut to 63 bytes.
void MakeDropText(const char *marketShortName, const char *code, char *out);

// The format of the transfer text.
FORMATETC DropTextFormat();

// The data object of one drag: a copy of the transfer text (64-byte buffer, zero-filled).
class CDragDropStringObject final : public IDataObject {
 public:
  explicit CDragDropStringObject(const char *text);

  HRESULT QueryInterface(REFIID iid, void **object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) override;
  HRESULT GetDataHere(FORMATETC *format, STGMEDIUM *medium) override;
  HRESULT QueryGetData(FORMATETC *format) override;
  HRESULT GetCanonicalFormatEtc(FORMATETC *in, FORMATETC *out) override;
  HRESULT SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC **formats) override;
  HRESULT DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~CDragDropStringObject() = default;
  ULONG refs_ = 1;
  char text_[kDropTextBytes] = {};
};

// The drop target of one board (or chart) window: copy only for the transfer format; Drop
// hands a well-formed text off and posts WM_REPORT_DROP to the window.
class CReportViewDropTarget final : public IDropTarget {
 public:
  explicit CReportViewDropTarget(HWND window) : window_(window) {}

  HRESULT QueryInterface(REFIID iid, void **object) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT DragEnter(IDataObject *data, DWORD keyState, POINTL point, DWORD *effect) override;
  HRESULT DragOver(DWORD keyState, POINTL point, DWORD *effect) override;
  HRESULT DragLeave() override { return S_OK; }
  // The effect is copy when the text was handed off (and the message posted), else none.
  HRESULT Drop(IDataObject *data, DWORD keyState, POINTL point, DWORD *effect) override;

 private:
  ~CReportViewDropTarget() = default;
  HWND window_;
  ULONG refs_ = 1;
};

// The program's hand-off store of dropped texts.
class ReportDropHandOff final : public IDropHandOff {
 public:
  // Keeps "market,code" (split at its first ",") under a new number; 0 when the text has
  // no "," (nothing kept).
  unsigned Put(const char *text);
  bool Take(unsigned number, std::string *marketShortName, std::string *code) override;
  size_t Waiting() const { return texts_.size(); }

 private:
  unsigned next_ = 0;
  std::map<unsigned, std::pair<std::string, std::string>> texts_;
};
ReportDropHandOff &ReportDropStore();

// The program-wide drop source of instrument drags: the program entry's (Esc cancels,
// releasing the left button drops, the default pointers), or one made on first use.
IDropSource *ReportDropSource();
