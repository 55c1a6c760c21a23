// "EDIT": the byte limit never cuts a GBK character (typed, pasted, replaced or set),
// digits only, password characters, read-only, selection by keys and mouse, replacing the
// selection, the lines of a multi-line edit, the caret and the notices to the parent.
#include <cstring>

#include "forms/tests/StdTestSupport.h"
#include "platform/Caret.h"
#include "platform/RichEdit.h"

namespace {

using stdtest::Codes;
using stdtest::Notices;
using stdtest::StdWindowTest;

using stdtest::FakeClipboard;

// A subclass of a raw "EDIT" child, as a control of the pack makes: it sees the keys first
// and turns lower-case letters into capitals before the edit gets them.
WNDPROC g_editProc = nullptr;
int g_subclassSaw = 0;
LRESULT CALLBACK UpperCaseSubclass(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CHAR) {
    ++g_subclassSaw;
    if (wp >= 'a' && wp <= 'z') wp = wp - 'a' + 'A';
  }
  return CallWindowProc(g_editProc, h, m, wp, lp);
}

class EditTest : public StdWindowTest {
 protected:
  void SetUp() override {
    StdWindowTest::SetUp();
    installed_ = forms::GetStdClipboard();
    forms::SetStdClipboard(&clip_);
  }
  void TearDown() override {
    forms::SetStdClipboard(installed_);
    StdWindowTest::TearDown();
  }
  HWND MakeEdit(DWORD style = ES_AUTOHSCROLL, const char *text = "", int w = 160, int h = 21) {
    HWND e = Make(WC_EDIT, text, style | WS_TABSTOP, 10, 10, w, h, 100, WS_EX_CLIENTEDGE);
    SetFocus(e);
    platform::PumpUntilIdle();
    Notices().clear();
    return e;
  }
  static std::pair<DWORD, DWORD> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  FakeClipboard clip_;
  forms::StdClipboard *installed_ = nullptr;
};

TEST_F(EditTest, TheByteLimitNeverCutsACharacter) {
  HWND e = MakeEdit();
  SendMessage(e, EM_LIMITTEXT, 8, 0);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 8);
  Type("中文abc中");
  EXPECT_EQ(Text(e), "中文abc");  // 7 bytes: the last character needs two
  EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), 7);
  EXPECT_FALSE(Codes(WM_COMMAND, e).empty());
  EXPECT_EQ(Codes(WM_COMMAND, e).back(), EN_MAXTEXT);

  // Pasted, replaced and set texts are cut at a character boundary as well.
  SetWindowText(e, "一二三四五");  // 10 bytes
  EXPECT_EQ(Text(e), "一二三四");
  SendMessage(e, EM_SETSEL, 0, 2);
  clip_.text = "甲乙丙";
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "甲二三四");  // two bytes were free: one character
  SendMessage(e, EM_SETSEL, 8, 8);
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x"));
  EXPECT_EQ(Text(e), "甲二三四");
  SendMessage(e, EM_SETSEL, 6, 8);
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("ab中"));
  EXPECT_EQ(Text(e), "甲二三ab");
}

TEST_F(EditTest, ATypedCharacterArrivesAsTwoBytesAndGoesAsOne) {
  HWND e = MakeEdit();
  // The lead byte alone changes nothing; the pair inserts one character.
  SendMessage(e, WM_CHAR, static_cast<unsigned char>("中"[0]), 1);
  EXPECT_EQ(Text(e), "");
  EXPECT_TRUE(Codes(WM_COMMAND, e).empty());
  SendMessage(e, WM_CHAR, static_cast<unsigned char>("中"[1]), 1);
  EXPECT_EQ(Text(e), "中");
  EXPECT_EQ(Codes(WM_COMMAND, e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  Type("文a");
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{2}, DWORD{2}));  // before 文, never inside it
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "文a");
  Key(VK_DELETE);
  EXPECT_EQ(Text(e), "a");
  // EM_SETSEL into the middle of a character moves to its start.
  SetWindowText(e, "中文");
  SendMessage(e, EM_SETSEL, 1, 3);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{2}));
}

