/*
 * Shows an instrument's sectioned text under a painted band of section buttons and a box naming
 * its two neighbours. Loading goes in two stages, the index of sections and then the text of the
 * current one: if the index can be requested, the view waits for the reply in Notify, otherwise it
 * reads the stored files at once. attributes.stk, index and section are the shared state; loading,
 * painting and mouse handling all depend on them. Changing the instrument resets them and starts
 * the loading again. The view also holds a counted instrument list, which it must release.
 */
#include "quoteviews/TTextForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "pages/StkList.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "pages/ViewRoutines.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/RichEdit.h"
#include "platform/Window.h"
#include "forms/Dialogs.h"
#include "quoteviews/TextPane.h"

namespace {

// The band's geometry.
constexpr int kButtonLeft = 95;
// ButtonsPerRow divides by this step, while PaintWindow and FormMouseDown write the same 75 in
// their coordinates; they have to change together.
constexpr int kButtonStep = 75;
constexpr int kRowHeight = 24;

}  // namespace

// Ties the view kind to this class, so that the view factory can make it.
void RegisterTextFormView() { RegisterViewClass<TTextForm>(VIEW_F10); }

TTextForm::TTextForm(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                     const VIEW_ATTR_12 *given)
    : TChildView(owner, place, givenHistory, data, given) {
  SetName("TextForm");
  TakeAttributes(VIEW_F10, given);
  // The view takes over the given record's instrument list (the record is the caller's copy;
  // the list's holder count was raised for this view).
  DropContextMenu();

  RichEdit1 = MakeTextPane(this);
  RichEdit1->OnKeyDown = Method(this, &TTextForm::RichEdit1KeyDown);
  RichEdit1->OnMouseDown = Method(this, &TTextForm::RichEdit1MouseDown);
  TextMenu = new TPopupMenu(this);
  TextMenu->SetName("TextMenu");
  auto add = [this](const char *caption, TNotifyEvent click) { AddMenuItem(TextMenu, nullptr, caption, std::move(click)); };
  NTXTS1 = AddMenuItem(TextMenu, "NTXTS1", "联动(&S)", Method(this, &TTextForm::NTXTS1Click));
  // Hidden from the start; its check mark is still brought up to date before the menu opens.
  NTXTS1->Visible = false;
  TextMenu->OnPopup = Method(this, &TTextForm::PopupMenu1Popup);
  add("后退        ESC", Method(this, &TTextForm::B1Click));
  add("-", nullptr);
  add("复制(&C)", Method(this, &TTextForm::N1Click));
  add("另存为(&A)", Method(this, &TTextForm::N2Click));
  add("-", nullptr);
  add("打印(&P)", [this](TObject *) { Print(); });
  SetPopupMenu(TextMenu);
  // The text box covers most of the view, so it gets the same menu as the form around it.
  RichEdit1->SetPopupMenu(TextMenu);
  OnMouseDown = Method(this, &TTextForm::FormMouseDown);
  OnResize = Method(this, &TTextForm::FormResize);
  OnClose = Method(this, &TTextForm::FormClose);

  ApplyColors();
  section = 0;
  // An empty title marks a free slot, so the zeroed index means no buttons and no section to load.
  ClearIndex();
  // The view's menu carries no hot-key captions of its own: the base's are all it takes.
  UpdateHotKeyCaptions();
}

TTextForm::~TTextForm() { ReleaseList(); }

// Falls back to the program's frame while the view has no page.
IMainFrame *TTextForm::Frame() const { return page != nullptr ? &page->Frame() : MFrame; }

const TMarketData *TTextForm::Market() const {
  if (attributes.stk.IsEmpty()) return nullptr;
  return TDataIO::Market(attributes.stk.market);
}

// Null for an empty instrument, a market without names or an index past the table. A non-null
// answer also means that Market() is not null, which the loading methods rely on.
const STKNAME *TTextForm::NameEntry() const {
  const TMarketData *m = Market();
  if (m == nullptr || m->names == nullptr || attributes.stk.index >= m->count) return nullptr;
  return &m->names[attributes.stk.index];
}

bool TTextForm::HasRights() const {
  IMainFrame *frame = Frame();
  return frame != nullptr && frame->HasMarketRight(attributes.stk.market, attributes.stk.category);
}

