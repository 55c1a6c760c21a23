// The alert engine's quote check: which alerts a quote fires and with which reasons, what
// stays fired, what the frame is asked for, the sounds queued, and the list operations.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "AlarmTestSupport.h"

namespace {

using Sounds = std::vector<std::string>;

// NaN marks a limit that is not set. It compares unequal even to itself, so an unset limit has to
// be recognised with a NaN test, not with ==.
constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

// One row is an alert's five limits, the quote put to it and the reason bits expected from that
// pair.
struct CheckCase {
  const char *what;
  float upper, lower, hand, volume, amount;
  DWORD last;  // tenths: 34567 is 3456.7
  // In the order Quote takes them after the price. The hand limit is held against quoteLastVolume
  // and the volume limit against quoteVolume: a hand limit of 10 fires at 10 and not at 9.
  float quoteVolume, quoteLastVolume, quoteAmount;
  // The whole mask is compared, so a bit too many fails the row just as a missing one does.
  DWORD reasons;
};

class AlarmCheckTest : public AlarmTest {};

TEST_F(AlarmCheckTest, QuoteFiresTheReasonsOfItsLimits) {
  // Limits are inclusive. A last price of 34567 must come out equal to 3456.7f, since the same
  // value fires as an upper and as a lower limit; a tenth further away, 3456.8f above or 3456.6f
  // below, fires nothing.
  const CheckCase cases[] = {
      {"last price 0 fires nothing, not even volume limits", 1, 5000, 1, 1, 1, 0, 100, 100, 100, 0},
      {"upper limit equal to the price", 3456.7f, kUnset, kUnset, kUnset, kUnset, 34567, 0, 0, 0, ALARM_PRICE_UPPER},
      {"lower limit equal to the price", kUnset, 3456.7f, kUnset, kUnset, kUnset, 34567, 0, 0, 0, ALARM_PRICE_LOWER},
      {"price below the upper limit", 3456.8f, kUnset, kUnset, kUnset, kUnset, 34567, 0, 0, 0, 0},
      {"price above the lower limit", kUnset, 3456.6f, kUnset, kUnset, kUnset, 34567, 0, 0, 0, 0},
      {"both price limits at one price", 3456.7f, 3456.7f, kUnset, kUnset, kUnset, 34567, 0, 0, 0,
       ALARM_PRICE_UPPER | ALARM_PRICE_LOWER},
      {"current hand reached", kUnset, kUnset, 10, kUnset, kUnset, 34567, 0, 10, 0, ALARM_HAND},
      {"current hand below", kUnset, kUnset, 10, kUnset, kUnset, 34567, 0, 9, 0, 0},
      {"volume reached", kUnset, kUnset, kUnset, 5000, kUnset, 34567, 5000, 0, 0, ALARM_VOLUME},
      {"amount or open interest reached", kUnset, kUnset, kUnset, kUnset, 2e6f, 34567, 0, 0, 3e6f, ALARM_AMOUNT},
      {"several bits at once", 3000, kUnset, 5, 4000, 1e6f, 34567, 5000, 6, 1e6f,
       ALARM_PRICE_UPPER | ALARM_HAND | ALARM_VOLUME | ALARM_AMOUNT},
      {"no limit set fires nothing", kUnset, kUnset, kUnset, kUnset, kUnset, 34567, 1e9f, 1e9f, 1e9f, 0},
  };
  TAlarm &alarm = Engine();
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs an empty list: Add must return 0, and At(0) must be this row's alert, not one
    // already fired by an earlier row.
    alarm.alarmList.RemoveAll();
    AlarmData a = Alert(3, c.upper, c.lower);
    a.handLimit = c.hand;
    a.volumeLimit = c.volume;
    a.amountLimit = c.amount;
    ASSERT_EQ(alarm.Add(a), 0);
    const STKREAL q = Quote(c.last, c.quoteVolume, c.quoteLastVolume, c.quoteAmount);
    alarm.CheckQuote(Stk(0, 3), &q);
    EXPECT_EQ(alarm.At(0).reasons, c.reasons);
  }
}

