// The technical chart's drawn lines under the mouse: placing an object with the tool
// pressed in the drawing-tool box, picking a placed object up and dropping it elsewhere,
// the delete tool, the hover marks and pointer shapes, and the line menu (DelPopMenu)
// with deleting one object, deleting all and the properties dialog.
//
// An object is placed by one press per anchor; a placed object is moved by a press on it
// (which picks it up), pointer moves, and a second press (which drops it). While an
// object is placed or moved the pointer is kept where the object stays inside its area.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "techchart/ChartPaint.h"
#include "techchart/LineDialogs.h"
#include "techchart/LineToolBox.h"
#include "techchart/TTechForm.h"

namespace {

constexpr int kTextTool = 15;
constexpr int kDeleteLineTool = 18;
constexpr int kDeleteAllTool = 19;
constexpr int kSpiralCalendarTool = 28;
// How far the pointer may go between press and release for the two to count as a click.
constexpr int kDragSlack = 4;

// The tool pressed in the drawing-tool box; -1 when there is no box or no tool.
int PressedTool() { return TheLineToolBox() != nullptr ? CurrentLineTool : -1; }

// Puts the pressed button of the box up; the program has no tool afterwards.
void ReleaseTool() {
  if (TLineToolBox *box = TheLineToolBox()) box->ReleaseButton();
  CurrentLineTool = -1;
}

// Tools whose anchors may be placed beyond the last visible slot (they reach to the right).
bool PlacesBeyondSlots(int tool) { return tool == 1 || tool == 2 || tool == 3 || tool == 9 || tool == 12; }

// Tools moved by their first anchor (the others keep both anchors inside).
bool MovedByFirstAnchor(int tool) { return tool == 10 || tool == 15 || tool == 16 || tool == 17 || (tool >= 20 && tool <= 27); }

// Regression bands and channels are drawn on candles, bars or towers only.
bool RegressionFormula(const char *name, size_t size) {
  const size_t n = strnlen(name, size);
  for (const char *allowed : {"K", "BAR", "TWR"}) {
    if (n == std::strlen(allowed) && strncasecmp(name, allowed, n) == 0) return true;
  }
  return false;
}

}  // namespace

// The tool the next press places: the pressed one when it draws an object (not a command
// of the box), else -1.
static int PlacingTool(int pressed) {
  return pressed != -1 && pressed != kDeleteLineTool && pressed != kDeleteAllTool && pressed != kSpiralCalendarTool
             ? pressed
             : -1;
}

bool TTechForm::PlacingDrawingTool() const { return PlacingTool(PressedTool()) != -1 || DrawState == 1; }

