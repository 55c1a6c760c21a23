// What the block dialog (TEdtBlk: "编辑板块" / "选择板块") does to the block store, without
// its window: which blocks it lists, and the store side of "新建", "修改" and "删除". The
// dialog asks, shows the messages and tells the frame; these functions change the blocks
// and rewrite the user block file.
//
// GUI thread only.
#pragma once

#include <vector>

#include "datacore/TBlockGroup.h"
#include "platform/WinTypes.h"

// The dialog's two uses. Callers name the mode they mean.
enum class BlockDialogMode {
  Choose,  // "选择板块": pick a block; "确定" or a double click takes it
  Edit,    // "编辑板块": "新建", "修改" and "删除" of user blocks
};

// The dialog's texts.
extern const char *const kEditBlocksCaption;     // "编辑板块"
extern const char *const kChooseBlockCaption;    // "选择板块"
extern const char *const kBlockLimitText;        // "自定义板块个数达到上限，无法添加。   " (title "错误")
extern const char *const kDeleteBlockQuestion;   // "确实要删除选中的板块吗？  " (title "确认")

extern const char *const kBlockGoneFormat;       // "板块“%s”已不存在。  " (title "提示")

// Shows kBlockGoneFormat for a held block that is gone (title "提示").
void ShowBlockGone(HWND owner, const HeldBlock &block);

// The caption of a mode.
const char *BlockDialogCaption(BlockDialogMode mode);

// The blocks the dialog lists, by block number: every block in use whose kind lies between
// lowestKind and highestKind; in edit mode the user blocks (kind 3) only.
std::vector<int> ListedBlocks(int highestKind, int lowestKind, BlockDialogMode mode);

// "修改" and "删除" act on user blocks only (kind 3 or more).
bool IsUserBlock(int number);

// "新建" after the editor's OK: a new block with the image's name, kind, member count and
// members (positions renumbered 0, 1, 2, ...), appended to the user group, and the user
// blocks saved. The new block, or null when there is no user group or no free block.
BLOCKINFO *AddUserBlock(const BLOCKINFO &image);

// "修改" after the editor's OK: the image's name, member count and members copied back into
// user block `number`, and the user blocks saved. 1, or 0 when it is no user block.
int UpdateUserBlock(int number, const BLOCKINFO &image);

// "删除" after Yes: user block `number` freed and taken out of the user group, and the user
// blocks saved. 1, or 0 when it is no user block.
int DeleteUserBlock(int number);
