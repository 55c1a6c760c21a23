// The two files of the user folder that keep what the user drew on the technical charts,
// shared by every chart: "linerec.dat" (drawn objects, per instrument, period and pane
// formula) and "RefLine.dat" (the main pane formula's reference levels, per instrument).
//
// Each operation opens, changes and closes the file in one go. A file is replaced whole
// (ReplaceFileWith), so a crash leaves the old file or the new one. A file whose magic is
// wrong is deleted by every reader and remover; a count that promises more than the file
// holds is taken as what the file holds; a record the chart cannot use (unknown tool,
// values that are not numbers) is skipped.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "techchart/DrawnObjects.h"

class CNrIndex;

#pragma pack(push, 1)
// One drawn object of "linerec.dat"; every record starts zero-filled.
struct DrawnLineRecord {
  char paneFormula[16];  // name of the formula heading the object's pane
  int32_t period;        // the chart's period code
  char market[9];        // market folder name
  char code[7];          // instrument code
  uint16_t tool;
  uint32_t times[2];     // packed times of the anchors
  uint8_t zero[2];
  float values[2];
  char text[256];        // the text object's text
  int32_t fontHeight;
  uint32_t color;
  uint32_t fontStyle;    // 1 bold, 2 italic, 4 underline, 8 strike-out
  char fontFace[32];
};
static_assert(sizeof(DrawnLineRecord) == 356);
static_assert(offsetof(DrawnLineRecord, period) == 16 && offsetof(DrawnLineRecord, market) == 20);
static_assert(offsetof(DrawnLineRecord, code) == 29 && offsetof(DrawnLineRecord, tool) == 36);
static_assert(offsetof(DrawnLineRecord, times) == 38 && offsetof(DrawnLineRecord, zero) == 46);
static_assert(offsetof(DrawnLineRecord, values) == 48 && offsetof(DrawnLineRecord, text) == 56);
static_assert(offsetof(DrawnLineRecord, fontHeight) == 312 && offsetof(DrawnLineRecord, color) == 316);
static_assert(offsetof(DrawnLineRecord, fontStyle) == 320 && offsetof(DrawnLineRecord, fontFace) == 324);

// The reference levels of one instrument in "RefLine.dat".
struct RefLineRecord {
  char market[9];
  char code[7];
  uint8_t decimals[16];
  double values[16];  // a NaN of eight 0xFF bytes after the last level ends a short list
};
static_assert(sizeof(RefLineRecord) == 160);
static_assert(offsetof(RefLineRecord, code) == 9 && offsetof(RefLineRecord, decimals) == 16);
static_assert(offsetof(RefLineRecord, values) == 32);
#pragma pack(pop)

constexpr char kDrawnLineMagic[4] = {'N', 'S', 'L', '6'};
constexpr char kRefLineMagic[4] = {'N', 'S', 'R', '1'};
constexpr size_t kLineFileHeader = 8;
// Font heights a stored text object may have.
constexpr int32_t kMaxLineFontHeight = 200;

// Which records belong to a chart: market folder and code (any case) and, for drawn
// objects, the period code (exact).
struct LineFileKey {
  char market[9] = {};
  char code[7] = {};
  int32_t period = 0;
};
LineFileKey MakeLineFileKey(const char *market, const char *code, int32_t period);
// Two keys name the same records: market and code without regard to case, and with
// `withPeriod` the same period (drawn objects; reference levels are per instrument).
bool SameLineFileKey(const LineFileKey &a, const LineFileKey &b, bool withPeriod);

// The file paths in the user folder ("%slinerec.dat", "%sRefLine.dat").
void DrawnLineFilePath(char *out, size_t size);
void RefLineFilePath(char *out, size_t size);

// The names of the formulas heading the chart's panes (null or "" for a pane without one).
struct PaneFormulaNames {
  int count = 0;
  const char *names[6] = {};
};

// The records of "linerec.dat" that a chart holds, byte for byte: those its last load
// made into objects, or those its last save wrote for its objects. A chart shows only the
// records whose pane formula one of its panes shows, and at most kMaxDrawnLines of them;
// its save replaces exactly the records it holds, so every other record of its key (the
// lines of panes it does not show, those past the ones it shows, those of another chart of
// the key) stays in the file.
using HeldLineRecords = std::vector<DrawnLineRecord>;

// An object as its record keeps it: the formula heading its pane, the key, the tool, the
// anchors, the text with its font, the colour. Two objects with the same record are the
// same drawn line to the file (and to a chart that finds a line again after its list was
// loaded anew).
DrawnLineRecord DrawnLineRecordOf(const TLine &line, const LineFileKey &key, const char *paneFormula);

// Drops every record of the key (the user deleted all lines of the instrument and period).
// False when the file could not be read or written (it is then unchanged); a missing file
// or one with a wrong magic (deleted) counts as done.
bool RemoveDrawnLines(const char *path, const LineFileKey &key);
// Replaces the records the chart holds by its objects (the pane of each object names its
// record), in the place of the first of them (at the end when the file held none of
// them); `held` then holds what was written. An object still being placed (state 0) is
// not written. Nothing is written when the chart held no record and has no placed object.
// False, with the file and `held` unchanged, on failure.
bool SaveDrawnLines(const char *path, const LineFileKey &key, const DrawnLineList &lines, const PaneFormulaNames &panes,
                    HeldLineRecords &held);
// Replaces the list by the chart's records whose pane formula a pane shows (the first
// pane of that name), at most kMaxDrawnLines. `layout` gives each new object its pane's
// context (its context.pane is set first). `held` (may be null) gets the records made
// into objects. Returns the number loaded.
int LoadDrawnLines(const char *path, const LineFileKey &key, DrawnLineList &lines, const PaneFormulaNames &panes,
                   const std::function<void(TLine &)> &layout, HeldLineRecords *held = nullptr);

// The instrument's reference levels: a load sets the formula's levels to those of the
// first record of the instrument (none without one); a save writes the formula's levels
// over that record, in its place, so that the next load finds them (appended when the
// instrument has none), and a formula with no levels removes it, as RemoveRefLines does;
// every other record stays.
bool RemoveRefLines(const char *path, const LineFileKey &key);
bool SaveRefLines(const char *path, const LineFileKey &key, CNrIndex *mainFormula);
bool LoadRefLines(const char *path, const LineFileKey &key, CNrIndex *mainFormula);
