#include "datacore/TUtilData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datacore/QuoteProto.h"
#include "elib/EFile.h"
#include "elib/EMem.h"
#include "elib/FileReplace.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Library.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/Profile.h"

// ---- Program-wide data ----
char UserPath[260] = {};
int32_t CurrentTheme = 0;
int32_t MaxDataRecords = kDefaultMaxDataRecords;
PACKTIME ProgramClock = 0;
COLORREF ColorTable[kColorCount] = {};
FONTITEM FontTable[kFontCount] = {};
BYTE PeriodOrder[PERIOD_COUNT] = {};
BYTE PeriodShown[PERIOD_COUNT] = {};
HOTKEYITEM HotKeyTable[kHotKeyCount] = {};

TUtilData UtilData;

const char *const kSharedSettingFile = "..\\CFG\\SETTING.INI";

namespace {

const char *const kUserPathIni = "..\\CFG\\UserPath.INI";
const char *const kDefaultCycleOrder = "0T,11,13,15,115,130,160,1120,1240,0Y,1D,1W,1M,1S,0X";
const char *const kDefaultFont = "0,11,宋体";

void *g_barBuffer = nullptr;
char g_userSettingFile[300] = {};

const char *const kPeriodTexts[PERIOD_COUNT] = {"T", "1",  "3", "Y", "5", "15",  "30", "60",
                                                "D", "W",  "M", "S", "X", "120", "240"};

// ---- Built-in hot-key table ----
struct HotKeyDefault {
  const char *name;
  const char *keys;  // "" = no binding
};
// Index id - 1.
const HotKeyDefault kHotKeyDefaults[kHotKeyCommands] = {
    {"闪电图", "0+ENTER"},        {"1分钟线", "1+ENTER"},       {"3分钟线", ""},
    {"5分钟线", "2+ENTER"},       {"15分钟线", "3+ENTER"},      {"30分钟线", "4+ENTER"},
    {"60分钟线", "5+ENTER"},      {"120分钟线", ""},            {"240分钟线", ""},
    {"日线", "6+ENTER"},          {"周线", "7+ENTER"},          {"月线", "8+ENTER"},
    {"季线", "9+ENTER"},          {"任意分钟", "M+ENTER"},      {"任意天", "D+ENTER"},
    {"上证Ａ股", "1+ENTER"},      {"上证Ｂ股", "2+ENTER"},      {"上证债券", "5+ENTER"},
    {"深证Ａ股", "3+ENTER"},      {"深证Ｂ股", "4+ENTER"},      {"深证债券", "6+ENTER"},
    {"上证Ａ股涨幅", "61+ENTER"}, {"上证Ｂ股涨幅", "62+ENTER"}, {"上证债券涨幅", "65+ENTER"},
    {"深证Ａ股涨幅", "63+ENTER"}, {"深证Ｂ股涨幅", "64+ENTER"}, {"深证债券涨幅", "66+ENTER"},
    {"成交明细", "F1"},           {"成交明细", "01+ENTER"},     {"价量分布", "F2"},
    {"价量分布", "02+ENTER"},     {"上证领先指标", "F3"},       {"上证领先指标", "03+ENTER"},
    {"深证领先指标", "F4"},       {"深证领先指标", "04+ENTER"}, {"图形切换", "F5"},
    {"图形切换", "05+ENTER"},     {"自选品种", "F6"},           {"自选品种", "06+ENTER"},
    {"窗口缩放", "F7"},           {"窗口缩放", "07+ENTER"},     {"周期循环", "F8"},
    {"周期循环", "08+ENTER"},     {"新闻资讯", "F9"},           {"新闻资讯", "09+ENTER"},
    {"基本面资料", "F10"},        {"基本面资料", "10+ENTER"},   {"网上交易", "F12"},
    {"信息地雷", "16+ENTER"},     {"上交所公告", "71+ENTER"},   {"深交所公告", "72+ENTER"},
    {"沪Ａ综合排名", "81+ENTER"}, {"沪Ｂ综合排名", "82+ENTER"}, {"沪债券综合排名", "85+ENTER"},
    {"深Ａ综合排名", "83+ENTER"}, {"深Ｂ综合排名", "84+ENTER"}, {"深债券综合排名", "86+ENTER"},
    {"循环报价", "-"},            {"全屏", "CTRL+P"},           {"关闭窗口", "CTRL+F4"},
    {"页面循环", "CTRL+S"},       {"数据刷新", ""},             {"添加板块", "CTRL+M"},
    {"关闭板块", "CTRL+C"},       {"加入自选", "CTRL+Z"},       {"信息窗口", "CTRL+L"},
    {"商品叠加", "CTRL+O"},       {"套利分析", "CTRL+A"},       {"画线工具", "ALT+F12"},
    {"前复权", "CTRL+V"},         {"后复权", "CTRL+B"},         {"指标管理", "CTRL+F"},
    {"坐标反转", "CTRL+R"},       {"反向周期循环", "SHIFT+F8"}, {"反向页面循环", "SHIFT+CTRL+S"},
    {"退出", "ALT+F4"},           {"指标上翻", "/"},            {"指标上翻", "HOME"},
    {"指标下翻", "*"},            {"指标下翻", "END"},          {"预警设置", ""},
    {"分时图", ""},
};

// The list position of each command id (index id - 1): the commands are listed in the
// order 1, 82, 2..43, 74, 44..61, 75, 62..73, 77..81, 76.
struct ListPositions {
  int16_t pos[kHotKeyCommands];
  ListPositions() : pos() {
    int next = 0;
    auto put = [&](int id) { pos[id - 1] = static_cast<int16_t>(next++); };
    put(1);
    put(82);
    for (int id = 2; id <= 43; ++id) put(id);
    put(74);
    for (int id = 44; id <= 61; ++id) put(id);
    put(75);
    for (int id = 62; id <= 73; ++id) put(id);
    for (int id = 77; id <= 81; ++id) put(id);
    put(76);
  }
};
const ListPositions &HotKeyListPositions() {
  static const ListPositions positions;
  return positions;
}

// Named keys in the order ParseHotKey tests them (longer texts before their prefixes).
struct NamedKey {
  const char *text;
  DWORD bit;
};
const NamedKey kNamedKeys[] = {
    {"TAB", HK_TAB},         {"BACKSPACE", HK_BACKSPACE}, {"INSERT", HK_INSERT}, {"DELETE", HK_DELETE},
    {"HOME", HK_HOME},       {"END", HK_END},             {"PAGEUP", HK_PAGEUP}, {"PAGEDOWN", HK_PAGEDOWN},
    {"UP", HK_UP},           {"LEFT", HK_LEFT},           {"DOWN", HK_DOWN},     {"RIGHT", HK_RIGHT},
    {"SPACE", HK_SPACE},     {"F12", HK_F12},             {"F11", HK_F11},       {"F10", HK_F10},
    {"F1", HK_FKEY(1)},      {"F2", HK_FKEY(2)},          {"F3", HK_FKEY(3)},    {"F4", HK_FKEY(4)},
    {"F5", HK_FKEY(5)},      {"F6", HK_FKEY(6)},          {"F7", HK_FKEY(7)},    {"F8", HK_FKEY(8)},
    {"F9", HK_FKEY(9)},
};

// The text of the named key set in `keys` (null when none).
const char *NamedKeyText(DWORD keys) {
  if (keys & HK_ESC) return "ESC";
  for (const NamedKey &k : kNamedKeys) {
    if (keys & k.bit) return k.text;
  }
  return nullptr;
}

// True when the last byte of text is a backslash that stands on its own (not the trail
// byte of a GBK character).
bool EndsWithBackslash(const char *text) {
  const std::string_view s(text);
  size_t i = 0;
  bool last = false;
  while (i < s.size()) {
    const size_t len = platform::GbkCharLength(s, i);
    last = (len == 1 && s[i] == '\\');
    i += len;
  }
  return last;
}

// Positions of the standalone backslashes of text.
size_t LastBackslash(const char *text, size_t length) {
  const std::string_view s(text, length);
  size_t found = std::string_view::npos;
  size_t i = 0;
  while (i < s.size()) {
    const size_t len = platform::GbkCharLength(s, i);
    if (len == 1 && s[i] == '\\') found = i;
    i += len;
  }
  return found;
}

bool FolderIsWritable(const char *folder) {
  char probe[300];
  std::snprintf(probe, sizeof probe, "%sAccesChk.tmp", folder);
  const int32_t h = EFileOpen(probe, "wb");
  if (h == -1) return false;
  EFileClose(h);
  DeleteFile(probe);
  return true;
}

// The user's application-data folder in Windows spelling: %APPDATA% as Windows sets it,
// else the XDG data folder ($XDG_DATA_HOME, or $HOME/.local/share); created when missing.
// False when the system gives none (an APPDATA set but empty counts as none).
bool GetAppDataFolder(std::string *out) {
  std::string folder;
  if (const char *appData = std::getenv("APPDATA")) {
    folder = appData;
  } else if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] != '\0') {
    folder = xdg;
  } else if (const char *home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    folder = std::string(home) + "/.local/share";
  }
  if (folder.empty()) return false;
  if (folder[0] == '/') folder = platform::WindowsPathFromNative(folder);
  if (folder.empty()) return false;
  CreateDirs(folder.c_str());
  while (folder.size() > 3 && EndsWithBackslash(folder.c_str())) folder.pop_back();
  *out = folder;
  return true;
}

