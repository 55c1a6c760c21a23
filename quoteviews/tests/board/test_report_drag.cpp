// Instruments dragged between two boards of a page: inserted at the drop row of a user
// block, moved within it, refused by system and full blocks; the data object's answers,
// the drop target's checks of texts from outside and the in-memory hand-off.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "frame/FrameMessages.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Ole.h"
#include "quoteviews/ReportDragDrop.h"

namespace {

// A data object from outside: CF_TEXT as a global block of the given bytes.
class ForeignData : public IDataObject {
 public:
  explicit ForeignData(std::string bytes) : bytes_(std::move(bytes)) {}
  HRESULT QueryInterface(REFIID, void **object) override {
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }  // lives on the test's stack
  HRESULT GetData(FORMATETC *, STGMEDIUM *medium) override {
    HGLOBAL block = GlobalAlloc(GHND, bytes_.size());
    std::memcpy(GlobalLock(block), bytes_.data(), bytes_.size());
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT QueryGetData(FORMATETC *) override { return S_OK; }

 private:
  std::string bytes_;
  ULONG refs_ = 1;
};

class ReportDragTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  }
  void TearDown() override {
    ClosePage();
    OleUninitialize();
    BoardTest::TearDown();
  }

  // Two boards side by side: `left` shows user block A, `right` market 0's block.
  void OpenTwoBoards() {
    left = OpenBoard({0, userBlockA()}, userBlockA());
    ASSERT_NE(left, nullptr);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_REPORT, &attr);
    right = dynamic_cast<TReport *>(page_->NewView(left->node, &attr, 0.5f, 2));
    ASSERT_NE(right, nullptr);
    page_->LayoutPage();
    driver_.Pump();
    right->Notify(kNotifyLinked, STKPTR(), 0, static_cast<LPARAM>(0xFFFFFFFF));
    driver_.Pump();
    ASSERT_EQ(right->shownBlock, TBlockGroup::GetBlock(0));
  }
  static POINT Centre(TReport *board, int row) {
    const RECT c = Cell(board, 1, row);
    return POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  }
  // Drags grid row `from` of one board onto a point of another's grid.
  void DragRow(TReport *source, int from, TReport *target, POINT to) {
    platform::MessageBoxScript::Clear();
    FrameTrace().clear();
    EXPECT_TRUE(driver_.Drag(source->DrawGrid1, Centre(source, from), target->DrawGrid1, to));
    driver_.Pump();
  }
  std::vector<std::string> Codes(int block) {
    const BLOCKINFO *b = TBlockGroup::GetBlock(block);
    std::vector<std::string> out;
    for (int i = 0; i < b->count; ++i) out.push_back(CodeOf(b->members[i].stk));
    return out;
  }
  std::vector<std::string> RowCodes(TReport *board) {
    std::vector<std::string> out;
    for (int i = 0; i < board->rowCount; ++i) out.push_back(CodeOf(board->rows[i].stk));
    return out;
  }
  static int Told(int block) {
    int n = 0;
    for (const auto &t : FrameTrace()) n += t == "NotifyViews 10 255:65535 " + std::to_string(block);
    return n;
  }

  TReport *left = nullptr;
  TReport *right = nullptr;
};

