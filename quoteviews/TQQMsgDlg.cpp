/*
 * The message window is one painted image plus a read-only text control: the constructor reads the
 * stored date and the message file, paints the picture and places the window. Since the buttons
 * are only drawn, clicks on the image are matched against fixed rectangles that must agree with
 * the drawing code. The mode is 0 until SetMode is called after construction, and the check box
 * works only in the slow-network mode. Closing hides the window and, when that box is ticked,
 * stores today's date, which a later construction reads to tick the box again.
 */
#include "quoteviews/TQQMsgDlg.h"

#include <cstdio>

#include "datacore/TUtilData.h"
#include "frame/MainFrame.h"
#include "platform/Clock.h"
#include "quoteviews/MessageText.h"

namespace {

// The picture's background, which also covers what a mode does not use.
const TColor kBackground = static_cast<TColor>(RGB(0xE7, 0xF3, 0xF8));
const TColor kStrip = static_cast<TColor>(RGB(0x3A, 0x6E, 0xA5));
const TColor kCheck = static_cast<TColor>(RGB(0x21, 0xA1, 0x21));

// Zones of the picture (inclusive).
bool In(POINT p, int x0, int y0, int x1, int y1) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
bool InDragStrip(POINT p) { return In(p, 0, 0, 366, 21); }
bool InClose(POINT p) { return In(p, 369, 0, 390, 19); }
bool InLink(POINT p) { return In(p, 312, 258, 382, 277); }
bool InCheckBox(POINT p) { return In(p, 7, 261, 94, 273); }

// RECTs leave out their right and bottom edges while the zones above include them: the check zone
// ends at 94, 273 and its cover at 95, 274.
const RECT kLinkCover{312, 262, 383, 274};
const RECT kCheckCover{7, 261, 95, 274};
const RECT kCheckInside{8, 262, 19, 273};

}  // namespace

// The digits run from year to day, so plain integer comparison orders dates: 5 March 2024 gives
// 20240305, which is below 20240401.
int TQQMsgDlg::Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
}

