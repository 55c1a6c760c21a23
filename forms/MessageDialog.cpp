// Message boxes as small modal forms, for a screen that shows pictures: an icon by the
// MB_ICON flags, the text (lines broken to fit), and the buttons of the MB_ set with
// their Chinese captions; MB_DEFBUTTONn is the default, Esc presses the cancel choice.
#include <algorithm>
#include <vector>

#include "forms/Dialogs.h"
#include "forms/ScreenHandlers.h"
#include "forms/TApplication.h"
#include "forms/TButton.h"
#include "forms/TLabel.h"
#include "forms/TPaintBox.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"

namespace forms {

namespace {

// Builds a message box as a form, runs it modally and returns the id of the chosen button.
// ShowMessageBoxForm creates a TMessageForm, whose constructor measures the text, lays out the
// buttons from ButtonsOf and sizes the window around them. Each button's modal result is its
// Windows id, so the result of ShowModal needs no translation, and Answer only has to deal with a
// form closed in another way. The icon is painted by PaintMessageIcon whenever its paint box is
// drawn.
struct BoxButton {
  int id;
  const char *caption;
};

// The order matters twice: it is the order on screen from left to right, and the MB_DEFBUTTON
// index counts along it. MB_OK and unlisted types get the single OK button.
std::vector<BoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "中止(&A)"}, {IDRETRY, "重试(&R)"}, {IDIGNORE, "忽略(&I)"}};
    case MB_YESNOCANCEL: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是(&Y)"}, {IDNO, "否(&N)"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "重试(&R)"}, {IDCANCEL, "取消"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "取消"}, {IDTRYAGAIN, "重试(&T)"}, {IDCONTINUE, "继续(&C)"}};
    default: return {{IDOK, "确定"}};
  }
}

