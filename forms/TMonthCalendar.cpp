// TMonthCalendar.
#include "forms/TMonthCalendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ScrollBar.h"

namespace {

// These fixed bands take their pixels first and the six rows of days share what is left.
// CalcLayout works the geometry out anew from the client size at each call, and painting, DayRect
// and DateAtPos share it, so a click lands on the day drawn there. The month shown and the chosen
// date are separate state: paging moves the first alone, while SetDate brings both together.
constexpr int kTitleHeight = 22;
constexpr int kWeekdayHeight = 18;
constexpr int kTodayHeight = 18;

const char *const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};

// Compares whole day numbers, so a time of day or a rounding remainder in the floating-point value
// does not make one day look like two.
bool SameDay(TDateTime a, TDateTime b) { return std::lround(DateOf(a)) == std::lround(DateOf(b)); }

}  // namespace

TMonthCalendar::TMonthCalendar(TComponent *AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 225, 160);
  SetColor(clWindow);
  SetTabStop(true);
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
  // The :: is needed because the member Date() hides the global function that gives the current
  // day.
  date_ = ::Date();
  int y, m, d;
  DecodeDate(date_, y, m, d);
  month_ = EncodeDate(y, m, 1);
}

// The limits are cut to their date part as well, so a MaxDate of the 10th at 15:00 still admits
// the whole 10th.
TDateTime TMonthCalendar::Clamp(TDateTime value) const {
  value = DateOf(value);
  if (minDate_ != 0 && value < DateOf(minDate_)) value = DateOf(minDate_);
  if (maxDate_ != 0 && value > DateOf(maxDate_)) value = DateOf(maxDate_);
  return value;
}

// Raises no event; callers that act for the user call DateChosen themselves. There is no early
// return for an unchanged date, because the page may have been turned away and must come back to
// the date's month.
void TMonthCalendar::SetDate(TDateTime value) {
  value = Clamp(value);
  int y, m, d;
  DecodeDate(value, y, m, d);
  date_ = value;
  month_ = EncodeDate(y, m, 1);
  Invalidate();
}

void TMonthCalendar::SetMinDate(TDateTime value) {
  minDate_ = value;
  // Setting the date to itself runs it through Clamp, which pulls it inside the new limit, and
  // repaints.
  SetDate(date_);
}

void TMonthCalendar::SetMaxDate(TDateTime value) {
  maxDate_ = value;
  SetDate(date_);
}

void TMonthCalendar::SetShowToday(bool value) {
  if (showToday_ == value) return;
  showToday_ = value;
  Invalidate();
}

// With a client area of 225 by 160 and the today line shown, cellW is 225 / 7 = 32 and daysH is
// 160 - 22 - 18 - 18 - 2 = 100, so cellH is 16. The days then span y 42 to 138, and the pixels
// lost to rounding stay empty above the today line at 142.
TMonthCalendar::Layout TMonthCalendar::CalcLayout() {
  const RECT c = ClientRect();
  Layout l;
  const int footer = showToday_ ? kTodayHeight : 0;
  // At least one pixel, since DateAtPos divides by the cell size even when the control is tiny.
  l.cellW = std::max(1, static_cast<int>(c.right) / 7);
  const int daysH = std::max(6, static_cast<int>(c.bottom) - kTitleHeight - kWeekdayHeight - footer - 2);
  l.cellH = std::max(1, daysH / 6);
  const int x0 = (c.right - 7 * l.cellW) / 2;
  l.title = RECT{0, 0, c.right, kTitleHeight};
  l.weekdays = RECT{x0, kTitleHeight, x0 + 7 * l.cellW, kTitleHeight + kWeekdayHeight};
  l.days = RECT{x0, l.weekdays.bottom + 2, x0 + 7 * l.cellW, l.weekdays.bottom + 2 + 6 * l.cellH};
  l.today = showToday_ ? RECT{0, c.bottom - footer, c.right, c.bottom} : RECT{0, 0, 0, 0};
  return l;
}

TDateTime TMonthCalendar::FirstShown() {
  // The Sunday on or before the first of the month; a month that starts on a Sunday shows
  // the week before it.
  int back = DayOfWeek(month_) - 1;
  // September 2024 starts on a Sunday, so its page begins on 25 August; March 2024 starts on a
  // Friday, so back is 5 and its page begins on 25 February. At most 7 + 31 = 38 cells are needed,
  // so 42 hold any month.
  if (back == 0) back = 7;
  return month_ - back;
}

