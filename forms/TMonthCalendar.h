// TMonthCalendar: one month of days to choose a date from, as the classic calendar control
// shows it: a title with the month ("2024年3月") between buttons to the previous and the
// next month, the weekday names from Sunday ("日" .. "六"), six weeks of days (the days of
// the months around in grey), and the line "今天: 2024-03-01" that goes to today. The
// chosen date is highlighted, today framed. The arrows move a day or a week, Page Up and
// Page Down a month, Home and End to the ends of the month. Choosing a date with the mouse
// or a key raises OnChange (when it is another date) and OnClick. The layout follows the
// size.
#pragma once

#include "forms/DateUtils.h"
#include "forms/TCustomControl.h"

class TMonthCalendar : public TCustomControl {
 public:
  explicit TMonthCalendar(TComponent *AOwner);

  TDateTime Date() const { return date_; }
  // Only the date part is kept; kept inside MinDate..MaxDate.
  void SetDate(TDateTime value);
  // 0: no limit.
  TDateTime MinDate() const { return minDate_; }
  void SetMinDate(TDateTime value);
  TDateTime MaxDate() const { return maxDate_; }
  void SetMaxDate(TDateTime value);
  bool ShowToday() const { return showToday_; }
  void SetShowToday(bool value);
  // The month shown (its first day); it follows the date.
  TDateTime ShownMonth() const { return month_; }

  // Where a date's day is drawn; false when it is not on the page shown.
  bool DayRect(TDateTime date, RECT *rect);
  // The date of the day under a client point, or 0.
  TDateTime DateAtPos(POINT p);
  RECT PrevButtonRect();
  RECT NextButtonRect();
  RECT TodayRect();

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnChange;

 protected:
  // A date was chosen with the mouse or a key (changed: another than before): OnChange
  // when it changed, then OnClick.
  virtual void DateChosen(bool changed);
  // True while a date is being chosen with the mouse (a click on a day or on the today line).
  bool ChoosingWithMouse() const { return choosingWithMouse_; }
  void Paint() override;
  void KeyDown(WORD &key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  struct Layout {
    RECT title;
    RECT weekdays;
    RECT days;
    RECT today;
    int cellW;
    int cellH;
  };
  Layout CalcLayout();
  TDateTime FirstShown();
  TDateTime Clamp(TDateTime value) const;
  // Moves to a date as the user does (OnChange and OnClick when it changed).
  void Choose(TDateTime value);

  TDateTime date_;
  TDateTime month_;
  TDateTime minDate_ = 0;
  TDateTime maxDate_ = 0;
  bool showToday_ = true;
  TDateTime pressed_ = 0;  // the day the left button went down on
  bool choosingWithMouse_ = false;
};