// All three alerts have an upper limit of 100 and the price is 3456.7, so the instrument alone
// decides which of them fires.
TEST_F(AlarmCheckTest, OnlyArmedAlertsOfTheSameMarketAndIndexFire) {
  TAlarm &alarm = Engine();
  AlarmData here = Alert(3, 100);
  AlarmData otherIndex = Alert(4, 100);
  AlarmData otherMarket = Alert(3, 100);
  // The same index in another market: matching on the index alone would fire this one too.
  otherMarket.instrument = Stk(1, 3);
  alarm.Add(here);
  alarm.Add(otherIndex);
  alarm.Add(otherMarket);
  const STKREAL q = Quote(34567);
  alarm.CheckQuote(Stk(0, 3), &q);
  EXPECT_EQ(alarm.At(0).reasons, ALARM_PRICE_UPPER);
  EXPECT_EQ(alarm.At(1).reasons, 0u);
  EXPECT_EQ(alarm.At(2).reasons, 0u);
  // The fired time is the local time of the firing.
  const SYSTEMTIME &t = alarm.At(0).firedTime;
  EXPECT_EQ(t.wYear, 2024);
  EXPECT_EQ(t.wMonth, 5);
  EXPECT_EQ(t.wDay, 7);
  // SYSTEMTIME counts weekdays from Sunday as 0, so Tuesday is 2.
  EXPECT_EQ(t.wDayOfWeek, 2);
  EXPECT_EQ(t.wHour, 10);
  // A year of 0 means the alert has not fired.
  EXPECT_EQ(alarm.At(1).firedTime.wYear, 0);
}

TEST_F(AlarmCheckTest, FiredAlertStaysFiredUntilRearmed) {
  TAlarm &alarm = Engine();
  alarm.StopSoundThread();  // the queues stay as they are while the clock moves
  AlarmData a = Alert(3, 3000);
  alarm.Add(a);
  const STKREAL first = Quote(34567);
  alarm.CheckQuote(Stk(0, 3), &first);
  ASSERT_EQ(alarm.At(0).reasons, ALARM_PRICE_UPPER);
  // A copy, because At gives access to the stored record; a reference would later be compared with
  // itself.
  const SYSTEMTIME firedAt = alarm.At(0).firedTime;

  // A later quote, a minute on, with another reason met: nothing changes, nothing is queued.
  alarm.At(0).volumeLimit = 1;
  // With the clock moved, stamping the alert a second time would show in firedTime.
  platform::AdvanceTestClock(60000);
  // Drops what the first firing posted, so that anything found below comes from the later quote.
  frame.posted.clear();
  const Sounds queuedBefore = alarm.QueuedSounds(0);
  const STKREAL later = Quote(40000, 10);
  alarm.CheckQuote(Stk(0, 3), &later);
  EXPECT_EQ(alarm.At(0).reasons, ALARM_PRICE_UPPER);
  // SYSTEMTIME is eight WORDs without padding, so comparing the bytes compares every field.
  EXPECT_EQ(std::memcmp(&alarm.At(0).firedTime, &firedAt, sizeof firedAt), 0);
  EXPECT_TRUE(frame.posted.empty());
  EXPECT_EQ(alarm.QueuedSounds(0), queuedBefore);

  // Rearming clears the reasons and the time but keeps the limits. The quote that was ignored
  // above now meets both: 4000.0 against 3000 and a volume of 10 against 1.
  alarm.RearmAll();
  EXPECT_EQ(alarm.At(0).reasons, 0u);
  EXPECT_EQ(alarm.At(0).firedTime.wYear, 0);
  alarm.CheckQuote(Stk(0, 3), &later);
  EXPECT_EQ(alarm.At(0).reasons, ALARM_PRICE_UPPER | ALARM_VOLUME);
  EXPECT_EQ(alarm.At(0).firedTime.wMinute, 1);
}

