#include "quoteviews/TInfoLinkDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "frame/MainFrame.h"
#include "platform/Window.h"
#include "quoteviews/TSelStockDlg.h"
#include "quoteviews/TextPane.h"

std::string InfoMineLine(unsigned kind, const BaseIndexRecord &record) {
  const int characters = record.start < 0 ? 0 : record.length / 2;
  const std::string title = BaseTitle(record);
  char line[160];
  if (kind == 2) {
    const unsigned d = record.date;
    std::snprintf(line, sizeof line, "%u.%02u.%02u %s (%i字)", d / 10000, d / 100 % 100, d % 100, title.c_str(),
                  characters);
  } else {
    const unsigned t = record.time;
    std::snprintf(line, sizeof line, "%02u:%02u:%02u %s (%i字)", t / 10000, t / 100 % 100, t % 100, title.c_str(),
                  characters);
  }
  return line;
}

TInfoLinkDlg::TInfoLinkDlg(int givenKind, TComponent *owner, int record, const STKPTR &given)
    : TForm(owner), stk(given), kind(givenKind) {
  SetName("InfoLinkDlg");
  SetCaption("信息地雷");
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientWidth(480);
  SetClientHeight(360);
  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetParent(this);
  ListBox1->SetAlign(alClient);
  ListBox1->SetBorderStyle(ebsNone);
  ListBox1->SetStyle(lbOwnerDrawFixed);
  ListBox1->OnDrawItem = Method(this, &TInfoLinkDlg::ListBox1DrawItem);
  ListBox1->OnDblClick = Method(this, &TInfoLinkDlg::ListBox1DblClick);
  ListBox1->OnKeyDown = Method(this, &TInfoLinkDlg::ListBox1KeyDown);
  RichEdit1 = MakeTextPane(this);
  RichEdit1->SetAlign(alClient);
  RichEdit1->SetVisible(false);
  RichEdit1->OnKeyDown = Method(this, &TInfoLinkDlg::RichEdit1KeyDown);
  RichEdit1->OnMouseDown = Method(this, &TInfoLinkDlg::RichEdit1MouseDown);
  OnClose = Method(this, &TInfoLinkDlg::FormClose);
  ApplyColors();
  LoadList();
  SelectRecord(record);
}

void TInfoLinkDlg::CreateWnd() {
  TForm::CreateWnd();
  EnableTextLinks(RichEdit1);
}

void TInfoLinkDlg::ApplyColors() {
  SetColor(static_cast<TColor>(ColorTable[26]));
  const FONTITEM &f = FontTable[1];
  for (TFont *font : {Font(), RichEdit1->Font(), ListBox1->Canvas()->Font()}) {
    font->SetCharset(DEFAULT_CHARSET);
    font->SetName(f.face);
    font->SetSize(std::max(1, static_cast<int>(f.size)));
    font->SetColor(static_cast<TColor>(ColorTable[45]));
  }
  RichEdit1->SetColor(static_cast<TColor>(ColorTable[26]));
  ListBox1->SetColor(static_cast<TColor>(ColorTable[26]));
  ListBox1->Font()->Assign(Font());
  ListBox1->SetItemHeight(static_cast<int>(FontTextHeight(Font(), "啊") * 1.6));
  Invalidate();
}

void TInfoLinkDlg::ShowList() {
  RichEdit1->SetVisible(false);
  ListBox1->SetVisible(true);
}

void TInfoLinkDlg::BackToList() {
  ShowList();
  if (ListBox1->HandleAllocated() && Visible()) ListBox1->SetFocus();
}

void TInfoLinkDlg::LoadList() {
  ListBox1->Items()->Clear();
  ShowList();
  records.clear();
  const STKNAME *name = stk.IsEmpty() ? nullptr : TDataIO::GetNameEntry(stk.Packed());
  const TMarketData *market = stk.IsEmpty() ? nullptr : TDataIO::Market(stk.market);
  if (name == nullptr || market == nullptr) return;
  char code[sizeof name->code + 1] = {};
  std::memcpy(code, name->code, sizeof name->code);
  ReadNewestBaseRecords(*market, code, static_cast<unsigned>(kind), kInfoMineRecords, &records);
  TStrings *items = ListBox1->Items();
  items->BeginUpdate();
  for (size_t i = records.size(); i-- > 0;) {
    records[i].title[63] = '\0';
    items->Add(InfoMineLine(static_cast<unsigned>(kind), records[i]));
  }
  items->EndUpdate();
}

void TInfoLinkDlg::SelectRecord(int record) {
  const int count = static_cast<int>(records.size());
  if (record >= 0 && record < count) ListBox1->SetItemIndex(count - 1 - record);
}

void TInfoLinkDlg::ShowContract(int givenKind, int record, const STKPTR &given) {
  if (!given.SameAs(stk) || givenKind != kind) {
    stk = given;
    kind = givenKind;
    LoadList();
  }
  SelectRecord(record);
  ShowList();
}

void TInfoLinkDlg::FollowNameTable(const TMarketData &market) {
  if (stk.IsEmpty() || stk.market != market.marketNo || market.FollowReplacedTable(&stk)) return;
  stk = STKPTR::Empty();
  LoadList();
}

void TInfoLinkDlg::OnItemArrived(int givenKind, const STKPTR &given) {
  if (givenKind != kind || !given.SameAs(stk) || !RichEdit1->Visible()) return;
  ShowItem(false);
}

