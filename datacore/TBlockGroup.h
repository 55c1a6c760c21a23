// The program's instrument blocks: named lists of instruments that the quote board shows
// as tabs and that the pages, the keyboard and the charts step through.
//
// Blocks live in groups. Group 0, "分类股板块", is built from the market table: block m
// (m = 0 .. M - 1, M markets) lists every instrument of market m, block M + k the
// instruments of the k-th category counted over all markets in market order. Then come the
// preset blocks of "..\cfg\blocks.ini" (group "预设板块") and the user's blocks of
// "%sblocks.ini" in the user folder (group "用户板块"). Blocks are addressed by their block
// number, the descriptor's place in the block table.
//
// All state is program-wide (static members); the object marks its lifetime. The table
// holds at most 512 blocks and never shrinks: a freed block keeps its number and member
// list, and the next new block takes the lowest free number with that list. GUI thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
// One member of a block (12 bytes). A quote board copies members into its rows and uses
// the last six bytes as the row's state.
struct BLOCKITEM {
  STKPTR stk;         // the instrument
  WORD ordinal;       // its position in the block when the block was built or saved
  WORD changeTick;    // quote board: its tick when the row last changed
  DWORD changeMask;   // quote board: fields changed by the last quote push
};
static_assert(sizeof(BLOCKITEM) == 12);
static_assert(offsetof(BLOCKITEM, ordinal) == 4 && offsetof(BLOCKITEM, changeTick) == 6 &&
              offsetof(BLOCKITEM, changeMask) == 8);
#pragma pack(pop)

constexpr int kMaxBlockGroups = 32;
constexpr int kMaxBlocks = 512;
constexpr int kMaxBlockMembers = 7168;
constexpr size_t kBlockMemberBytes = kMaxBlockMembers * sizeof(BLOCKITEM);  // 86,016
static_assert(kBlockMemberBytes == 86016);
// Longest block name in bytes (the name field holds it and a NUL).
constexpr int kMaxBlockName = 15;

// Block kinds.
enum : BYTE {
  BLOCK_MARKET = 0,    // every instrument of a market
  BLOCK_CATEGORY = 1,  // the instruments of one category of a market
  BLOCK_PRESET = 2,    // from the shared block file
  BLOCK_USER = 3,      // from the user's block file
};

// Group kinds.
enum : int32_t {
  GROUP_CLASSIFICATION = 0,
  GROUP_PRESET = 1,
  GROUP_USER = 2,
};

// A group of blocks (1,308 bytes).
struct BLOCKGROUP {
  char name[16];       // GBK
  char path[260];      // the group's block file; empty for the classification group
  int32_t kind;        // GROUP_*
  int16_t number;      // its position in the group table
  WORD blockCount;
  int16_t blocks[kMaxBlocks];  // block numbers, in order
};
static_assert(sizeof(BLOCKGROUP) == 1308);
static_assert(offsetof(BLOCKGROUP, path) == 16 && offsetof(BLOCKGROUP, kind) == 276 &&
              offsetof(BLOCKGROUP, number) == 280 && offsetof(BLOCKGROUP, blockCount) == 282 &&
              offsetof(BLOCKGROUP, blocks) == 284);

// A block descriptor. It is never stored: the fields keep the classic 32-byte layout up to
// the member list, which is a real pointer here (so the record is 40 bytes on x86-64).
struct BLOCKINFO {
  char name[16];       // GBK, at most 15 bytes, NUL-terminated
  int16_t group;       // group number
  int16_t number;      // block number (its position in the table)
  int16_t market;      // market and category blocks: the market number; else 0
  int16_t ordinal;     // market blocks: the market number; category blocks: the running
                       // category count; preset and user blocks: the place in the group
  BYTE inUse;          // 0 = free for reuse
  BYTE kind;           // BLOCK_*
  WORD count;          // member count
  BLOCKITEM *members;  // room for kMaxBlockMembers; kept while the table lives
};
static_assert(offsetof(BLOCKINFO, group) == 16 && offsetof(BLOCKINFO, number) == 18 &&
              offsetof(BLOCKINFO, market) == 20 && offsetof(BLOCKINFO, ordinal) == 22 &&
              offsetof(BLOCKINFO, inUse) == 24 && offsetof(BLOCKINFO, kind) == 25 &&
              offsetof(BLOCKINFO, count) == 26 && offsetof(BLOCKINFO, members) >= 28);

// The shared block file and the user's block file name.
extern const char *const kPresetBlockFile;  // "..\cfg\blocks.ini"
extern const char *const kUserBlockFileName;  // "blocks.ini" in the user folder

class TBlockGroup {
 public:
  // Load() (a failed save of an earlier store is forgotten first).
  TBlockGroup();
  // Clears every group and block and frees every member list.
  ~TBlockGroup();
  TBlockGroup(const TBlockGroup &) = delete;
  TBlockGroup &operator=(const TBlockGroup &) = delete;

  // ---- Program-wide state ----
  static int groupCount;
  static BLOCKGROUP groups[kMaxBlockGroups];
  static int blockCount;  // descriptors in the table, in use or free
  static BLOCKINFO blocks[kMaxBlocks];
  // Raised by every Load: block numbers taken before it may name other blocks since (a
  // deleted user block's followers move up). Holders of numbers compare it to know when to
  // find their blocks again by name.
  static unsigned loadCount;

