#include "quoteviews/TAlarm.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "elib/FileReplace.h"
#include "elib/StoreFileRead.h"
#include "frame/AlarmFrame.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "quoteviews/AlarmSoundPlayer.h"

const char *const kAlarmFileName = "ALARM.SET";
const char *const kAlarmBadFileSuffix = ".bad";
const char *const kAlarmSaveFailedText = "无法保存预警设置文件ALARM.SET，本次的修改没有存入文件。  ";
const char *const kAlarmUnreadableText = "无法读取预警设置文件ALARM.SET，预警未能读入；在能读取之前不会改写该文件。  ";
const char *const kAlarmBeepPath = "BEP";
const char *const kAlarmDefaultWave = ".\\alarm.wav";

TAlarm *AlarmEngine = nullptr;

namespace {

constexpr size_t kPathSize = sizeof(AlarmData::wavePath);

std::string AlarmFilePath() {
  char path[MAX_PATH + 16];
  UserFilePath(path, sizeof path, kAlarmFileName);
  return path;
}

bool FileExists(const char *path) {
  const DWORD attributes = GetFileAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A wave path that ends within its field; a field without its zero holds no usable path.
bool HasWavePath(const char *path) { return path[0] != 0 && std::memchr(path, 0, kPathSize) != nullptr; }

// Copies a text of at most `width` bytes (it need not end in a zero) into a field of the
// same width, zero-filling the rest.
void CopyField(char *field, const char *text, size_t width) {
  const size_t n = strnlen(text, width);
  std::memcpy(field, text, n);
  std::memset(field + n, 0, width - n);
}

float StoredLimit(float limit) { return IsAlarmLimitSet(limit) ? limit : AlarmUnsetLimit(); }

// The file record of an alert: the market short name and code it was taken with while its
// instrument is still the one they named (the market table may have been replaced since),
// else those of the current market table (both empty when the instrument is not in it, so
// that the record is skipped when read back).
AlarmFileRecord RecordOf(const AlarmData &alarm) {
  AlarmFileRecord r{};
  const HeldInstrument held = TAlarm::HeldOf(alarm);
  CopyField(r.market, held.market, sizeof r.market);
  CopyField(r.code, held.code, sizeof r.code);
  const float limits[5] = {alarm.priceUpper, alarm.priceLower, alarm.handLimit, alarm.volumeLimit, alarm.amountLimit};
  for (int i = 0; i < 5; ++i) r.limits[i] = StoredLimit(limits[i]);
  CopyField(r.wavePath, alarm.wavePath, sizeof r.wavePath);
  return r;
}

// An armed alert from a file record: the market found by its short name and the
// instrument by its code (both without regard to case); false when either is unknown. The
// wave path is taken when `withWave` and cleared when no such file exists.
bool AlarmOf(const AlarmFileRecord &r, bool withWave, AlarmData *out) {
  AlarmData a;
  if (!TAlarm::FindAgain(a, HeldInstrument::Named(STKPTR(), r.market, r.code))) return false;
  a.priceUpper = r.limits[0];
  a.priceLower = r.limits[1];
  a.handLimit = r.limits[2];
  a.volumeLimit = r.limits[3];
  a.amountLimit = r.limits[4];
  if (withWave && HasWavePath(r.wavePath) && FileExists(r.wavePath)) CopyField(a.wavePath, r.wavePath, kPathSize);
  *out = a;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Life

TAlarm::TAlarm(IAlarmFrame *frame, IAlarmSoundPlayer *player)
    : frame_(frame), player_(player != nullptr ? player : &PlatformAlarmSoundPlayer()) {
  wake_ = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  Load();
  StartSoundThread();
}

TAlarm::~TAlarm() {
  StopSoundThread();
  Save();
  if (wake_ != nullptr) CloseHandle(wake_);
}

// ---------------------------------------------------------------------------------------
// The list

int TAlarm::Add(AlarmData &alarm) {
  if (alarmList.GetSize() >= kMaxAlarms) return -1;
  alarm.reasons = 0;
  alarm.firedTime = SYSTEMTIME{};
  alarm.named = HeldInstrument::Of(alarm.instrument);
  const int index = alarmList.Add(alarm);
  // A list window on show lists the new alert at once, whoever added it (the quote board,
  // a chart or the window itself).
  if (index >= 0 && frame_ != nullptr) frame_->RefreshAlartfmIfVisible();
  return index;
}

HeldInstrument TAlarm::HeldOf(const AlarmData &alarm) {
  if (alarm.named.IsNamed() && alarm.named.stk.SameAs(alarm.instrument)) return alarm.named;
  return HeldInstrument::Of(alarm.instrument);
}

bool TAlarm::FindAgain(AlarmData &alarm, const HeldInstrument &held) {
  STKPTR now;
  if (!held.Find(&now)) return false;
  alarm.instrument = now;
  alarm.named = held;
  alarm.named.stk = now;
  return true;
}

void TAlarm::FollowNameTable(const TMarketData &market) {
  int kept = 0;
  for (int i = 0, n = alarmList.GetSize(); i < n; ++i) {
    AlarmData a = At(i);
    if (a.instrument.market == market.marketNo) {
      if (!market.FollowReplacedTable(&a.instrument)) continue;
      a.named = HeldInstrument::Of(a.instrument);
    }
    a.reasons = 0;
    a.firedTime = SYSTEMTIME{};
    At(kept++) = a;
  }
  if (kept < alarmList.GetSize()) alarmList.SetSize(kept);
  if (frame_ != nullptr) frame_->RefreshAlartfmIfVisible();
}

bool TAlarm::Remove(int index) {
  if (index < 0 || index >= alarmList.GetSize()) return false;
  alarmList.RemoveAt(index);
  return true;
}

void TAlarm::RearmAll() {
  for (int i = 0; i < alarmList.GetSize(); ++i) {
    At(i).reasons = 0;
    At(i).firedTime = SYSTEMTIME{};
  }
  // A list window on show draws each alert's state.
  if (frame_ != nullptr) frame_->RefreshAlartfmIfVisible();
}

// ---------------------------------------------------------------------------------------
// Quotes

DWORD TAlarm::QuoteReasons(const AlarmData &a, const STKPTR &stk, const STKREAL &q) const {
  DWORD bits = 0;
  if (IsAlarmLimitSet(a.priceUpper) || IsAlarmLimitSet(a.priceLower)) {
    // A divisor of 0 gives no price at all: the price limits are then not tested. The price
    // is compared at the precision of the limits (float), so that a price equal to the
    // limit the user entered (3456.7 is 3456.69995 as a float) fires either limit.
    const STKNAME *entry = TDataIO::GetNameEntry(stk.Packed());
    if (entry != nullptr && entry->priceDivisor != 0) {
      const float price = static_cast<float>(static_cast<double>(q.last) / static_cast<double>(entry->priceDivisor));
      if (IsAlarmLimitSet(a.priceUpper) && price >= a.priceUpper) bits |= ALARM_PRICE_UPPER;
      if (IsAlarmLimitSet(a.priceLower) && price <= a.priceLower) bits |= ALARM_PRICE_LOWER;
    }
  }
  if (IsAlarmLimitSet(a.handLimit) && q.lastVolume >= a.handLimit) bits |= ALARM_HAND;
  if (IsAlarmLimitSet(a.volumeLimit) && q.volume >= a.volumeLimit) bits |= ALARM_VOLUME;
  if (IsAlarmLimitSet(a.amountLimit) && q.amount >= a.amountLimit) bits |= ALARM_AMOUNT;
  return bits;
}

// For one pushed quote: nothing when its last price is 0. Each armed alert of the same
// instrument (market and index) is tested; one that fires gets its reason bits and the
// local time, and (sound option on) its own wave file is queued, or the default sound is
// noted when it has none or the file is gone. When any fired: the beep is queued (whatever
// the sound option), then the default sound when noted; the fired-alert window is
// refreshed when it shows, else (pop-up option on) the frame is asked to show it; the list
// window is refreshed when it shows; the frame rebuilds the push subscription.
void TAlarm::CheckQuote(const STKPTR &stk, const STKREAL *quote) {
  if (quote == nullptr || quote->last == 0) return;
  bool fired = false;
  bool needDefault = false;
  AlarmData *items = alarmList.GetItems();
  for (int i = 0, n = alarmList.GetSize(); i < n; ++i) {
    AlarmData &a = items[i];
    if (a.reasons != 0 || !a.instrument.SameAs(stk)) continue;
    const DWORD bits = QuoteReasons(a, stk, *quote);
    if (bits == 0) continue;
    a.reasons = bits;
    GetLocalTime(&a.firedTime);
    fired = true;
    if (!soundOption) continue;
    if (HasWavePath(a.wavePath) && FileExists(a.wavePath)) {
      EAutoLock lock(lock_);
      QueueSoundLocked(a.wavePath);
    } else {
      needDefault = true;
    }
  }
  if (!fired) return;
  {
    EAutoLock lock(lock_);
    QueueSoundLocked(kAlarmBeepPath);
    if (needDefault) QueueSoundLocked(kAlarmDefaultWave);
  }
  if (frame_ == nullptr) return;
  if (!frame_->RefreshAlarmWinIfVisible() && popupOption) frame_->PostToMainWindow(WM_FRAME_SHOWALARMS, 0, 0);
  frame_->RefreshAlartfmIfVisible();
  frame_->PostToMainWindow(WM_FRAME_RESUBSCRIBE, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Sounds

void TAlarm::QueueSoundLocked(const char *path) {
  SoundSlot *slot = nullptr;
  for (SoundSlot &s : pool_) {
    if (s.useCount <= 0) {
      slot = &s;
      break;
    }
  }
  // A slot in use sits once in each queue it has not yet been played from, so a queue has
  // a free place whenever a slot is free; the test only guards that rule.
  SoundSlot **places[kSoundQueues];
  for (int q = 0; q < kSoundQueues; ++q) {
    places[q] = std::find(queues_[q], queues_[q] + kSoundSlots, nullptr);
    if (places[q] == queues_[q] + kSoundSlots) slot = nullptr;
  }
  if (slot == nullptr) return;
  CopyField(slot->path, path, sizeof slot->path - 1);
  slot->path[sizeof slot->path - 1] = 0;
  slot->useCount = kSlotUses;
  for (SoundSlot **place : places) *place = slot;
}

bool TAlarm::TakeSound(char *path) {
  EAutoLock lock(lock_);
  for (auto &queue : queues_) {
    SoundSlot *slot = queue[0];
    if (slot == nullptr) continue;
    std::copy(queue + 1, queue + kSoundSlots, queue);
    queue[kSoundSlots - 1] = nullptr;
    std::memcpy(path, slot->path, sizeof slot->path);
    --slot->useCount;
    return true;
  }
  return false;
}

void TAlarm::ClearSounds() {
  EAutoLock lock(lock_);
  for (SoundSlot &s : pool_) {
    s.useCount = 0;
    s.path[0] = 0;
  }
  for (auto &queue : queues_) std::fill(queue, queue + kSoundSlots, nullptr);
}

std::vector<std::string> TAlarm::QueuedSounds(int q) const {
  std::vector<std::string> out;
  if (q < 0 || q >= kSoundQueues) return out;
  EAutoLock lock(lock_);
  for (const SoundSlot *slot : queues_[q]) {
    if (slot == nullptr) break;
    out.emplace_back(slot->path);
  }
  return out;
}

int TAlarm::FreeSoundSlots() const {
  EAutoLock lock(lock_);
  return static_cast<int>(std::count_if(pool_, pool_ + kSoundSlots, [](const SoundSlot &s) { return s.useCount <= 0; }));
}

void TAlarm::StartSoundThread() {
  if (thread_ != nullptr || wake_ == nullptr) return;
  run_.store(1);
  ResetEvent(wake_);
  thread_ = CreateThread(nullptr, 0, &TAlarm::SoundThreadProc, this, 0, nullptr);
  if (thread_ == nullptr) run_.store(0);
}

void TAlarm::StopSoundThread() {
  if (thread_ == nullptr) return;
  run_.store(0);
  SetEvent(wake_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

DWORD TAlarm::SoundThreadProc(LPVOID engine) {
  static_cast<TAlarm *>(engine)->RunSounds();
  return 0;
}

// Waits a second, then while it may run: takes the front sound of queue 0, else 1, else 2
// (so every queued sound is heard once, then all again, then a third time) and plays it
// outside the lock, padding it to at least 500 ms; with nothing queued it looks again a
// second later.
void TAlarm::RunSounds() {
  WaitOnClock(kIdleMs);
  char path[sizeof(SoundSlot::path)];
  while (run_.load() != 0) {
    if (!TakeSound(path) || path[0] == 0) {
      WaitOnClock(kIdleMs);
      continue;
    }
    const uint64_t start = GetTickCount64();
    if (std::strcmp(path, kAlarmBeepPath) == 0) {
      player_->PlayBeep(kBeepFrequency, kBeepMs);
    } else {
      player_->PlayWave(path);
    }
    const uint64_t spent = GetTickCount64() - start;
    if (spent < kMinSoundMs) WaitOnClock(static_cast<DWORD>(kMinSoundMs - spent));
  }
}

// The wait is measured on the platform clock alone: under a test clock it ends only when the
// test has moved the clock past it (or the thread is stopped). The clock is read again
// under the wait's own lock, so an advance just before the wait is not missed.
void TAlarm::WaitOnClock(DWORD ms) {
  const uint64_t until = GetTickCount64() + ms;
  waitUntil_.store(until);
  const std::function<bool()> due = [until] { return GetTickCount64() >= until; };
  for (;;) {
    if (run_.load() == 0) break;
    const uint64_t now = GetTickCount64();
    if (now >= until) break;
    platform::WaitForObjectsOr(1, &wake_, FALSE, static_cast<DWORD>(std::min<uint64_t>(until - now, 0x7FFFFFFF)), due);
  }
  waitUntil_.store(0);
}

// ---------------------------------------------------------------------------------------
// ALARM.SET

void TAlarm::Load() {
  LoadList();
  // A list window on show lists the engine's alerts by their place: it shows the new list.
  if (frame_ != nullptr) frame_->RefreshAlartfmIfVisible();
}

int TAlarm::FindSame(const AlarmData &alarm, int hint) const {
  const AlarmFileRecord wanted = RecordOf(alarm);
  auto same = [&](int i) {
    const AlarmFileRecord r = RecordOf(alarmList.GetItems()[i]);
    return std::memcmp(&r, &wanted, sizeof r) == 0;
  };
  if (hint >= 0 && hint < alarmList.GetSize() && same(hint)) return hint;
  for (int i = 0; i < alarmList.GetSize(); ++i) {
    if (same(i)) return i;
  }
  return -1;
}

void TAlarm::LoadList() {
  alarmList.RemoveAll();
  if (keptValid_) {
    // The file missed the last save: the list as it was then, with its state.
    for (const KeptAlarm &k : kept_) {
      AlarmData a;
      if (!AlarmOf(k.record, true, &a)) continue;
      a.reasons = k.reasons;
      a.firedTime = k.firedTime;
      alarmList.Add(a);
    }
    kept_.clear();
    keptValid_ = false;
    return;
  }

  const std::string path = AlarmFilePath();
  // A file that is there but cannot be read loads no alert and is left alone by the saves
  // (it cannot be kept aside as a foreign one is).
  std::string file;
  bool newlyHeld = false;
  const StoreFileRead read = ReadStoreFile(path, &file, &newlyHeld);
  if (newlyHeld) MessageBox(nullptr, kAlarmUnreadableText, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  if (read != StoreFileRead::Read) return;
  const int64_t size = static_cast<int64_t>(file.size());
  int recordSize = 0;
  if (file.size() >= 6) {
    if (std::memcmp(file.data(), kAlarmFileMagic, 6) == 0) recordSize = kAlarmRecordSize;
    if (std::memcmp(file.data(), kAlarmFileMagicV3, 6) == 0) recordSize = kAlarmRecordSizeV3;
  }
  if (recordSize == 0) {
    // Not an alert file of ours: kept aside, so that the next save does not destroy it.
    MoveFileEx(path.c_str(), (path + kAlarmBadFileSuffix).c_str(), MOVEFILE_REPLACE_EXISTING);
    return;
  }
  const int64_t n = std::min<int64_t>((size - kAlarmFileHeaderSize) / recordSize, kMaxAlarms);
  if (n <= 0) return;
  DWORD flags = 0;
  std::memcpy(&flags, file.data() + 6, sizeof flags);
  soundOption = (flags & kAlarmOptionSound) != 0;
  popupOption = (flags & kAlarmOptionPopup) != 0;
  const bool withWave = recordSize == kAlarmRecordSize;
  const size_t step = static_cast<size_t>(recordSize);
  for (size_t at = kAlarmFileHeaderSize; alarmList.GetSize() < n && at + step <= file.size(); at += step) {
    AlarmFileRecord record{};
    std::memcpy(&record, file.data() + at, step);
    AlarmData a;
    if (AlarmOf(record, withWave, &a)) alarmList.Add(a);
  }
}

bool TAlarm::Save() {
  const int n = alarmList.GetSize();
  std::vector<AlarmFileRecord> records;
  records.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) records.push_back(RecordOf(At(i)));

  std::vector<char> bytes(kAlarmFileHeaderSize + records.size() * sizeof(AlarmFileRecord));
  const DWORD flags = (soundOption ? kAlarmOptionSound : 0) | (popupOption ? kAlarmOptionPopup : 0);
  std::memcpy(bytes.data(), kAlarmFileMagic, 6);
  std::memcpy(bytes.data() + 6, &flags, sizeof flags);
  if (!records.empty()) std::memcpy(bytes.data() + kAlarmFileHeaderSize, records.data(), records.size() * sizeof(AlarmFileRecord));

  // A file that could not be read is not replaced (its load said so).
  const std::string path = AlarmFilePath();
  const bool held = StoreFileHeld(path);
  if (!held && ReplaceFileWith(path.c_str(), bytes.data(), bytes.size())) {
    kept_.clear();
    keptValid_ = false;
    return true;
  }
  // The file keeps what it had; the next load takes the list from here instead.
  kept_.clear();
  for (int i = 0; i < n; ++i) kept_.push_back(KeptAlarm{records[static_cast<size_t>(i)], At(i).reasons, At(i).firedTime});
  keptValid_ = true;
  if (!held && !saveFailureShown_) {
    saveFailureShown_ = true;
    MessageBox(nullptr, kAlarmSaveFailedText, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
  return false;
}
