// The headline lines of a news view without a window: what the rights, a branch's keywords
// and a search keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datacore/TTradeTime.h"
#include "quoteviews/NewsList.h"
#include "quoteviews/NewsTypes.h"

namespace {

// Packs a headline the way the list reads it: the type sits above bit 0 of kindRead and the read
// flag in bit 0, so type 3 unread gives 6 and type 1 read gives 3.
NEWSITEM Item(DWORD id, int kind, const std::string &title, bool read = false) {
  NEWSITEM n{};
  n.kindRead = static_cast<DWORD>(kind) << 1 | (read ? 1u : 0u);
  // 930 is 9:30 as hour x 100 + minute. The date 240507 is below 2^20 (1,048,576), so the two
  // parts cannot overlap.
  n.time = static_cast<DWORD>(930) << 20 | 240507u;
  n.id = id;
  std::snprintf(n.title, sizeof n.title, "%s", title.c_str());
  return n;
}

std::vector<int32_t> Numbers(const std::vector<NewsLine> &lines) {
  std::vector<int32_t> out;
  for (const NewsLine &l : lines) out.push_back(l.number);
  return out;
}

TEST(NewsList, RightsBranchKeywordsAndSearchChooseTheLines) {
  TTradeTime::Clear();
  const std::vector<NEWSITEM> items = {Item(1, 1, "铜价上涨"), Item(2, 2, "大豆进口"), Item(3, 1, "玉米拍卖", true),
                                       Item(4, 3, "铝锭库存")};
  // Zeroed so that keywords[2] stays empty and ends the list; otherwise 铜 in keywords[3] would add
  // item 1 to the branch cases.
  NewsBranch branch{};
  std::snprintf(branch.keywords[0], sizeof branch.keywords[0], "铝");
  std::snprintf(branch.keywords[1], sizeof branch.keywords[1], "玉米");
  // A keyword after the first empty one is not looked at.
  std::snprintf(branch.keywords[3], sizeof branch.keywords[3], "铜");
  struct Case {
    const char *what;
    bool rights;
    bool useBranch;
    const char *search;
    std::vector<int32_t> numbers;
  } cases[] = {
      {"all", false, false, nullptr, {4, 3, 2, 1, kNewsLineMore}},
      {"rights of type 1 only", true, false, nullptr, {3, 1, kNewsLineMore}},
      {"branch", false, true, nullptr, {4, 3, kNewsLineMore}},
      {"branch and rights", true, true, nullptr, {3, kNewsLineMore}},
      {"search, no branch, no more line", false, true, "铜", {1}},
      {"search for nothing", false, false, "棉花", {}},
  };
  for (const Case &c : cases) {
    NewsListFilter filter;
    if (c.rights) filter.hasRight = [](int type) { return type == 1; };
    if (c.useBranch) filter.branch = &branch;
    // The search case also sets the branch, yet expects item 1, which neither 铝 nor 玉米 matches: a
    // search overrides the branch.
    filter.search = c.search;
    filter.moreLine = c.search == nullptr;
    std::vector<NewsLine> lines;
    BuildNewsLines(items.data(), static_cast<int>(items.size()), filter, &lines);
    EXPECT_EQ(Numbers(lines), c.numbers) << c.what;
  }
  std::vector<NewsLine> lines;
  BuildNewsLines(items.data(), static_cast<int>(items.size()), NewsListFilter{}, &lines);
  // Lines run from the last item to the first, so index 1 is item 3, the one built as read, and it
  // carries the star.
  EXPECT_EQ(lines[1].text, "★ 5/07  9:30 玉米拍卖");
  EXPECT_EQ(lines[0].text, "   5/07  9:30 铝锭库存");
}

}  // namespace
