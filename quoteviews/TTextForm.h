// TTextForm: the F10 text view, view kind 0x2004. It shows the base information of one
// instrument: a band of up to 16 section buttons (two rows of c = min(8, (width - 210) div
// 75)) with the instrument's name and its neighbours, above a read-only rich edit holding
// the chosen section. Missing index and text files are asked of the server through the
// request link; the reply dispatcher writes them (datacore/ReplyFiles.h) and the frame
// tells the view with Notify 14. Links in the text open the browser (http and https only).
//
// Register it with the view factory (RegisterTextFormView) before the first page is made.
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/TXPRichEdit.h"
#include "frame/PageHost.h"
#include "pages/StkList.h"
#include "pages/TChildView.h"
#include "quoteviews/BaseInfoFiles.h"
#include "quoteviews/TextPane.h"

class IMainFrame;

// Registers TTextForm as the view class of VIEW_F10.
void RegisterTextFormView();

class TTextForm : public TChildView, public IF10View {
 public:
  static constexpr const char *kNarrowHint = "请放大窗口查看完整内容。";
  static constexpr int kNarrowWidth = 810;

  TTextForm(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
            const VIEW_ATTR_12 *attributes);
  ~TTextForm() override;

  // ---- View operations ----
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  void UpdateHotKeyCaptions() override { TMultiViewChild::UpdateHotKeyCaptions(); }
  IF10View *AsF10View() override { return this; }
  // A view whose contract left the new table shows the no-instrument handle at once (its
  // band, sections and text), as a page whose instrument no longer resolves does.
  bool FollowNameTable(const TMarketData &market) override;

  // ---- IF10View ----
  void LoadSection(int allowRequests) override;

  // ---- IViewCommands ----
  // The instrument list it took over (走势图, K线图 and the periods page through it on) and
  // its place; 0 without one.
  DWORD ListHandle() const override { return List() != nullptr ? attributes.list : 0; }
  int32_t ListPosition() const override { return List() != nullptr ? attributes.listPos : 0; }
  // 加入自选 is for boards and charts, the menu commands for charts and the board.
  void AddToUserBlock(int /*block*/) override {}
  void RunMenuCommand(ViewMenuCommand /*command*/, int /*arg*/) override {}

  // ---- Operations ----
  // True when an index request was queued (request link, markets 0..3, market rights).
  bool RequestIndex();
  void RequestSection();
  void LoadIndex();
  // Buttons per row for the current width.
  int ButtonsPerRow();
  // The previous and next instrument of the band (the list, else the block, else the market).
  STKPTR PreviousInstrument() const;
  STKPTR NextInstrument() const;
  // Moves to the previous (Page Up) or next (Page Down) instrument and shows it (the form's
  // paging keys, posted by the neighbour box).
  void StepInstrument(bool next);

  // ---- Handlers ----
  void FormMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void FormResize(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);
  void RichEdit1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void RichEdit1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void KeyDown(WORD &key, TShiftState shift) override;
  void B1Click(TObject *Sender);
  // "联动(&S)" (hidden): the linked flag inverted; turning it off unchecks the frame's item.
  void NTXTS1Click(TObject *Sender);
  // The menu opening: "联动(&S)" checked when the view is linked.
  void PopupMenu1Popup(TObject *Sender);
  // Copy: the selection, or without one the whole text.
  void N1Click(TObject *Sender);
  // Save as: the save dialog, then SaveTextLines (TextPane.h) of the rich edit's lines.
  void N2Click(TObject *Sender);
  // Print ("打印(&P)"): the print dialog, then PrintTextLines of the rich edit's lines.
  void Print() override;

  // ---- Controls ----
  TXPRichEdit *RichEdit1 = nullptr;
  // "联动(&S)" (NTXTS1, hidden), "后退        ESC", "复制(&C)", "另存为(&A)", "打印(&P)"
  TPopupMenu *TextMenu = nullptr;
  TMenuItem *NTXTS1 = nullptr;

  // ---- State ----
  BaseIndexRecord index[kBaseSections] = {};
  int section = 0;
  int fontStep = 1;  // 0..10

 protected:
  void WndProc(TMessage &message) override;
  void PaintWindow(HDC dc) override;

 private:
  IMainFrame *Frame() const;
  const TMarketData *Market() const;
  const STKNAME *NameEntry() const;
  bool HasRights() const;
  // The instrument list the view took over, or null (a list without entries counts as none).
  STKLIST *List() const;
  // The place in the list one step on or back (entries whose contract left the name table
  // passed over); -1 without a list or with no entry left in it.
  int ListStep(bool next) const;
  void ClearIndex();
  void ReleaseList();
  void ShowInstrument(const STKPTR &stk);
  void ApplyRichEditFont();
};
