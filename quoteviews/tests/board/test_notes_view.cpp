// The notes view on a page: a notes list newest first (3,000 records at most, whole records
// only), the list radios, notes in plain and rich text, a refused note name, and the
// information-mine window: the newest 128 records of an index, its lines by kind, an item
// shown from the text file, and a repeated instrument that only moves the selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TTradeTime.h"
#include "frame/FrameMessages.h"
#include "platform/Files.h"
#include "quoteviews/TInfoLinkDlg.h"
#include "quoteviews/TextPane.h"
#include "quoteviews/TZQNote.h"

namespace {

bool WriteBytes(const char *path, const void *data, size_t size) {
  CreateFolderOf(path);
  HANDLE f = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(f);
  return ok && written == size;
}

NoteRecord Note(int n, const char *file = nullptr) {
  NoteRecord r{};
  r.list = 0;
  r.flags = static_cast<WORD>(n);
  std::snprintf(r.title, sizeof r.title, "公告%d", n);
  if (file != nullptr) std::memcpy(r.file, file, std::min(std::strlen(file), sizeof r.file));
  else std::snprintf(r.file, sizeof r.file, "n%05d.txt", n);
  // 5/(1 + n / 1000) at 9:00 + n mod 60 minutes.
  r.time = static_cast<DWORD>(900 + n % 60) << 20 | static_cast<DWORD>(240500 + 1 + (n / 1000));
  return r;
}

class NotesViewTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    RegisterNotesView();
    TTradeTime::Clear();  // note times unshifted
  }
  void WriteList(int list, const std::vector<NoteRecord> &records, size_t extraBytes = 0) {
    char path[300];
    ASSERT_TRUE(NotesListPath(path, sizeof path, list));
    std::string bytes(reinterpret_cast<const char *>(records.data()), records.size() * sizeof(NoteRecord));
    bytes.append(extraBytes, 'x');
    ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
  }
  static void WriteNote(const char *name, const std::string &text) {
    char path[300];
    ASSERT_TRUE(NoteFilePath(path, sizeof path, name));
    ASSERT_TRUE(WriteBytes(path, text.data(), text.size()));
  }
  TZQNote *OpenNotes(DWORD list = 0) {
    OpenPage(1);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_NOTES, &attr);
    attr.blockNo = list;
    page_->ReplaceView(Child(0)->node, attr, false);
    driver_.Pump();
    return dynamic_cast<TZQNote *>(Child(0));
  }
  void Open(TZQNote *v, int line) {
    v->NoteList->SetItemIndex(line);
    WORD key = VK_RETURN;
    v->NoteListKeyDown(v->NoteList, key, 0);
    driver_.Pump();
  }
};

TEST_F(NotesViewTest, ShowsTheFirst3000RecordsNewestFirstAndIgnoresAPartialRecord) {
  std::vector<NoteRecord> records;
  for (int i = 0; i < 5000; ++i) records.push_back(Note(i));
  WriteList(0, records, 50);
  TZQNote *v = OpenNotes(0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Kind(), VIEW_NOTES);
  EXPECT_EQ(v->NoteList->Items()->Count(), 3000);
  EXPECT_EQ(v->NoteList->Items()->Strings(0), "   5/03  9:59 公告2999");
  EXPECT_EQ(v->NoteList->Items()->Strings(2999), "   5/01  9:00 公告0");
  EXPECT_TRUE(v->RadioButton1->Checked());
  EXPECT_FALSE(v->RadioButton2->Checked());

  // List 2: ten records and a partial one.
  records.resize(10);
  WriteList(2, records, 107);
  driver_.Click(v->RadioButton2);
  driver_.Pump();
  EXPECT_EQ(v->ListNumber(), 2);
  EXPECT_EQ(v->attributes.blockNo, 2u);
  EXPECT_EQ(v->NoteList->Items()->Count(), 10);
  EXPECT_EQ(v->NoteList->Items()->Strings(0), "   5/01  9:09 公告9");
  driver_.Pump();
  SavePng(v, "notes_view_list.png");
}