// "<application-data folder>\norv", or "..\cfg\user" when the system gives no such folder.
std::string UserFolderBase() {
  std::string appData;
  if (GetAppDataFolder(&appData)) return appData + "\\norv";
  return "..\\cfg\\user";
}

void SetUserPath(const std::string &path) {
  platform::CopyGbkField(UserPath, sizeof UserPath, path);
  std::snprintf(g_userSettingFile, sizeof g_userSettingFile, "%sSETTING.INI", UserPath);
  // Printed documents go to the user's own folder unless the print dialog names another.
  platform::SetDefaultPrintFolder(platform::ResolvePath(std::string(UserPath) + "PRINT"));
}

// Steps 2 to 4 of the start-up: the user folder.
void SettleUserFolder() {
  char configured[260] = {};
  GetPrivateProfileString("Path", "UserPath", "", configured, sizeof configured, kUserPathIni);
  size_t n = std::strlen(configured);
  if (n == 0) {
    // Nothing configured: the default folder, never written back.
    const std::string folder = UserFolderBase() + "\\";
    CreateDirs(folder.c_str());
    SetUserPath(folder);
    return;
  }

  bool usable = true;
  if (!EndsWithBackslash(configured)) {
    if (n + 1 < sizeof configured) {
      configured[n++] = '\\';
      configured[n] = '\0';
    } else {
      usable = false;  // no room for the backslash: treat it as unusable
    }
  }
  if (usable) {
    CreateDirs(configured);
    usable = FolderIsWritable(configured);
  }
  if (usable) {
    SetUserPath(configured);
    return;
  }

  // Not writable: keep the last component and move it below the default base.
  while (n > 0 && EndsWithBackslash(configured)) configured[--n] = '\0';
  const size_t slash = LastBackslash(configured, n);
  std::string component = slash == std::string_view::npos ? std::string("\\") + configured
                                                         : std::string(configured + slash);
  std::string folder = UserFolderBase() + component + "\\";
  if (folder.size() >= sizeof UserPath) folder = UserFolderBase() + "\\";
  CreateDirs(folder.c_str());
  SetUserPath(folder);
  WritePrivateProfileString("Path", "UserPath", UserPath, kUserPathIni);
}

