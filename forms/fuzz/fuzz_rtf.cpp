// libFuzzer target: the rich text reader on any bytes. It must end, and what it gives must
// be well formed: at least one paragraph, runs of GBK text without paragraph breaks or
// half characters, sizes within the reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "forms/RtfReader.h"
#include "platform/Gbk.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

// Documents of every kind the reader meets: formatting with the font and colour tables,
// GBK as escapes and as plain bytes, Unicode with its fallbacks, each skipped destination,
// and malformed ones; made from parts so that each appears in a few combinations.
void Seeds(fuzz::Seeds &seeds) {
  const std::string head = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
                           "{\\f1\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}";
  const struct {
    const char *name;
    std::string body;
  } all[] = {
      {"formatted", "\\pard\\qc\\b\\fs32 标题\\b0\\par\\pard\\ql\\i\\cf1 红色斜体\\i0\\cf0 \\ul 下划线\\ul0\\par"
                    "\\qr\\fs18\\cf2 右对齐 \\'d6\\'d0\\'ce\\'c4 text\\line next\\tab x\\par}"},
      {"unicode", "\\u20013?\\u25991?\\uc0 \\u20013\\u25991 \\uc2 \\u20013\\'d6\\'d0!\\u-10179?\\u-8704?\\par}"},
      {"skipped", "a{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 0105}{\\result r}}"
                  "{\\pict\\pngblip\\picw10 89504e47}{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}"
                  "\\bin4 \x01\x02{}{\\*\\generator g;}{\\info{\\title t}}{\\stylesheet{\\s0 Normal;}}b\\par}"},
      {"malformed", "{{{\\b x}}\\fs999999999999 y\\'4 \\'zz\\u99999999999?{\\*\\par}}}}\\"},
  };
  for (const auto &s : all) {
    const std::string doc = head + s.body;
    seeds.Add(s.name, doc.data(), doc.size());
  }
  const std::string plain = "第一行\r\n second line\nthird\r\rlast";
  seeds.Add("plain", plain.data(), plain.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view in(reinterpret_cast<const char *>(data), size);
  const forms::rtf::Document doc = forms::rtf::ReadRtf(in);
  if (doc.paragraphs.empty()) std::abort();
  for (const auto &p : doc.paragraphs) {
    for (const auto &r : p.runs) {
      if (r.format.halfPoints < 0 || r.format.halfPoints > forms::rtf::kMaxHalfPoints) std::abort();
      for (size_t i = 0; i < r.text.size(); i += platform::GbkCharLength(r.text, i)) {
        const unsigned char c = static_cast<unsigned char>(r.text[i]);
        if (c == '\r' || c == '\n') std::abort();
        if (platform::IsGbkLeadByte(c) && platform::GbkCharLength(r.text, i) != 2) std::abort();
      }
    }
  }
  // Plain text of the same bytes too.
  if (forms::rtf::ReadPlainText(in).paragraphs.empty()) std::abort();
  return 0;
}