TEST_F(EditTest, NumberOnlyPasswordAndReadOnly) {
  HWND number = MakeEdit(ES_NUMBER);
  Type("1a2-3中4");
  EXPECT_EQ(Text(number), "1234");
  clip_.text = "56x";
  SendMessage(number, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(number), "1234");  // not a number: refused whole
  clip_.text = "56";
  SendMessage(number, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(number), "123456");

  HWND secret = Make(WC_EDIT, "", ES_PASSWORD | ES_AUTOHSCROLL, 10, 50, 160, 21, 101, WS_EX_CLIENTEDGE);
  EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
  SetFocus(secret);
  Type("pw中");
  EXPECT_EQ(Text(secret), "pw中");
  auto texts = platform::DrawnTexts(secret, false);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "***");  // one per character
  SendMessage(secret, EM_SETPASSWORDCHAR, '#', 0);
  texts = platform::DrawnTexts(secret, false);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "###");
  SendMessage(secret, EM_SETSEL, 0, -1);
  SendMessage(secret, WM_COPY, 0, 0);
  EXPECT_EQ(clip_.text, "56");  // a password is never copied
  SendMessage(secret, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_FALSE(Style(secret) & ES_PASSWORD);
  EXPECT_EQ(platform::DrawnTexts(secret, false).at(0).text, "pw中");

  SendMessage(secret, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(Style(secret) & ES_READONLY);
  SendMessage(secret, EM_SETSEL, 3, 3);
  Type("x");
  Key(VK_BACK);
  SendMessage(secret, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(secret), "pw中");
  SendMessage(secret, EM_SETSEL, 0, 2);
  SendMessage(secret, WM_COPY, 0, 0);
  EXPECT_EQ(clip_.text, "pw");  // reading is still allowed
}

TEST_F(EditTest, SelectionByKeysAndMouseAndReplacing) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, "上海 期货 交易所");
  SendMessage(e, EM_SETSEL, 0, 0);
  KeyWith(VK_SHIFT, VK_RIGHT);
  KeyWith(VK_SHIFT, VK_RIGHT);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{4}));
  KeyWith(VK_SHIFT, VK_END);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{16}));
  Key(VK_HOME);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{0}));
  KeyWith(VK_CONTROL, VK_RIGHT);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{5}, DWORD{5}));  // after the word and its blank

  // Ctrl+A, Ctrl+C, Ctrl+V come as control characters.
  SendMessage(e, WM_CHAR, 1, 0);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{16}));
  SendMessage(e, WM_CHAR, 3, 0);
  EXPECT_EQ(clip_.text, "上海 期货 交易所");

  SendMessage(e, EM_SETSEL, 5, 9);
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("商品"));
  EXPECT_EQ(Text(e), "上海 商品 交易所");
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{9}, DWORD{9}));
  EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), FALSE);  // a program's change
  EXPECT_EQ(SendMessage(e, EM_UNDO, 0, 0), TRUE);
  EXPECT_EQ(Text(e), "上海 期货 交易所");

  // Dragging across the text selects it; the start stays where the button went down.
  const LRESULT p0 = SendMessage(e, EM_POSFROMCHAR, 0, 0), p4 = SendMessage(e, EM_POSFROMCHAR, 4, 0);
  const int y = GET_Y_LPARAM(p0) + 4;
  Mouse(WM_LBUTTONDOWN, e, GET_X_LPARAM(p0) + 1, y);
  Mouse(WM_MOUSEMOVE, e, GET_X_LPARAM(p4) + 1, y);
  Mouse(WM_LBUTTONUP, e, GET_X_LPARAM(p4) + 1, y);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{4}));
  Type("深圳");
  EXPECT_EQ(Text(e), "深圳 期货 交易所");
  EXPECT_EQ(SendMessage(e, EM_GETMODIFY, 0, 0), TRUE);
}

TEST_F(EditTest, MultiLineLinesAndNotices) {
  HWND e = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_VSCROLL, "第一行\r\nsecond\r\n\r\n末行", 200, 80);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  struct Case {
    int line, index, length;
    const char *text;
  } cases[] = {{0, 0, 6, "第一行"}, {1, 8, 6, "second"}, {2, 16, 0, ""}, {3, 18, 4, "末行"}};
  for (const Case &c : cases) {
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, c.line, 0), c.index) << c.line;
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, c.index, 0), c.length) << c.line;
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, c.index, 0), c.line) << c.line;
    char buf[32] = {};
    const WORD size = sizeof(buf) - 1;
    std::memcpy(buf, &size, sizeof(size));
    EXPECT_EQ(SendMessage(e, EM_GETLINE, c.line, reinterpret_cast<LPARAM>(buf)), c.length);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(c.length)), c.text);
  }
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4, 0), -1);
  // Enter breaks a line; Up and Down keep the column.
  SendMessage(e, EM_SETSEL, 14, 14);  // after "second"
  Key(VK_RETURN);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 5);
  EXPECT_EQ(Text(e), "第一行\r\nsecond\r\n\r\n\r\n末行");
  SendMessage(e, EM_SETSEL, 2, 2);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{10}, DWORD{10}));  // "se|cond": the same x, or the nearest
  Key(VK_END);
  Key(VK_RIGHT);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{16}, DWORD{16}));  // over the line break at once
  Key(VK_BACK);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{14}, DWORD{14}));
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);

  // Focus notices, the caret on the caret position.
  Notices().clear();
  SetFocus(parent_);
  SetFocus(e);
  EXPECT_EQ(Codes(WM_COMMAND, e), (std::vector<int>{EN_KILLFOCUS, EN_SETFOCUS}));
  platform::CaretState caret;
  ASSERT_TRUE(platform::GetCaretState(&caret));
  EXPECT_EQ(caret.hwnd, e);
  const LRESULT pos = SendMessage(e, EM_POSFROMCHAR, 14, 0);
  EXPECT_EQ(caret.rect.left, GET_X_LPARAM(pos));
  EXPECT_EQ(caret.rect.top, GET_Y_LPARAM(pos));
  EXPECT_TRUE(caret.shown);
}

