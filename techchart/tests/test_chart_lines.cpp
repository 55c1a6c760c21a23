// Drawn objects on the technical chart as a page view: saved and loaded with the chart,
// painted into its back buffer, their tip; the drawing-tool palette and the chart's small
// dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "forms/tests/CaptionCheck.h"
#include "elib/EToolTip.h"
#include "forms/DateUtils.h"
#include "pages/tests/PageGuiSupport.h"
#include "techchart/ChartPaint.h"
#include "techchart/LineDialogs.h"
#include "techchart/LineToolBox.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"

using namespace chart_test;

namespace {

class ChartLinesTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    data.AddInstrument(kMain, "ag2406");
    data.series[Key(kMain)] = DayBars(PackTime(2024, 1, 1), 100, 5400, 30);
    SetViewChartData(&data);
    // A dark scheme (PageGuiTest restores the table): falling cyan, rising red, lines from
    // 4 on, the drawn objects' colour yellow; the spiral calendar's font and colours.
    const COLORREF scheme[12] = {0x000000, 0xFFFF54, 0x5454FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF,
                                 0x00FF00, 0xFF8000, 0x8080FF, 0xC0C0C0, 0x808080, 0x000080};
    std::copy(std::begin(scheme), std::end(scheme), ColorTable);
    ColorTable[12] = 0xC0C0C0;
    ColorTable[29] = 0xE0E0E0;
    ColorTable[34] = 0x00FFFF;
    SetFormulaColourTable([](int index) -> COLORREF {
      return index >= 0 && index < kColorCount ? ColorTable[index] : 0;
    });
    savedFont = FontTable[9];
    FontTable[9] = FONTITEM{0, "Tahoma", 12};
    RegisterTechChartView();
    CurrentLineTool = -1;
  }
  void TearDown() override {
    PageGuiTest::TearDown();
    DeleteChartToolTip();
    SetViewChartData(nullptr);
    ReleaseFormulaScratch();
    SetTextLineDialog(nullptr);
    SetFormulaColourTable(nullptr);
    FontTable[9] = savedFont;
  }

  TTechForm *OpenChart(BYTE period = 8) {
    OpenPage(1);
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = kMain;
    a.period = period;
    auto *chart = dynamic_cast<TTechForm *>(page_->ReplaceView(Child(0)->node, a, false));
    EXPECT_NE(chart, nullptr);
    driver_.Pump();
    return chart;
  }

  // A horizontal line at the value of bar 50's close on the main pane.
  static TLine *HorizontalLine(TTechForm *chart) {
    TLine *line = CreateDrawingTool(24);
    line->context.pane = 0;
    line->anchors[0].time = chart->chart.TimeAxis[chart->chart.VisibleBarCount() / 2 + chart->chart.FirstVisibleBar()];
    line->anchors[0].value = static_cast<float>((chart->chart.PaneRanges[0].min + chart->chart.PaneRanges[0].max) / 2);
    line->anchors[0].mark = 1;
    line->state = 1;
    return line;
  }

  const STKPTR kMain = chart_test::Stk(3, 1);
  FakeChartData data;
  FONTITEM savedFont{};
};

