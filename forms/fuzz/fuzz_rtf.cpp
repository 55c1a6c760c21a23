// libFuzzer target: the rich text reader on any bytes. It must end, and what it gives must
// be well formed: at least one paragraph, runs of GBK text without paragraph breaks or
// half characters, sizes within the reader's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/RtfReader.h"
#include "platform/Gbk.h"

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
