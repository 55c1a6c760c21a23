// Saved alerts across a restart, as a trader meets them: alerts set in one session are in
// the user's ALARM.SET; the next start shows "预警开关(&O)" checked and, with no visit to
// the alert settings, a quote pushed by the peer across a limit fires the alert: the
// fired-alert window comes up listing it and the alert sound is played.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "quoteviews/TAlarm.h"
#include "sim/MarketFixtures.h"

namespace {

class RoadAlerts : public RoadTest {};

TEST_F(RoadAlerts, RoadSavedAlertsFireAfterARestartWithNoVisitToTheSettings) {
  // The first session sets an upper price limit no generated quote reaches and ends.
  ASSERT_TRUE(StartShown());
  const int index = 3;
  const STKPTR alerted(0, 0, index);
  const STKNAME *name = TDataIO::GetNameEntry(alerted.Packed());
  ASSERT_NE(name, nullptr);
  // The board's quotes come from the peer; a slow start may not have them all yet.
  ASSERT_TRUE(Until([&] { return TDataIO::Market(0)->quotes && TDataIO::Market(0)->quotes[index].last != 0; }))
      << "no quote for the instrument";
  // Half as high again as the last price: no generated quote reaches it.
  const float limit = static_cast<float>(std::ceil(1.5 * TDataIO::Market(0)->quotes[index].last /
                                                   (name->priceDivisor == 0 ? 1 : name->priceDivisor)));
  ASSERT_NE(AlarmEngine, nullptr);
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
  AlarmData alert;
  alert.instrument = alerted;
  alert.priceUpper = limit;
  ASSERT_GE(AlarmEngine->Add(alert), 0);
  // Closing: the default page's changes are not kept.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  DeleteFrame();
  EXPECT_EQ(AlarmEngine, nullptr);
  char path[MAX_PATH + 16];
  UserFilePath(path, sizeof path, "ALARM.SET");
  EXPECT_EQ(ReadText(platform::ResolvePath(path)).size(), 10u + 296u);

  // The second start: the switch is on and the alert is back, armed.
  platform::MessageBoxScript::Clear();
  platform::ClearPlayedSounds();
  ASSERT_TRUE(StartShown());
  TMenuItem *alarmSwitch = frame->MainMenu1->FindPath("工具/预警开关(&O)");
  ASSERT_NE(alarmSwitch, nullptr);
  EXPECT_TRUE(alarmSwitch->Checked);
  ASSERT_NE(AlarmEngine, nullptr);
  ASSERT_EQ(AlarmEngine->Count(), 1);
  EXPECT_TRUE(AlarmEngine->At(0).instrument.SameAs(alerted));
  EXPECT_EQ(AlarmEngine->At(0).reasons, 0u);
  EXPECT_EQ(VisibleForm("预警系统"), nullptr);

  // The peer pushes a quote above the limit (the name table is the new start's).
  name = TDataIO::GetNameEntry(alerted.Packed());
  ASSERT_NE(name, nullptr);
  const std::string code(name->code, strnlen(name->code, sizeof name->code));
  const DWORD divisor = name->priceDivisor == 0 ? 1 : name->priceDivisor;
  ASSERT_TRUE(Until([&] { return TDataIO::Market(0)->quotes && TDataIO::Market(0)->quotes[index].last != 0; }))
      << "no quote for the instrument";
  STKREAL q = TDataIO::Market(0)->quotes[index];
  q.last = static_cast<DWORD>(limit + 25.0f) * divisor;
  char price[32];
  std::snprintf(price, sizeof price, "%.*f", static_cast<int>(name->decimals), static_cast<double>(q.last) / divisor);
  if (q.reference == 0) q.reference = q.last - divisor;
  q.volume += 1;
  const std::vector<unsigned char> bytes = sim::PushQuoteBytes(0, index, code.c_str(), q);
  ASSERT_EQ(peer.PushRecords(std::vector<uint8_t>(bytes.begin(), bytes.end())), 1);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return VisibleForm("预警系统") != nullptr;
  })) << "no fired-alert window";
  EXPECT_EQ(AlarmEngine->At(0).reasons, static_cast<DWORD>(ALARM_PRICE_UPPER));
  TCustomForm *fired = VisibleForm("预警系统");
  ASSERT_NE(fired, nullptr);
  driver.Pump();
  const auto texts = driver.DrawnTexts(fired);
  EXPECT_NE(platform::FindDrawnText(texts, "超过价格上限"), nullptr);
  EXPECT_NE(platform::FindDrawnText(texts, price), nullptr) << price;
  EXPECT_NE(platform::FindDrawnText(texts, std::string(name->name, strnlen(name->name, sizeof name->name))), nullptr);
  Shot(fired, "alert_fired_after_restart");
  // The alert's sound: the engine's beep comes on the clock the sound thread waits on.
  EXPECT_TRUE(Until([&] {
    driver.Advance(500);
    for (const platform::PlayedSound &s : platform::PlayedSounds())
      if (s.kind == platform::PlayedSound::Kind::kBeep) return true;
    return false;
  })) << "no alert sound";
  // Nothing asked the user for the switch.
  for (const auto &box : platform::MessageBoxScript::Records()) ADD_FAILURE() << box.caption << ": " << box.text;
  fired->Close();
  driver.Pump();
}

}  // namespace
