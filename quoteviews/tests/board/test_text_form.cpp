// The F10 text view on a page: the base files read from the market folder, the section
// band and its clicks, bad index records, the neighbours and the links of the text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "platform/RichEdit.h"
#include "quoteviews/BaseInfoFiles.h"
#include "quoteviews/TTextForm.h"

namespace {

BaseIndexRecord IndexRecord(const std::string &title, int32_t start, int32_t length, const char *key = "K") {
  BaseIndexRecord r{};
  std::memcpy(r.title, title.data(), std::min(title.size(), sizeof r.title));
  std::snprintf(r.key, sizeof r.key, "%s", key);
  r.start = start;
  r.length = length;
  return r;
}

bool WriteBytes(const char *path, const void *data, size_t size) {
  CreateFolderOf(path);
  HANDLE f = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(f, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(f);
  return ok && written == size;
}

class TextFormTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    RegisterTextFormView();
    SetLinkOpener([this](const std::string &url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    SetLinkOpener(nullptr);
    platform::RecordDrawnTexts(false);
    BoardTest::TearDown();
  }

  // Writes the instrument's kind-1 index and text.
  void WriteBase(const STKPTR &s, const std::vector<BaseIndexRecord> &records, const std::string &text) {
    const char *code = M(s.market)->names[s.index].code;
    char path[MAX_PATH];
    ASSERT_TRUE(BaseIndexFilePath(path, sizeof path, *M(s.market), code, 1));
    ASSERT_TRUE(WriteBytes(path, records.data(), records.size() * sizeof(BaseIndexRecord)));
    ASSERT_TRUE(BaseTextFilePath(path, sizeof path, *M(s.market), code, 1));
    ASSERT_TRUE(WriteBytes(path, text.data(), text.size()));
  }

  // A page whose one view is an F10 view of the instrument (with an instrument list when
  // given: its handle and the instrument's place).
  TTextForm *OpenText(const STKPTR &s, DWORD list = 0, int place = 0, DWORD block = 0) {
    OpenPage(1);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_F10, &attr);
    attr.stk = s;
    attr.blockNo = block;
    attr.list = list;
    attr.listPos = place;
    page_->ReplaceView(Child(0)->node, attr, false);
    driver_.Pump();
    return Text();
  }
  TTextForm *Text() { return dynamic_cast<TTextForm *>(Child(0)); }

  std::vector<std::string> BandTexts(TTextForm *view) {
    view->Repaint();
    driver_.Pump();
    std::vector<std::string> out;
    for (const auto &t : driver_.DrawnTexts(view)) out.push_back(t.text);
    return out;
  }
  static bool Has(const std::vector<std::string> &texts, const std::string &text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  std::vector<std::string> opened;
};

TEST_F(TextFormTest, ShowsTheBandAndTheFirstSectionAndAClickShowsAnother) {
  platform::RecordDrawnTexts(true);
  const STKPTR s(0, 0, 1);
  std::vector<BaseIndexRecord> records;
  const std::string text = "公司概况：上海铜业。第二节：财务数据摘要。";
  const std::string first = "公司概况：上海铜业。";
  for (int i = 0; i < 20; ++i) {
    const std::string title = i == 0 ? "公司概况" : (i == 1 ? "财务数据" : "第" + std::to_string(i) + "节");
    records.push_back(i == 0 ? IndexRecord(title, 0, static_cast<int32_t>(first.size()))
                             : IndexRecord(title, static_cast<int32_t>(first.size()),
                                      static_cast<int32_t>(text.size() - first.size())));
  }
  WriteBase(s, records, text);
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Kind(), VIEW_F10);
  EXPECT_NE(view->AsF10View(), nullptr);
  EXPECT_EQ(view->RichEdit1->Text(), first);

  // 16 records held (the index buffer is 4,096 bytes), 2 x c reachable on the band.
  EXPECT_EQ(view->index[15].title[0] != 0, true);
  const int c = view->ButtonsPerRow();
  ASSERT_GE(c, 2);
  auto band = BandTexts(view);
  SavePng(view, "text_form_wide.png");
  EXPECT_TRUE(Has(band, "公司概况"));
  EXPECT_TRUE(Has(band, "财务数据"));
  EXPECT_TRUE(Has(band, std::string(M(0)->names[1].name)));
  EXPECT_TRUE(Has(band, std::string(M(0)->names[1].code)));
  EXPECT_TRUE(Has(band, std::string(M(0)->names[0].name) + "▲"));
  EXPECT_TRUE(Has(band, std::string(M(0)->names[2].name) + "▼"));
  EXPECT_FALSE(Has(band, "第16节"));
  const auto selected = driver_.FindText(view, "公司概况");
  ASSERT_TRUE(selected.has_value());
  EXPECT_EQ(selected->color, ColorTable[59]);

  // The second button shows the rest of the text.
  driver_.Click(view, POINT{95 + 75 + 30, 10});
  driver_.Pump();
  EXPECT_EQ(view->section, 1);
  EXPECT_EQ(view->RichEdit1->Text(), text.substr(first.size()));
  // A button of the second row: section c.
  driver_.Click(view, POINT{95 + 30, 2 + 24 + 10});
  driver_.Pump();
  EXPECT_EQ(view->section, c);
}

TEST_F(TextFormTest, WholeFileAndBadRecordsGiveTheWholeTextOrAnEmptySection) {
  const std::string text = "全文：Whole text of the file.";
  // 64 bytes without a terminating zero, half a character at the end.
  std::string longTitle;
  for (int i = 0; i < 31; ++i) longTitle += "中";
  longTitle += "x\xD6";
  ASSERT_EQ(longTitle.size(), 64u);
  struct Case {
    BaseIndexRecord record;
    BaseSection expected;
    std::string shown;
  } cases[] = {
      {IndexRecord("全部", -1, 0), BaseSection::Loaded, text},
      {IndexRecord("过界", 1000, 10), BaseSection::Empty, ""},
      {IndexRecord("负长", 2, -5), BaseSection::Empty, ""},
      {IndexRecord("零长", 0, 0), BaseSection::Empty, ""},
      {IndexRecord("负起", -7, 5), BaseSection::Empty, ""},
      {IndexRecord("超长", 4, 100000), BaseSection::Loaded, text.substr(4)},
  };
  const STKPTR s(0, 0, 2);
  std::vector<BaseIndexRecord> records;
  for (const Case &c : cases) records.push_back(c.record);
  records.push_back(IndexRecord(longTitle, 0, 4));
  WriteBase(s, records, text);
  const char *code = M(0)->names[2].code;
  for (const Case &c : cases) {
    std::string got;
    EXPECT_EQ(ReadBaseSection(*M(0), code, 1, c.record, &got), c.expected) << c.record.title;
    EXPECT_EQ(got, c.shown) << c.record.title;
  }
  // The unterminated title is cut at its 64 bytes without the half character; its button
  // prefix keeps whole characters.
  BaseIndexRecord held[kBaseSections];
  EXPECT_EQ(ReadBaseIndex(*M(0), code, 1, held), 7);
  EXPECT_EQ(BaseTitle(held[6]).size(), 63u);
  EXPECT_EQ(BaseTitlePrefix(held[6], 8), "中中中中");
  EXPECT_EQ(BaseTitlePrefix(held[6], 7), "中中中");
  // A code that is not a plain name reads nothing.
  EXPECT_EQ(ReadBaseIndex(*M(0), "..\\x", 1, held), 0);

  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->RichEdit1->Text(), text);
  // A section past the end leaves the box empty and nothing crashes.
  driver_.Click(view, POINT{95 + 75 + 30, 10});
  driver_.Pump();
  EXPECT_EQ(view->section, 1);
  EXPECT_EQ(view->RichEdit1->Text(), "");
}

