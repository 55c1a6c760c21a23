// A page with one trend view over the fixture markets for the view tests: the view's
// series are the real shared series, filled by the test in place and announced with 2559
// as a live series would; a frame stand-in answers the connection state.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/RequestOps.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/DrawnTexts.h"
#include "sim/MarketFixtures.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TRendForm.h"

// The frame as MFrame: the page's test frame with a connection state of the test's choice.
class ConnectedFrame final : public IMainFrame {
 public:
  explicit ConnectedFrame(IMainFrame &inner) : inner_(inner) {}
  TCustomForm *Form() override { return inner_.Form(); }
  HWND FrameWindow() override { return inner_.FrameWindow(); }
  void NotifyViews(int code, const STKPTR &stk, DWORD param, DWORD extra) override {
    inner_.NotifyViews(code, stk, param, extra);
  }
  void UpdatePushSubscription(bool incremental) override { inner_.UpdatePushSubscription(incremental); }
  int ConnectionState() override { return state; }
  bool HasMarketRight(int market, int category) override { return market != deniedMarket && inner_.HasMarketRight(market, category); }
  bool HasServiceRight(int service) override { return inner_.HasServiceRight(service); }
  int ConnectInfoClient(HWND dialog, int mode, int refresh, int useCached) override {
    return inner_.ConnectInfoClient(dialog, mode, refresh, useCached);
  }
  void StartRealData(HWND dialog, int mode) override { inner_.StartRealData(dialog, mode); }
  bool ModalDialogOpen() const override { return inner_.ModalDialogOpen(); }
  void SetModalDialogOpen(bool open) override { inner_.SetModalDialogOpen(open); }
  IPageHost *PageHost() override { return inner_.PageHost(); }
  ITradingPanel *TradingPanel() override { return inner_.TradingPanel(); }
  ITradingEngine *TradingEngine() override { return inner_.TradingEngine(); }
  IQuoteStrip *QuoteStrip() override { return inner_.QuoteStrip(); }
  IFrameMenus *Menus() override { return inner_.Menus(); }
  FrameStatus &Status() override { return inner_.Status(); }

  int state = 2;
  int deniedMarket = -1;

 private:
  IMainFrame &inner_;
};

class TrendViewTest : public PageGuiTest {
 protected:
  // Metals futures (kind 2, 465 trading minutes) and a day-only market (225 minutes).
  static constexpr int kFutures = 0;
  static constexpr int kDayMarket = 2;

  void SetUp() override {
    PageGuiTest::SetUp();
    SetDefUi({{"InfoVisible", "0"}});
    SetRequestOps(&ops);
    connected = new ConnectedFrame(*frame_);
    MFrame = connected;
    ResetTrendRefreshForTests();
    SetTrendInstrumentKeyHeld(false);
    // A dark scheme with a colour of its own for every entry the minute chart uses.
    ColorTable[11] = 0x404040;  // grid
    ColorTable[18] = 0x00C000;  // below
    ColorTable[19] = 0xC0C0C0;  // at the reference
    ColorTable[20] = 0x0000FF;  // above
    ColorTable[29] = 0xE0E0E0;  // captions
    ColorTable[32] = 0x00C0C0;  // volume
    ColorTable[33] = 0x303030;  // fixed cells
    ColorTable[43] = 0xFFFFFF;  // price line
    ColorTable[44] = 0x00FFFF;  // average
    ColorTable[50] = 0xFF00FF;  // open interest
    ColorTable[60] = 0x201810;  // recalled day
    for (int m : {kFutures, kDayMarket}) {
      for (int i = 0; i < M(m)->count; ++i) {
        STKNAME &e = M(m)->names[i];
        e.priceDivisor = 1;
        e.decimals = 0;
        e.volumeUnit = 1;
        M(m)->quotes[i] = STKREAL{};
        M(m)->quotes[i].reference = 4000;
        M(m)->quotes[i].last = 4010;
        M(m)->quotes[i].open = 3990;
        M(m)->quotes[i].high = 4050;
        M(m)->quotes[i].low = 3960;
        M(m)->quotes[i].SetTime(10, 15, 30);
      }
    }
    std::snprintf(M(kFutures)->names[1].name, 9, "沪铜");
    platform::RecordDrawnTexts(true);
    RegisterTrendChartView();
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    ClosePage();
    MFrame = nullptr;
    delete connected;
    connected = nullptr;
    SetRequestOps(nullptr);
    SetTrendInstrumentKeyHeld(false);
    PageGuiTest::TearDown();
    CDataAgent::ReleaseAll();
  }