TEST_F(ChartLinesTest, LinesPersistWithTheChartAndArePainted) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->PaintChart();
  ASSERT_LT(chart->chart.PaneRanges[0].min, chart->chart.PaneRanges[0].max);
  chart->DrawnLines.Add(HorizontalLine(chart));
  chart->SaveDrawnLines();
  chart->SpiralCalendarOn = true;
  chart->DrawnLines.Clear();

  // Reopened (a load asks for the lines): the object comes back and is drawn.
  chart->LoadDrawnLines();
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  chart->PaintChart();
  chart->RefreshChart();
  const TLine &line = *chart->DrawnLines.Lines[0];
  const int y = line.anchors[0].y;
  EXPECT_GT(y, chart->chart.PaneRects[0].top + kPaneLegendHeight);
  EXPECT_LT(y, chart->chart.PaneRects[0].bottom);
  EXPECT_EQ(line.context.area.left, chart->chart.PaneRects[0].left + chart->chart.AxisWidth);
  const int x = line.context.area.right - 5;
  EXPECT_EQ(driver_.PixelAt(chart, POINT{x, y}), static_cast<TColor>(0x00FFFF));
  // Its tip names the tool and the value under the pointer.
  const std::string tip = chart->DrawnLineTipText(x, y + 1);
  EXPECT_EQ(tip.rfind("横线（点击右键修改属性）\r\n", 0), 0u) << tip;
  EXPECT_EQ(chart->DrawnLineTipText(x, y + 30), "");
  SavePng(chart, "techchart_drawn_lines.png");

  // Another period keeps its own set; deleting all empties this one.
  TTechForm *week = OpenChart(9);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(week->DrawnLines.LineCount, 0u);
  week->DeleteAllLines();
  TTechForm *day = OpenChart(8);
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->DrawnLines.LineCount, 1u);
  day->DeleteAllLines();
  day->LoadDrawnLines();
  EXPECT_EQ(day->DrawnLines.LineCount, 0u);
}

TEST_F(ChartLinesTest, PaletteButtonsDeleteAllAndSpiralCalendar) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TLineToolBox *box = NewForm<TLineToolBox>(Application);
  box->ActiveChart = [&] { return chart; };
  box->EachChart = [&](const std::function<void(TTechForm *)> &fn) { fn(chart); };
  bool hidden = false;
  box->OnHidden = [&] { hidden = true; };
  box->Show();
  driver_.Pump();
  EXPECT_EQ(box->ClientWidth(), 115);
  EXPECT_EQ(box->ClientHeight(), 259);
  EXPECT_EQ(box->Caption(), "画线");
  struct Case {
    int id, x, y, width;
  } places[] = {{1, 0, 0, 25}, {3, 52, 0, 25}, {29, 52, 104, 25}, {10, 26, 130, 25}, {18, 0, 234, 25}, {19, 26, 234, 51}};
  for (const Case &c : places) {
    TSpeedButton *b = box->Button(c.id);
    ASSERT_NE(b, nullptr) << c.id;
    EXPECT_EQ(b->Left(), c.x) << c.id;
    EXPECT_EQ(b->Top(), c.y) << c.id;
    EXPECT_EQ(b->Width(), c.width) << c.id;
    EXPECT_EQ(b->Tag(), c.id);
  }
  EXPECT_EQ(box->Button(9)->Hint(), "甘氏线");

  // Every tool shows a picture of its own, drawn by the program, and no text; its name is
  // the hint.
  std::set<std::vector<TColor>> faces;
  for (int id = 1; id <= 29; ++id) {
    TSpeedButton *b = box->Button(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_TRUE(b->Caption().empty()) << id;
    EXPECT_FALSE(b->Glyph()->Empty()) << id;
    EXPECT_STREQ(b->Hint().c_str(), DrawingToolHint(id)) << id;
    std::vector<TColor> face;
    int ink = 0;
    for (int y = 0; y < b->Height(); ++y) {
      for (int x = 0; x < b->Width(); ++x) {
        const TColor c = driver_.PixelAt(box, POINT{b->Left() + x, b->Top() + y});
        face.push_back(c);
        ink += c == clNavy || c == clMaroon;
      }
    }
    EXPECT_GT(ink, 10) << id;
    faces.insert(face);
  }
  EXPECT_EQ(faces.size(), 29u) << "two tools share a picture";

  // A tool button down sets the tool; clicked again it goes up and the tool is -1.
  driver_.Click(box->Button(9));
  EXPECT_EQ(CurrentLineTool, 9);
  driver_.Click(box->Button(5));
  EXPECT_EQ(CurrentLineTool, 5);
  EXPECT_FALSE(box->Button(9)->Down());
  driver_.Click(box->Button(5));
  EXPECT_EQ(CurrentLineTool, -1);
  driver_.Click(box->Button(12));
  box->ReleaseButton();
  EXPECT_FALSE(box->Button(12)->Down());

  // "全部删除" asks even without objects; No keeps them, Yes deletes.
  driver_.AnswerNextMessageBox(IDNO);
  driver_.Click(box->Button(19));
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "删除所有的自画线吗？  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "确认");
  EXPECT_EQ(CurrentLineTool, -1);
  chart->DrawnLines.Add(HorizontalLine(chart));
  driver_.AnswerNextMessageBox(IDNO);
  driver_.Click(box->Button(19));
  EXPECT_EQ(chart->DrawnLines.LineCount, 1u);
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(box->Button(19));
  EXPECT_EQ(chart->DrawnLines.LineCount, 0u);

  // 螺历 toggles the chart's spiral calendar.
  driver_.Click(box->Button(28));
  EXPECT_TRUE(chart->SpiralCalendarOn);
  chart->PaintChart();
  chart->RefreshChart();
  SavePng(chart, "techchart_spiral_calendar.png");
  driver_.Click(box->Button(28));
  EXPECT_FALSE(chart->SpiralCalendarOn);

  // It never takes the focus: a click answers "no activation".
  EXPECT_EQ(SendMessage(box->Handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(box->Handle()), 0), MA_NOACTIVATE);
  SavePng(box, "line_tool_box.png");
  // Its caption strip holds the title once, nothing else.
  const caption_check::CaptionInk caption = caption_check::ReadCaption(box->Handle());
  EXPECT_EQ(caption.titles, 1);
  EXPECT_GT(caption.inkInside, 20);
  EXPECT_EQ(caption.inkOutside, 0);

  // Closing only hides.
  driver_.Click(box->Button(2));
  chart->NLine->SetChecked(true);
  box->Close();
  driver_.Pump();
  EXPECT_FALSE(box->Visible());
  EXPECT_TRUE(hidden);
  EXPECT_FALSE(box->Button(2)->Down());
  EXPECT_FALSE(chart->NLine->Checked);
  delete box;
}

