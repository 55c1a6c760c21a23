// Fonts through FreeType: which installed font stands in for a Windows face, realised
// fonts with their metrics, a glyph cache per font and size, and GBK decoding of text.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/FontInternal.h"
#include "platform/Gdi.h"
#include "platform/GdiInternal.h"

namespace platform::gdi {

namespace {

// ---- GBK ----

std::vector<uint32_t> BuildGbkTable() {
  // Indexed by lead << 8 | trail. An entry left at 0 means the pair has no mapping, and DecodeGbk
  // turns it into U+FFFD.
  std::vector<uint32_t> table(65536, 0);
  iconv_t cd = iconv_open("UTF-32LE", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32LE", "CP936");
  // With neither converter name known to iconv, the table stays all zero: ASCII text still
  // decodes, and double-byte characters become U+FFFD.
  if (cd == reinterpret_cast<iconv_t>(-1)) return table;
  // These byte ranges must agree with the test in DecodeGbk, which looks up the same pairs: 126
  // leads by 190 trails, 23940 in all.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      unsigned char out[8] = {};
      char *src = in;
      size_t srcLeft = 2;
      char *dst = reinterpret_cast<char *>(out);
      size_t dstLeft = sizeof out;
      // A pair counts when both bytes are consumed and exactly one 4-byte code point comes out.
      // One that expands to two code points would fill all 8 bytes and is left unmapped.
      if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1) && srcLeft == 0 &&
          dstLeft == sizeof out - 4) {
        // Assembled byte by byte from little-endian output, so the host's byte order does not
        // matter. The top byte is widened first to keep the shift out of int's sign bit.
        table[static_cast<size_t>(lead << 8 | trail)] = static_cast<uint32_t>(out[0]) | (out[1] << 8) |
                                                        (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
      } else {
        // Puts the converter back in its initial state, so that a rejected pair cannot affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
      }
    }
  }
  iconv_close(cd);
  return table;
}

// ---- Stand-in fonts ----

enum class Family { Cjk, Sans, Serif, Mono };

bool FileExists(const std::string &path) { return !path.empty() && access(path.c_str(), R_OK) == 0; }

const char *const kFontDirs[] = {"/usr/share/fonts/truetype/", "/usr/share/fonts/opentype/",
                                 "/usr/local/share/fonts/"};

// The candidate list ends with a null pointer. Names are the outer loop, so an earlier name in any
// folder wins over a later name in the first folder. Returns an empty string when nothing is
// readable.
std::string FindFont(const char *const *candidates) {
  for (const char *const *c = candidates; *c; ++c)
    for (const char *dir : kFontDirs) {
      std::string p = std::string(dir) + *c;
      if (FileExists(p)) return p;
    }
  return {};
}

// The search runs once per process and its result is kept, even an empty one, so a font installed
// while the program runs is not noticed.
std::string CjkFile() {
  static const char *const names[] = {"wqy/wqy-microhei.ttc", "wqy/wqy-zenhei.ttc", nullptr};
  static const std::string path = FindFont(names);
  return path;
}

std::string LatinFile(Family family, bool bold, bool italic) {
  static std::map<int, std::string> found;
  // Four slots per family: Mono (3) in bold italic gives 3 * 4 + 2 + 1 = 15, so no two
  // combinations share a key.
  const int key = static_cast<int>(family) * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
  auto it = found.find(key);
  if (it != found.end()) return it->second;
  std::string base = family == Family::Serif ? "dejavu/DejaVuSerif" : family == Family::Mono ? "dejavu/DejaVuSansMono"
                                                                                               : "dejavu/DejaVuSans";
  std::string suffix;
  // DejaVu names the slanted Serif files "Italic" but those of Sans and Sans Mono "Oblique".
  // Realise searches for both words.
  if (bold && italic)
    suffix = family == Family::Serif ? "-BoldItalic" : "-BoldOblique";
  else if (bold)
    suffix = "-Bold";
  else if (italic)
    suffix = family == Family::Serif ? "-Italic" : "-Oblique";
  const std::string styled = base + suffix + ".ttf", plain = base + ".ttf";
  const char *const styledNames[] = {styled.c_str(), nullptr};
  const char *const plainNames[] = {plain.c_str(), nullptr};
  std::string p = FindFont(styledNames);
  // Without the styled file the regular one is returned. Its name then lacks the style word, which
  // is how Realise knows to synthesise the style.
  if (p.empty()) p = FindFont(plainNames);
  found[key] = p;
  return p;
}