bool TMonthCalendar::DayRect(TDateTime date, RECT *rect) {
  const Layout l = CalcLayout();
  // The offset from the first cell gives the place: with March 2024 shown, the 10th is 14 days
  // after 25 February, hence column 0 of row 2. The rectangle is left untouched when the date is
  // off the page.
  const long index = std::lround(DateOf(date) - FirstShown());
  if (index < 0 || index >= 42) return false;
  const int col = static_cast<int>(index % 7), row = static_cast<int>(index / 7);
  *rect = RECT{l.days.left + col * l.cellW, l.days.top + row * l.cellH, l.days.left + (col + 1) * l.cellW,
               l.days.top + (row + 1) * l.cellH};
  return true;
}

TDateTime TMonthCalendar::DateAtPos(POINT p) {
  const Layout l = CalcLayout();
  if (!PtInRect(&l.days, p)) return 0;
  const int col = (p.x - l.days.left) / l.cellW, row = (p.y - l.days.top) / l.cellH;
  if (col < 0 || col > 6 || row < 0 || row > 5) return 0;
  return FirstShown() + row * 7 + col;
}

RECT TMonthCalendar::PrevButtonRect() { return RECT{4, 3, 24, kTitleHeight - 3}; }

RECT TMonthCalendar::NextButtonRect() {
  const RECT c = ClientRect();
  return RECT{c.right - 24, 3, c.right - 4, kTitleHeight - 3};
}

RECT TMonthCalendar::TodayRect() { return CalcLayout().today; }

// A handler of OnChange may destroy the control, so the click is raised only if it is still there.
void TMonthCalendar::DateChosen(bool changed) {
  TAliveGuard alive(this);
  if (changed) Fire(OnChange, this);
  if (alive.Alive()) Click();
}

void TMonthCalendar::Choose(TDateTime value) {
  value = Clamp(value);
  // Must be worked out before SetDate overwrites date_. A key that runs into a limit clamps back
  // to the same day and so raises nothing.
  const bool changed = !SameDay(value, date_);
  SetDate(value);
  if (changed) DateChosen(true);
}

