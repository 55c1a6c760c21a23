// Drawn lines on the technical chart by mouse: placing with the tool pressed in the
// drawing-tool box, the delete tool, picking an object up and dropping it, the pointer
// kept where the object stays in its area, hover marks and pointer shapes, the refusals of
// the regression tools, the full list, and the line menu with its three commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "elib/EToolTip.h"
#include "forms/DateUtils.h"
#include "platform/Menu.h"
#include "techchart/LineDialogs.h"
#include "techchart/tests/MouseTestSupport.h"

using namespace mouse_test;

namespace {

class LineMouseTest : public ChartMouseTest {
 protected:
  void SetUp() override {
    ChartMouseTest::SetUp();
    chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    area = chart->chart.PaneRects[0];
    area.top += kPaneLegendHeight;
    area.left += chart->chart.AxisWidth;
  }

  // Presses `tool` and clicks at each point in turn, the pointer moving there first.
  void Place(int tool, const std::vector<POINT> &points) {
    PressTool(tool);
    for (const POINT &p : points) {
      driver_.MouseMove(chart, p);
      Click(chart, p.x, p.y);
    }
  }
  // A segment between slots a and b at rows ya, yb of the main pane.
  TLine *Segment(int a, int ya, int b, int yb) {
    const uint32_t before = chart->DrawnLines.LineCount;
    Place(2, {POINT{SlotX(chart, a), ya}, POINT{SlotX(chart, b), yb}});
    EXPECT_EQ(chart->DrawnLines.LineCount, before + 1);
    return chart->DrawnLines.LineCount > before ? chart->DrawnLines.Lines[before] : nullptr;
  }
  static POINT Middle(const TLine *line) {
    return POINT{(line->anchors[0].x + line->anchors[1].x) / 2, (line->anchors[0].y + line->anchors[1].y) / 2};
  }
  // The objects as the line file has them now.
  uint32_t SavedCount() {
    DrawnLineList saved;
    char path[MAX_PATH];
    DrawnLineFilePath(path, sizeof path);
    PaneFormulaNames names;
    names.count = static_cast<int>(chart->attributes.paneCount);
    for (int i = 0; i < names.count; ++i) names.names[i] = chart->chart.PaneFormulas[i]->name;
    ::LoadDrawnLines(path, chart->LineKey(), saved, names, nullptr);
    return saved.LineCount;
  }
  // A placed horizontal line in pane `pane` at the middle of its range.
  TLine *Horizontal(uint32_t pane) {
    TLine *line = CreateDrawingTool(24);
    chart->PlaceLine(line, pane);
    const TTechChart &m = chart->chart;
    line->anchors[0].time = m.TimeAxis[m.FirstVisibleBar() + 5];
    line->anchors[0].value = static_cast<float>((m.PaneRanges[pane].min + m.PaneRanges[pane].max) / 2);
    line->anchors[0].mark = 1;
    line->state = 1;
    TimeValueToPoint(&line->anchors[0], line->context);
    return line;
  }
  int Top() const { return area.top + 40; }
  // The first object is a finished segment from visible slot 10 to slot 40, saved, and the
  // tool is up again; its middle pixel as the window shows it.
  COLORREF ExpectFinishedSegment() {
    const TLine *line = chart->DrawnLines.Lines[0];
    EXPECT_EQ(line->state, 1);
    EXPECT_EQ(chart->DrawState, 0);
    EXPECT_EQ(chart->DrawnLines.EditLine, 1u);
    EXPECT_EQ(chart->chart.CursorIndex, 0u);
    EXPECT_EQ(CurrentLineTool, -1);
    EXPECT_FALSE(toolBox->Button(2)->Down());
    EXPECT_EQ(SavedCount(), 1u);
    EXPECT_EQ(line->anchors[0].time, chart->chart.TimeAxis[Area(chart).first + 10]);
    EXPECT_EQ(line->anchors[1].time, chart->chart.TimeAxis[Area(chart).first + 40]);
    chart->RefreshChart();
    const POINT mid = Middle(line);
    return Window(chart, mid.x, mid.y);
  }
  int Bottom() const { return area.bottom - 40; }

  TTechForm *chart = nullptr;
  RECT area{};
};

TEST_F(LineMouseTest, TwoAnchorObjectIsPlacedByTwoPressesAndSaved) {
  PressTool(2);
  const POINT a{SlotX(chart, 10), Top()}, b{SlotX(chart, 40), Bottom()};
  Click(chart, a.x, a.y);
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawState, 1);
  EXPECT_EQ(chart->chart.CursorIndex, 1u);
  EXPECT_EQ(CurrentLineTool, 2);
  EXPECT_EQ(SavedCount(), 0u);
  // The rubber band follows the pointer to the second press.
  driver_.MouseMove(chart, b);
  Click(chart, b.x, b.y);
  EXPECT_NE(ExpectFinishedSegment(), kBack);
  SavePng(chart, "techchart_line_placed.png");
}

