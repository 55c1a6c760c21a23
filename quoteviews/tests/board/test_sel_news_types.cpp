// The news-type chooser: the two lists from the filter and the names, moving lines both
// ways, and the filter saved from the chosen list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "platform/Profile.h"
#include "quoteviews/NewsTypes.h"
#include "quoteviews/TSelNewsTypes.h"

namespace {

class SelNewsTypesTest : public BoardTest {
 protected:
  static void Set(const char *key, const char *value) {
    ASSERT_TRUE(WritePrivateProfileString(kNewsTypeSection, key, value, kNewsTypeFile));
  }
  static std::vector<std::string> Lines(TListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Strings(i));
    return out;
  }
};

TEST_F(SelNewsTypesTest, ListsMovesAndTheSavedFilter) {
  platform::RecordDrawnTexts(true);
  Set("Filter", "5,0,0,0");  // types 1 and 3
  Set("ID1", "期货要闻");
  Set("ID2", "交易所公告");
  Set("ID3", "名字超过十一个字节的类型");
  Set("ID4", "");
  Set("ID128", "末类");
  auto *dialog = new TSelNewsTypes(Application);
  dialog->Show();
  driver_.Pump();
  SavePng(dialog, "sel_news_types.png");
  EXPECT_EQ(dialog->Caption(), "选择新闻类型");
  // Names are shown whole in the dialog.
  EXPECT_EQ(Lines(dialog->ListBox1), (std::vector<std::string>{"期货要闻", "名字超过十一个字节的类型"}));
  EXPECT_EQ(Lines(dialog->ListBox2), (std::vector<std::string>{"交易所公告", "末类"}));
  EXPECT_EQ(dialog->types1, (std::vector<int>{1, 3}));
  EXPECT_EQ(dialog->types2, (std::vector<int>{2, 128}));
  EXPECT_FALSE(dialog->moved);

  // The second line of the first list moves; the selection goes to the line before.
  dialog->ListBox1->SetItemIndex(1);
  driver_.Click(dialog->RemoveButton);
  driver_.Pump();
  EXPECT_EQ(dialog->types1, (std::vector<int>{1}));
  EXPECT_EQ(dialog->types2, (std::vector<int>{2, 128, 3}));
  EXPECT_EQ(dialog->ListBox1->ItemIndex(), 0);
  EXPECT_TRUE(dialog->moved);
  dialog->ListBox2->SetItemIndex(1);
  dialog->ListBox2DblClick(nullptr);
  EXPECT_EQ(dialog->types1, (std::vector<int>{1, 128}));
  ASSERT_TRUE(SaveNewsFilter(dialog->SelectedTypes()));
  char value[64];
  GetPrivateProfileString(kNewsTypeSection, "Filter", "", value, sizeof value, kNewsTypeFile);
  EXPECT_STREQ(value, "1,0,0,-2147483648");

  // Every type moved out: "0,0,0,0".
  while (!dialog->types1.empty()) dialog->ListBox1DblClick(nullptr);
  dialog->ListBox1DblClick(nullptr);  // an empty list moves nothing
  EXPECT_EQ(dialog->types2.size(), 4u);
  ASSERT_TRUE(SaveNewsFilter(dialog->SelectedTypes()));
  GetPrivateProfileString(kNewsTypeSection, "Filter", "", value, sizeof value, kNewsTypeFile);
  EXPECT_STREQ(value, "0,0,0,0");
  delete dialog;
  driver_.Pump();
  NewsTypeTable.clear();
}

}  // namespace