TEST_F(TextFormTest, NarrowFormShowsThreeButtonsAndTheHint) {
  platform::RecordDrawnTexts(true);
  const STKPTR s(0, 0, 0);
  std::vector<BaseIndexRecord> records;
  for (int i = 0; i < 8; ++i) records.push_back(IndexRecord("节" + std::to_string(i), -1, 0));
  WriteBase(s, records, "text");
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  view->SetBounds(0, 0, 500, 400);
  driver_.Pump();
  EXPECT_EQ(view->ButtonsPerRow(), 3);
  const auto band = BandTexts(view);
  SavePng(view, "text_form_narrow.png");
  EXPECT_TRUE(Has(band, TTextForm::kNarrowHint));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Has(band, "节" + std::to_string(i))) << i;
  EXPECT_FALSE(Has(band, "节6"));
  // The text box sits below the hint.
  EXPECT_EQ(view->RichEdit1->Top(), 64 + 24);
  EXPECT_EQ(view->RichEdit1->Left(), 12);
}

TEST_F(TextFormTest, PageDownOnTheLastEntryOfAListGoesToTheFirst) {
  const STKPTR entries[3] = {STKPTR(0, 0, 4), STKPTR(1, 0, 2), STKPTR(0, 0, 7)};
  const DWORD list = NewStkList(entries, 3);
  TTextForm *view = OpenText(entries[2], list, 2);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->NextInstrument().SameAs(entries[0]));
  EXPECT_TRUE(view->PreviousInstrument().SameAs(entries[1]));
  PostMessage(view->Handle(), WM_KEYDOWN, VK_NEXT, 0);
  driver_.Pump();
  EXPECT_TRUE(view->attributes.stk.SameAs(entries[0]));
  EXPECT_EQ(view->attributes.listPos, 0);
  // The neighbour box: its upper half goes back.
  const int c = view->ButtonsPerRow();
  driver_.Click(view, POINT{105 + 75 * c + 20, 10});
  driver_.Pump();
  EXPECT_TRUE(view->attributes.stk.SameAs(entries[2]));
  EXPECT_EQ(view->attributes.listPos, 2);
}

