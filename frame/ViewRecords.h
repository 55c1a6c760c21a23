// The two records that describe a view of a page: VIEW_ATTR_12 (what the view shows: its
// kind, its instrument and the options of that kind) and MVCDATA_12 (the state the view
// hands back when its page is saved and receives again when the page is reopened). Both
// are plain byte images with the layouts of the page file (pages/PageFile.h), little-endian.
//
// Also the conversion of an older 340-byte attribute image and a 4,088-byte view-data image,
// and the user's view defaults (the defaults of each view kind are the pages', in
// pages/ViewDefaults.h).
//
// Several routines read the user's view defaults from "%sdefui.ini" of the user folder,
// section [UI]: "Property" (property bits), "DetailItem" (up to 26 comma-separated detail
// codes, one byte each), "MainGraph", "SubGraph", "DefCycle" and "InfoVisible". GUI thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

// View kinds (the 16-bit value at the start of VIEW_ATTR_12).
enum : int16_t {
  VIEW_EMPTY = 0,          // a placeholder that invites the user to choose a content
  VIEW_TREND = 0x1001,     // trend and tick chart
  VIEW_TECH = 0x1002,      // technical chart
  VIEW_RANKING = 0x2000,   // ranking board
  VIEW_REPORT = 0x2001,    // quote board
  VIEW_NEWS = 0x2003,      // news
  VIEW_F10 = 0x2004,       // F10 text
  VIEW_NOTES = 0x2005,     // notes
};

// Trend chart option bits (attribute offset 328): tick-chart mode; the tick chart asked
// for when the view was made (a stored tick chart, switched on at the view's first show);
// the full-view modes (trade details 2, price-volume distribution 4).
constexpr int32_t kTrendTickMode = 8;
constexpr int32_t kTrendTickAsked = 0x10;
constexpr int32_t kTrendModeBits = 0x2 | 0x4 | kTrendTickMode | kTrendTickAsked;

constexpr int kMaxViewItems = 60;     // item list of the attributes
constexpr int kMaxBoardTabs = 64;     // tab blocks of the view data
constexpr int kMaxBoardColumns = 64;  // column field codes
constexpr int kMaxTechPanes = 6;
constexpr int kMaxOverlays = 8;       // overlay formulas and overlaid instruments
constexpr int kPaneFormulaValues = 16;  // reference lines and parameter values per formula
constexpr int kDetailBytes = 32;      // detail item bytes; the first 26 hold codes
constexpr int kDetailCodes = 26;
constexpr int kFormulaNameBytes = 16;
constexpr int kInstrumentTextBytes = 32;

// A record built with this tag is all zero bytes (its instrument {0, 0, 0}); nothing is
// read from defui.ini.
struct ZeroFilledTag {};
inline constexpr ZeroFilledTag kZeroFilled{};

#pragma pack(push, 1)

// A reference line of a pane's formula as the view data keeps it (the formula's
// CNrIndexRefLine with its 4 unused bytes spelled out, so that copying a line copies all
// 16 bytes).
struct VIEW_REFLINE {
  int32_t style;
  BYTE unused[4];
  double value;  // all 0xFF bytes: the end of a pane's list
};

// What a view shows (376 bytes).
struct VIEW_ATTR_12 {
  int16_t kind;            // 0   VIEW_*
  STKPTR stk;              // 2   the instrument
  WORD reserved6;          // 6   zero
  DWORD columnCount;       // 8   quote board: columns in use
  int32_t fixedColumns;    // 12  quote board: fixed (non-scrolling) columns
  DWORD sortField;         // 16  quote board: field code of the sort column
  BYTE columns[kMaxBoardColumns];  // 20  quote board: field codes in display order
  DWORD itemCount;         // 84  entries of the item list
  DWORD blockNo;           // 88  block the instrument belongs to or was picked from
  WORD items[kMaxViewItems];  // 92  quote board: tab blocks; ranking board: entry 0 its block
  int32_t listPos;         // 212 position of the instrument in the instrument list
  DWORD list;              // 216 instrument list handle (StkList.h); 0 none; run time only
  DWORD periodMultiple;    // 220 technical chart: minutes or days of period codes 3 and 12
                           //     (0 from other versions reads as 1); other kinds carry it
  DWORD paneCount;         // 224 trend chart 1..4, technical chart 1..6
  char paneNames[kMaxTechPanes][kFormulaNameBytes];  // 228 technical chart: pane formulas
  BYTE period;             // 324 technical chart: period code
  BYTE reserved325[3];     // 325
  int32_t options;         // 328 option bits of the kind (trend chart: kTrendTickMode)
  int32_t fontStep;        // 332 quote board: font size step 0..10
  int32_t firstRow;        // 336 quote board: first visible row (-1 none); technical chart: 1
  BYTE detail[kDetailBytes];  // 340 detail item codes, 0 ends the list
  DWORD property;          // 372 property bits

