// Instruments dragged onto a chart view: the quote board's transfer text shows the
// instrument; texts without a comma or of 64 bytes and more, an unknown market and drags
// that offer no text change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/DropHandOff.h"
#include "platform/Ole.h"
#include "quoteviews/ReportDragDrop.h"
#include "techchart/DrawViewDropTarget.h"
#include "techchart/tests/ChartViewTestSupport.h"

using namespace chart_view_test;

namespace {

// A drag that offers no text.
class NoTextData : public IDataObject {
 public:
  HRESULT QueryInterface(REFIID, void **object) override {
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  HRESULT GetData(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC *) override { return DV_E_FORMATETC; }

 private:
  ULONG refs_ = 1;
};

class ChartDropTest : public ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    SetDropHandOff(&ReportDropStore());
    // The drag source: a small window beside the page that starts a drag when pressed.
    source_ = new TForm(nullptr);
    source_->SetName("DragSource");
    source_->SetBorderStyle(bsNone);
    source_->SetBounds(900, 20, 60, 60);
    source_->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int, int) {
      DWORD effect = 0xFF;
      result_ = DoDragDrop(data_, ReportDropSource(), DROPEFFECT_COPY, &effect);
      effect_ = effect;
    };
    source_->Show();
  }
  void TearDown() override {
    delete source_;
    ClosePage();
    SetDropHandOff(nullptr);
    OleUninitialize();
    ChartViewTest::TearDown();
  }
  // Drags `data` from the source onto the chart; the effect the drag ended with.
  DWORD DragOnto(TTechForm *chart, IDataObject *data) {
    data_ = data;
    effect_ = 0xFF;
    EXPECT_TRUE(driver_.Drag(source_, chart));
    driver_.Pump();
    data_ = nullptr;
    return effect_;
  }

  TForm *source_ = nullptr;
  IDataObject *data_ = nullptr;
  HRESULT result_ = S_OK;
  DWORD effect_ = 0;
};

TEST_F(ChartDropTest, BoardTextShowsTheInstrument) {
  const STKPTR other = AddOther();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(chart->DropTarget, nullptr);
  TMarketData *m = TDataIO::Market(3);
  ASSERT_NE(m, nullptr);
  const STKNAME &entry = M(3)->names[2];
  const std::string code(entry.code, strnlen(entry.code, sizeof entry.code));
  const std::string folder = m->Folder();
  const std::string tooLong = folder + "," + code + std::string(64 - folder.size() - 1 - code.size(), ' ');
  ASSERT_EQ(tooLong.size(), 64u);

  NoTextData noText;
  struct Case {
    const char *what;
    IDataObject *data;
    DWORD effect;
  } refused[] = {
      {"no comma", platform::NewTextDataObject(code.c_str()), DROPEFFECT_NONE},
      {"64 bytes", platform::NewTextDataObject(tooLong.c_str()), DROPEFFECT_NONE},
      {"unknown market", platform::NewTextDataObject(("NOSUCH," + code).c_str()), DROPEFFECT_COPY},
      {"no text", &noText, DROPEFFECT_NONE},
  };
  for (const Case &c : refused) {
    EXPECT_EQ(DragOnto(chart, c.data), c.effect) << c.what;
    EXPECT_EQ(result_, DRAGDROP_S_DROP) << c.what;
    EXPECT_TRUE(chart->attributes.stk.SameAs(kMain)) << c.what;
    c.data->Release();
  }
  EXPECT_EQ(ReportDropStore().Waiting(), 0u);

  // The quote board's own transfer text: copied and shown.
  char text[kDropTextBytes];
  MakeDropText(folder.c_str(), code.c_str(), text);
  auto *board = new CDragDropStringObject(text);
  EXPECT_EQ(DragOnto(chart, board), static_cast<DWORD>(DROPEFFECT_COPY));
  board->Release();
  EXPECT_TRUE(chart->attributes.stk.SameAs(other));
  EXPECT_EQ(ReportDropStore().Waiting(), 0u);
  EXPECT_EQ(page_->ActiveView(), static_cast<IView *>(chart));
}

TEST_F(ChartDropTest, TargetCountsItsReferences) {
  auto *target = new CDrawViewDropTarget(nullptr);
  void *same = nullptr;
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &same), S_OK);
  EXPECT_EQ(same, static_cast<IDropTarget *>(target));
  void *none = reinterpret_cast<void *>(1);
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), S_OK);
  effect = DROPEFFECT_NONE;
  EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), E_INVALIDARG);
  EXPECT_EQ(target->DragLeave(), S_OK);
  EXPECT_EQ(target->Release(), 1u);
  EXPECT_EQ(target->Release(), 0u);  // gone
}

}  // namespace
