// The census's installation: the whole program logged in to the quote peer (and, where a
// test needs it, to the broker peer through the trading panel), a census that walks what
// the trader sees, and the check at the end: every control found with nothing behind it is
// either named in CensusLists.h with its reason or makes the test fail, printed as
// form / control / caption.
#pragma once

#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "elib/EMenuBar.h"
#include "formula/CNrIndex.h"
#include "mainframe/tests/census/Census.h"
#include "mainframe/tests/census/CensusLists.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "techchart/TTechForm.h"

class CensusTest : public RoadTradingViews {
 protected:
  // The frame's menu bar: each top item opened by a click on the bar, its tree walked.
  void WalkFrameMenuBar(const std::string &surface) {
    census.WalkMenuBar(frame->MainMenu1->Items(), census::Census::FormName(frame), surface, [this](int index) {
      EMenuBar *bar = frame->menuBar;
      if (!bar || !bar->m_hWnd || index >= bar->m_ItemRects.GetSize()) {
        ADD_FAILURE() << "no menu bar item " << index;
        return;
      }
      const RECT r = bar->m_ItemRects.GetItems()[index];
      const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      SendMessage(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessage(bar->m_hWnd, WM_LBUTTONUP, 0, at);
    });
  }
  // The frame as it stands (its tool bars, status bar, the page and its views, the trading
  // panel's page shown), under `surface`.
  void WalkFrame(const std::string &surface) {
    census.WalkForm(frame, surface, false);
    IPageHost *page = frame->PageHost();
    census.WalkForm(page ? dynamic_cast<TCustomForm *>(FindControl(page->Window())) : nullptr, surface + ", its page");
  }

  // A modal dialog that `open` brings up, walked while its loop runs and then closed by
  // `close` (cancelled when none); false (and a failure) when no dialog came.
  bool WalkModal(const std::string &surface, const std::function<void()> &open,
                 const std::function<void(TCustomForm *)> &close = {},
                 const std::function<void(TCustomForm *)> &inside = {}) {
    struct State {
      bool armed = true, shown = false;
    };
    auto state = std::make_shared<State>();
    driver.AnswerNextModal([this, state, surface, close, inside] {
      TCustomForm *dialog = driver.ActiveForm();
      if (!state->armed || !dialog) {
        if (dialog) dialog->SetModalResult(mrCancel);
        return;
      }
      state->shown = true;
      census.WalkForm(dialog, surface);
      Shot(dialog, "census_" + census::Census::FormName(dialog));
      if (inside) inside(dialog);
      if (close)
        close(dialog);
      else
        dialog->SetModalResult(mrCancel);
    });
    open();
    driver.Pump();
    state->armed = false;
    if (!state->shown) {
      ADD_FAILURE() << "no dialog for " << census::Readable(surface);
      // The answer left queued is taken by a modal form of its own.
      std::unique_ptr<TForm> drain(NewForm<TForm>(Application));
      drain->ShowModal();
    }
    return state->shown;
  }

  // A dialog of the class library (file, font, colour, print) that `open` brings up, walked
  // while it is up and cancelled.
  void WalkCommonDialog(const std::string &surface, const std::function<void()> &open) {
    bool shown = false;
    driver.ShowNextDialog([&](TCustomForm *dialog) {
      shown = true;
      census.WalkForm(dialog, surface);
      dialog->SetModalResult(mrCancel);
    });
    open();
    driver.Pump();
    EXPECT_TRUE(shown) << "no dialog for " << census::Readable(surface);
  }
  // A shown form of that class, or null.
  static TCustomForm *VisibleFormOfClass(const std::string &name) {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (TCustomForm *form = Screen->Forms(i); form->Visible() && form->ClassName() == name) return form;
    return nullptr;
  }

  // A point in the main pane of a technical chart, `part` quarters across; in a trend chart
  // a third across, in the middle.
  static POINT PlotPoint(TWinControl *view, int part) {
    if (auto *chart = dynamic_cast<TTechForm *>(view)) {
      const RECT &r = chart->chart.PaneRects[0];
      const int left = r.left + chart->chart.AxisWidth;
      return POINT{left + (r.right - left) * part / 4, (r.top + r.bottom) / 2};
    }
    return POINT{view->ClientWidth() / 3, view->ClientHeight() / 2};
  }
  // A point of the main pane away from the segment DrawSegment draws (a click there clears
  // a selection).
  static POINT EmptyPoint(TTechForm *chart) {
    const RECT &r = chart->chart.PaneRects[0];
    return POINT{PlotPoint(chart, 1).x, r.top + (r.bottom - r.top) / 4 + 10};
  }
  // The first sub-pane's indicator selected by a click on its legend; the point clicked.
  POINT SelectIndicator(TTechForm *chart) {
    const int32_t *legend = chart->chart.PaneFormulas[1]->legendRect;
    const POINT onLegend{(legend[0] + legend[2]) / 2, (legend[1] + legend[3]) / 2};
    driver.Click(chart, onLegend);
    EXPECT_TRUE(chart->chart.PaneFormulas[1]->selected);
    return onLegend;
  }
  // A segment drawn with the drawing palette from the frame's menu, across the middle of the
  // main pane; its middle point. The chart's bars are there first (they come from the quote
  // server): on a chart without them both clicks fall on the one slot it has, and the
  // segment shrinks to a point.
  POINT DrawSegment(TTechForm *chart) {
    EXPECT_TRUE(Until([&] {
      driver.Pump();
      const CDataAgent *bars = CDataAgent::At(chart->chart.MainAgent);
      return bars && bars->count > 1;
    })) << "the chart's bars never came";
    EXPECT_TRUE(ChooseFromMenuBar("分析", "画线工具/两点线段"));
    driver.Pump();
    const uint32_t before = chart->DrawnLines.LineCount;
    for (int part : {1, 3}) {
      const POINT p = PlotPoint(chart, part);
      driver.MouseMove(chart, p);
      driver.MouseDown(chart, p);
      driver.MouseUp(chart, p);
    }
    EXPECT_EQ(chart->DrawnLines.LineCount, before + 1);
    return PlotPoint(chart, 2);
  }
  // The technical chart's two menus that its handler shows instead of its own: a selected
  // indicator's, and a drawn line's.
  void WalkChartHandlerMenus(TTechForm *chart) {
    const POINT onLegend = SelectIndicator(chart);
    census.RightClickPopup(chart, "technical chart with an indicator selected", "right click", &onLegend);
    driver.Click(chart, EmptyPoint(chart));
    const POINT onLine = DrawSegment(chart);
    census.RightClickPopup(chart, "technical chart with a drawn line", "right click on the line", &onLine);
  }

  // Every finding is named in the lists; the walk and the pending findings are printed.
  void ExpectNothingDead() {
    census.CheckPopupsCarried();
    std::ostringstream out;
    out << "[census] walked:\n";
    for (const std::string &s : census.Summary()) out << "  " << s << "\n";
    std::vector<census::Explained> pending(std::begin(census::kPending), std::end(census::kPending));
    std::vector<census::Explained> all(std::begin(census::kDoNothing), std::end(census::kDoNothing));
    all.insert(all.end(), pending.begin(), pending.end());
    std::set<std::string> matched;
    census.Unexplained(all, &matched);
    out << "[census] pending, being built:\n";
    for (const census::Finding &f : census.Findings())
      for (const census::Explained &e : pending)
        if (f.form == e.form && f.control == e.control) out << "  " << census::Line(f) << "\n";
    std::cout << out.str();
    const std::vector<census::Finding> left = census.Unexplained(all, nullptr);
    std::ostringstream dead;
    for (const census::Finding &f : left) dead << "  " << census::Line(f) << "\n";
    EXPECT_TRUE(left.empty()) << "controls with nothing behind them:\n" << dead.str();
  }

  census::Census census{driver};
};