TQQMsgDlg::TQQMsgDlg(TComponent *owner) : TForm(owner) {
  SetName("QQMsgDlg");
  SetBorderStyle(bsNone);
  SetBorderIcons(0);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(kWidth);
  SetClientHeight(kHeight);

  storedDate_ = ReadUserInt("PARAMETER", "Networkblocked", 0);
  skipToday_ = storedDate_ >= Today();

  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, kWidth, kHeight);
  Image1->OnClick = Method(this, &TQQMsgDlg::Image1Click);
  // A quick second click arrives as a double click, so without this handler every other fast click
  // on the check box would be lost.
  Image1->OnDblClick = Method(this, &TQQMsgDlg::Image1Click);

  RichEdit1 = new TXPRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetBounds(7, 30, 377, 226);
  RichEdit1->SetReadOnly(true);
  RichEdit1->SetScrollBars(ssVertical);
  RichEdit1->SetPlainText(true);
  EnableTextLinks(RichEdit1);
  std::string text;
  ReadMessageFile(".\\rtmsg.txt", true, &text, &link_);
  RichEdit1->SetText(text);

  DrawPicture();
  // Must follow DrawPicture, which paints the link button whether or not there is a link.
  if (link_.empty()) Cover(kLinkCover);
  OnClose = Method(this, &TQQMsgDlg::FormClose);

  // FormCreate: at the bottom right of the main window, shown without being activated.
  if (MFrame != nullptr && MFrame->FrameWindow() != nullptr) {
    RECT main{};
    GetWindowRect(MFrame->FrameWindow(), &main);
    SetBounds(main.right - kWidth - 1, main.bottom - kHeight - 16, kWidth, kHeight);
  }
  // Shown through SetWindowPos so that the window the user is typing in keeps the focus.
  SetWindowPos(Handle(), nullptr, Left(), Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TQQMsgDlg::DrawPicture() {
  TCanvas *c = Image1->Canvas();
  c->Brush()->SetColor(kBackground);
  c->FillRect(RECT{0, 0, kWidth, kHeight});
  // The caption strip with the close button.
  c->Brush()->SetColor(kStrip);
  c->FillRect(RECT{0, 0, kWidth, 22});
  c->Font()->SetColor(clWhite);
  // Text is drawn with a clear brush so that it does not paint a box of its own over the strip.
  c->Brush()->SetStyle(bsClear);
  c->TextOut(8, 4, "即时消息");
  c->Brush()->SetStyle(bsSolid);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(374, 5);
  c->LineTo(385, 16);
  c->MoveTo(384, 5);
  c->LineTo(373, 16);
  // The frame of the window.
  c->Pen()->SetColor(kStrip);
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(0, 0, kWidth, kHeight);
  // The link button.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(static_cast<TColor>(RGB(0xFF, 0xFF, 0xFF)));
  c->Pen()->SetColor(kStrip);
  c->Rectangle(kLinkCover);
  c->Font()->SetColor(kStrip);
  c->Brush()->SetStyle(bsClear);
  const int size = c->Font()->Size();
  c->Font()->SetSize(7);
  c->TextRect(RECT{313, 263, 382, 273}, 323, 263, "详细内容");
  c->Font()->SetSize(size);
  // The check box and its text.
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(clGray);
  c->Rectangle(7, 261, 20, 274);
  c->Font()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(22, 261, "今日不再提示");
  c->Brush()->SetStyle(bsSolid);
  if (skipToday_) DrawCheck(true);
}

void TQQMsgDlg::Cover(const RECT &r) {
  TCanvas *c = Image1->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(kBackground);
  c->FillRect(r);
  Image1->Invalidate();
}

void TQQMsgDlg::DrawCheck(bool on) {
  TCanvas *c = Image1->Canvas();
  if (!on) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(kCheckInside);
    return;
  }
  static const POINT mark[] = {{16, 264}, {15, 265}, {16, 265}, {10, 266}, {14, 266}, {15, 266}, {16, 266},
                               {10, 267}, {11, 267}, {13, 267}, {14, 267}, {15, 267}, {10, 268}, {11, 268},
                               {12, 268}, {13, 268}, {14, 268}, {11, 269}, {12, 269}, {13, 269}, {12, 270}};
  for (const POINT &p : mark) c->SetPixels(p.x, p.y, kCheck);
}

void TQQMsgDlg::SetMode(int mode) {
  mode_ = mode;
  if (mode != kSlowNetworkMode) Cover(kCheckCover);
}

// The event carries no coordinates, so the cursor position is read and converted to the image's
// own. The close zone is tested first.
void TQQMsgDlg::Image1Click(TObject *) {
  POINT p;
  GetCursorPos(&p);
  p = Image1->ScreenToClient(p);
  if (InClose(p)) {
    Close();
  } else if (InLink(p) && !link_.empty()) {
    OpenMessageLink(Handle(), link_);
  } else if (mode_ == kSlowNetworkMode && InCheckBox(p)) {
    skipToday_ = !skipToday_;
    DrawCheck(skipToday_);
    Image1->Repaint();
  }
}

// The date is written at most once a day: a stored date of today or later ends the method early.
void TQQMsgDlg::FormClose(TObject *, TCloseAction &Action) {
  Action = caHide;
  if (mode_ != kSlowNetworkMode || !skipToday_) return;
  const int today = Today();
  if (storedDate_ >= today) return;
  char value[16];
  std::snprintf(value, sizeof value, "%i", today);
  WriteUserString("PARAMETER", "Networkblocked", value);
  storedDate_ = today;
}

void TQQMsgDlg::WndProc(TMessage &m) {
  if (m.Msg == WM_NCHITTEST) {
    TForm::WndProc(m);
    // The halves are read as signed shorts because screen coordinates are negative on a monitor
    // left of or above the main one.
    POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
    if (HandleAllocated()) ::ScreenToClient(Handle(), &p);
    // Calling the strip a caption lets the system do the dragging.
    if (m.Result == HTCLIENT && InDragStrip(p)) m.Result = HTCAPTION;
    return;
  }
  if (RichEdit1 != nullptr && HandleTextLink(m, RichEdit1, HandleAllocated() ? Handle() : nullptr)) return;
  TForm::WndProc(m);
}