// A name-table entry with a price divisor of 0 gives no price: before the mend the price
// was infinite and fired every upper limit.
TEST_F(AlarmCheckTest, DivisorZeroTestsNoPriceLimit) {
  TAlarm &alarm = Engine();
  // The entry all three alerts refer to, changed before any quote is checked.
  M(0)->names[3].priceDivisor = 0;
  AlarmData upper = Alert(3, 1e30f);
  // Any ordinary price, 0 included, lies below 1e30, so this alert would fire if the missing price
  // were replaced by 0.
  AlarmData lower = Alert(3, kUnset, 1e30f);
  AlarmData volume = Alert(3, 1e30f);
  // Shows that only the price tests are skipped: the volume limit of the same alert is still
  // tested.
  volume.volumeLimit = 100;
  alarm.Add(upper);
  alarm.Add(lower);
  alarm.Add(volume);
  const STKREAL q = Quote(34567, 100);
  alarm.CheckQuote(Stk(0, 3), &q);
  EXPECT_EQ(alarm.At(0).reasons, 0u);
  EXPECT_EQ(alarm.At(1).reasons, 0u);
  EXPECT_EQ(alarm.At(2).reasons, ALARM_VOLUME);
}

TEST_F(AlarmCheckTest, FrameShowsFiredAlertsAndRebuildsTheSubscription) {
  struct FrameCase {
    const char *what;
    bool windowVisible, listVisible, popup;
    // Compared in order: the request to show the window comes before the one to resubscribe.
    std::vector<UINT> posted;
    int windowRefreshes, listRefreshes;
  };
  const FrameCase cases[] = {
      {"window hidden, pop-up on: the frame shows it", false, false, true,
       {WM_FRAME_SHOWALARMS, WM_FRAME_RESUBSCRIBE}, 0, 0},
      {"window hidden, pop-up off", false, false, false, {WM_FRAME_RESUBSCRIBE}, 0, 0},
      {"window showing: refreshed in place", true, true, true, {WM_FRAME_RESUBSCRIBE}, 1, 1},
  };
  TAlarm &alarm = Engine();
  AlarmData a = Alert(3, 3000);
  alarm.Add(a);
  const STKREAL low = Quote(20000);
  const STKREAL high = Quote(34567);
  for (const FrameCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The alert fired in the previous row would stay fired, and the high quote would then post
    // nothing.
    alarm.RearmAll();
    // A fresh recorder also sets the refresh counts back to 0, so each row counts its own.
    frame = FrameRecorder{};
    frame.alarmWinVisible = c.windowVisible;
    frame.alartfmVisible = c.listVisible;
    alarm.popupOption = c.popup;
    alarm.CheckQuote(Stk(0, 3), &low);  // fires nothing: the frame hears nothing
    EXPECT_TRUE(frame.posted.empty());
    alarm.CheckQuote(Stk(0, 3), &high);
    EXPECT_EQ(frame.posted, c.posted);
    EXPECT_EQ(frame.alarmWinRefreshes, c.windowRefreshes);
    EXPECT_EQ(frame.alartfmRefreshes, c.listRefreshes);
  }
}

// The default sound is queued once, after the beep, although the alert with the missing file needs
// it as well.
TEST_F(AlarmCheckTest, TwoAlertsOnOneQuoteQueueTheirFileTheBeepAndTheDefault) {
  TAlarm &alarm = Engine();
  AlarmData gone = Alert(3, 3000);
  std::strcpy(gone.wavePath, ".\\missing.wav");  // a file that is gone sounds the default
  alarm.Add(gone);
  AddAndFireTwo(alarm);
  const Sounds expected = {".\\w.wav", "BEP", ".\\alarm.wav"};
  for (int queue = 0; queue < TAlarm::kSoundQueues; ++queue) EXPECT_EQ(alarm.QueuedSounds(queue), expected);
  // Every queue lists all three sounds, yet they take three slots of the pool, not three for each
  // queue.
  EXPECT_EQ(alarm.FreeSoundSlots(), TAlarm::kSoundSlots - 3);
}

TEST_F(AlarmCheckTest, SoundOptionOffQueuesTheBeepAlone) {
  TAlarm &alarm = Engine();
  alarm.soundOption = false;
  AddAndFireTwo(alarm);
  for (int queue = 0; queue < TAlarm::kSoundQueues; ++queue) EXPECT_EQ(alarm.QueuedSounds(queue), Sounds{"BEP"});
}

