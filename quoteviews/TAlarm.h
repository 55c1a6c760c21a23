// The price-alert engine: the user's alerts (at most 100), tested against every pushed
// quote; alerts that fire are marked with their reasons and time, their sounds are played
// three times over on a background thread, and the frame is told to show them. The alerts
// are kept in "%sALARM.SET" of the user folder by market short name and code, so they
// survive a rebuild of the market table.
//
// Everything but the sound thread runs on the GUI thread. The sound thread touches only the
// sound pool and the three queues (under the lock), the run flag and its own wait state.
#pragma once

#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datacore/HeldInstrument.h"
#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "elib/ECriticalSection.h"
#include "platform/WinTypes.h"

class IAlarmFrame;
class IAlarmSoundPlayer;
class TMarketData;

// A limit holding a NaN is unset; alerts are built with this one (all four bytes 0xFF).
constexpr DWORD kAlarmUnsetBits = 0xFFFFFFFFu;
inline float AlarmUnsetLimit() { return std::bit_cast<float>(kAlarmUnsetBits); }
inline bool IsAlarmLimitSet(float limit) { return !std::isnan(limit); }

// Reason bits of a fired alert.
enum : DWORD {
  ALARM_PRICE_UPPER = 0x01,  // the last price reached or passed the upper limit
  ALARM_PRICE_LOWER = 0x02,  // the last price fell to the lower limit or below
  ALARM_HAND = 0x10,         // the volume of the last deal (现手) reached its limit
  ALARM_VOLUME = 0x20,       // the cumulative volume reached its limit
  ALARM_AMOUNT = 0x40,       // the amount or open interest reached its limit
};

// One alert (in memory only). A new alert is this record with its instrument set and the
// limits wanted; every limit left as it is stays unset.
struct AlarmData {
  STKPTR instrument;                        // the instrument watched
  DWORD reasons = 0;                        // fired-reason bits; 0 while armed
  float priceUpper = AlarmUnsetLimit();     // price limits, in shown price units
  float priceLower = AlarmUnsetLimit();
  float handLimit = AlarmUnsetLimit();      // volume of the last deal
  float volumeLimit = AlarmUnsetLimit();    // cumulative volume
  float amountLimit = AlarmUnsetLimit();    // amount or open interest
  char wavePath[260] = {};                  // the alert's own sound file; empty for none
  SYSTEMTIME firedTime = {};                // local time it fired; all zero while armed
  // The instrument with the market short name and code that named it when the alert was
  // taken (added, loaded, or found again after an editor's wait). The alert is saved by
  // them while its instrument is still that handle: a name table replaced under the alerts
  // leaves each index naming another contract until the alerts are loaded again, and the
  // names keep every alert on its own contract.
  HeldInstrument named;
};
static_assert(sizeof(AlarmData) == 324);
static_assert(offsetof(AlarmData, reasons) == 4 && offsetof(AlarmData, priceUpper) == 8);
static_assert(offsetof(AlarmData, amountLimit) == 24 && offsetof(AlarmData, wavePath) == 28);
static_assert(offsetof(AlarmData, firedTime) == 288);

// ---- ALARM.SET ----
// Header: the magic, then u32 option flags (bit 0 sound, bit 1 pop-up), then the records.
constexpr char kAlarmFileMagic[] = "NRAS04";
constexpr char kAlarmFileMagicV3[] = "NRAS03";  // read, never written
constexpr int kAlarmFileHeaderSize = 10;
constexpr DWORD kAlarmOptionSound = 0x1;
constexpr DWORD kAlarmOptionPopup = 0x2;

// One alert of the file; "NRAS03" records end after the limits. Every field lies at its
// natural alignment, so no packing is needed.
struct AlarmFileRecord {
  char market[9];      // short name of the instrument's market, zero-terminated
  char code[7];        // instrument code, zero-terminated
  float limits[5];     // in the order of AlarmData; NaN for unset
  char wavePath[260];  // zero-terminated
};
static_assert(sizeof(AlarmFileRecord) == 296);
static_assert(offsetof(AlarmFileRecord, code) == 9 && offsetof(AlarmFileRecord, limits) == 16);
static_assert(offsetof(AlarmFileRecord, wavePath) == 36);
constexpr int kAlarmRecordSize = sizeof(AlarmFileRecord);
constexpr int kAlarmRecordSizeV3 = offsetof(AlarmFileRecord, wavePath);