void TInfoLinkDlg::ShowItem(bool ask) {
  const int j = ListBox1->ItemIndex();
  const int count = static_cast<int>(records.size());
  if (j < 0 || j >= count) return;
  const BaseIndexRecord &r = records[static_cast<size_t>(count - 1 - j)];
  RichEdit1->Clear();
  ListBox1->SetVisible(false);
  RichEdit1->SetVisible(true);
  const STKNAME *name = TDataIO::GetNameEntry(stk.Packed());
  const TMarketData *market = TDataIO::Market(stk.market);
  if (name == nullptr || market == nullptr) return;
  char code[sizeof name->code + 1] = {};
  std::memcpy(code, name->code, sizeof name->code);
  std::string text;
  if (ReadBaseSection(*market, code, static_cast<unsigned>(kind), r, &text) == BaseSection::Loaded) {
    RichEdit1->SetText(text);
    RichEdit1->SetSelStart(0);
  } else if (ask && RequestLink() != nullptr && MFrame != nullptr && MFrame->HasMarketRight(stk.market, stk.category)) {
    char key[sizeof r.key + 1] = {};
    std::memcpy(key, r.key, sizeof r.key);
    askedRecord = count - 1 - j;
    RequestOperations().RequestBaseText(stk.market, stk.index, kind, key, r.start, r.length, 0);
  }
  if (RichEdit1->HandleAllocated() && Visible()) RichEdit1->SetFocus();
}

void TInfoLinkDlg::ListBox1DblClick(TObject *) { ShowItem(true); }

void TInfoLinkDlg::ListBox1KeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_RETURN) {
    ShowItem(true);
    key = 0;
  } else if (key == VK_ESCAPE) {
    Hide();
    key = 0;
  }
}

void TInfoLinkDlg::ListBox1DrawItem(TWinControl *, int index, RECT rect, TOwnerDrawState state) {
  TCanvas *canvas = ListBox1->Canvas();
  const bool selected = (state & odSelected) != 0;
  canvas->Brush()->SetColor(static_cast<TColor>(selected ? ColorTable[45] : ColorTable[26]));
  canvas->FillRect(rect);
  canvas->Font()->SetColor(static_cast<TColor>(selected ? ColorTable[26] : ColorTable[45]));
  if (index < 0 || index >= ListBox1->Items()->Count()) return;
  const std::string text = ListBox1->Items()->Strings(index);
  SetBkMode(canvas->Handle(), TRANSPARENT);
  RECT r = rect;
  r.left += 4;
  DrawText(canvas->Handle(), text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

void TInfoLinkDlg::RichEdit1KeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    BackToList();
    key = 0;
  }
}

void TInfoLinkDlg::RichEdit1MouseDown(TObject *, TMouseButton button, TShiftState, int, int) {
  if (button == mbLeft && SecondPressGoesBack(lastTextPress)) BackToList();
}

void TInfoLinkDlg::FormClose(TObject *, TCloseAction &action) { action = caHide; }

void TInfoLinkDlg::WndProc(TMessage &message) {
  if (message.Msg == WM_NOTIFY && HandleTextLinkNotice(message, RichEdit1, Handle())) return;
  TForm::WndProc(message);
}

void ShowInfoMine(int kind, int record, const STKPTR &stk) {
  if (InfoLinkDlg == nullptr) {
    InfoLinkDlg = new TInfoLinkDlg(kind, Application, record, stk);
  } else {
    InfoLinkDlg->ShowContract(kind, record, stk);
  }
  InfoLinkDlg->Show();
  if (InfoLinkDlg->ListBox1->HandleAllocated()) InfoLinkDlg->ListBox1->SetFocus();
}

// ---- The frame's information windows ----

QuoteInfoWindows::~QuoteInfoWindows() {
  delete InfoLinkDlg;
  InfoLinkDlg = nullptr;
}

void QuoteInfoWindows::BaseIndexArrived(const STKPTR &stk, int section) {
  if (InfoLinkDlg != nullptr && InfoLinkDlg->Visible() && InfoLinkDlg->kind == section && InfoLinkDlg->stk.SameAs(stk))
    InfoLinkDlg->LoadList();
}

void QuoteInfoWindows::BaseTextArrived(const STKPTR &stk, int section) {
  if (InfoLinkDlg != nullptr && InfoLinkDlg->Visible()) InfoLinkDlg->OnItemArrived(section, stk);
}

void QuoteInfoWindows::ApplyColors() {
  if (InfoLinkDlg != nullptr) InfoLinkDlg->ApplyColors();
}

void QuoteInfoWindows::RefreshSecondInstrument() {
  if (ActiveStockPicker != nullptr) ActiveStockPicker->FillMarketList(-1);
}

void QuoteInfoWindows::FollowNameTable(int market) {
  const TMarketData *m = TDataIO::Market(market);
  if (m == nullptr) return;
  if (InfoLinkDlg != nullptr) InfoLinkDlg->FollowNameTable(*m);
  if (ActiveStockPicker != nullptr) ActiveStockPicker->FollowNameTable(*m);
}

void AddInfoWindowServices(FrameServices &services) {
  services.infoWindows = [](IMainFrame &) -> std::unique_ptr<IInfoWindows> {
    return std::make_unique<QuoteInfoWindows>();
  };
}
