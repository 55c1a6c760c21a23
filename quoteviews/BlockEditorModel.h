// What the user-block editor ("编辑板块股", TModiBk) does, without its window: the block
// image being edited, the chosen members and the candidates of one market with their
// selections, the code filter, adding and removing members, moving them up and down, and
// the checks of "确定". The dialog shows the two lists from here, copies its list
// selections in before an action and shows the result afterwards.
//
// The editor runs as a modal loop in which a new name table may move instrument indexes
// and renumber the blocks. Members and candidates are therefore kept with a copy of their
// name entry (what the lists show) and found again by market and code when the editor acts
// on them (a member whose contract left the table is dropped then); the block being edited
// is kept by its name (HeldBlock).
//
// Works on the block store (TBlockGroup) and the market store (TDataIO); GUI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "datacore/StockTypes.h"
#include "datacore/TBlockGroup.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/PinyinMatch.h"

// The editor's texts.
extern const char *const kBlockEditorCaption;     // "编辑板块股"
extern const char *const kNewBlockName;           // "新板块"
extern const char *const kChooseMembersText;      // "请先选择商品。  " (title "警告")
extern const char *const kBlockNameTakenFormat;   // "板块“%s”已存在，请使用其它的板块名称。  " (title "警告")
extern const char *const kBlockNameEmptyText;     // "请输入板块名称。  " (title "警告")

constexpr int kMaxCandidates = 8192;
// The code edit holds at most 6 characters; the filter reads at most 7 bytes of it.
constexpr int kMaxCodeFilterBytes = 7;

// The code filter: the entry's code or name begins with `text` (ignoring the case of ASCII
// letters), or its name matches `text` by pinyin initials.
bool MatchesCodeFilter(const STKNAME &entry, const char *text, const PinyinTable *table);

// The members of `block` that have a name entry and, unless `text` is empty, pass the code
// filter, in the block's order: each matching member's row and a copy of its entry go to
// rows[i] and names[i] (at most `capacity`). The number written.
int FilterBlockMembers(const BLOCKINFO &block, const char *text, const PinyinTable *table, BLOCKITEM *rows,
                       STKNAME *names, int capacity);

// True when a block in use other than block `ownNumber` is named `name` ignoring the case
// of ASCII letters. "FileInfo" counts as taken too: the block file keeps its version under
// that section name, so a block of that name would not be read back.
bool BlockNameTaken(const char *name, int ownNumber);

// Moves of the selected rows by one place ("上移" / "下移"). A selected row whose
// neighbour on that side is not selected changes place with it, and its selection moves
// with it; a selected row at the edge, and every selected row right behind it, stays.
// `selected` has one flag per row.
template <class Row>
void MoveSelectedUp(std::vector<Row> &rows, std::vector<char> &selected) {
  const size_t n = std::min(rows.size(), selected.size());
  for (size_t i = 1; i < n; ++i) {
    if (selected[i] && !selected[i - 1]) {
      std::swap(rows[i], rows[i - 1]);
      std::swap(selected[i], selected[i - 1]);
    }
  }
}
template <class Row>
void MoveSelectedDown(std::vector<Row> &rows, std::vector<char> &selected) {
  const size_t n = std::min(rows.size(), selected.size());
  for (size_t i = n >= 2 ? n - 1 : 0; i-- > 0;) {
    if (selected[i] && !selected[i + 1]) {
      std::swap(rows[i], rows[i + 1]);
      std::swap(selected[i], selected[i + 1]);
    }
  }
}

class BlockEditorModel {
 public:
  enum AcceptResult {
    kAccepted = 0,
    kNoMembers = 1,  // show kChooseMembersText
    kNameTaken = 2,  // show kBlockNameTakenFormat with Image().name
    kNoName = 3,     // show kBlockNameEmptyText
  };

  // Loads the pinyin table (LoadPinyinTable with the shared settings), then selects
  // market 0 and lists its instruments; a new block is loaded (LoadBlock(-1)).
  BlockEditorModel();

