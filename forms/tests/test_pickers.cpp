// Pickers: dates and times (encode, decode, weekdays, months); the month calendar's page,
// buttons and keys; the date-time picker's drop-down calendar picking a date (and closing
// unchanged by Esc or a press outside), its fields edited with keys and typed digits, the
// time kind's arrows; the track bar's keys, thumb and channel.
#include <cmath>
#include <string>

#include "forms/tests/FormsTestSupport.h"

namespace {

using Pickers = FormsTest;

TForm *PickerHostForm(int w = 320, int h = 240) {
  auto *f = NewForm<TForm>(Application);
  f->SetBorderStyle(bsNone);
  f->SetBounds(50, 50, w, h);
  f->SetColor(clWhite);
  return f;
}

POINT Centre(const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string Ymd(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", y, m, dd);
  return buf;
}

TEST(DateUtils, EncodeDecodeWeekdaysAndMonths) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(2024, 3, 1), 45352.0);
  TDateTime d;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, d));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, d));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, d));
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 1)), 6);  // a Friday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // Sunday
  EXPECT_EQ(Ymd(IncMonth(EncodeDate(2024, 1, 31), 1)), "2024-02-29");
  EXPECT_EQ(Ymd(IncMonth(EncodeDate(2024, 1, 15), -13)), "2022-12-15");
  const TDateTime t = EncodeDate(2024, 3, 1) + EncodeTime(23, 59, 59);
  int h, mi, s, ms;
  DecodeTime(t, h, mi, s, ms);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 235959);
  EXPECT_EQ(Ymd(t), "2024-03-01");
  EXPECT_EQ(DateOf(t), EncodeDate(2024, 3, 1));
  const SYSTEMTIME st = DateTimeToSystemTime(t);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(SystemTimeToDateTime(st), t);
}

TEST_F(Pickers, MonthCalendarPageButtonsAndKeys) {
  TForm *f = PickerHostForm();
  auto *cal = new TMonthCalendar(f);
  cal->SetParent(f);
  cal->SetBounds(0, 0, 267, 154);
  int changes = 0, clicks = 0;
  cal->OnChange = [&](TObject *) { ++changes; };
  cal->OnClick = [&](TObject *) { ++clicks; };
  f->Show();
  driver_.Pump();
  EXPECT_EQ(Ymd(cal->Date()), "2024-03-01");  // today of the test clock
  EXPECT_TRUE(driver_.FindText(cal, "2024年3月").has_value());
  EXPECT_TRUE(driver_.FindText(cal, "今天: 2024-03-01").has_value());
  EXPECT_TRUE(driver_.FindText(cal, "六").has_value());
  // March 2024 starts on a Friday: the page starts with Sunday 25 February.
  RECT r;
  ASSERT_TRUE(cal->DayRect(EncodeDate(2024, 2, 25), &r));
  EXPECT_EQ(Ymd(cal->DateAtPos(Centre(r))), "2024-02-25");
  ASSERT_TRUE(cal->DayRect(EncodeDate(2024, 3, 15), &r));
  EXPECT_LE(r.bottom, 154 - 18);  // above the today line
  driver_.Click(cal, Centre(r));
  EXPECT_EQ(Ymd(cal->Date()), "2024-03-15");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clicks, 1);
  // The next-month button turns the page without choosing.
  driver_.Click(cal, Centre(cal->NextButtonRect()));
  EXPECT_EQ(Ymd(cal->ShownMonth()), "2024-04-01");
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(cal->DayRect(EncodeDate(2024, 4, 30), &r));
  driver_.Click(cal, Centre(r));
  EXPECT_EQ(Ymd(cal->Date()), "2024-04-30");
  // Keys: a week on, a month back, the end of the month.
  driver_.PressKey("Down");
  EXPECT_EQ(Ymd(cal->Date()), "2024-05-07");
  driver_.PressKey("PgUp");
  EXPECT_EQ(Ymd(cal->Date()), "2024-04-07");
  driver_.PressKey("End");
  EXPECT_EQ(Ymd(cal->Date()), "2024-04-30");
  // The limits hold.
  cal->SetMaxDate(EncodeDate(2024, 5, 2));
  driver_.PressKey("PgDn");
  EXPECT_EQ(Ymd(cal->Date()), "2024-05-02");
  driver_.Click(cal, Centre(cal->TodayRect()));
  EXPECT_EQ(Ymd(cal->Date()), "2024-03-01");
  driver_.SavePng(f, "forms_month_calendar.png");
  delete f;
}