void WriteThemeDefaults(const char *file) {
  static const char *const kColorSections[] = {"COLOR0", "COLOR1", "COLOR2", "COLOR3"};
  for (int theme = 0; theme < 4; ++theme) {
    const char *section = kColorSections[theme];
    if (theme == 1) {
      WritePrivateProfileString(section, "Color32", "16761992", file);
      WritePrivateProfileString(section, "Color56", "16768185", file);
      WritePrivateProfileString(section, "Color62", "16772829", file);
      WritePrivateProfileString(section, "Color61", "15198183", file);
    } else {
      WritePrivateProfileString(section, "Color32", "15198183", file);
      WritePrivateProfileString(section, "Color56", "8404992", file);
      WritePrivateProfileString(section, "Color62", "12615680", file);
      WritePrivateProfileString(section, "Color61", "2631720", file);
      if (theme == 0 || theme == 3) WritePrivateProfileString(section, "Color40", "5263440", file);
    }
  }
  static const char *const kFontSections[] = {"Font0", "Font1", "Font2", "Font3"};
  for (const char *section : kFontSections) {
    WritePrivateProfileString(section, "Font01", "0,19,黑体", file);
    WritePrivateProfileString(section, "Font08", "0,16,Tahoma", file);
    WritePrivateProfileString(section, "Font09", "0,19,Tahoma", file);
    WritePrivateProfileString(section, "Font11", "0,32,Tahoma", file);
    WritePrivateProfileString(section, "Font15", "0,15,Tahoma", file);
  }
  WritePrivateProfileString("Parameter", "ThemeVer", "1", file);
}

