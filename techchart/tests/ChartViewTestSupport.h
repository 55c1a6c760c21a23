// The chart-view base on a page with prepared ticks, quotes, day and extra records: a
// technical chart of one instrument with its information panel shown, the texts of its
// tick list by cell, and a distinct colour for each scheme colour the list uses.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "elib/PackTime.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/DrawnTexts.h"
#include "techchart/TTechForm.h"
#include "techchart/TickList.h"
#include "techchart/tests/ChartTestSupport.h"

namespace chart_view_test {

using chart_test::Key;

// A deal at 10:mm of 7 May 2024.
inline TickRecord Tick(int minute, DWORD price, float volume, float amount, int side) {
  TickRecord t{};
  t.time = PackTime(2024, 5, 7, 10, static_cast<uint32_t>(minute));
  t.price = price;
  t.volume = volume;
  t.amount = amount;
  t.side = static_cast<BYTE>(side);
  return t;
}

class ViewData : public chart_test::FakeChartData {
 public:
  const TickRecord *Ticks(int agent, int *count) override {
    *count = 0;
    if (agent < 0 || agent >= static_cast<int>(agents.size()) || !agents[agent].attached) return nullptr;
    const Agent &a = agents[agent];
    if (a.kind != AGENT_TICKS && a.kind != AGENT_DEALS) return nullptr;
    auto &source = a.kind == AGENT_TICKS ? dayTicks : latestTicks;
    auto it = source.find(Key(a.stk));
    if (it == source.end() || it->second.empty()) return nullptr;
    *count = static_cast<int>(it->second.size());
    return it->second.data();
  }
  const STKREAL *Quote(const STKPTR &stk) override {
    auto it = quotes.find(Key(stk));
    return it == quotes.end() ? nullptr : &it->second;
  }
  bool IndexCategory(const STKPTR &stk) override { return indexes.count(Key(stk)) != 0; }
  const STKDAY *DayRecord(const STKPTR &stk) override {
    auto it = days.find(Key(stk));
    return it == days.end() ? nullptr : &it->second;
  }
  const STKEXT *ExtraRecord(const STKPTR &stk) override {
    auto it = extras.find(Key(stk));
    return it == extras.end() ? nullptr : &it->second;
  }
  void CategoryName(const STKPTR &, char *out, size_t size) override {
    std::snprintf(out, size, "%s", categoryName.c_str());
  }
  void RequestStockExtra(const STKPTR &stk) override { requests.push_back("extra " + std::to_string(Key(stk))); }
  int Category(const STKPTR &) override { return category; }

  // The ticks of an instrument: the latest deals (agent kind 2) and the whole day (kind 1).
  std::map<DWORD, std::vector<TickRecord>> latestTicks, dayTicks;
  std::map<DWORD, STKREAL> quotes;
  std::map<DWORD, bool> indexes;
  std::map<DWORD, STKDAY> days;
  std::map<DWORD, STKEXT> extras;
  std::string categoryName = "上期";
  int category = -1;  // none: no time-zone shift
};

// Distinct colours of the scheme entries the list and the panel draw with.
constexpr COLORREF kBuyColour = RGB(255, 0, 0);      // COLOR21
constexpr COLORREF kSellColour = RGB(0, 255, 0);     // COLOR19
constexpr COLORREF kNeutralColour = RGB(255, 255, 255);  // COLOR20
constexpr COLORREF kLabelColour = RGB(192, 192, 192);    // COLOR31
constexpr COLORREF kAmountColour = RGB(0, 255, 255);     // COLOR33
constexpr COLORREF kHeaderColour = RGB(255, 128, 0);     // COLOR55
constexpr COLORREF kFrameColour = RGB(255, 0, 255);      // COLOR14

class ChartViewTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    platform::RecordDrawnTexts(true);
    chart_test::LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    data.AddInstrument(kMain, "ag2406");
    std::snprintf(data.names[Key(kMain)].name, 9, "白银");
    data.series[Key(kMain)] = chart_test::DayBars(PackTime(2024, 1, 1), 60, 5500, 10);
    data.marketKinds[kMain.market] = 2;
    STKREAL q{};
    q.reference = 550000;
    q.last = 551000;
    q.bid[0] = {550900, 10};
    q.ask[0] = {551100, 20};
    data.quotes[Key(kMain)] = q;
    SetViewChartData(&data);
    ColorTable[0] = RGB(0, 0, 0);
    ColorTable[11] = RGB(160, 0, 0);
    ColorTable[13] = kFrameColour;
    ColorTable[18] = kSellColour;
    ColorTable[19] = kNeutralColour;
    ColorTable[20] = kBuyColour;
    ColorTable[23] = RGB(255, 255, 0);
    ColorTable[30] = kLabelColour;
    ColorTable[32] = kAmountColour;
    ColorTable[54] = kHeaderColour;
    RegisterTechChartView();
  }
  void TearDown() override {
    ClosePage();
    DeleteChartToolTip();
    PageGuiTest::TearDown();
    platform::RecordDrawnTexts(false);
    ReleaseBrokerTable();
    SetViewChartData(nullptr);
    ReleaseFormulaScratch();
  }

  // A page whose one view is a technical chart of kMain with its information panel shown.
  TTechForm *OpenChart() {
    OpenPage(1);
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = kMain;
    a.period = 8;
    auto *chart = dynamic_cast<TTechForm *>(page_->ReplaceView(Child(0)->node, a, false));
    EXPECT_NE(chart, nullptr);
    if (chart == nullptr) return nullptr;
    chart->N5->Checked = true;
    chart->Panel1->SetVisible(true);
    driver_.Pump();
    chart->PaintQuotePanel();
    chart->FillTickList(true);
    driver_.Pump();
    return chart;
  }

  // A second instrument with a series of its own.
  STKPTR AddOther() {
    const STKPTR other = chart_test::Stk(3, 2);
    data.AddInstrument(other, "cu2406");
    data.series[Key(other)] = chart_test::DayBars(PackTime(2024, 1, 1), 60, 7000, 10);
    return other;
  }

  // The list's texts by (row, column) as last painted.
  std::map<std::pair<int, int>, platform::DrawnText> Cells(TTechForm *chart) {
    // Only this painting counts: texts of an earlier row layout are forgotten.
    platform::RecordDrawnTexts(true);
    chart->StringGrid1->Invalidate();
    driver_.Pump();
    std::map<std::pair<int, int>, platform::DrawnText> out;
    for (const platform::DrawnText &t : platform::DrawnTexts(chart->StringGrid1->Handle(), false)) {
      int col = -1, row = -1;
      chart->StringGrid1->MouseToCell((t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2, col, row);
      out[{row, col}] = t;
    }
    return out;
  }
  // The texts of one shown row, column by column ("" for an empty cell).
  std::vector<std::string> RowTexts(TTechForm *chart, int row) {
    const auto cells = Cells(chart);
    std::vector<std::string> out;
    for (int c = 0; c < chart->StringGrid1->ColCount(); ++c) {
      auto it = cells.find({row, c});
      out.push_back(it == cells.end() ? "" : it->second.text);
    }
    return out;
  }

  const STKPTR kMain = chart_test::Stk(3, 1);
  ViewData data;
};

}  // namespace chart_view_test