TEST_F(Pickers, DropDownCalendarPicksADate) {
  TForm *f = PickerHostForm();
  auto *picker = new TDateTimePicker(f);
  picker->SetParent(f);
  picker->SetBounds(10, 10, 120, 21);
  picker->SetDateTime(EncodeDate(2024, 3, 1) + EncodeTime(14, 30, 0));
  int changes = 0, drops = 0, closes = 0;
  picker->OnChange = [&](TObject *) { ++changes; };
  picker->OnDropDown = [&](TObject *) { ++drops; };
  picker->OnCloseUp = [&](TObject *) { ++closes; };
  f->Show();
  driver_.Pump();
  EXPECT_EQ(picker->DisplayText(), "2024-03-01");
  EXPECT_TRUE(driver_.FindText(picker, "2024-03-01").has_value());
  driver_.Click(picker, Centre(picker->ButtonRect()));
  ASSERT_TRUE(picker->DroppedDown());
  TMonthCalendar *cal = picker->DropDownCalendar();
  ASSERT_NE(cal, nullptr);
  EXPECT_TRUE(IsWindowVisible(cal->Handle()));
  EXPECT_EQ(drops, 1);
  // Below the box, on the screen.
  RECT box, drop;
  GetWindowRect(picker->Handle(), &box);
  GetWindowRect(cal->Handle(), &drop);
  EXPECT_EQ(drop.top, box.bottom);
  EXPECT_EQ(drop.left, box.left);
  EXPECT_EQ(driver_.FocusedControl(), picker);  // the focus stays in the box
  driver_.SavePng(cal, "forms_date_drop_down.png");
  RECT day;
  ASSERT_TRUE(cal->DayRect(EncodeDate(2024, 3, 20), &day));
  driver_.Click(cal, Centre(day));
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(cal->Handle()));
  EXPECT_EQ(Ymd(picker->Date()), "2024-03-20");
  EXPECT_EQ(picker->Time(), EncodeTime(14, 30, 0));  // the time part kept
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(closes, 1);
  // Turning the calendar's page and taking a day of the next month.
  driver_.Click(picker, Centre(picker->ButtonRect()));
  driver_.Click(cal, Centre(cal->NextButtonRect()));
  EXPECT_TRUE(picker->DroppedDown());
  ASSERT_TRUE(cal->DayRect(EncodeDate(2024, 4, 2), &day));
  driver_.Click(cal, Centre(day));
  EXPECT_EQ(Ymd(picker->Date()), "2024-04-02");
  EXPECT_EQ(changes, 2);
  // Esc, and a press outside, close it unchanged.
  driver_.PressKey("F4");
  ASSERT_TRUE(picker->DroppedDown());
  driver_.PressKey("Right");  // moves the calendar's day
  driver_.PressKey("Esc");
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(Ymd(picker->Date()), "2024-04-02");
  driver_.PressKey("Alt+Down");
  ASSERT_TRUE(picker->DroppedDown());
  driver_.Click(f, POINT{300, 5});
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(Ymd(picker->Date()), "2024-04-02");
  // Enter takes the calendar's day.
  driver_.PressKey("F4");
  driver_.PressKey("Down");
  driver_.PressKey("Enter");
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(Ymd(picker->Date()), "2024-04-09");
  EXPECT_EQ(changes, 3);
  delete f;
}

