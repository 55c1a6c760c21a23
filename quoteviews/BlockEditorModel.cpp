/*
 * Holds the state of the user-block editor: one block image, the chosen members and the candidates
 * of a market. SelectMarket and SetFilter fill the candidates, the add methods turn them into
 * members, and Accept checks the result and prepares the image. Members live in three parallel
 * vectors (row, name entry, selection flag) that must change together. Before members are added or
 * accepted, FindMembersAgain brings their instrument indexes up to date with the current name
 * table.
 */
#include "quoteviews/BlockEditorModel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "datacore/HeldInstrument.h"
#include "datacore/TDataIO.h"
#include "platform/Gbk.h"

const char *const kBlockEditorCaption = "编辑板块股";
const char *const kNewBlockName = "新板块";
const char *const kChooseMembersText = "请先选择商品。  ";
const char *const kBlockNameEmptyText = "请输入板块名称。  ";
const char *const kBlockNameTakenFormat = "板块“%s”已存在，请使用其它的板块名称。  ";

namespace {

// The section that holds a block file's version.
const char *const kFileInfoSection = "FileInfo";

bool BeginsNoCase(const char *field, size_t width, std::string_view text) {
  // The field may fill its whole width without a terminating zero, so its length is bounded by the
  // width.
  const std::string_view f(field, strnlen(field, width));
  return f.size() >= text.size() && platform::GbkEqualNoCase(f.substr(0, text.size()), text);
}

const STKNAME *EntryOf(const BLOCKITEM &row) { return TDataIO::GetNameEntry(row.stk.Packed()); }

}  // namespace

bool MatchesCodeFilter(const STKNAME &entry, const char *text, const PinyinTable *table) {
  const std::string_view t(text, strnlen(text, kMaxCodeFilterBytes));
  if (t.empty()) return true;
  if (BeginsNoCase(entry.code, sizeof entry.code, t) || BeginsNoCase(entry.name, sizeof entry.name, t)) return true;
  // The name field need not end in a NUL.
  char name[sizeof entry.name + 1] = {};
  // PinyinMatch is given the name without a length, so it gets a copy one byte longer than the
  // field, whose last byte stays zero.
  std::memcpy(name, entry.name, sizeof entry.name);
  return PinyinMatch(name, t.data(), static_cast<int>(t.size()), table);
}

int FilterBlockMembers(const BLOCKINFO &block, const char *text, const PinyinTable *table, BLOCKITEM *rows,
                       STKNAME *names, int capacity) {
  int n = 0;
  // A full buffer ends the scan, and later matches are left out. The output index n moves only on
  // a match, so rows and names stay in step.
  for (int i = 0; i < block.count && n < capacity; ++i) {
    const BLOCKITEM &member = block.members[i];
    const STKNAME *e = EntryOf(member);
    if (e == nullptr || !MatchesCodeFilter(*e, text, table)) continue;
    // The row is the member that matched, wherever it stands in its market.
    rows[n] = member;
    names[n] = *e;
    ++n;
  }
  return n;
}