TEST_F(NotesViewTest, NotesInPlainAndRichTextAndTheRadioOfTheShownListOnlyBringsItBack) {
  WriteList(0, {Note(1), Note(2, "rich.rtf"), Note(3, "..\\evil.txt")});
  WriteNote("n00001.txt", "第一条公告\r\n详见 http://example.com/n1\r\n");
  WriteNote("rich.rtf", "{\\rtf1\\ansi {\\b 加粗标题}\\par 正文内容\\par}");
  TZQNote *v = OpenNotes(0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->NoteList->Items()->Count(), 3);
  Open(v, 2);  // the oldest: n00001.txt
  EXPECT_TRUE(v->RichEdit1->Visible());
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "第一条公告");
  driver_.Pump();
  SavePng(v, "notes_view_text.png");

  // The radio of the list already shown brings the list back and reads nothing.
  v->RichEdit1->SetVisible(true);
  v->NoteList->Items()->Add("marker");
  v->RadioButton1->SetChecked(false);
  driver_.Click(v->RadioButton1);
  driver_.Pump();
  EXPECT_TRUE(v->NoteList->Visible());
  EXPECT_FALSE(v->RichEdit1->Visible());
  EXPECT_EQ(v->NoteList->Items()->Count(), 4);
  v->LoadNoteList();

  Open(v, 1);  // rich.rtf
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "加粗标题");
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(1), "正文内容");
  WORD key = VK_ESCAPE;
  v->RichEdit1KeyDown(v->RichEdit1, key, 0);
  EXPECT_TRUE(v->NoteList->Visible());

  // A name that is not a plain file name: an empty text and no path.
  Open(v, 0);
  EXPECT_TRUE(v->RichEdit1->Visible());
  EXPECT_EQ(v->RichEdit1->Text(), "");
  EXPECT_EQ(v->textPath, "");

  // Code 1 with list 2 switches lists and checks its radio.
  v->Notify(kNotifyLinked, STKPTR(), 2, 0);
  EXPECT_TRUE(v->RadioButton2->Checked());
  EXPECT_EQ(v->ListNumber(), 2);
  EXPECT_TRUE(v->NoteList->Visible());
}

// The notes as the trader goes through them: Enter on a line opens its note and Enter in
// the text goes back; a double click opens a line; two presses in the text within 300 ms go
// back, two further apart do not; the radio "深圳信息" shows list 2; Esc on the list goes
// back to the view the notes replaced.
TEST_F(NotesViewTest, KeysClicksAndTheRadioAsTheTraderUsesThem) {
  WriteList(0, {Note(1), Note(2)});
  WriteList(2, {Note(7), Note(8), Note(9)});
  WriteNote("n00001.txt", "上海一\r\n");
  WriteNote("n00002.txt", "上海二\r\n");
  TZQNote *v = OpenNotes(0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->NoteList->Items()->Count(), 2);
  auto middle = [](const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };

  driver_.Click(v->NoteList, middle(v->NoteList->ItemRect(0)));  // the newest: note 2
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  ASSERT_TRUE(v->RichEdit1->Visible());
  EXPECT_FALSE(v->NoteList->Visible());
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "上海二");
  EXPECT_EQ(driver_.FocusedControl(), v->RichEdit1);
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  EXPECT_TRUE(v->NoteList->Visible());
  EXPECT_FALSE(v->RichEdit1->Visible());

  driver_.DoubleClick(v->NoteList, middle(v->NoteList->ItemRect(1)));
  driver_.Pump();
  ASSERT_TRUE(v->RichEdit1->Visible());
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "上海一");
  driver_.Advance(1000);
  driver_.Click(v->RichEdit1, POINT{20, 20});
  driver_.Advance(400);
  driver_.Click(v->RichEdit1, POINT{20, 20});
  driver_.Pump();
  EXPECT_TRUE(v->RichEdit1->Visible());
  driver_.Advance(100);
  driver_.Click(v->RichEdit1, POINT{20, 20});
  driver_.Pump();
  EXPECT_TRUE(v->NoteList->Visible());
  EXPECT_FALSE(v->RichEdit1->Visible());

  driver_.Click(v->RadioButton2);
  driver_.Pump();
  EXPECT_TRUE(v->RadioButton2->Checked());
  EXPECT_FALSE(v->RadioButton1->Checked());
  EXPECT_EQ(v->ListNumber(), 2);
  EXPECT_EQ(v->attributes.blockNo, 2u);
  ASSERT_EQ(v->NoteList->Items()->Count(), 3);
  EXPECT_NE(v->NoteList->Items()->Strings(0).find("公告9"), std::string::npos);

  std::vector<LPARAM> back;
  Application->OnMessage = [&](MSG &msg, bool &) {
    if (msg.hwnd == page_->Handle() && msg.message == WM_PAGE_BACK) back.push_back(msg.lParam);
  };
  driver_.Click(v->NoteList, middle(v->NoteList->ItemRect(0)));
  const LPARAM self = reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(v));
  driver_.PressKey(VK_ESCAPE);
  driver_.Pump();
  Application->OnMessage = nullptr;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], self);
}