// Reads "%d,%d,%s" (bold flag in bit 0 of the first number, size, face). False when the
// two numbers are not there.
bool ParseFont(const char *text, FONTITEM *font) {
  char *end = nullptr;
  const long flags = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char *sizeText = end + 1;
  const long size = std::strtol(sizeText, &end, 10);
  if (end == sizeText) return false;
  const char *face = *end == ',' ? end + 1 : end;
  font->bold = (flags & 1) ? 1 : 0;
  font->size = static_cast<int32_t>(size);
  std::memset(font->face, 0, sizeof font->face);
  platform::CopyGbkField(font->face, sizeof font->face, face);
  return true;
}

// A text that continues with a code text is a match only when the code is followed by a
// comma or the end of the text.
int MatchPeriodCode(const char *p) {
  for (int code = 0; code < PERIOD_COUNT; ++code) {
    const size_t len = std::strlen(kPeriodTexts[code]);
    if (std::strncmp(p, kPeriodTexts[code], len) == 0 && (p[len] == ',' || p[len] == '\0')) return code;
  }
  return -1;
}

void Append(char *out, size_t outSize, const char *text) {
  const size_t used = std::strlen(out);
  if (used + 1 >= outSize) return;
  std::strncat(out, text, outSize - used - 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------

const char *PeriodCodeText(int code) { return code >= 0 && code < PERIOD_COUNT ? kPeriodTexts[code] : ""; }

TUtilData::~TUtilData() { FreeBarBuffer(); }

void TUtilData::FreeBarBuffer() {
  EMemFree(g_barBuffer);
  g_barBuffer = nullptr;
}

void InitUtilData(const char *programFolder) {
  // 1. The program folder becomes the working directory.
  if (programFolder != nullptr && programFolder[0] != '\0') {
    SetCurrentDirectory(programFolder);
  } else {
    char self[1024] = {};
    GetModuleFileName(nullptr, self, sizeof self);
    const size_t slash = LastBackslash(self, strnlen(self, sizeof self));
    if (slash != std::string_view::npos) {
      self[slash] = '\0';
      SetCurrentDirectory(self);
    }
  }
  // 2-4. The user folder.
  SettleUserFolder();
  // 5. The user settings start as a copy of the shared ones.
  if (GetFileAttributes(g_userSettingFile) == INVALID_FILE_ATTRIBUTES) {
    CopyFile(kSharedSettingFile, g_userSettingFile, TRUE);
  }
  // 6. Theme defaults, once.
  if (static_cast<int>(GetPrivateProfileInt("Parameter", "ThemeVer", 0, g_userSettingFile)) < 1) {
    WriteThemeDefaults(g_userSettingFile);
  }
  // 7. The user block file. It is written whole or not at all, so a write cut short leaves
  // no file and the next start writes it again.
  char blocks[300];
  UserFilePath(blocks, sizeof blocks, "blocks.ini");
  if (GetFileAttributes(blocks) == INVALID_FILE_ATTRIBUTES) {
    static const char kBlocks[] = "[FileInfo]\r\nVersion=1\r\n\r\n[我的板块]\r\n";
    static_assert(sizeof kBlocks - 1 == 37);
    if (!ReplaceFileWith(blocks, kBlocks, sizeof kBlocks - 1)) DebugLog("用户板块文件 blocks.ini 写入失败 (InitUtilData)");
  }
  // 8, 9.
  TUtilData::UpdateDate();
  TUtilData::LoadSettings();
}

// ---- Settings files ----

void UserFilePath(char *out, size_t outSize, const char *fileName) {
  std::snprintf(out, outSize, "%s%s", UserPath, fileName);
}

const char *UserSettingFile() { return g_userSettingFile; }

DWORD ReadUserString(const char *section, const char *key, const char *defaultValue, char *out, DWORD outSize) {
  return GetPrivateProfileString(section, key, defaultValue, out, outSize, g_userSettingFile);
}

int ReadUserInt(const char *section, const char *key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, g_userSettingFile));
}

