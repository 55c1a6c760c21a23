// The screen capture: the rectangle from drags in any direction, edges moved past each
// other, a click that leaves nothing, saving a 24-bit bitmap with its headers, the
// extension added once, the overwrite question, an empty inside saving nothing, and the
// menu command that waits 500 ms.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <vector>

#include <cstring>
#include <memory>
#include <string>

#include "chartdraw/ChartUtil.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/TCaptureDlg.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "platform/MessageBox.h"

namespace {

class CaptureTest : public FrameMenusTest {
 protected:
  void SetUp() override {
    FrameMenusTest::SetUp();
    Start();
    frame->Show();
    driver.Pump();
    platform::MessageBoxScript::Clear();
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    folder = std::string(cwd) + "/captures";
    ::mkdir(folder.c_str(), 0700);
    for (const char *name : {"a.bmp", "a", "b.bmp", "a.png", "c.png", "d.jpg"}) unlink((folder + "/" + name).c_str());
  }
  void TearDown() override {
    dialog.reset();
    FrameMenusTest::TearDown();
  }
  TCaptureDlg *Make() {
    dialog.reset(NewForm<TCaptureDlg>(frame));
    dialog->Show();
    driver.Pump();
    return dialog.get();
  }
  void Drag(POINT from, POINT to) {
    driver.MouseDown(dialog.get(), from);
    driver.MouseMove(dialog.get(), POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    driver.MouseMove(dialog.get(), to);
    driver.MouseUp(dialog.get(), to);
    driver.Pump();
  }
  bool Exists(const std::string &name) {
    struct stat st {};
    return stat((folder + "/" + name).c_str(), &st) == 0;
  }

  std::unique_ptr<TCaptureDlg> dialog;
  std::string folder;
};

TEST_F(CaptureTest, DragsInAnyDirectionGiveOneOrderedRectangleAndAClickNone) {
  struct Case {
    POINT from, to;
  };
  const Case cases[] = {{{100, 120}, {300, 260}}, {{300, 260}, {100, 120}}, {{300, 120}, {100, 260}}, {{100, 260}, {300, 120}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y));
    TCaptureDlg *d = Make();
    EXPECT_EQ(d->Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_NE(d->Snapshot(), nullptr);
    Drag(c.from, c.to);
    EXPECT_EQ(d->selection, 1);
    EXPECT_EQ(d->x1, 100);
    EXPECT_EQ(d->y1, 120);
    EXPECT_EQ(d->x2, 300);
    EXPECT_EQ(d->y2, 260);
  }
  // The frame is white where the rectangle's edge runs.
  ASSERT_TRUE(driver.SavePng(dialog.get(), std::string(NORVON_STANDIN_FOLDER) + "/../tests/capture_dlg.png"));
  EXPECT_EQ(driver.PixelAt(dialog.get(), POINT{200, 120}), static_cast<TColor>(RGB(255, 255, 255)));

  // A click without moving leaves no rectangle.
  TCaptureDlg *d = Make();
  driver.Click(d, POINT{500, 500});
  driver.Pump();
  EXPECT_EQ(d->selection, 0);

  // The left edge dragged past the right edge: in order again after the release.
  Drag(POINT{100, 100}, POINT{200, 200});
  driver.MouseMove(d, POINT{100, 150});
  EXPECT_EQ(d->edge, 2);
  EXPECT_EQ(d->Cursor(), crSizeWE);
  driver.MouseMove(d, POINT{150, 150});
  EXPECT_EQ(d->Cursor(), crSizeAll);
  Drag(POINT{100, 150}, POINT{260, 150});
  EXPECT_EQ(d->x1, 200);
  EXPECT_EQ(d->x2, 260);
  // Esc ends it with 2.
  driver.PressKey("Esc");
  driver.Pump();
  EXPECT_EQ(d->ModalResult(), mrCancel);
}

TEST_F(CaptureTest, SavesA24BitBitmapWithItsHeadersAndAsksBeforeOverwriting) {
  TCaptureDlg *d = Make();
  Drag(POINT{610, 620}, POINT{631, 630});  // inside: 20 x 9
  driver.AnswerFileDialog(folder + "/a");
  driver.DoubleClick(d, POINT{620, 625});
  driver.Pump();
  EXPECT_EQ(d->ModalResult(), mrOk);
  EXPECT_EQ(d->selection, 0);
  ASSERT_TRUE(Exists("a.bmp"));
  EXPECT_FALSE(Exists("a"));
  const std::string bytes = ReadText(folder + "/a.bmp");
  const uint32_t rowSize = (20 * 24 + 31) / 32 * 4;
  ASSERT_EQ(bytes.size(), 54 + rowSize * 9);
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 54 + rowSize * 9);
  EXPECT_EQ(u32(6), 0u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 20u);
  EXPECT_EQ(u32(22), 9u);
  EXPECT_EQ(u16(26), 1);
  EXPECT_EQ(u16(28), 24);
  EXPECT_EQ(u32(30), 0u);

