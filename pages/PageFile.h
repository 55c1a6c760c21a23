// The page file format (".npg") without windows: a page as its split tree of nodes, each
// leaf with its view's attributes and view data, read from every stored version (5, 7 to
// 12) into the current records and written as version 12.
//
// Page file, little-endian:
//   0   8   magic without terminator: "nrpage05", "nrpage07" ... "nrpage12" (no version 6)
//   8   64  page name, GBK, NUL-terminated, zero-padded
//   72  4   u32 N = file size - 76
//   76  N   tree data: 20-byte node records (PageNodeRecord); offsets are relative to the
//           start of the tree data, the page's top node at 0. A record that holds a view
//           is followed at once by the view's attribute record and its view data, whose
//           sizes depend on the version (PageVersionLayout); children are read only from
//           records without a view.
//
// A page is read whole and checked before anything is taken from it: every record with
// its attribute record and view data lies within N, no record is reached twice, the
// depth stays within 64, a node has 0 or 2 children whose sides are {1, 2} or {3, 4},
// every side is 1..4 and every ratio finite in (0, 1]. A refused page gives no tree.
//
// What the conversion needs from the rest of the program (block and instrument lookups,
// the user's view defaults) comes through IPageLookups; StorePageLookups() answers from
// the block store, the market store and defui.ini.
//
// The page (TMultiViewMain) walks a PageFileTree to build its own tree and asks the view
// factory for each leaf's view; to save, it builds a PageFileTree from its tree (or lets
// the writer's callback fill each leaf's records from the live view).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "datacore/StockTypes.h"
#include "frame/ViewRecords.h"

constexpr size_t kPageMagicBytes = 8;
constexpr size_t kPageNameBytes = 64;
constexpr size_t kPageHeadBytes = 76;   // magic, name and N
constexpr size_t kPageMinFileBytes = 77;
constexpr size_t kPageNodeBytes = 20;
constexpr int kPageMaxDepth = 64;
// Largest page file that is read (a page of a thousand views is below 6 MB).
constexpr size_t kPageMaxFileBytes = 64u * 1024 * 1024;
constexpr int kPageCurrentVersion = 12;

#pragma pack(push, 1)
// One node record of the tree data.
struct PageNodeRecord {
  DWORD first;    // relative offset of the first child's record, 0 when none
  DWORD second;   // relative offset of the second child's record, 0 when none
  DWORD hasView;  // 1 when the node holds a view
  DWORD side;     // 1 left, 2 right, 3 top, 4 bottom part of the parent
  float ratio;    // the part's share of the parent's width (sides 1, 2) or height (3, 4)
};
#pragma pack(pop)
static_assert(sizeof(PageNodeRecord) == kPageNodeBytes);
static_assert(offsetof(PageNodeRecord, side) == 12 && offsetof(PageNodeRecord, ratio) == 16);

// Sizes of one view's records in a version; zero sizes for a version that does not exist.
struct PageVersionLayout {
  size_t attrBytes;     // the whole attribute record
  size_t attrImage;     // of which the attribute image (268, 276, 340 or 376)
  size_t blockNames;    // names of 16 bytes that follow the image (0, 16 or 64)
  bool hasText;         // a 32-byte instrument text follows the names
  size_t dataBytes;     // the view data
};
PageVersionLayout PageLayoutOf(int version);

// The version of a page file head (at least 8 bytes), or 0 when it is no page magic.
int PageVersionOfMagic(const void *head, size_t size);

// One view of a page: its records in the current form.
struct PageFileView {
  VIEW_ATTR_12 attr{kZeroFilled};
  MVCDATA_12 data{kZeroFilled};
};

// One node of a page's split tree. A leaf holds a view, or nothing (a new, still empty
// pane); an interior node holds two children, never a view.
struct PageFileNode {
  int32_t side = 1;
  float ratio = 1.0f;
  std::unique_ptr<PageFileView> view;
  std::unique_ptr<PageFileNode> first;
  std::unique_ptr<PageFileNode> second;
  // What the page ties this node to while it saves (its own tree node or view); never
  // stored, null in a tree read from a file.
  void *link = nullptr;
};

