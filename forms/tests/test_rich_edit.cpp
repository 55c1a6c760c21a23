// The rich edit: the RTF reader (formatting only, objects, pictures and field
// instructions skipped, malformed input read as far as it goes), the "RichEdit20A" window
// class (formats, paragraphs, links with EN_LINK, selection in characters, undo,
// protection) and TRichEdit (Lines, Font, Paragraph, events).
#include <cstdio>
#include <fstream>

#include "forms/RtfReader.h"
#include "forms/TRichEdit.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/Gbk.h"
#include "platform/Window.h"

namespace {

using forms::rtf::Alignment;
using forms::rtf::Document;
using forms::rtf::ReadRtf;

// Literals are GBK at run time (the sources compile with -fexec-charset=GBK).
std::string Gbk(const char *text) { return text; }

// ---- The reader ----

TEST(RtfReader, ReadsParagraphsAlignmentStylesSizesAndColours) {
  // "中文" as GBK escapes, a colour table with red, a centred bold heading in 16 points.
  const Document d = ReadRtf(
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\pard\\qc\\b\\fs32 \\'d6\\'d0\\'ce\\'c4\\b0\\par"
      "\\pard plain \\i it\\i0  \\cf1 red\\cf0  \\ul u\\ulnone\\par}");
  // Each \par ends a paragraph, and the last one opens no empty third.
  ASSERT_EQ(d.paragraphs.size(), 2u);
  const auto &head = d.paragraphs[0];
  EXPECT_EQ(head.alignment, Alignment::kCenter);
  // The four escapes share one format, so they form one run, and the \b0 before \par adds no empty
  // run.
  ASSERT_EQ(head.runs.size(), 1u);
  EXPECT_EQ(head.runs[0].text, Gbk("中文"));
  EXPECT_TRUE(head.runs[0].format.bold);
  // RTF gives font sizes in half points: \fs32 is 16 points.
  EXPECT_EQ(head.runs[0].format.halfPoints, 32);
  const auto &body = d.paragraphs[1];
  EXPECT_EQ(body.alignment, Alignment::kLeft);
  std::string text;
  bool sawItalic = false, sawRed = false, sawUnderline = false;
  // The flags need "it", "red" and "u" to be whole runs, so a format that starts too early or ends
  // too late fails here even though the joined text is right.
  for (const auto &r : body.runs) {
    text += r.text;
    sawItalic |= r.format.italic && r.text == "it";
    sawRed |= !r.format.autoColor && r.format.color == RGB(255, 0, 0) && r.text == "red";
    sawUnderline |= r.format.underline && r.text == "u";
  }
  EXPECT_EQ(text, "plain it red u");
  EXPECT_TRUE(sawItalic && sawRed && sawUnderline);
  EXPECT_EQ(d.PlainText(), Gbk("中文") + "\r\nplain it red u");
}

TEST(RtfReader, UnicodeCharactersWithFallbacksAndSurrogates) {
  // \u20013 is 中 and \u25991 文, each with one fallback "?" to skip; \uc0 has none; a
  // character outside the basic plane (a pair of surrogates) has no GBK form.
  EXPECT_EQ(ReadRtf("{\\rtf1 \\u20013?\\u25991?}").PlainText(), Gbk("中文"));
  EXPECT_EQ(ReadRtf("{\\rtf1\\uc0 \\u20013\\u25991 x}").PlainText(), Gbk("中文") + "x");
  EXPECT_EQ(ReadRtf("{\\rtf1\\uc2 \\u20013\\'d6\\'d0!}").PlainText(), Gbk("中") + "!");
  EXPECT_EQ(ReadRtf("{\\rtf1 \\u-10179?\\u-8704?}").PlainText(), "?");
  // A high surrogate without its partner also becomes a single "?", and the text after it is kept.
  EXPECT_EQ(ReadRtf("{\\rtf1 a\\u-10179?b}").PlainText(), "a?b");
}

// One row for both tables below: the name appears in the failure message, rtf is the input and
// text is the plain text expected from it.
struct SkipCase {
  const char *name;
  const char *rtf;
  const char *text;
};

TEST(RtfReader, ObjectsPicturesFieldInstructionsAndTablesAreSkipped) {
  // Skipping goes by group: an object loses its result too, while a field loses only its
  // instruction. In the \bin6 row the six bytes after the space are raw data, so their braces must
  // not be counted; the next "}" closes the picture and "b" is read.
  const SkipCase cases[] = {
      {"object with its result", "{\\rtf1 before{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 01050000}"
                                 "{\\result{\\pict\\wmetafile8 0a0b}shown}}after}", "beforeafter"},
      {"picture", "{\\rtf1 a{\\pict\\pngblip\\picw10 89504e47}b}", "ab"},
      {"shape picture", "{\\rtf1 a{\\*\\shppict{\\pict\\emfblip 0100}}{\\nonshppict{\\pict 00}}b}", "ab"},
      {"field keeps its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt link}}}", "link"},
      {"unknown optional destination", "{\\rtf1 a{\\*\\unknowndest secret}b}", "ab"},
      {"binary data with braces", "{\\rtf1 a{\\pict\\bin6 }}}{{{}b}", "ab"},
      {"object word inside a group", "{\\rtf1 a{\\fs20\\object\\objdata 00{x}}b}", "ab"},
      {"font and style tables", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}{\\info{\\title t}}x}", "x"},
  };
  for (const SkipCase &c : cases) EXPECT_EQ(ReadRtf(c.rtf).PlainText(), c.text) << c.name;
}

