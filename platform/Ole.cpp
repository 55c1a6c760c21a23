// OLE drag and drop inside the process: registrations, the drag loop, storage media and
// the standard text data object and drop source.
#include "platform/Ole.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace {

// The target pointer owns one reference, added by RegisterDragDrop and given back by whoever takes
// the entry out of the map. The thread is the one that registered, so that OleUninitialize can
// find its own entries.
struct Registration {
  IDropTarget *target = nullptr;
  DWORD thread = 0;
};

struct OleState {
  // Guards both the map and the hook. References are released after it is let go, because a
  // Release may run a target's destructor, and one that called back into these functions would
  // deadlock on this non-recursive mutex.
  std::mutex lock;
  std::map<HWND, Registration> targets;
  std::function<void()> nextLoopHook;
};

OleState &O() {
  // Allocated once and not deleted, so static destructors at exit cannot pull the state away from
  // a thread that still uses it.
  static OleState *s = new OleState;
  return *s;
}

thread_local int t_oleInits = 0;
// Either 0 or 1, since DoDragDrop refuses to start while it is above 0.
thread_local int t_dragDepth = 0;

// Takes out the registrations that match (lock held); the caller releases them unlocked.
template <class Match>
std::vector<IDropTarget *> TakeRegistrationsLocked(Match match) {
  std::vector<IDropTarget *> gone;
  auto &targets = O().targets;
  for (auto it = targets.begin(); it != targets.end();) {
    if (match(it->first, it->second)) {
      gone.push_back(it->second.target);
      // The map's reference passes to the vector here. erase returns the following entry, so the
      // loop advances by itself only when nothing was removed.
      it = targets.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

void ReleaseAll(const std::vector<IDropTarget *> &targets) {
  for (IDropTarget *t : targets) t->Release();
}

// The drop target for a screen point: the registered window under it or its nearest
// registered parent, with a reference for the caller.
IDropTarget *TargetAt(POINT pt, HWND *registered) {
  *registered = nullptr;
  HWND desktop = GetDesktopWindow();
  for (HWND h = WindowFromPoint(pt); h && h != desktop; h = GetAncestor(h, GA_PARENT)) {
    std::lock_guard<std::mutex> lk(O().lock);
    auto it = O().targets.find(h);
    if (it == O().targets.end()) continue;
    // The reference is added while the lock is held; otherwise a RevokeDragDrop on another thread
    // could release the last one between the lookup and the caller's first use.
    it->second.target->AddRef();
    *registered = h;
    return it->second.target;
  }
  return nullptr;
}

// The drag loop's own window holds the capture; losing it wakes the loop, which then ends
// the drag.
LRESULT TrackerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NULL does nothing in itself. Its arrival makes the GetMessage in RunDrag return, and the
  // next turn compares GetCapture with the tracker.
  if (message == WM_CAPTURECHANGED) PostMessage(hwnd, WM_NULL, 0, 0);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

const char *TrackerClass() {
  // The initialiser of a local static runs once, so the class is registered at the first drag and
  // later calls just return the name.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = TrackerProc;
    wc.lpszClassName = "NorvonDragTracker";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  return "NorvonDragTracker";
}

DWORD KeyStateFromKeys(bool async) {
  // A key that is down has the top bit of its SHORT set, which makes the value negative. The async
  // form reads the key as it is now, the other as of the messages this thread has taken so far.
  auto down = [async](int vk) { return (async ? GetAsyncKeyState(vk) : GetKeyState(vk)) < 0; };
  DWORD k = 0;
  if (down(VK_LBUTTON)) k |= MK_LBUTTON;
  if (down(VK_RBUTTON)) k |= MK_RBUTTON;
  if (down(VK_MBUTTON)) k |= MK_MBUTTON;
  if (down(VK_SHIFT)) k |= MK_SHIFT;
  if (down(VK_CONTROL)) k |= MK_CONTROL;
  if (down(VK_MENU)) k |= MK_ALT;
  return k;
}

// One drag: the source's answers and the target under the pointer.
class DragLoop {
 public:
  // Keeps plain pointers without adding references; DoDragDrop holds one on each object for as
  // long as the loop lives.
  DragLoop(IDataObject *data, IDropSource *source, DWORD okEffects)
      : data_(data), source_(source), ok_(okEffects) {}

  // One turn: the source decides whether to go on; then the target under the pointer hears
  // of the pointer and keys, and the source shows the effect. False once the drag is over.
  bool Step(bool escapePressed, DWORD keys, POINT pt) {
    // Stored before the source is asked, because a drop answer returns at once and Finish then
    // passes these keys and this point to Drop.
    keys_ = keys;
    point_ = POINTL{pt.x, pt.y};
    const HRESULT answer = source_->QueryContinueDrag(escapePressed ? TRUE : FALSE, keys);
    if (answer == DRAGDROP_S_DROP || answer == DRAGDROP_S_CANCEL) {
      result_ = answer;
      return false;
    }
    HWND hwnd = nullptr;
    IDropTarget *under = TargetAt(pt, &hwnd);
    // Both parts count: two windows may share one target object, and a window may have been
    // registered again with another target. Either change gives DragLeave to the old target and
    // DragEnter to the new one.
    if (hwnd != targetWindow_ || under != target_) {
      Leave();
      // The reference that TargetAt added now belongs to target_ and is given back by Leave or
      // Finish.
      target_ = under;
      targetWindow_ = hwnd;
      if (target_) {
        DWORD effect = ok_;
        const HRESULT hr = target_->DragEnter(data_, keys_, point_, &effect);
        // The mask keeps a target from choosing an effect the source did not offer. With copy and
        // move allowed (1 | 2 = 3), an answer of link (4) becomes 4 & 3 = 0, which is
        // DROPEFFECT_NONE.
        effect_ = SUCCEEDED(hr) ? effect & ok_ : DROPEFFECT_NONE;
      }
    } else {
      // target_ already owns a reference from the step that entered it, so the extra one from this
      // lookup goes back.
      if (under) under->Release();
      if (target_) {
        DWORD effect = ok_;
        const HRESULT hr = target_->DragOver(keys_, point_, &effect);
        effect_ = SUCCEEDED(hr) ? effect & ok_ : DROPEFFECT_NONE;
      }
    }
    if (!target_) effect_ = DROPEFFECT_NONE;
    // With any other answer the cursor is left as the source set it. The default is the arrow for
    // every accepted effect and the "no" sign for none.
    if (source_->GiveFeedback(effect_) == DRAGDROP_S_USEDEFAULTCURSORS)
      SetCursor(LoadCursor(nullptr, effect_ == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
    return true;
  }

  void Cancel() { result_ = DRAGDROP_S_CANCEL; }

  // Ends the drag: the target gets Drop (when it accepted an effect) or DragLeave, and
  // every reference taken is given back.
  HRESULT Finish(DWORD *effect) {
    *effect = DROPEFFECT_NONE;
    // effect_ is the answer to the last DragEnter or DragOver. If it was none, the target gets
    // DragLeave even though the source said drop.
    if (result_ == DRAGDROP_S_DROP && target_ && effect_ != DROPEFFECT_NONE) {
      DWORD chosen = ok_;
      const HRESULT hr = target_->Drop(data_, keys_, point_, &chosen);
      *effect = SUCCEEDED(hr) ? chosen & ok_ : DROPEFFECT_NONE;
      target_->Release();
      // Clearing the pointer turns the Leave below into a no-op, so a target that got Drop does
      // not get DragLeave as well.
      target_ = nullptr;
    }
    Leave();
    return result_ == DRAGDROP_S_DROP ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  }

 private:
  // May be called with no target. It resets the window and effect too, so the next Step starts as
  // if nothing had been entered.
  void Leave() {
    if (!target_) return;
    target_->DragLeave();
    target_->Release();
    target_ = nullptr;
    targetWindow_ = nullptr;
    effect_ = DROPEFFECT_NONE;
  }

  IDataObject *data_;
  IDropSource *source_;
  DWORD ok_;
  IDropTarget *target_ = nullptr;
  HWND targetWindow_ = nullptr;
  DWORD effect_ = DROPEFFECT_NONE;
  DWORD keys_ = 0;
  POINTL point_{0, 0};
  // Stays S_OK while the drag goes on; Step or Cancel sets the final answer.
  HRESULT result_ = S_OK;
};

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= 0x00A9u);
}

// Runs the loop until the drag is over (the loop's state says how it ended).
void RunDrag(DragLoop *drag, HWND tracker) {
  POINT pt;
  GetCursorPos(&pt);
  // The first step runs before any message is awaited, so a target already under the pointer is
  // entered at once. No message carries the keys yet, hence the async state.
  bool going = drag->Step(false, KeyStateFromKeys(true), pt);
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lk(O().lock);
    hook = std::move(O().nextLoopHook);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly to make the
    // hook run for one drag.
    O().nextLoopHook = nullptr;
  }
  // Called without the lock, so the hook itself may call RunInNextDragLoop.
  if (going && hook) hook();
  MSG m;
  while (going) {
    // Checked on each turn, because a message dispatched on the turn before may have moved the
    // capture.
    if (GetCapture() != tracker) {  // another window took the pointer
      drag->Cancel();
      break;
    }
    if (!GetMessage(&m, nullptr, 0, 0)) {
      // The nested loop has swallowed WM_QUIT. Posting it again with the same exit code lets the
      // outer message loop end as well.
      PostQuitMessage(static_cast<int>(m.wParam));
      drag->Cancel();
      break;
    }
    if (IsMouseMessage(m.message)) {
      // The buttons and Shift/Ctrl as the message carries them; Alt as of now.
      DWORD keys = static_cast<DWORD>(m.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
      // Non-client mouse messages carry a hit-test code in wParam instead of MK_ flags, so the
      // keys are read from the key state.
      if (m.message >= WM_NCMOUSEMOVE && m.message <= 0x00A9u) keys = KeyStateFromKeys(false);
      if (GetKeyState(VK_MENU) < 0) keys |= MK_ALT;
      going = drag->Step(false, keys, m.pt);
    } else if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
      const bool escape = (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == VK_ESCAPE;
      // Any key message takes a step, so pressing or releasing Ctrl lets the target change its
      // effect while the pointer rests. Key and mouse messages are consumed here, not dispatched.
      going = drag->Step(escape, KeyStateFromKeys(false), m.pt);
    } else {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

// Reference counting and QueryInterface for one interface.
template <class Interface, const IID &kIid>
class Counted : public Interface {
 public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == kIid) {
      *object = static_cast<Interface *>(this);
      // The pointer handed out carries its own reference, which the caller must release.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied to a local, since refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Virtual so that "delete this" destroys the derived object, and protected so that outside code
  // has to go through Release.
  virtual ~Counted() = default;

 private:
  // Starts at 1: whoever creates the object owns the first reference.
  std::atomic<ULONG> refs_{1};
};

bool IsTextFormat(const FORMATETC *f) {
  // tymed is a set of bits, so a caller that accepts several media still matches: TYMED_HGLOBAL |
  // TYMED_ISTREAM is 5, and 5 & 1 is not 0.
  return f->cfFormat == CF_TEXT && f->dwAspect == DVASPECT_CONTENT && (f->tymed & TYMED_HGLOBAL) != 0;
}

class TextDataObject final : public Counted<IDataObject, IID_IDataObject> {
 public:
  explicit TextDataObject(std::string text) : text_(std::move(text)) {}

  HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (!IsTextFormat(format)) return DV_E_FORMATETC;
    // The extra zeroed byte ends the string: "abc" gets a block of at least 4 bytes, of which the
    // copy below fills 3.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text_.size() + 1);
    char *p = block ? static_cast<char *>(GlobalLock(block)) : nullptr;
    if (!p) {
      if (block) GlobalFree(block);
      return E_OUTOFMEMORY;
    }
    std::memcpy(p, text_.data(), text_.size());
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // With no release object the block belongs to the receiver, and ReleaseStgMedium will free it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT QueryGetData(FORMATETC *format) override {
    if (!format) return E_INVALIDARG;
    return IsTextFormat(format) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC *in, FORMATETC *out) override {
    if (!in || !out) return E_INVALIDARG;
    *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::string text_;
};

class StandardDropSource final : public Counted<IDropSource, IID_IDropSource> {
 public:
  HRESULT QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    // Esc is tested first, so it cancels even when the button is already up.
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

HRESULT OleInitialize(LPVOID) { return t_oleInits++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  // An unmatched call is ignored. After two OleInitialize calls the first call here takes the
  // count from 2 to 1 and returns; the second reaches 0 and revokes.
  if (t_oleInits == 0 || --t_oleInits > 0) return;
  const DWORD me = GetCurrentThreadId();
  std::vector<IDropTarget *> gone;
  {
    std::lock_guard<std::mutex> lk(O().lock);
    gone = TakeRegistrationsLocked([me](HWND, const Registration &r) { return r.thread == me; });
  }
  ReleaseAll(gone);
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget *target) {
  if (t_oleInits == 0) return CO_E_NOTINITIALIZED;
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  std::vector<IDropTarget *> gone;
  HRESULT hr = S_OK;
  {
    std::lock_guard<std::mutex> lk(O().lock);
    // Registrations of windows destroyed without RevokeDragDrop are let go here.
    gone = TakeRegistrationsLocked([](HWND h, const Registration &) { return !IsWindow(h); });
    if (O().targets.count(hwnd)) {
      hr = DRAGDROP_E_ALREADYREGISTERED;
    } else {
      target->AddRef();
      O().targets[hwnd] = Registration{target, GetCurrentThreadId()};
    }
  }
  // Done after the lock is let go, and also when the registration itself was refused.
  ReleaseAll(gone);
  return hr;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  IDropTarget *target = nullptr;
  {
    std::lock_guard<std::mutex> lk(O().lock);
    auto it = O().targets.find(hwnd);
    if (it != O().targets.end()) {
      target = it->second.target;
      O().targets.erase(it);
    }
  }
  // The window is not checked before the lookup, so a registration can still be revoked after its
  // window was destroyed. With no entry found, the check merely picks the error code.
  if (!target) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
  target->Release();
  return S_OK;
}

HRESULT DoDragDrop(IDataObject *data, IDropSource *source, DWORD okEffects, DWORD *effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (t_dragDepth > 0) return E_UNEXPECTED;  // one drag at a time
  HWND tracker = CreateWindowEx(0, TrackerClass(), "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!tracker) return E_OUTOFMEMORY;
  // The nested loop dispatches arbitrary messages, whose handlers might drop the caller's own
  // references; these two keep the objects alive until the end.
  data->AddRef();
  source->AddRef();
  ++t_dragDepth;
  platform::win::AdjustModalDepth(1);
  // Must come before RunDrag, whose loop cancels as soon as the tracker does not hold the capture.
  SetCapture(tracker);
  DragLoop drag(data, source, okEffects);
  RunDrag(&drag, tracker);
  // Runs while t_dragDepth is still raised, so a target that tries to start a drag from inside
  // Drop gets E_UNEXPECTED.
  const HRESULT result = drag.Finish(effect);
  DestroyWindow(tracker);  // which lets the capture go with it
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  platform::win::AdjustModalDepth(-1);
  --t_dragDepth;
  source->Release();
  data->Release();
  return result;
}

void ReleaseStgMedium(STGMEDIUM *medium) {
  if (!medium) return;
  // When a release object is set, the data is its business, and freeing the handle here too could
  // free it twice.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  } else if (medium->tymed == TYMED_GDI && medium->hBitmap) {
    DeleteObject(medium->hBitmap);
  }
  // Emptying the medium makes a second call on it harmless.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

namespace platform {

// A null text counts as an empty one, for which GetData still delivers a block with just the
// terminator.
IDataObject *NewTextDataObject(const char *gbkText) { return new TextDataObject(gbkText ? gbkText : ""); }

IDropSource *NewStandardDropSource() { return new StandardDropSource(); }

void RunInNextDragLoop(std::function<void()> fn) {
  std::lock_guard<std::mutex> lk(O().lock);
  O().nextLoopHook = std::move(fn);
}

bool InDragLoop() { return t_dragDepth > 0; }

}  // namespace platform