bool TTechForm::LineMouseDown(int x, int y, int pane) {
  const int pressed = PressedTool();
  DrawTool = PlacingTool(pressed);
  DrawnLineList &list = DrawnLines;

  if (DrawTool == -1) {
    if (list.LineCount == 0) return false;
    if (DrawState == 0) {
      int32_t part = -1;
      const int hit = list.HitTest(POINT{x, y}, &part);
      if (hit < 0) return false;
      list.EditLine = static_cast<uint32_t>(hit);
      if (pressed == kDeleteLineTool) {
        // Deleting is one-shot: the tool goes up with the object.
        list.RemoveAt(static_cast<uint32_t>(hit));
        SaveDrawnLines();
        ReleaseTool();
        RefreshChart();
        chart.CursorIndex = 0;
        return true;
      }
      if (Panel2->Visible()) {
        SwitchCrossHairOff();
        Panel2->SetVisible(false);
      }
      chart.CursorIndex = part == 256 ? 3 : 6;
      TLine *line = list.Lines[hit];
      line->activePoint = static_cast<uint32_t>(part);
      ChartDc window(*this, nullptr);
      line->OnClick(x, y, window.get());
      DrawState = 2;
      return true;
    }
    if (DrawState == 2 && list.EditLine < list.LineCount) {
      // The press that drops the object being moved.
      TLine *line = list.Lines[list.EditLine];
      {
        ChartDc window(*this, nullptr);
        line->OnClick(x, y, window.get());
      }
      if (line->state == 1) {
        SaveDrawnLines();
        list.EditLine = list.LineCount;
        DrawState = 0;
      }
      chart.CursorIndex = 2;
      RefreshChart();
      return true;
    }
    return false;
  }

  // A full list takes no new object; one already being placed may still be completed.
  // An object begun with another tool is given up: the press starts the tool now pressed.
  if (list.EditLine > list.LineCount) list.EditLine = list.LineCount;
  if (list.EditLine < list.LineCount && list.Lines[list.EditLine]->state == 0 &&
      list.Lines[list.EditLine]->toolId != DrawTool) {
    list.RemoveAt(list.EditLine);
    DrawState = 0;
  }
  const bool placing = list.EditLine < list.LineCount;
  if (!placing && list.LineCount >= static_cast<uint32_t>(kMaxDrawnLines)) return false;

  if (DrawTool == 13 || DrawTool == 14) {
    const char *refusal = nullptr;
    if (pane != 0) {
      refusal = "线性回归带和回归通道只能在主图上绘制。  ";
    } else if (chart.Overlays != nullptr || !RegressionFormula(attributes.paneNames[0], sizeof attributes.paneNames[0])) {
      refusal = "线性回归带和回归通道只能在非商品叠加状态下的 K 线、BAR 线和宝塔线上绘制。  ";
    }
    if (refusal != nullptr) {
      MessageBox(HandleAllocated() ? Handle() : nullptr, refusal, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      return true;
    }
  }

  bool created = false;
  if (!placing) {
    TLine *made = CreateDrawingTool(DrawTool);
    created = made != nullptr && list.Add(made);
  }
  if (list.EditLine >= list.LineCount) return true;
  TLine *line = list.Lines[list.EditLine];
  PlaceLine(line, static_cast<uint32_t>(pane));

  LinePoint probe{x, y, 0, 0.0f, 0};
  if (line->ClampToArea(&probe, false) && !PlacesBeyondSlots(line->toolId)) {
    // The press is ignored; an object this press made has no anchor and goes again.
    if (created) list.RemoveAt(list.EditLine);
    return true;
  }
  if (line->toolId == kTextTool && line->state == 0) return PlaceTextLine(x, y, pane);

  bool accepted = true;
  {
    ChartDc window(*this, nullptr);
    accepted = line->OnClick(x, y, window.get());
  }
  // An object whose anchors leave nothing to draw is refused as a cancelled text is.
  if (!accepted || (line->state == 1 && line->DrawsNothing())) {
    // The text dialog was cancelled, or nothing would be seen: no object.
    list.RemoveAt(list.EditLine);
    DrawState = 0;
    chart.CursorIndex = 0;
    ReleaseTool();
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
    return true;
  }
  DrawState = 1;
  LinePress = POINT{x, y};
  if (line->state == 1) {
    ReleaseTool();
    chart.CursorIndex = 0;
    SaveDrawnLines();
    list.EditLine = list.LineCount;
    DrawState = 0;
  } else {
    chart.CursorIndex = 1;
  }
  return true;
}

bool TTechForm::PlaceTextLine(int x, int y, int pane) {
  DrawnLineList &list = DrawnLines;
  // The press places the text object's anchor and asks for its text. The dialog is a
  // modal wait during which the chart may load its objects anew (the frame reloads it,
  // another chart of its instrument saves): the object waits outside the list, owned here,
  // and joins the list only where it was placed (the same instrument and period, its pane
  // showing the formula it was placed on); otherwise it is dropped.
  std::unique_ptr<TLine> text(list.Take(list.EditLine));
  if (!text) return true;
  const LineFileKey key = LinesKey;
  const uint32_t panes = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  auto formulaOf = [this, panes](int p) -> std::string {
    return p >= 0 && static_cast<uint32_t>(p) < panes && chart.PaneFormulas[p] != nullptr ? chart.PaneFormulas[p]->name
                                                                                          : std::string();
  };
  const std::string formula = formulaOf(pane);
  const uint32_t loads = LineLoads;
  bool accepted = true;
  {
    // Finishing it after the dialog reads only its anchor and its area, none of the
    // chart's series its context points at; it gets a context anew before it is shown.
    ChartDc window(*this, nullptr);
    accepted = text->OnClick(x, y, window.get());
  }
  if (accepted && text->state == 0) {
    // No anchor was placed (the chart has no bars) and nothing was asked: the object waits
    // for the next press, as any tool's does.
    list.Add(text.release());
    list.EditLine = list.LineCount - 1;
    DrawState = 1;
    LinePress = POINT{x, y};
    chart.CursorIndex = 1;
    return true;
  }
  const bool samePlace = LinesLoaded && SameLineFileKey(LinesKey, key, true) && formulaOf(pane) == formula &&
                         list.LineCount < static_cast<uint32_t>(kMaxDrawnLines);
  DrawState = 0;
  chart.CursorIndex = 0;
  ReleaseTool();
  if (!accepted || text->DrawsNothing() || !samePlace) {
    // Cancelled, or its place is gone: no object (a text drawn on the window goes too).
    if (accepted) {
      RefreshChart();
    } else if (HandleAllocated()) {
      InvalidateRect(Handle(), nullptr, FALSE);
    }
    return true;
  }
  LinePress = POINT{x, y};
  PlaceLine(text.get(), static_cast<uint32_t>(pane));
  list.Add(text.release());
  LineCount = list.LineCount;
  SaveDrawnLines();
  list.EditLine = list.LineCount;
  if (LineLoads != loads) RefreshChart();
  return true;
}

bool TTechForm::LineMouseUp(int x, int y) {
  DrawnLineList &list = DrawnLines;
  if (DrawState != 1 || list.EditLine >= list.LineCount) return false;
  TLine *line = list.Lines[list.EditLine];
  if (line == nullptr || line->state != 0) return false;
  // Released where it was pressed: a click, the next press places the next anchor.
  if (std::abs(x - LinePress.x) <= kDragSlack && std::abs(y - LinePress.y) <= kDragSlack) return false;
  // Released after a drag: the release places the next anchor, inside the object's area.
  const RECT &area = line->context.area;
  if (area.right > area.left && area.bottom > area.top) {
    x = std::clamp<int>(x, area.left, area.right - 1);
    y = std::clamp<int>(y, area.top, area.bottom - 1);
  }
  return LineMouseDown(x, y, static_cast<int>(line->context.pane));
}

void TTechForm::LineMouseMove(int x, int y) {
  DrawnLineList &list = DrawnLines;
  if (list.EditLine >= list.LineCount || list.Lines[list.EditLine] == nullptr) return;
  TLine *line = list.Lines[list.EditLine];
  const int tool = line->toolId;

  // Where the pointer may go: the object's area, narrowed while the whole object moves so
  // that no anchor leaves it. Texts and arrows move whole when taken at their anchor.
  RECT r = line->context.area;
  const bool whole = DrawState == 2 && (line->dragMode == 2 || (line->dragMode == 1 && MovesWhole(tool)));
  if (whole && line->anchorCount > 0) {
    const LinePoint &a = line->anchors[0];
    if (MovedByFirstAnchor(tool)) {
      r.left += line->lastX - a.x;
      if (a.y < line->lastY) {
        r.top += line->lastY - a.y;
      } else {
        r.bottom -= a.y - line->lastY;
      }
    } else {
      const LinePoint &b = line->anchors[line->anchorCount > 1 ? 1 : 0];
      const int minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
      const int minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
      if (line->lastX < maxX) r.right -= maxX - line->lastX;
      if (minX < line->lastX) r.left += line->lastX - minX;
      if (line->lastY < maxY) r.bottom -= maxY - line->lastY;
      if (minY < line->lastY) r.top += line->lastY - minY;
    }
  }
  ClipCursorToRect(&r);
  const POINT p = ClampToClip(POINT{x, y});

  if (tool == 5 || tool == 6 || tool == 29 || tool == 10) {
    // Redrawn through the back buffer, not by exclusive-or.
    if (line->state == 0) {
      ChartDc window(*this, nullptr);
      line->OnMouseMove(p.x, p.y, window.get());
    } else {
      if (line->dragMode == 2) {
        line->MoveBy(p.x, p.y);
      } else if (line->dragMode == 1 && line->activePoint < line->anchorCount) {
        LinePoint &moved = line->anchors[line->activePoint];
        moved.mark = 2;
        moved.x = p.x;
        moved.y = p.y;
      }
      if (tool != 10) line->ComputeWorkPoints();
      RefreshChart();
    }
  } else if (MovesWhole(tool)) {
    line->MoveBy(p.x, p.y);
    RefreshChart();
  } else {
    ChartDc window(*this, nullptr);
    line->OnMouseMove(p.x, p.y, window.get());
  }
  ClipCursorToRect(nullptr);
}

void TTechForm::MarkLineHover(TLine *line, bool hovered) {
  if (line->state != 1 || ComposedBuffer.bitmap == nullptr) {
    line->hovered = hovered ? 1 : 0;
    RefreshChart();
    return;
  }
  // A placed object's hover mark is its handles, drawn by exclusive-or: the object drawn
  // once as it is shown and once as it is to be shown changes only the handles, on the
  // window and in the last composition alike. The picture is the one a full refresh
  // gives, without recomposing every object on each pointer move.
  ChartDc window(*this, nullptr);
  for (HDC dc : {window.get(), ComposedBuffer.dc}) {
    if (dc == nullptr) continue;
    line->Draw(dc, line->hovered != 0);
    line->Draw(dc, hovered);
  }
  line->hovered = hovered ? 1 : 0;
}

void TTechForm::ClearLineHover() {
  for (uint32_t i = 0; i < DrawnLines.LineCount; ++i) {
    TLine *line = DrawnLines.Lines[i];
    if (line->hovered) MarkLineHover(line, false);
  }
}

void TTechForm::LineHoverCursor(int x, int y) {
  const int pressed = PressedTool();
  if (pressed != -1 && pressed != kDeleteLineTool) {
    chart.CursorIndex = 1;
    return;
  }
  const bool deleting = pressed == kDeleteLineTool;
  for (uint32_t i = 0; i < DrawnLines.LineCount; ++i) {
    TLine *line = DrawnLines.Lines[i];
    const int32_t part = line->HitTest(POINT{x, y});
    if (part == -1) {
      if (line->hovered) MarkLineHover(line, false);
      continue;
    }
    if (!line->hovered) MarkLineHover(line, true);
    chart.CursorIndex = deleting ? 5 : (part == 256 ? 2 : 6);
    return;
  }
}

// ---------------------------------------------------------------------------------------
// The line menu.

void TTechForm::FormContextPopup(TObject *, POINT MousePos, bool &Handled) {
  Handled = true;
  POINT client = MousePos, screen{0, 0};
  if (client.x == -1 && client.y == -1) {
    GetCursorPos(&screen);
    client = ScreenToClient(screen);
  } else {
    screen = ClientToScreen(client);
  }
  // The chart's menus take the pointer from the chart while they are up, as a modal
  // dialog does: the chart hears its leave, so that a line's tip and handles and the
  // cross-hair go rather than stay beside the menu.
  platform::DeliverPointerLeft();
  int32_t part = -1;
  const int hit = DrawnLines.HitTest(client, &part);
  if (hit >= 0) {
    DelLine->SetTag(hit);
    // The menu is a modal loop: the chart may load its objects anew before an item is
    // chosen, so the items find their object again by what it is, not by its index.
    MenuLineRecord = LineIdentity(*DrawnLines.Lines[hit]);
    MenuLineHeld = true;
    DelPopMenu->Popup(screen.x, screen.y);
    MenuLineHeld = false;
    return;
  }
  ShowContextMenu(screen.x, screen.y);
}

void TTechForm::DelLineClick(TObject *) {
  const int index = MenuLineIndex();
  if (index < 0) return;
  DrawnLines.RemoveAt(static_cast<uint32_t>(index));
  // An object whose placing this ends was never complete: it goes too, not into the file.
  for (uint32_t i = DrawnLines.LineCount; i-- > 0;) {
    if (DrawnLines.Lines[i]->state == 0) DrawnLines.RemoveAt(i);
  }
  DrawState = 0;
  SaveDrawnLines();
  RefreshChart();
  chart.CursorIndex = 0;
}

void TTechForm::A1Click(TObject *) {
  // The question names the instrument and period shown now: that is what 是 deletes, even
  // when the chart shows another one once the box is answered.
  const LineFileKey asked = LinesKey;
  if (MessageBox(HandleAllocated() ? Handle() : nullptr, "删除该品种当前周期上的所有自画线吗？  ", "确认",
                 MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
    return;
  }
  DeleteLinesOf(asked);
  DrawState = 0;
  chart.CursorIndex = 0;
}

void TTechForm::N35Click(TObject *) {
  const int index = MenuLineIndex();
  if (index < 0 || chart.TimeAxisCount == 0) return;
  // The dialog copies the object's points and colour; during its loop the chart may load
  // its objects anew, so the edit goes to the object found again by what it was, and is
  // dropped when that is gone.
  const DrawnLineRecord identity = LineIdentity(*DrawnLines.Lines[index]);
  TLinePropertyDlg *dialog = NewForm<TLinePropertyDlg>(this, *DrawnLines.Lines[index]);
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = dialog->ShowModal() == mrOk;
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  const int found = ok && chart.TimeAxisCount != 0 ? FindLine(identity, index) : -1;
  if (found >= 0) {
    TLine *line = DrawnLines.Lines[found];
    PlaceLine(line, line->context.pane);
    line->lineColor = dialog->colour;
    // The points land on the first bar at or after their time (the last bar beyond it).
    const uint32_t points = std::min<uint32_t>({dialog->pointCount, line->anchorCount, 2u});
    for (uint32_t k = 0; k < points; ++k) {
      PACKTIME t = dialog->points[k].time;
      if (chart.DayOrLonger()) t = PackTimeDate(t);
      uint32_t at = LowerBoundTime(chart.TimeAxis, chart.TimeAxisCount, t);
      if (at >= chart.TimeAxisCount) at = chart.TimeAxisCount - 1;
      LinePoint &anchor = line->anchors[k];
      anchor.time = chart.TimeAxis[at];
      anchor.value = dialog->points[k].value;
      TimeValueToPoint(&anchor, line->context);
    }
    SaveDrawnLines();
    RefreshChart();
    chart.CursorIndex = 0;
  }
  delete dialog;
}
