// The plain stand-ins for the parts other work builds, used for every factory of
// FrameServices that is left empty: they keep the state the frame reads and do nothing
// else. Recording fakes for tests derive from them (mainframe/tests/FrameFakes.h).
//
// AutoLogin stands in for the login dialog: it connects at once, as the dialog does with
// "-auto", without a window (the request link with the cached login record off, the system
// data refreshed at start-up), runs StartRealData on the calling thread and answers 1, or 2
// when the server could not be reached.
#pragma once

#include <string>

#include "frame/FrameServices.h"

class PlainTradingEngine : public ITradingEngine {
 public:
  TradingArrays &Arrays() override { return arrays; }
  const EArray<InvestorPosition_Lite> &Positions() override { return positions; }
  void CheckStopsOnQuote(const STKPTR &, const STKREAL *) override {}
  void OnTradeEvent(WPARAM, LPARAM) override {}
  void TradingTick() override {}
  void FollowNameTable(int) override {}
  void ClearLoginCheck() override {}
  void GetInvestorAccount(char account[16]) override;
  void TradeFinalize() override {}
  void FreeContractTable() override {}
  void RetryFailingStores() override {}
  void ShowFailingStores() override {}

  TradingArrays arrays;
  EArray<InvestorPosition_Lite> positions{16};
  char account[16] = {};
};

class PlainFrameMenus : public IFrameMenus {
 public:
  void UpdateMenuHotKeys() override {}
  void BuildDataMenus() override {}
  void BuildSchemeAndZoneMenus() override {}
  void BuildWebMenu() override {}
  void RebuildUserBlockMenu() override {}
  bool Checked(FrameMenuFlag flag) const override { return flags[static_cast<int>(flag)]; }
  void SetChecked(FrameMenuFlag flag, bool checked) override { flags[static_cast<int>(flag)] = checked; }

  bool flags[kFrameMenuFlags] = {};
};

class PlainQuoteStrip : public IQuoteStrip {
 public:
  bool Visible() const override { return visible; }
  int BlockNumber() const override { return blockNumber; }
  BLOCKINFO *Block() const override { return block; }
  void SetBlock(int number, BLOCKINFO *b) override {
    blockNumber = number;
    block = b;
  }
  void ReadSettings() override {}
  void WriteSettings() override {}
  void Layout() override {}
  void Repaint() override {}
  void RedrawInstrument(const STKPTR &) override {}
  void SetGridColor(COLORREF) override {}
  bool FitColumns(int) override { return false; }
  int TileCount() const override { return tiles; }

  bool visible = false;
  int blockNumber = -1;
  BLOCKINFO *block = nullptr;
  int tiles = 0;
};

class PlainStatusBar : public IStatusBar {
 public:
  // The ticker's 12-pixel font: half an em for a byte.
  int TickerTextWidth(const char *text) override;
};

class PlainTradingPanel : public ITradingPanel {
 public:
  void ReplaceWindowProcs() override {}
  void SetupTradeSession(int) override {}
  bool TradeButtonDown() const override { return buttonDown; }
  void SetTradeButtonDown(bool down) override { buttonDown = down; }
  void FollowTradeButton() override { visible = buttonDown; }
  STKPTR OrderEntryInstrument() const override { return entry; }
  bool SimpleOrderEntry() const override { return simple; }
  std::string PriceFieldText() const override { return priceText; }
  void UpdateOrderPanelQuote(const STKREAL *) override {}
  bool PanelVisible() const override { return visible; }
  bool Docked() const override { return docked; }
  int PanelHeight() const override { return height; }
  RECT FloatBounds() const override { return floatBounds; }
  bool HideTradePanel() const override { return hidden; }
  int PositionPercent() const override { return percent; }
  int OrderTag() const override { return orderTag; }
  int ShownPageId() const override { return pageId; }
  bool FloatingWindowOption() const override { return floating; }
  void FocusCheck(TControl *) override {}

  bool buttonDown = false;
  bool visible = false;
  STKPTR entry;
  bool simple = true;
  std::string priceText;
  bool docked = true;
  int height = 214;
  RECT floatBounds{0, 0, 0, 0};
  bool hidden = false;
  int percent = 0;
  int orderTag = 0;
  int pageId = 0;
  bool floating = false;
};

class PlainAlertWindows : public IAlertWindows {
 public:
  void ShowFiredAlerts() override {}
  bool RefreshAlarmWinIfVisible() override { return false; }
  void RefreshAlartfmIfVisible() override {}
  void ShowAlertSettings() override {}
  void CloseAll() override {}
};

class PlainMessageWindows : public IMessageWindows {
 public:
  void ShowSystemMessages() override {}
  void ShowInstantMessages(LPARAM) override {}
};

class PlainInfoWindows : public IInfoWindows {
 public:
  void BaseIndexArrived(const STKPTR &, int) override {}
  void BaseTextArrived(const STKPTR &, int) override {}
  void ApplyColors() override {}
  void RefreshSecondInstrument() override {}
  void FollowNameTable(int) override {}
};

class AutoLogin : public ILoginDialog {
 public:
  AutoLogin(IMainFrame &frame, int mode) : frame_(frame), mode_(mode) {}
  void SetOfflineEnabled(bool) override {}
  void SetCancelCaption(const char *) override {}
  int ShowModal() override;

 private:
  IMainFrame &frame_;
  int mode_;
};

// Every factory filled with the plain stand-ins (the login: AutoLogin; no page host,
// keyboard wizard or splitter overlay; the browser through the platform), except the status
// bar and the quote strip, which stay empty: the frame makes its own then.
FrameServices PlainFrameServices();
