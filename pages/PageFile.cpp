// Reading every page file version into the current records, and writing version 12.
// This unit reads nothing but the image it is given and asks IPageLookups for the rest,
// so the page-file fuzz target builds it alone.
#include "pages/PageFile.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {

constexpr char kMagicPrefix[] = "nrpage";
constexpr char kMagic12[] = "nrpage12";
constexpr size_t kBlockNameBytes = 16;
constexpr size_t kOldAttrImage = 276;  // VIEW_ATTR_10
constexpr size_t kOldAttr5Image = 268;
constexpr size_t kOldDataBytes = 4040;  // MVCDATA_10
// Block names that versions 7 to 10 store; versions 11 and 12 store 64.
constexpr size_t kOldBlockNames = 16;

// Copied bytewise because offsets in the image carry no alignment guarantee; the value is taken in
// the machine's own byte order.
uint32_t ReadU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
int32_t ReadI32(const uint8_t *p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void WriteI32(uint8_t *p, int32_t v) { std::memcpy(p, &v, sizeof v); }

// A fixed text field of `size` bytes as a NUL-terminated text.
template <size_t N>
void FieldToText(const uint8_t *field, size_t size, char (&out)[N]) {
  // A stored field may be full to its last byte without a NUL. With 16 bytes and an output of 17,
  // the whole name fits; a smaller output cuts the text to N - 1 bytes.
  static_assert(N > 0);
  const size_t n = size < N - 1 ? size : N - 1;
  std::memcpy(out, field, n);
  out[n] = '\0';
}

template <size_t N>
void TerminateNames(char (*names)[N], size_t count) {
  // The last byte is overwritten unconditionally, so a name that filled its field loses its final
  // character.
  for (size_t i = 0; i < count; ++i) names[i][N - 1] = '\0';
}

// Any one of the three marks ends an overlay list; entries behind it are not looked at by
// OverlayTextsFromInstruments.
bool IsOverlayEnd(const STKPTR &s) { return s.market == 255 || s.category == 255 || s.index == 0xFFFF; }

// Counts that index the records' arrays are kept within them, and names end within their
// fields, so that no view reads past a record whatever the file held.
void ClampCounts(VIEW_ATTR_12 *a, MVCDATA_12 *d) {
  if (a->columnCount > kMaxBoardColumns) a->columnCount = kMaxBoardColumns;
  if (a->paneCount > kMaxTechPanes) a->paneCount = kMaxTechPanes;
  if (d->tabCount > kMaxBoardTabs) d->tabCount = kMaxBoardTabs;
  if (d->columnCount > kMaxBoardColumns) d->columnCount = kMaxBoardColumns;
  if (d->techPanes > kMaxTechPanes) d->techPanes = kMaxTechPanes;
  TerminateNames(a->paneNames, kMaxTechPanes);
  TerminateNames(d->paneNames, kMaxTechPanes);
  TerminateNames(d->overlayNames, kMaxOverlays);
  TerminateNames(d->overlayTexts, kMaxOverlays);
}

// Versions 5 to 10: the 276-byte attribute image (a 268-byte one completed first).
void ConvertOldAttr(const uint8_t *raw, size_t imageBytes, const ViewUserDefaults &defaults, VIEW_ATTR_12 *a) {
  // `imageBytes` must not exceed 276. The shorter image lacks its last 8 bytes, which become the
  // font step at 268 (1) and the first row at 272 (-1 for a quote board, 1 for other kinds).
  uint8_t old[kOldAttrImage] = {};
  std::memcpy(old, raw, imageBytes);
  if (imageBytes == kOldAttr5Image) {
    int16_t kind;
    std::memcpy(&kind, old, sizeof kind);
    WriteI32(old + 268, 1);
    WriteI32(old + 272, kind == VIEW_REPORT ? -1 : 1);
  }
  *a = VIEW_ATTR_12(kZeroFilled);
  // The first 92 bytes lie at the same place in both layouts. The fields after them moved and are
  // copied one by one; what has no old counterpart stays zero or comes from the user's defaults.
  std::memcpy(a->Bytes(), old, 92);
  a->stk.Rederive();
  // Old items are 4 bytes wide, new ones are WORDs, so the low half is kept: 0x00000105 becomes
  // 0x0105. Items from the 17th on stay zero.
  for (size_t i = 0; i < kOldBlockNames; ++i) a->items[i] = static_cast<WORD>(ReadU32(old + 92 + 4 * i) & 0xFFFF);
  a->paneCount = ReadU32(old + 160);
  std::memcpy(a->paneNames, old + 164, sizeof a->paneNames);
  a->period = old[260];
  a->options = ReadI32(old + 264);
  a->fontStep = ReadI32(old + 268);
  a->firstRow = ReadI32(old + 272);
  std::memcpy(a->detail, defaults.detail, sizeof a->detail);
  a->property = defaults.property;
}

// Versions 5 to 10: the older view-data layout (missing tail zero) into the current one.
void ConvertOldData(const uint8_t *raw, size_t dataBytes, const ViewUserDefaults &defaults, MVCDATA_12 *d) {
  // Versions 5 to 9 store fewer than 4040 bytes; starting from zeros lets one move table serve
  // them all, since moves beyond the stored end then copy zeros.
  uint8_t old[kOldDataBytes] = {};
  std::memcpy(old, raw, dataBytes);
  *d = MVCDATA_12(kZeroFilled);
  uint8_t *out = d->Bytes();
  struct Move {
    size_t from, to, bytes;
  };
  // Old bytes 8 to 71 are missing here because they are the 16 four-byte tabs, narrowed below. The
  // new tab area is 128 bytes instead of 64, which shifts what follows by 64: 72 goes to 136, 3744
  // to 3808. The last two moves shift by 60 and 48. The final 256 bytes are filled in version 10
  // alone.
  static constexpr Move kMoves[] = {
      {0, 0, 8},          {72, 136, 12},      {84, 148, 64},     {148, 212, 8},     {156, 220, 96},
      {252, 316, 128},    {380, 444, 32},     {412, 476, 4},     {416, 480, 1536},  {1952, 2016, 768},
      {2720, 2784, 1024}, {3744, 3808, 4},    {3752, 3812, 20},  {3784, 3832, 256},
  };
  for (const Move &m : kMoves) std::memcpy(out + m.to, old + m.from, m.bytes);
  for (size_t i = 0; i < kOldBlockNames; ++i) d->tabs[i] = static_cast<WORD>(ReadU32(old + 8 + 4 * i) & 0xFFFF);
  std::memcpy(d->detail, defaults.detail, sizeof d->detail);
  d->property = defaults.property;
}

// Turns the tree part of one image into nodes. Offsets count from the end of the page head. The
// visited set lasts for the reader's life, so a reader serves one parse of one image.
class PageReader {
 public:
  PageReader(const uint8_t *tree, size_t size, int version, IPageLookups &lookups)
      : tree_(tree), size_(size), version_(version), layout_(PageLayoutOf(version)), lookups_(lookups) {}

  // Checks a record before using it, then reads either its view or its two children recursively.
  // `out` is set on success alone, so a failure deep in the tree discards the partly built nodes
  // above it.
  PageParseResult ReadNode(size_t offset, int depth, std::unique_ptr<PageFileNode> *out) {
    if (depth > kPageMaxDepth) return kPageTooDeep;
    // The first test keeps the unsigned subtraction from wrapping when the offset lies beyond the
    // tree.
    if (offset > size_ || size_ - offset < kPageNodeBytes) return kPageOutside;
    // Refuses cycles as well as two parents sharing a child, which could otherwise multiply the
    // work with each level.
    if (!visited_.insert(offset).second) return kPageReachedTwice;
    PageNodeRecord record;
    std::memcpy(&record, tree_ + offset, sizeof record);
    if (record.side < 1 || record.side > 4) return kPageBadSides;
    // The finite test also stops NaN, and `!(ratio > 0)` excludes zero and negatives; exactly 1 is
    // allowed.
    if (!std::isfinite(record.ratio) || !(record.ratio > 0.0f) || record.ratio > 1.0f) return kPageBadRatio;

    auto node = std::make_unique<PageFileNode>();
    node->side = static_cast<int32_t>(record.side);
    node->ratio = record.ratio;
    if (record.hasView != 0) {
      const size_t at = offset + kPageNodeBytes;
      // `at` cannot pass the end here, since the node record was already found to fit, so this
      // subtraction cannot wrap either.
      if (size_ - at < layout_.attrBytes + layout_.dataBytes) return kPageOutside;
      node->view = std::make_unique<PageFileView>();
      ConvertView(tree_ + at, tree_ + at + layout_.attrBytes, node->view.get());
    } else if (record.first != 0 || record.second != 0) {
      // Offset 0 is the top node, which can be nobody's child, so 0 serves as "no child". A node
      // with neither view nor children is accepted as it is.
      if (record.first == 0 || record.second == 0) return kPageOneChild;
      PageParseResult r = ReadNode(record.first, depth + 1, &node->first);
      if (r == kPageOk) r = ReadNode(record.second, depth + 1, &node->second);
      if (r != kPageOk) return r;
      const int a = node->first->side, b = node->second->side;
      // The children must be opposite parts, in either order: sides 1 and 2 (left, right) or 3 and
      // 4 (top, bottom). A pair such as 1 and 3 is refused.
      const bool across = (a == 1 && b == 2) || (a == 2 && b == 1);
      const bool down = (a == 3 && b == 4) || (a == 4 && b == 3);
      if (!across && !down) return kPageBadSides;
    }
    *out = std::move(node);
    return kPageOk;
  }

 private:
  // Fetched on first need and kept for the remaining views of the page; a version 12 file never
  // asks for them.
  const ViewUserDefaults &Defaults() {
    if (!haveDefaults_) {
      defaults_ = lookups_.UserDefaults();
      haveDefaults_ = true;
    }
    return defaults_;
  }

  // The attribute block holds the image, then the block names, then the instrument text.
  // Attributes are settled before the view data because a quote board's tabs in the data are
  // copied from them at the end.
  void ConvertView(const uint8_t *attrRaw, const uint8_t *dataRaw, PageFileView *view) {
    VIEW_ATTR_12 &a = view->attr;
    MVCDATA_12 &d = view->data;

    // Attributes. A quote board's item list is its 64 tabs (the two list fields after the
    // item list hold the last four).
    int16_t kind = 0;
    // The kind is read from the raw image because the item limit depends on it before the
    // conversion has run.
    std::memcpy(&kind, attrRaw, sizeof kind);
    size_t maxItems = kind == VIEW_REPORT ? kMaxBoardTabs : kMaxViewItems;
    if (version_ == 12) {
      a.SetImage(attrRaw);
    } else if (version_ == 11) {
      ConvertViewAttr11(attrRaw, Defaults(), &a);
    } else {
      ConvertOldAttr(attrRaw, layout_.attrImage, Defaults(), &a);
      maxItems = kOldBlockNames;
    }
    // Must precede the name loop below, which takes its number of names from this count.
    if (a.itemCount > maxItems) a.itemCount = static_cast<DWORD>(maxItems);

    // A quote board's tabs from the stored block names: blocks deleted since drop out.
    const uint8_t *names = attrRaw + layout_.attrImage;
    if (a.kind == VIEW_REPORT && layout_.blockNames > 0) {
      const size_t wanted = a.itemCount < layout_.blockNames ? a.itemCount : layout_.blockNames;
      // Cleared first, then refilled without gaps: if the second of three names is gone, the first
      // and third become tabs 0 and 1 and the count is 2. When no name is found the count is 1,
      // leaving a single tab on block 0. Version 5 stores no names and keeps its numbers.
      for (int i = 0; i < kMaxBoardTabs; ++i) a.SetBoardTab(i, 0);
      DWORD found = 0;
      for (size_t i = 0; i < wanted && found < kMaxBoardTabs; ++i) {
        char name[kBlockNameBytes + 1];
        FieldToText(names + i * kBlockNameBytes, kBlockNameBytes, name);
        const int number = lookups_.BlockNumberByName(name);
        if (number >= 0) a.SetBoardTab(static_cast<int>(found++), static_cast<WORD>(number));
      }
      a.itemCount = found > 0 ? found : 1;
    }

    // The instrument by its text, when the stored text still names one.
    if (layout_.hasText) {
      char text[kInstrumentTextBytes + 1];
      FieldToText(names + layout_.blockNames * kBlockNameBytes, kInstrumentTextBytes, text);
      STKPTR stk;
      // If the text finds nothing, the stored instrument stays for now; the InstrumentText check
      // further down replaces it when it has no text either.
      if (lookups_.InstrumentByText(text, &stk)) a.stk = stk;
    }

    // The item list and the instrument list belong to the run that saved the page (a quote
    // board has no instrument list: those bytes are its last tabs).
    if (a.kind == VIEW_TREND || a.kind == VIEW_TECH || a.kind == VIEW_F10) {
      // Bytes 92 to 219 are the 128 bytes that a quote board uses for its 64 tabs. The other kinds
      // below keep their item list and lose just the 8 bytes at 212.
      std::memset(a.Bytes() + 92, 0, 220 - 92);
    } else if (a.kind != VIEW_REPORT) {
      std::memset(a.Bytes() + 212, 0, 8);
    }
    char scratch[kInstrumentTextBytes];
    if (!lookups_.InstrumentText(a.stk, scratch)) a.stk = STKPTR(0, 0, 0);

    // View data.
    if (version_ == 12) {
      std::memcpy(static_cast<void *>(&d), dataRaw, sizeof d);
    } else if (version_ == 11) {
      ConvertViewData11(dataRaw, Defaults(), &d);
    } else {
      ConvertOldData(dataRaw, layout_.dataBytes, Defaults(), &d);
    }
    if (version_ >= 10) {
      // Texts take precedence over the stored instruments here. The first text that finds nothing
      // ends the list: with the second of three gone, the first remains and the third is not
      // looked up.
      for (int i = 0; i < kMaxOverlays; ++i) {
        char text[kInstrumentTextBytes + 1];
        FieldToText(reinterpret_cast<const uint8_t *>(d.overlayTexts[i]), kInstrumentTextBytes, text);
        STKPTR stk;
        if (!lookups_.InstrumentByText(text, &stk)) {
          d.overlays[i] = STKPTR::Empty();
          break;
        }
        d.overlays[i] = stk;
      }
    } else {
      // The stored instruments stay; their texts are made here (before the categories are
      // derived again, so a stored end mark is seen as stored).
      OverlayTextsFromInstruments(&d, lookups_);
    }
    for (STKPTR &s : d.overlays) s.Rederive();

    if (a.kind == VIEW_REPORT) {
      // Copied after the names were resolved, so both records describe the same tabs whatever the
      // stored view data said.
      d.tabCount = a.itemCount;
      for (int i = 0; i < kMaxBoardTabs; ++i) d.tabs[i] = a.BoardTab(i);
    }
    // Comes last because the conversions and raw copies above may bring in counts and names
    // straight from the file.
    ClampCounts(&a, &d);
  }

  const uint8_t *tree_;
  size_t size_;
  int version_;
  // Sizes for `version_`; they place the names and the text within the attribute block.
  PageVersionLayout layout_;
  IPageLookups &lookups_;
  std::unordered_set<size_t> visited_;
  ViewUserDefaults defaults_{};
  bool haveDefaults_ = false;
};

// The insert may reallocate, so callers must not keep pointers into `out` across a call, nor pass
// data that lies in it.
void AppendBytes(std::vector<uint8_t> *out, const void *data, size_t size) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  out->insert(out->end(), p, p + size);
}