TEST_F(LineMouseTest, SingleAnchorToolsCompleteOnTheFirstPress) {
  for (const int tool : {10, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27}) {
    SCOPED_TRACE(tool);
    const uint32_t before = chart->DrawnLines.LineCount;
    Place(tool, {POINT{SlotX(chart, 20 + static_cast<int>(before) * 3), Top() + static_cast<int>(before) * 12}});
    ASSERT_EQ(chart->DrawnLines.LineCount, before + 1);
    EXPECT_EQ(chart->DrawnLines.Lines[before]->toolId, tool);
    EXPECT_EQ(chart->DrawnLines.Lines[before]->state, 1);
    EXPECT_EQ(chart->DrawState, 0);
    EXPECT_EQ(CurrentLineTool, -1);
    EXPECT_FALSE(toolBox->Button(tool)->Down());
    EXPECT_EQ(SavedCount(), before + 1);
  }
}

TEST_F(LineMouseTest, TextObjectNeedsItsText) {
  // Cancelled: no object, the tool released.
  SetTextLineDialog([](TLine &) { return false; });
  Place(15, {POINT{SlotX(chart, 20), Top()}});
  EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
  EXPECT_EQ(chart->DrawState, 0);
  EXPECT_EQ(chart->DrawnLines.EditLine, 0u);
  EXPECT_EQ(CurrentLineTool, -1);
  EXPECT_FALSE(toolBox->Button(15)->Down());
  // Given: the object is complete at once.
  SetTextLineDialog([](TLine &line) {
    std::snprintf(line.lineText, sizeof line.lineText, "%s", "压力位");
    line.textExtent = MeasureLineText(line.lineText, line.fontHeight, line.fontStyle, line.fontFace);
    return true;
  });
  Place(15, {POINT{SlotX(chart, 20), Top()}});
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawnLines.Lines[0]->state, 1);
  EXPECT_STREQ(chart->DrawnLines.Lines[0]->lineText, "压力位");
  EXPECT_EQ(SavedCount(), 1u);
}

TEST_F(LineMouseTest, FirstPressRightOfTheLastSlotIsIgnoredExceptForReachingTools) {
  const ChartValueArea va = Area(chart);
  const int beyond = va.X(va.first + va.count - 1) + 20;
  ASSERT_LT(beyond, area.right);
  struct Case {
    int tool;
    bool accepted;
  };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{9, true}, Case{12, true}, Case{4, false},
                       Case{5, false}, Case{8, false}, Case{11, false}, Case{24, false}, Case{16, false}}) {
    SCOPED_TRACE(c.tool);
    chart->DrawnLines.Clear();
    chart->DrawState = 0;
    Place(c.tool, {POINT{beyond, Top()}});
    EXPECT_EQ(chart->DrawnLines.LineCount, c.accepted ? 1u : 0u);
    EXPECT_EQ(chart->DrawState, c.accepted ? 1 : 0);
    // An ignored press keeps the tool for the next one.
    if (!c.accepted) {
      EXPECT_EQ(CurrentLineTool, c.tool);
    }
  }
  // After an ignored press, another tool places its own object.
  chart->DrawnLines.Clear();
  chart->DrawState = 0;
  Place(5, {POINT{beyond, Top()}});
  Place(24, {POINT{SlotX(chart, 10), Top()}});
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawnLines.Lines[0]->toolId, 24);
}

TEST_F(LineMouseTest, ObjectBegunWithAnotherToolIsGivenUp) {
  // A segment begun, then the rectangle pressed: the next press begins a rectangle.
  Place(2, {POINT{SlotX(chart, 10), Top()}});
  ASSERT_EQ(chart->DrawState, 1);
  Place(8, {POINT{SlotX(chart, 20), Top()}, POINT{SlotX(chart, 30), Bottom()}});
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawnLines.Lines[0]->toolId, 8);
  EXPECT_EQ(chart->DrawnLines.Lines[0]->state, 1);
  EXPECT_EQ(chart->DrawState, 0);

  // Deleting an object by the menu while another is begun: the unfinished one goes too
  // and the file keeps only complete objects.
  Place(2, {POINT{SlotX(chart, 40), Top()}});
  ASSERT_EQ(chart->DrawnLines.LineCount, 2u);
  chart->DelLine->SetTag(0);
  chart->DelLineClick(nullptr);
  EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
  EXPECT_EQ(chart->DrawState, 0);
  EXPECT_EQ(SavedCount(), 0u);
}

