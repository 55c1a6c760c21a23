// TDateTimePicker and its drop-down calendar.
#include "forms/TDateTimePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/ScrollBar.h"

namespace {

// A control shows a date or time as a row of text parts, three of them editable fields, and field_
// numbers the one the keys work on. Parts() builds the row anew from dateTime_; display, hit
// testing and painting read it, so they agree on the fields. Program changes go through
// SetDateTime(), which raises no OnChange, while keys, mouse and calendar end in UserSet(), which
// does when the value differs. The drop-down calendar is made at the first drop and used again;
// its day comes back through CloseUp(true). Event handlers may free the picker, hence the
// TAliveGuard checks after calls that raise events.
constexpr int kButtonWidth = 17;
constexpr int kTextLeft = 2;

// The width is a minimum: Digits(7, 2) gives "07", while Digits(12, 1) still gives "12".
std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%0*d", width, value);
  return buf;
}

}  // namespace

// The calendar that drops below a picker: a popup window that does not take the
// activation, holds the mouse while it is open (a press outside closes it) and hands the
// day chosen to its picker.
class TDropCalendar : public TMonthCalendar {
 public:
  explicit TDropCalendar(TDateTimePicker *picker) : TMonthCalendar(picker), picker_(picker) {
    SetVisible(false);
    SetTabStop(false);
  }

  // Capture is taken last, once the window is shown. From then on presses elsewhere in the program
  // reach MouseDown() here, which is how the calendar learns that it must close.
  void Open(const RECT &screen) {
    SetBounds(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
    Handle();
    TControl::SetVisible(true);
    SetWindowPos(Handle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetCapture(Handle());
  }

  void Close() {
    // Another window may have taken the mouse in the meantime, so capture is given back only if it
    // is still held here.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    // DroppedDown() reads this flag, so once it is cleared a further CloseUp() returns at once.
    TControl::SetVisible(false);
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  }

  bool Open() const { return Visible(); }
  void Key(WORD &key, TShiftState shift) { KeyDown(key, shift); }

 protected:
  void CreateParams(TCreateParams &p) override {
    TMonthCalendar::CreateParams(p);
    // The style is replaced, not extended, so nothing of a child window remains. A popup without a
    // parent is placed in screen coordinates, which is what DropDown() passes, and is not clipped
    // to the form.
    p.Style = WS_POPUP | WS_BORDER;
    p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    p.WndParent = nullptr;
  }

  // A day clicked closes the calendar with it; the keys only move the day (Enter, given
  // to the picker, takes it).
  void DateChosen(bool changed) override {
    // The base call comes first and may run handlers that free the calendar, so the guard is asked
    // before any member is read.
    TAliveGuard alive(this);
    TMonthCalendar::DateChosen(changed);
    if (alive.Alive() && ChoosingWithMouse() && Open()) picker_->CloseUp(true);
  }

  // While the calendar holds the mouse the keys come here: Enter takes the day, Esc,
  // Alt+Up and F4 close, the others move the day.
  void KeyDown(WORD &key, TShiftState shift) override {
    switch (key) {
      case VK_RETURN:
        // The key is cleared before CloseUp(), whose events may free the picker and this calendar
        // with it. Nothing here touches a member afterwards.
        key = 0;
        picker_->CloseUp(true);
        return;
      case VK_ESCAPE:
      case VK_F4:
        key = 0;
        picker_->CloseUp(false);
        return;
      case VK_UP:
        if (shift & ssAlt) {
          key = 0;
          picker_->CloseUp(false);
          return;
        }
        break;
      default:
        break;
    }
    TMonthCalendar::KeyDown(key, shift);
  }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    const RECT c = ClientRect();
    // With the mouse captured, a press elsewhere arrives with coordinates outside the client area.
    // In a client area 200 wide, x = -1 and x = 200 both close the calendar and x = 199 does not.
    // A press on the picker's own button also lands here, so it closes the calendar and does not
    // open it again.
    if (x < 0 || y < 0 || x >= c.right || y >= c.bottom) {
      picker_->CloseUp(false);
      return;
    }
    TMonthCalendar::MouseDown(button, shift, x, y);
  }

  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    TAliveGuard alive(this);
    TMonthCalendar::MouseUp(button, shift, x, y);
    // The press took and gave back the mouse; while open the calendar keeps it.
    if (alive.Alive() && Open() && HandleAllocated() && GetCapture() != Handle()) SetCapture(Handle());
  }

