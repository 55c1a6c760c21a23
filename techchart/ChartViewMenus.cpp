// The popup menu of the chart-view base (PopupMenu1, shared by both charts): switching the
// page's view to another kind for the same instrument, changing the instrument, adding it
// to a user block or to the price alerts, the information panel, linking, and the menu's
// preparation and hot-key captions.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/Window.h"
#include "quoteviews/HotKeyText.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/DrawnObjects.h"
#include "techchart/TDrawView.h"

namespace {

// The view replaces itself by the page's view of another kind for the same instrument.
void SwitchView(TDrawView *view, UINT message) {
  if (view->page != nullptr && view->page->HandleAllocated()) {
    PostMessage(view->page->Handle(), message, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(view)));
  }
}

IMainFrame *FrameOf(TDrawView *view) { return view->page != nullptr ? &view->page->Frame() : MFrame; }

}  // namespace

void TDrawView::BindPopupMenu() {
  PopupMenu1->OnPopup = [this](TObject *s) { PopupMenu1Popup(s); };
  Back->OnClick = [this](TObject *s) { BackClick(s); };
  Repfm->OnClick = [this](TObject *s) { RepfmClick(s); };
  Tickfm->OnClick = [this](TObject *s) { TickfmClick(s); };
  Minfm->OnClick = [this](TObject *s) { MinfmClick(s); };
  Keckfm->OnClick = [this](TObject *s) { KeckfmClick(s); };
  Newsfm->OnClick = [this](TObject *s) { NewsfmClick(s); };
  Detailfm->OnClick = [this](TObject *s) { DetailfmClick(s); };
  Barfm->OnClick = [this](TObject *s) { BarfmClick(s); };
  N2->OnClick = [this](TObject *s) { N2Click(s); };
  // 加入自选 opens the block chooser while no user block fills its sub-menu (with one the
  // sub-menu opens; the item's click runs first and does nothing).
  AddBk->OnClick = [this](TObject *s) {
    if (AddBk->Count() == 0) AddBkClick(s);
  };
  A2->OnClick = [this](TObject *s) { A2Click(s); };
  N5->OnClick = [this](TObject *s) { N5Click(s); };
  dadantiqu->OnClick = [this](TObject *s) { dadantiquClick(s); };
  showbroker->OnClick = [this](TObject *s) { showbrokerClick(s); };
  NSync->OnClick = [this](TObject *s) { NSyncClick(s); };
}

void TDrawView::PopupMenu1Popup(TObject *) {
  IChartData &data = ViewChartData();
  // 1.
  NSync->Checked = linked != 0;
  // 2.
  Minfm->Visible = true;
  Tickfm->Visible = !data.IndexCategory(attributes.stk);
  // 3. The user's blocks, made again at every opening. The menu is a modal loop: a new
  // name table meanwhile reloads the block store, which may number the blocks anew, and
  // the chart may show another instrument. An item names its block, and adds the
  // instrument the menu was opened on, kept by market and code.
  MenuMarket = -1;
  MenuCode.clear();
  if (const STKNAME *entry = attributes.stk.IsEmpty() ? nullptr : TDataIO::GetNameEntry(attributes.stk.Packed())) {
    MenuMarket = attributes.stk.market;
    MenuCode.assign(entry->code, strnlen(entry->code, sizeof entry->code));
  }
  AddBk->Clear();
  for (int i = 0; i < TBlockGroup::blockCount; ++i) {
    const BLOCKINFO &b = TBlockGroup::blocks[i];
    if (b.inUse == 0 || b.kind < BLOCK_USER) continue;
    char name[sizeof b.name + 1] = {};
    std::memcpy(name, b.name, sizeof b.name);
    TMenuItem *item = MakeMenuItem(nullptr, "", name, b.number);
    item->OnClick = [this](TObject *s) {
      if (auto *chosen = dynamic_cast<TMenuItem *>(s)) AddMenuInstrumentToBlock(chosen->Caption);
    };
    AddBk->Add(item);
  }
  // 4.
  showbroker->Visible = data.MarketKind(attributes.stk.market) == 6;
}

void TDrawView::RepfmClick(TObject *) { SwitchView(this, WM_PAGE_SETVIEWTYPE); }
void TDrawView::TickfmClick(TObject *) { SwitchView(this, WM_PAGE_SETVIEWTYPE + 1); }
void TDrawView::MinfmClick(TObject *) { SwitchView(this, WM_PAGE_SETVIEWTYPE + 2); }
void TDrawView::KeckfmClick(TObject *) { SwitchView(this, WM_PAGE_SETVIEWTYPE + 3); }
void TDrawView::NewsfmClick(TObject *) { SwitchView(this, WM_PAGE_SETVIEWTYPE + 5); }
void TDrawView::DetailfmClick(TObject *) { ViewCommand(28); }
void TDrawView::BarfmClick(TObject *) { ViewCommand(30); }

