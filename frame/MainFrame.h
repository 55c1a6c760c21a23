// The main frame as the rest of the program sees it: the views, the page, the dialogs and
// the frame's parts (menus, strip, status bar, trading panel and engine, login dialog)
// reach TMFrame only through this interface, so that their libraries need nothing of the
// frame's own. TMFrame implements it; MFrame points at the one frame while it exists.
//
// GUI thread only, except StartRealData (the login dialog's start-up thread).
#pragma once

#include <cstdint>
#include <string>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class TCustomForm;
class IPageHost;
class ITradingPanel;
class ITradingEngine;
class IQuoteStrip;
class IFrameMenus;

// A status-bar index instrument: "000001" of market 0 and "399001" of market 1.
struct FrameIndexInstrument {
  int32_t index = -1;       // name-table index, -1 none
  DWORD reference = 0;      // reference price
  DWORD last = 0;           // last price
  float amount = 0;         // amount
};

// One headline of the status-bar ticker (a news flash), first to last.
struct TickerNode {
  TickerNode *next = nullptr;
  int32_t width = 0;  // pixels of the title in the ticker's font, measured once
  char title[80] = {};
};

// What the frame's status bar draws (Part of the frame's fields).
struct FrameStatus {
  char connectionLetters[8] = {};   // "L", "C", "Q", "H", each followed by a zero byte
  FrameIndexInstrument index1;      // market 0 "000001"
  FrameIndexInstrument index2;      // market 1 "399001"
  TickerNode *tickerList = nullptr; // owned by the frame
  int32_t tickerOffset = 0;         // pixels
  std::string pageName;             // the current page's name (Panel3)
  int32_t clock = 0;                // server clock, minutes since midnight UTC
};

class IMainFrame {
 public:
  // The frame as a form (owner and parent of dialogs and panels; controls by name).
  virtual TCustomForm *Form() = 0;
  virtual HWND FrameWindow() = 0;

  // The broadcast to the views (codes of FrameMessages.h).
  virtual void NotifyViews(int code, const STKPTR &stk, DWORD param, DWORD extra) = 0;
  // Rebuilds the push subscription (and asks for missing snapshots).
  virtual void UpdatePushSubscription(bool incremental) = 0;
  // Bit 1 the request link exists, bit 2 the real-time link exists.
  virtual int ConnectionState() = 0;
  virtual bool HasMarketRight(int market, int category) = 0;
  virtual bool HasServiceRight(int service) = 0;

  // The login dialog's calls: the request link's login (0, or an error code) and, on its
  // start-up thread, the market store and the real-time link.
  virtual int ConnectInfoClient(HWND dialog, int mode, int refresh, int useCached) = 0;
  virtual void StartRealData(HWND dialog, int mode) = 0;

  // True while a modal dialog of the program runs (every modal form and menu loop of the
  // class library counts, whoever opened it) or while the flag is set by hand (a view's
  // search box that types without hot keys); the key routing leaves keys alone then.
  // Setting the flag by hand neither ends nor hides a running modal loop.
  virtual bool ModalDialogOpen() const = 0;
  virtual void SetModalDialogOpen(bool open) = 0;

  // The frame's parts (null while there is none).
  virtual IPageHost *PageHost() = 0;
  virtual ITradingPanel *TradingPanel() = 0;
  virtual ITradingEngine *TradingEngine() = 0;
  virtual IQuoteStrip *QuoteStrip() = 0;
  virtual IFrameMenus *Menus() = 0;
  virtual FrameStatus &Status() = 0;
  // The display-options dialog (TQuoteOptionDlg) with only its quote-board page, for the
  // board's instrument stk: its wheel choice ("滚动一行" 0, "滚动一页" 1, "滚动至下一品种" 2)
  // starts at `wheel`. The choice after OK; -1 after Cancel or without the dialog.
  virtual int QuoteBoardOptions(const STKPTR & /*stk*/, int /*wheel*/) { return -1; }

 protected:
  ~IMainFrame() = default;
};

// The one frame, while it exists.
inline IMainFrame *MFrame = nullptr;