  void Dispatch(TMessage &m) override {
    if (m.Msg == WM_MOUSEACTIVATE) {
      // A click must not activate the popup: the picker would lose the focus, and its DoExit()
      // would close the calendar before a day could be chosen.
      m.Result = MA_NOACTIVATE;
      return;
    }
    TMonthCalendar::Dispatch(m);
  }

 private:
  TDateTimePicker *picker_;
};

TDateTimePicker::TDateTimePicker(TComponent *AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 186, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks | csClickEvents);
  // Times count in days, with the time of day as the fraction, so multiplying by 86400 gives
  // seconds.
  dateTime_ = ::Now();
  // Whole seconds, as the fields show.
  dateTime_ = std::floor(dateTime_ * 86400.0 + 0.5) / 86400.0;
}

TDateTimePicker::~TDateTimePicker() {
  BeginDestroy();
  calendar_ = nullptr;  // owned: freed as a component
}

void TDateTimePicker::CreateParams(TCreateParams &p) {
  TCustomControl::CreateParams(p);
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

TMonthCalendar *TDateTimePicker::DropDownCalendar() const { return calendar_; }

bool TDateTimePicker::DroppedDown() const { return calendar_ && calendar_->Open(); }

// ---- Values ----

TDateTime TDateTimePicker::Bound(TDateTime value) const {
  // Bounds compare whole days and 0 means no bound. The time of day survives: with a minimum of
  // day 100, 98.25 becomes 100.25. The maximum is applied last, so it wins if the two conflict.
  if (minDate_ != 0 && DateOf(value) < DateOf(minDate_)) value = DateOf(minDate_) + TimeOf(value);
  if (maxDate_ != 0 && DateOf(value) > DateOf(maxDate_)) value = DateOf(maxDate_) + TimeOf(value);
  return value;
}

void TDateTimePicker::SetDateTime(TDateTime value) {
  dateTime_ = Bound(value);
  // Digits typed so far belong to the old value and must not join the next ones.
  typed_.clear();
  Invalidate();
}

void TDateTimePicker::SetDate(TDateTime value) { SetDateTime(DateOf(value) + TimeOf(dateTime_)); }
void TDateTimePicker::SetTime(TDateTime value) { SetDateTime(DateOf(dateTime_) + TimeOf(value)); }

void TDateTimePicker::SetMinDate(TDateTime value) {
  minDate_ = value;
  // Setting the current value again pulls it inside the new bound, without OnChange.
  SetDateTime(dateTime_);
}

void TDateTimePicker::SetMaxDate(TDateTime value) {
  maxDate_ = value;
  SetDateTime(dateTime_);
}

void TDateTimePicker::SetKind(TDateTimeKind value) {
  if (kind_ == value) return;
  // An open calendar is closed while the old kind still holds; its day is dropped and OnCloseUp is
  // raised.
  CloseUp(false);
  kind_ = value;
  field_ = 0;
  typed_.clear();
  Invalidate();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
  if (dateFormat_ == value) return;
  // field_ can stay, because both date formats list year, month and day in the same order.
  dateFormat_ = value;
  Invalidate();
}

void TDateTimePicker::SetDateMode(TDTDateMode value) {
  if (dateMode_ == value) return;
  CloseUp(false);
  dateMode_ = value;
  Invalidate();
}

void TDateTimePicker::Change() { Fire(OnChange, this); }

void TDateTimePicker::UserSet(TDateTime value) {
  value = Bound(value);
  // Values are compared as whole seconds, since encoding a date and time again can differ in the
  // last bits of the fraction. Without this, setting a field to its present value could raise
  // OnChange.
  if (std::llround(value * 86400.0) == std::llround(dateTime_ * 86400.0)) return;
  dateTime_ = value;
  Invalidate();
  Change();
}

// ---- Fields ----

std::vector<TDateTimePicker::Part> TDateTimePicker::Parts() const {
  int y, m, d, h, mi, s, ms;
  DecodeDate(dateTime_, y, m, d);
  DecodeTime(dateTime_, h, mi, s, ms);
  if (kind_ == dtkTime)
    return {{Digits(h, 2), kHour}, {":", kText}, {Digits(mi, 2), kMinute}, {":", kText}, {Digits(s, 2), kSecond}};
  // The long form leaves month and day unpadded: 5 March 2024 reads 2024年3月5日 here and 2024-03-05
  // in the short form.
  if (dateFormat_ == dfLong)
    return {{Digits(y, 4), kYear}, {"年", kText}, {Digits(m, 1), kMonth}, {"月", kText}, {Digits(d, 1), kDay}, {"日", kText}};
  return {{Digits(y, 4), kYear}, {"-", kText}, {Digits(m, 2), kMonth}, {"-", kText}, {Digits(d, 2), kDay}};
}

int TDateTimePicker::FieldCount() const { return 3; }

std::string TDateTimePicker::DisplayText() const {
  std::string out;
  for (const Part &p : Parts()) out += p.text;
  return out;
}

TDateTimePicker::FieldKind TDateTimePicker::CurrentKind() const {
  int n = 0;
  for (const Part &p : Parts()) {
    if (p.kind == kText) continue;
    // Separators are not counted, so in 2024-03-05 a field_ of 1 skips the hyphen and finds the
    // month.
    if (n++ == field_) return p.kind;
  }
  return kText;
}

std::vector<RECT> TDateTimePicker::FieldRects() {
  std::vector<RECT> out;
  const RECT client = ClientRect();
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  int x = kTextLeft;
  for (const Part &p : Parts()) {
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, p.text.c_str(), static_cast<int>(p.text.size()), &sz);
    // Separators add width but no rectangle, so an index in the result is a field number.
    // MouseDown() relies on that, and on x starting at kTextLeft as it does in Paint().
    if (p.kind != kText) out.push_back(RECT{x, 1, x + sz.cx, client.bottom - 1});
    x += sz.cx;
  }
  // The old font goes back first, because a font still selected into a device context cannot be
  // deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

bool TDateTimePicker::SetField(FieldKind kind, int value) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(dateTime_, y, m, d);
  DecodeTime(dateTime_, h, mi, s, ms);
  switch (kind) {
    case kYear: y = value; break;
    case kMonth: m = value; break;
    case kDay: d = value; break;
    case kHour: h = value; break;
    case kMinute: mi = value; break;
    case kSecond: s = value; break;
    default: return false;
  }
  // The day is cut to the length of the new month, otherwise the date could not be encoded: 31
  // January set to month 4 becomes 30 April.
  d = std::min(d, DaysInAMonth(y, m));
  TDateTime date, time;
  if (!TryEncodeDate(y, m, d, date) || !TryEncodeTime(h, mi, s, 0, time)) return false;
  const TDateTime before = dateTime_;
  UserSet(date + time);
  return dateTime_ != before;
}