// `viewState` runs first so that what it puts into the leaf is what gets saved; the leaf must
// still have its view afterwards. The order written, attributes, names, text, data, is the one
// ConvertView reads for version 12.
void WriteView(PageFileNode &leaf, IPageLookups &lookups, const PageViewStateFn &viewState, std::vector<uint8_t> *out) {
  if (viewState) viewState(leaf);
  const VIEW_ATTR_12 &a = leaf.view->attr;
  AppendBytes(out, a.Bytes(), sizeof a);
  uint8_t names[kMaxBoardTabs][kBlockNameBytes] = {};
  if (a.kind == VIEW_REPORT) {
    const DWORD n = a.itemCount < kMaxBoardTabs ? a.itemCount : kMaxBoardTabs;
    for (DWORD i = 0; i < n; ++i) {
      char name[kBlockNameBytes] = {};
      // A block without a name leaves its 16 bytes zero instead of being skipped, so name i stays
      // at i * 16.
      if (lookups.BlockNameOf(a.BoardTab(static_cast<int>(i)), name)) std::memcpy(names[i], name, kBlockNameBytes);
    }
  }
  AppendBytes(out, names, sizeof names);
  char text[kInstrumentTextBytes] = {};
  // A failed lookup may have left part of a text in the buffer, so it is wiped before being
  // written.
  if (!lookups.InstrumentText(a.stk, text)) std::memset(text, 0, sizeof text);
  AppendBytes(out, text, sizeof text);

  // Works on a copy: the fresh overlay texts go into the file while the leaf's own record stays
  // unchanged.
  MVCDATA_12 data(kZeroFilled);
  std::memcpy(static_cast<void *>(&data), &leaf.view->data, sizeof data);
  OverlayTextsFromInstruments(&data, lookups);
  AppendBytes(out, data.Bytes(), sizeof data);
}