TEST(RtfReader, MalformedInputGivesWhatCouldBeRead) {
  // Broken input must neither fail nor lose what came before the break. A binary length past the
  // end swallows the rest, a negative one swallows nothing, a lead byte without its trail gives
  // "?", and text after the outermost group has closed is ignored.
  const SkipCase cases[] = {
      {"unclosed groups", "{\\rtf1 {\\b bold", "bold"},
      {"stray closing braces", "}}{\\rtf1 x}}}} after", "x"},
      {"huge numbers", "{\\rtf1\\fs999999999999999999999\\cf99999999999 x\\u99999999999?y\\uc99999999}", "x?y"},
      {"truncated hex escape", "{\\rtf1 a\\'4", "a"},
      {"bad hex escape", "{\\rtf1 a\\'zzb}", "azzb"},
      {"lone backslash", "{\\rtf1 a\\", "a"},
      {"lead byte without trail", "{\\rtf1 a\\'d6}", "a?"},
      {"negative binary length", "{\\rtf1 a\\bin-5 b}", "ab"},
      {"binary length past the end", "{\\rtf1 a\\bin999999 bbbb", "a"},
      {"overlong control word", "{\\rtf1 \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa x}", "x"},
  };
  for (const SkipCase &c : cases) EXPECT_EQ(ReadRtf(c.rtf).PlainText(), c.text) << c.name;
  // Nesting far deeper than the reader follows: the deep part is skipped, the rest is read.
  std::string deep = "{\\rtf1 a";
  // The skipped braces still have to be matched, or the "b" after them would be lost. A reader
  // that recursed for each brace would also risk running out of stack at this depth.
  deep += std::string(100000, '{') + "deep" + std::string(100000, '}') + "b}";
  EXPECT_EQ(ReadRtf(deep).PlainText(), "ab");
  // Even empty input gives one paragraph, so a caller can rely on there being a first one.
  EXPECT_EQ(ReadRtf("").paragraphs.size(), 1u);
}

// ---- The control ----

class TLinkForm : public TForm {
 public:
  // The form is the owner of the rich edit, so the tests delete only the form. The control starts
  // read-only; tests that type or delete switch that off first.
  explicit TLinkForm(TComponent *owner) : TForm(owner) {
    SetBounds(100, 100, 420, 260);
    SetCaption("RichEdit");
    RichEdit1 = new TRichEdit(this);
    RichEdit1->SetParent(this);
    RichEdit1->SetName("RichEdit1");
    RichEdit1->SetAlign(alClient);
    RichEdit1->SetReadOnly(true);
    RichEdit1->SetScrollBars(ssVertical);
  }
  // One EN_LINK notice: the mouse message behind it, the link's character range, and the text read
  // back for that range while the notice was being handled.
  struct Link {
    UINT msg;
    CHARRANGE range;
    std::string text;
  };
  std::vector<Link> links;
  // Zero lets the control go on with the mouse message; non-zero keeps the message from it.
  LRESULT answer = 0;  // what the form answers EN_LINK

