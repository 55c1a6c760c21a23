// The post-login confirmation page (Panel13): the login message, the broker's note, the
// trading system's notice, the settlement statement, and the order-script progress; the
// links of its text.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "frame/FrameMessages.h"
#include "frame/FrameServices.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/RichEdit.h"
#include "platform/Window.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "tradepanel/PanelParts.h"
#include "tradepanel/TTradePanel.h"

using namespace panelparts;
using namespace tradepanel;

// The positions given here are provisional: Panel13Resize places the box and the buttons whenever
// the panel changes size, and it keeps the buttons' own 70 by 25.
void TTradePanel::MakeConfirmPage() {
  TComponent *owner = host_.form;
  Panel13 = PagePanel(owner, Panel7, "Panel13");
  Panel13->OnResize = [this](TObject *s) { Panel13Resize(s); };
  made_.push_back(Panel13);
  XPRichEdit1 = dialogparts::Place<TXPRichEdit>(owner, Panel13, "XPRichEdit1", 0, 0, 500, 183);
  XPRichEdit1->SetReadOnly(true);
  // Notes and notices are plain text, never read as rich text.
  XPRichEdit1->SetPlainText(true);
  XPRichEdit1->SetScrollBars(ssVertical);
  auto button = [&](const char *name, const char *caption) {
    return Button(owner, Panel13, name, caption, 0, 187, 70, 25);
  };
  XPButton19 = button("XPButton19", "确认");
  XPButton19->OnClick = [this](TObject *s) { XPButton19Click(s); };
  XPButton18 = button("XPButton18", "退出");
  // The default button answers Enter while no other button has the focus, so Enter leaves the
  // session rather than confirming what is shown.
  XPButton18->SetDefault(true);
  XPButton18->OnClick = [this](TObject *s) { OnTradeCloseClick(s); };
}

// The page decides which buttons exist for the user: none on page 19 and the event log, one
// centred button on the progress page, and the pair elsewhere. The visibility is set again on
// every path because the same controls serve all these pages.
void TTradePanel::Panel13Resize(TObject *) {
  const int page = PageId();
  const int W = Panel13->Width(), H = Panel13->Height();
  if (page == 19 || page == kPageEventLog) {
    XPButton19->SetVisible(false);
    XPButton18->SetVisible(false);
    XPRichEdit1->SetBounds(0, 0, W, H);
    return;
  }
  if (page == kPageProgress) {
    XPButton19->SetVisible(true);
    XPButton19->SetBounds((W - XPButton19->Width()) / 2, H - 27, XPButton19->Width(), XPButton19->Height());
    XPButton18->SetVisible(false);
  } else {
    XPButton19->SetVisible(true);
    XPButton18->SetVisible(true);
    // 141 is two buttons of 70 with 1 between them. With W = 500 the pair starts at 179, the
    // second button at 250, and it ends at 320.
    const int left = (W - 141) / 2;
    XPButton19->SetBounds(left, H - 27, XPButton19->Width(), XPButton19->Height());
    XPButton18->SetBounds(left + 71, H - 27, XPButton18->Width(), XPButton18->Height());
  }
  // A panel lower than 31 would give a negative height, so the box stops at 0.
  XPRichEdit1->SetBounds(0, 0, W, std::max(0, H - 31));
}

void TTradePanel::LoadConfirmText(const std::string &text, bool statement) {
  XPRichEdit1->Clear();
  // The larger size outlives this call; the kPageStatement case of XPButton19Click sets 11 when
  // the statement is confirmed.
  if (statement) XPRichEdit1->Font()->SetSize(12);
  XPRichEdit1->SetText(text);
}

void TTradePanel::LoadNotice(const std::string &text) {
  XPRichEdit1->Clear();
  XPRichEdit1->SetWordWrap(true);  // makes the window again: the link settings follow it
  HWND box = XPRichEdit1->Handle();
  SendMessage(box, EM_AUTOURLDETECT, TRUE, 0);
  // The present mask is read and ENM_LINK added to it, so other notifications stay on. Without
  // this bit the box reports no link and NoticePanelProc never sees a click.
  SendMessage(box, EM_SETEVENTMASK, 0, SendMessage(box, EM_GETEVENTMASK, 0, 0) | ENM_LINK);
  XPRichEdit1->SetText(text);
  // Alignment applies to the selected paragraphs, so the whole text is selected first; the caret
  // then goes back to the start, which also drops the selection.
  XPRichEdit1->SelectAll();
  XPRichEdit1->Paragraph()->SetAlignment(taCenter);
  XPRichEdit1->SetSelStart(0);
}

