// OLE drag and drop inside the process: reference-counted interfaces (IUnknown,
// IDataObject, IDropSource, IDropTarget), data transfer records (FORMATETC, STGMEDIUM),
// RegisterDragDrop/RevokeDragDrop and the modal drag loop DoDragDrop.
//
// Interfaces are C++ abstract classes whose virtual functions are the interface's
// operations in Windows' order; an object deletes itself when its count reaches 0 (an
// implementing class is best declared final). Results are HRESULTs.
//
// DoDragDrop runs a nested message loop on the calling thread with the pointer captured.
// It takes the mouse and key input that the screen backend (or a test, through
// platform::DeliverMouseInput/DeliverKeyInput) delivers; every other message is dispatched
// as usual, so timers, paints and posted messages go on. The registered drop target of the
// window under the pointer (the window itself or the nearest registered parent) gets
// DragEnter, DragOver as the pointer or the keys change, DragLeave when the pointer leaves
// it, and Drop when the source's QueryContinueDrag answers DRAGDROP_S_DROP (by default when
// the button is released); Esc makes the standard answer DRAGDROP_S_CANCEL. Each call is
// given the key state (MK_ flags) and the pointer in screen coordinates.
#pragma once

#include <cstring>
#include <functional>

#include "platform/GlobalMemory.h"
#include "platform/WinTypes.h"

using HRESULT = LONG;
using CLIPFORMAT = WORD;

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define S_OK (static_cast<HRESULT>(0))
#define S_FALSE (static_cast<HRESULT>(1))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define OLE_E_ADVISENOTSUPPORTED (static_cast<HRESULT>(0x80040003u))
#define DV_E_FORMATETC (static_cast<HRESULT>(0x80040064u))
#define DV_E_LINDEX (static_cast<HRESULT>(0x80040068u))
#define DV_E_TYMED (static_cast<HRESULT>(0x80040069u))
#define DV_E_DVASPECT (static_cast<HRESULT>(0x8004006Bu))
#define DATA_S_SAMEFORMATETC (static_cast<HRESULT>(0x00040130u))
#define DRAGDROP_E_NOTREGISTERED (static_cast<HRESULT>(0x80040100u))
#define DRAGDROP_E_ALREADYREGISTERED (static_cast<HRESULT>(0x80040101u))
#define DRAGDROP_E_INVALIDHWND (static_cast<HRESULT>(0x80040102u))
#define DRAGDROP_S_DROP (static_cast<HRESULT>(0x00040100u))
#define DRAGDROP_S_CANCEL (static_cast<HRESULT>(0x00040101u))
#define DRAGDROP_S_USEDEFAULTCURSORS (static_cast<HRESULT>(0x00040102u))

// ---- Drop effects and key state ----
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u
// The Alt key in a drag's key state (the others are the MK_ flags of Message.h).
#define MK_ALT 0x0020u

// ---- Data transfer ----
#define DVASPECT_CONTENT 1u
#define DVASPECT_THUMBNAIL 2u
#define DVASPECT_ICON 4u
#define DVASPECT_DOCPRINT 8u

#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u
#define TYMED_FILE 2u
#define TYMED_ISTREAM 4u
#define TYMED_ISTORAGE 8u
#define TYMED_GDI 16u
#define TYMED_MFPICT 32u
#define TYMED_ENHMF 64u