  // Bytes 0..339 zero, then Property and DetailItem from defui.ini.
  VIEW_ATTR_12();
  explicit VIEW_ATTR_12(ZeroFilledTag);

  BYTE *Bytes() { return reinterpret_cast<BYTE *>(this); }
  const BYTE *Bytes() const { return reinterpret_cast<const BYTE *>(this); }
  // Copies a 376-byte image in; the instrument's category is derived again.
  void SetImage(const void *image);

  // Quote board: its 64 tab block numbers, two bytes each, occupy bytes 92..219 (the item
  // list and the two list fields after it, which a board never uses); the count is
  // itemCount. Index 0..63; others read 0 and write nothing.
  WORD BoardTab(int index) const;
  void SetBoardTab(int index, WORD block);
};

// A trend chart's attributes in tick mode: showing the tick chart, or made to show it at
// its first show. Every reader of the mode (the page, the frame, the view) reads this.
inline bool TrendTickMode(const VIEW_ATTR_12 &a) { return (a.options & (kTrendTickMode | kTrendTickAsked)) != 0; }

// The view's data block (4,128 bytes). Groups of fields belong to one view kind; the
// others stay as the constructor left them.
struct MVCDATA_12 {
  DWORD tabCount;          // 0    quote board: tab blocks at 8
  DWORD blockNo;           // 4    quote board and technical chart: attributes' block
  WORD tabs[kMaxBoardTabs];  // 8  quote board: tab block numbers
  DWORD columnCount;       // 136  quote board
  DWORD fixedColumns;      // 140  quote board
  DWORD sortField;         // 144  quote board
  BYTE columns[kMaxBoardColumns];  // 148 quote board: column field codes
  DWORD trendPanes;        // 212  trend chart: panes
  DWORD techPanes;         // 216  technical chart: panes
  char paneNames[kMaxTechPanes][kFormulaNameBytes];  // 220 technical chart, entry 0 the main pane
  char overlayNames[kMaxOverlays][kFormulaNameBytes];  // 316 overlay formulas; first empty ends
  STKPTR overlays[kMaxOverlays];  // 444 overlaid instruments; {255, 255, 0xFFFF} ends
  DWORD overlaySetting;    // 476  32-bit setting of the first overlaid instrument
  VIEW_REFLINE refLines[kMaxTechPanes][kPaneFormulaValues];  // 480 all-0xFF value ends a pane's list
  double params[kMaxTechPanes][kPaneFormulaValues];             // 2016 first 8 bytes 0xFF: none saved
  double overlayParams[kMaxOverlays][kPaneFormulaValues];       // 2784 same convention
  BYTE spread;             // 3808 1: the overlay is a spread chart
  BYTE overlayDisplay;     // 3809 display byte of the first overlaid instrument (1 without)
  BYTE linked;             // 3810 the view follows instruments chosen in other views
  BYTE infoVisible;        // 3811 trend and technical chart: quote panel shown
  float paneFractions[5];  // 3812 technical chart: pane size fractions
  char overlayTexts[kMaxOverlays][kInstrumentTextBytes];  // 3832 "%s %s" of the overlaid instruments
  BYTE detail[kDetailBytes];  // 4088 detail items, as in the attributes
  DWORD property;          // 4120 property bits, as in the attributes
  BYTE unused4124[4];      // 4124

  // Bytes 0..4087 zero; overlaid instrument 0 {255, 255, 0xFFFF}; the value bytes of
  // reference line 0 of each pane and the first 8 bytes of each of the 14 parameter blocks
  // 0xFF; Property and DetailItem from defui.ini.
  MVCDATA_12();
  explicit MVCDATA_12(ZeroFilledTag);

  BYTE *Bytes() { return reinterpret_cast<BYTE *>(this); }
  const BYTE *Bytes() const { return reinterpret_cast<const BYTE *>(this); }
  // Copies a 4,128-byte image in; the overlaid instruments' categories are derived again.
  void SetImage(const void *image);
};

#pragma pack(pop)