TEST_F(ReportDragTest, DropsInsertAndMoveWithinAUserBlock) {
  OpenTwoBoards();
  const int a = userBlockA();
  ASSERT_EQ(Codes(a), (std::vector<std::string>{"cu2405", "m2405"}));
  const std::string x = CodeOf(right->rows[3].stk);
  const std::string y = CodeOf(right->rows[4].stk);

  // From the market's board onto the first row: inserted there and current.
  DragRow(right, 4, left, Centre(left, 1));
  EXPECT_EQ(Codes(a), (std::vector<std::string>{x, "cu2405", "m2405"}));
  EXPECT_EQ(RowCodes(left), Codes(a));
  EXPECT_EQ(left->DrawGrid1->Row(), 1);
  EXPECT_EQ(CodeOf(left->attributes.stk), x);
  EXPECT_EQ(Told(a), 1);
  EXPECT_EQ(page_->ActiveView(), static_cast<IView *>(left));
  const BLOCKINFO *b = TBlockGroup::GetBlock(a);
  for (int i = 0; i < b->count; ++i) EXPECT_EQ(b->members[i].ordinal, i);
  EXPECT_NE(sim::ReadFileText(UserBlockFile()).find(x), std::string::npos);

  // Below the last row: appended.
  const RECT last = Cell(left, 1, left->rowCount);
  DragRow(right, 5, left, POINT{(last.left + last.right) / 2, last.bottom + 30});
  EXPECT_EQ(Codes(a), (std::vector<std::string>{x, "cu2405", "m2405", y}));
  EXPECT_EQ(left->DrawGrid1->Row(), 4);

  // Within the block: the first row to the third place, the members between move up.
  DragRow(left, 1, left, Centre(left, 3));
  EXPECT_EQ(Codes(a), (std::vector<std::string>{"cu2405", "m2405", x, y}));
  EXPECT_EQ(left->DrawGrid1->Row(), 3);
  EXPECT_EQ(CodeOf(left->attributes.stk), x);
  // And back up from the fourth place to the second.
  DragRow(left, 4, left, Centre(left, 2));
  EXPECT_EQ(Codes(a), (std::vector<std::string>{"cu2405", y, "m2405", x}));

  // Below the last row from within: moved to the end.
  DragRow(left, 1, left, POINT{last.left + 5, Cell(left, 1, left->rowCount).bottom + 30});
  EXPECT_EQ(Codes(a), (std::vector<std::string>{y, "m2405", x, "cu2405"}));

  // A drag cancelled with Esc hands nothing over.
  platform::MessageBoxScript::Clear();
  FrameTrace().clear();
  right->DrawGrid1->SetDefaultRowHeight(70);  // the press at the grid's centre meets a data row
  EXPECT_TRUE(driver_.DragAndCancel(right->DrawGrid1, left->DrawGrid1));
  driver_.Pump();
  right->DrawGrid1->SetDefaultRowHeight(20);
  EXPECT_EQ(Codes(a), (std::vector<std::string>{y, "m2405", x, "cu2405"}));
  EXPECT_EQ(ReportDropStore().Waiting(), 0u);

  // Onto its own row: nothing changes and nobody is told.
  DragRow(left, 2, left, Centre(left, 2));
  EXPECT_EQ(Codes(a), (std::vector<std::string>{y, "m2405", x, "cu2405"}));
  EXPECT_EQ(Told(a), 0);
  EXPECT_EQ(left->DrawGrid1->Row(), 2);
  SavePng(page_, "quoteviews_report_drag.png");
}

// Only the grid takes drops: a row let go over a board's tab strip hands nothing over (no
// insertion into a user block, no refusal of a system block).
TEST_F(ReportDragTest, ADropOnTheTabStripDoesNothing) {
  OpenTwoBoards();
  const int a = userBlockA();
  const std::vector<std::string> before = Codes(a);
  struct Case {
    const char *what;
    TReport *source;
    TWinControl *target;
  } cases[] = {
      {"the user block's tabs", right, left->Tabs},
      {"the system block's tabs", left, right->Tabs},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    platform::MessageBoxScript::Clear();
    FrameTrace().clear();
    const POINT to{c.target->Width() / 2, c.target->Height() / 2};
    EXPECT_TRUE(driver_.Drag(c.source->DrawGrid1, Centre(c.source, 1), c.target, to));
    driver_.Pump();
    EXPECT_EQ(Codes(a), before);
    EXPECT_EQ(Told(a), 0);
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    EXPECT_EQ(ReportDropStore().Waiting(), 0u);
  }
  // The grid itself still takes them.
  DragRow(right, 4, left, Centre(left, 1));
  EXPECT_EQ(Codes(a).size(), before.size() + 1);
}