// Appends the node's record and what follows it; returns the record's relative offset.
DWORD WriteNode(PageFileNode &node, IPageLookups &lookups, const PageViewStateFn &viewState,
                std::vector<uint8_t> *out) {
  // An index, not a pointer, because writing the children can move the buffer.
  const size_t at = out->size();
  // Goes out with zero child offsets to reserve its place ahead of the children; their offsets are
  // known after they are written, and the record is then copied over itself. A view takes
  // precedence over children.
  PageNodeRecord record{0, 0, node.view ? 1u : 0u, static_cast<DWORD>(node.side), node.ratio};
  AppendBytes(out, &record, sizeof record);
  if (node.view) {
    WriteView(node, lookups, viewState, out);
  } else if (node.first && node.second) {
    record.first = WriteNode(*node.first, lookups, viewState, out);
    record.second = WriteNode(*node.second, lookups, viewState, out);
    std::memcpy(out->data() + at, &record, sizeof record);
  }
  return static_cast<DWORD>(at - kPageHeadBytes);
}

}  // namespace

// `attrBytes` is the image plus 16 bytes per block name plus the instrument text: version 7 has
// 268 + 16 * 16 = 524, version 10 has 276 + 256 + 32 = 564. The reader steps over the block by
// this sum, so the numbers must agree. An `attrBytes` of 0 marks a version that cannot be read.
PageVersionLayout PageLayoutOf(int version) {
  switch (version) {
    case 5: return {268, kOldAttr5Image, 0, false, 3752};
    case 7: return {524, kOldAttr5Image, kOldBlockNames, false, 3776};
    case 8:
    case 9: return {532, kOldAttrImage, kOldBlockNames, false, 3784};
    case 10: return {564, kOldAttrImage, kOldBlockNames, true, 4040};
    case 11: return {1396, kViewAttr11Bytes, kMaxBoardTabs, true, kViewData11Bytes};
    case 12: return {1432, sizeof(VIEW_ATTR_12), kMaxBoardTabs, true, sizeof(MVCDATA_12)};
    default: return {0, 0, 0, false, 0};
  }
}