bool BlockNameTaken(const char *name, int ownNumber) {
  const std::string_view n(name, strnlen(name, 64));
  if (platform::GbkEqualNoCase(n, kFileInfoSection)) return true;
  for (int i = 0; i < TBlockGroup::blockCount; ++i) {
    const BLOCKINFO &b = TBlockGroup::blocks[i];
    // An ownNumber of -1 equals no index, so for a new block every block in use is compared.
    if (b.inUse && i != ownNumber && platform::GbkEqualNoCase(std::string_view(b.name, strnlen(b.name, sizeof b.name)), n)) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------

BlockEditorModel::BlockEditorModel() {
  LoadPinyinTable(&pinyin_);
  members_.reserve(kMaxBlockMembers);
  // The candidate buffers get their full size before SelectMarket, because SetFilter writes into
  // them through plain pointers with kMaxCandidates as the limit.
  candidates_.resize(kMaxCandidates);
  candidateNames_.resize(kMaxCandidates);
  candidateSelected_.reserve(kMaxCandidates);
  SetCandidateCount(0);
  LoadBlock(-1);
  SelectMarket(0);
}

// ---- Markets and candidates ----

int BlockEditorModel::MarketCount() const { return std::clamp<int>(TDataIO::marketCount, 0, kMaxMarkets); }

const char *BlockEditorModel::MarketName(int i) const {
  const BLOCKINFO *b = i < MarketCount() ? TBlockGroup::GetBlock(i) : nullptr;
  return b != nullptr && b->kind == BLOCK_MARKET ? b->name : "";
}

void BlockEditorModel::SelectMarket(int i) {
  market_ = i;
  SetFilter("");
}

int BlockEditorModel::SetFilter(const char *text) {
  const BLOCKINFO *b = market_ < MarketCount() ? TBlockGroup::GetBlock(market_) : nullptr;
  int n = 0;
  if (b != nullptr && b->kind == BLOCK_MARKET) {
    n = FilterBlockMembers(*b, text != nullptr ? text : "", &pinyin_, candidates_.data(), candidateNames_.data(),
                           kMaxCandidates);
  }
  // Each new filter drops the earlier candidate selection, even for rows that are listed again;
  // only the first row starts out selected.
  SetCandidateCount(n);
  if (n > 0) candidateSelected_[0] = 1;
  return n;
}

void BlockEditorModel::SetCandidateCount(int n) {
  candidateSelected_.assign(static_cast<size_t>(n), 0);
  // The row and entry buffers keep their full size; the count is the selection's size.
}

bool BlockEditorModel::TakeSingleCandidate() {
  if (CandidateCount() != 1) return false;
  // Members are refreshed before the append so that its duplicate check compares indexes of the
  // same name table. The result stays true when the candidate is already a member or its contract
  // is gone: it says that a single row was listed, not that a member was added.
  FindMembersAgain();
  BLOCKITEM row;
  if (CandidateNow(0, &row)) AppendMember(row);
  return true;
}

bool BlockEditorModel::CandidateNow(int i, BLOCKITEM *row) const {
  STKPTR now;
  // The stored row may carry an index from an older table, so the lookup goes by the copied name
  // entry and only the index is replaced. On failure the row is left unwritten.
  if (!HeldInstrument::Of(candidateNames_[i]).Find(&now)) return false;
  *row = candidates_[i];
  row->stk = now;
  return true;
}

void BlockEditorModel::SelectCandidate(int i, bool on) {
  if (i >= 0 && i < CandidateCount()) candidateSelected_[i] = on ? 1 : 0;
}

int BlockEditorModel::AddSelectedCandidates() {
  FindMembersAgain();
  int added = 0;
  BLOCKITEM row;
  for (int i = 0; i < CandidateCount(); ++i) {
    if (!candidateSelected_[i]) continue;
    // Deselected before the attempt, so a candidate that is refused loses its selection too,
    // though it is not counted.
    candidateSelected_[i] = 0;
    if (CandidateNow(i, &row) && AppendMember(row)) ++added;
  }
  return added;
}

int BlockEditorModel::AddAllCandidates() {
  FindMembersAgain();
  int added = 0;
  BLOCKITEM row;
  for (int i = 0; i < CandidateCount(); ++i) {
    if (CandidateNow(i, &row) && AppendMember(row)) ++added;
  }
  return added;
}

// ---- Members ----

void BlockEditorModel::SelectMember(int i, bool on) {
  if (i >= 0 && i < MemberCount()) memberSelected_[i] = on ? 1 : 0;
}

bool BlockEditorModel::AddMember(const BLOCKITEM &row) {
  FindMembersAgain();
  return AppendMember(row);
}

// Expects members_ to be refreshed already: SameAs compares current indexes, and a stale one could
// miss a duplicate or report a false one. Callers that add many rows refresh once and then call
// this for each row.
bool BlockEditorModel::AppendMember(const BLOCKITEM &row) {
  const STKNAME *entry = EntryOf(row);
  if (MemberCount() >= kMaxBlockMembers || entry == nullptr) return false;
  if (std::any_of(members_.begin(), members_.end(), [&](const BLOCKITEM &m) { return m.stk.SameAs(row.stk); })) {
    return false;
  }
  members_.push_back(row);
  memberEntries_.push_back(*entry);
  memberSelected_.push_back(0);
  return true;
}

void BlockEditorModel::FindMembersAgain() {
  size_t kept = 0;
  for (size_t i = 0; i < members_.size(); ++i) {
    STKPTR now;
    if (!HeldInstrument::Of(memberEntries_[i]).Find(&now)) continue;
    // Compacts in place: kept never exceeds i, so no unread member is overwritten. With A, B, C
    // and B gone, C moves from place 2 to 1 and the vectors are cut to 2. Selection flags move
    // along with their members.
    members_[kept] = members_[i];
    members_[kept].stk = now;
    memberEntries_[kept] = *TDataIO::GetNameEntry(now.Packed());
    memberSelected_[kept] = memberSelected_[i];
    ++kept;
  }
  members_.resize(kept);
  memberEntries_.resize(kept);
  memberSelected_.resize(kept);
}

int BlockEditorModel::RemoveSelectedMembers() {
  int removed = 0;
  // Runs from the end because an erase shifts the rows behind it. With rows 1 and 2 selected, row
  // 2 goes first and row 1 still has its index.
  for (int i = MemberCount() - 1; i >= 0; --i) {
    if (!memberSelected_[i]) continue;
    members_.erase(members_.begin() + i);
    memberEntries_.erase(memberEntries_.begin() + i);
    memberSelected_.erase(memberSelected_.begin() + i);
    ++removed;
  }
  return removed;
}

void BlockEditorModel::MoveMembers(bool up) {
  // The move is done on a list of indexes, then applied to rows and entries alike. For A, B, C
  // with B selected, moving up gives the order 1, 0, 2 and so B, A, C. The helper has already
  // moved the flags in memberSelected_, so they must not be reordered again.
  std::vector<size_t> order(members_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (up) {
    MoveSelectedUp(order, memberSelected_);
  } else {
    MoveSelectedDown(order, memberSelected_);
  }
  std::vector<BLOCKITEM> rows(order.size());
  std::vector<STKNAME> entries(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    rows[i] = members_[order[i]];
    entries[i] = memberEntries_[order[i]];
  }
  members_.swap(rows);
  memberEntries_.swap(entries);
}

void BlockEditorModel::ClearMembers() {
  members_.clear();
  memberEntries_.clear();
  memberSelected_.clear();
}

// ---- The block ----

void BlockEditorModel::LoadBlock(int n) {
  ClearMembers();
  saved_ = false;
  // Clears the member pointer and count as well; they stay empty until Image() fills them from
  // members_.
  std::memset(static_cast<void *>(&image_), 0, sizeof image_);
  const BLOCKINFO *b = n >= 0 ? TBlockGroup::GetBlock(n) : nullptr;
  own_ = b != nullptr ? HeldBlock::Of(n) : HeldBlock{};
  if (b == nullptr) {
    image_.number = static_cast<int16_t>(TBlockGroup::blockCount);
    image_.kind = BLOCK_USER;
    platform::CopyGbkField(image_.name, sizeof image_.name, kNewBlockName);
    return;
  }
  image_.number = b->number;
  image_.kind = b->kind;
  std::memcpy(image_.name, b->name, sizeof image_.name);
  for (int i = 0; i < b->count; ++i) {
    const STKNAME *entry = EntryOf(b->members[i]);
    // A member without a name entry is skipped, so accepting the block later saves it without that
    // member.
    if (entry == nullptr) continue;
    members_.push_back(b->members[i]);
    memberEntries_.push_back(*entry);
    memberSelected_.push_back(0);
  }
}

BlockEditorModel::AcceptResult BlockEditorModel::Accept(const char *nameText) {
  FindMembersAgain();
  if (members_.empty()) return kNoMembers;
  // At most 15 bytes, without blanks at the ends (the block file would drop them). An
  // empty section name would end the file's list of sections: the user names the block.
  char name[sizeof image_.name];
  platform::CopyGbkField(name, sizeof name, platform::GbkTrimmed(std::string_view(nameText, strnlen(nameText, 256))));
  // Trimmed a second time because the cut to the field's size can expose a blank: 14 letters, a
  // blank and more text are cut to 15 bytes ending in that blank.
  platform::GbkTrim(name);
  // The name is still in a local buffer here, so an empty one leaves the image's name as it was.
  if (name[0] == '\0') return kNoName;
  std::memcpy(image_.name, name, sizeof name);
  for (size_t i = 0; i < members_.size(); ++i) members_[i].ordinal = static_cast<WORD>(i);
  Image();
  // The block being edited by its name: the store may have been made again meanwhile.
  const BLOCKINFO *own = own_.Find();
  if (own != nullptr) image_.number = own->number;
  // The image already carries the new name, which lets the dialog quote it in the message for
  // kNameTaken. When the edited block is no longer found, no block is exempt from the check.
  if (BlockNameTaken(image_.name, own != nullptr ? own->number : -1)) return kNameTaken;
  saved_ = true;
  return kAccepted;
}

const BLOCKINFO &BlockEditorModel::Image() {
  image_.count = static_cast<WORD>(members_.size());
  // The image borrows the vector's storage. MoveMembers swaps in other storage and the remaining
  // changes alter the rows or their number, so call this again after a change instead of keeping
  // the reference's old contents.
  image_.members = members_.data();
  return image_;
}