// Folds case for ASCII letters but compares double-byte characters exactly. A GBK trail byte can
// lie in the ASCII letter range, so folding it would make two different characters equal.
bool EqualNoCaseAscii(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 0x80 || y >= 0x80) {
      if (x != y) return false;
      // copy the trail byte as it is
      if (!a[1] || !b[1] || a[1] != b[1]) return false;
      // Together with the loop's own step this moves past both bytes, so the trail byte is not
      // taken for a character of its own.
      ++a;
      ++b;
      continue;
    }
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  // The loop stops at the end of either string; the names are equal when both have ended, so
  // "Times" does not match "Times New Roman".
  return *a == *b;
}

Family FamilyOf(const char *face, BYTE charSet) {
  static const char *const sans[] = {"Tahoma", "Arial", "MS Sans Serif", "Microsoft Sans Serif", "Verdana",
                                     "Segoe UI", "Helvetica", "MS Shell Dlg", "MS Shell Dlg 2", "Arial Black",
                                     "Trebuchet MS", "Small Fonts", nullptr};
  static const char *const serif[] = {"Times New Roman", "MS Serif", "Georgia", "Times", "Roman", nullptr};
  static const char *const mono[] = {"Courier New", "Courier", "Lucida Console", "Consolas", "Modern", nullptr};
  static const char *const cjkAscii[] = {"System", "Fixedsys", "Terminal", "SimSun", "NSimSun", "SimHei",
                                         "KaiTi", "KaiTi_GB2312", "FangSong", "FangSong_GB2312", "LiSu", "YouYuan",
                                         nullptr};
  // A request without a face name gets the Chinese system font, whatever its character set.
  if (!face || !*face) return Family::Cjk;
  for (const char *const *n = sans; *n; ++n)
    if (EqualNoCaseAscii(face, *n)) return Family::Sans;
  for (const char *const *n = serif; *n; ++n)
    if (EqualNoCaseAscii(face, *n)) return Family::Serif;
  for (const char *const *n = mono; *n; ++n)
    if (EqualNoCaseAscii(face, *n)) return Family::Mono;
  for (const char *const *n = cjkAscii; *n; ++n)
    if (EqualNoCaseAscii(face, *n)) return Family::Cjk;
  for (const char *p = face; *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return Family::Cjk;  // "宋体", "黑体", "楷体_GB2312" ...
  // An unknown Latin name: the font mapper of a Chinese system picks by character set.
  return charSet == GB2312_CHARSET ? Family::Cjk : Family::Sans;
}

// Initialised on first use and null if FreeType fails, in which case OpenFace returns null too.
// The library is not shut down here, so faces held by static caches can still be released at exit.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

// Opens face 0, the first one of a .ttc collection. The caller owns the result and must release it
// with FT_Done_Face; null means no path, no library or an unreadable font.
FT_Face OpenFace(const std::string &path) {
  if (path.empty() || !Library()) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), path.c_str(), 0, &face) != 0) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  return face;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// The table is built on the first call. Returns 0 for a code without a mapping.
uint32_t GbkToUnicode(uint16_t code) {
  static const std::vector<uint32_t> table = BuildGbkTable();
  return table[code];
}

// Each unit holds a code point, the index of its first byte and its byte count, so positions in
// the result can be traced back to the text. "A" followed by CB CE gives {0x41, 0, 1} and {0x5B8B,
// 1, 2}.
std::vector<TextUnit> DecodeGbk(const char *text, int length) {
  std::vector<TextUnit> units;
  if (!text || length <= 0) return units;
  units.reserve(static_cast<size_t>(length));
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  for (int i = 0; i < length;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      units.push_back(TextUnit{c, i, 1});
      ++i;
    } else if (c >= 0x81 && c <= 0xFE && i + 1 < length && p[i + 1] >= 0x40 && p[i + 1] <= 0xFE && p[i + 1] != 0x7F) {
      // The bounds test before this keeps a lead byte at the very end of the text from reading
      // past it; such a byte falls to the branch below.
      uint32_t cp = GbkToUnicode(static_cast<uint16_t>(c << 8 | p[i + 1]));
      units.push_back(TextUnit{cp ? cp : 0xFFFDu, i, 2});
      i += 2;
    } else {
      // A lone 0x80 is the euro sign, as in code page 936. Any other stray byte consumes just
      // itself, so the byte after it is examined afresh: CB 20 gives U+FFFD and then a space.
      units.push_back(TextUnit{c == 0x80 ? 0x20ACu : 0xFFFDu, i, 1});
      ++i;
    }
  }
  return units;
}