TEST_F(LineMouseTest, DeleteToolDeletesOneObjectThenTheNextPressPicksUp) {
  TLine *first = Segment(10, Top(), 40, Top() + 30);
  TLine *second = Segment(10, Bottom() - 30, 40, Bottom());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const POINT secondMiddle = Middle(second);

  PressTool(18);
  // Hovering with the delete tool shows the rubber.
  driver_.MouseMove(chart, Middle(first));
  EXPECT_EQ(chart->chart.CursorIndex, 5u);
  Click(chart, Middle(first).x, Middle(first).y);
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawnLines.Lines[0], second);
  EXPECT_EQ(chart->DrawnLines.EditLine, 1u);
  EXPECT_EQ(CurrentLineTool, -1);
  EXPECT_FALSE(toolBox->Button(18)->Down());
  EXPECT_EQ(chart->chart.CursorIndex, 0u);
  EXPECT_EQ(SavedCount(), 1u);

  // The next press on an object picks it up for moving.
  Click(chart, secondMiddle.x, secondMiddle.y);
  EXPECT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawState, 2);
  EXPECT_EQ(chart->chart.CursorIndex, 3u);
  EXPECT_EQ(second->dragMode, 2);
  // Moved by 3 slots and 20 rows, then dropped: on new bars, saved.
  const uint32_t oldTime = second->anchors[0].time;
  const POINT to{secondMiddle.x + 18, secondMiddle.y - 20};
  driver_.MouseMove(chart, to);
  EXPECT_EQ(second->anchors[0].x, SlotX(chart, 10) + 18);
  Click(chart, to.x, to.y);
  EXPECT_EQ(chart->DrawState, 0);
  EXPECT_EQ(second->state, 1);
  EXPECT_EQ(chart->chart.CursorIndex, 2u);
  EXPECT_EQ(second->anchors[0].time, chart->chart.TimeAxis[Area(chart).first + 13]);
  EXPECT_NE(second->anchors[0].time, oldTime);
}

TEST_F(LineMouseTest, PickingUpSwitchesTheCrossHairAndInfoBoxOff) {
  TLine *line = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(line, nullptr);
  driver_.DoubleClick(chart, POINT{SlotX(chart, 60), Top()});
  ASSERT_EQ(chart->CrossHairOn, 1);
  // At an anchor: the anchor is dragged.
  Click(chart, line->anchors[1].x, line->anchors[1].y);
  EXPECT_EQ(chart->DrawState, 2);
  EXPECT_EQ(chart->chart.CursorIndex, 6u);
  EXPECT_EQ(line->dragMode, 1);
  EXPECT_EQ(chart->CrossHairOn, 0);
  EXPECT_FALSE(chart->Panel2->Visible());
}

TEST_F(LineMouseTest, MovedObjectsStayInsideTheirArea) {
  // A segment taken by its body and pulled beyond the top-left corner.
  TLine *segment = Segment(20, Top() + 20, 50, Bottom());
  ASSERT_NE(segment, nullptr);
  const POINT mid = Middle(segment);
  Click(chart, mid.x, mid.y);
  ASSERT_EQ(chart->DrawState, 2);
  driver_.MouseMove(chart, POINT{3, chart->chart.ChartRect.top + 5});
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(segment->anchors[i].x, area.left) << i;
    EXPECT_GE(segment->anchors[i].y, area.top) << i;
  }
  // Beyond the bottom.
  driver_.MouseMove(chart, POINT{mid.x, chart->chart.ChartRect.bottom - 2});
  EXPECT_LE(std::max(segment->anchors[0].y, segment->anchors[1].y), area.bottom);
  Click(chart, mid.x, mid.y);
  EXPECT_EQ(chart->DrawState, 0);

  // An arrow taken at its glyph and pulled to the top-left corner.
  Place(16, {POINT{SlotX(chart, 30), Top() + 60}});
  TLine *arrow = chart->DrawnLines.Lines[1];
  ASSERT_EQ(arrow->toolId, 16);
  const POINT glyph{arrow->anchors[0].x, arrow->anchors[0].y - 2};
  Click(chart, glyph.x, glyph.y);
  ASSERT_EQ(chart->DrawState, 2);
  ASSERT_EQ(chart->DrawnLines.EditLine, 1u);
  driver_.MouseMove(chart, POINT{3, chart->chart.ChartRect.top + 5});
  EXPECT_GE(arrow->anchors[0].x, area.left);
  EXPECT_GE(arrow->anchors[0].y, area.top);
  driver_.MouseMove(chart, POINT{SlotX(chart, 35), chart->chart.ChartRect.bottom - 2});
  EXPECT_LE(arrow->anchors[0].y, area.bottom);
  // The pointer is free between moves.
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_GT(clip.bottom - clip.top, 600);
}