// A notes view as it comes up: the newest note is the current line and the list has the
// keys, so ↓ moves to the second line and Enter opens it; a "www." link clicked in that note
// opens in the browser as an http address.
TEST_F(NotesViewTest, TheFirstLineIsCurrentAndTheListTakesDownAndEnter) {
  WriteList(0, {Note(1), Note(2), Note(3)});
  WriteNote("n00002.txt", "详见 www.example.com/n2 网页\r\n");
  TZQNote *v = OpenNotes(0);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->NoteList->Items()->Count(), 3);
  EXPECT_EQ(v->NoteList->ItemIndex(), 0);
  EXPECT_EQ(driver_.FocusedControl(), v->NoteList);
  driver_.PressKey(VK_DOWN);
  EXPECT_EQ(v->NoteList->ItemIndex(), 1);
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  ASSERT_TRUE(v->RichEdit1->Visible());
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "详见 www.example.com/n2 网页");
  const auto links = LinksOpenedBy([&] { ClickCharacter(v->RichEdit1, 5); });
  EXPECT_EQ(links, std::vector<std::string>{"http://www.example.com/n2"});
  // A list that is read again (a new list file arrived) has its newest line current again.
  WriteList(0, {Note(1), Note(2), Note(3), Note(4)});
  v->BackToList();
  v->NoteList->SetItemIndex(2);
  v->LoadNoteList();
  EXPECT_EQ(v->NoteList->Items()->Count(), 4);
  EXPECT_EQ(v->NoteList->ItemIndex(), 0);
}

// The notes view's own strip: dark blue buttons on the button face, orange under the
// mouse; and the line clicked shows inverted in the list's own colours.
TEST_F(NotesViewTest, TheStripAndTheSelectedLineInTheViewsOwnColours) {
  platform::RecordDrawnTexts(true);
  WriteList(0, {Note(1), Note(2), Note(3)});
  TZQNote *v = OpenNotes(0);
  ASSERT_NE(v, nullptr);
  TMVCmdBox *strip = v->cmdBox;
  ASSERT_NE(strip, nullptr);
  auto at = [&](int x, int y) {
    const platform::Surface *s = platform::WindowSurface(strip->m_hWnd);
    return s != nullptr ? static_cast<COLORREF>(platform::ColorFromPixel(s->Pixel(x, y))) : CLR_INVALID;
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE), darkBlue = RGB(0x00, 0x00, 0x84), orange = RGB(0xFF, 0x82, 0x00);
  // The button's frame and the ground inside it.
  EXPECT_EQ(at(0, 7), darkBlue);
  EXPECT_EQ(at(15, 0), darkBlue);
  EXPECT_EQ(at(1, 1), face);
  RECT r;
  GetWindowRect(strip->m_hWnd, &r);
  driver_.MouseAt(WM_MOUSEMOVE, POINT{r.left + 5, r.top + 5});
  driver_.Pump();
  ASSERT_EQ(strip->HotIndex(), 0);
  EXPECT_EQ(at(0, 7), orange);
  EXPECT_EQ(at(1, 1), face);

  ExpectListSelectionInTheViewsColours(v->NoteList, 1, 2);
  SavePng(v, "notes_view_strip_and_line.png");
}