// ---- Realised fonts ----

std::shared_ptr<FontInstance> FontInstance::For(const LOGFONT &lfIn) {
  LOGFONT lf = lfIn;
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  // Programs create the same logical font again and again (one per paint, say): an equal
  // request, byte for byte, finds its realised font without resolving the face again.
  const size_t nameLength = std::strlen(lf.lfFaceName);
  // The whole structure is the key, so leftover bytes after the name's terminator would make equal
  // requests look different.
  std::memset(lf.lfFaceName + nameLength, 0, LF_FACESIZE - nameLength);
  static std::unordered_map<std::string, std::shared_ptr<FontInstance>> requests;
  std::string request(reinterpret_cast<const char *>(&lf), sizeof lf);
  if (auto known = requests.find(request); known != requests.end()) return known->second;
  std::shared_ptr<FontInstance> realised = Realise(lf);
  // Entries are not removed, so a realised font, with its faces and glyph cache, lives until the
  // process ends.
  requests.emplace(std::move(request), realised);
  return realised;
}

// Second cache level, behind For: requests that differ in bytes but agree in the fields used here
// share one instance. Any further field that comes to affect the result must also go into the key
// below.
std::shared_ptr<FontInstance> FontInstance::Realise(const LOGFONT &lf) {
  const Family family = FamilyOf(lf.lfFaceName, lf.lfCharSet);
  const bool bold = lf.lfWeight >= FW_SEMIBOLD;
  const bool italic = lf.lfItalic != 0;
  const bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  std::string file = family == Family::Cjk ? CjkFile() : LatinFile(family, bold, italic);
  // With no Latin file the glyphs come from the CJK file, but `cells` still follows the family, so
  // the font keeps proportional metrics.
  const bool latinMissing = family != Family::Cjk && file.empty();
  if (latinMissing) file = CjkFile();
  const bool cells = family == Family::Cjk;

  char key[512];
  std::snprintf(key, sizeof key, "%s|%d|%d|%d|%d|%d|%d|%d|%d|%d|%d|%s", file.c_str(), static_cast<int>(lf.lfHeight),
                static_cast<int>(lf.lfWidth), static_cast<int>(lf.lfWeight), italic, lf.lfUnderline != 0,
                lf.lfStrikeOut != 0, mono, cells, lf.lfCharSet, lf.lfPitchAndFamily, lf.lfFaceName);
  static std::map<std::string, std::shared_ptr<FontInstance>> instances;
  auto it = instances.find(key);
  if (it != instances.end()) return it->second;

  auto fi = std::shared_ptr<FontInstance>(new FontInstance);
  fi->faceName = lf.lfFaceName;
  fi->weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  fi->italic = italic;
  fi->underline = lf.lfUnderline != 0;
  fi->strikeOut = lf.lfStrikeOut != 0;
  fi->cells = cells;
  fi->charSet = lf.lfCharSet;
  fi->pitchAndFamily = lf.lfPitchAndFamily;
  fi->mono_ = mono;
  fi->cellWidth_ = lf.lfWidth > 0 ? lf.lfWidth : 0;
  FT_Face face = OpenFace(file);
  fi->face_ = face;
  // Bold and italic are made from the regular outline when no styled file stands in.
  const bool styledFile = family != Family::Cjk && !latinMissing;
  // The CJK files have no styled variant here, so their bold is always synthetic. A Latin font
  // needs it when LatinFile fell back to the regular file.
  fi->synthBold_ = bold && !(styledFile && file.find("Bold") != std::string::npos);
  fi->synthItalic_ = italic && !(styledFile && (file.find("Oblique") != std::string::npos ||
                                                file.find("Italic") != std::string::npos));
  // Supplies the characters a Latin file lacks. For a cell font it stays null, which LoadFrom
  // answers with false.
  if (!cells) fi->fallback_ = OpenFace(CjkFile());

  const LONG h = lf.lfHeight;
  // A cell font has no internal leading, so positive and negative heights mean the same. A height
  // of -16 gives em 16, ascent 13.75 rounded to 14, and descent 2.
  if (cells) {
    // The Chinese system fonts: the cell is the em, ascent 220/256 of it.
    int em = h < 0 ? -h : (h > 0 ? h : 12);
    em = std::clamp(em, 1, 2048);
    fi->em = em;
    fi->ascent = Round(em * 220.0 / 256.0);
    // Taken as the remainder rather than rounded separately, so that ascent and descent add up to
    // exactly the em.
    fi->descent = em - fi->ascent;
    fi->height = em;
    fi->internalLeading = 0;
    fi->aveCharWidth = fi->cellWidth_ ? fi->cellWidth_ : std::max(1, em / 2);
    fi->maxCharWidth = fi->cellWidth_ ? 2 * fi->cellWidth_ : em;
  } else {
    // Proportions of the em used when no face could be opened; with upem at 1.0 the formulas below
    // work unchanged.
    double winAscent = 0.93, winDescent = 0.24, upem = 1.0;
    if (face) {
      upem = face->units_per_EM ? face->units_per_EM : 2048;
      auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      // The Windows ascent and descent are preferred. If the table is absent or both are zero, the
      // face's own values serve; its descender is negative below the baseline, hence the sign
      // change.
      if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
      } else {
        winAscent = face->ascender;
        winDescent = -face->descender;
      }
    } else {
      winAscent *= upem;
      winDescent *= upem;
    }
    const double cell = (winAscent + winDescent) / upem;
    // A positive height is the whole cell, a negative one the em alone. With the default
    // proportions (1.17 in all), 15 gives ascent 12, descent 3 and em 13, while -13 gives em 13,
    // ascent 12, descent 3 and height 15.
    if (h > 0) {
      fi->height = std::clamp<int>(h, 1, 4096);
      fi->ascent = Round(fi->height * winAscent / (winAscent + winDescent));
      fi->descent = fi->height - fi->ascent;
      fi->em = std::max(1, Round(fi->height / cell));
    } else {
      fi->em = std::clamp<int>(h < 0 ? -h : 13, 1, 2048);
      fi->ascent = Round(fi->em * winAscent / upem);
      fi->descent = Round(fi->em * winDescent / upem);
      fi->height = fi->ascent + fi->descent;
    }
    fi->internalLeading = std::max(0, fi->height - fi->em);
    fi->aveCharWidth = fi->cellWidth_ ? fi->cellWidth_ : Round(fi->em * 0.5);
    fi->maxCharWidth = fi->em;
  }
  // Sizes must be set before the first Load, because the glyph cache keeps whatever was rendered
  // and has no size in its key.
  if (face) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fi->em));
  if (fi->fallback_) FT_Set_Pixel_Sizes(static_cast<FT_Face>(fi->fallback_), 0, static_cast<FT_UInt>(fi->em));
  if (cells) {
    // The single-byte characters of a Chinese system font are a monospaced design: each
    // letter is drawn for its half-em cell, a narrow "l" as a wide "m". A proportional
    // design put into the cells leaves holes round the narrow letters and crowds the wide
    // ones, so that "al2704" reads "al 2704". The monospaced stand-in is condensed to the
    // cell's width at the em's height.
    const std::string singleFile = LatinFile(Family::Mono, bold, italic);
    if (FT_Face single = OpenFace(singleFile)) {
      const double advance = single->max_advance_width > 0 && single->units_per_EM > 0
                                 ? static_cast<double>(single->max_advance_width) / single->units_per_EM
                                 : 0.6;
      const int half = fi->cellWidth_ ? fi->cellWidth_ : std::max(1, fi->em / 2);
      // Chooses the nominal width, in 1/64 pixel, at which the advance equals the half cell. For
      // em 16 and an advance of 0.6 em: 8 * 64 / 0.6 = 853, about 13.3 pixels, and 0.6 of that is
      // 8.
      const FT_F26Dot6 width = std::max<FT_F26Dot6>(64, std::lround(half * 64.0 / advance));
      // At 72 dpi a point is a pixel, so the em height can be passed directly, times 64.
      if (FT_Set_Char_Size(single, width, static_cast<FT_F26Dot6>(fi->em) * 64, 72, 72) == 0) {
        // From here the instance owns the face and its destructor releases it; on failure it is
        // released at once and Load uses the main face.
        fi->single_ = single;
        fi->singleSynthBold_ = bold && singleFile.find("Bold") == std::string::npos;
        fi->singleSynthItalic_ = italic && singleFile.find("Oblique") == std::string::npos;
      } else {
        FT_Done_Face(single);
      }
    }
  }
  // Replaces the estimates by measured values. This calls Load, so the faces, their sizes and the
  // synthetic style flags must already be in place. A requested width is left alone.
  if (!cells && face && !fi->cellWidth_) {
    TextUnit x{'x', 0, 1};
    fi->aveCharWidth = std::max(1, fi->Advance(x));
    if (face->max_advance_width > 0)
      fi->maxCharWidth = std::max(fi->em, Round(face->max_advance_width * fi->em / static_cast<double>(face->units_per_EM)));
  }
  instances[key] = fi;
  return fi;
}