TEST_F(LineMouseTest, HoverMarksTheObjectAndShapesThePointer) {
  TLine *line = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(line, nullptr);
  struct Case {
    int tool;      // pressed in the box (-1 none)
    bool anchor;   // over the anchor (else the body)
    uint32_t cursor;
  };
  for (const Case c : {Case{-1, false, 2u}, Case{-1, true, 6u}, Case{18, false, 5u}, Case{18, true, 5u},
                       Case{2, false, 1u}}) {
    SCOPED_TRACE(c.tool);
    PressTool(c.tool);
    const POINT p = c.anchor ? POINT{line->anchors[0].x, line->anchors[0].y} : Middle(line);
    const POINT corner{line->anchors[1].x + 3, line->anchors[1].y + 3};
    const COLORREF plain = Window(chart, corner.x, corner.y);
    driver_.MouseMove(chart, p);
    EXPECT_EQ(chart->chart.CursorIndex, c.cursor);
    EXPECT_EQ(line->hovered, c.tool == 2 ? 0 : 1);
    // The handles shown are those a full repaint draws.
    const COLORREF shown = Window(chart, corner.x, corner.y);
    EXPECT_EQ(shown != plain, line->hovered != 0);
    chart->RefreshChart();
    EXPECT_EQ(Window(chart, corner.x, corner.y), shown);
    driver_.MouseMove(chart, POINT{SlotX(chart, 70), Top()});
    EXPECT_EQ(line->hovered, 0);
  }
}

TEST_F(LineMouseTest, RegressionToolsOnlyOnCandlesBarsOrTowersOfTheMainPane) {
  const char *const subPane = "线性回归带和回归通道只能在主图上绘制。  ";
  const char *const formula = "线性回归带和回归通道只能在非商品叠加状态下的 K 线、BAR 线和宝塔线上绘制。  ";
  struct Case {
    int tool;
    int pane;
    const char *mainFormula;
    const char *message;  // null: accepted
  };
  for (const Case c : {Case{13, 1, "K", subPane}, Case{14, 2, "K", subPane}, Case{13, 0, "MA", formula},
                       Case{14, 0, "bar", nullptr}, Case{13, 0, "TWR", nullptr}, Case{13, 0, "k", nullptr}}) {
    SCOPED_TRACE(c.mainFormula);
    chart->DrawnLines.Clear();
    chart->DrawState = 0;
    platform::MessageBoxScript::Clear();
    SetPaneName(chart->attributes, 0, c.mainFormula);
    if (c.message != nullptr) driver_.AnswerNextMessageBox(IDOK);
    Place(c.tool, {POINT{SlotX(chart, 10), PaneMiddle(chart, c.pane)}});
    const auto boxes = driver_.MessageBoxes();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(chart->DrawnLines.LineCount, 1u);
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
  }
  // Overlaid instruments refuse them too.
  SetPaneName(chart->attributes, 0, "K");
  chart->DrawnLines.Clear();
  chart->DrawState = 0;
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 300);
  chart->chart.AddOverlay(kOther, true, true);
  platform::MessageBoxScript::Clear();
  driver_.AnswerNextMessageBox(IDOK);
  Place(13, {POINT{SlotX(chart, 10), PaneMiddle(chart, 0)}});
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, formula);
  EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
}

TEST_F(LineMouseTest, FullListTakesNoNewObjectButFinishesTheOneBeingPlaced) {
  for (int i = 0; i < kMaxDrawnLines - 1; ++i) ASSERT_TRUE(chart->DrawnLines.Add(Horizontal(2)));
  chart->DrawnLines.EditLine = chart->DrawnLines.LineCount;
  // The 128th, a segment, is still completed by its second press.
  TLine *last = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->state, 1);
  EXPECT_EQ(chart->DrawState, 0);
  ASSERT_EQ(chart->DrawnLines.LineCount, 128u);
  // The 129th is not created: the press selects and starts a rubber band instead.
  Place(24, {POINT{SlotX(chart, 60), Top()}});
  EXPECT_EQ(chart->DrawnLines.LineCount, 128u);
  EXPECT_EQ(CurrentLineTool, 24);
  driver_.MouseDown(chart, POINT{SlotX(chart, 60), Top()});
  EXPECT_EQ(chart->RubberBanding, 1);
  driver_.MouseUp(chart, POINT{SlotX(chart, 60), Top()});
}

TEST_F(LineMouseTest, LineMenuOpensForTheLowestIndexUnderThePointer) {
  // Two segments crossing in the middle.
  TLine *down = Segment(10, Top(), 50, Bottom());
  TLine *up = Segment(10, Bottom(), 50, Top());
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  const POINT cross = Middle(down);
  ASSERT_EQ(up->HitTest(cross), 256);

  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu("删除画线(&E)");
  driver_.RightClick(chart, cross);
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(chart->DrawnLines.Lines[0], up);
  EXPECT_EQ(SavedCount(), 1u);
  auto shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].items.size(), 4u);
  EXPECT_EQ(shown[0].items[1].text, "全部删除(&A)");
  EXPECT_EQ(shown[0].items[3].text, "画线属性(&P)");

  // Off the objects: the chart's own menu.
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenuNothing();
  driver_.RightClick(chart, POINT{SlotX(chart, 70), Top()});
  shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GT(shown[0].items.size(), 4u);
  EXPECT_EQ(chart->DrawnLines.LineCount, 1u);

  // Delete all: asked, No keeps, Yes deletes and saves.
  for (const int answer : {IDNO, IDYES}) {
    platform::MessageBoxScript::Clear();
    driver_.AnswerPopupMenu("全部删除(&A)");
    driver_.AnswerNextMessageBox(answer);
    driver_.RightClick(chart, Middle(up));
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, "删除该品种当前周期上的所有自画线吗？  ");
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "确认");
    EXPECT_EQ(chart->DrawnLines.LineCount, answer == IDYES ? 0u : 1u);
  }
  EXPECT_EQ(SavedCount(), 0u);
  EXPECT_EQ(chart->DrawState, 0);
}