static_assert(sizeof(VIEW_ATTR_12) == 376);
static_assert(offsetof(VIEW_ATTR_12, stk) == 2 && offsetof(VIEW_ATTR_12, reserved6) == 6);
static_assert(offsetof(VIEW_ATTR_12, columnCount) == 8 && offsetof(VIEW_ATTR_12, fixedColumns) == 12);
static_assert(offsetof(VIEW_ATTR_12, sortField) == 16 && offsetof(VIEW_ATTR_12, columns) == 20);
static_assert(offsetof(VIEW_ATTR_12, itemCount) == 84 && offsetof(VIEW_ATTR_12, blockNo) == 88);
static_assert(offsetof(VIEW_ATTR_12, items) == 92 && offsetof(VIEW_ATTR_12, listPos) == 212);
static_assert(offsetof(VIEW_ATTR_12, list) == 216 && offsetof(VIEW_ATTR_12, periodMultiple) == 220);
static_assert(offsetof(VIEW_ATTR_12, items) + 2 * kMaxBoardTabs == offsetof(VIEW_ATTR_12, periodMultiple));
static_assert(offsetof(VIEW_ATTR_12, paneCount) == 224 && offsetof(VIEW_ATTR_12, paneNames) == 228);
static_assert(offsetof(VIEW_ATTR_12, period) == 324 && offsetof(VIEW_ATTR_12, options) == 328);
static_assert(offsetof(VIEW_ATTR_12, fontStep) == 332 && offsetof(VIEW_ATTR_12, firstRow) == 336);
static_assert(offsetof(VIEW_ATTR_12, detail) == 340 && offsetof(VIEW_ATTR_12, property) == 372);

static_assert(sizeof(VIEW_REFLINE) == 16 && offsetof(VIEW_REFLINE, value) == 8);
static_assert(sizeof(MVCDATA_12) == 4128);
static_assert(offsetof(MVCDATA_12, blockNo) == 4 && offsetof(MVCDATA_12, tabs) == 8);
static_assert(offsetof(MVCDATA_12, columnCount) == 136 && offsetof(MVCDATA_12, fixedColumns) == 140);
static_assert(offsetof(MVCDATA_12, sortField) == 144 && offsetof(MVCDATA_12, columns) == 148);
static_assert(offsetof(MVCDATA_12, trendPanes) == 212 && offsetof(MVCDATA_12, techPanes) == 216);
static_assert(offsetof(MVCDATA_12, paneNames) == 220 && offsetof(MVCDATA_12, overlayNames) == 316);
static_assert(offsetof(MVCDATA_12, overlays) == 444 && offsetof(MVCDATA_12, overlaySetting) == 476);
static_assert(offsetof(MVCDATA_12, refLines) == 480 && offsetof(MVCDATA_12, params) == 2016);
static_assert(offsetof(MVCDATA_12, overlayParams) == 2784 && offsetof(MVCDATA_12, spread) == 3808);
static_assert(offsetof(MVCDATA_12, overlayDisplay) == 3809 && offsetof(MVCDATA_12, linked) == 3810);
static_assert(offsetof(MVCDATA_12, infoVisible) == 3811 && offsetof(MVCDATA_12, paneFractions) == 3812);
static_assert(offsetof(MVCDATA_12, overlayTexts) == 3832 && offsetof(MVCDATA_12, detail) == 4088);
static_assert(offsetof(MVCDATA_12, property) == 4120 && offsetof(MVCDATA_12, unused4124) == 4124);

// Bytes of an older attribute image and view-data image that the conversions take whole.
constexpr size_t kViewAttr11Bytes = 340;
constexpr size_t kViewData11Bytes = 4088;

// The user's view defaults of defui.ini: "DetailItem" parsed into the 32 detail bytes and
// "Property".
struct ViewUserDefaults {
  BYTE detail[kDetailBytes];
  DWORD property;
};
ViewUserDefaults ReadViewUserDefaults();
// Parses a DetailItem text: up to 26 integers separated by commas, each stored in one
// byte; missing values and the last 6 bytes are 0.
void ParseDetailItems(const char *text, BYTE detail[kDetailBytes]);
// The path "%sdefui.ini" of the user folder.
void DefUiPath(char *out, size_t outSize);
// A value of defui.ini's [UI] section; the default when it has none.
std::string ReadDefUiString(const char *key, const char *defaultValue);
int ReadDefUiInt(const char *key, int defaultValue);
// The texts between the commas of a setting's list (empty ones kept).
std::vector<std::string_view> SplitAtCommas(std::string_view text);
// Property and DetailItem of defui.ini into a record's detail bytes and property bits.
template <typename Record>
void ApplyViewUserDefaults(Record *record) {
  const ViewUserDefaults d = ReadViewUserDefaults();
  std::memcpy(record->detail, d.detail, kDetailBytes);
  record->property = d.property;
}

// An older attribute record (its first 340 bytes equal those of VIEW_ATTR_12) into *attr:
// bytes 0..339 copied, Property and DetailItem from `defaults` (ReadViewUserDefaults()).
void ConvertViewAttr11(const void *image340, const ViewUserDefaults &defaults, VIEW_ATTR_12 *attr);
// An older view data (its first 4,088 bytes equal those of MVCDATA_12) into *data: bytes
// 0..4087 copied, DetailItem and Property from `defaults`, the last 4 bytes zero.
void ConvertViewData11(const void *image4088, const ViewUserDefaults &defaults, MVCDATA_12 *data);