FontInstance::~FontInstance() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (fallback_) FT_Done_Face(static_cast<FT_Face>(fallback_));
  if (single_) FT_Done_Face(static_cast<FT_Face>(single_));
}

// Renders one glyph from one face. On false, *out may already hold an advance, so the caller has
// to reset it before giving up.
bool FontInstance::LoadFrom(void *faceHandle, bool synthBold, bool synthItalic, uint32_t cp, Loaded *out) {
  auto face = static_cast<FT_Face>(faceHandle);
  if (!face) return false;
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  // Index 0 is the font's missing-glyph box. Failing here lets Load try the next face instead of
  // drawing the box.
  if (index == 0) return false;
  // Embedded bitmaps are refused because the synthetic styles work on outlines.
  const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_FORCE_AUTOHINT | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, index, flags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  // Advances are in 1/64 pixel; adding 32 rounds to the nearest pixel, so 533 (8.33) gives 8.
  out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthBold) {
      // A sixteenth of the em but at least one pixel: em 32 gives 2 pixels, em 12 gives 1. Only
      // the width grows, and the advance grows with it so that letters do not touch.
      const FT_Pos strength = std::max<FT_Pos>(64, em * 64 / 16);
      FT_Outline_EmboldenXY(&slot->outline, strength, 0);
      out->advance += static_cast<int>(strength >> 6);
    }
    if (synthItalic) {
      // Shifts each point right by about 0.21 of its height above the baseline, 3.4 pixels at a
      // height of 16. The baseline and the advance stay as they are.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  // Rendering turns the slot's outline into a bitmap, so emboldening and shearing have to come
  // before it.
  if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap &bm = slot->bitmap;
  Glyph &g = out->glyph;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.alpha.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows), 0);
  for (int y = 0; y < g.rows; ++y) {
    // Rows are pitch bytes apart, which may be more than the width because of padding; g.alpha is
    // packed without any.
    const unsigned char *row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.width; ++x) {
      uint8_t a;
      // Monochrome rows hold eight pixels per byte, leftmost in the top bit: x = 10 is bit 0x20 of
      // byte 1. They are widened to 0 or 255 so both modes yield the same format.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        a = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      else
        a = row[x];
      g.alpha[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] = a;
    }
  }
  out->ok = true;
  return true;
}

