// Program-wide paths and settings: the user folder, the colour and font tables of the
// current theme, the chart period list and its order, the largest series length, the
// program clock, the shared bar buffer and the hot-key table.
//
// All of it is program-wide data that other modules read directly. InitUtilData() fills
// it; the program entry calls it before anything else runs, and tests call it in their
// fixtures. Everything here is for the GUI thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "elib/PackTime.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
// One font of the font table.
struct FONTITEM {
  BYTE bold;      // 1 = bold weight, anything else normal
  char face[15];  // zero-terminated, at most 14 bytes
  int32_t size;   // the size the windows apply (some add their zoom offset)
};
static_assert(sizeof(FONTITEM) == 20);
static_assert(offsetof(FONTITEM, size) == 16);

// One key binding of one command.
struct HOTKEYITEM {
  int16_t listPos;   // row in the hot-key editor and search order of FindHotKeyCommand
  WORD commandId;    // 1..82; 0 ends the table
  DWORD keys;        // HK_* flags
  char chars[16];    // typed characters, zero-terminated, at most 15
  char name[16];     // command name shown to the user, zero-terminated
};
static_assert(sizeof(HOTKEYITEM) == 40);
static_assert(offsetof(HOTKEYITEM, keys) == 4 && offsetof(HOTKEYITEM, chars) == 8 &&
              offsetof(HOTKEYITEM, name) == 24);
#pragma pack(pop)

// Key flags of a HOTKEYITEM. Bits 4..29 are the named keys; at most one of them is set.
enum : DWORD {
  HK_CTRL = 1u << 0,
  HK_SHIFT = 1u << 1,
  HK_ALT = 1u << 2,
  HK_ENTER = 1u << 3,  // typed binding: its characters (or its modifiers alone), then Enter
  HK_TAB = 1u << 4,
  HK_BACKSPACE = 1u << 5,
  HK_INSERT = 1u << 6,
  HK_DELETE = 1u << 7,
  HK_HOME = 1u << 8,
  HK_END = 1u << 9,
  HK_PAGEUP = 1u << 10,
  HK_PAGEDOWN = 1u << 11,
  HK_UP = 1u << 12,
  HK_LEFT = 1u << 13,
  HK_DOWN = 1u << 14,
  HK_RIGHT = 1u << 15,
  HK_SPACE = 1u << 16,
  HK_F1 = 1u << 17,  // F1..F9 are bits 17..25
  HK_F10 = 1u << 26,
  HK_F11 = 1u << 27,
  HK_F12 = 1u << 28,
  HK_ESC = 1u << 29,
  HK_MODIFIERS = HK_CTRL | HK_SHIFT | HK_ALT,
  HK_NAMEDKEYS = 0x3FFFFFF0u,  // bits 4..29
};
constexpr DWORD HK_FKEY(int n) { return n <= 9 ? (HK_F1 << (n - 1)) : (HK_F10 << (n - 10)); }

// Chart period codes 0..14 (texts of CycleOrder in brackets).
enum : BYTE {
  PERIOD_TICK = 0,      // T
  PERIOD_MIN1 = 1,      // 1
  PERIOD_MIN3 = 2,      // 3
  PERIOD_ANYMIN = 3,    // Y
  PERIOD_MIN5 = 4,      // 5
  PERIOD_MIN15 = 5,     // 15
  PERIOD_MIN30 = 6,     // 30
  PERIOD_MIN60 = 7,     // 60
  PERIOD_DAY = 8,       // D
  PERIOD_WEEK = 9,      // W
  PERIOD_MONTH = 10,    // M
  PERIOD_QUARTER = 11,  // S
  PERIOD_ANYDAY = 12,   // X
  PERIOD_MIN120 = 13,   // 120
  PERIOD_MIN240 = 14,   // 240
  PERIOD_COUNT = 15,
};
// The CycleOrder text of a period code ("" for a code above 14).
const char *PeriodCodeText(int code);

constexpr int kColorCount = 64;
constexpr int kFontCount = 16;
constexpr int kHotKeyCount = 128;
constexpr int kHotKeyCommands = 82;
constexpr int kDefaultMaxDataRecords = 15000;
// MaxDataRecords is kept within 1..kMaxDataRecordsLimit so the bar buffer size
// (MaxDataRecords x 32 + 100) stays well inside 32 bits.
constexpr int kMaxDataRecordsLimit = 1000000;

