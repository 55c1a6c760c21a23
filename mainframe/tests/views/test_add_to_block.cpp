// 加入自选 of the views' menus, on the quote board, the technical chart, the minute trend and
// the tick chart alike: with no user block the item itself opens the block chooser (the
// block dialog in choose mode over the user's blocks, modal); with user blocks it opens
// their sub-menu, and a block chosen there takes the view's instrument once.
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/tests/views/ViewsFrameSupport.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TReport.h"
#include "techchart/TDrawView.h"

namespace {

struct ViewKind {
  const char *name;
  int16_t kind;
  int32_t options;  // the trend chart's tick mode
};

const ViewKind kKinds[] = {{"quote board", VIEW_REPORT, 0},
                           {"technical chart", VIEW_TECH, 0},
                           {"minute trend", VIEW_TREND, 0},
                           {"tick chart", VIEW_TREND, kTrendTickMode}};

class AddToBlockTest : public FrameViewsTest {
 protected:
  // The numbers of the user blocks in use.
  static std::vector<int> UserBlocks() {
    std::vector<int> out;
    for (int i = 0; i < TBlockGroup::blockCount; ++i)
      if (TBlockGroup::blocks[i].inUse != 0 && TBlockGroup::blocks[i].kind == BLOCK_USER)
        out.push_back(TBlockGroup::blocks[i].number);
    return out;
  }
  static bool Holds(const BLOCKINFO *block, const STKPTR &stk) {
    int found = 0;
    for (int i = 0; i < block->count; ++i) found += block->members[i].stk.SameAs(stk);
    return found == 1;
  }
  // The page's first view made one of that kind, active; its 加入自选 item.
  TMenuItem *Open(const ViewKind &k) {
    IView *view = Replace(Active(), k.kind, [&](VIEW_ATTR_12 &a) { a.options |= k.options; });
    if (!view) return nullptr;
    ClickInto(view);
    if (auto *board = As<TReport>(view)) return board->A1;
    if (auto *chart = As<TDrawView>(view)) return chart->AddBk;
    return nullptr;
  }
  // A right click as the trader opens the view's menu (on the board: on its third row),
  // the popup answered with `path`.
  void RightClickChoosing(const std::string &path) {
    TWinControl *view = Control(Active());
    driver.AnswerPopupMenu(path);
    if (auto *board = dynamic_cast<TReport *>(view)) {
      const RECT r = board->DrawGrid1->CellRect(1, board->DrawGrid1->TopRow() + 2);
      driver.RightClick(board->DrawGrid1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    } else {
      driver.RightClick(view, POINT{view->ClientWidth() / 3, view->ClientHeight() / 3});
    }
    driver.Pump();
  }
};

TEST_F(AddToBlockTest, WithoutAUserBlockTheItemOpensTheChooserWithOneItsSubMenuAddsTheInstrument) {
  // No user block: the trader has deleted them all.
  for (int number : UserBlocks()) ASSERT_EQ(DeleteUserBlock(number), 1);
  for (const ViewKind &k : kKinds) {
    SCOPED_TRACE(k.name);
    TMenuItem *item = Open(k);
    ASSERT_NE(item, nullptr);
    struct Seen {
      bool chooser = false, modal = false;
      std::string caption;
      int listed = -1;
    } seen;
    driver.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
      if (!dialog) {
        if (driver.ActiveForm()) driver.ActiveForm()->SetModalResult(mrCancel);
        return;
      }
      seen.chooser = dialog->Mode() == BlockDialogMode::Choose && !dialog->NewBtn->Visible();
      seen.modal = frame->ModalDialogOpen();
      seen.caption = dialog->Caption();
      seen.listed = dialog->BlockList->Items()->Count();
      if (seen.caption == "选择板块") Shot(dialog, "add_to_block_chooser");
      driver.Click(dialog->OkBtn);
    });
    RightClickChoosing(item->Caption);
    EXPECT_EQ(item->Count(), 0);
    EXPECT_TRUE(seen.chooser) << "no block chooser";
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.caption, "选择板块");
    EXPECT_EQ(seen.listed, 0);
    EXPECT_TRUE(UserBlocks().empty());
    EXPECT_FALSE(frame->ModalDialogOpen());
  }

  // A user block: the item's sub-menu names it, and choosing it adds the view's instrument
  // (once, however often it is chosen); no chooser comes up.
  BLOCKINFO image{};
  std::strcpy(image.name, "自选一");
  image.kind = BLOCK_USER;
  BLOCKINFO *block = AddUserBlock(image);
  ASSERT_NE(block, nullptr);
  // The frame's chooser counted, not shown, from here on.
  int asked = 0;
  const BlockChooserFn saved = BlockChooser();
  BlockChooser() = [&](IMainFrame &, const char *, int) {
    ++asked;
    return -1;
  };
  for (const ViewKind &k : kKinds) {
    SCOPED_TRACE(k.name);
    TMenuItem *item = Open(k);
    ASSERT_NE(item, nullptr);
    for (int round = 0; round < 2; ++round) {
      RightClickChoosing(item->Caption + "/自选一");
      ASSERT_EQ(item->Count(), 1);
      EXPECT_EQ(item->Items(0)->Tag(), block->number);
      EXPECT_TRUE(Holds(block, Active()->Instrument()));
    }
  }
  EXPECT_EQ(asked, 0);
  BlockChooser() = saved;
}

}  // namespace