void TMonthCalendar::Paint() {
  TCanvas *c = Canvas();
  c->Font()->Assign(Font());
  const RECT client = ClientRect();
  const Layout l = CalcLayout();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(client);
  // The title between the month buttons.
  c->Brush()->SetColor(clActiveCaption);
  c->FillRect(l.title);
  int y, m, d;
  DecodeDate(month_, y, m, d);
  char title[32];
  std::snprintf(title, sizeof(title), "%d年%d月", y, m);
  // Text is drawn with a clear brush so that it does not fill over the background; each fill or
  // frame below sets the brush solid and then restores this.
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clCaptionText);
  RECT tr = l.title;
  c->DrawText(title, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  platform::DrawScrollArrow(c->Handle(), PrevButtonRect(), false, false, true, false);
  platform::DrawScrollArrow(c->Handle(), NextButtonRect(), false, true, true, false);
  // Weekdays and the line under them.
  c->Font()->SetColor(clHighlight);
  for (int i = 0; i < 7; ++i) {
    RECT r{l.weekdays.left + i * l.cellW, l.weekdays.top, l.weekdays.left + (i + 1) * l.cellW, l.weekdays.bottom};
    c->DrawText(kWeekdays[i], r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  c->Pen()->SetColor(clBtnShadow);
  c->MoveTo(l.weekdays.left + 4, l.weekdays.bottom);
  c->LineTo(l.weekdays.right - 4, l.weekdays.bottom);
  // The days.
  const TDateTime first = FirstShown(), today = ::Date();
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  for (int i = 0; i < 42; ++i) {
    const TDateTime day = first + i;
    RECT r;
    DayRect(day, &r);
    int dy, dm, dd;
    DecodeDate(day, dy, dm, dd);
    // The month number alone is enough, as six weeks cannot reach the same month of another year.
    const bool inMonth = dm == m;
    const bool chosen = SameDay(day, date_);
    const bool outside = (minDate_ != 0 && day < DateOf(minDate_)) || (maxDate_ != 0 && day > DateOf(maxDate_));
    if (chosen) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(focused ? clHighlight : clBtnFace);
      RECT f{r.left + 1, r.top, r.right - 1, r.bottom};
      c->FillRect(f);
      c->Brush()->SetStyle(bsClear);
    }
    // The highlight text colour comes first, so a chosen day stays readable on its dark fill even
    // when it belongs to a neighbouring month.
    c->Font()->SetColor(chosen && focused ? clHighlightText : (!inMonth || outside) ? clGrayText : clWindowText);
    char text[8];
    std::snprintf(text, sizeof(text), "%d", dd);
    RECT tr2 = r;
    c->DrawText(text, tr2, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Drawn after the fill and the number, so the frame stays visible when today is also the
    // chosen day.
    if (SameDay(day, today)) {
      c->Brush()->SetStyle(bsSolid);
      c->Brush()->SetColor(clRed);
      RECT f{r.left + 1, r.top, r.right - 1, r.bottom};
      c->FrameRect(f);
      c->Brush()->SetStyle(bsClear);
    }
  }
  if (showToday_) {
    int ty, tm, td;
    DecodeDate(today, ty, tm, td);
    char line[48];
    std::snprintf(line, sizeof(line), "今天: %04d-%02d-%02d", ty, tm, td);
    c->Font()->SetColor(clWindowText);
    RECT r = l.today;
    r.left += 8;
    c->DrawText(line, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void TMonthCalendar::KeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  // The inherited handling goes first: it may destroy the control or set key to 0, and either ends
  // the matter here.
  TCustomControl::KeyDown(key, shift);
  if (!alive.Alive() || !key) return;
  int y, m, d;
  DecodeDate(date_, y, m, d);
  switch (key) {
    case VK_LEFT: Choose(date_ - 1); break;
    case VK_RIGHT: Choose(date_ + 1); break;
    case VK_UP: Choose(date_ - 7); break;
    case VK_DOWN: Choose(date_ + 7); break;
    case VK_PRIOR: Choose(IncMonth(date_, -1)); break;
    case VK_NEXT: Choose(IncMonth(date_, 1)); break;
    case VK_HOME: Choose(EncodeDate(y, m, 1)); break;
    case VK_END: Choose(EncodeDate(y, m, DaysInAMonth(y, m))); break;
    default: return;
  }
}

void TMonthCalendar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  // Forgets an earlier press, so a release can pair only with the press being handled now.
  pressed_ = 0;
  if (button == mbLeft) {
    if (TabStop() && CanFocus() && !(HandleAllocated() && GetFocus() == Handle())) {
      SetFocus();
      if (!alive.Alive()) return;
    }
    const POINT p{x, y};
    const RECT prev = PrevButtonRect(), next = NextButtonRect(), today = TodayRect();
    if (PtInRect(&prev, p)) {
      // Turns the page without touching date_, so no event is raised and the chosen day may go out
      // of view.
      month_ = IncMonth(month_, -1);
      Invalidate();
    } else if (PtInRect(&next, p)) {
      month_ = IncMonth(month_, 1);
      Invalidate();
    } else if (showToday_ && PtInRect(&today, p)) {
      // The flag covers the handlers run by DateChosen. It is cleared only while the control
      // lives, since a handler may have destroyed it.
      choosingWithMouse_ = true;
      const TDateTime t = Clamp(::Date());
      const bool changed = !SameDay(t, date_);
      SetDate(t);
      DateChosen(changed);
      if (!alive.Alive()) return;
      choosingWithMouse_ = false;
    } else {
      // A day is chosen on release, in MouseUp, unlike the today line, which acts on the press. A
      // press outside the days stores 0.
      pressed_ = DateAtPos(p);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TMonthCalendar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  if (button == mbLeft && pressed_ != 0) {
    const TDateTime day = DateAtPos(POINT{x, y});
    const TDateTime pressed = pressed_;
    // Cleared before any handler runs, so the press is used up even if one of them leads back
    // here.
    pressed_ = 0;
    // Releasing over another day, or outside the days, cancels the choice.
    if (day != 0 && SameDay(day, pressed)) {
      // The day already chosen is chosen again too (a drop-down closes on it).
      const bool changed = !SameDay(Clamp(day), date_);
      SetDate(day);
      choosingWithMouse_ = true;
      DateChosen(changed);
      if (!alive.Alive()) return;
      choosingWithMouse_ = false;
    }
  }
  TCustomControl::MouseUp(button, shift, x, y);
}

void TMonthCalendar::DoEnter() {
  // The chosen day's colours depend on the focus, so gaining or losing it needs a repaint.
  Invalidate();
  TCustomControl::DoEnter();
}

void TMonthCalendar::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

void TMonthCalendar::Dispatch(TMessage &m) {
  if (m.Msg == WM_GETDLGCODE) {
    // Asks the dialog navigation to leave the arrow keys to KeyDown instead of moving the focus
    // with them.
    m.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::Dispatch(m);
}
