/*
 * Lists blocks for the dialog and carries out adding, changing and deleting user blocks in the
 * shared TBlockGroup store. The three changing functions check their target first, alter the store
 * in memory and then call SaveUserBlocks, so a refused request does not rewrite the file. Block
 * numbers are looked up afresh on each call.
 */
#include "quoteviews/BlockDialogActions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/MessageBox.h"

const char *const kEditBlocksCaption = "编辑板块";
const char *const kChooseBlockCaption = "选择板块";
const char *const kBlockLimitText = "自定义板块个数达到上限，无法添加。   ";
const char *const kDeleteBlockQuestion = "确实要删除选中的板块吗？  ";
const char *const kBlockGoneFormat = "板块“%s”已不存在。  ";

namespace {

// Copies the image's members into the block (at most a member list's room), their
// positions renumbered in order.
void CopyMembers(BLOCKINFO *b, const BLOCKINFO &image) {
  // An image without a member array counts as empty, whatever its count says. The block's own
  // members array is filled in place, so it keeps its storage and takes no ownership of the
  // image's.
  const int n = image.members != nullptr ? std::min<int>(image.count, kMaxBlockMembers) : 0;
  for (int i = 0; i < n; ++i) {
    b->members[i] = image.members[i];
    b->members[i].ordinal = static_cast<WORD>(i);
  }
  b->count = static_cast<WORD>(n);
}

}  // namespace

void ShowBlockGone(HWND owner, const HeldBlock &block) {
  char text[96];
  std::snprintf(text, sizeof text, kBlockGoneFormat, block.name);
  MessageBox(owner, text, "提示", MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

const char *BlockDialogCaption(BlockDialogMode mode) {
  return mode == BlockDialogMode::Edit ? kEditBlocksCaption : kChooseBlockCaption;
}

std::vector<int> ListedBlocks(int highestKind, int lowestKind, BlockDialogMode mode) {
  // Edit mode overrides the caller's range with the single kind BLOCK_USER, while IsUserBlock also
  // accepts higher kinds.
  if (mode == BlockDialogMode::Edit) highestKind = lowestKind = BLOCK_USER;
  std::vector<int> out;
  for (int i = 0; i < TBlockGroup::blockCount; ++i) {
    const BLOCKINFO &b = TBlockGroup::blocks[i];
    if (b.inUse && b.kind >= lowestKind && b.kind <= highestKind) out.push_back(i);
  }
  return out;
}

bool IsUserBlock(int number) {
  const BLOCKINFO *b = TBlockGroup::GetBlock(number);
  return b != nullptr && b->kind >= BLOCK_USER;
}

BLOCKINFO *AddUserBlock(const BLOCKINFO &image) {
  BLOCKGROUP *user = TBlockGroup::FindUserGroup();
  if (user == nullptr) return nullptr;
  BLOCKINFO *b = TBlockGroup::NewBlock();
  if (b == nullptr) return nullptr;
  // The new block already occupies a slot here. When the group cannot take it, the slot is freed
  // again, otherwise it would stay in use without belonging to the group.
  if (!TBlockGroup::AddToGroup(user, b->number)) {
    TBlockGroup::FreeBlock(b->number);
    return nullptr;
  }
  std::memcpy(b->name, image.name, sizeof b->name);
  b->name[sizeof b->name - 1] = '\0';
  b->kind = image.kind;
  CopyMembers(b, image);
  TBlockGroup::SaveUserBlocks();
  return b;
}

int UpdateUserBlock(int number, const BLOCKINFO &image) {
  if (!IsUserBlock(number)) return 0;
  BLOCKINFO *b = TBlockGroup::GetBlock(number);
  // The kind and the number stay as they are; only the name, the members and the count come from
  // the image. The last name byte is forced to zero, since the field is copied whole.
  std::memcpy(b->name, image.name, sizeof b->name);
  b->name[sizeof b->name - 1] = '\0';
  CopyMembers(b, image);
  TBlockGroup::SaveUserBlocks();
  return 1;
}

int DeleteUserBlock(int number) {
  // The order matters: FreeBlock is reached only for a user block, so a market block's number
  // passed here leaves the store untouched.
  if (!IsUserBlock(number) || !TBlockGroup::FreeBlock(number)) return 0;
  TBlockGroup::SaveUserBlocks();
  return 1;
}