void TDateTimePicker::StepField(int delta) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(dateTime_, y, m, d);
  DecodeTime(dateTime_, h, mi, s, ms);
  // Each field wraps around within its range.
  auto wrap = [](int v, int lo, int hi) { return lo + (((v - lo) % (hi - lo + 1)) + (hi - lo + 1)) % (hi - lo + 1); };
  typed_.clear();
  switch (CurrentKind()) {
    // The year stops at its limits, while the other fields wrap.
    case kYear: SetField(kYear, std::clamp(y + delta, 1601, 9999)); break;
    // Wrapping carries nothing over. December plus 1 gives 13, and 1 + (12 % 12 + 12) % 12 = 1,
    // January of the same year. January minus 1 gives 0, and 1 + (-1 % 12 + 12) % 12 = 12.
    case kMonth: SetField(kMonth, wrap(m + delta, 1, 12)); break;
    case kDay: SetField(kDay, wrap(d + delta, 1, DaysInAMonth(y, m))); break;
    case kHour: SetField(kHour, wrap(h + delta, 0, 23)); break;
    case kMinute: SetField(kMinute, wrap(mi + delta, 0, 59)); break;
    case kSecond: SetField(kSecond, wrap(s + delta, 0, 59)); break;
    default: break;
  }
}

// ---- Drop-down ----

RECT TDateTimePicker::ButtonRect() {
  const RECT c = ClientRect();
  return RECT{std::max(0, static_cast<int>(c.right) - kButtonWidth), 0, c.right, c.bottom};
}