TEST_F(Pickers, FieldsAreEditedWithKeysAndDigits) {
  TForm *f = PickerHostForm();
  auto *picker = new TDateTimePicker(f);
  picker->SetParent(f);
  picker->SetBounds(10, 10, 140, 21);
  picker->SetDate(EncodeDate(2024, 1, 31));
  auto *timer = new TDateTimePicker(f);
  timer->SetParent(f);
  timer->SetBounds(10, 40, 140, 21);
  timer->SetKind(dtkTime);
  timer->SetTime(EncodeTime(10, 5, 30));
  int changes = 0;
  picker->OnChange = [&](TObject *) { ++changes; };
  f->Show();
  picker->SetFocus();
  driver_.Pump();
  EXPECT_EQ(picker->FieldIndex(), 0);
  driver_.PressKey("Right");  // the month
  driver_.PressKey("Up");     // February: the day is cut to its end
  EXPECT_EQ(picker->DisplayText(), "2024-02-29");
  driver_.PressKey("Down");
  driver_.PressKey("Down");  // wraps to December
  EXPECT_EQ(picker->DisplayText(), "2024-12-29");
  EXPECT_EQ(changes, 3);
  // Digits: "3" for the month needs no second digit (30 is too many) and moves on.
  driver_.TypeText("3");
  EXPECT_EQ(picker->FieldIndex(), 2);
  EXPECT_EQ(picker->DisplayText(), "2024-03-29");
  driver_.TypeText("15");
  EXPECT_EQ(picker->DisplayText(), "2024-03-15");
  driver_.PressKey("Home");
  driver_.TypeText("2023");
  EXPECT_EQ(picker->DisplayText(), "2023-03-15");
  EXPECT_EQ(picker->FieldIndex(), 1);
  driver_.TypeText("x");  // not a digit: nothing
  EXPECT_EQ(picker->DisplayText(), "2023-03-15");
  // A click chooses a field.
  driver_.Click(picker, POINT{3, 10});
  EXPECT_EQ(picker->FieldIndex(), 0);
  // The long format.
  picker->SetDateFormat(dfLong);
  EXPECT_EQ(picker->DisplayText(), "2023年3月15日");
  // Times: typed hours and the arrows at the right step the field chosen.
  timer->SetFocus();
  driver_.Pump();
  EXPECT_EQ(timer->DisplayText(), "10:05:30");
  driver_.TypeText("23");
  EXPECT_EQ(timer->DisplayText(), "23:05:30");
  EXPECT_EQ(timer->FieldIndex(), 1);
  const RECT b = timer->ButtonRect();
  driver_.Click(timer, POINT{(b.left + b.right) / 2, b.top + 3});
  EXPECT_EQ(timer->DisplayText(), "23:06:30");
  driver_.Click(timer, POINT{(b.left + b.right) / 2, b.bottom - 3});
  driver_.Click(timer, POINT{(b.left + b.right) / 2, b.bottom - 3});
  EXPECT_EQ(timer->DisplayText(), "23:04:30");
  driver_.PressKey("F4");  // no calendar for a time
  EXPECT_FALSE(timer->DroppedDown());
  driver_.SavePng(f, "forms_date_pickers.png");
  delete f;
}

TEST_F(Pickers, TrackBarKeysThumbAndChannel) {
  TForm *f = PickerHostForm();
  auto *tb = new TTrackBar(f);
  tb->SetParent(f);
  tb->SetBounds(10, 10, 200, 45);
  tb->SetMax(90);
  tb->SetFrequency(10);
  tb->SetPageSize(10);
  std::vector<int> seen;
  tb->OnChange = [&](TObject *) { seen.push_back(tb->Position()); };
  f->Show();
  tb->SetFocus();
  driver_.Pump();
  driver_.PressKey("Right");
  driver_.PressKey("PgDn");
  driver_.PressKey("Up");
  EXPECT_EQ(seen, (std::vector<int>{1, 11, 10}));
  driver_.PressKey("End");
  EXPECT_EQ(tb->Position(), 90);
  driver_.PressKey("Right");  // at the end: no change, no event
  EXPECT_EQ(seen.size(), 4u);
  driver_.PressKey("Home");
  // The thumb dragged to the middle of the channel.
  const RECT thumb = tb->ThumbRect(), channel = tb->ChannelRect();
  driver_.MouseDown(tb, Centre(thumb));
  driver_.MouseMove(tb, POINT{(channel.left + channel.right) / 2, Centre(thumb).y});
  driver_.MouseUp(tb, POINT{(channel.left + channel.right) / 2, Centre(thumb).y});
  EXPECT_NEAR(tb->Position(), 45, 1);
  // A press on the channel right of the thumb moves a page.
  const int before = tb->Position();
  driver_.Click(tb, POINT{channel.right - 3, Centre(thumb).y});
  EXPECT_EQ(tb->Position(), before + 10);
  // The program's changes are told too, and kept in the range.
  tb->SetPosition(500);
  EXPECT_EQ(tb->Position(), 90);
  EXPECT_EQ(seen.back(), 90);
  driver_.SavePng(f, "forms_track_bar.png");
  delete f;
}

}  // namespace