// ---- The information mine ----

BaseIndexRecord MineRecord(int n, int32_t start, int32_t length) {
  BaseIndexRecord r{};
  r.date = static_cast<DWORD>(20240000 + 100 * (1 + n / 28 % 12) + 1 + n % 28);
  r.time = static_cast<DWORD>(90000 + n % 60 * 100);
  std::snprintf(r.title, sizeof r.title, "信息%d", n);
  std::snprintf(r.key, sizeof r.key, "K%d", n);
  r.start = start;
  r.length = length;
  return r;
}

class InfoMineTest : public BoardTest {
 protected:
  void TearDown() override {
    delete InfoLinkDlg;
    InfoLinkDlg = nullptr;
    BoardTest::TearDown();
  }
  void WriteBase(const STKPTR &s, unsigned kind, const std::vector<BaseIndexRecord> &records, const std::string &text,
                 size_t extra = 0) {
    const char *code = M(s.market)->names[s.index].code;
    char path[MAX_PATH];
    ASSERT_TRUE(BaseIndexFilePath(path, sizeof path, *M(s.market), code, kind));
    std::string bytes(reinterpret_cast<const char *>(records.data()), records.size() * sizeof(BaseIndexRecord));
    bytes.append(extra, 'x');
    ASSERT_TRUE(WriteBytes(path, bytes.data(), bytes.size()));
    ASSERT_TRUE(BaseTextFilePath(path, sizeof path, *M(s.market), code, kind));
    ASSERT_TRUE(WriteBytes(path, text.data(), text.size()));
  }
};

TEST_F(InfoMineTest, ShowsTheNewest128RecordsNewestFirstAndAnItemFromTheText) {
  const STKPTR s(0, 0, 2);
  const std::string text = "第一条信息内容。第二条。";
  std::vector<BaseIndexRecord> records;
  for (int i = 0; i < 300; ++i) records.push_back(MineRecord(i, 0, 16));
  records[299] = MineRecord(299, -1, 0);
  std::memset(records[298].title, 'A', sizeof records[298].title);  // no terminating zero
  WriteBase(s, 2, records, text, 100);
  ShowInfoMine(2, 297, s);
  ASSERT_NE(InfoLinkDlg, nullptr);
  TInfoLinkDlg *w = InfoLinkDlg;
  driver_.Pump();
  EXPECT_EQ(w->Caption(), "信息地雷");
  EXPECT_TRUE(w->Visible());
  ASSERT_EQ(w->ListBox1->Items()->Count(), 128);
  ASSERT_EQ(w->records.size(), 128u);
  EXPECT_EQ(w->ListBox1->Items()->Strings(0), "2024.11.20 信息299 (0字)");
  EXPECT_EQ(w->ListBox1->Items()->Strings(1), "2024.11.19 " + std::string(63, 'A') + " (8字)");
  EXPECT_EQ(w->ListBox1->Items()->Strings(127), "2024.07.05 信息172 (8字)");
  // Record 297 of the newest 128 is out of range: nothing selected.
  EXPECT_EQ(w->ListBox1->ItemIndex(), -1);
  driver_.Pump();
  SavePng(w, "info_mine_list.png");

  // Another kind shows times.
  EXPECT_EQ(InfoMineLine(3, MineRecord(5, 0, 10)), "09:05:00 信息5 (5字)");

  // A double click on the first line: record -1 shows the whole file.
  w->ListBox1->SetItemIndex(0);
  w->ListBox1DblClick(w->ListBox1);
  EXPECT_TRUE(w->RichEdit1->Visible());
  EXPECT_EQ(w->RichEdit1->Text(), text);
  driver_.Pump();
  SavePng(w, "info_mine_text.png");

  // The same instrument and kind again: the list stays, the selection moves.
  w->ListBox1->Items()->Add("marker");
  ShowInfoMine(2, 120, s);
  EXPECT_EQ(w->ListBox1->Items()->Count(), 129);
  EXPECT_EQ(w->ListBox1->ItemIndex(), 7);
  EXPECT_TRUE(w->ListBox1->Visible());
  // A text arriving while the list shows does not open it.
  w->OnItemArrived(2, s);
  EXPECT_FALSE(w->RichEdit1->Visible());

  // Closing hides.
  w->Close();
  driver_.Pump();
  EXPECT_EQ(InfoLinkDlg, w);
  EXPECT_FALSE(w->Visible());
}