void TDateTimePicker::DropDown() {
  if (!HasDropButton() || DroppedDown() || !HandleAllocated()) return;
  TAliveGuard alive(this);
  // The event runs before the calendar is filled, so a date or bound set by the handler is already
  // in what drops down.
  Fire(OnDropDown, this);
  if (!alive.Alive()) return;
  if (!calendar_) calendar_ = new TDropCalendar(this);
  // The picker's setters do not update the calendar, so font, bounds and date are copied at each
  // opening.
  calendar_->Font()->Assign(Font());
  calendar_->SetMinDate(minDate_);
  calendar_->SetMaxDate(maxDate_);
  calendar_->SetDate(Date());
  RECT win;
  GetWindowRect(Handle(), &win);
  calendar_->Open(RECT{win.left, win.bottom, win.left + 225, win.bottom + 160});
  Invalidate();
}

void TDateTimePicker::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  TAliveGuard alive(this);
  // The calendar is hidden before the value is stored, so an OnChange handler sees DroppedDown()
  // false. The day is then read from the hidden calendar and joined to the picker's time of day.
  // OnCloseUp follows OnChange.
  calendar_->Close();
  Invalidate();
  if (accept) {
    UserSet(DateOf(calendar_->Date()) + TimeOf(dateTime_));
    if (!alive.Alive()) return;
  }
  Fire(OnCloseUp, this);
}

// ---- Keys and mouse ----

void TDateTimePicker::KeyDown(WORD &key, TShiftState shift) {
  TAliveGuard alive(this);
  TCustomControl::KeyDown(key, shift);
  // A handler that sets the key to 0 has taken it.
  if (!alive.Alive() || !key) return;
  if (DroppedDown()) {
    // The calendar normally holds the mouse and so gets the keys itself.
    calendar_->Key(key, shift);
    key = 0;
    return;
  }
  switch (key) {
    case VK_LEFT:
      typed_.clear();
      // Adding FieldCount() - 1 steps back without going negative: from field 0, (0 + 2) % 3 gives
      // 2, the last field.
      field_ = (field_ + FieldCount() - 1) % FieldCount();
      break;
    case VK_RIGHT:
      typed_.clear();
      field_ = (field_ + 1) % FieldCount();
      break;
    case VK_UP:
      StepField(1);
      break;
    case VK_DOWN:
      if ((shift & ssAlt) && HasDropButton()) {
        DropDown();
        break;
      }
      StepField(-1);
      break;
    case VK_F4:
      if (HasDropButton()) DropDown();
      break;
    case VK_HOME:
      typed_.clear();
      field_ = 0;
      break;
    case VK_END:
      typed_.clear();
      field_ = FieldCount() - 1;
      break;
    default:
      // Keys not handled here leave without being cleared, so the caller still sees them.
      return;
  }
  if (alive.Alive()) {
    Invalidate();
    key = 0;
  }
}

