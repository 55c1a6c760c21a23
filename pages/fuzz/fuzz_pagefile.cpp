// libFuzzer target for the page-file reader: any bytes are either refused or read into a
// tree; a tree that was read is written as version 12, which must read back. A page
// written from a page that was itself written must come out byte for byte the same (the
// first rewrite may still drop what no longer resolves: blocks, instruments).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pages/PageFile.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

// Blocks "B0".."B9" are numbers 0..9; market 0 ("MK") holds instruments "c0".."c99".
class FuzzLookups final : public IPageLookups {
 public:
  // Accepts exactly "B" and one digit. The tests run left to right and stop at the terminator, so
  // a shorter name is not read past its end.
  int BlockNumberByName(const char *name) override {
    return name[0] == 'B' && name[1] >= '0' && name[1] <= '9' && name[2] == '\0' ? name[1] - '0' : -1;
  }
  bool BlockNameOf(int number, char out[16]) override {
    // The same range as BlockNumberByName, so each name written here reads back as its number.
    if (number < 0 || number > 9) return false;
    std::memset(out, 0, 16);
    out[0] = 'B';
    out[1] = static_cast<char>('0' + number);
    return true;
  }
  bool InstrumentByText(const char *text, STKPTR *out) override {
    if (std::strncmp(text, "MK c", 4) != 0) return false;
    char *end = nullptr;
    const long n = std::strtol(text + 4, &end, 10);
    // Requires at least one digit and nothing after the number. strtol also takes forms such as
    // "c07" or "c+7"; both give index 7, which InstrumentText writes as "MK c7".
    if (end == text + 4 || *end != '\0' || n < 0 || n > 99) return false;
    *out = STKPTR(0, 0, static_cast<WORD>(n));
    return true;
  }
  bool InstrumentText(const STKPTR &stk, char out[kInstrumentTextBytes]) override {
    std::memset(out, 0, kInstrumentTextBytes);
    // Clearing the buffer before this test means a refused instrument leaves an empty text, not
    // old bytes.
    if (stk.market != 0 || stk.index > 99) return false;
    std::snprintf(out, kInstrumentTextBytes, "MK c%d", stk.index);
    return true;
  }
  // Fixed values, so that the same input bytes give the same tree on every run.
  ViewUserDefaults UserDefaults() override {
    ViewUserDefaults d{};
    d.detail[0] = 31;
    d.property = 5;
    return d;
  }
};

// Shared by the seeds and the target. It has no fields, so one run cannot influence the next.
FuzzLookups g_lookups;

// Makes a pane with a view of the kind, or with no view for a negative kind. Split uses the second
// form for its inner nodes, which have children instead.
std::unique_ptr<PageFileNode> Leaf(int side, float ratio, int kind) {
  auto node = std::make_unique<PageFileNode>();
  node->side = side;
  node->ratio = ratio;
  if (kind < 0) return node;  // an empty pane
  node->view = std::make_unique<PageFileView>();
  VIEW_ATTR_12 &a = node->view->attr;
  MVCDATA_12 &d = node->view->data;
  a.kind = static_cast<int16_t>(kind);
  a.stk = STKPTR(0, 0, 3);
  a.firstRow = -1;
  if (kind == VIEW_REPORT) {
    a.itemCount = 3;
    a.items[0] = 0;
    a.items[1] = 2;
    a.items[2] = 7;
    a.columnCount = 4;
    a.fontStep = 2;
    d.tabCount = 2;
    d.tabs[0] = 1;
    d.tabs[1] = 5;
  } else if (kind == VIEW_TECH) {
    a.paneCount = 2;
    std::snprintf(a.paneNames[0], sizeof a.paneNames[0], "MA");
    std::snprintf(a.paneNames[1], sizeof a.paneNames[1], "MACD");
    a.period = 5;
    d.techPanes = 2;
    std::snprintf(d.overlayNames[0], sizeof d.overlayNames[0], "BOLL");
    d.overlays[0] = STKPTR(0, 0, 7);
    d.overlays[1] = STKPTR(0, 0, 42);
    // A handle that InstrumentText refuses, because its market is not 0, placed after two that
    // resolve.
    d.overlays[2] = STKPTR(255, 255, 0xFFFF);
    d.paneFractions[0] = 0.7f;
    d.paneFractions[1] = 0.3f;
  } else if (kind == VIEW_TREND) {
    a.paneCount = 3;
    a.options = 1;
    d.trendPanes = 3;
  }
  return node;
}

// Takes ownership of both children and overwrites their sides: a first side of 1 pairs with 2, a
// first side of 3 with 4. The sides passed to Leaf for the children therefore do not count.
std::unique_ptr<PageFileNode> Split(int side, float ratio, int firstSide, std::unique_ptr<PageFileNode> first,
                                    std::unique_ptr<PageFileNode> second) {
  auto node = Leaf(side, ratio, -1);
  first->side = firstSide;
  second->side = firstSide == 1 ? 2 : 4;
  node->first = std::move(first);
  node->second = std::move(second);
  return node;
}