// An empty list counts as no list, so stepping falls back to the block.
STKLIST *TTextForm::List() const {
  STKLIST *list = StkListOf(attributes.list);
  return list != nullptr && list->count > 0 ? list : nullptr;
}

void TTextForm::ClearIndex() { std::memset(index, 0, sizeof index); }

// Gives up this view's hold on the list. Clearing the field makes a second call do nothing, which
// matters because closing and the destructor both come here.
void TTextForm::ReleaseList() {
  if (attributes.list != 0) ReleaseStkList(attributes.list);
  attributes.list = 0;
  attributes.listPos = 0;
}

void TTextForm::ApplyRichEditFont() {
  const FONTITEM &f = FontTable[2];
  RichEdit1->Font()->SetCharset(DEFAULT_CHARSET);
  RichEdit1->Font()->SetName(f.face);
  // A fontStep of 1 gives the table's own size: size 10 with step 3 gives 12, with step 0 gives 9.
  // The size never falls below 1.
  RichEdit1->Font()->SetSize(std::max(1, f.size + fontStep - 1));
  RichEdit1->Font()->SetColor(ColorTable[45]);
}

void TTextForm::ApplyColors() {
  RichEdit1->SetColor(static_cast<TColor>(ColorTable[26]));
  ApplyRichEditFont();
  SetColor(static_cast<TColor>(ColorTable[26]));
  // Also called from the constructor, when there may be no command box yet.
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(ColorTable[26]);
    cmdBox->Refresh();
  }
  Invalidate();
}

// ---- Files and requests ----

bool TTextForm::RequestIndex() {
  // False means that nothing was asked, and the caller then turns to the stored files. Markets
  // above 3 are not asked for.
  if (RequestLink() == nullptr || attributes.stk.IsEmpty() || attributes.stk.market > 3 || !HasRights()) {
    return false;
  }
  return RequestOperations().RequestBaseIndex(attributes.stk.market, attributes.stk.index, kF10InfoKind, requestId);
}

void TTextForm::RequestSection() {
  // section must be within the index here; LoadSection has checked it before it calls.
  const BaseIndexRecord &r = index[section];
  if (r.title[0] == '\0' || RequestLink() == nullptr || NameEntry() == nullptr || !HasRights()) return;
  // The key field may fill its whole width without a final zero, so it is copied into a buffer one
  // byte longer.
  char key[sizeof r.key + 1];
  std::memcpy(key, r.key, sizeof r.key);
  key[sizeof r.key] = '\0';
  RequestOperations().RequestBaseText(attributes.stk.market, attributes.stk.index, kF10InfoKind, key, r.start,
                                      r.length, requestId);
}

void TTextForm::LoadIndex() {
  // Cleared before reading, so an instrument without a name entry is left with no sections instead
  // of those of the one before.
  section = 0;
  ClearIndex();
  const STKNAME *name = NameEntry();
  if (name != nullptr) ReadBaseIndex(*Market(), name->code, kF10InfoKind, index);
  Invalidate();
}

void TTextForm::LoadSection(int allowRequests) {
  // The box is emptied first: if the section is not stored, it stays blank until a reply brings
  // it. allowRequests is 0 when such a reply is being handled, so that a text that still cannot be
  // read is not asked for again without end.
  RichEdit1->Clear();
  const STKNAME *name = NameEntry();
  if (section < 0 || section >= kBaseSections || index[section].title[0] == '\0' || name == nullptr) return;
  std::string text;
  const BaseSection got = ReadBaseSection(*Market(), name->code, kF10InfoKind, index[section], &text);
  if (got == BaseSection::Loaded) {
    RichEdit1->SetText(text);
    RichEdit1->SetSelStart(0);
    return;
  }
  if (allowRequests) RequestSection();
}

// ---- View operations ----

void TTextForm::OnFirstShow() {
  SendMessage(RichEdit1->Handle(), EM_AUTOURLDETECT, TRUE, 0);
  // The link notice is added to the present event mask, since setting it alone would switch off
  // the other events; WndProc receives these notices as WM_NOTIFY.
  const LRESULT mask = SendMessage(RichEdit1->Handle(), EM_GETEVENTMASK, 0, 0);
  SendMessage(RichEdit1->Handle(), EM_SETEVENTMASK, 0, mask | ENM_LINK);
  // Once the index has been asked for, nothing is read here; the reply continues the loading in
  // Notify.
  if (RequestIndex()) return;
  LoadIndex();
  LoadSection(1);
}

