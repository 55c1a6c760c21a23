// Page files of every version made by the tests themselves from the format's tables (no
// writer of the old versions exists in the program): node records in pre-order, each view
// record followed by its version's attribute record (image, block names, instrument text)
// and view data (the current layout, or the older one of versions 5 to 10, cut to the
// version's size).
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "pages/PageFile.h"

namespace page_fixture {

inline void PutU32(std::vector<uint8_t> &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
inline void PutI32(std::vector<uint8_t> &b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// The 276-byte older attribute image (versions 8 to 10), or its first 268 bytes (5 and 7).
inline std::vector<uint8_t> OldAttrImage(const VIEW_ATTR_12 &a, int version) {
  std::vector<uint8_t> old(276, 0);
  std::memcpy(old.data(), a.Bytes(), 92);
  for (int i = 0; i < 16; ++i) PutU32(old, 92 + 4 * i, a.items[i]);
  PutU32(old, 160, a.paneCount);
  std::memcpy(&old[164], a.paneNames, 96);
  old[260] = a.period;
  PutI32(old, 264, a.options);
  PutI32(old, 268, a.fontStep);
  PutI32(old, 272, a.firstRow);
  if (version <= 7) old.resize(268);
  return old;
}

// The older view-data layout (4,040 bytes) cut to the version's size.
inline std::vector<uint8_t> OldData(const MVCDATA_12 &d, int version) {
  std::vector<uint8_t> old(4040, 0);
  const uint8_t *n = d.Bytes();
  struct Move {
    size_t from, to, bytes;  // old offset, current offset
  };
  const Move moves[] = {{0, 0, 8},          {72, 136, 12},     {84, 148, 64},     {148, 212, 8},
                        {156, 220, 96},     {252, 316, 128},   {380, 444, 32},    {412, 476, 4},
                        {416, 480, 1536},   {1952, 2016, 768}, {2720, 2784, 1024}, {3744, 3808, 4},
                        {3752, 3812, 20},   {3784, 3832, 256}};
  for (const Move &m : moves) std::memcpy(&old[m.from], n + m.to, m.bytes);
  for (int i = 0; i < 16; ++i) PutU32(old, 8 + 4 * i, d.tabs[i]);
  old.resize(PageLayoutOf(version).dataBytes);
  return old;
}

// "<short name> <code>" of an instrument with a name entry, else "".
inline std::string InstrumentTextOf(const STKPTR &s) {
  const STKNAME *e = TDataIO::GetNameEntry(s.Packed());
  const TMarketData *m = TDataIO::Market(s.market);
  if (e == nullptr || m == nullptr) return std::string();
  return std::string(m->info.folder, strnlen(m->info.folder, sizeof m->info.folder)) + " " +
         std::string(e->code, strnlen(e->code, sizeof e->code));
}

// What a test may change in one view's records before they are appended: the attribute
// record and the view data as they will be written, and the view's number in pre-order.
using ViewEdit = std::function<void(int view, std::vector<uint8_t> &attrRecord, std::vector<uint8_t> &data)>;

class Encoder {
 public:
  Encoder(int version, ViewEdit edit = nullptr) : version_(version), edit_(std::move(edit)) {}

  std::vector<uint8_t> Page(const char *name, const PageFileNode &top) {
    bytes_.clear();
    char magic[9];
    std::snprintf(magic, sizeof magic, "nrpage%02d", version_);
    bytes_.insert(bytes_.end(), magic, magic + 8);
    std::vector<uint8_t> nameBytes(64, 0);
    std::memcpy(nameBytes.data(), name, std::min<size_t>(std::strlen(name), 63));
    bytes_.insert(bytes_.end(), nameBytes.begin(), nameBytes.end());
    bytes_.resize(76, 0);
    views_ = 0;
    Node(top);
    PutU32(bytes_, 72, static_cast<uint32_t>(bytes_.size() - 76));
    return bytes_;
  }

 private:
  uint32_t Node(const PageFileNode &node) {
    const size_t at = bytes_.size();
    bytes_.resize(at + 20, 0);
    PutU32(bytes_, at + 8, node.view ? 1 : 0);
    PutU32(bytes_, at + 12, static_cast<uint32_t>(node.side));
    std::memcpy(&bytes_[at + 16], &node.ratio, 4);
    if (node.view) {
      View(*node.view);
    } else if (node.first && node.second) {
      const uint32_t first = Node(*node.first);
      PutU32(bytes_, at, first);
      const uint32_t second = Node(*node.second);
      PutU32(bytes_, at + 4, second);
    }
    return static_cast<uint32_t>(at - 76);
  }

  void View(const PageFileView &v) {
    const VIEW_ATTR_12 &a = v.attr;
    std::vector<uint8_t> attr;
    if (version_ == 12) {
      attr.assign(a.Bytes(), a.Bytes() + 376);
    } else if (version_ == 11) {
      attr.assign(a.Bytes(), a.Bytes() + 340);
    } else {
      attr = OldAttrImage(a, version_);
    }
    const size_t names = PageLayoutOf(version_).blockNames;
    for (size_t i = 0; i < names; ++i) {
      char name[16] = {};
      const BLOCKINFO *b = i < a.itemCount ? TBlockGroup::GetBlock(a.items[i]) : nullptr;
      if (a.kind == VIEW_REPORT && b != nullptr) std::memcpy(name, b->name, 16);
      attr.insert(attr.end(), name, name + 16);
    }
    if (PageLayoutOf(version_).hasText) {
      char text[32] = {};
      std::snprintf(text, sizeof text, "%s", InstrumentTextOf(a.stk).c_str());
      attr.insert(attr.end(), text, text + 32);
    }
    std::vector<uint8_t> data;
    if (version_ >= 11) {
      data.assign(v.data.Bytes(), v.data.Bytes() + (version_ == 12 ? 4128 : 4088));
    } else {
      data = OldData(v.data, version_);
    }
    if (edit_) edit_(views_, attr, data);
    ++views_;
    bytes_.insert(bytes_.end(), attr.begin(), attr.end());
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }

  int version_;
  ViewEdit edit_;
  std::vector<uint8_t> bytes_;
  int views_ = 0;
};

inline std::vector<uint8_t> EncodePage(int version, const PageFileNode &top, ViewEdit edit = nullptr,
                                       const char *name = "测试页面") {
  return Encoder(version, std::move(edit)).Page(name, top);
}

// A node record for hand-made trees.
inline std::vector<uint8_t> NodeRecord(uint32_t first, uint32_t second, uint32_t view, uint32_t side, float ratio) {
  std::vector<uint8_t> r(20, 0);
  PutU32(r, 0, first);
  PutU32(r, 4, second);
  PutU32(r, 8, view);
  PutU32(r, 12, side);
  std::memcpy(&r[16], &ratio, 4);
  return r;
}

// A version-12 page of the given tree data.
inline std::vector<uint8_t> RawPage(const std::vector<uint8_t> &tree, int version = 12) {
  std::vector<uint8_t> page(76, 0);
  char magic[9];
  std::snprintf(magic, sizeof magic, "nrpage%02d", version);
  std::memcpy(page.data(), magic, 8);
  PutU32(page, 72, static_cast<uint32_t>(tree.size()));
  page.insert(page.end(), tree.begin(), tree.end());
  return page;
}

}  // namespace page_fixture
