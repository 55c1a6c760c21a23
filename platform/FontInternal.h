// Inside of the drawing layer's text: a realised font (one face file at one pixel size,
// with its metrics and a glyph cache). Used under the drawing lock only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Gdi.h"
#include "platform/GdiInternal.h"

namespace platform::gdi {

struct Glyph {
  int width = 0;  // bitmap size
  int rows = 0;
  int left = 0;  // from the pen position to the bitmap's left edge
  int top = 0;   // from the baseline up to the bitmap's top row
  std::vector<uint8_t> alpha;  // coverage 0..255, rows of width
};

class FontInstance {
 public:
  // The realised font for a logical font (shared by equal requests).
  static std::shared_ptr<FontInstance> For(const LOGFONT &lf);
  ~FontInstance();

  int em = 12;        // character height in pixels
  int ascent = 10;
  int descent = 2;
  int height = 12;    // ascent + descent
  int internalLeading = 0;
  int aveCharWidth = 6;
  int maxCharWidth = 12;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool cells = false;  // Chinese system-font metrics: single byte half an em, double byte one em
  BYTE charSet = DEFAULT_CHARSET;
  BYTE pitchAndFamily = 0;
  std::string faceName;  // as requested (GBK)

  // Advance of one text unit in pixels.
  int Advance(const TextUnit &unit);
  // The glyph of a character (null when none can be drawn); *offsetX receives the shift
  // of the glyph inside its advance (centring in cells).
  const Glyph *GlyphFor(const TextUnit &unit, int *offsetX);

 private:
  struct Loaded {
    Glyph glyph;
    int advance = 0;  // natural advance in pixels
    bool ok = false;
  };
  // The realised font for a logical font whose face name is ended: from the face files,
  // shared by requests that differ only in what the font does not use.
  static std::shared_ptr<FontInstance> Realise(const LOGFONT &lf);
  const Loaded &Load(uint32_t codepoint);
  bool LoadFrom(void *face, bool synthBold, bool synthItalic, uint32_t codepoint, Loaded *out);

  void *face_ = nullptr;       // FT_Face of the stand-in font
  void *fallback_ = nullptr;   // FT_Face of the CJK font for characters the face lacks
  // Chinese system fonts: FT_Face of the monospaced design their single-byte characters are
  // drawn from, sized so that its advance is the half-em cell (null: from face_).
  void *single_ = nullptr;
  bool singleSynthBold_ = false;
  bool singleSynthItalic_ = false;
  bool synthBold_ = false;
  bool synthItalic_ = false;
  bool mono_ = false;
  int cellWidth_ = 0;          // lfWidth
  std::unordered_map<uint32_t, Loaded> cache_;
};

}  // namespace platform::gdi
