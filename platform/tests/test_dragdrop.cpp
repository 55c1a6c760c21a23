// In-process drag and drop: a CF_TEXT drag from one window to another, the calls the
// target hears with their key states and points, Esc, leaving, registration rules, and
// every reference and block given back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/GlobalMemory.h"
#include "platform/Message.h"
#include "platform/Ole.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

namespace {

// Runs whole drags without a real pointer and checks what the target hears and what DoDragDrop
// returns. DoDragDrop does not return until the drag ends, so a test first hands RunInNextDragLoop
// a callback that feeds mouse and key input from inside the loop. The fixture has already pressed
// the left button over the source window and registered RecordingTarget on the target window. The
// target logs its calls with keys, point and incoming effect. TearDown then checks that
// references, memory blocks and the mouse capture have all been given back.
const FORMATETC kTextFormat{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

struct Call {
  std::string what;
  DWORD keys;
  POINTL pt;
  // The effect as it was on entry, saved before the target writes its answer to the same variable.
  DWORD effectIn;
};

// A drop target that takes CF_TEXT (copy) and notes every call.
class RecordingTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
      *object = static_cast<IDropTarget *>(this);
      // A successful query hands out a new reference, which the caller must release.
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and deletes nothing, so the tests can still read refs after the last outside
  // reference is gone.
  ULONG Release() override { return --refs; }  // lives on the test's stack

  HRESULT DragEnter(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override {
    calls.push_back({"enter", keys, pt, *effect});
    // QueryGetData takes a pointer to a non-const FORMATETC, so the shared constant is copied
    // first.
    FORMATETC f = kTextFormat;
    *effect = data->QueryGetData(&f) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    // A refusal gives both DROPEFFECT_NONE and an error; the drag then ends for this target with
    // DragLeave instead of Drop.
    return *effect ? S_OK : E_INVALIDARG;
  }
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD *effect) override {
    calls.push_back({"over", keys, pt, *effect});
    // The effect is left as it came in, so whatever the source offers is accepted.
    return *effect ? S_OK : E_INVALIDARG;
  }
  HRESULT DragLeave() override {
    calls.push_back({"leave", 0, {0, 0}, 0});
    return S_OK;
  }
  HRESULT Drop(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override {
    calls.push_back({"drop", keys, pt, *effect});
    FORMATETC f = kTextFormat;
    STGMEDIUM medium{};
    // On success the medium belongs to this target, which must release it below.
    if (data->GetData(&f, &medium) != S_OK) return E_INVALIDARG;
    if (const char *p = static_cast<const char *>(GlobalLock(medium.hGlobal))) {
      // The copy stops at the terminator or at the end of the block, whichever comes first.
      dropped.assign(p, strnlen(p, GlobalSize(medium.hGlobal)));
      GlobalUnlock(medium.hGlobal);
    }
    // Comes after the unlock and the copy, because it frees the block that the text was read from.
    ReleaseStgMedium(&medium);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (const Call &c : calls) v.push_back(c.what);
    return v;
  }

  // Starts at 1 for the test's own reference. A registration raises it to 2, and it must be back
  // at 1 when the test ends.
  ULONG refs = 1;
  std::vector<Call> calls;
  std::string dropped;
};

const char *WindowClass() {
  // The static registers the class on the first call; the name cannot be registered twice in one
  // process.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "DragDropTestWindow";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return "DragDropTestWindow";
}

// The count of an object that counts for real: one AddRef and one Release.
ULONG CountOf(IUnknown *object) {
  object->AddRef();
  // Release returns the count that is left, so an object held by its creator alone gives 1.
  return object->Release();
}

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetInputState();
    // Must come before RegisterDragDrop, which fails with CO_E_NOTINITIALIZED on a thread without
    // it.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // Places on the screen: the source covers x 100 to 300 and y 100 to 250, the target x 400 to
    // 600 at the same height, and the child x 420 to 520 and y 120 to 180. So (450,150) hits the
    // child, (500,200) the target below it, and (900,600) none of them.
    source_ = CreateWindowEx(0, WindowClass(), "source", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr, nullptr,
                             nullptr, nullptr);
    target_ = CreateWindowEx(0, WindowClass(), "target", WS_POPUP | WS_VISIBLE, 400, 100, 200, 150, nullptr, nullptr,
                             nullptr, nullptr);
    child_ = CreateWindowEx(0, WindowClass(), "child", WS_CHILD | WS_VISIBLE, 20, 20, 100, 60, target_, nullptr, nullptr,
                            nullptr);
    ASSERT_TRUE(source_ && target_ && child_);
    ASSERT_EQ(RegisterDragDrop(target_, &dropTarget_), S_OK);
    EXPECT_EQ(dropTarget_.refs, 2u) << "the registration holds a reference";
    data_ = platform::NewTextDataObject("SHFE,cu2501");
    dropSource_ = platform::NewStandardDropSource();
    // Taken while the data object is alive but compared after its release, so the object must not
    // keep a global block of its own between calls.
    blocks_ = platform::LiveGlobalBlocks();
    // The press that starts a drag, on the source (which it activates).
    platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{150, 150});
    // The button has to be down before DoDragDrop starts, since a drag ends when it is released.
    platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{150, 150});
    platform::PumpUntilIdle();
  }
  void TearDown() override {
    // Drags that end by Esc or lost capture leave the button held, so it is released here for
    // every test.
    platform::DeliverMouseInput(WM_LBUTTONUP, POINT{150, 150});
    platform::PumpUntilIdle();
    // Checked before the final Release: a count above 1 means that the drag kept a reference.
    EXPECT_EQ(CountOf(data_), 1u);
    EXPECT_EQ(CountOf(dropSource_), 1u);
    EXPECT_EQ(data_->Release(), 0u);
    EXPECT_EQ(dropSource_->Release(), 0u);
    // Revoking gives back the registration's reference, so it comes before the check of refs and
    // while the window still exists.
    if (IsWindow(target_)) RevokeDragDrop(target_);
    EXPECT_EQ(dropTarget_.refs, 1u) << "every reference of the drag and the registration given back";
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(platform::InDragLoop());
    DestroyWindow(source_);
    DestroyWindow(target_);
    platform::PumpUntilIdle();
    OleUninitialize();
    platform::ResetInputState();
  }
  HRESULT Drag(std::function<void()> moves, DWORD *effect) {
    // The callback has to be set first, because the next call blocks until the drag is over.
    platform::RunInNextDragLoop(std::move(moves));
    return DoDragDrop(data_, dropSource_, DROPEFFECT_COPY, effect);
  }

  HWND source_ = nullptr, target_ = nullptr, child_ = nullptr;
  RecordingTarget dropTarget_;
  IDataObject *data_ = nullptr;
  IDropSource *dropSource_ = nullptr;
  size_t blocks_ = 0;
};

