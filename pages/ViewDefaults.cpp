// The view records' defaults: the defaults of each view kind and the default view data.
#include "pages/ViewDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TUtilData.h"
#include "formula/CNrIndexManager.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"

namespace {

constexpr char kDefaultSysBlocks[] = "上海期货 大连商品 郑州商品 美汇 上海黄金 LME";
// The quote board's default columns.
constexpr BYTE kDefaultBoardColumns[] = {0, 1, 6, 24, 25, 26, 28, 29, 7, 10, 8, 30, 3, 4, 5, 11};
// The ranking board ranks the instruments of this block by default.
constexpr WORD kDefaultRankingBlock = 11;
constexpr int kDefaultPeriod = 8;  // day bars

// Kind bits of a formula's flags.
constexpr uint32_t kFormulaKindMask = 3;
constexpr uint32_t kSubPaneFormula = 0;
constexpr uint32_t kOverlayFormula = 1;
constexpr uint32_t kMainPaneFormula = 2;

// A formula name from a setting: cut to 15 bytes (never inside a GBK character), then
// trimmed of blanks.
std::string FormulaNameFrom(std::string_view piece) {
  // The cut comes before the trim, so blanks that end up last after cutting are removed too.
  return platform::GbkTrimmed(piece.substr(0, platform::GbkSafeLength(piece, kFormulaNameBytes - 1)));
}

// True when a formula of that name is stored and has the kind bits given.
bool IsStoredFormulaOfKind(const std::string &name, uint32_t kind) {
  // An empty piece, as from "VOL,,MACD", is refused before the store is searched.
  if (name.empty()) return false;
  const CNrIndex *f = FormulaStore.FindFormula(name.c_str());
  return f != nullptr && (f->flags & kFormulaKindMask) == kind;
}

void SetName(char out[kFormulaNameBytes], const std::string &name) {
  // Clearing the whole field leaves no bytes of a longer earlier name behind the new one.
  std::memset(out, 0, kFormulaNameBytes);
  platform::CopyGbkField(out, kFormulaNameBytes, name);
}

// The block names of [PARAMETER] "SysBlocks" of the shared settings that are 3 to 15
// bytes long, in order.
std::vector<std::string> SysBlockNames() {
  // The profile call cuts a longer list to 511 bytes and a terminator, so the last name may then
  // be incomplete and match no block.
  char list[512];
  GetPrivateProfileString("PARAMETER", "SysBlocks", kDefaultSysBlocks, list, sizeof list, kSharedSettingFile);
  std::vector<std::string> names;
  const char *p = list;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t') ++p;
    // Splitting by single bytes cannot break a GBK character, because the second byte of one is
    // never as low as a blank or tab. Trailing blanks give a last piece of length 0, which the
    // length test drops.
    const char *start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    const size_t n = static_cast<size_t>(p - start);
    if (n >= 3 && n <= kMaxBlockName) names.emplace_back(start, n);
  }
  return names;
}

}  // namespace

