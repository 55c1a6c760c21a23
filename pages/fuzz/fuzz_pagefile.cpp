// libFuzzer target for the page-file reader: any bytes are either refused or read into a
// tree; a tree that was read is written as version 12, which must read back. A page
// written from a page that was itself written must come out byte for byte the same (the
// first rewrite may still drop what no longer resolves: blocks, instruments).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pages/PageFile.h"

namespace {

// Blocks "B0".."B9" are numbers 0..9; market 0 ("MK") holds instruments "c0".."c99".
class FuzzLookups final : public IPageLookups {
 public:
  int BlockNumberByName(const char *name) override {
    return name[0] == 'B' && name[1] >= '0' && name[1] <= '9' && name[2] == '\0' ? name[1] - '0' : -1;
  }
  bool BlockNameOf(int number, char out[16]) override {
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
    if (end == text + 4 || *end != '\0' || n < 0 || n > 99) return false;
    *out = STKPTR(0, 0, static_cast<WORD>(n));
    return true;
  }
  bool InstrumentText(const STKPTR &stk, char out[kInstrumentTextBytes]) override {
    std::memset(out, 0, kInstrumentTextBytes);
    if (stk.market != 0 || stk.index > 99) return false;
    std::snprintf(out, kInstrumentTextBytes, "MK c%d", stk.index);
    return true;
  }
  ViewUserDefaults UserDefaults() override {
    ViewUserDefaults d{};
    d.detail[0] = 31;
    d.property = 5;
    return d;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FuzzLookups lookups;
  PageFileTree tree;
  if (ParsePageImage(data, size, lookups, &tree) != kPageOk) return 0;
  if (tree.top == nullptr) std::abort();

  auto rewrite = [](const std::vector<uint8_t> &image) {
    PageFileTree again;
    if (ParsePageImage(image.data(), image.size(), lookups, &again) != kPageOk) std::abort();
    return BuildPageImage(again.name, again.top.get(), lookups);
  };
  const std::vector<uint8_t> first = BuildPageImage(tree.name, tree.top.get(), lookups);
  const std::vector<uint8_t> second = rewrite(first);
  if (rewrite(second) != second) std::abort();
  return 0;
}