#define DATADIR_GET 1u
#define DATADIR_SET 2u

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID &;
using REFIID = const IID &;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr IID IID_IUnknown{0x00000000u, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumFORMATETC{0x00000103u, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumSTATDATA{0x00000105u, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDataObject{0x0000010Eu, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IAdviseSink{0x0000010Fu, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDropSource{0x00000121u, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDropTarget{0x00000122u, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct POINTL {
  LONG x;
  LONG y;
};

// A target device description; data transfer here always uses none (null).
struct DVTARGETDEVICE;

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE *ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};
using LPFORMATETC = FORMATETC *;

struct IUnknown;
struct IStream;
struct IStorage;
struct IEnumFORMATETC;
struct IEnumSTATDATA;
struct IAdviseSink;

struct STGMEDIUM {
  DWORD tymed;
  union {
    HBITMAP hBitmap;
    HGLOBAL hGlobal;
    char *lpszFileName;
    IStream *pstm;
    IStorage *pstg;
  };
  // When set, ReleaseStgMedium releases this object instead of freeing the data.
  IUnknown *pUnkForRelease;
};
using LPSTGMEDIUM = STGMEDIUM *;

// ---- Interfaces ----

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};
using LPUNKNOWN = IUnknown *;

// GetData and QueryGetData are what a drop needs; the rest answer E_NOTIMPL unless an
// object overrides them.
struct IDataObject : IUnknown {
  virtual HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) = 0;
  virtual HRESULT GetDataHere(FORMATETC *, STGMEDIUM *) { return E_NOTIMPL; }
  virtual HRESULT QueryGetData(FORMATETC *format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) { return E_NOTIMPL; }
  virtual HRESULT SetData(FORMATETC *, STGMEDIUM *, BOOL) { return E_NOTIMPL; }
  virtual HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC **) { return E_NOTIMPL; }
  virtual HRESULT DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) { return E_NOTIMPL; }
  virtual HRESULT DUnadvise(DWORD) { return E_NOTIMPL; }
  virtual HRESULT EnumDAdvise(IEnumSTATDATA **) { return E_NOTIMPL; }
};
using LPDATAOBJECT = IDataObject *;

struct IDropSource : IUnknown {
  // S_OK to go on, DRAGDROP_S_DROP to drop, DRAGDROP_S_CANCEL to cancel.
  virtual HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS lets the loop set the pointer for the effect.
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};
using LPDROPSOURCE = IDropSource *;

// *effect comes in as the effects the source allows and goes out as the target's choice.
struct IDropTarget : IUnknown {
  virtual HRESULT DragEnter(IDataObject *data, DWORD keyState, POINTL point, DWORD *effect) = 0;
  virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD *effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject *data, DWORD keyState, POINTL point, DWORD *effect) = 0;
};
using LPDROPTARGET = IDropTarget *;

// ---- Functions ----

// Per thread: S_OK the first time, S_FALSE when already initialised (each call needs its
// OleUninitialize). The last OleUninitialize revokes the thread's remaining registrations.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// The window's drop target; the registration holds a reference. E_INVALIDARG for a null
// target, DRAGDROP_E_INVALIDHWND for a handle that is no window, DRAGDROP_E_ALREADYREGISTERED,
// CO_E_NOTINITIALIZED when the thread has not called OleInitialize.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget *target);
// Releases the registration's reference; DRAGDROP_E_NOTREGISTERED when there is none.
HRESULT RevokeDragDrop(HWND hwnd);

// Runs the drag (see the top of this file) and returns DRAGDROP_S_DROP or
// DRAGDROP_S_CANCEL (*effect then DROPEFFECT_NONE), E_INVALIDARG for null arguments,
// E_UNEXPECTED inside another drag of the thread. A drop where the target accepted no
// effect (or over no target) gives DRAGDROP_S_DROP with DROPEFFECT_NONE and DragLeave
// instead of Drop. Every reference it takes is released before it returns.
HRESULT DoDragDrop(IDataObject *data, IDropSource *source, DWORD okEffects, DWORD *effect);

// Frees what the medium holds (a global block, unless pUnkForRelease is set, which is
// released instead) and leaves it empty.
void ReleaseStgMedium(STGMEDIUM *medium);

namespace platform {

// The standard objects of a text drag: a data object that offers a copy of the GBK text
// as CF_TEXT in a new global block (FORMATETC {CF_TEXT, null, DVASPECT_CONTENT, -1,
// TYMED_HGLOBAL}; the receiver frees it), and a drop source that cancels on Esc, drops
// when the left button is up and lets the loop show the default pointers. Both start with
// a count of 1.
IDataObject *NewTextDataObject(const char *gbkText);
IDropSource *NewStandardDropSource();

// Tests: the next DoDragDrop on any thread calls fn once from inside its loop, on the
// loop's thread, after the drag has entered the window under the pointer and before it
// waits for input. fn delivers input (moves, the release, Esc) with DeliverMouseInput and
// DeliverKeyInput; the loop takes it when fn returns. An empty fn removes a waiting one.
void RunInNextDragLoop(std::function<void()> fn);

// True while DoDragDrop runs on the calling thread.
bool InDragLoop();

}  // namespace platform