// The frame's box is the palette, owned by the frame's form: the frame's tool choices
// press its buttons and set the tool, closing it raises the frame's "画线工具" button, and
// once the frame freed it the box answers no form.
TEST_F(ChartLinesTest, TheFramesBoxIsThePaletteAndClosingRaisesTheFramesButton) {
  TCustomForm *frameForm = frame_->Form();
  auto *lineBtn = new TSpeedButton(frameForm);
  lineBtn->SetName("LineBtn");
  lineBtn->SetParent(frameForm);
  lineBtn->SetGroupIndex(69);
  lineBtn->SetAllowAllUp(true);
  lineBtn->SetDown(true);
  std::unique_ptr<ILineToolBox> made = MakeLineToolBox(*frame_);
  ASSERT_NE(made, nullptr);
  auto *box = dynamic_cast<TLineToolBox *>(made->Form());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Owner(), frameForm);

  made->SetButtonDown(5, true);
  EXPECT_TRUE(box->Button(5)->Down());
  EXPECT_EQ(CurrentLineTool, 5);
  made->SetButtonDown(5, false);
  EXPECT_FALSE(box->Button(5)->Down());
  EXPECT_EQ(CurrentLineTool, -1);
  made->SetButtonDown(9, true);
  made->ReleaseButton();
  EXPECT_FALSE(box->Button(9)->Down());
  made->SetButtonDown(99, true);  // no such tool: nothing happens

  box->Show();
  driver_.Pump();
  box->Close();
  driver_.Pump();
  EXPECT_FALSE(box->Visible());
  EXPECT_FALSE(lineBtn->Down());

  delete box;
  EXPECT_EQ(made->Form(), nullptr);
  made->SetButtonDown(5, true);
  made->ReleaseButton();
}