TEST_F(DragDropTest, ADragToAnotherWindowDeliversItsText) {
  bool capturedInside = false;
  // A value that is no drop effect, so the check below proves that DoDragDrop wrote its result.
  DWORD effect = 12345;
  const HRESULT hr = Drag(
      [&] {
        capturedInside = GetCapture() != nullptr && platform::InDragLoop();
        platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{450, 150});  // over the target's child
        platform::DeliverKeyInput(WM_KEYDOWN, VK_SHIFT);
        platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{500, 200});  // over the target itself
        platform::DeliverKeyInput(WM_KEYUP, VK_SHIFT);
        platform::DeliverMouseInput(WM_LBUTTONUP, POINT{500, 200});
      },
      &effect);
  EXPECT_TRUE(capturedInside);
  EXPECT_EQ(hr, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(dropTarget_.dropped, "SHFE,cu2501");
  // The first move gives enter, Shift down gives over at the old point, the second move and Shift
  // up give one over each, and the button release gives drop. Key changes alone therefore reach
  // the target too.
  ASSERT_EQ(dropTarget_.Names(), (std::vector<std::string>{"enter", "over", "over", "over", "drop"}));
  const auto &c = dropTarget_.calls;
  // The child is not registered: its registered parent gets the drag, in screen points.
  EXPECT_EQ(c[0].keys, MK_LBUTTON);
  EXPECT_EQ(c[0].pt.x, 450);
  EXPECT_EQ(c[0].pt.y, 150);
  EXPECT_EQ(c[0].effectIn, DROPEFFECT_COPY) << "enter is offered the source's effects";
  EXPECT_EQ(c[1].keys, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(c[1].pt.x, 450);
  EXPECT_EQ(c[2].keys, MK_LBUTTON | MK_SHIFT);
  EXPECT_EQ(c[2].pt.x, 500);
  EXPECT_EQ(c[2].pt.y, 200);
  EXPECT_EQ(c[3].keys, MK_LBUTTON);
  EXPECT_EQ(c[4].keys, 0u) << "the drop comes with the button released";
  EXPECT_EQ(c[4].pt.x, 500);
  EXPECT_EQ(c[4].pt.y, 200);
}

// A window that starts a drag when the pointer moves with the left button held, as a
// list or board does.
struct DragStarter {
  IDataObject *data = nullptr;
  IDropSource *source = nullptr;
  HRESULT result = S_OK;
  DWORD effect = 0;
  // Moves made inside the drag must go to the drag loop; if one reached StarterProc, this count
  // would pass 1.
  int drags = 0;
} g_starter;

LRESULT StarterProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // The button state comes from the message itself, so plain moves without a drag fall through to
  // DefWindowProc.
  if (m == WM_MOUSEMOVE && (wp & MK_LBUTTON)) {
    ++g_starter.drags;
    // Blocks inside this message until the drag is over, so the window procedure is still on the
    // stack meanwhile.
    g_starter.result = DoDragDrop(g_starter.data, g_starter.source, DROPEFFECT_COPY, &g_starter.effect);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

TEST_F(DragDropTest, ADragStartedByTheSourceWindowRunsInsideItsMessage) {
  // Replaces the procedure of a window that exists already, so the fixture's windows and its
  // button press can be reused.
  SetWindowLongPtr(source_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StarterProc));
  // The members not named here return to their defaults, which sets the drag count to 0.
  g_starter = DragStarter{data_, dropSource_};
  platform::RunInNextDragLoop([] {
    platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{520, 210});
    platform::DeliverMouseInput(WM_LBUTTONUP, POINT{520, 210});
  });
  // Still over the source and with the button held since SetUp, so this move starts the drag once
  // the pump below delivers it.
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{160, 160});
  platform::PumpUntilIdle();
  EXPECT_EQ(g_starter.drags, 1);
  EXPECT_EQ(g_starter.result, DRAGDROP_S_DROP);
  EXPECT_EQ(g_starter.effect, DROPEFFECT_COPY);
  EXPECT_EQ(dropTarget_.dropped, "SHFE,cu2501");
  // There is no over, because the release comes at the same point right after the move, with no
  // key change between them.
  EXPECT_EQ(dropTarget_.Names(), (std::vector<std::string>{"enter", "drop"}));
}