struct PageFileTree {
  int version = 0;                    // the version read (12 for a tree to write)
  char name[kPageNameBytes] = {};     // as stored (NUL-terminated once read)
  std::unique_ptr<PageFileNode> top;  // the page's top node
};

// Why a page was refused (kPageOk: it was read).
enum PageParseResult {
  kPageOk = 0,
  kPageTooShort,       // fewer than 77 bytes
  kPageBadMagic,       // not one of the seven magics
  kPageBadLength,      // N + 76 is not the size
  kPageOutside,        // a record, attribute record or view data beyond N
  kPageReachedTwice,   // a record reached a second time (a loop or a shared child)
  kPageTooDeep,        // deeper than 64 levels
  kPageOneChild,       // an interior node with one child
  kPageBadSides,       // sides outside 1..4, or children not {1, 2} or {3, 4}
  kPageBadRatio,       // a ratio not finite or outside (0, 1]
  kPageUnreadable,     // the file exists but cannot be opened or read, or is too large
};

// The checks of a page file's head: at least 77 bytes, one of the seven magics, N + 76 =
// the file size. `head` holds the first min(76, fileSize) bytes. The version through
// *version when the head passes.
PageParseResult CheckPageHead(const uint8_t *head, size_t headBytes, uint64_t fileSize, int *version);

// What reading and writing pages needs from the rest of the program.
class IPageLookups {
 public:
  // The number of the block with that name (exact), or -1.
  virtual int BlockNumberByName(const char *name) = 0;
  // The name of an existing block into out (16 bytes, NUL-terminated); false when the
  // block does not exist.
  virtual bool BlockNameOf(int number, char out[16]) = 0;
  // The instrument of a text "<market short name> <code>"; false when the market or the
  // code is not found.
  virtual bool InstrumentByText(const char *text, STKPTR *out) = 0;
  // "<market short name> <code>" of an instrument into out (32 bytes, NUL-terminated);
  // false when the instrument has no name entry (out is then empty).
  virtual bool InstrumentText(const STKPTR &stk, char out[kInstrumentTextBytes]) = 0;
  // The user's DetailItem and Property (defui.ini).
  virtual ViewUserDefaults UserDefaults() = 0;

 protected:
  ~IPageLookups() = default;
};

// The lookups over the block store, the market store and defui.ini.
IPageLookups &StorePageLookups();

// Reads a whole page file image into *tree (replaced only when the page is read).
PageParseResult ParsePageImage(const uint8_t *data, size_t size, IPageLookups &lookups, PageFileTree *tree);

// Called for each node that holds a view just before its records are written; it may
// bring the leaf's records up to date (the page's SaveViewState through leaf.link).
using PageViewStateFn = std::function<void(PageFileNode &leaf)>;

// The version-12 image of a page: magic, the 64 name bytes as given, N, and the tree from
// `top` (quote boards' tab block names, instrument texts and the overlay texts made from
// the instruments as they are written). `top` null writes one empty leaf.
std::vector<uint8_t> BuildPageImage(const char name[kPageNameBytes], PageFileNode *top, IPageLookups &lookups,
                                    const PageViewStateFn &viewState = nullptr);

// Texts of the overlaid instruments from the instruments: the 8 texts cleared, then for
// each instrument in order up to the first of market 255, category 255 or index 0xFFFF,
// "<market short name> <code>" when it has a name entry.
void OverlayTextsFromInstruments(MVCDATA_12 *data, IPageLookups &lookups);

// Geometry of the page's split tree, in page client pixels.
struct PageRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// The rectangle of a part (side 1..4 with its ratio) of its parent's rectangle, as the page
// lays its nodes out: the part's share rounded (the integer part of v + 0.5), a right or
// bottom part aligned to the parent's right or bottom edge; any other side takes the
// parent's rectangle.
PageRect PagePartRect(const PageRect &parent, int side, float ratio);