void TTextForm::ShowInstrument(const STKPTR &stk) {
  // The instrument is set before anything else because the requests, the rights and the name entry
  // are all taken from it. The index is emptied so that the old buttons cannot be pressed for the
  // new instrument. List and position are left to the caller.
  attributes.stk = stk;
  section = 0;
  ClearIndex();
  RichEdit1->Clear();
  Invalidate();
  OnFirstShow();
}

bool TTextForm::FollowNameTable(const TMarketData &market) {
  // When the base answers true the text stays as it is; otherwise the view is loaded again for the
  // instrument it now holds.
  if (TChildView::FollowNameTable(market)) return true;
  ShowInstrument(attributes.stk);
  return false;
}

void TTextForm::Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) {
  switch (code) {
    case kNotifyLinked: {
      // The old list is released before the new one overwrites the field, or its hold would be
      // lost.
      ReleaseList();
      auto *given = reinterpret_cast<VIEW_ATTR_12 *>(extra);
      if (given != nullptr) {
        attributes.list = given->list;
        attributes.listPos = given->listPos;
        // The hold moves to this view: the giver's field is cleared so that the list is not
        // released twice.
        given->list = 0;
        given->listPos = 0;
      }
      attributes.blockNo = param;
      ShowInstrument(stk);
      break;
    }
    case kNotifyBaseInfo:
      // A reply for an instrument the view has since left is ignored.
      if (!stk.SameAs(attributes.stk)) break;
      if (param != 0) {
        LoadSection(0);
      } else {
        // The index has arrived: it is read as it is, not asked for again. An index that
        // could not be written (a full disk, a folder that cannot be made) would otherwise
        // be asked for again at every reply, without end.
        LoadIndex();
        // Asking for the text is allowed here: its reply comes with a non-zero param and ends in
        // the branch above, which asks for nothing.
        LoadSection(1);
      }
      break;
    case kNotifyTimer:
      // The page tick pages the text, as Page Down typed in it.
      if (param == kTimerNextPage && RichEdit1->Visible()) {
        PostMessage(RichEdit1->Handle(), WM_KEYDOWN, VK_NEXT, 0);
      }
      break;
    case 15:
      // A positive param enlarges the text and any other shrinks it, one step at a time between 0
      // and 10.
      fontStep = static_cast<int>(param) > 0 ? std::min(10, fontStep + 1) : std::max(0, fontStep - 1);
      ApplyRichEditFont();
      break;
    default:
      break;
  }
}

// ---- Neighbours ----

int TTextForm::ListStep(bool next) const {
  // The position in the list after one step, or -1 without a list.
  const STKLIST *list = List();
  return list != nullptr ? StepStkList(*list, attributes.listPos, next) : -1;
}

STKPTR TTextForm::PreviousInstrument() const {
  // The sources are tried in order: the list the view was given, then the block, then the market's
  // name table. A result of 0 or more means that List() is not null.
  if (const int place = ListStep(false); place >= 0) return List()->entries[place];
  STKPTR prev = PrevContractInBlock(static_cast<int>(attributes.blockNo), attributes.stk);
  // Getting the same instrument back means that the block offers no step.
  if (prev.SameAs(attributes.stk)) {
    if (const TMarketData *m = Market()) prev = m->PrevStock(attributes.stk);
  }
  return prev;
}

STKPTR TTextForm::NextInstrument() const {
  if (const int place = ListStep(true); place >= 0) return List()->entries[place];
  STKPTR next = NextContractInBlock(static_cast<int>(attributes.blockNo), attributes.stk);
  if (next.SameAs(attributes.stk)) {
    if (const TMarketData *m = Market()) next = m->NextStock(attributes.stk);
  }
  return next;
}

void TTextForm::StepInstrument(bool next) {
  // The target is found before listPos moves, because both are worked out from the old position;
  // the other way round the view would show the instrument two places on.
  const STKPTR target = next ? NextInstrument() : PreviousInstrument();
  if (const int place = ListStep(next); place >= 0) attributes.listPos = place;
  ShowInstrument(target);
}