  // ---- Market combo: the market blocks, block numbers 0 .. markets - 1 ----
  int MarketCount() const;
  // The name of market block i ("" when there is none).
  const char *MarketName(int i) const;
  int SelectedMarket() const { return market_; }
  // Lists the instruments of market block i and selects the first candidate.
  void SelectMarket(int i);

  // ---- Code edit ----
  // Lists the market block's members that pass the code filter (all for an empty text)
  // and selects the first. The candidate count; with none the dialog keeps the focus in
  // the code edit.
  int SetFilter(const char *text);
  // Enter in the code edit: when exactly one candidate is listed it is added and true is
  // returned (the dialog then clears the code edit).
  bool TakeSingleCandidate();

  // ---- Candidates ("待选商品") ----
  int CandidateCount() const { return static_cast<int>(candidateSelected_.size()); }
  const BLOCKITEM &Candidate(int i) const { return candidates_[i]; }
  const STKNAME &CandidateEntry(int i) const { return candidateNames_[i]; }
  bool IsCandidateSelected(int i) const { return candidateSelected_[i] != 0; }
  void SelectCandidate(int i, bool on);
  // "添加 <-" and a double click: adds every selected candidate and deselects it. The
  // number added.
  int AddSelectedCandidates();
  // "全选 <-": adds every candidate. The number added.
  int AddAllCandidates();

  // ---- Chosen members ("已选商品"), in display order ----
  int MemberCount() const { return static_cast<int>(members_.size()); }
  const BLOCKITEM &Member(int i) const { return members_[i]; }
  // The member's name entry as it was when the member was chosen or last found again.
  const STKNAME *MemberEntry(int i) const { return &memberEntries_[i]; }
  bool IsMemberSelected(int i) const { return memberSelected_[i] != 0; }
  void SelectMember(int i, bool on);
  // Appends the row (an instrument of the table of now) unless 7,168 members are chosen,
  // the instrument is chosen already or it has no name entry. True when it was added.
  bool AddMember(const BLOCKITEM &row);
  // "删除 ->" and a double click: removes the selected members. The number removed.
  int RemoveSelectedMembers();
  // "全清 ->".
  void ClearMembers();
  // "上移" and "下移".
  void MoveUp() { MoveMembers(true); }
  void MoveDown() { MoveMembers(false); }

  // ---- The block ----
  // n < 0: a new block (number = the block table's current size, kind 3, name "新板块",
  // no members). Else block n: its name, number and kind, and its members that still have
  // a name entry, in order. No block n: as a new block.
  void LoadBlock(int n);
  // "确定": the members found again first; with no member kNoMembers; a name that is
  // empty once the blanks at its ends are trimmed gives kNoName (nothing changed).
  // Otherwise the name becomes `nameText` (trimmed, at most 15 bytes), the members'
  // positions are renumbered 0, 1, 2, ... and a name used by another block in use (ignoring
  // case; the block being edited is found by its name) gives kNameTaken. kAccepted sets the
  // saved flag.
  AcceptResult Accept(const char *nameText);
  bool Saved() const { return saved_; }
  // The block image: name, number, kind, member count and the members (valid while the
  // editor lives and its members are not changed).
  const BLOCKINFO &Image();

  const PinyinTable &Pinyin() const { return pinyin_; }

 private:
  void SetCandidateCount(int n);
  // Every member found again by its market and code in the table of now (members whose
  // contract is gone are dropped).
  void FindMembersAgain();
  // Candidate i as an instrument of the table of now; false when its contract is gone.
  bool CandidateNow(int i, BLOCKITEM *row) const;
  bool AppendMember(const BLOCKITEM &row);
  // "上移" (up) or "下移": the members and their entries move together.
  void MoveMembers(bool up);

  PinyinTable pinyin_;
  int market_ = -1;
  BLOCKINFO image_{};
  HeldBlock own_;  // the block being edited (no name for a new block)
  std::vector<BLOCKITEM> members_;
  std::vector<STKNAME> memberEntries_;  // each member's name entry when it was chosen
  std::vector<char> memberSelected_;
  std::vector<BLOCKITEM> candidates_;
  std::vector<STKNAME> candidateNames_;
  std::vector<char> candidateSelected_;
  bool saved_ = false;
};