class TMessageForm : public TForm {
 public:
  TMessageForm(HWND owner, const char *text, const char *caption, UINT type) : TForm(Application) {
    SetBorderStyle(bsDialog);
    SetPosition(owner ? poMainFormCenter : poScreenCenter);
    // Over its owner even when the owner stays on top of other windows: a box under a
    // topmost owner could be answered by keys only, never by a click.
    const HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    if ((type & MB_TOPMOST) || (root && (GetWindowLong(root, GWL_EXSTYLE) & WS_EX_TOPMOST))) SetFormStyle(fsStayOnTop);
    SetCaption(caption);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    const UINT icon = type & MB_ICONMASK;
    // With an icon the text starts at 64: a margin of 16, the icon's 32 and a gap of 16.
    const int textLeft = icon ? 64 : 16;
    // The text, broken into lines of at most 400 pixels.
    auto *label = new TLabel(this);
    label->SetParent(this);
    label->SetName("Message");
    label->SetShowAccelChar(false);
    label->SetWordWrap(true);
    label->SetBounds(textLeft, 18, 400, 12);
    label->SetCaption(text);
    RECT calc{0, 0, 400, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
    // The flags must agree with how the label draws: DT_NOPREFIX goes with
    // SetShowAccelChar(false), DT_WORDBREAK with the word wrap. DT_CALCRECT draws nothing and only
    // sets calc to the size needed.
    DrawText(dc, text, -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    DeleteDC(dc);
    const int textW = std::max<int>(calc.right, 40), textH = std::max<int>(calc.bottom, 12);
    label->SetAutoSize(false);
    // Text lower than the icon is centred beside it: a height of 12 gives 18 + (32 - 12) / 2 = 28.
    // Taller text stays at 18 and grows downwards.
    label->SetBounds(textLeft, icon ? std::max(18, 18 + (32 - textH) / 2) : 18, textW, textH);
    if (icon) {
      auto *box = new TPaintBox(this);
      box->SetParent(this);
      box->SetName("Icon");
      box->SetBounds(16, 16, 32, 32);
      box->OnPaint = [box, icon](TObject *) { PaintMessageIcon(box->Canvas(), icon, 32); };
    }
    const std::vector<BoxButton> buttons = ButtonsOf(type);
    const int bw = 75, bh = 23, gap = 8;
    const int rowW = static_cast<int>(buttons.size()) * bw + (static_cast<int>(buttons.size()) - 1) * gap;
    const int contentH = std::max(icon ? 32 : 0, textH);
    // The wider of text and button row decides. Two buttons take 2 * 75 + 8 = 158, so a short text
    // still gets a width of 190 and the row starts at 16.
    const int clientW = std::max(textLeft + textW + 16, rowW + 32);
    const int buttonTop = 18 + contentH + 18;
    SetClientWidth(clientW);
    SetClientHeight(buttonTop + bh + 12);
    // The MB_DEFBUTTON values step by 0x100, so MB_DEFBUTTON2 gives index 1. An index past the
    // last button falls back to the first.
    size_t defIndex = (type & MB_DEFMASK) >> 8;
    if (defIndex >= buttons.size()) defIndex = 0;
    int x = (clientW - rowW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
      auto *b = new TButton(this);
      b->SetParent(this);
      b->SetName("Button" + std::to_string(buttons[i].id));
      b->SetCaption(buttons[i].caption);
      b->SetBounds(x, buttonTop, bw, bh);
      b->SetModalResult(buttons[i].id);
      b->SetTabOrder(static_cast<int>(i));
      if (i == defIndex) {
        b->SetDefault(true);
        SetActiveControl(b);
      }
      // A lone OK button also answers Esc. Yes/No and Abort/Retry/Ignore have no cancel button.
      if (buttons[i].id == IDCANCEL || (buttons.size() == 1 && buttons[i].id == IDOK)) b->SetCancel(true);
      x += bw + gap;
      ids_.push_back(buttons[i].id);
    }
  }

  // The close box answers the cancel choice, or the only button.
  int Answer(TModalResult r) const {
    if (std::find(ids_.begin(), ids_.end(), r) != ids_.end()) return r;
    if (std::find(ids_.begin(), ids_.end(), IDCANCEL) != ids_.end()) return IDCANCEL;
    // Closing a Yes/No box without pressing a button gives 0, which is no button's id.
    return ids_.size() == 1 ? ids_[0] : 0;
  }

 private:
  std::vector<int> ids_;
};

}  // namespace

void PaintMessageIcon(TCanvas *c, unsigned icon, int size) {
  TColor fill = clBlue;
  const char *sign = "i";
  switch (icon) {
    case MB_ICONHAND: fill = clRed; sign = "X"; break;
    case MB_ICONQUESTION: fill = clNavy; sign = "?"; break;
    case MB_ICONEXCLAMATION: fill = RGB(230, 170, 0); sign = "!"; break;
    default: break;
  }
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetColor(fill);
  c->Ellipse(0, 0, size, size);
  c->Font()->SetName("Arial");
  // A negative height asks for the character height without internal leading; size 32 gives -20.
  c->Font()->SetHeight(-(size + 8) / 2);
  c->Font()->SetStyle(fsBold);
  c->Font()->SetColor(clWhite);
  // Cleared only after the ellipse is filled, so that the sign is drawn without a background box
  // over the disc.
  c->Brush()->SetStyle(bsClear);
  RECT r{0, 0, size, size};
  c->DrawText(sign, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

// Returns 0 without showing anything when the screen takes no frames. A null text becomes empty
// and a null caption gets the default title.
int ShowMessageBoxForm(HWND owner, const char *text, const char *caption, UINT type) {
  if (!platform::Screen().WantsFrames()) return 0;
  auto *form = new TMessageForm(owner, text ? text : "", caption ? caption : "错误", type);
  form->AfterConstruction();
  TAliveGuard alive(form);
  NextModalLoopIsSystems();
  const TModalResult r = form->ShowModal();
  int answer = 0;
  // The form can be destroyed while its modal loop runs. It is then neither asked for its answer
  // nor deleted again, and the result stays 0.
  if (alive.Alive()) {
    answer = form->Answer(r);
    delete form;
  }
  return answer;
}

}  // namespace forms
