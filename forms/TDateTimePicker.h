// TDateTimePicker: a box that shows a date ("2024-03-01" in the short format, "2024年3月1日"
// in the long one) or a time ("10:05:30") as fields the user edits: Left and Right choose
// the field, Up and Down step it, digits type it (a full field moves on to the next one),
// "-", "/", ":" and "." move on too. A date picker in drop-down mode has a button that
// drops a month calendar below the box (also F4 or Alt+Down): clicking a day, or Enter,
// takes that date; Esc, Alt+Up, a click outside or leaving the box closes it unchanged.
// In up-down mode and for times the button is a pair of arrows that step the field.
//
// Date and Time set the date part and the time part of DateTime and keep the other one.
// Changes made by the user raise OnChange; values set by the program do not. MinDate and
// MaxDate (0: none) bound the date.
#pragma once

#include <string>
#include <vector>

#include "forms/DateUtils.h"
#include "forms/TCustomControl.h"
#include "forms/TMonthCalendar.h"

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };
enum TDTDateMode { dmComboBox, dmUpDown };

class TDateTimePicker : public TCustomControl {
 public:
  explicit TDateTimePicker(TComponent *AOwner);
  ~TDateTimePicker() override;

  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind value);
  TDTDateFormat DateFormat() const { return dateFormat_; }
  void SetDateFormat(TDTDateFormat value);
  TDTDateMode DateMode() const { return dateMode_; }
  void SetDateMode(TDTDateMode value);

  TDateTime DateTime() const { return dateTime_; }
  void SetDateTime(TDateTime value);
  TDateTime Date() const { return DateOf(dateTime_); }
  void SetDate(TDateTime value);
  TDateTime Time() const { return TimeOf(dateTime_); }
  void SetTime(TDateTime value);
  TDateTime MinDate() const { return minDate_; }
  void SetMinDate(TDateTime value);
  TDateTime MaxDate() const { return maxDate_; }
  void SetMaxDate(TDateTime value);

  // The text shown, and the field the keys work on (0 = the first).
  std::string DisplayText() const;
  int FieldIndex() const { return field_; }
  int FieldCount() const;

  bool DroppedDown() const;
  void DropDown();
  // Closes the calendar; with accept its date becomes the picker's date.
  void CloseUp(bool accept);
  // The drop-down calendar (null until it first drops).
  TMonthCalendar *DropDownCalendar() const;
  // The button at the right (the drop-down button, or the up-down arrows).
  RECT ButtonRect();

  void Dispatch(TMessage &message) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  virtual void Change();
  void CreateParams(TCreateParams &params) override;
  void Paint() override;
  void KeyDown(WORD &key, TShiftState shift) override;
  void KeyPress(char &key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoExit() override;

 private:
  friend class TDropCalendar;
  enum FieldKind { kYear, kMonth, kDay, kHour, kMinute, kSecond, kText };
  struct Part {
    std::string text;
    FieldKind kind;
  };
  std::vector<Part> Parts() const;
  bool HasDropButton() const { return kind_ == dtkDate && dateMode_ == dmComboBox; }
  // The part of the box each field takes (in field order).
  std::vector<RECT> FieldRects();
  FieldKind CurrentKind() const;
  // Sets one field (the others kept, the day cut to the month); true when the value changed.
  bool SetField(FieldKind kind, int value);
  void StepField(int delta);
  TDateTime Bound(TDateTime value) const;
  void UserSet(TDateTime value);

  TDateTimeKind kind_ = dtkDate;
  TDTDateFormat dateFormat_ = dfShort;
  TDTDateMode dateMode_ = dmComboBox;
  TDateTime dateTime_;
  TDateTime minDate_ = 0;
  TDateTime maxDate_ = 0;
  int field_ = 0;
  std::string typed_;  // digits typed into the current field so far
  class TDropCalendar *calendar_ = nullptr;
};