// The file of the user folder.
extern const char *const kAlarmFileName;        // "ALARM.SET"
// What an unreadable file is kept as before the next save writes a new one.
extern const char *const kAlarmBadFileSuffix;   // ".bad"
// Shown once when the alerts cannot be saved (title "警告").
extern const char *const kAlarmSaveFailedText;
// Shown when a load finds the file there but unreadable (title "警告"); the saves then
// leave the file alone.
extern const char *const kAlarmUnreadableText;
// The sound of a beep in the pool, and the default sound of the program folder.
extern const char *const kAlarmBeepPath;        // "BEP"
extern const char *const kAlarmDefaultWave;     // ".\alarm.wav"

class TAlarm {
 public:
  static constexpr int kMaxAlarms = 100;
  static constexpr int kSoundSlots = 20;
  static constexpr int kSoundQueues = 3;
  static constexpr int kSlotUses = 3;  // a queued sound is played once from each queue
  static constexpr DWORD kBeepFrequency = 597;
  static constexpr DWORD kBeepMs = 500;
  static constexpr DWORD kMinSoundMs = 500;  // every sound takes at least this long
  static constexpr DWORD kIdleMs = 1000;     // the thread looks at the queues this often

  // Both options on, the list loaded from ALARM.SET, the pool and queues empty, the sound
  // thread started. `frame` may be null (nothing is refreshed or posted); a null player
  // is the platform's.
  explicit TAlarm(IAlarmFrame *frame = nullptr, IAlarmSoundPlayer *player = nullptr);
  // Stops the sound thread, then saves.
  ~TAlarm();
  TAlarm(const TAlarm &) = delete;
  TAlarm &operator=(const TAlarm &) = delete;

  // ---- Read and changed directly by the alert dialogs ----
  bool soundOption = true;   // "预警时播放声音": play the alerts' wave files
  bool popupOption = true;   // "预警时弹出提示窗口": ask the frame to show fired alerts
  EArray<AlarmData> alarmList{kMaxAlarms};  // insertion order is the order shown
  int Count() const { return alarmList.GetSize(); }
  AlarmData &At(int index) { return alarmList.GetItems()[index]; }

  // Replaces the list and both options from ALARM.SET. A missing file leaves an empty list
  // and the options, and so does a file that cannot be read (said once in the box
  // kAlarmUnreadableText; no save replaces it until a load reads it); a file whose magic
  // is neither "NRAS03" nor "NRAS04" is renamed to "ALARM.SET.bad" and gives an empty list;
  // records whose market or code is unknown are skipped. After a save that failed, the file
  // is stale: the list is kept instead, each alert's instrument looked up again by the
  // market short name and code it had then (alerts whose instrument is gone are dropped).
  // The list window, when it shows, is refreshed (its rows are the alerts' places).
  void Load();
  // Writes the options and the whole list as "NRAS04" to a temporary file of the user
  // folder and renames it over ALARM.SET. False when the file was not replaced (it is then
  // as it was); the first failure of the run is shown in a message box. A file the load
  // could not read is not replaced, without a box.
  bool Save();

  // The instrument of an alert by market and code, to be found again after a wait (an
  // editor's run): the names it was taken with while its handle is unchanged, else those
  // the current table gives it.
  static HeldInstrument HeldOf(const AlarmData &alarm);
  // After the wait: the alert's instrument is the contract `held` names in the table of
  // now, and the alert is named by it. False (the alert unchanged) when the market no
  // longer lists that code.
  static bool FindAgain(AlarmData &alarm, const HeldInstrument &held);