namespace {

// Squeezes a glyph's coverage into `width` columns (each new column the strongest of the
// source columns it covers), so that a wide letter stays inside its cell.
void SqueezeGlyph(Glyph *g, int width) {
  if (width <= 0 || g->width <= width) return;
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(g->rows), 0);
  for (int y = 0; y < g->rows; ++y) {
    const uint8_t *row = g->alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(g->width);
    for (int x = 0; x < width; ++x) {
      // Squeezing 10 columns into 8, column 3 covers source columns 3 and 4 and column 7 covers 8
      // and 9, while column 0 covers just 0. Each range has at least one column and ends within
      // the source row.
      const int from = x * g->width / width, to = std::max(from + 1, (x + 1) * g->width / width);
      int most = 0;
      for (int k = from; k < to; ++k) most = std::max<int>(most, row[k]);
      // The strongest source pixel, so that strokes keep their full ink.
      alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(most);
    }
  }
  // The width is also the row stride of alpha, so the two must change together.
  g->alpha = std::move(alpha);
  g->width = width;
}

}  // namespace

// Tries the condensed single-byte face, then the main face, then the fallback. The outcome is
// cached by code point, failures included, so a missing character is not searched for again.
const FontInstance::Loaded &FontInstance::Load(uint32_t cp) {
  auto it = cache_.find(cp);
  if (it != cache_.end()) return it->second;
  Loaded l;
  const bool single = cells && single_ && cp < 0x80 && LoadFrom(single_, singleSynthBold_, singleSynthItalic_, cp, &l);
  if (single) {
    // Condensed, a stem seldom covers a whole pixel: the strongest pixel of the letter is
    // made full ink and the others in proportion, so that its strokes show in the text's
    // own colour as those of the bitmap system fonts do.
    uint8_t strongest = 0;
    for (uint8_t a : l.glyph.alpha) strongest = std::max(strongest, a);
    // With a strongest value of 170, 170 becomes 255 and 85 becomes 127. A blank glyph is skipped,
    // which also avoids dividing by zero.
    if (strongest > 0 && strongest < 255)
      for (uint8_t &a : l.glyph.alpha) a = static_cast<uint8_t>(std::min(255, a * 255 / strongest));
  }
  if (!single && !LoadFrom(face_, synthBold_, synthItalic_, cp, &l)) {
    // Clears what a failed attempt may have left behind. The fallback is the regular CJK file, so
    // its bold and italic come straight from the request.
    l = Loaded{};
    if (!LoadFrom(fallback_, weight >= FW_SEMIBOLD, italic, cp, &l)) l = Loaded{};
  }
  // In the Chinese system fonts a single-byte character keeps to its half-em cell: a wider
  // letter ("m", "W") is squeezed into it instead of spilling over its neighbours.
  if (cells && l.ok && cp < 0x80) {
    const int half = cellWidth_ ? cellWidth_ : std::max(1, em / 2);
    // Also catches a glyph that is narrow enough but badly placed: with half 8, left 1 and width 8
    // it is not squeezed, just moved to left 0. Setting the advance to half makes GlyphFor add no
    // further offset.
    if (l.glyph.width > half || l.glyph.left < 0 || l.glyph.left + l.glyph.width > half) {
      SqueezeGlyph(&l.glyph, half);
      l.glyph.left = std::max(0, std::min(l.glyph.left, half - l.glyph.width));
      l.advance = half;
    }
  }
  return cache_.emplace(cp, std::move(l)).first->second;
}