// Works on a zero-filled record, so a field that no step below sets stays 0. The order matters:
// instrument and block first, then the user's defaults, then the fields of the kind, which win
// where they overlap.
int DefaultViewAttr(int kind, VIEW_ATTR_12 *attr) {
  *attr = VIEW_ATTR_12(kZeroFilled);
  attr->kind = static_cast<int16_t>(kind);

  // The first block of SysBlocks that has members gives the instrument and the block.
  const std::vector<std::string> blockNames = SysBlockNames();
  // Unknown blocks and blocks without members are passed over. When none qualifies, the instrument
  // and block number keep their zero fill.
  for (const std::string &name : blockNames) {
    const BLOCKINFO *b = TBlockGroup::FindBlockByName(name.c_str());
    if (b == nullptr || b->count == 0 || b->members == nullptr) continue;
    attr->stk = b->members[0].stk;
    attr->blockNo = static_cast<DWORD>(b->number);
    break;
  }
  // Done before the switch so that an unknown kind gets the user's defaults as well.
  ApplyViewUserDefaults(attr);

  switch (kind) {
    case VIEW_TECH: {
      std::string main = ReadDefUiString("MainGraph", "K");
      // Only the part before the first comma names the main formula: "K,MA" gives "K". Without a
      // comma find returns npos and the whole text is kept. DefaultViewData reads the rest of the
      // same setting as overlays.
      main = FormulaNameFrom(std::string_view(main).substr(0, main.find(',')));
      // The fallback "K" is written without a look in the store, so pane 0 has a name even when
      // the store lacks it.
      if (!IsStoredFormulaOfKind(main, kMainPaneFormula)) main = "K";
      SetName(attr->paneNames[0], main);
      // Pane 0 is the main chart, so the sub-panes start at 1. With "VOL,MACD" and both stored as
      // sub-pane formulas the count ends at 3.
      int panes = 1;
      const std::string sub = ReadDefUiString("SubGraph", "VOL,MACD");
      for (std::string_view piece : SplitAtCommas(sub)) {
        if (panes >= kMaxTechPanes) break;
        const std::string name = FormulaNameFrom(piece);
        // A rejected name uses up no pane: if only the middle of three names is unknown, the third
        // goes into pane 2 and no gap appears.
        if (!IsStoredFormulaOfKind(name, kSubPaneFormula)) continue;
        SetName(attr->paneNames[panes++], name);
      }
      attr->paneCount = static_cast<DWORD>(panes);
      attr->period = static_cast<BYTE>(ReadDefUiInt("DefCycle", kDefaultPeriod));
      attr->firstRow = 1;
      return 1;
    }
    case VIEW_RANKING:
      attr->itemCount = 1;
      attr->items[0] = kDefaultRankingBlock;
      return 1;
    case VIEW_REPORT: {
      attr->fontStep = 1;
      attr->firstRow = -1;
      int found = 0;
      for (const std::string &name : blockNames) {
        if (found >= kMaxViewItems) break;
        // Unlike the search for the default instrument, this takes a block that has no members, so
        // its tab exists even while the block is empty.
        if (const BLOCKINFO *b = TBlockGroup::FindBlockByName(name.c_str())) attr->items[found++] = static_cast<WORD>(b->number);
      }
      // The count is at least 1. When no name was found, that one item is the zero fill, block
      // number 0.
      attr->itemCount = static_cast<DWORD>(found > 0 ? found : 1);
      attr->fixedColumns = 0;
      attr->sortField = 0;
      attr->columnCount = sizeof kDefaultBoardColumns;
      std::memcpy(attr->columns, kDefaultBoardColumns, sizeof kDefaultBoardColumns);
      return 1;
    }
    case VIEW_TREND:
    case VIEW_NEWS:
    case VIEW_F10:
    case VIEW_NOTES:
      return 1;
    default:
      return 0;
  }
}

// Builds the data from two temporary attribute records, a quote board and a chart, so that a new
// view's data and attributes start from the same defaults. Only the overlays are read from the
// settings here directly.
void DefaultViewData(MVCDATA_12 *data) {
  *data = MVCDATA_12();
  VIEW_ATTR_12 board(kZeroFilled);
  DefaultViewAttr(VIEW_REPORT, &board);
  data->tabCount = board.itemCount;
  // Copies the unused entries too; they are 0 because the board record was zero-filled.
  for (int i = 0; i < kMaxViewItems; ++i) data->tabs[i] = board.items[i];
  data->blockNo = 0;
  data->columnCount = board.columnCount;
  std::memcpy(data->columns, board.columns, sizeof data->columns);
  data->sortField = 0;
  data->fixedColumns = static_cast<DWORD>(board.fixedColumns);
  data->trendPanes = 2;

  VIEW_ATTR_12 chart(kZeroFilled);
  DefaultViewAttr(VIEW_TECH, &chart);
  data->techPanes = chart.paneCount;
  std::memcpy(data->paneNames, chart.paneNames, sizeof data->paneNames);
  std::memcpy(data->detail, chart.detail, sizeof data->detail);
  data->property = chart.property;

  data->linked = 0;
  data->infoVisible = ReadDefUiInt("InfoVisible", 1) != 0 ? 1 : 0;

  // The pieces after the first comma are overlays: "K,MA,BOLL" gives MA and BOLL as overlays 0 and
  // 1 if both are stored as overlay formulas. The default here carries "MA", while DefaultViewAttr
  // needs only the leading "K".
  const std::string main = ReadDefUiString("MainGraph", "K,MA");
  const size_t comma = main.find(',');
  // A setting without a comma names just the main formula, so the overlay names stay as the record
  // was constructed.
  if (comma == std::string::npos) return;
  int overlays = 0;
  for (std::string_view piece : SplitAtCommas(std::string_view(main).substr(comma + 1))) {
    if (overlays >= kMaxOverlays) break;
    const std::string name = FormulaNameFrom(piece);
    // The index advances only for an accepted name, which keeps the overlay names packed from 0.
    if (IsStoredFormulaOfKind(name, kOverlayFormula)) SetName(data->overlayNames[overlays++], name);
  }
}