  // The market's name table was just replaced in one step (TMarketData::ReplaceNameTable):
  // each alert of the market moves to its contract's index in the table of now, found by
  // the code it had, so that the next pushed quote is tested against its own contract. An
  // alert whose contract the new table no longer lists is dropped, as a load drops its
  // record. Every alert is armed again, as a load of the file leaves it (the list is not
  // read from the file: what a dialog holds of it is still there). The list window, when
  // it shows, is refreshed.
  void FollowNameTable(const TMarketData &market);

  // The place of the alert that is saved as `alarm` is (the same market, code, limits and
  // wave file; the state does not count): `hint` when that one is, else the first; -1 for
  // none. What a command took before a wait is found again by it: the list may have been
  // loaded again meanwhile.
  int FindSame(const AlarmData &alarm, int hint) const;

  // Tests the armed alerts of the instrument (same market and index) against its quote
  // record: fired alerts get their reasons and time, their sounds are queued, and the frame
  // is told (see TAlarm.cpp). Nothing happens for a last price of 0.
  void CheckQuote(const STKPTR &stk, const STKREAL *quote);
  // -1 when 100 alerts exist or the list cannot grow; otherwise clears the alert's reasons
  // and fired time (in `alarm` too), names its instrument from the current market table,
  // appends a copy, has the list window refreshed when it shows, and returns its index.
  int Add(AlarmData &alarm);
  // False and nothing changed when index is outside the list.
  bool Remove(int index);
  // Clears the reasons and fired time of every alert; the list window, when it shows, is
  // refreshed.
  void RearmAll();
  // Frees every pool slot and empties the queues; a sound being played plays to its end.
  void ClearSounds();
  // Called by the frame's one-second timer; nothing to do.
  void AlarmTimerHook() {}

  // Starts the sound thread when none runs.
  void StartSoundThread();
  // Stops it when it runs: at once when it waits, else after the sound it plays.
  void StopSoundThread();

  // ---- State for tests and diagnostics ----
  bool SoundThreadRunning() const { return thread_ != nullptr; }
  // The paths queued in queue q (0..2), front first.
  std::vector<std::string> QueuedSounds(int q) const;
  int FreeSoundSlots() const;
  // The tick count (GetTickCount64) at which the sound thread's current wait ends, or 0
  // while it does not wait on the clock (it plays, runs, or has ended).
  uint64_t SoundThreadWaitsUntil() const { return waitUntil_.load(); }

 private:
  struct SoundSlot {
    int32_t useCount;  // free when 0 or less
    char path[260];
  };
  // What a failed save would have written, with each alert's state.
  struct KeptAlarm {
    AlarmFileRecord record;
    DWORD reasons;
    SYSTEMTIME firedTime;
  };

  void LoadList();
  static DWORD SoundThreadProc(LPVOID engine);
  void RunSounds();
  // Waits ms on the platform clock; returns early when the thread is stopped.
  void WaitOnClock(DWORD ms);
  // Under the lock: the front of the first queue that has one, moved out into `path`.
  bool TakeSound(char *path);
  // The lock must be held. Puts `path` into a free slot and the slot into every queue;
  // dropped when no slot is free.
  void QueueSoundLocked(const char *path);
  DWORD QuoteReasons(const AlarmData &alarm, const STKPTR &stk, const STKREAL &quote) const;

  IAlarmFrame *frame_;
  IAlarmSoundPlayer *player_;

  mutable ECriticalSection lock_;  // guards pool_ and queues_
  SoundSlot pool_[kSoundSlots] = {};
  SoundSlot *queues_[kSoundQueues][kSoundSlots] = {};

  HANDLE thread_ = nullptr;
  HANDLE wake_ = nullptr;  // set to end the thread's waits when it is stopped
  std::atomic<int32_t> run_{0};
  std::atomic<uint64_t> waitUntil_{0};

  bool keptValid_ = false;  // a save failed: kept_ holds the list until the next load
  std::vector<KeptAlarm> kept_;
  bool saveFailureShown_ = false;
};

// The one engine of the program; null before the frame creates it and after it deletes it.
extern TAlarm *AlarmEngine;