TEST_F(ChartLinesTest, TextDialogAndItalicWidensTheBox) {
  InstallTextLineDialog();
  MFrame = frame_;
  TLine line(15, 1, 0);
  driver_.AnswerNextModal([&] {
    TCustomForm *dlg = Screen->ActiveForm();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Caption(), "请输入文字");
    EXPECT_TRUE(frame_->ModalDialogOpen()) << "the frame's keys are held while the dialog is open";
    EXPECT_EQ(dlg->ClientWidth(), 293);
    EXPECT_EQ(dlg->ClientHeight(), 82);
    driver_.AnswerFontDialog("Tahoma", 12, fsItalic, clRed);
    driver_.Click(driver_.Find<TButton>("TextLineDlg.Button3"));
    driver_.Find<TEdit>("TextLineDlg.Edit1")->SetText("压力位 resistance");
    SavePng(dlg, "text_line_dialog.png");
    driver_.Click(driver_.Find<TButton>("TextLineDlg.Button1"));
  });
  const bool given = RunTextLineDialog(line);
  MFrame = nullptr;
  ASSERT_TRUE(given);
  EXPECT_FALSE(frame_->ModalDialogOpen());
  EXPECT_STREQ(line.lineText, "压力位 resistance");
  EXPECT_EQ(line.fontStyle, 2u);
  EXPECT_STREQ(line.fontFace, "Tahoma");
  EXPECT_EQ(line.lineColor, 0x0000FFu);
  const SIZE upright = MeasureLineText(line.lineText, line.fontHeight, 0, line.fontFace);
  EXPECT_GE(line.textExtent.cx, upright.cx + std::abs(line.fontHeight) / 2 - 1);
  EXPECT_GT(line.textExtent.cy, 0);

  // An empty text cancels.
  TLine empty(15, 1, 0);
  driver_.AnswerNextModal([&] { driver_.Click(driver_.Find<TButton>("TextLineDlg.Button1")); });
  EXPECT_FALSE(RunTextLineDialog(empty));
}

TEST_F(ChartLinesTest, PropertyDialogOfOneAndTwoPoints) {
  TLine arrow(16, 1, 0);
  arrow.anchors[0].time = PackTime(2024, 3, 5, 14, 30);
  arrow.anchors[0].value = 5412.5f;
  arrow.lineColor = 0x123456;
  TLinePropertyDlg *one = NewForm<TLinePropertyDlg>(nullptr, arrow);
  one->Show();
  driver_.Pump();
  EXPECT_EQ(one->Height(), 158);
  EXPECT_EQ(one->Caption(), "自画线属性");
  EXPECT_FALSE(one->Edit2->Visible());
  EXPECT_FALSE(one->Label5->Visible());
  EXPECT_EQ(one->XPButton2->Top(), 92);
  EXPECT_EQ(one->pointCount, 1u);
  EXPECT_EQ(one->Edit1->Text(), "5412.5000000");
  SavePng(one, "line_property_one.png");
  // Not a price: refused with a message, the point keeps the object's value.
  one->Edit1->SetText("not a price");
  platform::MessageBoxScript::Clear();
  driver_.AnswerNextMessageBox(IDOK);
  one->XPButton2Click(nullptr);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, kLinePriceRefused);
  EXPECT_EQ(one->ModalResult(), mrNone);
  EXPECT_EQ(one->points[0].value, 5412.5f);
  EXPECT_EQ(one->points[0].time, PackTime(2024, 3, 5, 14, 30));
  delete one;

  TLine segment(2, 2, 3);
  segment.anchors[0].time = PackTime(2024, 3, 5);
  segment.anchors[1].time = PackTime(2024, 4, 1);
  segment.anchors[1].value = 12.25f;
  TLinePropertyDlg *two = NewForm<TLinePropertyDlg>(nullptr, segment);
  two->Show();
  driver_.Pump();
  EXPECT_EQ(two->ClientHeight(), 200);
  EXPECT_TRUE(two->Edit2->Visible());
  EXPECT_EQ(two->pointCount, 2u);
  two->Edit2->SetText("13.5");
  driver_.AnswerColorDialog(static_cast<TColor>(0x00FF00));
  two->XPButton1Click(nullptr);
  two->XPButton2Click(nullptr);
  EXPECT_EQ(two->points[1].value, 13.5f);
  EXPECT_EQ(two->points[1].time, PackTime(2024, 4, 1));
  EXPECT_EQ(two->colour, 0x00FF00u);
  SavePng(two, "line_property_two.png");
  delete two;
}