  static STKPTR Instrument(int market, int index = 1) {
    return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index));
  }

  // A page whose one view is a trend view of `stk` in `mode` with `panes` stored.
  TRendForm *Open(STKPTR stk = Instrument(kFutures), int32_t mode = 0, DWORD panes = 2) {
    OpenPage(1);
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TREND, &a);
    a.stk = stk;
    a.options = mode;
    if (Child(0)->viewData != nullptr) Child(0)->viewData->trendPanes = panes;
    auto *view = dynamic_cast<TRendForm *>(page_->ReplaceView(Child(0)->node, a, false));
    EXPECT_NE(view, nullptr);
    if (view != nullptr) modeBeforeFirstShow = view->Mode();
    driver_.Pump();
    return view;
  }

  // The view's minute series becomes `records` (cumulative values), announced as live data.
  void SetMinutes(TRendForm *view, const std::vector<MinuteRecord> &records, WPARAM code = 0) {
    CDataAgent *a = CDataAgent::At(view->TradeAgent);
    ASSERT_NE(a, nullptr);
    const int n = std::min<int>(static_cast<int>(records.size()), a->capacity);
    std::memcpy(a->series, records.data(), static_cast<size_t>(n) * sizeof(MinuteRecord));
    a->count = n;
    SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, code, view->TradeAgent);
  }
  // The view's tick series becomes `ticks`, announced as live data.
  void SetTicks(TRendForm *view, const std::vector<TickRecord> &ticks) {
    CDataAgent *a = CDataAgent::At(view->TickAgent);
    ASSERT_NE(a, nullptr);
    const int n = std::min<int>(static_cast<int>(ticks.size()), a->capacity);
    std::memcpy(a->series, ticks.data(), static_cast<size_t>(n) * sizeof(TickRecord));
    a->count = n;
    SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, 0, view->TickAgent);
  }

  // n cumulative minutes around `base`: a slow wave, volume 5..25 a minute.
  static std::vector<MinuteRecord> Wave(int n, DWORD base = 4000) {
    std::vector<MinuteRecord> out(static_cast<size_t>(n));
    float volume = 0, money = 0;
    for (int i = 0; i < n; ++i) {
      MinuteRecord &r = out[static_cast<size_t>(i)];
      r = MinuteRecord{};
      r.close = base + static_cast<DWORD>(30 + 25 * std::sin(i / 20.0) + (i % 7) - 30);
      const float v = static_cast<float>(5 + (i * 13) % 21);
      volume += v;
      money += v * static_cast<float>(r.close);
      r.volume = volume;
      r.amount = static_cast<float>(50000 + 20 * i + (i % 11) * 15);
      r.money = money;
      r.open = r.high = r.low = r.close;
    }
    return out;
  }
  // The records of a recalled day as the trend file gives them: per-minute volumes, no
  // turnover.
  static std::vector<MinuteRecord> RecalledDay(int n, DWORD base = 4000) {
    std::vector<MinuteRecord> out = Wave(n, base);
    for (int i = n - 1; i >= 0; --i) {
      MinuteRecord &r = out[static_cast<size_t>(i)];
      if (i > 0) r.volume -= out[static_cast<size_t>(i - 1)].volume;
      r.money = 0;
    }
    return out;
  }
  static std::vector<TickRecord> Trades(int n, DWORD base = 4000) {
    std::vector<TickRecord> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      TickRecord &t = out[static_cast<size_t>(i)];
      t = TickRecord{};
      t.time = PackTime(2024, 3, 1, 10, i % 60);
      t.price = base + static_cast<DWORD>(i % 9);
      t.volume = 2;
      t.amount = 50000 + static_cast<float>(i);
      t.side = static_cast<BYTE>(i % 2);
    }
    return out;
  }

  std::vector<platform::DrawnText> BufferTexts(TRendForm *view) { return platform::DrawnTexts(view->BackBuffer.dc); }
  bool BufferHasText(TRendForm *view, const std::string &text) {
    return platform::FindDrawnText(BufferTexts(view), text) != nullptr;
  }
  bool BufferHasTextContaining(TRendForm *view, const std::string &part) {
    for (const auto &t : BufferTexts(view)) {
      if (t.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  RecordingOps ops;
  ConnectedFrame *connected = nullptr;
  int32_t modeBeforeFirstShow = -1;  // the mode Open saw before the first show
};
