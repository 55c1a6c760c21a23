/*
 * Turns news index entries into display lines, each paired with a number that is either the news
 * id or a negative code for a non-news line. BuildNewsLines walks the entries backwards, filters
 * them by right and then by search text or branch keywords, and formats the survivors through
 * NewsHeadline and DatedLine. Dates are compared after the time-zone shift, so separators agree
 * with the dates printed.
 */
#include "quoteviews/NewsList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "datacore/TTradeTime.h"
#include "elib/PackTime.h"
#include "platform/Gbk.h"
#include "quoteviews/NewsTypes.h"

const char *const kNewsMoreLine = "◇ 查看更多新闻...";
const char *const kNewsCompletingLine = "◇ 正在补全新闻，请稍候...";
const char *const kNewsReadMark = "★";

NewsTime NewsItemTime(const NEWSITEM &item) { return NewsFieldTime(item.time); }

NewsTime NewsFieldTime(DWORD time) {
  const uint32_t hhmm = time >> 20;
  const uint32_t date = time & 0xFFFFF;
  // Upper 12 bits 1430 and lower 20 bits 80915 give month 9, day 15, 14:30; the modulo on the hour
  // turns 24 into 0.
  PACKTIME t = PackTime(0, (date / 100) % 100, date % 100, (hhmm / 100) % 24, hhmm % 100);
  TTradeTime::ShiftTime(0, 0, t);
  return NewsTime{static_cast<int>(PackTimeMonth(t)), static_cast<int>(PackTimeDay(t)),
                  static_cast<int>(PackTimeHour(t)), static_cast<int>(PackTimeMinute(t))};
}

std::string DatedLine(DWORD time, const char *title, size_t titleBytes) {
  const NewsTime t = NewsFieldTime(time);
  char line[160];
  // The precision stops the read at titleBytes, because a title that fills its field has no
  // terminating zero.
  std::snprintf(line, sizeof line, "  %2d/%02d %2d:%02d %.*s", t.month, t.day, t.hour, t.minute,
                static_cast<int>(strnlen(title, titleBytes)), title);
  return line;
}

std::string NewsHeadline(const NEWSITEM &item) {
  std::string text = DatedLine(item.time, item.title, sizeof item.title);
  if (item.IsRead()) MarkNewsLineRead(text);
  return text;
}

void MarkNewsLineRead(std::string &line) {
  // A line that already carries the mark is left alone, so marking twice is harmless.
  if (line.compare(0, 2, kNewsReadMark) == 0) return;
  if (line.size() < 2) line.resize(2, ' ');
  line.replace(0, 2, kNewsReadMark);
}

namespace {

bool TitleHas(const NEWSITEM &item, std::string_view text) {
  // An empty search text therefore keeps every entry the right check lets through.
  if (text.empty()) return true;
  const size_t length = strnlen(item.title, sizeof item.title);
  return text.size() <= length && memmem(item.title, length, text.data(), text.size()) != nullptr;
}

}  // namespace

void BuildNewsLines(const NEWSITEM *items, int count, const NewsListFilter &filter, std::vector<NewsLine> *out) {
  out->clear();
  std::string search;
  if (filter.search != nullptr) {
    search = filter.search;
    if (search.size() > static_cast<size_t>(kNewsSearchBytes))
      search.resize(platform::GbkSafeLength(search.data(), kNewsSearchBytes));
  }
  // A branch's keywords, in order up to the first empty one.
  std::vector<std::string_view> keywords;
  if (filter.search == nullptr && filter.branch != nullptr) {
    for (const auto &keyword : filter.branch->keywords) {
      const size_t n = strnlen(keyword, sizeof keyword);
      if (n == 0) break;
      keywords.emplace_back(keyword, n);
    }
  }
  // A search text takes precedence: when it is set, the branch is ignored.
  const bool branchFilter = filter.search == nullptr && filter.branch != nullptr;
  bool first = true;
  int lastMonth = 0;
  int lastDay = 0;
  for (int i = count - 1; i >= 0; --i) {
    const NEWSITEM &item = items[i];
    if (filter.hasRight && !filter.hasRight(static_cast<int>(item.Kind()))) continue;
    if (filter.search != nullptr) {
      if (!TitleHas(item, search)) continue;
    } else if (branchFilter) {
      // One matching keyword is enough; a branch without keywords lets no entry through.
      bool holds = false;
      for (const std::string_view &k : keywords) {
        if (TitleHas(item, k)) {
          holds = true;
          break;
        }
      }
      if (!holds) continue;
    }
    const NewsTime t = NewsItemTime(item);
    // Headlines of 9/15, 9/15 and 9/14 get one separator, "--- 9/14 ---", before the third.
    // Filtered entries do not reach this point, so a day without visible headlines gets no
    // separator.
    if (!first && (t.month != lastMonth || t.day != lastDay)) {
      char separator[64];
      std::snprintf(separator, sizeof separator, "               --- %d/%d ---", t.month, t.day);
      out->push_back(NewsLine{separator, kNewsLineSeparator});
    }
    first = false;
    lastMonth = t.month;
    lastDay = t.day;
    out->push_back(NewsLine{NewsHeadline(item), static_cast<int32_t>(item.id)});
  }
  if (filter.moreLine) out->push_back(NewsLine{kNewsMoreLine, kNewsLineMore});
}