TEST_F(LineMouseTest, PropertyDialogPutsThePointsOnBars) {
  TLine *line = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(line, nullptr);
  const TTechChart &m = chart->chart;
  // A Saturday on the chart at 14:30, and a day past the last bar.
  const ChartValueArea va = Area(chart);
  PACKTIME saturday = m.TimeAxis[va.first + 10];
  while (DayOfWeek(saturday) != 6) PackedDateNextDay(saturday);
  PACKTIME monday = saturday;
  PackedDateNextDay(monday);
  PackedDateNextDay(monday);
  const uint32_t mondayAt = LowerBoundTime(m.TimeAxis, m.TimeAxisCount, monday);
  ASSERT_EQ(m.TimeAxis[mondayAt], monday);

  chart->DelLine->SetTag(0);
  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
    ASSERT_NE(dialog, nullptr);
    SavePng(dialog, "techchart_line_property.png");
    dialog->DateTimePicker1->SetDateTime(EncodeDate(static_cast<int>(PackTimeYear(saturday)),
                                                    static_cast<int>(PackTimeMonth(saturday)),
                                                    static_cast<int>(PackTimeDay(saturday))));
    dialog->DateTimePicker2->SetDateTime(EncodeTime(14, 30, 0));
    dialog->Edit1->SetText("55.5");
    dialog->DateTimePicker3->SetDateTime(EncodeDate(2030, 1, 1));
    dialog->colour = 0x00FF00;
    driver_.Click(dialog->XPButton2);
  });
  chart->N35Click(nullptr);
  EXPECT_EQ(line->anchors[0].time, monday);
  EXPECT_FLOAT_EQ(line->anchors[0].value, 55.5f);
  EXPECT_EQ(line->anchors[1].time, m.TimeAxis[m.TimeAxisCount - 1]);
  EXPECT_EQ(line->lineColor, 0x00FF00u);
  // Its pixels follow: the first point on Monday's slot.
  EXPECT_EQ(line->anchors[0].x, va.X(mondayAt));
  EXPECT_EQ(SavedCount(), 1u);

  // Cancelled: nothing changes. An index past the objects: no dialog at all.
  const LinePoint kept = line->anchors[0];
  driver_.AnswerNextModal([&] { driver_.Click(dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm())->XPButton3); });
  chart->N35Click(nullptr);
  EXPECT_EQ(line->anchors[0].time, kept.time);
  chart->DelLine->SetTag(5);
  chart->N35Click(nullptr);
  EXPECT_EQ(line->anchors[0].time, kept.time);
}

// A line drawn by pressing, dragging and releasing is finished at the release, like one
// placed by two presses: the tool goes up, so a press-drag-release on another chart later
// draws nothing there. A press and release at one point still places one anchor.
TEST_F(LineMouseTest, PressDragReleaseFinishesTheLineAndLeavesNoToolForAnotherChart) {
  constexpr COLORREF kDrawn = RGB(255, 0, 200);
  ColorTable[34] = kDrawn;
  PressTool(-1);
  toolBox->Show();
  driver_.Pump();
  driver_.Click(toolBox->Button(2));
  ASSERT_EQ(CurrentLineTool, 2);
  ASSERT_TRUE(toolBox->Button(2)->Down());

  const POINT a{SlotX(chart, 10), Top()}, b{SlotX(chart, 40), Bottom()};
  Drag(chart, a, {POINT{SlotX(chart, 15), Top() + 10}, POINT{SlotX(chart, 30), Bottom() - 20}, b});
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_EQ(ExpectFinishedSegment(), kDrawn);
  SavePng(chart, "techchart_line_press_drag_release.png");

  // A click places only the first anchor; the release at the press changes nothing.
  driver_.Click(toolBox->Button(2));
  Click(chart, SlotX(chart, 50), Top());
  ASSERT_EQ(chart->DrawnLines.LineCount, 2u);
  EXPECT_EQ(chart->DrawState, 1);
  EXPECT_EQ(chart->DrawnLines.Lines[1]->state, 0);
  EXPECT_EQ(CurrentLineTool, 2);
  driver_.MouseMove(chart, POINT{SlotX(chart, 60), Bottom()});
  Click(chart, SlotX(chart, 60), Bottom());
  EXPECT_EQ(chart->DrawnLines.Lines[1]->state, 1);
  EXPECT_EQ(CurrentLineTool, -1);

  // Another contract's chart on another page: the same gesture zooms there, no object
  // is made.
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 300);
  TMultiViewMain *other = NewForm<TMultiViewMain>(*frame_, 1, "");
  driver_.Pump();
  TTechForm *second = chart_test::OpenChartView(other, driver_, kOther, 8, {"K", "VOL", "MACD"});
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->DrawnLines.LineCount, 0u);
  Drag(second, a, {POINT{SlotX(second, 15), Top() + 10}, b});
  EXPECT_EQ(second->DrawnLines.LineCount, 0u);
  EXPECT_EQ(second->DrawState, 0);
  second->RefreshChart();
  driver_.Pump();
  const platform::Surface shown = driver_.Picture(second);
  int drawn = 0;
  for (uint32_t px : shown.pixels) drawn += (px & 0xFFFFFF) == platform::PixelFromColor(kDrawn) ? 1 : 0;
  EXPECT_EQ(drawn, 0);
  SavePng(second, "techchart_line_other_chart.png");
  SendMessage(other->Handle(), WM_CLOSE, 0, 0);
  delete other;
  driver_.Pump();
}

}  // namespace