TEST_F(TextFormTest, WithoutAUsableListTheNeighboursComeFromTheBlockOrTheMarket) {
  // A list without entries counts as no list (no division by its zero count).
  const DWORD empty = NewStkList(nullptr, 0);
  const STKPTR s(0, 0, 3);
  TTextForm *view = OpenText(s, empty, 0, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->NextInstrument().SameAs(STKPTR(0, 0, 4)));
  EXPECT_TRUE(view->PreviousInstrument().SameAs(STKPTR(0, 0, 2)));
  PostMessage(view->Handle(), WM_KEYDOWN, VK_PRIOR, 0);
  driver_.Pump();
  EXPECT_TRUE(view->attributes.stk.SameAs(STKPTR(0, 0, 2)));

  // In a user block: its members in order, wrapping.
  ClosePage();
  const STKPTR cu = Stk(0, "cu2405");
  TTextForm *inBlock = OpenText(cu, 0, 0, static_cast<DWORD>(userBlockA()));
  ASSERT_NE(inBlock, nullptr);
  EXPECT_TRUE(inBlock->NextInstrument().SameAs(Stk(1, "m2405")));
  EXPECT_TRUE(inBlock->PreviousInstrument().SameAs(Stk(1, "m2405")));
}

TEST_F(TextFormTest, ArrivalsReloadAndEscGoesBack) {
  const STKPTR s(0, 0, 5);
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->index[0].title[0], 0);
  EXPECT_EQ(view->RichEdit1->Text(), "");
  WriteBase(s, {IndexRecord("概况", -1, 0)}, "新到的资料");
  // Another instrument's arrival changes nothing; the view's own index reloads.
  view->Notify(kNotifyBaseInfo, STKPTR(0, 0, 6), 0, 0);
  EXPECT_EQ(view->index[0].title[0], 0);
  view->Notify(kNotifyBaseInfo, s, 0, 0);
  EXPECT_EQ(BaseTitle(view->index[0]), "概况");
  EXPECT_EQ(view->RichEdit1->Text(), "新到的资料");
  WriteBase(s, {IndexRecord("概况", -1, 0)}, "更新的资料");
  view->Notify(kNotifyBaseInfo, s, 1, 0);
  EXPECT_EQ(view->RichEdit1->Text(), "更新的资料");

  // The size step stays within 0..10.
  for (int i = 0; i < 12; ++i) view->Notify(15, s, 1, 0);
  EXPECT_EQ(view->fontStep, 10);
  for (int i = 0; i < 12; ++i) view->Notify(15, s, static_cast<DWORD>(-1), 0);
  EXPECT_EQ(view->fontStep, 0);

  // Code 1 takes another instrument and the record's list.
  const STKPTR entries[2] = {STKPTR(0, 0, 5), STKPTR(0, 0, 8)};
  const DWORD list = NewStkList(entries, 2);
  HoldStkList(list);
  VIEW_ATTR_12 given;
  DefaultViewAttr(VIEW_F10, &given);
  given.list = list;
  given.listPos = 1;
  view->Notify(kNotifyLinked, entries[1], 0, reinterpret_cast<LPARAM>(&given));
  EXPECT_EQ(given.list, 0u);
  EXPECT_EQ(view->attributes.list, list);
  EXPECT_TRUE(view->attributes.stk.SameAs(entries[1]));
  EXPECT_EQ(view->index[0].title[0], 0);

  // Esc in the text goes back to the view before (none: the page keeps this one).
  view->RichEdit1->SetFocus();
  driver_.PressKey(VK_ESCAPE);
  driver_.Pump();
  EXPECT_NE(Child(0), nullptr);
}

