// The build turns text literals into GBK and keeps the platform records at their widths.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/WinTypes.h"

TEST(Build, TextLiteralsAreGbk) {
  const char *title = "错误";
  ASSERT_EQ(std::strlen(title), 4u);
  EXPECT_EQ(static_cast<unsigned char>(title[0]), 0xB4);
  EXPECT_EQ(static_cast<unsigned char>(title[1]), 0xED);
  EXPECT_EQ(static_cast<unsigned char>(title[2]), 0xCE);
  EXPECT_EQ(static_cast<unsigned char>(title[3]), 0xF3);
}

TEST(Build, ColourAndWordHelpers) {
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  EXPECT_EQ(LOWORD(0x12345678), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
  EXPECT_EQ(sizeof(WPARAM), sizeof(void *));
}