// A "www." link in an information-mine item, clicked: the browser gets it as an http address.
TEST_F(InfoMineTest, AWwwLinkClickedOpensAsHttp) {
  const STKPTR s(0, 0, 2);
  const std::string text = "详见 www.example.com/mine 网页";
  WriteBase(s, 2, {MineRecord(1, -1, 0)}, text);
  ShowInfoMine(2, 0, s);
  ASSERT_NE(InfoLinkDlg, nullptr);
  TInfoLinkDlg *w = InfoLinkDlg;
  driver_.Pump();
  w->ListBox1->SetItemIndex(0);
  w->ListBox1->SetFocus();
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  ASSERT_TRUE(w->RichEdit1->Visible());
  ASSERT_EQ(w->RichEdit1->Text(), text);
  const auto links = LinksOpenedBy([&] { ClickCharacter(w->RichEdit1, 5); });
  EXPECT_EQ(links, std::vector<std::string>{"http://www.example.com/mine"});
}

// The hidden "联动(&S)" of the list's and of the text's context menus shows and inverts the
// linked flag.
TEST_F(NotesViewTest, TheHiddenLinkedItemsShowAndInvertTheLinkedFlag) {
  TZQNote *view = OpenNotes();
  ASSERT_NE(view, nullptr);
  CheckHiddenLinkedItem(view, view->NMSGS1, [&] { driver_.RightClick(view->NoteList); });
  CheckHiddenLinkedItem(view, view->NMSGS2, [&] { view->PopupMenu2->Popup(100, 100); });
}

}  // namespace

