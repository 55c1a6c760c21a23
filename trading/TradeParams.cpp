/*
 * Reads trade settings from INI files into a TradeParams record and writes them back.
 * LoadTradeParams goes through Reader, which looks in the investor's file, then for some keys in
 * the shared file, then falls back to a default; the finished record replaces the caller's in one
 * assignment at the end. The Script functions read the copy behind Params() at each call, so a
 * change there shows on the next call. Auto-stop ticks and default volumes are read straight from
 * the investor's file and kept nowhere here.
 */
#include "trading/TradeParams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Gbk.h"
#include "platform/Profile.h"

namespace {

constexpr const char *kScript = "Script";

// A value as written, or empty when the key is missing from the file.
bool ReadValue(const char *section, const char *key, const char *ini, std::string *out) {
  // A default that no real value is expected to equal, so a missing key can be told from one that
  // is present with odd content.
  const char *const kMissing = "\x01\x02missing";
  char buf[512];
  GetPrivateProfileString(section, key, kMissing, buf, sizeof buf, ini);
  if (std::strcmp(buf, kMissing) == 0) return false;
  *out = buf;
  return true;
}

// A decimal integer (leading blanks and sign allowed, digits up to the first other
// character); false for a text without digits.
bool ParseInt(const std::string &text, long long *out) {
  const char *p = text.c_str();
  char *end = nullptr;
  errno = 0;
  long long v = std::strtoll(p, &end, 10);
  // No digits at all: the caller's value stays untouched, so the result must be checked before it
  // is used.
  if (end == p) return false;
  // Only a number beyond 64 bits lands here. A smaller one such as 5000000000 passes unchanged and
  // is held to the int range later, in Number.
  if (errno == ERANGE) v = v < 0 ? INT_MIN : INT_MAX;
  *out = v;
  return true;
}

// Holds the two file paths for the length of one load. The pointers are borrowed, so the strings
// must outlive the reader.
struct Reader {
  const char *investor;
  const char *shared;

  // The investor's value, else (shared keys) the shared file's, else the default.
  long long Raw(const char *key, long long def, bool sharedKey) const {
    std::string text;
    long long v;
    // A key that is present but has no digits counts as 0, not as the default, and stops the
    // search: "TimeOut=abc" gives 0, not 5.
    if (ReadValue(kScript, key, investor, &text)) return ParseInt(text, &v) ? v : 0;
    if (sharedKey && ReadValue(kScript, key, shared, &text)) return ParseInt(text, &v) ? v : 0;
    return def;
  }
  // Flags are normalised to 0 or 1, so "2" and "-1" both read as 1.
  int Flag(const char *key, int def, bool sharedKey = false) const { return Raw(key, def, sharedKey) != 0 ? 1 : 0; }
  // A number as read: the dialog's ranges are the dialog's, and the file keeps what it has
  // until the dialog writes its own values.
  int Number(const char *key, int def, bool sharedKey = false) const {
    return static_cast<int>(std::clamp<long long>(Raw(key, def, sharedKey), INT_MIN, INT_MAX));
  }
};

}  // namespace

// Built with the member defaults on the first call, so it is usable before anything has been
// loaded.
TradeParams &Params() {
  static TradeParams params;
  return params;
}