BOOL WriteUserString(const char *section, const char *key, const char *value) {
  return WritePrivateProfileString(section, key, value, g_userSettingFile);
}

namespace {
// A default that no stored value can be: tells an absent key from a present one.
const char kAbsent[] = "\x01\x02" "absent" "\x02\x01";
}  // namespace

DWORD ReadSettingString(const char *section, const char *key, const char *defaultValue, char *out, DWORD outSize) {
  if (out == nullptr || outSize == 0) return 0;
  char probe[sizeof kAbsent + 1];
  GetPrivateProfileString(section, key, kAbsent, probe, sizeof probe, g_userSettingFile);
  const char *file = std::strcmp(probe, kAbsent) == 0 ? kSharedSettingFile : g_userSettingFile;
  return GetPrivateProfileString(section, key, defaultValue, out, outSize, file);
}

int ReadSettingInt(const char *section, const char *key, int defaultValue) {
  char probe[sizeof kAbsent + 1];
  GetPrivateProfileString(section, key, kAbsent, probe, sizeof probe, g_userSettingFile);
  const char *file = std::strcmp(probe, kAbsent) == 0 ? kSharedSettingFile : g_userSettingFile;
  return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, file));
}

// ---- Settings ----

void TUtilData::LoadSettings() {
  CurrentTheme = ReadUserInt("Parameter", "LastTheme", 0);
  const int records =
      static_cast<int>(GetPrivateProfileInt("Parameter", "MaxDataRecords", kDefaultMaxDataRecords, kSharedSettingFile));
  if (records <= 0) {
    MaxDataRecords = kDefaultMaxDataRecords;
  } else if (records > kMaxDataRecordsLimit) {
    MaxDataRecords = kMaxDataRecordsLimit;
  } else {
    MaxDataRecords = records;
  }
  ReadColors(CurrentTheme);
  ReadFonts(CurrentTheme);
  LoadCycleOrder();
  LoadHotKeys();
}

void TUtilData::ReadColors(int theme) {
  char section[24];
  char key[24];
  std::snprintf(section, sizeof section, "Color%d", theme);
  for (int i = 0; i < kColorCount; ++i) {
    std::snprintf(key, sizeof key, "COLOR%02d", i + 1);
    ColorTable[i] = static_cast<COLORREF>(GetPrivateProfileInt(section, key, 0, g_userSettingFile));
  }
}

void TUtilData::ReadFonts(int theme) {
  char section[24];
  char key[16];
  char text[128];
  std::snprintf(section, sizeof section, "Font%d", theme);
  for (int i = 0; i < kFontCount; ++i) {
    std::snprintf(key, sizeof key, "FONT%02d", i + 1);
    GetPrivateProfileString(section, key, kDefaultFont, text, sizeof text, g_userSettingFile);
    if (!ParseFont(text, &FontTable[i])) ParseFont(kDefaultFont, &FontTable[i]);
  }
}

int TUtilData::PriceColor(DWORD price, DWORD reference) {
  if (price == 0 || price == reference) return COLOR_PRICE_EQUAL;
  return price > reference ? COLOR_PRICE_UP : COLOR_PRICE_DOWN;
}