// Needs two decimal digits after the prefix and a layout for the number: "nrpage07" gives 7, while
// "nrpage06" gives 0 because PageLayoutOf has no case for 6.
int PageVersionOfMagic(const void *head, size_t size) {
  if (head == nullptr || size < kPageMagicBytes) return 0;
  const char *p = static_cast<const char *>(head);
  if (std::memcmp(p, kMagicPrefix, 6) != 0) return 0;
  if (p[6] < '0' || p[6] > '9' || p[7] < '0' || p[7] > '9') return 0;
  const int version = (p[6] - '0') * 10 + (p[7] - '0');
  return PageLayoutOf(version).attrBytes != 0 ? version : 0;
}

// Takes the file's size apart from the head's bytes, so a file can be judged from its head alone.
// `version` is written on success only.
PageParseResult CheckPageHead(const uint8_t *head, size_t headBytes, uint64_t fileSize, int *version) {
  if (head == nullptr || fileSize < kPageMinFileBytes || headBytes < kPageHeadBytes) return kPageTooShort;
  const int v = PageVersionOfMagic(head, headBytes);
  if (v == 0) return kPageBadMagic;
  // The length at byte 72 counts what follows the head. The sum is made in 64 bits, since a length
  // near 0xFFFFFFFF would wrap in 32 and could match a small file.
  if (static_cast<uint64_t>(ReadU32(head + 72)) + kPageHeadBytes != fileSize) return kPageBadLength;
  if (version != nullptr) *version = v;
  return kPageOk;
}