void LoadTradeParams(TradeParams *out, const char *investorIni, const char *sharedIni, bool hasPending) {
  const Reader r{investorIni, sharedIni};
  TradeParams p;
  p.FloatUI = r.Flag("FloatUI", 0, true);
  p.FloatUIAutoHide = r.Flag("FloatUIAutoHide", 1, true);
  p.QuickDeal = r.Flag("QuickDeal", 1, true);
  p.Alpha = r.Number("Alpha", 0);
  p.SimpleUI = r.Flag("SimpleUI", 1, true);
  p.KeyboardOp = r.Flag("KeyboardOp", 0, true);
  p.SyncContract = r.Flag("SyncContract", 1);
  p.DirectCancelOrder = r.Flag("DirectCancelOrder", 1);
  p.ClickOrderToClose = r.Flag("ClickOrderToClose", 1);
  p.FastClosePosition = r.Flag("FastClosePosition", 0);
  p.ResetToNow = r.Flag("ResetToNow", 0);
  p.ResetUI = r.Flag("ResetUI", 1);
  p.ResetToOpen = r.Flag("ResetToOpen", 1);
  p.ManualOffset = r.Number("ManualOffset", 0);
  p.PlayDealSound = r.Flag("PlayDealSound", 0);
  {
    char sound[260];
    GetPrivateProfileString(kScript, "DealSound", ".\\成交.wav", sound, sizeof sound, investorIni);
    p.DealSound = sound;
  }
  p.Autopending1 = r.Number("Autopending1", 0);
  p.Autopending3 = r.Flag("Autopending3", 1);
  p.PriceOffset = r.Number("PriceOffset", 0);
  p.TimeOut = r.Number("TimeOut", 5);
  p.ReInputOrder = r.Flag("ReInputOrder", 1);
  p.ActionOnLimit = r.Flag("ActionOnLimit", 0);
  // The automatic-stop offset and time-out default to the quick-action values just read, so those
  // must be read first. With PriceOffset=3 and no PriceOffsetS in the file, both become 3.
  p.PriceOffsetS = r.Number("PriceOffsetS", p.PriceOffset);
  p.TimeOutS = r.Number("TimeOutS", p.TimeOut);
  p.ReInputOrderS = r.Flag("ReInputOrderS", 1);
  p.ActionOnLimitS = r.Flag("ActionOnLimitS", 0);
  p.StopTrigger = r.Number("StopTrigger", 2);
  p.StopTriggerMethodL = r.Number("StopTriggerMethodL", 0);
  p.StopTriggerP = r.Number("StopTriggerP", 1);
  p.StopTriggerMethodP = r.Number("StopTriggerMethodP", 1);
  p.StopLossPrice = r.Flag("StopLossPrice", 0);
  p.StopProfitPrice = r.Flag("StopProfitPrice", 0);
  p.StopExpiredDefault = r.Number("StopExpiredDefault", 0, true);
  // An absent key reads -1, which selects the shared value.
  {
    // Only 0 and 1 count as the investor's own choice; -1, 2 or a larger number all lead to the
    // shared value.
    const long long own = r.Raw("COExpiredDefault", -1, false);
    if (own == 0 || own == 1) {
      p.COExpiredDefault = static_cast<int>(own);
    } else {
      // The validity list has two items: the shared value is taken when it names one.
      const Reader shared{sharedIni, sharedIni};
      // Both paths of this reader are the shared file, so the investor's value cannot come back in
      // here.
      const int value = shared.Number("COExpiredDefault", 0);
      p.COExpiredDefault = value == 1 ? 1 : 0;
    }
  }
  // Overrides what was read above, so this must stay after the two Autopending reads.
  if (!hasPending) {
    p.Autopending1 = 2;
    p.Autopending3 = 0;
  }
  p.ExpressOrder = GetPrivateProfileInt("Config", "ExpressOrder", 0, investorIni) != 0 ? 1 : 0;
  p.Venture = GetPrivateProfileInt("Config", "Venture", 1, investorIni) != 0 ? 1 : 0;
  *out = p;
}

AutoStopTicks ReadAutoStop(const char *section, const char *instrumentCode, const char *investorIni) {
  AutoStopTicks t;
  char value[64];
  GetPrivateProfileString(section, instrumentCode, "0,0,0", value, sizeof value, investorIni);
  unsigned a = 0, b = 0, c = 0;
  // One number is enough. The others keep their 0, so "12" gives a stop-loss of 12 and nothing
  // else.
  if (value[0] && std::sscanf(value, "%u,%u,%u", &a, &b, &c) >= 1) {
    // Too large a value is dropped to 0, not cut to 32767. A negative one wraps to a huge unsigned
    // number and ends as 0 too.
    auto clamp = [](unsigned v) { return v > 32767u ? 0u : v; };
    t.stopLoss = clamp(a);
    t.takeProfit = clamp(b);
    // Tests the stop-loss after its range check, so "40000,20,5" gives 0, 20, 0.
    t.trailing = t.stopLoss == 0 ? 0 : clamp(c);
  }
  return t;
}

