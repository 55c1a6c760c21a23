// The class library's clipboard: Clipboard()->AsText over the platform clipboard, and cut,
// copy and paste of the standard edits (edit, memo, rich edit) through the adapter the
// application installs.
#include "forms/TClipboard.h"
#include "forms/TRichEdit.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/Clipboard.h"

namespace {

class TTwoEdits : public TForm {
 public:
  explicit TTwoEdits(TComponent *owner) : TForm(owner) {
    SetBounds(50, 50, 360, 220);
    Edit1 = Make<TEdit>("Edit1", 10);
    Edit2 = Make<TEdit>("Edit2", 40);
    Memo1 = Make<TMemo>("Memo1", 70);
    RichEdit1 = Make<TRichEdit>("RichEdit1", 120);
  }
  template <class T>
  T *Make(const char *name, int top) {
    auto *c = new T(this);
    c->SetParent(this);
    c->SetName(name);
    c->SetBounds(10, top, 300, top >= 70 ? 44 : 22);
    return c;
  }
  TEdit *Edit1, *Edit2;
  TMemo *Memo1;
  TRichEdit *RichEdit1;
};

using ClipboardTest = FormsTest;

TEST_F(ClipboardTest, GbkRoundTripThroughTwoEditsAndThePlatformClipboard) {
  EXPECT_EQ(forms::GetStdClipboard(), forms::PlatformStdClipboard()) << "installed when the application starts";
  auto *f = NewForm<TTwoEdits>(Application);
  f->Show();
  const std::string text = "合约IF2406,中金所";
  driver_.Click(f->Edit1);
  driver_.TypeText(text);
  driver_.PressKey("Ctrl+A");
  driver_.PressKey("Ctrl+C");
  // The platform clipboard holds the GBK text as CF_TEXT.
  EXPECT_EQ(Clipboard()->AsText(), text);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), text.size() + 1);
  EXPECT_STREQ(static_cast<const char *>(GlobalLock(h)), text.c_str());
  GlobalUnlock(h);
  CloseClipboard();
  driver_.Click(f->Edit2);
  driver_.PressKey("Ctrl+V");
  EXPECT_EQ(f->Edit2->Text(), text);
  // Shift+Del cuts from the memo, Shift+Ins pastes into the rich edit.
  f->Memo1->SetText("第一行\r\n第二行");
  driver_.Click(f->Memo1);
  f->Memo1->SetSelStart(0);
  f->Memo1->SetSelLength(6);
  driver_.PressKey("Shift+Del");
  EXPECT_EQ(f->Memo1->Text(), "\r\n第二行");
  EXPECT_EQ(Clipboard()->AsText(), "第一行");
  driver_.Click(f->RichEdit1);
  driver_.PressKey("Shift+Ins");
  EXPECT_EQ(f->RichEdit1->Text(), "第一行");
  // WM_COPY from the rich edit and WM_PASTE into an edit; Ctrl+X cuts.
  f->RichEdit1->SelectAll();
  SendMessage(f->RichEdit1->Handle(), WM_COPY, 0, 0);
  f->Edit1->Clear();
  SendMessage(f->Edit1->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(f->Edit1->Text(), "第一行");
  driver_.Click(f->RichEdit1);
  driver_.PressKey("Ctrl+A");
  driver_.PressKey("Ctrl+X");
  EXPECT_EQ(f->RichEdit1->Text(), "");
  EXPECT_EQ(Clipboard()->AsText(), "第一行");
  delete f;
}

TEST_F(ClipboardTest, AsTextOfAnEmptiedClipboardIsEmptyAndNestedOpenIsOneChange) {
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "");
  ASSERT_TRUE(Clipboard()->Open());
  EXPECT_TRUE(Clipboard()->SetAsText("a"));
  EXPECT_TRUE(Clipboard()->SetAsText("中"));  // the same change: replaces the text
  Clipboard()->Close();
  EXPECT_EQ(Clipboard()->AsText(), "中");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
}

}  // namespace