// An arc drawn by a horizontal drag to the right, or by a vertical one upwards, has nothing
// to draw: it is refused as a cancelled text is (no object, the tool up, nothing saved).
// To the left it is drawn flat and kept, as a proper arc is.
TEST_F(LineMouseTest, AnArcThatWouldDrawNothingIsRefused) {
  struct Case {
    const char *what;
    int toSlot, toRow;  // the second press: slot and row offset from the first
    bool kept;
  } cases[] = {
      {"horizontal to the right", 40, 0, false},
      {"vertical upwards", 20, -60, false},
      {"horizontal to the left", 5, 0, true},
      {"an arc", 40, 60, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    chart->DeleteAllLines();
    const POINT a{SlotX(chart, 20), (area.top + area.bottom) / 2};
    const POINT b{SlotX(chart, c.toSlot), a.y + c.toRow};
    Place(7, {a, b});
    EXPECT_EQ(chart->DrawnLines.LineCount, c.kept ? 1u : 0u);
    EXPECT_EQ(SavedCount(), c.kept ? 1u : 0u);
    EXPECT_EQ(chart->DrawState, 0);
    EXPECT_EQ(CurrentLineTool, -1);
    EXPECT_FALSE(toolBox->Button(7)->Down());
    chart->RefreshChart();
    if (c.kept) {
      // Something of the object shows on the row of its first point or below it.
      int ink = 0;
      for (int x = std::min(a.x, b.x) - 40; x <= std::max(a.x, b.x) + 40; ++x) {
        for (int y = a.y - 2; y <= std::max(a.y, b.y) + 2; ++y) ink += Window(chart, x, y) == RGB(255, 255, 0);
      }
      EXPECT_GT(ink, 5);
    }
  }
  SavePng(chart, "techchart_arc_placed.png");
}

namespace {

// A placed object under the pointer shows its handles; a repaint the window asks for (the
// expose after a dialog closed over the chart) composes without them, and a later refresh keeps that
// picture until the pointer moves onto the object again.
TEST_F(LineMouseTest, ARepaintAfterADialogOverTheChartDrawsNoHandles) {
  TLine *line = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(line, nullptr);
  const POINT corner{line->anchors[1].x + 3, line->anchors[1].y + 3};
  const COLORREF plain = Window(chart, corner.x, corner.y);
  driver_.MouseMove(chart, Middle(line));
  ASSERT_EQ(line->hovered, 1);
  ASSERT_NE(Window(chart, corner.x, corner.y), plain) << "the handles are shown";

  // 画线属性 from the object's menu, then 取消: the dialog closes over the chart.
  bool shown = false;
  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    driver_.Click(dialog->XPButton3);
  });
  driver_.AnswerPopupMenu("画线属性(&P)");
  driver_.RightClick(chart, Middle(line));
  ASSERT_TRUE(shown);
  // What the window system asks for where the dialog was (an expose): the whole chart.
  RedrawWindow(chart->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  driver_.Pump();
  EXPECT_EQ(Window(chart, corner.x, corner.y), plain);
  chart->RefreshChart();
  EXPECT_EQ(Window(chart, corner.x, corner.y), plain);
  // The pointer moved onto the object again: its handles again.
  driver_.MouseMove(chart, POINT{SlotX(chart, 70), Top()});
  driver_.MouseMove(chart, Middle(line));
  EXPECT_NE(Window(chart, corner.x, corner.y), plain);
}

// The pointer on a placed object shows its handles, and resting there its tip. When the
// pointer goes on to another window, or a dialog comes up over the chart while the pointer
// rests on the object, both go: the chart shows what its full repaint shows.
TEST_F(LineMouseTest, TheHandlesAndTheTipGoWhenThePointerLeavesTheChartOrADialogComesUp) {
  TLine *line = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(line, nullptr);
  const POINT corner{line->anchors[1].x + 3, line->anchors[1].y + 3};
  const POINT away{SlotX(chart, 70), Top()};
  driver_.MouseMove(chart, away);
  const COLORREF plain = Window(chart, corner.x, corner.y);
  // Another window of the program, right of the chart.
  TForm *other = NewForm<TForm>(nullptr);
  RECT shown{};
  GetWindowRect(chart->Handle(), &shown);
  other->SetBounds(shown.right + 20, shown.top, 200, 120);
  other->Show();
  driver_.Pump();
  auto tipShown = [] {
    return TTechForm::SharedToolTip != nullptr && IsWindowVisible(TTechForm::SharedToolTip->m_hWnd);
  };
  auto expectGone = [&] {
    EXPECT_EQ(chart->TipX, -1);
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(line->hovered, 0);
    EXPECT_EQ(Window(chart, corner.x, corner.y), plain) << "handles drawn";
    chart->RefreshChart();
    EXPECT_EQ(Window(chart, corner.x, corner.y), plain) << "handles drawn";
  };

  struct Case {
    const char *name;
    bool rest;    // the pointer rests on the object until its tip shows
    bool dialog;  // 画线属性 from the object's menu, else the pointer moves on to `other`
  };
  for (const Case c : {Case{"moved on", false, false}, Case{"rested, moved on", true, false},
                       Case{"rested, dialog", true, true}}) {
    SCOPED_TRACE(c.name);
    const POINT on = Middle(line);
    driver_.MouseMove(chart, away);
    driver_.MouseMove(chart, on);
    ASSERT_EQ(line->hovered, 1);
    ASSERT_NE(Window(chart, corner.x, corner.y), plain) << "no handles";
    if (c.rest) {
      driver_.Advance(600);
      ASSERT_NE(chart->TipX, -1);
      ASSERT_TRUE(tipShown());
    }
    if (!c.dialog) {
      driver_.MouseMove(other, POINT{100, 60});
      expectGone();
      continue;
    }
    bool inDialog = false;
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
      ASSERT_NE(dialog, nullptr);
      inDialog = true;
      expectGone();
      driver_.Click(dialog->XPButton3);
    });
    driver_.AnswerPopupMenu("画线属性(&P)");
    driver_.RightClick(chart, on);
    EXPECT_TRUE(inDialog);
  }
  delete other;
}