namespace {

// The information mine by the keyboard and the mouse: a double click or Enter on a line
// shows its item and gives the text the focus; Esc or Enter in the text, or a second press
// on it within 300 ms, goes back to the list; Esc in the list hides the window. An item
// text that arrives while the text shows is shown again; a new index while the window
// shows rebuilds the list. The window takes the scheme's colours and font record 2.
TEST_F(InfoMineTest, KeysAndPressesMoveBetweenTheListAndTheItem) {
  const STKPTR s(0, 0, 3);
  const std::string text = "甲条目内容。乙条目。";
  WriteBase(s, 3, {MineRecord(0, 0, 12), MineRecord(1, 12, 8), MineRecord(2, -1, 0)}, text);
  ColorTable[26] = RGB(20, 30, 60);
  ColorTable[45] = RGB(240, 220, 90);
  ShowInfoMine(3, 1, s);
  ASSERT_NE(InfoLinkDlg, nullptr);
  TInfoLinkDlg *w = InfoLinkDlg;
  driver_.Pump();
  ASSERT_EQ(w->ListBox1->Items()->Count(), 3);
  EXPECT_EQ(w->ListBox1->ItemIndex(), 1);  // record 1 is the middle line
  EXPECT_EQ(GetFocus(), w->ListBox1->Handle());
  // Colours and the item height.
  EXPECT_EQ(static_cast<COLORREF>(w->Color()) & 0xFFFFFF, ColorTable[26]);
  EXPECT_EQ(static_cast<COLORREF>(w->RichEdit1->Font()->Color()) & 0xFFFFFF, ColorTable[45]);
  EXPECT_EQ(w->RichEdit1->Font()->Name(), std::string(FontTable[1].face, strnlen(FontTable[1].face, sizeof FontTable[1].face)));
  EXPECT_EQ(w->ListBox1->ItemHeight(), static_cast<int>(FontTextHeight(w->Font(), "啊") * 1.6));

  // A double click on the last line (record 0).
  const RECT last = w->ListBox1->ItemRect(2);
  driver_.DoubleClick(w->ListBox1, POINT{(last.left + last.right) / 2, (last.top + last.bottom) / 2});
  driver_.Pump();
  ASSERT_TRUE(w->RichEdit1->Visible());
  EXPECT_FALSE(w->ListBox1->Visible());
  EXPECT_EQ(w->RichEdit1->Text(), "甲条目内容。");
  EXPECT_EQ(GetFocus(), w->RichEdit1->Handle());
  driver_.Pump();
  SavePng(w, "info_mine_item.png");

  // Esc in the text: the list again, with the focus.
  driver_.PressKey(VK_ESCAPE);
  driver_.Pump();
  EXPECT_TRUE(w->ListBox1->Visible());
  EXPECT_FALSE(w->RichEdit1->Visible());
  EXPECT_EQ(GetFocus(), w->ListBox1->Handle());
  EXPECT_TRUE(w->Visible());

  // Enter on the middle line shows record 1; Enter in the text goes back.
  w->ListBox1->SetItemIndex(1);
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  ASSERT_TRUE(w->RichEdit1->Visible());
  EXPECT_EQ(w->RichEdit1->Text(), "乙条目。");
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  EXPECT_TRUE(w->ListBox1->Visible());

  // Two presses on the text 300 ms apart stay; a third within 300 ms goes back.
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  ASSERT_TRUE(w->RichEdit1->Visible());
  const POINT inText{20, 20};
  driver_.Click(w->RichEdit1, inText);
  platform::AdvanceTestClock(301);
  driver_.Click(w->RichEdit1, inText);
  driver_.Pump();
  EXPECT_TRUE(w->RichEdit1->Visible());
  platform::AdvanceTestClock(120);
  driver_.Click(w->RichEdit1, inText);
  driver_.Pump();
  EXPECT_TRUE(w->ListBox1->Visible());
  EXPECT_FALSE(w->RichEdit1->Visible());

  {
    // The frame's part: an arriving item text is shown again while the text shows ...
    QuoteInfoWindows windows;
    driver_.PressKey(VK_RETURN);
    driver_.Pump();
    ASSERT_TRUE(w->RichEdit1->Visible());
    WriteBase(s, 3, {MineRecord(0, 0, 12), MineRecord(1, 12, 8), MineRecord(2, -1, 0)}, "甲条目内容。丙条目。");
    windows.BaseTextArrived(s, 3);
    EXPECT_EQ(w->RichEdit1->Text(), "丙条目。");
    // ... not for another kind or instrument ...
    WriteBase(s, 3, {MineRecord(0, 0, 12), MineRecord(1, 12, 8), MineRecord(2, -1, 0)}, "甲条目内容。丁条目。");
    windows.BaseTextArrived(s, 2);
    windows.BaseTextArrived(STKPTR(0, 0, 4), 3);
    EXPECT_EQ(w->RichEdit1->Text(), "丙条目。");
    // ... and a new index rebuilds the list, which shows.
    WriteBase(s, 3, {MineRecord(0, 0, 12), MineRecord(1, 12, 8), MineRecord(2, -1, 0), MineRecord(3, 0, 4)},
              "甲条目内容。丁条目。");
    windows.BaseIndexArrived(s, 3);
    EXPECT_EQ(w->ListBox1->Items()->Count(), 4);
    EXPECT_TRUE(w->ListBox1->Visible());
    EXPECT_FALSE(w->RichEdit1->Visible());

    // Esc in the list hides the window.
    w->ListBox1->SetFocus();
    driver_.PressKey(VK_ESCAPE);
    driver_.Pump();
    EXPECT_FALSE(w->Visible());
  }
  // The frame's part deletes the window at shutdown.
  EXPECT_EQ(InfoLinkDlg, nullptr);
}

}  // namespace