void TUtilData::LoadCycleOrder() {
  char text[66] = {};  // at most 64 characters and two terminating zeros
  ReadUserString("Parameter", "CycleOrder", kDefaultCycleOrder, text, 65);
  text[64] = text[65] = '\0';

  int count = 0;
  const char *p = text;
  while (*p != '\0' && count < PERIOD_COUNT) {
    PeriodShown[count] = *p != '0' ? 1 : 0;
    const int code = MatchPeriodCode(p + 1);
    if (code < 0) {
      ++p;
      continue;
    }
    bool seen = false;
    for (int i = 0; i < count; ++i) seen = seen || PeriodOrder[i] == code;
    if (!seen) PeriodOrder[count++] = static_cast<BYTE>(code);
    p += 1 + std::strlen(kPeriodTexts[code]);
    if (*p == ',') ++p;
  }
  for (int code = 0; code < PERIOD_COUNT && count < PERIOD_COUNT; ++code) {
    bool seen = false;
    for (int i = 0; i < count; ++i) seen = seen || PeriodOrder[i] == code;
    if (!seen) {
      PeriodOrder[count] = static_cast<BYTE>(code);
      PeriodShown[count] = 0;
      ++count;
    }
  }
}

void TUtilData::SaveCycleOrder() {
  char text[128] = {};
  for (int i = 0; i < PERIOD_COUNT; ++i) {
    if (PeriodOrder[i] >= PERIOD_COUNT) continue;
    Append(text, sizeof text, PeriodShown[i] ? "1" : "0");
    Append(text, sizeof text, kPeriodTexts[PeriodOrder[i]]);
    Append(text, sizeof text, ",");
  }
  const size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == ',') text[n - 1] = '\0';
  WriteUserString("Parameter", "CycleOrder", text);
}

void TUtilData::UpdateDate() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  ProgramClock = PackTimeFromSystemTime(st);
}

void *TUtilData::GetBarBuffer() {
  int records = MaxDataRecords;
  if (records <= 0 || records > kMaxDataRecordsLimit) records = kDefaultMaxDataRecords;
  const size_t wanted = static_cast<size_t>(records) * 32u + 100u;
  if (g_barBuffer != nullptr && EMemSize(g_barBuffer) < wanted) {
    EMemFree(g_barBuffer);
    g_barBuffer = nullptr;
  }
  if (g_barBuffer == nullptr) g_barBuffer = EMemAlloc(wanted);
  return g_barBuffer;
}

// ---- Hot keys ----

void TUtilData::LoadHotKeys() {
  std::memset(HotKeyTable, 0, sizeof HotKeyTable);
  char file[300];
  UserFilePath(file, sizeof file, "HotKey.ini");
  char key[16];
  char text[256];
  for (int id = 1; id <= kHotKeyCommands; ++id) {
    std::snprintf(key, sizeof key, "h%u", static_cast<unsigned>(id));
    GetPrivateProfileString("HotKey", key, kHotKeyDefaults[id - 1].keys, text, sizeof text, file);
    HOTKEYITEM &item = HotKeyTable[id - 1];
    item.listPos = HotKeyListPositions().pos[id - 1];
    item.commandId = static_cast<WORD>(id);
    ParseHotKey(&item, text);
    platform::CopyGbkField(item.name, sizeof item.name, kHotKeyDefaults[id - 1].name);
  }
}

void TUtilData::SaveHotKeys() {
  char file[300];
  UserFilePath(file, sizeof file, "HotKey.ini");
  char key[16];
  char text[64];
  for (int i = 0; i < kHotKeyCount && HotKeyTable[i].commandId != 0; ++i) {
    std::snprintf(key, sizeof key, "h%u", static_cast<unsigned>(HotKeyTable[i].commandId));
    FormatHotKey(&HotKeyTable[i], text, sizeof text);
    WritePrivateProfileString("HotKey", key, text, file);
  }
}