TEST_F(ReportDragTest, SystemAndFullBlocksRefuseWithTheirMessages) {
  OpenTwoBoards();
  // (A press on a board's tab strip makes it the active view.)
  driver_.Click(left->Tabs, POINT{left->Tabs->Width() - 5, 5});  // past the tabs
  EXPECT_EQ(page_->ActiveView(), static_cast<IView *>(left));
  driver_.Click(right->Tabs, POINT{right->Tabs->Width() - 5, 5});
  EXPECT_EQ(page_->ActiveView(), static_cast<IView *>(right));
  const int rows = right->rowCount;
  // A member of the system block: nothing, no message.
  DragRow(right, 2, right, Centre(right, 5));
  EXPECT_EQ(right->rowCount, rows);
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());

  // An instrument of another market onto the system block: refused.
  const STKPTR foreign = TBlockGroup::GetBlock(2)->members[0].stk;
  ASSERT_LT(FindReportRow(right->rows, right->rowCount, foreign), 0);
  TBlockGroup::GetBlock(userBlockA())->members[0].stk = foreign;
  left->LoadTab(left->currentTab, true);
  DragRow(left, 1, right, Centre(right, 2));
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  auto box = platform::MessageBoxScript::Records()[0];
  EXPECT_EQ(box.text, "不能向系统板块中添加品种。  ");
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(box.type & (MB_ICONERROR | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
  EXPECT_EQ(TBlockGroup::GetBlock(0)->count, rows);

  // A full user block: refused, nothing changes.
  BLOCKINFO *full = TBlockGroup::GetBlock(userBlockA());
  for (int i = full->count; i < kMaxBlockMembers; ++i) full->members[i] = full->members[0];
  full->count = kMaxBlockMembers;
  DragRow(right, 7, left, Centre(left, 1));
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  box = platform::MessageBoxScript::Records()[0];
  EXPECT_EQ(box.text, "自选品种数量太多，请加至其它自选板块。  ");
  EXPECT_EQ(box.caption, "错误");
  EXPECT_EQ(full->count, kMaxBlockMembers);
  EXPECT_EQ(Told(userBlockA()), 0);
}

TEST_F(ReportDragTest, TheTargetHandsOffOnlyWellFormedTextsUnderNewNumbers) {
  TReport *board = OpenBoard({userBlockA()}, userBlockA());
  ASSERT_NE(board, nullptr);
  driver_.Pump();
  MSG m{};
  while (PeekMessage(&m, board->Handle(), WM_REPORT_DROP, WM_REPORT_DROP, PM_REMOVE)) {
  }
  auto *target = new CReportViewDropTarget(board->Handle());
  const std::string code = CodeOf(TBlockGroup::GetBlock(0)->members[2].stk);
  const std::string text = std::string(M(0)->Folder()) + "," + code;
  const struct {
    std::string bytes;
    bool handedOff;
  } cases[] = {
      {text + std::string(1, '\0'), true},
      {text + std::string(40, '\0'), true},                    // a larger block
      {text, false},                                           // no zero inside the block
      {std::string("SHFEcu2405") + '\0', false},               // no ","
      {std::string(63, 'A').replace(4, 1, ",") + '\0', true},  // 63 bytes: handed off
      {std::string(64, 'A').replace(4, 1, ",") + '\0', false},  // 64 bytes and the zero
  };
  std::vector<unsigned> numbers;
  for (const auto &c : cases) {
    ForeignData data(c.bytes);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&data, 0, POINTL{5, 6}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(target->Drop(&data, 0, POINTL{300, 200}, &effect), S_OK);
    EXPECT_EQ(effect, c.handedOff ? DROPEFFECT_COPY : DROPEFFECT_NONE) << c.bytes.size();
    const bool posted = PeekMessage(&m, board->Handle(), WM_REPORT_DROP, WM_REPORT_DROP, PM_REMOVE) != 0;
    EXPECT_EQ(posted, c.handedOff) << c.bytes.size();
    if (posted) {
      EXPECT_EQ(m.lParam, static_cast<LPARAM>(200 << 16 | 300));
      numbers.push_back(static_cast<unsigned>(m.wParam));
    }
  }
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_NE(numbers[0], numbers[1]);  // two quick drops, two numbers
  EXPECT_EQ(ReportDropStore().Waiting(), 3u);
  // The board takes its number once; a number never issued or taken gives nothing.
  EXPECT_EQ(board->AddDroppedContract(numbers[0], 0, 0), 0);
  EXPECT_EQ(board->AddDroppedContract(numbers[0], 0, 0), -1);
  EXPECT_EQ(board->AddDroppedContract(numbers[2] + 100, 0, 0), -1);
  EXPECT_EQ(board->AddDroppedContract(numbers[2], 0, 0), -1);  // no such market
  EXPECT_EQ(board->AddDroppedContract(numbers[1], 0, 0), 0);   // already a member: nothing moved
  EXPECT_EQ(ReportDropStore().Waiting(), 0u);
  EXPECT_EQ(CodeOf(TBlockGroup::GetBlock(userBlockA())->members[TBlockGroup::GetBlock(userBlockA())->count - 1].stk),
            code);
  // Another format: no copy.
  struct Refusing : ForeignData {
    Refusing() : ForeignData("") {}
    HRESULT QueryGetData(FORMATETC *) override { return DV_E_FORMATETC; }
  } refusing;
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(&refusing, 0, POINTL{}, &effect), E_INVALIDARG);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target->DragOver(0, POINTL{}, &effect), E_INVALIDARG);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragOver(0, POINTL{}, &effect), S_OK);
  EXPECT_EQ(target->DragLeave(), S_OK);
  target->Release();
}