int TTextForm::ButtonsPerRow() {
  // 210 leaves room for the boxes at both ends. A width of 600 gives 390 / 75 = 5 buttons, and the
  // right box then ends at 190 + 375 = 565; 900 gives 9, cut to 8. A narrow window gives 0, not a
  // negative count.
  const int c = (ClientWidth() - 210) / kButtonStep;
  return std::max(0, std::min(8, c));
}

// ---- Painting ----

void TTextForm::PaintWindow(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  HBRUSH back = CreateSolidBrush(ColorTable[26]);
  FillRect(dc, &client, back);
  DeleteObject(back);
  const int width = client.right;
  const int c = ButtonsPerRow();

  HBRUSH frame = CreateSolidBrush(ColorTable[58]);
  auto box = [&](int l, int t, int r, int b) {
    RECT rc{l, t, r, b};
    FrameRect(dc, &rc, frame);
  };
  for (int j = 0; j < c; ++j) {
    // Neighbouring frames overlap by one pixel: the first ends at 171 and the next starts at 170,
    // so they share a single line.
    box(95 + 75 * j, 2, 171 + 75 * j, 26);
    box(95 + 75 * j, 25, 171 + 75 * j, 50);
  }
  box(10, 2, 85, 26);
  box(10, 25, 85, 50);
  box(105 + 75 * c, 2, 190 + 75 * c, 26);
  box(105 + 75 * c, 25, 190 + 75 * c, 50);
  DeleteObject(frame);

  // A narrow window moves the line down by 24 pixels for the hint drawn between 50 and 74;
  // FormResize lowers the text box by the same amount.
  const int lineY = width < kNarrowWidth ? 80 : 56;
  HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[45]);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, lineY, nullptr);
  LineTo(dc, width, lineY);
  // The old pen goes back before the delete, since a pen still selected into a device context must
  // not be deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);

  HFONT font = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorTable[58]);
  auto text = [&](const std::string &s, int l, int t, int r, int b, UINT format) {
    RECT rc{l, t, r, b};
    DrawText(dc, s.c_str(), -1, &rc, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  };
  const STKNAME *name = NameEntry();
  if (name != nullptr) {
    text(std::string(name->name, strnlen(name->name, sizeof name->name)), 10, 2, 85, 26, DT_CENTER);
    text(std::string(name->code, strnlen(name->code, sizeof name->code)), 10, 26, 85, 50, DT_CENTER);
  }
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < c; ++j) {
      // Sections fill the upper row first: with five per row, the second button of the lower row
      // is 1 + 1 * 5 = 6. FormMouseDown must count in the same way, or a press would open another
      // section than the one painted.
      const int k = j + i * c;
      if (k >= kBaseSections || index[k].title[0] == '\0') continue;
      SetTextColor(dc, k == section ? ColorTable[59] : ColorTable[58]);
      text(BaseTitlePrefix(index[k], 8), 95 + 75 * j, 2 + 24 * i, 170 + 75 * j, 26 + 24 * i, DT_CENTER);
    }
  }
  SetTextColor(dc, ColorTable[58]);
  auto neighbourName = [&](const STKPTR &s) -> std::string {
    // The neighbour's own market is looked up, and one without a name entry shows the arrow alone.
    const TMarketData *m = s.IsEmpty() ? nullptr : TDataIO::Market(s.market);
    if (m == nullptr || m->names == nullptr || s.index >= m->count) return std::string();
    const STKNAME &n = m->names[s.index];
    return std::string(n.name, strnlen(n.name, sizeof n.name));
  };
  if (name != nullptr) {
    text(neighbourName(PreviousInstrument()) + "▲", 105 + 75 * c, 2, 190 + 75 * c, 26, DT_CENTER);
    text(neighbourName(NextInstrument()) + "▼", 105 + 75 * c, 26, 190 + 75 * c, 50, DT_CENTER);
  }
  if (width < kNarrowWidth) text(kNarrowHint, 10, 50, width - 10, 74, DT_LEFT);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void TTextForm::FormResize(TObject *) {
  const int width = ClientWidth();
  const int height = ClientHeight();
  // At a height of 500 the text gets 436 pixels and starts at 64; in a narrow window it gets 412
  // and starts at 88. A window lower than the band leaves it no height.
  int h = height - 64 - (width < kNarrowWidth ? 24 : 0);
  if (h < 0) h = 0;
  RichEdit1->SetBounds(12, height - h, std::max(0, width - 12), h);
}

