/*
 * Shows one of three text files, chosen by a mode letter, in a read-only box. The constructor does
 * nearly all the work: it builds the controls, reads the file and its optional link, then adapts
 * the buttons. Links inside the text arrive as window messages, which WndProc offers to the link
 * handler before the form sees them.
 */
#include "quoteviews/TSysMsgDlg.h"

#include "quoteviews/MessageText.h"
#include "quoteviews/MessageWindowsPart.h"

TSysMsgDlg::TSysMsgDlg(TComponent *owner, char mode) : TForm(owner), mode_(mode) {
  SetName("SysMsgDlg");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(460);
  SetClientHeight(330);

  RichEdit1 = new TXPRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetBounds(8, 8, 444, 276);
  RichEdit1->SetReadOnly(true);
  RichEdit1->SetScrollBars(ssVertical);
  RichEdit1->SetPlainText(true);
  // The text is only read: Enter and Esc are the buttons' (close by default and on cancel).
  RichEdit1->SetWantReturns(false);

  Button1 = new TXPButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetCaption("关闭");
  Button1->SetBounds(372, 296, 80, 25);
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->SetModalResult(mrOk);
  Button1->OnClick = Method(this, &TSysMsgDlg::Button1Click);

  XPButton2 = new TXPButton(this);
  XPButton2->SetName("XPButton2");
  XPButton2->SetParent(this);
  XPButton2->SetCaption("查看");
  XPButton2->SetBounds(284, 296, 80, 25);
  XPButton2->SetVisible(false);
  XPButton2->OnClick = Method(this, &TSysMsgDlg::XPButton2Click);

  EnableTextLinks(RichEdit1);
  std::string text;
  if (mode == 'a' || mode == 'd') {
    ReadMessageFile(mode == 'a' ? ".\\sysmsg.txt" : ".\\tradead.txt", true, &text, &link_);
  } else {
    std::string none;
    ReadMessageFile(".\\notice.txt", false, &text, &none);
    SetBorderIcons(0);
    // Without a cancel button and without border icons, neither Esc nor a close box is offered for
    // this text.
    Button1->SetCancel(false);
    Button1->SetCaption("确定");
  }
  RichEdit1->SetText(text);
  // Stays hidden for the disclaimer, whose link_ is never filled.
  XPButton2->SetVisible(!link_.empty());
}

// The program-wide pointer never names a window that is gone (its owner may delete it).
TSysMsgDlg::~TSysMsgDlg() {
  if (SysMsgDlg == this) SysMsgDlg = nullptr;
}

void TSysMsgDlg::Button1Click(TObject *) { Close(); }

void TSysMsgDlg::XPButton2Click(TObject *) {
  if (!link_.empty()) OpenMessageLink(Handle(), link_);
}

void TSysMsgDlg::WndProc(TMessage &m) {
  // Messages can arrive before the constructor has made RichEdit1; the handle is passed only if it
  // exists already.
  if (RichEdit1 != nullptr && HandleTextLink(m, RichEdit1, HandleAllocated() ? Handle() : nullptr)) return;
  TForm::WndProc(m);
}