TEST_F(TextFormTest, TheFocusThatReachesTheViewGoesIntoItsTextWhosePagesTheKeysTurn) {
  const STKPTR s(0, 0, 5);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "第" + std::to_string(i) + "行\r\n";
  WriteBase(s, {IndexRecord("概况", -1, 0)}, text);
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  ASSERT_GT(SendMessage(view->RichEdit1->Handle(), EM_GETLINECOUNT, 0, 0), 100);
  // Made active by the page, and given the focus as a whole (as the frame does after the
  // keyboard wizard): either way the text has it.
  EXPECT_EQ(GetFocus(), view->RichEdit1->Handle());
  ::SetFocus(view->Handle());
  driver_.Pump();
  EXPECT_EQ(GetFocus(), view->RichEdit1->Handle());
  // Page Down pages the text; the instrument stays.
  EXPECT_EQ(SendMessage(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  driver_.PressKey(VK_NEXT);
  driver_.Pump();
  EXPECT_GT(SendMessage(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_TRUE(view->attributes.stk.SameAs(s));
}

// The neighbour box's ▲ and ▼ post Page Up and Page Down to the form, which moves to the
// previous and next instrument: the view's own list with its place, else the block, else the
// market, wrapping at the ends. The text and the band are the new instrument's.
TEST_F(TextFormTest, PageKeysStepThroughTheListOrTheBlockOrTheMarket) {
  platform::RecordDrawnTexts(true);
  const STKPTR listed[3] = {STKPTR(0, 0, 4), STKPTR(1, 0, 2), STKPTR(0, 0, 7)};
  const STKPTR cu = Stk(0, "cu2405"), m = Stk(1, "m2405");
  const STKPTR lastOfMarket(0, 0, static_cast<WORD>(M(0)->count - 1));
  const struct Case {
    const char *name;
    bool list;      // the view holds the list `listed`
    int place;      // its place in it
    STKPTR shown;   // the instrument shown at first (without a list)
    int block;      // the block it came from (0: none)
    WORD key;
    STKPTR expected;
    int expectedPlace;
  } cases[] = {
      {"last of the list, ▼: the first", true, 2, {}, 0, VK_NEXT, listed[0], 0},
      {"first of the list, ▲: the last", true, 0, {}, 0, VK_PRIOR, listed[2], 2},
      {"middle of the list, ▼ box", true, 1, {}, 0, VK_NEXT, listed[2], 2},
      {"first of the list, ▲ box", true, 0, {}, 0, VK_PRIOR, listed[2], 2},
      {"no list, a user block: its next, wrapping", false, 0, m, userBlockA(), VK_NEXT, cu, 0},
      {"no list, no block: the market's previous", false, 0, STKPTR(0, 0, 3), 0, VK_PRIOR,
       STKPTR(0, 0, 2), 0},
      {"no list, first of the market, Page Up: its last", false, 0, STKPTR(0, 0, 0), 0, VK_PRIOR,
       lastOfMarket, 0},
      {"no list, last of the market, Page Down: its first", false, 0, lastOfMarket, 0, VK_NEXT,
       STKPTR(0, 0, 0), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ClosePage();
    // The instrument stepped to has a text of its own.
    const std::string name = M(c.expected.market)->names[c.expected.index].name;
    WriteBase(c.expected, {IndexRecord("概况", -1, 0)}, "资料：" + name);
    DWORD list = 0;
    if (c.list) list = NewStkList(listed, 3);
    TTextForm *view = OpenText(c.list ? listed[c.place] : c.shown, list, c.place, static_cast<DWORD>(c.block));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(GetFocus(), view->RichEdit1->Handle());
    driver_.Click(view, POINT{105 + 75 * view->ButtonsPerRow() + 20, c.key == VK_PRIOR ? 10 : 38});
    driver_.Pump();
    EXPECT_TRUE(view->attributes.stk.SameAs(c.expected))
        << "shows " << int(view->attributes.stk.market) << "/" << view->attributes.stk.index;
    EXPECT_EQ(view->ListPosition(), c.list ? c.expectedPlace : 0);
    EXPECT_EQ(view->ListHandle(), list);
    EXPECT_EQ(view->section, 0);
    EXPECT_EQ(view->RichEdit1->Text(), "资料：" + name);
    EXPECT_TRUE(Has(BandTexts(view), name));
  }
  SavePng(Text(), "text_form_paged.png");
}

TEST_F(TextFormTest, CopyAndSaveAsTakeTheWholeText) {
  const STKPTR s(0, 0, 1);
  WriteBase(s, {IndexRecord("概况", -1, 0)}, "第一行\r\n第二行");
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  const std::string chosen = pngFolder_ + "/f10_saved";
  ::unlink((chosen + ".txt").c_str());
  // Copy without a selection takes the whole text and leaves nothing selected.
  view->N1Click(nullptr);
  EXPECT_EQ(Clipboard()->AsText(), "第一行\r\n第二行");
  EXPECT_EQ(view->RichEdit1->SelLength(), 0);
  driver_.AnswerFileDialog(chosen);
  view->N2Click(nullptr);
  driver_.Pump();
  FILE *f = std::fopen((chosen + ".txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buffer[256] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buffer, n), "第一行\r\n第二行\r\n");
  ::unlink((chosen + ".txt").c_str());
}

TEST_F(TextFormTest, LinksOpenOnlyHttpAndHttpsAsOneArgument) {
  const std::string url = "http://example.com/a b?c=1";
  EXPECT_TRUE(OpenTextLink(nullptr, "https://example.com/x", 21));
  EXPECT_TRUE(OpenTextLink(nullptr, "HTTP://example.com/?q=\"; rm -rf /\"", 30));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/x", "HTTP://example.com/?q=\"; rm -rf /\""}));
  EXPECT_TRUE(driver_.MessageBoxes().empty());

  const std::string longLink = "http://example.com/" + std::string(512 - 19, 'a');
  ASSERT_EQ(longLink.size(), 512u);
  EXPECT_FALSE(OpenTextLink(nullptr, longLink, 512));
  EXPECT_FALSE(OpenTextLink(nullptr, "file:///etc/passwd", 18));
  EXPECT_FALSE(OpenTextLink(nullptr, "calc.exe", 8));
  EXPECT_FALSE(OpenTextLink(nullptr, "\\\\server\\www.exe", 17));
  EXPECT_EQ(opened.size(), 2u);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "链接地址太长。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_NE(boxes[0].type & MB_TOPMOST, 0u);
  EXPECT_EQ(boxes[1].text, "无法启动浏览器。  ");
  EXPECT_NE(boxes[1].type & MB_ICONERROR, 0u);
  EXPECT_EQ(boxes[2].text, "无法启动浏览器。  ");
  (void)url;
}

TEST_F(TextFormTest, ALinkClickInTheTextReachesTheOpener) {
  const STKPTR s(0, 0, 1);
  const std::string text = "详见 http://example.com/f10 网页";
  WriteBase(s, {IndexRecord("概况", -1, 0)}, text);
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->RichEdit1->Text(), text);
  ENLINK link{};
  link.nmhdr.hwndFrom = view->RichEdit1->Handle();
  link.nmhdr.code = EN_LINK;
  link.msg = WM_LBUTTONDOWN;
  link.chrg.cpMin = 3;
  link.chrg.cpMax = 3 + 22;
  SendMessage(view->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "http://example.com/f10");
  // Other mouse messages over a link are swallowed.
  link.msg = WM_MOUSEMOVE;
  SendMessage(view->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
  EXPECT_EQ(opened.size(), 1u);
}

// A "www." link shown in the F10 text, clicked: the browser gets it as an http address.
TEST_F(TextFormTest, AWwwLinkClickedOpensAsHttp) {
  const STKPTR s(0, 0, 1);
  WriteBase(s, {IndexRecord("概况", -1, 0)}, "详见 www.example.com/f10 网页\r\n");
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  ClickCharacter(view->RichEdit1, 5);
  EXPECT_EQ(opened, std::vector<std::string>{"http://www.example.com/f10"});
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// The hidden "联动(&S)" of the text's context menu shows and inverts the linked flag.
TEST_F(TextFormTest, TheHiddenLinkedItemShowsAndInvertsTheLinkedFlag) {
  TTextForm *view = OpenText(STKPTR(0, 0, 1));
  ASSERT_NE(view, nullptr);
  CheckHiddenLinkedItem(view, view->NTXTS1, [&] { driver_.RightClick(view->RichEdit1); });
}

}  // namespace

namespace {

// The frame's page tick turns a page of the text; the view takes the scheme's colours and
// the base font with its step again when the scheme changes; "打印(&P)" of its menu prints
// the text after the print dialog.
TEST_F(TextFormTest, TheTickTurnsAPageColoursFollowTheSchemeAndTheMenuPrints) {
  platform::RecordDrawnTexts(true);
  const STKPTR s(0, 0, 5);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "第" + std::to_string(i) + "行\r\n";
  WriteBase(s, {IndexRecord("概况", -1, 0)}, text);
  TTextForm *view = OpenText(s);
  ASSERT_NE(view, nullptr);
  HWND edit = view->RichEdit1->Handle();
  ASSERT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  view->Notify(kNotifyTimer, s, kTimerNextPage, 0);
  driver_.Pump();
  const LRESULT turned = SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(turned, 0);
  // Another tick number does not page.
  view->Notify(kNotifyTimer, s, kTimerResort, 0);
  driver_.Pump();
  EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), turned);

  // A new scheme: background colour 26, band line and text colour 45, font record 2.
  const FONTITEM savedFont = FontTable[2];
  ColorTable[26] = RGB(10, 40, 90);
  ColorTable[45] = RGB(250, 200, 30);
  std::snprintf(FontTable[2].face, sizeof FontTable[2].face, "%s", "黑体");
  FontTable[2].size = 16;
  view->ApplyColors();
  view->Repaint();
  view->RichEdit1->Repaint();
  driver_.Pump();
  SavePng(view, "text_form_scheme.png");
  const int lineY = view->ClientWidth() < 810 ? 80 : 56;
  EXPECT_EQ(driver_.PixelAt(view, POINT{3, 30}) & 0xFFFFFF, ColorTable[26]);
  EXPECT_EQ(driver_.PixelAt(view, POINT{view->ClientWidth() / 2, lineY}) & 0xFFFFFF, ColorTable[45]);
  EXPECT_EQ(driver_.PixelAt(view->RichEdit1, POINT{view->RichEdit1->ClientWidth() - 30, 2}) & 0xFFFFFF,
            ColorTable[26]);
  bool seen = false;
  for (const auto &t : driver_.DrawnTexts(view->RichEdit1)) {
    if (t.text.rfind("第", 0) != 0) continue;
    seen = true;
    EXPECT_EQ(t.face, "黑体");
    EXPECT_EQ(t.color, ColorTable[45]);
  }
  EXPECT_TRUE(seen);
  // The font step adds to the record's size: two steps up from 1 make the text larger.
  const int before = view->RichEdit1->Font()->Size();
  EXPECT_EQ(before, 16 + view->fontStep - 1);
  view->Notify(15, s, 1, 0);
  EXPECT_EQ(view->RichEdit1->Font()->Size(), before + 1);

  // The menu's print: the text goes to the printer chosen in the dialog.
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  target.outputPath = pngFolder_ + "/quoteviews_text_form_print.png";
  platform::ClearPrintedDocuments();
  driver_.AnswerPrintDialog(target);
  driver_.AnswerPopupMenu("打印(&P)");
  driver_.RightClick(view->RichEdit1);
  driver_.Pump();
  const auto printed = platform::PrintedDocuments();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].title, "F10");
  EXPECT_GE(printed[0].pages, 2);  // 200 lines do not fit one sheet
  EXPECT_FALSE(printed[0].files.empty());
  for (const std::string &f : printed[0].files) std::remove(f.c_str());
  FontTable[2] = savedFont;
}

}  // namespace

