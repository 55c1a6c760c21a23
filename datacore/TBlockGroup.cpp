#include "datacore/TBlockGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "elib/EMem.h"
#include "elib/FileReplace.h"
#include "elib/StoreFileRead.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

const char *const kPresetBlockFile = "..\\cfg\\blocks.ini";
const char *const kUserBlockFileName = "blocks.ini";
const char *const kBlockSaveFailedText = "无法保存板块文件blocks.ini，本次的修改没有存入文件。  ";
const char *const kBlockUnreadableText = "无法读取板块文件%s，其中的板块未能读入；在能读取之前不会改写该文件。  ";

int TBlockGroup::groupCount = 0;
BLOCKGROUP TBlockGroup::groups[kMaxBlockGroups] = {};
int TBlockGroup::blockCount = 0;
BLOCKINFO TBlockGroup::blocks[kMaxBlocks] = {};
unsigned TBlockGroup::loadCount = 0;
bool TBlockGroup::userBlocksUnsaved_ = false;
bool TBlockGroup::saveFailureShown_ = false;

namespace {

const char *const kClassificationGroupName = "分类股板块";
const char *const kPresetGroupName = "预设板块";
const char *const kUserGroupName = "用户板块";
const char *const kFileInfoSection = "FileInfo";

// Values of a block file are read into 64 bytes: at most 63 characters.
constexpr DWORD kValueBuffer = 64;
// Default of a key read that tells a missing key from an empty value.
const char *const kMissingValue = "\x01";

void CopyName(char (&field)[16], std::string_view text) { platform::CopyGbkField(field, sizeof field, text); }

std::string_view FieldText(const char *field, size_t width) { return std::string_view(field, strnlen(field, width)); }

// A double-NUL list of the profile functions, read whole: the buffer grows until the list
// fits (the profile functions cut a list that does not fit and return size - 2).
template <typename Read>
std::vector<std::string> ReadList(Read read) {
  std::vector<char> buffer(4096);
  for (;;) {
    const DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n + 2 < buffer.size() || buffer.size() >= (64u << 20)) break;
    buffer.assign(buffer.size() * 2, '\0');
  }
  std::vector<std::string> out;
  const char *end = buffer.data() + buffer.size();
  for (const char *p = buffer.data(); p < end && *p != '\0'; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

// Appends a member at the block's end (room is the caller's to check); its position is
// its place.
void AppendMember(BLOCKINFO *b, const STKPTR &stk) {
  BLOCKITEM &item = b->members[b->count];
  item.stk = stk;
  item.ordinal = b->count;
  item.changeTick = 0;
  item.changeMask = 0;
  ++b->count;
}

// A text cut to what a value buffer of the block file holds.
std::string CutValue(const std::string &text) {
  return text.substr(0, platform::GbkSafeLength(text, kValueBuffer - 1));
}

// The instrument named "<short name> <code>", or false.
bool ResolveShortNameForm(std::string_view text, STKPTR *out) {
  text = text.substr(std::min(text.find_first_not_of(' '), text.size()));
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string shortName(text.substr(0, blank));
  const std::string code = platform::GbkTrimmed(text.substr(blank + 1));
  TMarketData *m = TDataIO::FindMarket(shortName.c_str());
  if (m == nullptr || code.empty()) return false;
  const STKNAME *e = m->FindByCode(code.c_str());
  if (e == nullptr) return false;
  *out = STKPTR(m->marketNo, 0, static_cast<WORD>(e - m->names));
  return true;
}

// An old-version line: "<short name> <code>", or two digits of the market number with the
// code from the fifth character on, looked up in that market only.
bool ResolveOldLine(std::string_view text, STKPTR *out) {
  const std::string_view first = text.substr(0, text.find(' '));
  if (!first.empty() && TDataIO::FindMarket(std::string(first).c_str()) != nullptr) {
    return ResolveShortNameForm(text, out);
  }
  if (text.size() <= 4 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  int market = (text[0] - '0') * 10 + (text[1] - '0');
  const std::string code = platform::GbkTrimmed(text.substr(4));
  STKPTR stk;
  if (code.empty() || !TDataIO::FindStockPtr(code.c_str(), &market, &stk, 0)) return false;
  *out = stk;
  return true;
}

// Gives `take` the entries of one block section in order until it returns false: the
// values of "I1", "I2", ... up to the first missing key (current version), or the
// section's lines (old version).
template <typename Take>
void ForEachEntry(const char *path, const std::string &section, bool current, Take take) {
  if (current) {
    char key[16];
    char value[kValueBuffer];
    for (int i = 1;; ++i) {
      std::snprintf(key, sizeof key, "I%d", i);
      GetPrivateProfileString(section.c_str(), key, kMissingValue, value, sizeof value, path);
      if (std::strcmp(value, kMissingValue) == 0 || !take(std::string(value))) return;
    }
  }
  for (const std::string &line : ReadList([&](char *buffer, DWORD size) {
         return GetPrivateProfileSection(section.c_str(), buffer, size, path);
       })) {
    if (!take(CutValue(line))) return;
  }
}

}  // namespace

TBlockGroup::TBlockGroup() {
  userBlocksUnsaved_ = false;
  saveFailureShown_ = false;
  Load();
}

TBlockGroup::~TBlockGroup() {
  Clear(true);
  userBlocksUnsaved_ = false;
}

void TBlockGroup::Clear(bool freeMemberLists) {
  for (BLOCKINFO &b : blocks) {
    BLOCKITEM *members = b.members;
    if (freeMemberLists) {
      EMemFree(members);
      members = nullptr;
    }
    std::memset(static_cast<void *>(&b), 0, sizeof b);
    b.members = members;
  }
  blockCount = 0;
  std::memset(groups, 0, sizeof groups);
  groupCount = 0;
}

BLOCKGROUP *TBlockGroup::NewGroup(const char *name, const char *path, int32_t kind) {
  if (groupCount >= kMaxBlockGroups) return nullptr;
  BLOCKGROUP *g = &groups[groupCount];
  std::memset(g, 0, sizeof *g);
  CopyName(g->name, name);
  platform::CopyGbkField(g->path, sizeof g->path, path);
  g->kind = kind;
  g->number = static_cast<int16_t>(groupCount);
  ++groupCount;
  return g;
}

void TBlockGroup::Load() {
  ++loadCount;
  // The user blocks are read back from their file: a change the file lacks is written
  // first, and when it still cannot be, the blocks are taken from memory instead.
  struct KeptBlock {
    std::string name;
    std::vector<STKPTR> members;
  };
  std::vector<KeptBlock> kept;
  const bool keepUnsaved = userBlocksUnsaved_ && SaveUserBlocks() == 0;
  if (keepUnsaved) {
    if (const BLOCKGROUP *g = FindUserGroup()) {
      for (int i = 0; i < g->blockCount; ++i) {
        const BLOCKINFO *b = GetBlock(g->blocks[i]);
        if (b == nullptr) continue;
        KeptBlock k{std::string(FieldText(b->name, sizeof b->name)), {}};
        for (int j = 0; j < b->count; ++j) k.members.push_back(b->members[j].stk);
        kept.push_back(std::move(k));
      }
    }
  }
  Clear(false);
  BuildClassification();
  if (groupCount < kMaxBlockGroups) {
    if (BLOCKGROUP *g = NewGroup(kPresetGroupName, kPresetBlockFile, GROUP_PRESET)) ParseBlockFile(g, BLOCK_PRESET);
  }
  if (groupCount < kMaxBlockGroups) {
    char path[300];
    UserFilePath(path, sizeof path, kUserBlockFileName);
    BLOCKGROUP *g = NewGroup(kUserGroupName, path, GROUP_USER);
    if (g != nullptr && !keepUnsaved) ParseBlockFile(g, BLOCK_USER);
    for (const KeptBlock &k : kept) {
      if (g == nullptr) break;
      BLOCKINFO *b = NewBlock();
      if (b == nullptr || !AddToGroup(g, b->number)) {
        if (b != nullptr) b->inUse = 0;
        break;
      }
      b->kind = BLOCK_USER;
      CopyName(b->name, k.name);
      for (const STKPTR &stk : k.members) {
        if (b->count >= kMaxBlockMembers) break;
        AppendMember(b, stk);
      }
    }
  }
}

void TBlockGroup::FollowNameTable(int market) {
  const TMarketData *m = TDataIO::Market(market);
  if (m == nullptr) return;
  for (int i = 0; i < blockCount; ++i) {
    BLOCKINFO &b = blocks[i];
    if (!b.inUse || b.members == nullptr) continue;
    WORD held = 0;
    for (WORD j = 0; j < b.count; ++j) {
      BLOCKITEM item = b.members[j];
      if (!m->FollowReplacedTable(&item.stk)) continue;
      item.ordinal = held;
      b.members[held++] = item;
    }
    b.count = held;
  }
}

void TBlockGroup::BuildClassification() {
  BLOCKGROUP *g = NewGroup(kClassificationGroupName, "", GROUP_CLASSIFICATION);
  if (g == nullptr) return;
  const int markets = std::clamp<int>(TDataIO::marketCount, 0, kMaxMarkets);
  auto append = [g](BLOCKINFO *b) {
    b->group = g->number;
    g->blocks[g->blockCount++] = b->number;
  };
  // The members of market m that pass `take`, in name-table order, at most 7,168.
  auto fill = [](BLOCKINFO *b, int m, auto take) {
    const TMarketData *market = TDataIO::Market(m);
    const int n = market != nullptr ? market->count : 0;
    for (int i = 0; i < n && b->count < kMaxBlockMembers; ++i) {
      if (take(market, i)) AppendMember(b, STKPTR(static_cast<BYTE>(m), 0, static_cast<WORD>(i)));
    }
  };
  for (int m = 0; m < markets; ++m) {
    BLOCKINFO *b = NewBlock();
    if (b == nullptr) return;
    b->kind = BLOCK_MARKET;
    b->market = static_cast<int16_t>(m);
    b->ordinal = static_cast<int16_t>(m);
    const MKINFO &record = TDataIO::marketRecords[m];
    CopyName(b->name, FieldText(record.name, sizeof record.name));
    fill(b, m, [](const TMarketData *, int) { return true; });
    append(b);
  }
  int k = 0;
  for (int m = 0; m < markets; ++m) {
    const TMarketData *market = TDataIO::Market(m);
    const MKINFO &record = market != nullptr ? market->info : TDataIO::marketRecords[m];
    const int categories = market != nullptr ? market->CategoryCount() : std::min<int>(record.categoryCount, kMaxCategories);
    for (int c = 0; c < categories; ++c, ++k) {
      BLOCKINFO *b = NewBlock();
      if (b == nullptr) return;
      b->kind = BLOCK_CATEGORY;
      b->market = static_cast<int16_t>(m);
      b->ordinal = static_cast<int16_t>(k);
      CopyName(b->name, FieldText(record.categories[c].name, sizeof record.categories[c].name));
      fill(b, m, [c](const TMarketData *md, int i) { return md->GetCategory(i) == c; });
      append(b);
    }
  }
}

BLOCKINFO *TBlockGroup::NewBlock() {
  int number = 0;
  while (number < blockCount && blocks[number].inUse) ++number;
  if (number >= kMaxBlocks) return nullptr;
  BLOCKINFO *b = &blocks[number];
  if (b->members == nullptr) {
    b->members = static_cast<BLOCKITEM *>(EMemAlloc(kBlockMemberBytes));
    if (b->members == nullptr) return nullptr;
  }
  if (number == blockCount) ++blockCount;
  BLOCKITEM *members = b->members;
  std::memset(static_cast<void *>(b), 0, sizeof *b);
  b->members = members;
  b->number = static_cast<int16_t>(number);
  b->inUse = 1;
  b->kind = BLOCK_USER;
  std::snprintf(b->name, sizeof b->name, "板块%02d", number);
  return b;
}

bool TBlockGroup::IsFull() {
  if (blockCount < kMaxBlocks) return false;
  return std::all_of(blocks, blocks + blockCount, [](const BLOCKINFO &b) { return b.inUse != 0; });
}

int TBlockGroup::FreeBlock(int number) {
  BLOCKINFO *b = GetBlock(number);
  if (b == nullptr) return 0;
  for (int i = 0; i < groupCount; ++i) {
    BLOCKGROUP &g = groups[i];
    int16_t *end = std::remove(g.blocks, g.blocks + g.blockCount, static_cast<int16_t>(number));
    if (end == g.blocks + g.blockCount) continue;
    g.blockCount = static_cast<WORD>(end - g.blocks);
    // Preset and user blocks are found by their place in the group: keep it without gaps.
    if (g.kind != GROUP_CLASSIFICATION) {
      for (int j = 0; j < g.blockCount; ++j) {
        if (BLOCKINFO *other = GetBlock(g.blocks[j])) other->ordinal = static_cast<int16_t>(j);
      }
    }
  }
  b->inUse = 0;
  b->count = 0;
  return 1;
}

BLOCKINFO *TBlockGroup::GetBlock(int number) {
  if (number < 0 || number >= blockCount || !blocks[number].inUse) return nullptr;
  return &blocks[number];
}

BLOCKINFO *TBlockGroup::FindBlockByOrdinal(int kind, int ordinal) {
  for (int i = 0; i < blockCount; ++i) {
    BLOCKINFO &b = blocks[i];
    if (b.inUse && b.kind == kind && b.ordinal == ordinal) return &b;
  }
  return nullptr;
}

BLOCKINFO *TBlockGroup::FindBlockByName(const char *name) { return FindBlockByName(name, -1); }

BLOCKINFO *TBlockGroup::FindBlockByName(const char *name, int kind) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (int i = 0; i < blockCount; ++i) {
    BLOCKINFO &b = blocks[i];
    // The stored name ends within its 16 bytes, so equal 16 bytes mean equal texts.
    if (b.inUse && (kind < 0 || b.kind == kind) && std::strncmp(b.name, name, sizeof b.name) == 0) return &b;
  }
  return nullptr;
}

BLOCKINFO *TBlockGroup::FindListedBlock(int number, const char *name, int kind) {
  BLOCKINFO *b = GetBlock(number);
  if (b != nullptr && name != nullptr && (kind < 0 || b->kind == kind) && std::strncmp(b->name, name, sizeof b->name) == 0)
    return b;
  return FindBlockByName(name, kind);
}

HeldBlock HeldBlock::Of(int number) {
  HeldBlock held;
  held.number = number;
  if (const BLOCKINFO *b = TBlockGroup::GetBlock(number)) {
    held.kind = b->kind;
    std::memcpy(held.name, b->name, sizeof held.name);
    held.name[sizeof held.name - 1] = '\0';
  }
  return held;
}

BLOCKINFO *HeldBlock::Find() const { return name[0] ? TBlockGroup::FindListedBlock(number, name, kind) : nullptr; }

BLOCKGROUP *TBlockGroup::FindUserGroup() {
  for (int i = groupCount - 1; i >= 0; --i) {
    if (groups[i].kind == GROUP_USER) return &groups[i];
  }
  return nullptr;
}

int TBlockGroup::AddToGroup(BLOCKGROUP *group, int number) {
  BLOCKINFO *b = GetBlock(number);
  if (group == nullptr || b == nullptr || group->blockCount >= kMaxBlocks) return 0;
  b->group = group->number;
  b->ordinal = static_cast<int16_t>(group->blockCount);
  group->blocks[group->blockCount++] = static_cast<int16_t>(number);
  return 1;
}

int TBlockGroup::SaveUserBlocks() {
  const BLOCKGROUP *g = FindUserGroup();
  if (g == nullptr) return 0;
  if (SaveBlockFile(g)) {
    userBlocksUnsaved_ = false;
    return 1;
  }
  userBlocksUnsaved_ = true;
  // A file that could not be read is not written; its load said so.
  if (!saveFailureShown_ && !StoreFileHeld(g->path)) {
    saveFailureShown_ = true;
    MessageBox(DataMessageOwner(), kBlockSaveFailedText, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
  return 0;
}

int TBlockGroup::SaveUnsavedUserBlocks() { return !userBlocksUnsaved_ || SaveUserBlocks() ? 1 : 0; }

// Current version: [FileInfo] Version=1; per block a section of its name whose keys "I1",
// "I2", ... hold "<short name> <code>" (values of at most 63 characters, read until a key
// is missing). Old version (no Version, or 0): per block a section of lines, each either
// "<short name> <code>" or two digits of the market number with the code from the fifth
// character. Entries that name no instrument are skipped; a block holds at most 7,168.
int TBlockGroup::ParseBlockFile(BLOCKGROUP *group, int kind) {
  if (group == nullptr || group->path[0] == '\0') return 0;
  const char *path = group->path;
  // A file that is there but cannot be read makes no block, and no save replaces it (it
  // cannot be kept aside): said once.
  std::string content;
  bool newlyHeld = false;
  if (ReadStoreFile(path, &content, &newlyHeld) != StoreFileRead::Read) {
    if (newlyHeld) {
      char text[512];
      std::snprintf(text, sizeof text, kBlockUnreadableText, path);
      MessageBox(DataMessageOwner(), text, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    }
    return 0;
  }
  const bool current = GetPrivateProfileInt(kFileInfoSection, "Version", 0, path) != 0;
  const std::vector<std::string> sections =
      ReadList([path](char *buffer, DWORD size) { return GetPrivateProfileSectionNames(buffer, size, path); });
  int made = 0;
  for (const std::string &section : sections) {
    if (platform::GbkEqualNoCase(section, kFileInfoSection)) continue;
    BLOCKINFO *b = NewBlock();
    if (b == nullptr || !AddToGroup(group, b->number)) {
      if (b != nullptr) b->inUse = 0;
      break;
    }
    ++made;
    b->kind = static_cast<BYTE>(kind);
    CopyName(b->name, section);
    ForEachEntry(path, section, current, [&](const std::string &entry) {
      STKPTR stk;
      if (current ? ResolveShortNameForm(entry, &stk) : ResolveOldLine(entry, &stk)) AppendMember(b, stk);
      return b->count < kMaxBlockMembers;
    });
  }
  if (!current) SaveBlockFile(group);
  return made;
}

int TBlockGroup::SaveBlockFile(const BLOCKGROUP *group) {
  if (group == nullptr || group->path[0] == '\0' || StoreFileHeld(group->path)) return 0;
  std::string text = "[FileInfo]\r\nVersion=1\r\n";
  char line[96];
  for (int i = 0; i < group->blockCount; ++i) {
    const BLOCKINFO *b = GetBlock(group->blocks[i]);
    if (b == nullptr) continue;
    text += "\r\n[";
    text += FieldText(b->name, sizeof b->name);
    text += "]\r\n";
    int key = 0;
    for (int j = 0; j < b->count; ++j) {
      const STKPTR &stk = b->members[j].stk;
      const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
      const TMarketData *m = TDataIO::Market(stk.market);
      if (e == nullptr || m == nullptr) continue;
      const std::string folder(FieldText(m->info.folder, sizeof m->info.folder));
      const std::string code(FieldText(e->code, sizeof e->code));
      std::snprintf(line, sizeof line, "I%d=%s %s\r\n", ++key, folder.c_str(), code.c_str());
      text += line;
    }
  }
  return ReplaceFileWith(group->path, text.data(), text.size()) ? 1 : 0;
}