TEST(DragDropStringObject, AnswersOfEveryMethod) {
  char text[kDropTextBytes];
  MakeDropText("SHFE", "cu2405", text);
  EXPECT_STREQ(text, "SHFE,cu2405");
  MakeDropText("SHFE", std::string(80, '9').c_str(), text);
  EXPECT_EQ(std::strlen(text), 63u);

  auto *data = new CDragDropStringObject("SHFE,cu2405");
  FORMATETC format = DropTextFormat();
  STGMEDIUM medium{};
  const size_t blocks = platform::LiveGlobalBlocks();
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  EXPECT_EQ(GlobalSize(medium.hGlobal), kDropTextBytes);
  EXPECT_STREQ(static_cast<const char *>(GlobalLock(medium.hGlobal)), "SHFE,cu2405");
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  EXPECT_EQ(platform::LiveGlobalBlocks(), blocks);

  FORMATETC other = format;
  other.cfFormat = 13;
  FORMATETC file = format;
  file.tymed = TYMED_FILE;
  FORMATETC out{};
  EXPECT_EQ(data->GetData(nullptr, &medium), E_INVALIDARG);
  EXPECT_EQ(data->GetData(&other, &medium), DV_E_FORMATETC);
  EXPECT_EQ(data->GetData(&file, &medium), DV_E_FORMATETC);
  EXPECT_EQ(data->QueryGetData(&format), S_OK);
  EXPECT_EQ(data->QueryGetData(&other), DV_E_FORMATETC);
  EXPECT_EQ(data->QueryGetData(nullptr), E_INVALIDARG);
  EXPECT_EQ(data->GetCanonicalFormatEtc(&format, &out), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(out.cfFormat, format.cfFormat);
  EXPECT_EQ(out.ptd, nullptr);
  EXPECT_EQ(data->GetCanonicalFormatEtc(nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(data->GetDataHere(&format, &medium), E_NOTIMPL);
  EXPECT_EQ(data->GetDataHere(nullptr, &medium), E_INVALIDARG);
  EXPECT_EQ(data->SetData(&format, &medium, FALSE), E_NOTIMPL);
  IEnumFORMATETC *formats = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), E_NOTIMPL);
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_INVALIDARG);
  DWORD connection = 0;
  EXPECT_EQ(data->DAdvise(&format, 0, nullptr, &connection), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->Release(), 0u);

  // The program's drop source: Esc cancels, the left button let go drops.
  IDropSource *source = ReportDropSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, 0), DRAGDROP_S_DROP);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK);
  EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

}  // namespace

namespace {

// A member dropped from another board onto its own row of the user block while another row
// is current: the block stays as it is and nobody is told, the row becomes current with the
// left column kept, and the order entry gets the instrument (the board is the active view).
// An inserted instrument goes to the order entry as well.
TEST_F(ReportDragTest, AMemberDroppedOnItsOwnRowBecomesCurrentAndGoesToTheOrderEntry) {
  OpenTwoBoards();
  const int a = userBlockA();
  ASSERT_EQ(Codes(a), (std::vector<std::string>{"cu2405", "m2405"}));
  left->MoveCurrentRow(2, -1);
  driver_.Pump();
  ASSERT_EQ(left->DrawGrid1->Row(), 2);
  const int leftCol = left->DrawGrid1->LeftCol();
  int from = -1;
  for (int i = 0; i < right->rowCount && from < 0; ++i) {
    if (CodeOf(right->rows[i].stk) == "cu2405") from = i + 1;
  }
  ASSERT_GE(from, 1);
  ASSERT_LE(from, right->DrawGrid1->TopRow() + right->DrawGrid1->VisibleRowCount() - 1);
  const STKPTR cu = right->rows[from - 1].stk;

  DragRow(right, from, left, Centre(left, 1));
  EXPECT_EQ(Codes(a), (std::vector<std::string>{"cu2405", "m2405"}));
  EXPECT_EQ(Told(a), 0);
  EXPECT_EQ(left->DrawGrid1->Row(), 1);
  EXPECT_EQ(left->DrawGrid1->LeftCol(), leftCol);
  EXPECT_TRUE(left->attributes.stk.SameAs(cu));
  EXPECT_EQ(page_->ActiveView(), static_cast<IView *>(left));
  const std::string told = "SetOrderContract " + std::to_string(cu.market) + ":" + std::to_string(cu.index);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), told), FrameTrace().end());
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());

  // An instrument that is not a member, onto the second row: inserted there, current, and
  // given to the order entry.
  const int other = from == 1 ? 2 : 1;
  const STKPTR x = right->rows[other - 1].stk;
  DragRow(right, other, left, Centre(left, 2));
  EXPECT_EQ(Codes(a), (std::vector<std::string>{"cu2405", CodeOf(x), "m2405"}));
  EXPECT_EQ(left->DrawGrid1->Row(), 2);
  const std::string toldX = "SetOrderContract " + std::to_string(x.market) + ":" + std::to_string(x.index);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), toldX), FrameTrace().end());
}

}  // namespace