TEST_F(DragDropTest, EscCancelsWithNoEffect) {
  // Starts as a copy, so the check shows that a cancelled drag writes DROPEFFECT_NONE.
  DWORD effect = DROPEFFECT_COPY;
  const HRESULT hr = Drag(
      [] {
        platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{500, 200});
        platform::DeliverKeyInput(WM_KEYDOWN, VK_ESCAPE);
        platform::DeliverKeyInput(WM_KEYUP, VK_ESCAPE);
      },
      &effect);
  EXPECT_EQ(hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // A target that was entered hears one leave when the drag is cancelled, so it can undo what it
  // showed on enter.
  EXPECT_EQ(dropTarget_.Names(), (std::vector<std::string>{"enter", "leave"}));
  EXPECT_TRUE(dropTarget_.dropped.empty());
}

TEST_F(DragDropTest, LeavingTheTargetAndDroppingElsewhereDropsNothing) {
  DWORD effect = DROPEFFECT_COPY;
  const HRESULT hr = Drag(
      [] {
        // Moves in a row merge into the last one, as on Windows; a key between keeps both.
        platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{500, 200});
        platform::DeliverKeyInput(WM_KEYDOWN, VK_CONTROL);
        platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{900, 600});  // over no window
        platform::DeliverKeyInput(WM_KEYUP, VK_CONTROL);
        platform::DeliverMouseInput(WM_LBUTTONUP, POINT{900, 600});
      },
      &effect);
  // The result only says that the drag ended by releasing the button; the effect tells whether
  // anything was taken.
  EXPECT_EQ(hr, DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // Ctrl down gives the over at (500,200), and the move to (900,600) gives the leave. After that,
  // Ctrl up and the button release find no target.
  EXPECT_EQ(dropTarget_.Names(), (std::vector<std::string>{"enter", "over", "leave"}));
  EXPECT_EQ(dropTarget_.calls[1].keys, MK_LBUTTON | MK_CONTROL);
}