void TDrawView::AddToUserBlock(int block) { AddToBlock(TBlockGroup::GetBlock(block), block, attributes.stk); }

void TDrawView::AddMenuInstrumentToBlock(const std::string &blockName) {
  // The user block of that name in the store as it is now; nothing when it is gone.
  BLOCKINFO *b = nullptr;
  for (int i = 0; i < TBlockGroup::blockCount && b == nullptr; ++i) {
    BLOCKINFO &candidate = TBlockGroup::blocks[i];
    if (candidate.inUse != 0 && candidate.kind >= BLOCK_USER &&
        blockName == std::string(candidate.name, strnlen(candidate.name, sizeof candidate.name))) {
      b = &candidate;
    }
  }
  int market = MenuMarket;
  STKPTR stk;
  if (b == nullptr || market < 0 || !TDataIO::FindStockPtr(MenuCode.c_str(), &market, &stk, 0)) return;
  AddToBlock(b, b->number, stk);
}

void TDrawView::AddToBlock(BLOCKINFO *b, int block, const STKPTR &stk) {
  // A chart of no instrument (its contract left the name table) has none to add.
  if (stk.IsEmpty()) return;
  if (b != nullptr && b->members != nullptr) {
    bool member = false;
    for (int i = 0; i < b->count && !member; ++i) {
      member = b->members[i].stk.market == stk.market && b->members[i].stk.index == stk.index;
    }
    if (!member && b->count < kMaxBlockMembers) {
      BLOCKITEM &item = b->members[b->count];
      item = BLOCKITEM{};
      item.stk = stk;
      item.ordinal = static_cast<WORD>(b->count);
      ++b->count;
      TBlockGroup::SaveUserBlocks();
    }
  }
  // The views hear of it in every case.
  if (IMainFrame *frame = FrameOf(this)) frame->NotifyViews(kNotifyMarketData, stk, static_cast<DWORD>(block), 0);
}

void TDrawView::AddBkClick(TObject *) {
  if (!attributes.stk.IsEmpty()) ChooseBlockDialog(attributes.stk);
}

void TDrawView::N2Click(TObject *) {
  std::unique_ptr<TSelStockDlg> dialog(NewForm<TSelStockDlg>(this, kStockPickerPlain, attributes.stk.market));
  if (ShowStockPicker(dialog.get())) Notify(kNotifyLinked, dialog->chosen, 0, 0);
}

void TDrawView::A2Click(TObject *) {
  AddAlertOfView(this, attributes.stk, ViewChartData().NameEntry(attributes.stk), FrameOf(this));
}

void TDrawView::N5Click(TObject *) {
  N5->Checked = !N5->Checked;
  Panel1->SetVisible(N5->Checked);
  PlaceViewCmdBox();
  InfoPanelToggled();
  Invalidate();
}

void TDrawView::BackClick(TObject *) {
  TWinControl *active = ActiveControl();
  const HWND target = active != nullptr && active->HandleAllocated() ? active->Handle()
                      : HandleAllocated()                            ? Handle()
                                                                     : nullptr;
  if (target != nullptr) PostMessage(target, WM_KEYDOWN, VK_ESCAPE, 0);
}

void TDrawView::NSyncClick(TObject *) {
  const bool was = linked != 0;
  linked = was ? 0 : 1;
  if (!was) return;
  IMainFrame *frame = FrameOf(this);
  TCustomForm *form = frame != nullptr ? frame->Form() : nullptr;
  if (auto *item = form != nullptr ? dynamic_cast<TMenuItem *>(form->FindComponent("N11")) : nullptr) {
    item->SetChecked(false);
  }
}

void TDrawView::UpdateHotKeyCaptions() {
  struct Row {
    TMenuItem *item;
    const char *format;
    int entry;
  };
  const Row rows[] = {{Tickfm, "闪电图        %s", 0},   {Keckfm, "K线图         %s", 35},
                      {Newsfm, "新闻资讯      %s", 43},  {Detailfm, "成交报表      %s", 27},
                      {Barfm, "价量分布      %s", 29},   {AddBk, "加入自选      %s", 64},
                      {A2, "加入预警      %s", 80},      {N5, "信息窗口      %s", 65}};
  char key[48];
  char caption[96];
  for (const Row &r : rows) {
    HotKeyText(&HotKeyTable[r.entry], key, sizeof key);
    if (r.item == A2 && key[0] == 0) {
      A2->Caption = "加入预警(&A)";
      continue;
    }
    std::snprintf(caption, sizeof caption, r.format, key);
    r.item->Caption = caption;
  }
  TChildView::UpdateHotKeyCaptions();
}
