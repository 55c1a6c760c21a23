// The lines of a news view's headline list, built from the news index without a window, so
// that the view, its tests and the benchmark share one path.
//
//   headline   "  %2d/%02d %2d:%02d %s" (month, day, hour, minute, title); a read one
//              starts with "★" in place of its first two bytes       number: the news id
//   separator  "               --- %d/%d ---" before the headlines of another day     -3
//   more       "◇ 查看更多新闻..."                                                       -2
//   completing "◇ 正在补全新闻，请稍候..."                                             -2
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TNewsIndex.h"

struct NewsBranch;

constexpr int32_t kNewsLineMore = -2;
constexpr int32_t kNewsLineSeparator = -3;
constexpr int kNewsBufferEntries = 5000;
constexpr int kNewsSearchBytes = 127;
extern const char *const kNewsMoreLine;
extern const char *const kNewsCompletingLine;
extern const char *const kNewsReadMark;  // "★"

struct NewsLine {
  std::string text;
  int32_t number = 0;
};

// Month, day, hour and minute of a headline: its time field (bits 20-31 hhmm, bits 0-19 a
// date whose last four digits are mmdd) packed with year 0 and moved by the time-zone
// offset of market 0, category 0.
struct NewsTime {
  int month, day, hour, minute;
};
NewsTime NewsItemTime(const NEWSITEM &item);
// The same of a bare time field (the notes lists keep theirs in that form too).
NewsTime NewsFieldTime(DWORD time);
// "  %2d/%02d %2d:%02d %s" of a time field and a title of at most titleBytes bytes.
std::string DatedLine(DWORD time, const char *title, size_t titleBytes);
// The headline line of an item.
std::string NewsHeadline(const NEWSITEM &item);
// Marks a line read: its first two bytes become "★".
void MarkNewsLineRead(std::string &line);

struct NewsListFilter {
  // Entries shown only when it holds for their type (null: every type).
  std::function<bool(int type)> hasRight;
  // Only entries whose title holds one of its keywords (up to the first empty one).
  const NewsBranch *branch = nullptr;
  // Only entries whose title holds this text (its first 127 bytes, whole characters).
  const char *search = nullptr;
  bool moreLine = true;
};

// The lines of `count` entries given oldest first (as TNewsIndex::GetLatest fills them),
// newest first, with day separators between days and the more line at the end.
void BuildNewsLines(const NEWSITEM *items, int count, const NewsListFilter &filter, std::vector<NewsLine> *out);