void TUtilData::ParseHotKey(HOTKEYITEM *item, char *text) {
  if (item == nullptr) return;
  item->keys = 0;
  std::memset(item->chars, 0, sizeof item->chars);
  if (text == nullptr || text[0] == '\0') return;

  // Clean in place: capitals, digits and the signs ` - = \ [ ] ; ' , . / * + stay; every
  // other character goes, a GBK character with both its bytes.
  {
    const std::string_view src(text);
    size_t out = 0;
    size_t i = 0;
    while (i < src.size()) {
      const size_t len = platform::GbkCharLength(src, i);
      const char c = src[i];
      i += len;
      if (len != 1) continue;
      if (c >= 'a' && c <= 'z') {
        text[out++] = static_cast<char>(c - 'a' + 'A');
      } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("`-=\\[];',./*+", c) != nullptr) {
        text[out++] = c;
      }
    }
    text[out] = '\0';
  }

  DWORD keys = 0;
  size_t chars = 0;
  const char *p = text;
  auto startsWith = [&](const char *word) { return std::strncmp(p, word, std::strlen(word)) == 0; };
  while (*p != '\0') {
    if (startsWith("CTRL+ENTER")) {
      keys |= HK_CTRL | HK_ENTER;
      break;
    }
    if (startsWith("CTRL+")) {
      keys |= HK_CTRL;
      p += 5;
      continue;
    }
    if (startsWith("SHIFT+ENTER")) {
      keys |= HK_SHIFT | HK_ENTER;
      break;
    }
    if (startsWith("SHIFT+")) {
      keys |= HK_SHIFT;
      p += 6;
      continue;
    }
    if (startsWith("ALT+ENTER")) {
      keys |= HK_ALT | HK_ENTER;
      break;
    }
    if (startsWith("ALT+")) {
      keys |= HK_ALT;
      p += 4;
      continue;
    }
    if (startsWith("+ENTER")) {
      if ((keys & HK_MODIFIERS) != 0 || chars > 0) keys |= HK_ENTER;
      break;
    }
    const NamedKey *named = nullptr;
    for (const NamedKey &k : kNamedKeys) {
      if (startsWith(k.text)) {
        named = &k;
        break;
      }
    }
    if (named != nullptr) {
      keys |= named->bit;
      break;
    }
    if (chars < 15) item->chars[chars++] = *p;
    ++p;
  }

  // Make the binding one of the three forms.
  if (keys & HK_NAMEDKEYS) {
    std::memset(item->chars, 0, sizeof item->chars);
    chars = 0;
    keys &= ~HK_ENTER;
  }
  if (chars > 0 && (keys & HK_MODIFIERS) != 0) keys &= ~HK_ENTER;
  if ((keys & HK_ENTER) == 0 && chars > 1) {
    std::memset(item->chars + 1, 0, sizeof item->chars - 1);
    chars = 1;
  }
  // Modifiers need something to modify: a named key, a character, or Enter ("CTRL+ENTER").
  if ((keys & HK_NAMEDKEYS) == 0 && chars == 0 && (keys & HK_ENTER) == 0) keys = 0;
  item->keys = keys;
}

void TUtilData::FormatHotKey(const HOTKEYITEM *item, char *out, size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  out[0] = '\0';
  if (item == nullptr) return;
  const DWORD k = item->keys;
  const bool ctrl = k & HK_CTRL;
  const bool alt = k & HK_ALT;
  const bool shift = k & HK_SHIFT;
  const bool enter = k & HK_ENTER;
  if (ctrl && alt && shift && enter) return Append(out, outSize, "CTRL+ALT+SHIFT+ENTER");
  if (ctrl && alt && enter) return Append(out, outSize, "CTRL+ALT+ENTER");
  if (ctrl && shift && enter) return Append(out, outSize, "CTRL+SHIFT+ENTER");
  if (alt && shift && enter) return Append(out, outSize, "ALT+SHIFT+ENTER");
  if (ctrl && enter) return Append(out, outSize, "CTRL+ENTER");

  bool enterWritten = false;
  if (ctrl) Append(out, outSize, "CTRL+");
  if (alt && enter) {
    Append(out, outSize, "ALT+ENTER");
    enterWritten = true;
  } else if (alt) {
    Append(out, outSize, "ALT+");
  }
  if (!enterWritten) {
    if (shift && enter) {
      Append(out, outSize, "SHIFT+ENTER");
      enterWritten = true;
    } else if (shift) {
      Append(out, outSize, "SHIFT+");
    }
  }
  if (const char *named = NamedKeyText(k)) return Append(out, outSize, named);

  char chars[16];
  std::memcpy(chars, item->chars, 15);
  chars[15] = '\0';
  Append(out, outSize, chars);
  if (enter && !enterWritten) Append(out, outSize, out[0] != '\0' ? "+ENTER" : "ENTER");
}

