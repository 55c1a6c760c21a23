// Drag and drop through the forms driver: a control that starts an OLE drag of
// "market,code" text when the mouse moves with the button held, dragged onto a control of
// another form; the drop delivers CF_TEXT and every reference and block is given back;
// Esc cancels with DROPEFFECT_NONE.
#include <cstring>

#include "forms/tests/FormsTestSupport.h"
#include "platform/Clipboard.h"
#include "platform/GlobalMemory.h"
#include "platform/Ole.h"

namespace {

int g_liveObjects = 0;  // data objects, sources and targets of the test not yet deleted

// Counts its references and deletes itself at 0, as the program's objects do.
template <class I>
class Counted : public I {
 public:
  Counted() { ++g_liveObjects; }
  virtual ~Counted() { --g_liveObjects; }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    const int n = --refs_;
    if (n <= 0) delete this;
    return static_cast<ULONG>(n < 0 ? 0 : n);
  }
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (iid == IID_IUnknown || iid == Iid()) {
      *object = static_cast<I *>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 private:
  static const IID &Iid();
  int refs_ = 1;
};
template <>
const IID &Counted<IDataObject>::Iid() { return IID_IDataObject; }
template <>
const IID &Counted<IDropSource>::Iid() { return IID_IDropSource; }
template <>
const IID &Counted<IDropTarget>::Iid() { return IID_IDropTarget; }

bool IsTextFormat(const FORMATETC *f) {
  return f && f->cfFormat == CF_TEXT && f->dwAspect == DVASPECT_CONTENT && f->lindex == -1 && (f->tymed & TYMED_HGLOBAL);
}

// The text of one drag in a 64-byte buffer, handed out as a new global block each time.
class TextData final : public Counted<IDataObject> {
 public:
  explicit TextData(const char *text) { std::strncpy(buf_, text, sizeof(buf_) - 1); }
  HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (!IsTextFormat(format)) return DV_E_FORMATETC;
    HGLOBAL h = GlobalAlloc(GHND, sizeof(buf_));
    void *p = h ? GlobalLock(h) : nullptr;
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, buf_, sizeof(buf_));
    GlobalUnlock(h);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT QueryGetData(FORMATETC *format) override {
    if (!format) return E_INVALIDARG;
    return IsTextFormat(format) ? S_OK : DV_E_FORMATETC;
  }

 private:
  char buf_[64] = {};
};

class Source final : public Counted<IDropSource> {
 public:
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Takes CF_TEXT as a copy and keeps what it heard.
class Target final : public Counted<IDropTarget> {
 public:
  HRESULT DragEnter(IDataObject *data, DWORD, POINTL, DWORD *effect) override {
    heard += "enter ";
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    *effect = data->QueryGetData(&f) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return *effect ? S_OK : E_INVALIDARG;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD *effect) override { return *effect ? S_OK : E_INVALIDARG; }
  HRESULT DragLeave() override {
    heard += "leave ";
    return S_OK;
  }
  HRESULT Drop(IDataObject *data, DWORD, POINTL pt, DWORD *effect) override {
    heard += "drop ";
    at = POINT{pt.x, pt.y};
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) != S_OK) return E_INVALIDARG;
    if (const char *p = static_cast<const char *>(GlobalLock(m.hGlobal))) {
      text.assign(p, strnlen(p, GlobalSize(m.hGlobal)));
      GlobalUnlock(m.hGlobal);
    }
    ReleaseStgMedium(&m);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::string heard, text;
  POINT at{};
};

// A row that starts a drag of its instrument once the pointer has moved 4 pixels with the
// left button held.
class TDragRow : public TCustomControl {
 public:
  explicit TDragRow(TComponent *owner) : TCustomControl(owner) {}
  HRESULT result = S_OK;
  DWORD effect = 0xFFFF;
  int drags = 0;

 protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    press_ = POINT{x, y};
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseMove(TShiftState s, int x, int y) override {
    TCustomControl::MouseMove(s, x, y);
    if (!(s & ssLeft) || (std::abs(x - press_.x) < 4 && std::abs(y - press_.y) < 4)) return;
    ++drags;
    auto *data = new TextData("SHFE,cu2407");
    auto *source = new Source;
    result = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    data->Release();
    source->Release();
  }

 private:
  POINT press_{};
};

class DragTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    g_liveObjects = 0;
    blocks_ = platform::LiveGlobalBlocks();
    board_ = NewForm<TForm>(Application);
    board_->SetBounds(20, 20, 300, 200);
    row_ = new TDragRow(board_);
    row_->SetParent(board_);
    row_->SetBounds(10, 10, 200, 24);
    chart_ = NewForm<TForm>(Application);
    chart_->SetBounds(400, 100, 300, 200);
    view_ = new TPanel(chart_);
    view_->SetParent(chart_);
    view_->SetAlign(alClient);
    board_->Show();
    chart_->Show();
    target_ = new Target;
    ASSERT_EQ(RegisterDragDrop(view_->Handle(), target_), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(RevokeDragDrop(view_->Handle()), S_OK);
    target_->Release();
    delete board_;
    delete chart_;
    OleUninitialize();
    EXPECT_EQ(g_liveObjects, 0) << "every reference released";
    EXPECT_EQ(platform::LiveGlobalBlocks(), blocks_) << "every block freed";
    FormsTest::TearDown();
  }

  TForm *board_ = nullptr, *chart_ = nullptr;
  TDragRow *row_ = nullptr;
  TPanel *view_ = nullptr;
  Target *target_ = nullptr;
  size_t blocks_ = 0;
};

TEST_F(DragTest, ADragFromOneWindowToAnotherDeliversTheText) {
  ASSERT_TRUE(driver_.Drag(row_, view_));
  EXPECT_EQ(row_->drags, 1);
  EXPECT_EQ(row_->result, DRAGDROP_S_DROP);
  EXPECT_EQ(row_->effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target_->heard, "enter drop ");
  EXPECT_EQ(target_->text, "SHFE,cu2407");
  const POINT centre = view_->ClientToScreen(POINT{view_->Width() / 2, view_->Height() / 2});
  EXPECT_EQ(target_->at.x, centre.x);
  EXPECT_EQ(target_->at.y, centre.y);
  EXPECT_EQ(GetCapture(), nullptr) << "the drag loop gave the pointer back";
}

TEST_F(DragTest, EscCancelsWithNoEffect) {
  ASSERT_TRUE(driver_.DragAndCancel(row_, view_));
  EXPECT_EQ(row_->result, DRAGDROP_S_CANCEL);
  EXPECT_EQ(row_->effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(target_->heard, "enter leave ");
  EXPECT_EQ(target_->text, "");
  // A press on a control that starts no drag is an ordinary press and release.
  EXPECT_FALSE(driver_.Drag(view_, row_));
  EXPECT_EQ(row_->drags, 1);
}

}  // namespace