// `tree` is filled after the whole image has been read, so on failure it keeps its former content.
PageParseResult ParsePageImage(const uint8_t *data, size_t size, IPageLookups &lookups, PageFileTree *tree) {
  int version = 0;
  const PageParseResult head = CheckPageHead(data, size, size, &version);
  if (head != kPageOk) return head;

  PageReader reader(data + kPageHeadBytes, size - kPageHeadBytes, version, lookups);
  std::unique_ptr<PageFileNode> top;
  const PageParseResult r = reader.ReadNode(0, 1, &top);
  if (r != kPageOk) return r;
  tree->version = version;
  std::memcpy(tree->name, data + kPageMagicBytes, kPageNameBytes);
  tree->name[kPageNameBytes - 1] = '\0';
  tree->top = std::move(top);
  return kPageOk;
}

void OverlayTextsFromInstruments(MVCDATA_12 *data, IPageLookups &lookups) {
  std::memset(data->overlayTexts, 0, sizeof data->overlayTexts);
  for (int i = 0; i < kMaxOverlays; ++i) {
    // The texts behind the end mark stay zero from the memset above.
    if (IsOverlayEnd(data->overlays[i])) break;
    if (!lookups.InstrumentText(data->overlays[i], data->overlayTexts[i])) {
      std::memset(data->overlayTexts[i], 0, kInstrumentTextBytes);
    }
  }
}