int TUtilData::FindHotKeyCommand(UINT vk, const HotKeyState &state) {
  // Keypad keys: digits with Num Lock on, navigation keys with it off.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    if (state.numLock) {
      vk = '0' + (vk - VK_NUMPAD0);
    } else {
      // Keypad 0..9; keypad 5 is no key at all.
      static const UINT kNavigation[10] = {VK_INSERT, VK_END,   VK_DOWN, VK_NEXT, VK_LEFT,
                                           0,         VK_RIGHT, VK_HOME, VK_UP,   VK_PRIOR};
      vk = kNavigation[vk - VK_NUMPAD0];
      if (vk == 0) return 0;
    }
  }

  // What the key is: a named-key bit, or a character.
  DWORD bit = 0;
  char sign = 0;
  switch (vk) {
    case VK_BACK: bit = HK_BACKSPACE; break;
    case VK_TAB: bit = HK_TAB; break;
    case VK_RETURN: bit = HK_ENTER; break;
    case VK_ESCAPE: bit = HK_ESC; break;
    case VK_SPACE: bit = HK_SPACE; break;
    case VK_PRIOR: bit = HK_PAGEUP; break;
    case VK_NEXT: bit = HK_PAGEDOWN; break;
    case VK_END: bit = HK_END; break;
    case VK_HOME: bit = HK_HOME; break;
    case VK_LEFT: bit = HK_LEFT; break;
    case VK_UP: bit = HK_UP; break;
    case VK_RIGHT: bit = HK_RIGHT; break;
    case VK_DOWN: bit = HK_DOWN; break;
    case VK_INSERT: bit = HK_INSERT; break;
    case VK_DELETE: bit = HK_DELETE; break;
    case VK_MULTIPLY: sign = '*'; break;
    case VK_ADD: sign = '+'; break;
    case VK_SUBTRACT: sign = '-'; break;
    case VK_DECIMAL: sign = '.'; break;
    case VK_DIVIDE: sign = '/'; break;
    case 0xBA: sign = ';'; break;
    case 0xBB: sign = '='; break;
    case 0xBC: sign = ','; break;
    case 0xBD: sign = '-'; break;
    case 0xBE: sign = '.'; break;
    case 0xBF: sign = '/'; break;
    case 0xC0: sign = '`'; break;
    case 0xDB: sign = '['; break;
    case 0xDC: sign = '\\'; break;
    case 0xDD: sign = ']'; break;
    case 0xDE: sign = '\''; break;
    default:
      if (vk >= VK_F1 && vk <= VK_F12) {
        bit = HK_FKEY(static_cast<int>(vk - VK_F1) + 1);
      } else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        sign = static_cast<char>(vk);
      }
      break;
  }
  if (bit == 0 && sign == 0) return 0;

  // The records in list order.
  const HOTKEYITEM *ordered[kHotKeyCommands] = {};
  for (int i = 0; i < kHotKeyCommands; ++i) {
    const HOTKEYITEM &item = HotKeyTable[i];
    if (item.commandId != 0 && item.listPos >= 0 && item.listPos < kHotKeyCommands && ordered[item.listPos] == nullptr) {
      ordered[item.listPos] = &item;
    }
  }
  for (const HOTKEYITEM *item : ordered) {
    if (item == nullptr) continue;
    const size_t chars = strnlen(item->chars, sizeof item->chars);
    if (chars > 1 || (chars == 1 && (item->keys & HK_ENTER) != 0)) continue;
    const bool matches = (bit != 0 && (item->keys & bit) != 0) || (sign != 0 && chars == 1 && item->chars[0] == sign);
    if (!matches) continue;
    if (((item->keys & HK_CTRL) != 0) != state.ctrl) continue;
    if (((item->keys & HK_SHIFT) != 0) != state.shift) continue;
    if (((item->keys & HK_ALT) != 0) != state.alt) continue;
    return item->commandId;
  }
  return 0;
}