// The value is kept in the box's tag until the kPageNotice case splits it into two 16-bit halves
// to decide whether a statement is queried.
void TTradePanel::SetStatusDigits(int tag) { XPRichEdit1->SetTag(tag); }

namespace {

// False means only that the file could not be opened. An empty file gives true and an empty text,
// so an empty broker's note still gets its page.
bool ReadPlainFile(const char *winPath, std::string *out) {
  std::ifstream in(platform::ResolvePath(winPath), std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

void TTradePanel::LeaveForLogin(const char *format, int error) {
  // The session closed, the login page set up again, the error number in its status line.
  OnTradeCloseClick(nullptr);
  // Stage 0 writes its own line into the login status, so the error text has to be set after it.
  SetupTradeSession(0);
  char text[96];
  std::snprintf(text, sizeof text, format, error);
  SetLoginStatus(text);
}

// One button drives the whole sequence, with the page id as its state: login done, broker's note,
// notice, statement. A request that starts well switches to the login page with a waiting text;
// the cases that need no wait fall through, press the button again or post an event.
void TTradePanel::XPButton19Click(TObject *) {
  TTradingEngine *engine = host_.engine;
  const bool relogin = engine && engine->ReloginInProgress;
  int page = PageId();
  if (page == kPageLoginDone) {
    std::string note;
    // During a re-login, or when the note cannot be opened, the same click goes on as if the note
    // had been accepted.
    if (!relogin && ReadPlainFile("..\\cfg\\brokernote.txt", &note)) {
      XPRichEdit1->Clear();
      XPRichEdit1->SetText(note);
      XPButton19->SetCaption("认可");
      XPButton18->SetCaption("不认可");
      SetPageId(kPageBrokerNote);
      if (XPRichEdit1->CanFocus()) XPRichEdit1->SetFocus();
      return;
    }
    page = kPageBrokerNote;
  }
  switch (page) {
    case kPageBrokerNote: {
      XPButton19->SetCaption("确认");
      XPButton18->SetCaption("退出");
      // A missing entry counts as -1, the same as a refused request. Either way the notice is
      // passed over: the page becomes kPageNotice and the button presses itself once more to reach
      // that case.
      const int r = TradeGate.QueryBrokerNotice() ? TradeGate.QueryBrokerNotice()() : -1;
      if (r == 0) {
        SetLoginStatus("正在查询系统通知...");
        SetPageId(kPageLogin);
        XPRichEdit1->Clear();
        return;
      }
      SetPageId(kPageNotice);
      XPButton19Click(nullptr);
      return;
    }
    case kPageNotice: {
      // The statement that follows is a wide table: its lines are not wrapped.
      XPRichEdit1->Clear();
      XPRichEdit1->SetWordWrap(false);
      XPRichEdit1->Paragraph()->SetAlignment(taLeftJustify);
      const int flags = static_cast<int>(XPRichEdit1->Tag());
      // A tag of 0x00000001 gives low 1 and high 0, and the statement is queried. A tag of 0, or
      // 0x00010001 with its high half set, posts the event instead, as does any re-login.
      const int low = flags & 0xFFFF, high = (flags >> 16) & 0xFFFF;
      if (relogin || low == 0 || high != 0) {
        PostMessage(Window(), WM_FRAME_TRADEEVENT, 5, 0);
        return;
      }
      if (TradeGate.QueryCFMMC() &&
          GetPrivateProfileInt("UI", "CFMMC", 1, "..\\cfg\\Consign.ini") != 0) {
        // The result is not looked at, so a failure here does not hold up the settlement query
        // below.
        TradeGate.QueryCFMMC()();
      }
      // Unlike the notice, the statement cannot be skipped: a missing entry or a refusal goes back
      // to the login page with the number, -1 for a missing entry.
      const int r = TradeGate.QuerySettlementInfo() ? TradeGate.QuerySettlementInfo()("", 1, 1) : -1;
      if (r != 0) {
        LeaveForLogin("查询结算单失败 (%i) ", r);
        return;
      }
      SetLoginStatus("正在查询结算单...");
      SetPageId(kPageLogin);
      XPRichEdit1->Clear();
      return;
    }
    case kPageStatement: {
      XPRichEdit1->Clear();
      XPRichEdit1->Font()->SetSize(11);
      const int r = TradeGate.SettlementInfoConfirm() ? TradeGate.SettlementInfoConfirm()() : -1;
      if (r != 0) {
        LeaveForLogin("确认结算单失败 (%i) ", r);
        return;
      }
      SetLoginStatus("确认结算单...");
      SetPageId(kPageLogin);
      return;
    }
    case kPageProgress: {
      if (engine && engine->Arrays().scripts.GetSize() > 0) {
        // What is aborted is what the trader saw queued when asked: a stop or a condition
        // order that fires while the question is up queues a step whose order goes out and
        // is watched, and it keeps running.
        EArray<OrderScript> &queue = engine->Arrays().scripts;
        // The counter survives between clicks, so marks left by a question that was answered No do
        // not match the number of the next one.
        static int32_t lastMark = 0;
        const int32_t mark = ++lastMark;
        for (int i = 0; i < queue.GetSize(); ++i) queue.GetItems()[i].askMark = mark;
        if (MessageBox(Window(), "中止所有的任务吗？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // The queue ran empty meanwhile: its end has pressed this button already.
        if (PageId() != kPageProgress) return;
        int aborted = 0;
        // Going from the end, a removal disturbs only places already visited. With the queue
        // marked, marked, new, the last is kept and the two before it go.
        for (int i = queue.GetSize() - 1; i >= 0; --i) {
          if (queue.GetItems()[i].askMark != mark) continue;
          queue.RemoveAt(i);
          ++aborted;
        }
        if (aborted > 0) WriteTradeLog('c', "用户中止了所有的任务。", 1);
        if (queue.GetSize() > 0) {
          // The steps queued meanwhile go on, and report, on this page.
          ClearPane();
          return;
        }
      }
      ClearPane();
      XPButton19->SetCaption("确认");
      // Panel7's tag holds the page to return to and is used once. 15 leads back to the positions,
      // while 0 or a page such as 13 leads to the trading page.
      const int back = static_cast<int>(Panel7->Tag());
      Panel7->SetTag(0);
      SetPageId(back == kPageTrading || back == kPagePositions ? back : kPageTrading);
      return;
    }
    default:
      return;
  }
}

// ---- Links ----

bool TTradePanel::OpenLink(const std::string &url) {
  // Only http and https addresses, as one argument of the browser.
  if (!IsWebAddress(url.c_str())) return false;
  const FrameServices &services = GetFrameServices();
  // Without the service the answer is false, just as for a refused address, and NoticePanelProc
  // shows one message for both.
  return services.openUrl ? services.openUrl(url) : false;
}

// Stands in front of Panel13's previous window procedure, because the rich edit sends its link
// notifications to its parent. What is not a link notification of this box goes on to
// panel13Proc_.
void TTradePanel::NoticePanelProc(TMessage &m) {
  if (m.Msg == WM_NOTIFY) {
    const auto *header = reinterpret_cast<const NMHDR *>(m.LParam);
    // HandleAllocated is asked first so that the comparison does not itself create the box's
    // window.
    if (header && header->code == EN_LINK && XPRichEdit1->HandleAllocated() &&
        header->hwndFrom == XPRichEdit1->Handle()) {
      const auto *link = reinterpret_cast<const ENLINK *>(m.LParam);
      // Moves, releases and other buttons over a link get 0, which lets the box handle them
      // itself; a handled press answers 1, which stops it.
      if (link->msg != WM_LBUTTONDOWN) {
        m.Result = 0;
        return;
      }
      const LONG length = link->chrg.cpMax - link->chrg.cpMin;
      // The longest address opened has 511 characters.
      if (length < 512) {
        const std::string url = XPRichEdit1->TextRange(link->chrg.cpMin, link->chrg.cpMax);
        if (!OpenLink(url)) {
          MessageBox(Window(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
        }
      } else {
        MessageBox(Window(), "链接地址太长。  ", "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
      }
      m.Result = 1;
      return;
    }
  }
  panel13Proc_(m);
}