// A price that is not a number is refused in 自画线属性: the message, the dialog open with
// the field's text selected for the next keys, and the object where it was.
TEST_F(LineMouseTest, APriceThatIsNotANumberIsRefusedAndThePointStays) {
  TLine *line = Segment(10, Top(), 40, Bottom());
  ASSERT_NE(line, nullptr);
  const LinePoint before[2] = {line->anchors[0], line->anchors[1]};
  struct Case {
    const char *name;
    bool second;  // the text typed into point ②'s price, else point ①'s
    const char *typed;
  } cases[] = {{"letters", false, "abc"}, {"empty", false, ""}, {"a number and letters", true, "12x"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    bool stillOpen = false, focused = false, selected = false;
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
      ASSERT_NE(dialog, nullptr);
      TEdit *edit = c.second ? dialog->Edit2 : dialog->Edit1;
      edit->SetText(c.typed);
      driver_.AnswerNextMessageBox(IDOK);
      driver_.Click(dialog->XPButton2);
      stillOpen = Screen->ActiveForm() == dialog;
      focused = dialog->ActiveControl() == edit;
      selected = edit->SelLength() == static_cast<int>(std::strlen(c.typed));
      if (stillOpen && focused) SavePng(dialog, "techchart_line_property_refused.png");
      driver_.Click(dialog->XPButton3);
    });
    driver_.AnswerPopupMenu("画线属性(&P)");
    driver_.RightClick(chart, Middle(line));
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, kLinePriceRefused);
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(selected);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(line->anchors[k].time, before[k].time);
      EXPECT_FLOAT_EQ(line->anchors[k].value, before[k].value);
    }
  }
  // A number is taken.
  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->SetText(" 55.5 ");
    driver_.Click(dialog->XPButton2);
  });
  driver_.AnswerPopupMenu("画线属性(&P)");
  driver_.RightClick(chart, Middle(line));
  EXPECT_FLOAT_EQ(line->anchors[0].value, 55.5f);
}

// 画线属性 is a modal dialog: the frame may reload the chart while it is open (its objects
// made anew from the file). 确定 then edits the same line, found again, or nothing when the
// line is gone; nothing freed is written.
TEST_F(LineMouseTest, ThePropertyDialogEditsItsLineFoundAgainAfterAReload) {
  struct Case {
    const char *what;
    bool lineGone;  // the line's record dropped from the file before the reload
  } cases[] = {{"reloaded", false}, {"gone", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    chart->DeleteAllLines();
    TLine *line = Segment(10, Top(), 40, Bottom());
    ASSERT_NE(line, nullptr);
    const POINT mid = Middle(line);
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
      ASSERT_NE(dialog, nullptr);
      if (c.lineGone) {
        char path[MAX_PATH];
        DrawnLineFilePath(path, sizeof path);
        ASSERT_TRUE(::RemoveDrawnLines(path, chart->LineKey()));
      }
      static_cast<IView *>(chart)->Reload();
      dialog->Edit1->SetText("55.5");
      driver_.Click(dialog->XPButton2);
    });
    driver_.AnswerPopupMenu("画线属性(&P)");
    driver_.RightClick(chart, mid);
    if (c.lineGone) {
      EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
      EXPECT_EQ(SavedCount(), 0u) << "the edit is dropped, not saved as a line";
      continue;
    }
    ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
    EXPECT_FLOAT_EQ(chart->DrawnLines.Lines[0]->anchors[0].value, 55.5f);
    chart->LoadDrawnLines();
    ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
    EXPECT_FLOAT_EQ(chart->DrawnLines.Lines[0]->anchors[0].value, 55.5f) << "saved";
  }
}

