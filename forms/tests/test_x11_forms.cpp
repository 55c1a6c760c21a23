// A form of the class library on the X11 screen under a virtual display: a button, an
// edit and a coloured panel shown as an X window whose pixels are the composed form; a
// click through XTEST fires OnClick; typed "abc" and a Chinese character leave "abc中" in
// the edit; text copied in the edit is read by another X client from CLIPBOARD as UTF-8;
// a message box is an X window answered by clicking its button.
#include <gtest/gtest.h>

#include <cstring>

#include "forms/Forms.h"
#include "forms/ScreenHandlers.h"
#include "platform/Clipboard.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/tests/X11TestSupport.h"

namespace {

// The edit's cut, copy and paste on the platform clipboard (what the library installs once
// its clipboard object exists).
class PlatformClipboard : public forms::StdClipboard {
 public:
  bool SetText(const std::string &gbk) override {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
    if (!block) return false;
    std::memcpy(GlobalLock(block), gbk.c_str(), gbk.size() + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
      GlobalFree(block);
      return false;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    return CloseClipboard() != FALSE;
  }
  bool GetText(std::string *gbk) override {
    if (!OpenClipboard(nullptr)) return false;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) *gbk = static_cast<const char *>(GlobalLock(data));
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return data != nullptr;
  }
};

class X11Forms : public X11ScreenTest {
 protected:
  void SetUp() override {
    X11ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::MessageBoxScript::Clear();
    forms::ClearModalAnswers();
    forms::SetStdClipboard(&clipboard_);
    Application->Initialize();
    Application->Handle();
    form = NewForm<TForm>(Application);
    form->SetCaption("X11 窗体");
    form->SetBounds(120, 90, 440, 300);
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 150, 120);
    panel->SetColor(0xC8781E);  // BGR: a blue
    panel->SetCaption("");
    button = new TButton(form);
    button->SetParent(form);
    button->SetBounds(200, 20, 100, 30);
    button->SetCaption("确定");
    button->OnClick = [this](TObject *) { clicks++; };
    edit = new TEdit(form);
    edit->SetParent(form);
    edit->SetBounds(200, 70, 200, 24);
    form->Show();
    edit->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return Viewable(form->Handle()) && MatchesComposed(form->Handle()); }));
  }
  void TearDown() override {
    delete form;
    driver_.Pump();
    // The clipboard the application installed, for the tests that follow.
    forms::SetStdClipboard(clipboardBefore_);
    X11ScreenTest::TearDown();
  }

  bool MatchesComposed(HWND hwnd) {
    platform::Surface composed, shown;
    if (!platform::ComposeWindow(hwnd, &composed) || !ReadWindow(hwnd, &shown)) return false;
    if (composed.width != shown.width || composed.height != shown.height) return false;
    for (int y = 0; y < composed.height; y += 5)
      for (int x = 0; x < composed.width; x += 5)
        if (composed.Pixel(x, y) != shown.Pixel(x, y)) return false;
    return true;
  }
  static POINT CentreOf(TControl *c) {
    POINT p{c->Width() / 2, c->Height() / 2};
    return c->ClientToScreen(p);
  }

  forms::FormsDriver driver_;
  PlatformClipboard clipboard_;
  forms::StdClipboard *clipboardBefore_ = forms::GetStdClipboard();
  TForm *form = nullptr;
  TPanel *panel = nullptr;
  TButton *button = nullptr;
  TEdit *edit = nullptr;
  int clicks = 0;
};

TEST_F(X11Forms, TheFormIsOnTheScreenAndAClickFiresOnClick) {
  // The panel's colour at its place on the screen.
  platform::Surface screen;
  const POINT p = CentreOf(panel);
  ASSERT_TRUE(ReadRoot(&screen));
  EXPECT_EQ(screen.Pixel(p.x, p.y), 0x1E78C8u);
  const POINT c = CentreOf(button);
  Click(c.x, c.y);
  EXPECT_TRUE(WaitFor([&] { return clicks == 1; }));
  ASSERT_TRUE(ReadRoot(&screen));
  EXPECT_TRUE(platform::SaveSurfacePng(screen, "x11_forms_screen.png"));
}

TEST_F(X11Forms, TypedTextLandsInTheEditAndCopiedTextIsTheClipboardSelection) {
  ASSERT_TRUE(WaitFor([&] { return UserFocusIs(form->Handle()); }));
  for (unsigned long keysym : {0x61ul, 0x62ul, 0x63ul}) Key(KeycodeOf(keysym));  // a b c
  ASSERT_TRUE(TypeKeysym(0x1004E2D));  // U+4E2D on a key of its own
  ASSERT_TRUE(WaitFor([&] { return edit->Text() == "abc中"; })) << edit->Text();
  EXPECT_TRUE(WaitFor([&] { return MatchesComposed(form->Handle()); }));

  // Copied in the edit, the text is CLIPBOARD for the other programs, in UTF-8.
  edit->SelectAll();
  edit->CopyToClipboard();
  std::string type;
  EXPECT_EQ(ReadSelection("UTF8_STRING", &type), "abc\xE4\xB8\xAD");
  EXPECT_EQ(type, "UTF8_STRING");
}

TEST_F(X11Forms, AMessageBoxIsAnXWindowAnsweredByClickingItsButton) {
  unsigned long boxWindow = 0;
  HWND boxHandle = nullptr;
  bool shownOnScreen = false;
  driver_.AnswerNextModal([&] {
    TCustomForm *box = driver_.ActiveForm();
    ASSERT_NE(box, nullptr);
    boxHandle = box->Handle();
    boxWindow = screen_->XWindowOf(boxHandle);
    ASSERT_NE(boxWindow, 0u);
    // The box is a window of the screen of its own, and shows what it draws.
    shownOnScreen = WaitFor([&] { return Viewable(box->Handle()) && MatchesComposed(box->Handle()); });
    platform::Surface screen;
    if (ReadRoot(&screen)) platform::SaveSurfacePng(screen, "x11_forms_message_box.png");
    const POINT c = CentreOf(driver_.FindByCaption("否(&N)", box));
    Click(c.x, c.y);  // the user's click, through the X server
  });
  const int r = Application->MessageBox("保存修改吗？", "确认", MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(shownOnScreen);
  EXPECT_EQ(r, IDNO);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(screen_->XWindowOf(boxHandle), 0u);  // its X window is gone
}

}  // namespace