void TDateTimePicker::KeyPress(char &key) {
  TAliveGuard alive(this);
  TCustomControl::KeyPress(key);
  if (!alive.Alive() || !key || DroppedDown()) return;
  // A separator ends the field early and stops at the last one. A year of fewer than four digits
  // has not been stored yet, so its digits are lost.
  if (key == '-' || key == '/' || key == ':' || key == '.') {
    typed_.clear();
    field_ = std::min(field_ + 1, FieldCount() - 1);
    Invalidate();
    key = 0;
    return;
  }
  if (key < '0' || key > '9') return;
  const FieldKind kind = CurrentKind();
  const size_t width = kind == kYear ? 4 : 2;
  typed_.push_back(key);
  const int value = std::atoi(typed_.c_str());
  bool done = typed_.size() >= width;
  // Month, day and time fields are stored after each digit that gives a value in range. The year
  // waits for its fourth digit, as 2, 20 and 202 are not years to show on the way.
  if (kind != kYear) {
    int hi = 59;
    if (kind == kMonth) hi = 12;
    if (kind == kDay) {
      int y, m, d;
      DecodeDate(dateTime_, y, m, d);
      hi = DaysInAMonth(y, m);
    }
    if (kind == kHour) hi = 23;
    const int lo = (kind == kMonth || kind == kDay) ? 1 : 0;
    // With 31 days in the month, typing 3 and then 2 gives 32, so the field starts again at 2 and
    // waits, since 20 would still fit. Typing 3 and then 9 leaves 9 and moves on.
    if (value > hi) {
      // Too large: the typed digit starts the field again.
      typed_ = std::string(1, key);
      const int v = key - '0';
      if (v >= lo) SetField(kind, v);
      done = v * 10 > hi;
    } else {
      if (value >= lo) SetField(kind, value);
      // The field is finished as soon as no second digit could fit: month 3 moves on because 30 >
      // 12, while month 1 waits for 10 to 12. A leading 0 in a month or day is not stored but
      // waits for the next digit.
      done = done || value * 10 > hi;
    }
  } else if (done) {
    SetField(kYear, std::clamp(value, 1601, 9999));
  }
  if (!alive.Alive()) return;
  if (done) {
    typed_.clear();
    if (field_ + 1 < FieldCount()) ++field_;
  }
  Invalidate();
  key = 0;
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAliveGuard alive(this);
  if (button == mbLeft) {
    if (CanFocus() && !(HandleAllocated() && GetFocus() == Handle())) {
      SetFocus();
      // Moving the focus can run handlers that free the picker.
      if (!alive.Alive()) return;
    }
    const POINT p{x, y};
    const RECT b = ButtonRect();
    if (PtInRect(&b, p)) {
      if (HasDropButton()) {
        if (DroppedDown())
          CloseUp(false);
        else
          DropDown();
      } else {
        // The upper half steps up and the lower half down: on a button from 0 to 20, y = 9 adds 1
        // and y = 10 subtracts 1. Paint() splits the arrows at the same middle.
        StepField(y < (b.top + b.bottom) / 2 ? 1 : -1);
      }
    } else {
      // A click on a separator matches no rectangle and leaves the field as it was.
      const std::vector<RECT> rects = FieldRects();
      for (size_t i = 0; i < rects.size(); ++i)
        if (x >= rects[i].left && x < rects[i].right) {
          field_ = static_cast<int>(i);
          typed_.clear();
          Invalidate();
        }
    }
    if (!alive.Alive()) return;
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDateTimePicker::DoExit() {
  // Leaving the picker drops the day marked in an open calendar.
  CloseUp(false);
  typed_.clear();
  Invalidate();
  TCustomControl::DoExit();
}

void TDateTimePicker::Dispatch(TMessage &m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Without this answer a dialog would use the arrow keys to move between controls. Tab is not
      // asked for and still leaves the picker.
      m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_ENTER:
      // The field highlight depends on the focus, so entering needs a repaint; the message then
      // goes on to the base class.
      Invalidate();
      break;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---- Painting ----

void TDateTimePicker::Paint() {
  TCanvas *c = Canvas();
  c->Font()->Assign(Font());
  const RECT client = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Enabled() ? Color() : clBtnFace);
  c->FillRect(client);
  // While the calendar is open the keys go to it, so no field is highlighted.
  const bool focused = HandleAllocated() && GetFocus() == Handle() && !DroppedDown();
  // The whole text, then the field the keys work on highlighted over it.
  const std::string text = DisplayText();
  const SIZE all = c->TextExtent(text);
  const int top = (client.bottom - all.cy) / 2;
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
  c->TextOut(kTextLeft, top, text);
  if (focused) {
    int x = kTextLeft, n = 0;
    for (const Part &p : Parts()) {
      const SIZE sz = c->TextExtent(p.text);
      // Fields are counted as in CurrentKind(), so the part highlighted is the one that typing
      // changes.
      if (p.kind != kText && n++ == field_) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clHighlight);
        c->FillRect(RECT{x, top, x + sz.cx, top + sz.cy});
        c->Brush()->SetStyle(bsClear);
        c->Font()->SetColor(clHighlightText);
        c->TextOut(x, top, p.text);
        break;
      }
      x += sz.cx;
    }
  }
  // The button.
  const RECT b = ButtonRect();
  if (HasDropButton()) {
    platform::DrawScrollArrow(c->Handle(), b, true, true, Enabled(), DroppedDown());
  } else {
    const int mid = (b.top + b.bottom) / 2;
    platform::DrawScrollArrow(c->Handle(), RECT{b.left, b.top, b.right, mid}, true, false, Enabled(), false);
    platform::DrawScrollArrow(c->Handle(), RECT{b.left, mid, b.right, b.bottom}, true, true, Enabled(), false);
  }
}