TEST_F(ChartLinesTest, BigAmountAndDatePicker) {
  TBigAmount *big = NewForm<TBigAmount>(nullptr);
  big->Show();
  driver_.Pump();
  EXPECT_EQ(big->ClientWidth(), 198);
  EXPECT_EQ(big->UpDown1->Max(), 32767);
  EXPECT_EQ(big->Edit1->Text(), "0");
  SavePng(big, "big_amount.png");
  delete big;
  TDatePickerDlg *date = NewForm<TDatePickerDlg>(nullptr);
  date->Show();
  driver_.Pump();
  EXPECT_EQ(date->Button2->Left(), date->Width() - date->Button2->Width() - 12);
  EXPECT_EQ(date->Button1->Top(), date->MonthCalendar1->Height() + 7);
  EXPECT_EQ(date->MonthCalendar1->Date(), ::Date());
  SavePng(date, "date_picker_dialog.png");
  delete date;
}

}  // namespace

namespace {

// The tip a hover over the chart shows: the pointer rests at p for the hover time.
std::string TipAfterHover(forms::FormsDriver &driver, TTechForm *chart, POINT p) {
  driver.MouseMove(chart, POINT{p.x + 5, p.y + 5});
  driver.MouseMove(chart, p);
  driver.Advance(600);
  EToolTip *tip = TTechForm::SharedToolTip;
  if (chart->TipX == -1 || tip == nullptr || !IsWindowVisible(tip->m_hWnd)) return std::string();
  return tip->m_szText;
}

}  // namespace

// The markers' tips do not depend on the drawing tools: after an object was placed (its tool
// stays the chart's last tool) and while another tool is chosen, the ex-rights band still
// shows its tip. The drawn object's tip shows once no tool is chosen.
TEST_F(ChartLinesTest, MarkerTipsShowWhateverTheLastToolAndTheObjectsTipWithoutOne) {
  data.marketKinds[3] = 1;
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  WeightRecord w{};
  w.date = c.TimeAxis[95];
  w.bonus = 20000;
  c.WeightRecords = static_cast<WeightRecord *>(std::malloc(sizeof w));
  *c.WeightRecords = w;
  c.WeightCount = 1;
  const std::string weightTip = "除权日 2024-04-05\r\n每10股送2.000股";
  const ChartValueArea va = ChartValueAreaOf(c);
  const POINT exRights{va.X(95), c.PaneRects[0].bottom - 5};
  TLineToolBox *box = NewForm<TLineToolBox>(Application);
  box->ActiveChart = [&] { return chart; };
  box->Show();
  driver_.Pump();

  // A horizontal line placed with the palette's tool: one click on the chart.
  driver_.Click(box->Button(24));
  ASSERT_EQ(CurrentLineTool, 24);
  const POINT place{va.X(60), (c.PaneRects[0].top + c.PaneRects[0].bottom) / 2};
  driver_.Click(chart, place);
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  ASSERT_EQ(CurrentLineTool, -1) << "the tool goes up with the object";
  ASSERT_EQ(chart->DrawTool, 24) << "the chart's last tool";
  EXPECT_EQ(TipAfterHover(driver_, chart, exRights), weightTip);
  const POINT onLine{va.X(70), chart->DrawnLines.Lines[0]->anchors[0].y};
  EXPECT_EQ(TipAfterHover(driver_, chart, onLine).rfind("横线（点击右键修改属性）\r\n", 0), 0u);

  // Another tool chosen: the marker's tip still, the object's not.
  driver_.Click(box->Button(1));
  ASSERT_EQ(CurrentLineTool, 1);
  EXPECT_EQ(TipAfterHover(driver_, chart, exRights), weightTip);
  EXPECT_EQ(TipAfterHover(driver_, chart, onLine), "");
  driver_.Click(box->Button(1));
  ASSERT_EQ(CurrentLineTool, -1);
  EXPECT_EQ(TipAfterHover(driver_, chart, onLine).rfind("横线（点击右键修改属性）\r\n", 0), 0u);
  SavePng(chart, "techchart_line_tip.png");
  delete box;
}