// `name` may be null, otherwise kPageNameBytes bytes must be readable, as the full field is copied
// and not just the text. A null `top` writes a page of one default node.
std::vector<uint8_t> BuildPageImage(const char name[kPageNameBytes], PageFileNode *top, IPageLookups &lookups,
                                    const PageViewStateFn &viewState) {
  std::vector<uint8_t> out;
  AppendBytes(&out, kMagic12, kPageMagicBytes);
  char nameBytes[kPageNameBytes] = {};
  if (name != nullptr) std::memcpy(nameBytes, name, kPageNameBytes);
  AppendBytes(&out, nameBytes, sizeof nameBytes);
  const uint32_t placeholder = 0;
  AppendBytes(&out, &placeholder, sizeof placeholder);
  PageFileNode empty;
  WriteNode(top != nullptr ? *top : empty, lookups, viewState, &out);
  // The length is known only now; it replaces the placeholder at byte 72, the value CheckPageHead
  // compares with the file size.
  const uint32_t n = static_cast<uint32_t>(out.size() - kPageHeadBytes);
  std::memcpy(out.data() + 72, &n, sizeof n);
  return out;
}

// The share is rounded to the nearest pixel: 801 wide at ratio 0.25 is 200.25, so 200. Sides 2 and
// 4 are placed from the far edge, so side 2 starts 601 pixels in and ends exactly at the parent's
// edge. Another side value returns the parent unchanged.
PageRect PagePartRect(const PageRect &parent, int side, float ratio) {
  const auto share = [ratio](int32_t size) {
    return static_cast<int32_t>(static_cast<double>(static_cast<float>(size) * ratio) + 0.5);
  };
  PageRect r = parent;
  if (side == 1 || side == 2) {
    r.width = share(parent.width);
    if (side == 2) r.left = parent.left + parent.width - r.width;
  } else if (side == 3 || side == 4) {
    r.height = share(parent.height);
    if (side == 4) r.top = parent.top + parent.height - r.height;
  }
  return r;
}