  void WndProc(TMessage &m) override {
    if (m.Msg == WM_NOTIFY) {
      // Every WM_NOTIFY structure begins with an NMHDR, so the code and sender are checked through
      // it before the pointer is read as the larger ENLINK.
      const auto *hdr = reinterpret_cast<const NMHDR *>(m.LParam);
      if (hdr->code == EN_LINK && hdr->hwndFrom == RichEdit1->Handle()) {
        const auto *en = reinterpret_cast<const ENLINK *>(m.LParam);
        char buf[512] = {};
        TEXTRANGE tr{en->chrg, buf};
        // The control is asked for the text from within its own notice, so it has to answer
        // messages while it waits for the form's reply.
        SendMessage(RichEdit1->Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
        links.push_back(Link{en->msg, en->chrg, buf});
        m.Result = answer;
        // Returning here keeps TForm::WndProc from handling the notice and replacing the result;
        // all other messages go on to it below.
        return;
      }
    }
    TForm::WndProc(m);
  }

  TRichEdit *RichEdit1;
};

using RichEdit = FormsTest;

// The client point in the middle of character i.
POINT CharPoint(TRichEdit *e, int i) {
  // A rich edit takes the POINT in wParam and the character index in lParam. The middle is the
  // mean of this character's left edge and the next one's: 20 and 28 give 24. If the next
  // character is on another line its x is of no use, and the point is taken 3 pixels in from the
  // left edge. The 6 added to y moves it from the top of the line into the text.
  POINT a{}, b{};
  SendMessage(e->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&a), i);
  SendMessage(e->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), i + 1);
  return POINT{(a.x + (b.y == a.y ? b.x : a.x + 6)) / 2, a.y + 6};
}

TEST_F(RichEdit, LinkClickGivesEnLinkWhoseRangeReadsBackThroughGetTextRange) {
  auto *f = NewForm<TLinkForm>(Application);
  TRichEdit *e = f->RichEdit1;
  f->Show();
  SendMessage(e->Handle(), EM_AUTOURLDETECT, TRUE, 0);
  // Detection finds the links and the event mask lets their notices through, so both are needed.
  // The old mask is read first so that its other bits stay set.
  SendMessage(e->Handle(), EM_SETEVENTMASK, 0, SendMessage(e->Handle(), EM_GETEVENTMASK, 0, 0) | ENM_LINK);
  e->Lines()->Add(Gbk("详情见 http://www.example.com/notes?id=7. 或邮件 mailto:desk@example.com"));
  e->Lines()->Add(Gbk("没有链接的一行"));
  driver_.Pump();
  // The full stop that follows the address in the text is not part of the link.
  const std::string url = "http://www.example.com/notes?id=7";
  // Ranges count characters, not bytes: in GBK the same prefix takes seven bytes.
  const int start = 4;  // "详情见 " is four characters
  const POINT p = CharPoint(e, start + 3);
  driver_.MouseMove(e, p);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND)) << "the hand over a link";
  driver_.Click(e, p);
  std::vector<UINT> msgs;
  // Whatever the mouse message, the notice carries the whole link's range, here 4 to 4 + 33 = 37,
  // and not the character under the mouse. Other messages may be in the list too; only the three
  // below are required.
  for (const auto &l : f->links) {
    msgs.push_back(l.msg);
    EXPECT_EQ(l.range.cpMin, start);
    EXPECT_EQ(l.range.cpMax, start + static_cast<LONG>(url.size()));
    EXPECT_EQ(l.text, url);
  }
  EXPECT_NE(std::find(msgs.begin(), msgs.end(), WM_MOUSEMOVE), msgs.end());
  EXPECT_NE(std::find(msgs.begin(), msgs.end(), WM_LBUTTONDOWN), msgs.end());
  EXPECT_NE(std::find(msgs.begin(), msgs.end(), WM_LBUTTONUP), msgs.end());
  // The link is drawn blue and underlined.
  const auto drawn = driver_.FindText(e, url);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_EQ(drawn->color, RGB(0, 0, 255));
  EXPECT_TRUE(drawn->underline);
  // The mail link is one too; text beside the links is not.
  f->links.clear();
  // 4 + 33 + 2 + 4 = 43, again in characters.
  const int mailStart = start + static_cast<int>(url.size()) + 2 + 4;  // ". " and "或邮件 "
  driver_.Click(e, CharPoint(e, mailStart + 2));
  ASSERT_FALSE(f->links.empty());
  EXPECT_EQ(f->links.back().text, "mailto:desk@example.com");
  f->links.clear();
  driver_.Click(e, CharPoint(e, 1));
  EXPECT_TRUE(f->links.empty());
  EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_HAND));
  // A non-zero answer keeps the press from the control: the caret stays.
  const int caret = e->SelStart();
  f->answer = 1;
  driver_.Click(e, CharPoint(e, start + 5));
  EXPECT_EQ(e->SelStart(), caret);
  delete f;
}