// ---- Program-wide data ----
extern char UserPath[260];             // the user folder, always ending in a backslash
extern int32_t CurrentTheme;           // LastTheme
extern int32_t MaxDataRecords;         // largest series length
extern PACKTIME ProgramClock;          // program clock, UTC
extern COLORREF ColorTable[kColorCount];  // entry i holds key COLOR(i+1)
extern FONTITEM FontTable[kFontCount];
extern BYTE PeriodOrder[PERIOD_COUNT];  // period codes in the user's order
extern BYTE PeriodShown[PERIOD_COUNT];  // 1 = offered in the period cycle and buttons
extern HOTKEYITEM HotKeyTable[kHotKeyCount];

// Colour-table indexes of the price colours.
constexpr int COLOR_PRICE_DOWN = 18;  // COLOR19
constexpr int COLOR_PRICE_EQUAL = 19;  // COLOR20
constexpr int COLOR_PRICE_UP = 20;    // COLOR21

// Modifier and Num Lock state for FindHotKeyCommand.
struct HotKeyState {
  bool ctrl;
  bool shift;
  bool alt;
  bool numLock;
};

class TUtilData {
 public:
  constexpr TUtilData() = default;
  ~TUtilData();  // frees the shared bar buffer
  TUtilData(const TUtilData &) = delete;
  TUtilData &operator=(const TUtilData &) = delete;

  // Theme, series length, colours, fonts, period list and hot keys, in that order.
  static void LoadSettings();
  // Refill the colour or font table from the sections of `theme`.
  static void ReadColors(int theme);
  static void ReadFonts(int theme);
  // 19 when the price is 0 or equals the reference, 20 above it, 18 below (unsigned).
  static int PriceColor(DWORD price, DWORD reference);
  static void LoadCycleOrder();
  static void SaveCycleOrder();
  // The program clock from the system clock (UTC).
  static void UpdateDate();
  // MaxDataRecords x 32 + 100 bytes, allocated on the first call; null when the
  // allocation fails (asked again next time). Callers may overwrite it freely.
  static void *GetBarBuffer();
  // Returns the bar buffer to the heap (the destructor's step).
  static void FreeBarBuffer();
  static void LoadHotKeys();
  static void SaveHotKeys();
  // Fills the key flags and characters of `item` from `text`; the text is cleaned in place.
  static void ParseHotKey(HOTKEYITEM *item, char *text);
  // The text of one binding into out (outSize bytes; 48 always suffice).
  static void FormatHotKey(const HOTKEYITEM *item, char *out, size_t outSize = 48);
  // The command whose single-key binding matches a pressed virtual key with the current
  // modifier state, or 0. The second form takes the state instead of asking the keyboard.
  static int FindHotKeyCommand(UINT vk);
  static int FindHotKeyCommand(UINT vk, const HotKeyState &state);
};

// The one instance (its destructor frees the bar buffer at exit).
extern TUtilData UtilData;

// Start-up: makes the program folder (programFolder, a Windows or native path; null for
// the folder of the running program) the working directory, settles the user folder from
// "..\CFG\UserPath.INI", prepares the user files and loads every setting. Safe to call
// again (tests do): each call runs the start-up steps anew.
void InitUtilData(const char *programFolder = nullptr);

// ---- Settings files ----
// "..\CFG\SETTING.INI", the shared settings.
extern const char *const kSharedSettingFile;
// The user folder followed by fileName ("%sSETTING.INI").
void UserFilePath(char *out, size_t outSize, const char *fileName);
// The user SETTING.INI.
const char *UserSettingFile();
// Keys of the user SETTING.INI alone.
DWORD ReadUserString(const char *section, const char *key, const char *defaultValue, char *out, DWORD outSize);
int ReadUserInt(const char *section, const char *key, int defaultValue);
BOOL WriteUserString(const char *section, const char *key, const char *value);
// A key of the user SETTING.INI; when the user file does not have it, the same key of the
// shared file, and the default when neither has it. ReadSettingString returns the length.
DWORD ReadSettingString(const char *section, const char *key, const char *defaultValue, char *out, DWORD outSize);
int ReadSettingInt(const char *section, const char *key, int defaultValue);