int ReadDefaultVolume(const char *instrumentCode, const char *investorIni) {
  // As read: where a volume is made from it, it is held to 1..32767 there.
  return static_cast<int>(GetPrivateProfileInt("DefVol", instrumentCode, 1, investorIni));
}

// Origin 1 selects the automatic-stop settings. Origin 2 shares the quick-action values here and
// differs only in ScriptReInput.
int ScriptPriceOffset(int origin) { return origin == 1 ? Params().PriceOffsetS : Params().PriceOffset; }
int ScriptTimeOut(int origin) { return origin == 1 ? Params().TimeOutS : Params().TimeOut; }
int ScriptActionOnLimit(int origin) { return origin == 1 ? Params().ActionOnLimitS : Params().ActionOnLimit; }
int ScriptReInput(int origin, int stepReInput) {
  if (origin == 1) return Params().ReInputOrderS;
  if (origin == 2) return stepReInput != 0 ? 1 : 0;
  return Params().ReInputOrder;
}

void SaveTradeParams(const TradeParams &p, const char *investorIni) {
  if (!investorIni || !investorIni[0]) return;
  // A new numeric setting needs a row here as well as a read in LoadTradeParams, with the same key
  // spelling, or it is lost at the next load.
  const struct {
    const char *key;
    int value;
  } numbers[] = {{"FloatUI", p.FloatUI},
                 {"FloatUIAutoHide", p.FloatUIAutoHide},
                 {"QuickDeal", p.QuickDeal},
                 {"Alpha", p.Alpha},
                 {"SimpleUI", p.SimpleUI},
                 {"KeyboardOp", p.KeyboardOp},
                 {"SyncContract", p.SyncContract},
                 {"DirectCancelOrder", p.DirectCancelOrder},
                 {"ClickOrderToClose", p.ClickOrderToClose},
                 {"FastClosePosition", p.FastClosePosition},
                 {"ResetToNow", p.ResetToNow},
                 {"ResetUI", p.ResetUI},
                 {"ResetToOpen", p.ResetToOpen},
                 {"ManualOffset", p.ManualOffset},
                 {"PlayDealSound", p.PlayDealSound},
                 {"Autopending1", p.Autopending1},
                 {"Autopending3", p.Autopending3},
                 {"PriceOffset", p.PriceOffset},
                 {"TimeOut", p.TimeOut},
                 {"ReInputOrder", p.ReInputOrder},
                 {"ActionOnLimit", p.ActionOnLimit},
                 {"PriceOffsetS", p.PriceOffsetS},
                 {"TimeOutS", p.TimeOutS},
                 {"ReInputOrderS", p.ReInputOrderS},
                 {"ActionOnLimitS", p.ActionOnLimitS},
                 {"StopTrigger", p.StopTrigger},
                 {"StopTriggerMethodL", p.StopTriggerMethodL},
                 {"StopTriggerP", p.StopTriggerP},
                 {"StopTriggerMethodP", p.StopTriggerMethodP},
                 {"StopLossPrice", p.StopLossPrice},
                 {"StopProfitPrice", p.StopProfitPrice},
                 {"StopExpiredDefault", p.StopExpiredDefault}};
  for (const auto &n : numbers) {
    // The longest int, "-2147483648", takes 12 bytes with its NUL.
    char value[16];
    std::snprintf(value, sizeof value, "%i", n.value);
    WritePrivateProfileString(kScript, n.key, value, investorIni);
  }
  // The limit of 259 bytes matches the loader's 260-byte buffer with its NUL, so a saved path
  // reads back whole.
  WritePrivateProfileString(kScript, "DealSound", p.DealSound.substr(0, platform::GbkSafeLength(p.DealSound, 259)).c_str(),
                            investorIni);
}