  // Clears groups and blocks (keeping the member lists for reuse), builds the
  // classification group from the market store, then, while fewer than 32 groups exist,
  // loads the preset group (blocks of kind 2) and the user group (blocks of kind 3). Also
  // called after the market table changed. Making blocks stops quietly at 512 blocks, and
  // a block's members at 7,168. User blocks whose last save failed are written first; when
  // they still cannot be written, the user group is made again from the blocks in memory
  // instead of the file (which lacks the change), and stays waiting for a save.
  static void Load();
  // The market's name table was replaced (TMarketData::ReplaceNameTable): every member of
  // that market takes its instrument's index in the new table; a member the new table no
  // longer lists leaves its block (as the next load would drop it). Block numbers stay.
  static void FollowNameTable(int market);

  // The lowest free descriptor, or a new one at the end; its member list is allocated when
  // it has none. The block is in use, kind 3, group 0, market 0, ordinal 0, no members,
  // named "板块%02d" with its number. Null when 512 blocks are in use or no member list can
  // be had.
  static BLOCKINFO *NewBlock();
  // True when NewBlock has no descriptor to give: all 512 are in use.
  static bool IsFull();
  // Marks block `number` free and removes its number from its group. Its number and member
  // list stay for the next new block. 1, or 0 when no block in use has that number.
  static int FreeBlock(int number);

  // The in-use block of that number, or null.
  static BLOCKINFO *GetBlock(int number);
  // The first in-use block of that kind and ordinal, or null.
  static BLOCKINFO *FindBlockByOrdinal(int kind, int ordinal);
  // The first in-use block whose name equals `name` exactly (case matters); null for an
  // empty name.
  static BLOCKINFO *FindBlockByName(const char *name);
  // The same among the blocks of one kind (BLOCK_*; -1 any kind).
  static BLOCKINFO *FindBlockByName(const char *name, int kind);
  // A block that was listed as {number, name, kind}: that number while it still names such
  // a block, else the first block of that name and kind (the store was made again since),
  // else null.
  static BLOCKINFO *FindListedBlock(int number, const char *name, int kind);
  // The last group of kind GROUP_USER, or null.
  static BLOCKGROUP *FindUserGroup();
  // Appends block `number` to `group` and sets the block's group number and its ordinal
  // (the group's block count before). 1, or 0 when the group is full or the block is not
  // in use.
  static int AddToGroup(BLOCKGROUP *group, int number);
  // Rewrites the user group's file. 1, or 0 when there is no user group or the file could
  // not be written (the old file is then left as it was). A failed write is remembered
  // until a save succeeds (Load and SaveUnsavedUserBlocks write again) and said once per
  // run in the box kBlockSaveFailedText (title "警告"); a file its load could not read is
  // not written and stays unsaved the same way, without that box.
  static int SaveUserBlocks();
  // Writes the user blocks again when their last save failed (the program's close). 1 when
  // nothing is left unsaved.
  static int SaveUnsavedUserBlocks();
  // The last save of the user blocks failed and none has succeeded since.
  static bool UserBlocksUnsaved() { return userBlocksUnsaved_; }

  // Reads the group's block file and makes a block of `kind` per section (see the .cpp for
  // the two file versions); an old-version file is rewritten in the current version
  // afterwards. A file that is there but cannot be read makes no block and is held: no
  // save replaces it until a load reads it (said once, kBlockUnreadableText). The number
  // of blocks made.
  static int ParseBlockFile(BLOCKGROUP *group, int kind);
  // Writes the group's blocks to its file in the current version: [FileInfo] Version=1,
  // then per block a section of its name with keys "I1", "I2", ... = "<short name> <code>"
  // for the members that still resolve. The whole file goes to a temporary file in the
  // same folder first and is renamed over the old one, so a failure leaves the old file.
  // 1, or 0 on failure or when the file is held.
  static int SaveBlockFile(const BLOCKGROUP *group);

 private:
  static void Clear(bool freeMemberLists);
  static BLOCKGROUP *NewGroup(const char *name, const char *path, int32_t kind);
  static void BuildClassification();

  static bool userBlocksUnsaved_;
  static bool saveFailureShown_;
};

// Said once per run when the user blocks cannot be written.
extern const char *const kBlockSaveFailedText;  // "无法保存板块文件blocks.ini，本次的修改没有存入文件。  "
// Said (title "警告") when a load finds a block file there but unreadable; %s: its path.
extern const char *const kBlockUnreadableText;

// A block held across a wait (a dialog, a question, a popup menu) or kept by a view: its
// number with the name and kind it had then. A new name table rebuilds the block store
// (TBlockGroup::Load), which may give the block another number and its number to another
// block; Find gives the block of that name and kind in the store of now.
struct HeldBlock {
  int number = -1;
  BYTE kind = 0;
  char name[16] = {};

  // Block `number` as the store has it now (no name when it is not in use).
  static HeldBlock Of(int number);
  // The block in use of that name and kind: block `number` while it still is that one,
  // else the first such block; null when there is none (or nothing was held).
  BLOCKINFO *Find() const;
};