TEST_F(EditTest, PageKeysTurnTheViewByAPageAndTheCaretKeepsItsPlaceInIt) {
  // Both multi-line classes share the page keys: 40 lines, a view of a few lines.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  for (const char *cls : {WC_EDIT, RICHEDIT_CLASS}) {
    SCOPED_TRACE(cls);
    HWND e = Make(cls, text.c_str(), ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, 10, 10, 200, 90, 100,
                  WS_EX_CLIENTEDGE);
    SetFocus(e);
    platform::PumpUntilIdle();
    SendMessage(e, EM_SETSEL, 0, 0);
    // The lines the view shows.
    RECT r{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    // EM_POSFROMCHAR: the edit answers the point, the rich edit fills the one given.
    auto yOf = [&](LRESULT index) {
      if (std::strcmp(cls, WC_EDIT) == 0) return static_cast<int>(GET_Y_LPARAM(SendMessage(e, EM_POSFROMCHAR, index, 0)));
      POINT p{};
      SendMessage(e, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), index);
      return static_cast<int>(p.y);
    };
    const int lineHeight = yOf(SendMessage(e, EM_LINEINDEX, 1, 0)) - yOf(0);
    ASSERT_GT(lineHeight, 0);
    const int page = (r.bottom - r.top) / lineHeight;
    ASSERT_GE(page, 2);
    auto caretLine = [&] {
      DWORD a = 0;
      SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), 0);
      return static_cast<int>(SendMessage(e, EM_LINEFROMCHAR, a, 0));
    };
    auto firstVisible = [&] { return static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0)); };
    Key(VK_NEXT);
    EXPECT_EQ(firstVisible(), page);
    EXPECT_EQ(caretLine(), page);
    Key(VK_NEXT);
    EXPECT_EQ(firstVisible(), 2 * page);
    EXPECT_EQ(caretLine(), 2 * page);
    Key(VK_PRIOR);
    EXPECT_EQ(firstVisible(), page);
    EXPECT_EQ(caretLine(), page);
    // At the end the view stops at its last page and the caret goes to the last line.
    for (int i = 0; i < 20; ++i) Key(VK_NEXT);
    EXPECT_EQ(caretLine(), static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0)) - 1);
    EXPECT_GE(firstVisible(), caretLine() - page + 1);
    DestroyWindow(e);
  }
}

TEST_F(EditTest, WrappingMultiLineBreaksAtBlanksAndBetweenChineseCharacters) {
  HWND e = MakeEdit(ES_MULTILINE, "", 80, 120);  // about 70 pixels of text: five Chinese characters
  SetWindowText(e, "aaa bbb ccc ddd eee");
  const LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 1);
  for (LRESULT k = 1; k < lines; ++k) {
    const LRESULT start = SendMessage(e, EM_LINEINDEX, k, 0);
    EXPECT_EQ(Text(e)[static_cast<size_t>(start) - 1], ' ') << "line " << k << " starts after a blank";
  }
  SetWindowText(e, "一二三四五六七八九十一二三四五");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0) % 2, 0);  // never between the bytes of one
  EXPECT_EQ(Text(e), "一二三四五六七八九十一二三四五");  // wrapping adds no line breaks
}

TEST_F(EditTest, SettingTextResetsTheSelectionAndTellsTheParent) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, "旧文本");
  SendMessage(e, EM_SETSEL, 0, -1);
  SetWindowText(e, "新");
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{0}));
  EXPECT_EQ(Codes(WM_COMMAND, e), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  const auto texts = platform::DrawnTexts(e, false);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "新");
  EXPECT_EQ(SendMessage(e, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
}

TEST_F(EditTest, ARawEditChildWorksUnderASubclass) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, "ab");
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(UpperCaseSubclass)));
  SendMessage(e, EM_SETSEL, 2, 2);
  Type("cd中");
  EXPECT_EQ(Text(e), "abCD中");
  EXPECT_EQ(g_subclassSaw, 4);
  EXPECT_EQ(Codes(WM_COMMAND, e).back(), EN_CHANGE);
}

}  // namespace