int FontInstance::Advance(const TextUnit &unit) {
  if (cells) {
    // A single byte takes half the em in whole pixels (an odd em leaves the odd pixel to
    // the double-byte character), so that two of them never outgrow one Chinese character.
    const int half = cellWidth_ ? cellWidth_ : std::max(1, em / 2);
    // For em 13 a single byte takes 6 pixels and a double-byte character 13. The glyph is not
    // consulted, so a missing one does not disturb the columns.
    return unit.bytes == 2 ? (cellWidth_ ? 2 * cellWidth_ : em) : half;
  }
  if (unit.bytes == 2) {
    // Double-byte characters come from the CJK font at the full em.
    const Loaded &l = Load(unit.codepoint);
    return l.ok ? std::max(l.advance, em) : em;
  }
  // A requested width overrides the glyph's own advance; without one, a missing glyph takes the
  // average width.
  if (cellWidth_) return cellWidth_;
  const Loaded &l = Load(unit.codepoint);
  return l.ok ? l.advance : aveCharWidth;
}

// The result points into this font's cache and is not the caller's to free. Null means there is
// nothing to draw, though Advance still gives the unit a width.
const Glyph *FontInstance::GlyphFor(const TextUnit &unit, int *offsetX) {
  *offsetX = 0;
  if (unit.codepoint == ' ' || unit.codepoint < 0x20) return nullptr;
  const Loaded &l = Load(unit.codepoint);
  if (!l.ok || l.glyph.alpha.empty()) return nullptr;
  // Any Load made in here asks for the same code point, which is already cached, so `l` stays
  // valid.
  const int adv = Advance(unit);
  // Centres the glyph in a width that was imposed on it: 10 pixels for an advance of 7 gives an
  // offset of 1. Naturally spaced letters keep offset 0.
  if (cells || unit.bytes == 2 || cellWidth_) *offsetX = (adv - l.advance) / 2;
  return &l.glyph;
}

}  // namespace platform::gdi

namespace platform {

std::string FontFileForFace(const char *faceName, bool bold, bool italic) {
  using namespace platform::gdi;
  // No character set is known here, so an unknown Latin name counts as Sans, whereas Realise picks
  // the CJK family for it under GB2312_CHARSET.
  const Family f = FamilyOf(faceName, DEFAULT_CHARSET);
  if (f == Family::Cjk) return CjkFile();
  std::string p = LatinFile(f, bold, italic);
  // Can still be empty when no CJK font is installed either.
  return p.empty() ? CjkFile() : p;
}

}  // namespace platform