// A tip that is up goes when the pointer rests, within the tip's few pixels, where nothing
// has a tip: here the bottom band of the main pane once the bar has no ex-rights event.
TEST_F(ChartLinesTest, HoverWithoutATipHidesTheTipThatWasUp) {
  data.marketKinds[3] = 1;
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  WeightRecord w{};
  w.date = c.TimeAxis[95];
  w.bonus = 20000;
  c.WeightRecords = static_cast<WeightRecord *>(std::malloc(sizeof w));
  *c.WeightRecords = w;
  c.WeightCount = 1;
  const ChartValueArea va = ChartValueAreaOf(c);
  const POINT band{va.X(95), c.PaneRects[0].bottom - 5};
  ASSERT_EQ(TipAfterHover(driver_, chart, band), "除权日 2024-04-05\r\n每10股送2.000股");
  c.WeightCount = 0;
  driver_.MouseMove(chart, POINT{band.x + 1, band.y});
  ASSERT_EQ(chart->TipX, band.x) << "a move of one pixel keeps the tip";
  driver_.Advance(600);
  EXPECT_EQ(chart->TipX, -1);
  EXPECT_EQ(chart->TipY, -1);
  EXPECT_FALSE(IsWindowVisible(TTechForm::SharedToolTip->m_hWnd));
}

// The palette's pressed look is the chosen tool: a button chosen shows pressed, and once
// its object is placed on the chart it shows up again (no frame left over).
TEST_F(ChartLinesTest, PaletteButtonsComeUpWithTheirPlacedObjects) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TLineToolBox *box = NewForm<TLineToolBox>(Application);
  box->ActiveChart = [&] { return chart; };
  box->Show();
  driver_.Pump();
  const ChartValueArea va = ChartValueAreaOf(chart->chart);
  const RECT &pane = chart->chart.PaneRects[0];
  // The palette's own picture at the top left and bottom right corners of a button.
  auto corners = [&](TSpeedButton *b) {
    const platform::Surface *own = platform::WindowSurface(box->Handle());
    return std::pair<COLORREF, COLORREF>{platform::ColorFromPixel(own->Pixel(b->Left(), b->Top())),
                                         platform::ColorFromPixel(own->Pixel(b->Left() + b->Width() - 1, b->Top() + b->Height() - 1))};
  };
  const std::pair<COLORREF, COLORREF> pressed{ColorToRGB(clBtnShadow), ColorToRGB(clBtnHighlight)};
  int step = 0;
  for (int tool : {16, 24, 2}) {
    SCOPED_TRACE(tool);
    TSpeedButton *b = box->Button(tool);
    driver_.Click(b);
    ASSERT_EQ(CurrentLineTool, tool);
    EXPECT_EQ(corners(b), pressed);
    const uint32_t before = chart->DrawnLines.LineCount;
    for (int k = 0; k < (tool == 2 ? 2 : 1); ++k, ++step) {
      driver_.Click(chart, POINT{va.X(30 + 5 * step), (pane.top + kPaneLegendHeight + pane.bottom) / 2 + 10 * step});
    }
    ASSERT_EQ(chart->DrawnLines.LineCount, before + 1);
    EXPECT_EQ(CurrentLineTool, -1);
    EXPECT_FALSE(b->Down());
    const std::pair<COLORREF, COLORREF> face{ColorToRGB(box->Color()), ColorToRGB(box->Color())};
    EXPECT_EQ(corners(b), face) << "the button came up on the screen too";
  }
  SavePng(box, "line_tool_box_after_drawing.png");
  delete box;
}