// The text tool's dialog is a modal wait too: after a reload of the chart meanwhile the text
// is placed where it was clicked; after the chart followed another contract meanwhile it is
// placed nowhere.
TEST_F(LineMouseTest, TheTextDialogPlacesItsTextOnlyWhereItWasClicked) {
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 300);
  InstallTextLineDialog();
  struct Case {
    const char *what;
    bool otherContract;
  } cases[] = {{"reloaded", false}, {"another contract", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    chart->Notify(1, kMain, 0, 0);
    chart->DeleteAllLines();
    const POINT at{SlotX(chart, 20), Top()};
    const uint32_t time = chart->chart.TimeAxis[Area(chart).first + 20];
    driver_.AnswerNextModal([&] {
      if (c.otherContract) {
        chart->Notify(1, kOther, 0, 0);  // a linked view moved to another contract
      } else {
        static_cast<IView *>(chart)->Reload();
      }
      driver_.Find<TEdit>("TextLineDlg.Edit1")->SetText("压力位");
      driver_.Click(driver_.Find<TButton>("TextLineDlg.Button1"));
    });
    Place(15, {at});
    EXPECT_EQ(CurrentLineTool, -1);
    EXPECT_EQ(chart->DrawState, 0);
    if (c.otherContract) {
      EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
      EXPECT_EQ(SavedCount(), 0u);
      chart->Notify(1, kMain, 0, 0);
      EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
      continue;
    }
    ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
    const TLine &text = *chart->DrawnLines.Lines[0];
    EXPECT_EQ(text.toolId, 15);
    EXPECT_STREQ(text.lineText, "压力位");
    EXPECT_EQ(text.anchors[0].time, time);
    EXPECT_EQ(SavedCount(), 1u);
    SavePng(chart, "techchart_text_after_reload.png");
  }
}

// The line menu and its question are modal loops: when the chart follows another contract
// meanwhile, 删除画线 deletes nothing of that contract, and 全部删除 deletes the lines of
// the contract it asked about.
TEST_F(LineMouseTest, TheLineMenuActsOnTheLinesItWasOpenedOn) {
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 300);
  auto recordsOf = [&](const STKPTR &stk) {
    const STKPTR shown = chart->attributes.stk;
    chart->Notify(1, stk, 0, 0);
    const uint32_t n = SavedCount();
    chart->Notify(1, shown, 0, 0);
    return n;
  };
  // Two lines of the other contract, then two of the main one.
  chart->Notify(1, kOther, 0, 0);
  ASSERT_NE(Segment(10, Top(), 40, Bottom()), nullptr);
  ASSERT_NE(Segment(50, Top(), 70, Bottom()), nullptr);
  chart->Notify(1, kMain, 0, 0);
  ASSERT_NE(Segment(10, Bottom(), 40, Top()), nullptr);
  TLine *second = Segment(50, Bottom(), 70, Top());
  ASSERT_NE(second, nullptr);
  const POINT onSecond = Middle(second);

  // 删除画线 on the main contract's second line, chosen after the chart moved on.
  platform::SetPopupMenuHandler([&](HMENU, UINT, int, int, HWND) -> UINT {
    chart->Notify(1, kOther, 0, 0);
    return chart->DelLine->Command();
  });
  driver_.RightClick(chart, onSecond);
  platform::SetPopupMenuHandler({});
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
  EXPECT_EQ(chart->DrawnLines.LineCount, 2u);
  EXPECT_EQ(recordsOf(kOther), 2u);
  EXPECT_EQ(recordsOf(kMain), 2u) << "the line it was opened on is not shown: nothing is deleted";

  // 全部删除 on the main contract, answered after the chart moved on.
  chart->Notify(1, kMain, 0, 0);
  driver_.AnswerPopupMenu("全部删除(&A)");
  driver_.AnswerNextMessageBox(IDYES, [&] { chart->Notify(1, kOther, 0, 0); });
  driver_.RightClick(chart, onSecond);
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
  EXPECT_EQ(chart->DrawnLines.LineCount, 2u);
  EXPECT_EQ(recordsOf(kOther), 2u);
  EXPECT_EQ(recordsOf(kMain), 0u);
}

}  // namespace