TEST_F(RichEdit, WithoutTheLinkMaskNoNoticeAndWithoutDetectionNoLink) {
  auto *f = NewForm<TLinkForm>(Application);
  TRichEdit *e = f->RichEdit1;
  f->Show();
  e->SetText("see www.example.com now");
  SendMessage(e->Handle(), EM_AUTOURLDETECT, TRUE, 0);
  // Character 6 is the last "w" of "www", so all three clicks of this test land inside the
  // address.
  driver_.Click(e, CharPoint(e, 6));
  EXPECT_TRUE(f->links.empty()) << "ENM_LINK is not set";
  // The same click is tried with the mask alone and then with both settings, so the last step
  // shows that the empty lists before it were not due to a missed link.
  SendMessage(e->Handle(), EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessage(e->Handle(), EM_AUTOURLDETECT, FALSE, 0);
  driver_.Click(e, CharPoint(e, 6));
  EXPECT_TRUE(f->links.empty()) << "detection is off";
  SendMessage(e->Handle(), EM_AUTOURLDETECT, TRUE, 0);
  driver_.Click(e, CharPoint(e, 6));
  ASSERT_FALSE(f->links.empty());
  EXPECT_EQ(f->links.back().text, "www.example.com");
  delete f;
}

// Writes the bytes unchanged, as binary mode leaves line ends alone, and returns the path; the
// caller removes the file. The unnamed stream is destroyed at the end of its statement, so the
// file is flushed and closed before anyone loads it.
std::string WriteTemp(const std::string &name, const std::string &bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(RichEdit, LoadFromFileReadsRichTextSkipsObjectsAndDrawsFormattedChineseText) {
  auto *f = NewForm<TLinkForm>(Application);
  TRichEdit *e = f->RichEdit1;
  e->SetWordWrap(true);
  // This font is what loaded text falls back on where the RTF sets no size, as the height of the
  // last line checks.
  e->Font()->SetName("宋体");
  e->Font()->SetSize(10);
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green128\\blue0;}"
      "\\pard\\qc\\b\\fs32 \\'bd\\'bb\\'d2\\'d7\\'cc\\'e1\\'ca\\'be\\par"
      "\\pard\\plain\\cf1 \\u39118?\\u38505?\\cf0 \\'d3\\'d0\\'b9\\'d8 {\\i \\'cb\\'b5\\'c3\\'f7}"
      "{\\object\\objemb{\\*\\objdata 0105}{\\result{\\pict 00}OBJECT}} \\ul \\'cf\\'ea\\'c7\\'e9\\ulnone\\par"
      "\\cf2 \\'d5\\'cb\\'bb\\'a7 123456\\cf0\\par}";
  const std::string path = WriteTemp("note.rtf", rtf);
  // The control is still read-only here: that stops typing, not loading by the program.
  ASSERT_TRUE(e->Lines()->LoadFromFile(path));
  f->Show();
  driver_.Pump();
  ASSERT_EQ(e->Lines()->Count(), 3);
  EXPECT_EQ(e->Lines()->Strings(0), Gbk("交易提示"));
  EXPECT_EQ(e->Lines()->Strings(1), Gbk("风险有关 说明 详情"));
  EXPECT_EQ(e->Lines()->Strings(2), Gbk("账户 123456"));
  EXPECT_EQ(e->Text().find("OBJECT"), std::string::npos);
  // The heading: bold, 16 points, centred; the red and green texts in their colours.
  const auto head = driver_.FindText(e, Gbk("交易提示"));
  ASSERT_TRUE(head.has_value());
  EXPECT_GE(head->weight, FW_BOLD);
  // 16 points at 96 dots an inch: 16 * 96 / 72 = 21.3, so 21.
  EXPECT_EQ(head->height, -21);
  const int mid = (head->rect.left + head->rect.right) / 2;
  EXPECT_NEAR(mid, e->ClientWidth() / 2, 4);
  // Text is drawn in one piece for each format, so the red word is found on its own although it
  // opens a longer line.
  const auto red = driver_.FindText(e, Gbk("风险"));
  ASSERT_TRUE(red.has_value());
  EXPECT_EQ(red->color, RGB(200, 0, 0));
  const auto italic = driver_.FindText(e, Gbk("说明"));
  ASSERT_TRUE(italic.has_value());
  EXPECT_TRUE(italic->italic);
  const auto under = driver_.FindText(e, Gbk("详情"));
  ASSERT_TRUE(under.has_value());
  EXPECT_TRUE(under->underline);
  const auto green = driver_.FindText(e, Gbk("账户 123456"));
  ASSERT_TRUE(green.has_value());
  EXPECT_EQ(green->color, RGB(0, 128, 0));
  EXPECT_EQ(green->height, -13) << "the control's 10 points where the text sets none";
  driver_.SavePng(f, "rich_edit.png");
  // Plain GBK files load as they are, one line a paragraph.
  const std::string plain = WriteTemp("note.txt", Gbk("第一行\r\n{\\b 不是格式}\r\n"));
  // This has to be set before loading, or the braces and \b would be read as formatting.
  e->SetPlainText(true);
  ASSERT_TRUE(e->Lines()->LoadFromFile(plain));
  EXPECT_EQ(e->Lines()->Strings(1), Gbk("{\\b 不是格式}"));
  std::remove(path.c_str());
  std::remove(plain.c_str());
  delete f;
}

TEST_F(RichEdit, SelectionCountsCharactersAndUndoChangeAndReadOnlyWork) {
  auto *f = NewForm<TLinkForm>(Application);
  TRichEdit *e = f->RichEdit1;
  e->SetReadOnly(false);
  int changes = 0;
  e->OnChange = [&](TObject *) { ++changes; };
  f->Show();
  e->SetFocus();
  e->SetText(Gbk("中文ab\r\n第二段"));
  EXPECT_EQ(e->GetTextLen(), 8);  // four, the break, three
  // The break counts as one character: 中文ab are 0 to 3, the break is 4 and 第 is 5, so 1 to 6 runs
  // across both paragraphs.
  CHARRANGE r{1, 6};
  SendMessage(e->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARRANGE got{};
  SendMessage(e->Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
  EXPECT_EQ(got.cpMin, 1);
  EXPECT_EQ(got.cpMax, 6);
  EXPECT_EQ(e->SelStart(), 1);
  EXPECT_EQ(e->SelLength(), 5);
  // The selected text has the break as a lone "\r", while Text gives it as "\r\n".
  EXPECT_EQ(e->SelText(), Gbk("文ab\r第"));
  // Setting the text may have raised OnChange already, so the count starts again just before the
  // typing.
  changes = 0;
  // Typing replaces the selection, which joins the two paragraphs. The new character is two bytes
  // but must arrive as one.
  driver_.TypeText(Gbk("字"));
  EXPECT_EQ(e->Text(), Gbk("中字二段"));
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(e->CanUndo());
  // A single Undo takes back both the typed character and the removal of the selection it
  // replaced.
  e->Undo();
  EXPECT_EQ(e->Text(), Gbk("中文ab\r\n第二段"));
  e->SelectAll();
  EXPECT_EQ(e->SelLength(), 8);
  e->SetReadOnly(true);
  driver_.TypeText("x");
  EXPECT_EQ(e->Text(), Gbk("中文ab\r\n第二段"));
  // Lines keep the other paragraphs' formatting: a bold first paragraph stays bold.
  e->SetReadOnly(false);
  // The four characters of the first paragraph, without its break.
  CHARRANGE first{0, 4};
  SendMessage(e->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&first));
  CHARFORMAT cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_BOLD;
  cf.dwEffects = CFE_BOLD;
  SendMessage(e->Handle(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  e->Lines()->Add("third");
  // The added line is at index 2, so deleting index 1 removes the old second paragraph and moves
  // "third" up.
  e->Lines()->Delete(1);
  ASSERT_EQ(e->Lines()->Count(), 2);
  EXPECT_EQ(e->Lines()->Strings(1), "third");
  SendMessage(e->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&first));
  CHARFORMAT back{};
  back.cbSize = sizeof(back);
  SendMessage(e->Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&back));
  // The returned mask has a bit set only where the whole selection agrees, so mask and effect
  // together mean that all four characters are bold.
  EXPECT_TRUE((back.dwMask & CFM_BOLD) && (back.dwEffects & CFE_BOLD));
  e->Lines()->Clear();
  EXPECT_EQ(e->Lines()->Count(), 0);
  delete f;
}

TEST_F(RichEdit, ProtectedTextChangesOnlyWhenOnProtectChangeAllows) {
  auto *f = NewForm<TLinkForm>(Application);
  TRichEdit *e = f->RichEdit1;
  e->SetReadOnly(false);
  f->Show();
  e->SetFocus();
  e->SetText("keep this");
  e->SelectAll();
  CHARFORMAT cf{};
  cf.cbSize = sizeof(cf);
  cf.dwMask = CFM_PROTECTED;
  cf.dwEffects = CFE_PROTECTED;
  SendMessage(e->Handle(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // All of the text is protected, but only "keep" is selected, so the range asked about can be
  // told from the whole.
  CHARRANGE r{0, 4};
  SendMessage(e->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  driver_.PressKey("Del");
  EXPECT_EQ(e->Text(), "keep this") << "no handler: refused";
  std::vector<std::pair<int, int>> asked;
  e->OnProtectChange = [&](TObject *, int a, int b, bool &allow) {
    asked.push_back({a, b});
    allow = true;
  };
  // The refused key left the selection as it was, so the same four characters are tried again.
  driver_.PressKey("Del");
  EXPECT_EQ(e->Text(), " this");
  // The handler is asked once for the whole selection, with its start and end, and not once a
  // character.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_pair(0, 4));
  delete f;
}

TEST_F(RichEdit, CentredParagraphAndFontFollowTheWrapper) {
  auto *f = NewForm<TLinkForm>(Application);
  TRichEdit *e = f->RichEdit1;
  f->Show();
  e->Lines()->Add(Gbk("居中"));
  e->Lines()->Add("left");
  // Alignment applies to the paragraph that holds the selection, so the caret goes to the first
  // one and the second must stay at the left.
  e->SetSelStart(0);
  e->Paragraph()->SetAlignment(taCenter);
  EXPECT_EQ(e->Paragraph()->Alignment(), taCenter);
  // Unlike the alignment, the control's font reaches text that is already there in every
  // paragraph, which is why "left" is checked for it.
  e->Font()->SetColor(clMaroon);
  e->Font()->SetSize(11);
  driver_.Pump();
  const auto mid = driver_.FindText(e, Gbk("居中"));
  const auto left = driver_.FindText(e, "left");
  ASSERT_TRUE(mid && left);
  EXPECT_NEAR((mid->rect.left + mid->rect.right) / 2, e->ClientWidth() / 2, 4);
  EXPECT_LT(left->rect.left, 6);
  EXPECT_EQ(left->color, ColorToRGB(clMaroon));
  // 11 * 96 / 72 = 14.7, rounded to 15.
  EXPECT_EQ(left->height, -15);
  delete f;
}

}  // namespace