TEST_F(DragDropTest, ATargetThatRefusesTheDataGetsLeaveInsteadOfDrop) {
  // A data object that offers nothing.
  class Empty final : public IDataObject {
   public:
    HRESULT QueryInterface(REFIID, void **object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetData(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
    HRESULT QueryGetData(FORMATETC *) override { return DV_E_FORMATETC; }
    ULONG refs = 1;
  } empty;
  DWORD effect = DROPEFFECT_COPY;
  platform::RunInNextDragLoop([] {
    platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{500, 200});
    platform::DeliverMouseInput(WM_LBUTTONUP, POINT{500, 200});
  });
  EXPECT_EQ(DoDragDrop(&empty, dropSource_, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // The target answered DragEnter with no effect, so the release turns into a leave and Drop is
  // not called.
  EXPECT_EQ(dropTarget_.Names(), (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(empty.refs, 1u);
}

TEST_F(DragDropTest, LosingTheCaptureCancels) {
  DWORD effect = DROPEFFECT_COPY;
  // No input is sent at all: taking the capture away from the drag loop is enough to end it.
  const HRESULT hr = Drag([this] { SetCapture(source_); }, &effect);
  EXPECT_EQ(hr, DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_TRUE(dropTarget_.calls.empty());
  // The source window still holds the capture set above, and TearDown expects none.
  ReleaseCapture();
}

TEST_F(DragDropTest, RegistrationRules) {
  RecordingTarget second;
  EXPECT_EQ(RegisterDragDrop(target_, &second), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(RegisterDragDrop(source_, nullptr), E_INVALIDARG);
  // A number that belongs to no window, to show that the handle is checked.
  EXPECT_EQ(RegisterDragDrop(reinterpret_cast<HWND>(static_cast<intptr_t>(999999)), &second), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RevokeDragDrop(source_), DRAGDROP_E_NOTREGISTERED);
  // The refused registrations must not have kept a reference.
  EXPECT_EQ(second.refs, 1u);
  HRESULT otherThread = S_OK;
  // OLE is initialized per thread, and the new thread has not done it. The result is read after
  // join, so the two threads do not race.
  std::thread([&] { otherThread = RegisterDragDrop(source_, &second); }).join();
  EXPECT_EQ(otherThread, CO_E_NOTINITIALIZED);

  // A second OleInitialize is counted; the last OleUninitialize lets the registrations go.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  ASSERT_EQ(RegisterDragDrop(source_, &second), S_OK);
  EXPECT_EQ(second.refs, 2u);
  // Lowers the count from 2 to 1, so both registrations stay. The second call reaches 0 and
  // releases both targets.
  OleUninitialize();
  EXPECT_EQ(second.refs, 2u);
  OleUninitialize();
  EXPECT_EQ(second.refs, 1u);
  EXPECT_EQ(dropTarget_.refs, 1u);
  EXPECT_EQ(RevokeDragDrop(target_), DRAGDROP_E_NOTREGISTERED);
  // Puts back the state that SetUp made, because TearDown revokes the target and uninitializes
  // once more.
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  ASSERT_EQ(RegisterDragDrop(target_, &dropTarget_), S_OK);

  DWORD effect = 0;
  EXPECT_EQ(DoDragDrop(nullptr, dropSource_, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  EXPECT_EQ(DoDragDrop(data_, nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
  EXPECT_EQ(DoDragDrop(data_, dropSource_, DROPEFFECT_COPY, nullptr), E_INVALIDARG);
}

TEST(DragDropObjects, TextDataObjectAnswersAsADropNeeds) {
  IDataObject *data = platform::NewTextDataObject("CZCE,SR505");
  FORMATETC f = kTextFormat;
  EXPECT_EQ(data->QueryGetData(&f), S_OK);
  EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
  FORMATETC unicode{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&unicode), DV_E_FORMATETC);
  // The clipboard format matches, but the medium is a stream, so GetData has to compare both.
  FORMATETC stream{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
  STGMEDIUM medium{};
  EXPECT_EQ(data->GetData(&stream, &medium), DV_E_FORMATETC);

  const size_t blocks = platform::LiveGlobalBlocks();
  ASSERT_EQ(data->GetData(&f, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  // With no release object named, the receiver frees the block itself through ReleaseStgMedium.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  EXPECT_STREQ(static_cast<const char *>(GlobalLock(medium.hGlobal)), "CZCE,SR505");
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  // Marks the medium as empty, so that a second release would find nothing to free.
  EXPECT_EQ(medium.tymed, TYMED_NULL);
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks);

  FORMATETC canonical{};
  EXPECT_EQ(data->GetCanonicalFormatEtc(&f, &canonical), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(data->SetData(&f, &medium, FALSE), E_NOTIMPL);
  EXPECT_EQ(data->DAdvise(&f, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);

  // Starts as a non-null value to show that a failed query clears the pointer.
  void *asDrop = reinterpret_cast<void *>(1);
  EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &asDrop), E_NOINTERFACE);
  EXPECT_EQ(asDrop, nullptr);
  void *asUnknown = nullptr;
  ASSERT_EQ(data->QueryInterface(IID_IUnknown, &asUnknown), S_OK);
  EXPECT_EQ(asUnknown, static_cast<void *>(data));
  // The successful query above added a reference to the creator's, so two releases are needed and
  // the second must return 0.
  EXPECT_EQ(data->Release(), 1u);
  EXPECT_EQ(data->Release(), 0u);
}

}  // namespace