// ---- Mouse and keys ----

void TTextForm::FormMouseDown(TObject *, TMouseButton button, TShiftState, int x, int y) {
  // A press of any button on the band gives the view's keys to its text (see RichEdit1).
  PressTakesKeys(this, RichEdit1);
  if (button != mbLeft) return;
  const int c = ButtonsPerRow();
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < c; ++j) {
      if (x >= 95 + 75 * j && x < 170 + 75 * j && y >= 2 + 24 * i && y < 26 + 24 * i) {
        const int k = j + i * c;
        // A press on an empty button or on the current section changes nothing.
        if (k < kBaseSections && k != section && index[k].title[0] != '\0') {
          section = k;
          LoadSection(1);
          Invalidate();
        }
        return;
      }
    }
  }
  if (x >= 105 + 75 * c && x < 190 + 75 * c && y >= 2 && y < 50) {
    // The upper half steps back and the lower half forward. The key is posted to the form itself,
    // not to the text, so it reaches KeyDown and changes the instrument instead of scrolling.
    const WPARAM key = y < 26 ? VK_PRIOR : VK_NEXT;
    PostMessage(Handle(), WM_KEYDOWN, key, 0);
    PostMessage(Handle(), WM_KEYUP, key, 0);
    RichEdit1->Clear();
  }
}

void TTextForm::KeyDown(WORD &key, TShiftState) {
  if (key == VK_PRIOR || key == VK_NEXT) StepInstrument(key == VK_NEXT);
  // Keys that reach the form end here, including those it does not act on.
  key = 0;
}

// The keys typed in the text page and scroll it; Esc goes back. The form's own paging keys
// (from the neighbour box) step through the instruments.
void TTextForm::RichEdit1KeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_ESCAPE) B1Click(nullptr);
}

void TTextForm::B1Click(TObject *) {
  // Posted, so this handler has finished before the page acts on it. The cast to the base class
  // comes first because an LPARAM carries a bare address, with no adjustment at the other end.
  if (page != nullptr) PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
}

void TTextForm::NTXTS1Click(TObject *) { ToggleLinked(); }

// The linked state can change while the menu is closed, so the mark is set just before it opens.
void TTextForm::PopupMenu1Popup(TObject *) { NTXTS1->SetChecked(IsLinked()); }

void TTextForm::N1Click(TObject *) { CopyTextPane(RichEdit1, false); }

void TTextForm::N2Click(TObject *) {
  SaveTextPaneAs(this, RichEdit1);
}

void TTextForm::Print() {
  TPrintDialog dialog(this);
  dialog.SetTitle("F10");
  if (!dialog.Execute()) return;
  PrintTextLines("F10", TextPaneLines(RichEdit1));
}

void TTextForm::RichEdit1MouseDown(TObject *, TMouseButton, TShiftState, int, int) { PressTakesKeys(this, RichEdit1); }

void TTextForm::FormClose(TObject *sender, TCloseAction &action) {
  // The list is given up at closing, without waiting for the destructor.
  ReleaseList();
  TMultiViewChild::FormClose(sender, action);
}

void TTextForm::WndProc(TMessage &message) {
  if (message.Msg == WM_NOTIFY && HandleTextLinkNotice(message, RichEdit1, Handle())) return;
  // Handling a message in the base may delete this view; after that no member may be touched, so
  // the guard is asked before the code goes on.
  TAliveGuard alive(this);
  TChildView::WndProc(message);
  if (!alive.Alive()) return;
  // The page moves its views with SetWindowPos; the text box follows every size change.
  if (message.Msg == WM_SIZE && RichEdit1 != nullptr) FormResize(this);
  // The keys of the view are the text's (Esc goes back, the paging keys page the text):
  // the focus that reaches the view goes on into its text.
  if (message.Msg == WM_SETFOCUS && RichEdit1 != nullptr && RichEdit1->CanFocus()) RichEdit1->SetFocus();
}
