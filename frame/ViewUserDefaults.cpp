// The user's view settings of defui.ini and the records' constructors that read them.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datacore/TUtilData.h"
#include "frame/ViewRecords.h"
#include "platform/Profile.h"

namespace {

constexpr char kUiSection[] = "UI";
// Stands in when the file has no DetailItem. Its 24 codes stay below the limit of 26, so the 8
// bytes left over in the detail array are zero.
constexpr char kDefaultDetailItems[] = "31,30,29,28,27,17,18,19,20,21,1,2,3,4,5,6,7,8,9,10,11,12,13,14";

}  // namespace

std::string ReadDefUiString(const char *key, const char *defaultValue) {
  char path[MAX_PATH];
  DefUiPath(path, sizeof path);
  char value[512];
  GetPrivateProfileString(kUiSection, key, defaultValue, value, sizeof value, path);
  return value;
}

int ReadDefUiInt(const char *key, int defaultValue) {
  char path[MAX_PATH];
  DefUiPath(path, sizeof path);
  return static_cast<int>(GetPrivateProfileInt(kUiSection, key, defaultValue, path));
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Empty pieces count: "5,,7" gives "5", "" and "7", and an empty text gives one empty piece.
    // The views point into the caller's characters, which must outlive the result.
    out.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

void DefUiPath(char *out, size_t outSize) { UserFilePath(out, outSize, "defui.ini"); }

void ParseDetailItems(const char *text, BYTE detail[kDetailBytes]) {
  std::memset(detail, 0, kDetailBytes);
  if (text == nullptr) return;
  int n = 0;
  for (std::string_view piece : SplitAtCommas(text)) {
    if (n >= kDetailCodes) break;
    // A piece is not null-terminated, so strtol needs a copy or it would not see where the piece
    // ends. An empty piece becomes 0 and still takes up a position.
    const std::string value(piece);
    detail[n++] = static_cast<BYTE>(std::strtol(value.c_str(), nullptr, 10));
  }
}

ViewUserDefaults ReadViewUserDefaults() {
  ViewUserDefaults d;
  // The temporary string lives until the end of this statement, long enough for the parser to read
  // its characters.
  ParseDetailItems(ReadDefUiString("DetailItem", kDefaultDetailItems).c_str(), d.detail);
  d.property = static_cast<DWORD>(ReadDefUiInt("Property", 0));
  return d;
}

VIEW_ATTR_12::VIEW_ATTR_12() : VIEW_ATTR_12(kZeroFilled) { ApplyViewUserDefaults(this); }

MVCDATA_12::MVCDATA_12() : MVCDATA_12(kZeroFilled) {
  overlays[0] = STKPTR::Empty();
  // A pane has 16 lines of 16 bytes and the value starts 8 bytes into a line: for pane 1 that is
  // 480 + 256 + 8 = 744.
  for (int p = 0; p < kMaxTechPanes; ++p) std::memset(&Bytes()[480 + p * kPaneFormulaValues * 16 + 8], 0xFF, 8);
  // Runs over params and on into overlayParams, which follows directly: block 6 lies at 2016 + 6 *
  // 128 = 2784.
  for (int b = 0; b < kMaxTechPanes + kMaxOverlays; ++b) std::memset(&Bytes()[2016 + b * kPaneFormulaValues * 8], 0xFF, 8);
  ApplyViewUserDefaults(this);
}
