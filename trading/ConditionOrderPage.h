// The condition-order page of the trading panel (page 22): the tab control XPTabControl4
// with "价格触发" (the entry form Panel18), "条件单列表" and "已触发的条件单" (the list view
// XPListView4 with Button6 "修改", Button5 "删除"/"全部删除" and XPButton29 "立即下单").
// Built of control-pack controls under the names the panel uses; the panel creates it on
// its page and the handlers keep those names. The engine's condition orders are changed
// only through TConditionEngine (store, snapshot, index).
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/TXPButton.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListView.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPTabControl.h"
#include "controls/TXPUpDown.h"
#include "forms/Forms.h"
#include "trading/ConditionOrders.h"

class TTradingEngine;

class TConditionOrderPage {
 public:
  // Builds the controls on parent (owned by owner).
  TConditionOrderPage(TComponent *owner, TWinControl *parent, TTradingEngine &engine);
  ~TConditionOrderPage();

  // The initial state of the form (validity from [Script] COExpiredDefault).
  void ResetForm();
  // The panel's focus click after a message box (the trading panel sets it).
  std::function<void()> focusClick;

  // ---- Handlers ----
  void XPButton28Click(TObject *Sender);
  void XPComboBox3Change(TObject *Sender);
  void ComboBox3Change(TObject *Sender);
  void ComboBox6Change(TObject *Sender);
  void XPCheckBox8Click(TObject *Sender);
  void XPComboBox5Change(TObject *Sender);
  void XPComboBox6Change(TObject *Sender);
  void ComboBox4Change(TObject *) {}
  // Shared by the five price up-downs (Sender the up-down, direction -1 or 1).
  void XPUpDown4ChangingEx(TObject *Sender, int direction);
  void XPComboBox3DrawItem(TWinControl *Control, int Index, RECT Rect, TOwnerDrawState State);
  void ComboBox3DrawItem(TWinControl *Control, int Index, RECT Rect, TOwnerDrawState State);
  void XPComboBox5DrawItem(TWinControl *Control, int Index, RECT Rect, TOwnerDrawState State);
  void XPTabControl4Change(TObject *Sender);
  void XPTabControl4Resize(TObject *Sender);
  void Button6Click(TObject *Sender);
  void Button5Click(TObject *Sender);
  void XPButton29Click(TObject *Sender);
  // The presets menu: recall (1 + i), save over (1001 + i), new (1999), delete (2001 + i).
  void XPButton49Click(TObject *Sender);

  TXPTabControl *XPTabControl4;
  TPanel *Panel18;
  TXPComboBox *XPComboBox6, *XPComboBox3, *ComboBox3, *XPComboBox5, *ComboBox4, *XPComboBox4, *ComboBox6, *XPComboBox7;
  TXPEdit *Edit13, *XPEdit15, *XPEdit13, *XPEdit14;
  TXPUpDown *UpDown7, *XPUpDown7, *XPUpDown5, *XPUpDown6, *XPUpDown4, *XPUpDown11, *XPUpDown8, *XPUpDown9, *XPUpDown10;
  TXPPriceEdit *XPPriceEdit1, *XPPriceEdit4, *XPPriceEdit3, *XPPriceEdit5, *XPPriceEdit6;
  TXPCheckBox *XPCheckBox8, *XPCheckBox3;
  TLabel *LabelAdjust, *LabelTicks, *LabelStop, *LabelTrailing, *LabelProfit, *LabelSeconds;
  TXPButton *XPButton49, *XPButton28;
  TXPListView *XPListView4;
  TXPButton *Button6, *Button5, *XPButton29;

 private:
  template <class T>
  T *Put(TWinControl *parent, const char *name, int left, int top, int width, int height);
  TXPComboBox *List(const char *name, std::initializer_list<const char *> items, int left, int top, int width);
  // A number field's up-down, tied to it; a price field's up-down (-1..1 at 0).
  TXPUpDown *Steps(const char *name, TWinControl *edit, int min, int max, int position);
  TXPUpDown *PriceSteps(const char *name, TWinControl *edit);
  // A rejection: the box, the focus click and the field focused.
  bool Reject(const char *text, UINT icon, TWinControl *focus);
  void FillWaitingList();
  void FillFiredList();
  void DrawRow(TWinControl *control, int index, RECT rect, TOwnerDrawState state, COLORREF colour);
  int ClampTo(TXPEdit *edit, TXPUpDown *upDown);
  // The visible number fields within their up-downs' ranges; the first that is not is refused.
  bool NumbersAccepted();
  // The record the form describes (step 3 of placing, without the validity day); info null:
  // the contract text cut to 7 characters.
  ConditionOrder_Save_14 FormRecord(const CContractInfo *info);
  // The contract's entry found again by its code after a box; when it is no longer
  // tradable the trader is told ("合约 %s 不可交易。") and null is returned.
  const CContractInfo *StillTradable(const std::string &contract);
  // Steps 7 to 10 of placing; true when the form was refused.
  bool StopsRejected(const ConditionOrder_Save_14 &order);
  int FindPreset(const ConditionOrderPreset &preset) const;
  std::vector<ConditionOrder> SelectedOrders();
  int FindOrder(const ConditionOrder &order) const;
  // The form filled from an order (prices with n decimals).
  void FillForm(const ConditionOrder_Save_14 &order, int n);

  TTradingEngine &engine_;
};