// The sound thread first looks at its queues a second after it starts, and the test clock stands
// still here, so the counts are not disturbed by playing.
TEST_F(AlarmCheckTest, FullPoolDropsSoundsAndClearSoundsFreesIt) {
  TAlarm &alarm = Engine();
  for (int i = 0; i < 25; ++i) {
    // Alternating indexes put 13 alerts on instrument 0 and 12 on instrument 1.
    AlarmData a = Alert(i % 2, 3000, kUnset, true);
    ASSERT_EQ(alarm.Add(a), i);
  }
  const STKREAL q = Quote(34567);
  alarm.CheckQuote(Stk(0, 0), &q);  // 13 alerts: 13 files and the beep
  EXPECT_EQ(alarm.QueuedSounds(0).size(), 14u);
  alarm.CheckQuote(Stk(0, 1), &q);  // 12 more files: 6 fit, the rest and the beep are dropped
  const Sounds queued = alarm.QueuedSounds(0);
  // 14 sounds from the first quote and 6 from the second fill the pool of 20.
  ASSERT_EQ(queued.size(), 20u);
  // The only beep is the first quote's, behind its 13 files at 0 to 12; the last slot went to a
  // file.
  EXPECT_EQ(queued[13], "BEP");
  EXPECT_EQ(queued[19], ".\\w.wav");
  EXPECT_EQ(alarm.FreeSoundSlots(), 0);
  for (int queue = 1; queue < TAlarm::kSoundQueues; ++queue) EXPECT_EQ(alarm.QueuedSounds(queue), queued);
  // Every alert fired, whether its sound fitted or not.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(alarm.At(i).reasons, ALARM_PRICE_UPPER);

  alarm.ClearSounds();
  EXPECT_EQ(alarm.FreeSoundSlots(), TAlarm::kSoundSlots);
  for (int queue = 0; queue < TAlarm::kSoundQueues; ++queue) EXPECT_TRUE(alarm.QueuedSounds(queue).empty());
  // The pool takes sounds again.
  alarm.RearmAll();
  alarm.CheckQuote(Stk(0, 0), &q);
  // Rearming was needed for this: alerts that stay fired queue no sound.
  EXPECT_EQ(alarm.QueuedSounds(2).size(), 14u);
}

TEST_F(AlarmCheckTest, AddRefusesTheHundredAndFirstAndRemoveChecksItsIndex) {
  TAlarm &alarm = Engine();
  AlarmData a = Alert(3, 3000);
  // Stale state, as in a record that fired before, to show that Add arms what it takes.
  a.reasons = ALARM_PRICE_LOWER;
  a.firedTime.wYear = 2024;
  ASSERT_EQ(alarm.Add(a), 0);
  // The caller's record is cleared too.
  EXPECT_EQ(a.reasons, 0u);
  EXPECT_EQ(a.firedTime.wYear, 0);
  EXPECT_EQ(alarm.At(0).reasons, 0u);
  for (int i = 1; i < TAlarm::kMaxAlarms; ++i) {
    // The upper limit equals the list position, which tells the alerts apart after the removal
    // below.
    AlarmData b = Alert(i % 10, static_cast<float>(i));
    ASSERT_EQ(alarm.Add(b), i);
  }
  AlarmData extra = Alert(5, 1);
  extra.reasons = ALARM_HAND;
  EXPECT_EQ(alarm.Add(extra), -1);
  // A refused record is left as it was; only an accepted one is cleared.
  EXPECT_EQ(extra.reasons, ALARM_HAND);
  EXPECT_EQ(alarm.Count(), TAlarm::kMaxAlarms);

  // Valid indexes run from 0 to Count() - 1, so -1 and kMaxAlarms lie just outside a full list.
  EXPECT_FALSE(alarm.Remove(-1));
  EXPECT_FALSE(alarm.Remove(TAlarm::kMaxAlarms));
  EXPECT_EQ(alarm.Count(), TAlarm::kMaxAlarms);
  EXPECT_TRUE(alarm.Remove(1));
  EXPECT_EQ(alarm.Count(), TAlarm::kMaxAlarms - 1);
  // The alerts behind the removed one move down a place, so an index kept from before a removal
  // may name another alert.
  EXPECT_EQ(alarm.At(1).priceUpper, 2.0f);
}

}  // namespace