  // "a.bmp" again: the name keeps one extension; No to the question shows the save dialog
  // again, where "b" is chosen.
  d = Make();
  Drag(POINT{610, 620}, POINT{631, 630});
  driver.AnswerFileDialog(folder + "/a.BMP");
  driver.AnswerFileDialog(folder + "/b");
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver.DoubleClick(d, POINT{620, 625});
  driver.Pump();
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  // The dialog gives the existing file's own spelling.
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "文件 " + folder + "/a.bmp 已存在，覆盖吗？  ");
  EXPECT_TRUE(Exists("b.bmp"));
  EXPECT_EQ(ReadText(folder + "/a.bmp"), bytes);
}

TEST_F(CaptureTest, AnEmptyInsideSavesNothing) {
  TCaptureDlg *d = Make();
  Drag(POINT{640, 640}, POINT{641, 680});  // one pixel wide: nothing inside
  ASSERT_EQ(d->selection, 1);
  const size_t dialogs = driver.Dialogs().size();
  driver.DoubleClick(d, POINT{640, 660});
  driver.Pump();
  EXPECT_EQ(driver.Dialogs().size(), dialogs);
  EXPECT_EQ(d->ModalResult(), mrNone);
  EXPECT_FALSE(d->statPanel->Visible());
}

TEST_F(CaptureTest, TheMenuCommandWaitsHalfASecondThenShowsTheCaptureModally) {
  bool shown = false;
  driver.AnswerNextModal([&] {
    auto *d = dynamic_cast<TCaptureDlg *>(driver.ActiveForm());
    ASSERT_NE(d, nullptr);
    shown = true;
    EXPECT_TRUE(frame->ModalDialogOpen());
    driver.RightClick(d, POINT{700, 700});
  });
  Choose("工具/屏幕截图(&B)");
  driver.Advance(499);
  EXPECT_FALSE(shown);
  driver.Advance(1);
  driver.Pump();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(frame->ModalDialogOpen());
}

// Last in this file: once bound, the library stays bound for the rest of the run.
TEST_F(CaptureTest, WithTheLibraryAPngIsWrittenAndNothingElseIsLeft) {
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string link = std::string(cwd) + "/aaline.so";
  unlink(link.c_str());
  // Looked for while missing, then found once it is there.
  BindAntialiasing();
  ASSERT_FALSE(HasAntialiasing());
  ASSERT_EQ(symlink((std::string(NORVON_STANDIN_FOLDER) + "/aaline/aaline.so").c_str(), link.c_str()), 0);
  EXPECT_EQ(TCaptureDlg::FilterExtension(true, 1), ".png");
  // Nothing has drawn through the library yet: the save dialog still offers its formats.
  {
    TCaptureDlg *d = Make();
    Drag(POINT{610, 620}, POINT{631, 630});
    ASSERT_FALSE(HasAntialiasing());
    driver.CancelNextDialog();
    driver.DoubleClick(d, POINT{620, 625});
    driver.Pump();
    ASSERT_FALSE(driver.Dialogs().empty());
    EXPECT_EQ(driver.Dialogs().back().filter, TCaptureDlg::SaveFilter(true));
    EXPECT_TRUE(HasAntialiasing());
    d->SetModalResult(mrCancel);
  }

  struct Case {
    const char *name;
    int filter;   // 1 PNG, 2 JPG (the stand-in refuses it)
    const char *written;
  };
  const Case cases[] = {{"a", 1, "a.png"}, {"c.png", 1, "c.png"}, {"d", 2, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    TCaptureDlg *d = Make();
    Drag(POINT{610, 620}, POINT{631, 630});
    driver.AnswerFileDialog(folder + "/" + c.name, c.filter);
    driver.DoubleClick(d, POINT{620, 625});
    driver.Pump();
    EXPECT_EQ(d->ModalResult(), mrOk);
    if (c.written) {
      EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
      const std::string png = ReadText(folder + "/" + c.written);
      ASSERT_GE(png.size(), 24u);
      EXPECT_EQ(png.substr(1, 3), "PNG");
      EXPECT_EQ(static_cast<unsigned char>(png[19]), 20);  // width
      EXPECT_EQ(static_cast<unsigned char>(png[23]), 9);   // height
      unlink((folder + "/" + c.written + ".aaline").c_str());
    } else {
      ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "保存图片失败。  ");
    }
  }
  // Only the pictures: no bitmap, no temporary file.
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *e = readdir(dir)) {
      if (e->d_name[0] != '.' || (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "c.png"}));
  unlink(link.c_str());
}

}  // namespace