// The same tree in an older version's layout: node records in pre-order, each view's
// attribute record (the leading bytes that every version shares, zeros after them, the
// board's block names, the instrument text) and view data of the version's sizes.
void EncodeOld(int version, const PageFileNode &node, std::vector<uint8_t> *out) {
  const PageVersionLayout layout = PageLayoutOf(version);
  // The node's place is kept as an index, not a pointer, because the vector may reallocate while
  // views and children are appended.
  const size_t at = out->size();
  // Room for the record is reserved before anything is appended; it is filled in last, when the
  // children's offsets are known.
  out->resize(at + kPageNodeBytes, 0);
  PageNodeRecord record{0, 0, node.view ? 1u : 0u, static_cast<DWORD>(node.side), node.ratio};
  if (node.view) {
    std::vector<uint8_t> attr(layout.attrBytes, 0);
    std::memcpy(attr.data(), node.view->attr.Bytes(), version == 11 ? kViewAttr11Bytes : 92);
    // Limited both by the name slots of the version and by the items in use; the remaining slots
    // stay zero.
    for (size_t i = 0; i < layout.blockNames && i < node.view->attr.itemCount; ++i) {
      g_lookups.BlockNameOf(node.view->attr.items[i], reinterpret_cast<char *>(&attr[layout.attrImage + 16 * i]));
    }
    if (layout.hasText) {
      g_lookups.InstrumentText(node.view->attr.stk,
                               reinterpret_cast<char *>(&attr[layout.attrImage + 16 * layout.blockNames]));
    }
    std::vector<uint8_t> data(layout.dataBytes, 0);
    std::memcpy(data.data(), node.view->data.Bytes(), version == 11 ? kViewData11Bytes : 8);
    out->insert(out->end(), attr.begin(), attr.end());
    out->insert(out->end(), data.begin(), data.end());
  } else if (node.first && node.second) {
    // Offsets count from the end of the page head. The top node is at 0, so a child's offset is at
    // least kPageNodeBytes and 0 is left to mean no child.
    record.first = static_cast<DWORD>(out->size() - kPageHeadBytes);
    EncodeOld(version, *node.first, out);
    record.second = static_cast<DWORD>(out->size() - kPageHeadBytes);
    EncodeOld(version, *node.second, out);
  }
  std::memcpy(&(*out)[at], &record, sizeof record);
}

void Seeds(fuzz::Seeds &seeds) {
  char name[kPageNameBytes] = {};
  std::snprintf(name, sizeof name, "测试页面");
  seeds.Add("empty", BuildPageImage(name, nullptr, g_lookups));
  auto board = Leaf(1, 1.0f, VIEW_REPORT);
  seeds.Add("board", BuildPageImage(name, board.get(), g_lookups));
  // The chart takes 0.6 of the page; the remaining 0.4 is split again between the trend and news
  // views, so the seed has nested splits with both side pairs.
  auto tree = Split(1, 1.0f, 1, Leaf(1, 0.6f, VIEW_TECH),
                    Split(2, 0.4f, 3, Leaf(3, 0.5f, VIEW_TREND), Leaf(4, 0.5f, VIEW_NEWS)));
  seeds.Add("split", BuildPageImage(name, tree.get(), g_lookups));
  for (const int version : {5, 7, 8, 9, 10, 11}) {
    std::vector<uint8_t> image(kPageHeadBytes, 0);
    // The limit of 9 is eight characters and the terminator, for example "nrpage05". The name
    // copied next starts at kPageMagicBytes.
    std::snprintf(reinterpret_cast<char *>(image.data()), 9, "nrpage%02d", version);
    std::memcpy(&image[kPageMagicBytes], name, kPageNameBytes);
    EncodeOld(version, *tree, &image);
    const uint32_t n = static_cast<uint32_t>(image.size() - kPageHeadBytes);
    // The byte count after the head can be stored only once EncodeOld has appended the whole tree.
    std::memcpy(&image[72], &n, 4);
    seeds.Add("split" + std::to_string(version), image);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PageFileTree tree;
  // Refusing an input is a correct outcome and ends the run; only input that was accepted is
  // checked further.
  if (ParsePageImage(data, size, g_lookups, &tree) != kPageOk) return 0;
  // An accepted page must have a top node, even when that node is an empty pane.
  if (tree.top == nullptr) std::abort();

  // Reads an image that BuildPageImage made and writes it again. A refusal here is a failure,
  // since the writer's output must be readable.
  auto rewrite = [](const std::vector<uint8_t> &image) {
    PageFileTree again;
    if (ParsePageImage(image.data(), image.size(), g_lookups, &again) != kPageOk) std::abort();
    return BuildPageImage(again.name, again.top.get(), g_lookups);
  };
  const std::vector<uint8_t> first = BuildPageImage(tree.name, tree.top.get(), g_lookups);
  const std::vector<uint8_t> second = rewrite(first);
  // Compares the second and third images, not the first two. The second was written from a tree
  // read out of a written page, so one more round must change nothing.
  if (rewrite(second) != second) std::abort();
  return 0;
}
