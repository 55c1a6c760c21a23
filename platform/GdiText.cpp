// Text: fonts as drawing objects, metrics, extents, TextOut, ExtTextOut and DrawText.
#include <algorithm>
#include <cstring>
#include <string>

#include <emmintrin.h>

#include "platform/FontInternal.h"
#include "platform/Gdi.h"
#include "platform/GdiInternal.h"

using namespace platform::gdi;

namespace {

// Falls back to DefaultFont when the DC has no font selected. The resolved FontInstance is kept in
// the Font itself, so later calls reuse it and the raw pointer returned lives only as long as that
// Font holds its shared_ptr. Callers hold the drawing lock, which also covers this first-use
// write.
FontInstance *InstanceOf(DC *dc) {
  Font *f = dc->st.font ? dc->st.font : DefaultFont();
  if (!f->instance) f->instance = FontInstance::For(f->lf);
  return f->instance.get();
}

// The result runs parallel to units, one advance for each index; DrawGlyphs and the dx override in
// TextOutImpl depend on that pairing.
std::vector<int> Advances(FontInstance *fi, const std::vector<TextUnit> &units) {
  std::vector<int> adv(units.size());
  for (size_t i = 0; i < units.size(); ++i) adv[i] = fi->Advance(units[i]);
  return adv;
}

// Adds the half-open range [from, to), with to cut to the vector's size, so the defaults add up
// everything and an empty vector gives 0.
int Sum(const std::vector<int> &v, size_t from = 0, size_t to = SIZE_MAX) {
  int s = 0;
  for (size_t i = from; i < std::min(to, v.size()); ++i) s += v[i];
  return s;
}

// The three bytes of a pixel (blue, green, red) in 16-bit lanes of a word, so that one
// multiplication blends all three.
inline uint64_t Lanes(uint32_t b, uint32_t g, uint32_t r) {
  // Both casts come before the shifts because red moves up by 32 bits, which a 32-bit operand
  // could not hold.
  return b | static_cast<uint64_t>(g) << 16 | static_cast<uint64_t>(r) << 32;
}

// Blends one row of glyph coverage into pixels of Bpp bytes: full coverage writes the
// colour, partial coverage mixes it with what is there, (d (255 - a) + c a + 127) / 255 in each
// lane ((x + 1 + (x >> 8)) >> 8 is x / 255 for every x a lane holds, and no lane carries
// into the next).
template <int Bpp>
void BlendRow(uint8_t *p, const uint8_t *a, int n, uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  const uint64_t colour = Lanes(b, g, r);
  // One constant per lane: kLow keeps the low byte of each, kOne and kHalf add 1 and 127 to each.
  constexpr uint64_t kLow = 0x00FF00FF00FFull, kOne = 0x000100010001ull, kHalf = 0x007F007F007Full;
  for (int i = 0; i < n; ++i, p += Bpp) {
    const uint32_t al = a[i];
    if (!al) continue;
    if (al == 255) {
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
    } else {
      // Example for one lane with d = 100, c = 200, a = 128: 100 * 127 + 200 * 128 + 127 = 38427.
      // The largest possible sum is 255 * 255 + 127 = 65152, which still fits in 16 bits.
      const uint64_t x = Lanes(p[0], p[1], p[2]) * (255 - al) + colour * al + kHalf;
      // Shifting the whole word right by 8 also pulls the next lane's low byte into this one, so
      // kLow must mask it off before the addition. For 38427 the shift gives 150, and (38427 + 1 +
      // 150) >> 8 is 150, the same as 38427 / 255.
      const uint64_t q = ((x + kOne + ((x >> 8) & kLow)) >> 8) & kLow;
      p[0] = static_cast<uint8_t>(q);
      p[1] = static_cast<uint8_t>(q >> 16);
      p[2] = static_cast<uint8_t>(q >> 32);
    }
    // Reached for full and partial coverage alike, so a four-byte pixel that gets drawn ends with
    // 0 in its fourth byte, as Target::Put leaves it. Pixels without coverage took the continue
    // above and keep theirs.
    if constexpr (Bpp == 4) p[3] = 0;
  }
}

// The same blend for four-byte pixels, four at a time in 16-bit lanes of SSE2 registers
// (every lane's value stays below 65536, so the arithmetic is the scalar one). No coverage
// leaves the four pixels as they are; coverage, partial or full, leaves the fourth byte 0.
void BlendRow4(uint8_t *p, const uint8_t *a, int n, uint32_t rgb) {
  const __m128i zero = _mm_setzero_si128();
  // _mm_set_epi16 takes the highest lane first, so blue lands in lane 0, matching the byte order
  // in memory, and the pattern repeats for the second pixel of the register.
  const __m128i colour = _mm_set_epi16(0, static_cast<short>(rgb >> 16 & 255), static_cast<short>(rgb >> 8 & 255),
                                       static_cast<short>(rgb & 255), 0, static_cast<short>(rgb >> 16 & 255),
                                       static_cast<short>(rgb >> 8 & 255), static_cast<short>(rgb & 255));
  const __m128i full = _mm_set1_epi32(static_cast<int>(rgb & 0xFFFFFFu));
  const __m128i max = _mm_set1_epi16(255), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  const __m128i keepColour = _mm_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (; i + 4 <= n; i += 4, p += 16) {
    uint32_t cover;
    // Copied rather than read through a pointer cast, because a clipped glyph row can start at any
    // byte address.
    std::memcpy(&cover, a + i, 4);
    if (cover == 0) continue;
    if (cover == 0xFFFFFFFFu) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(p), full);
      continue;
    }
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cover)), zero);  // a0..a3
    const __m128i a32 = _mm_unpacklo_epi16(a16, zero);                                         // one per pixel
    const __m128i pairs = _mm_unpacklo_epi16(a16, a16);                      // a0 a0 a1 a1 a2 a2 a3 a3
    // Each coverage value now fills the four lanes of its own pixel: alo serves pixels 0 and 1,
    // ahi pixels 2 and 3.
    const __m128i alo = _mm_unpacklo_epi32(pairs, pairs), ahi = _mm_unpackhi_epi32(pairs, pairs);
    // The low 16 bits that _mm_mullo_epi16 keeps are the whole product, since 255 * 255 = 65025
    // fits. The shifts must be the logical ones, as sums above 32767 would count as negative in an
    // arithmetic shift.
    auto blend = [&](__m128i d, __m128i al) {
      __m128i x = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(max, al)), _mm_mullo_epi16(colour, al));
      x = _mm_add_epi16(x, half);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    const __m128i lo = blend(_mm_unpacklo_epi8(px, zero), alo), hi = blend(_mm_unpackhi_epi8(px, zero), ahi);
    // A pixel with coverage gets 0 in its fourth byte; one without keeps its four bytes.
    const __m128i mask = _mm_or_si128(_mm_cmpeq_epi32(a32, zero), keepColour);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_and_si128(_mm_packus_epi16(lo, hi), mask));
  }
  // The zero to three pixels left over; p and i have already moved past the groups of four.
  BlendRow<4>(p, a + i, n - i, rgb);
}

// Draws glyphs with their pen positions; (x, baseline) in device coordinates.
// Each glyph's part drawn is noted on dc's touched part.
void DrawGlyphs(const DC *dc, const Target &t, const RECT &box, FontInstance *fi, const std::vector<TextUnit> &units,
                const std::vector<int> &adv, int64_t x, int64_t baseline, uint32_t rgb) {
  // Kept in 64 bits so that far-off positions do not overflow before clipping; the casts to int
  // come only after the glyph is cut to the box.
  int64_t pen = x;
  for (size_t i = 0; i < units.size(); ++i) {
    int off = 0;
    const Glyph *g = fi->GlyphFor(units[i], &off);
    if (g) {
      // The top left corner of the glyph's coverage: g->top counts upwards from the baseline,
      // hence the subtraction. The ranges below are in glyph columns and rows. With gx = 8 and
      // box.left = 10, c0 is 2, so drawing starts at the third column, on device column 10.
      const int64_t gx = pen + off + g->left, gy = baseline - g->top;
      // The part of the glyph inside the clip box.
      const int64_t c0 = std::max<int64_t>(0, box.left - gx), c1 = std::min<int64_t>(g->width, box.right - gx);
      const int64_t r0 = std::max<int64_t>(0, box.top - gy), r1 = std::min<int64_t>(g->rows, box.bottom - gy);
      if (c0 < c1 && r0 < r1) NoteTouched(dc, box, gx + c0, gy + r0, gx + c1, gy + r1);
      // The column test is repeated here because the rows can overlap the box while the columns do
      // not; then no pixel address may be formed.
      for (int64_t row = r0; c0 < c1 && row < r1; ++row) {
        // Coverage is one byte per pixel with rows exactly g->width bytes apart, without the
        // padding that bitmap rows have.
        const uint8_t *a = g->alpha.data() + static_cast<size_t>(row) * static_cast<size_t>(g->width) + c0;
        uint8_t *p = t.At(static_cast<int>(gx + c0), static_cast<int>(gy + row));
        const int n = static_cast<int>(c1 - c0);
        if (t.bpp == 4)
          BlendRow4(p, a, n, rgb);
        else
          BlendRow<3>(p, a, n, rgb);
      }
    }
    // Happens also for a unit without a glyph or wholly outside the box, so the following
    // characters keep their places.
    pen += adv[i];
  }
}

// Paints [l, r) x [tp, b) in one plain colour, ignoring brush and raster operation. The rectangle
// may reach outside box or be empty; then only the common part, or nothing, is written.
void FillDevice(const DC *dc, const Target &t, const RECT &box, int64_t l, int64_t tp, int64_t r, int64_t b,
                uint32_t rgb) {
  NoteTouched(dc, box, l, tp, r, b);
  const int64_t x0 = std::max<int64_t>(l, box.left), x1 = std::min<int64_t>(r, box.right);
  const int64_t y0 = std::max<int64_t>(tp, box.top), y1 = std::min<int64_t>(b, box.bottom);
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) t.Put(static_cast<int>(x), static_cast<int>(y), rgb);
}

// Underline and strike-out lines of the font across [x, x + width).
void Decorate(const DC *dc, const Target &t, const RECT &box, FontInstance *fi, int64_t x, int64_t width, int64_t baseline,
              uint32_t rgb) {
  // At least one pixel, so small fonts still get a line: em 28 gives 2, em 12 would give 0 and
  // becomes 1.
  const int thick = std::max(1, fi->em / 14);
  if (fi->underline) {
    // Half the descent below the baseline, but never on it. DrawText places its '&' underline by
    // the same formula.
    const int64_t y = baseline + std::max(1, fi->descent / 2);
    FillDevice(dc, t, box, x, y, x + width, y + thick, rgb);
  }
  if (fi->strikeOut) {
    const int64_t y = baseline - fi->ascent / 3;
    FillDevice(dc, t, box, x, y, x + width, y + thick, rgb);
  }
}

// The common body of TextOut and ExtTextOut.
BOOL TextOutImpl(HDC hdc, int x, int y, UINT options, const RECT *rect, const char *text, int length, const INT *dx) {
  // Layout is worked out in logical units first, then the current position moves, and only then
  // are coordinates turned into device units for painting. Within the painting the order is
  // rectangle, text background, glyphs, lines, since each covers what came before.
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  FontInstance *fi = InstanceOf(dc);
  const auto units = DecodeGbk(text, length);
  std::vector<int> adv = Advances(fi, units);
  if (dx) {
    // The caller's dx has one entry per byte, not per character, so a double-byte character takes
    // the sum of its two entries. For a single-byte character followed by a double-byte one, dx
    // {7, 8, 8} gives the advances 7 and 16.
    for (size_t i = 0; i < units.size(); ++i) {
      const int o = units[i].offset;
      adv[i] = dx[o] + (units[i].bytes == 2 ? dx[o + 1] : 0);
    }
  }
  const int width = Sum(adv);
  const UINT align = dc->st.textAlign;
  const bool updateCP = (align & TA_UPDATECP) != 0;
  int64_t lx = updateCP ? dc->st.pos.x : x, ly = updateCP ? dc->st.pos.y : y;
  int64_t left = lx;
  // TA_CENTER includes the TA_RIGHT bit, so the full value must be compared first; otherwise
  // centred text would be treated as right-aligned. TA_BASELINE and TA_BOTTOM below overlap in the
  // same way.
  if ((align & TA_CENTER) == TA_CENTER)
    left = lx - width / 2;
  else if (align & TA_RIGHT)
    left = lx - width;
  int64_t top = ly;
  if ((align & TA_BASELINE) == TA_BASELINE)
    top = ly - fi->ascent;
  else if (align & TA_BOTTOM)
    top = ly - fi->height;
  // Done before the target and clip checks, so the position advances even when nothing is visible.
  // Right-aligned text moves it left by the width, and centred text leaves it alone.
  if (updateCP) {
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      dc->st.pos.x = static_cast<LONG>(lx - width);
    } else {
      dc->st.pos.x = static_cast<LONG>(lx + width);
    }
  }
  Target t;
  RECT box;
  if (!TargetOfPart(dc, &t) || !ClipBox(dc, t, &box)) return TRUE;
  if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED))) {
    RECT r{static_cast<LONG>(DevX(dc, rect->left)), static_cast<LONG>(DevY(dc, rect->top)),
           static_cast<LONG>(DevX(dc, rect->right)), static_cast<LONG>(DevY(dc, rect->bottom))};
    // The fill ignores bkMode and uses the box before ETO_CLIPPED narrows it.
    if (options & ETO_OPAQUE) {
      FillDevice(dc, t, box, r.left, r.top, r.right, r.bottom, Px(dc->st.bkColor));
      if (RecordingTexts()) NotePaint(dc, box, r.left, r.top, r.right, r.bottom);
    }
    if (options & ETO_CLIPPED) {
      RECT c;
      if (!IntersectRect(&c, &box, &r)) return TRUE;
      box = c;
    }
  }
  const int64_t dl = DevX(dc, left), dt = DevY(dc, top);
  // An opaque rectangle stands in for the text's own background, so the cell is filled only when
  // there was none.
  if (dc->st.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    FillDevice(dc, t, box, dl, dt, dl + width, dt + fi->height, Px(dc->st.bkColor));
  const uint32_t rgb = Px(dc->st.textColor);
  DrawGlyphs(dc, t, box, fi, units, adv, dl, dt + fi->ascent, rgb);
  Decorate(dc, t, box, fi, dl, width, dt + fi->ascent, rgb);
  if (RecordingTexts()) NoteText(dc, box, text, length, dl, dt, width, fi->height);
  return TRUE;
}

// ---- DrawText ----

struct Line {
  // Units to be drawn, with prefixes and line ends already removed. Each keeps its byte offset in
  // the caller's text, so neighbours here need not be neighbours there.
  std::vector<TextUnit> units;
  int underline = -1;  // index in units of the character after a single '&', or -1
};

// Only the single-byte blank counts; tabs and double-byte blanks do not.
bool IsSpace(const TextUnit &u) { return u.bytes == 1 && u.codepoint == ' '; }

}  // namespace

// ---- Font objects ----

HFONT CreateFontIndirect(const LOGFONT *lf) {
  GDI_LOCK;
  if (!lf) return nullptr;
  auto *f = new Font;
  f->kind = OBJ_FONT;
  f->lf = *lf;
  // The caller's array may be filled to the end without a terminator, so the last byte is forced
  // to 0 in the copy.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  Register(f);
  return reinterpret_cast<HFONT>(f);
}

// Packs the arguments into a LOGFONT and leaves the rest to CreateFontIndirect. A null faceName
// leaves the name empty.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) {
    // Never half a double-byte character at the end of the field.
    size_t n = 0;
    // Read as unsigned, since with a signed char the comparison with 0x81 below could never hold
    // for a lead byte.
    const auto *p = reinterpret_cast<const unsigned char *>(faceName);
    while (p[n] && n < LF_FACESIZE - 1) {
      // A lead byte counts as two only if a byte follows it before the terminator. With a field of
      // 32 bytes, 31 are usable: after fifteen double-byte characters n is 30, and a sixteenth
      // would need 32, so the copy stops there.
      const size_t step = (p[n] >= 0x81 && p[n + 1]) ? 2 : 1;
      if (n + step > LF_FACESIZE - 1) break;
      n += step;
    }
    // No terminator is copied; the zeroed LOGFONT supplies it.
    std::memcpy(lf.lfFaceName, faceName, n);
  }
  return CreateFontIndirect(&lf);
}

// Reports the resolved FontInstance rather than the LOGFONT asked for. The structure is cleared
// first, so fields not set here read 0.
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC *tm) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !tm) return FALSE;
  FontInstance *fi = InstanceOf(dc);
  *tm = TEXTMETRIC{};
  tm->tmHeight = fi->height;
  tm->tmAscent = fi->ascent;
  tm->tmDescent = fi->descent;
  tm->tmInternalLeading = fi->internalLeading;
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = fi->aveCharWidth;
  tm->tmMaxCharWidth = fi->maxCharWidth;
  tm->tmWeight = fi->weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  tm->tmItalic = fi->italic ? 0xFF : 0;
  tm->tmUnderlined = fi->underline ? 0xFF : 0;
  tm->tmStruckOut = fi->strikeOut ? 0xFF : 0;
  // As on Windows, the low bit set means a variable pitch; TrueType outlines.
  tm->tmPitchAndFamily = static_cast<BYTE>((fi->pitchAndFamily & 0xF0) | 0x01 | 0x04);
  tm->tmCharSet = fi->charSet;
  return TRUE;
}

// A null buffer asks for the size needed, terminator included; otherwise the result is the number
// of bytes copied without it. For a five-byte name that is 6 with a null buffer, and 3 with count
// 4.
int GetTextFace(HDC hdc, int count, LPSTR faceName) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc) return 0;
  const std::string &name = InstanceOf(dc)->faceName;
  if (!faceName) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  const size_t n = std::min(name.size(), static_cast<size_t>(count - 1));
  std::memcpy(faceName, name.data(), n);
  faceName[n] = 0;
  return static_cast<int>(n);
}

// Uses the same decoding and advances as TextOutImpl, so the width equals what TextOut covers on
// this DC. Empty text still has the font's height.
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int length, SIZE *size) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !size || length < 0 || (length > 0 && !text)) return FALSE;
  FontInstance *fi = InstanceOf(dc);
  const auto units = DecodeGbk(text, length);
  size->cx = Sum(Advances(fi, units));
  size->cy = fi->height;
  return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int length, SIZE *size) {
  return GetTextExtentPoint32(dc, text, length, size);
}

// Unlike the dx of ExtTextOut, the dx filled here holds running totals from the start of the text,
// and it is filled for the whole text, also past the part that fits.
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int length, int maxExtent, INT *fit, INT *dx, SIZE *size) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  FontInstance *fi = InstanceOf(dc);
  const auto units = DecodeGbk(text, length);
  int x = 0, fitBytes = 0;
  bool fitting = true;
  for (const auto &u : units) {
    x += fi->Advance(u);
    // Once one character does not fit, fitting stays false, so the count is always a whole prefix
    // in bytes. Advances 6, 6 and 12 (the last one double-byte) with maxExtent 20 give totals 6,
    // 12, 24: fit is 2 and dx is {6, 12, 24, 24}. A negative maxExtent sets no limit.
    if (fitting && (maxExtent < 0 || x <= maxExtent))
      fitBytes = u.offset + u.bytes;
    else
      fitting = false;
    if (dx) {
      dx[u.offset] = x;
      if (u.bytes == 2) dx[u.offset + 1] = x;
    }
  }
  if (fit) *fit = fitBytes;
  if (size) {
    size->cx = x;
    size->cy = fi->height;
  }
  return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
  return TextOutImpl(hdc, x, y, 0, nullptr, text, length, nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT length, const INT *dx) {
  // Without this test a larger value would turn negative in the cast to int.
  if (length > 0x7FFFFFFFu) return FALSE;
  return TextOutImpl(hdc, x, y, options, rect, text, static_cast<int>(length), dx);
}

// Works in stages: decode, split into paragraphs, wrap into lines, shorten with an ellipsis,
// measure, then draw. Everything up to the drawing loop is in logical units, and DT_CALCRECT
// leaves before any target is needed.
int DrawText(HDC hdc, LPCSTR text, int length, RECT *rect, UINT format) {
  GDI_LOCK;
  DC *dc = AsDC(hdc);
  if (!dc || !rect) return 0;
  // Must come before the strlen below, which a null text with length -1 would otherwise reach.
  if (!text) length = 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  FontInstance *fi = InstanceOf(dc);
  const auto all = DecodeGbk(text, length);
  const bool single = format & DT_SINGLELINE;
  const bool prefix = !(format & DT_NOPREFIX);
  const int lineHeight = fi->height;
  const int rectWidth = rect->right - rect->left;
  const int tabWidth = 8 * fi->aveCharWidth;

  // Paragraphs at line ends (unless single line), '&' prefixes taken out.
  std::vector<Line> paragraphs(1);
  for (size_t i = 0; i < all.size(); ++i) {
    const TextUnit &u = all[i];
    if (u.bytes == 1 && (u.codepoint == '\r' || u.codepoint == '\n')) {
      if (single) continue;
      // "\r\n" is one line end, while a lone '\r' or '\n' also counts as one. Text that ends with
      // a line end gets an empty last paragraph, which adds to the height.
      if (u.codepoint == '\r' && i + 1 < all.size() && all[i + 1].bytes == 1 && all[i + 1].codepoint == '\n') ++i;
      paragraphs.emplace_back();
      continue;
    }
    if (prefix && u.bytes == 1 && u.codepoint == '&') {
      // "&&" yields one plain '&'. A single '&' is dropped, even as the last character.
      if (i + 1 < all.size() && all[i + 1].bytes == 1 && all[i + 1].codepoint == '&') {
        paragraphs.back().units.push_back(all[i + 1]);
        ++i;
      } else if (i + 1 < all.size()) {
        // The index of the unit about to be appended. A later prefix in the same paragraph
        // overwrites it, so the last one is underlined. If a line end follows instead, the index
        // points past the units and the check before drawing skips it.
        if (!(format & DT_HIDEPREFIX)) paragraphs.back().underline = static_cast<int>(paragraphs.back().units.size());
      }
      continue;
    }
    paragraphs.back().units.push_back(u);
  }

  // A tab's width depends on where it stands, so advances must be computed for a whole line from
  // its start. With tabWidth 48 and x = 50 the tab is 48 - 2 = 46 wide and ends at 96. Without
  // DT_EXPANDTABS a tab takes no room.
  auto advancesOf = [&](const std::vector<TextUnit> &units) {
    std::vector<int> adv(units.size());
    int x = 0;
    for (size_t i = 0; i < units.size(); ++i) {
      if (units[i].bytes == 1 && units[i].codepoint == '\t') {
        adv[i] = (format & DT_EXPANDTABS) && tabWidth > 0 ? tabWidth - (x % tabWidth) : 0;
      } else {
        adv[i] = fi->Advance(units[i]);
      }
      x += adv[i];
    }
    return adv;
  };

  // Word wrapping: break after a blank or around a double-byte character.
  std::vector<Line> lines;
  for (Line &p : paragraphs) {
    if (single || !(format & DT_WORDBREAK)) {
      lines.push_back(std::move(p));
      continue;
    }
    const std::vector<int> adv = advancesOf(p.units);
    size_t start = 0;
    const size_t n = p.units.size();
    // The loop below does not run for an empty paragraph, so its blank line is added here.
    if (n == 0) lines.push_back(Line{});
    while (start < n) {
      int w = 0;
      // end = n means that the rest fits. A break is always beyond start, so lastBreak 0 stands
      // for none found.
      size_t end = n, lastBreak = 0;
      bool over = false;
      for (size_t i = start; i < n; ++i) {
        const bool canBreak = i > start && (IsSpace(p.units[i - 1]) || p.units[i].bytes == 2 ||
                                            p.units[i - 1].bytes == 2 || IsSpace(p.units[i]));
        if (canBreak) {
          // A word wider than the rectangle is not split: once over is set, the line runs on to
          // the next place where a break is allowed.
          if (over) {
            end = i;
            break;
          }
          lastBreak = i;
        }
        // Blanks never force a wrap, and i > start gives every line at least one unit, so the
        // outer loop moves on. With rectWidth 30 and 6 per character, "abc defg" overflows at 'e'
        // (30 + 6); lastBreak is 4, before 'd', so the lines become "abc" and "defg".
        if (!IsSpace(p.units[i]) && w + adv[i] > rectWidth && i > start) {
          if (lastBreak > start) {
            end = lastBreak;
            break;
          }
          over = true;
        }
        w += adv[i];
      }
      Line l;
      // Trimmed only where the line was wrapped; the last line of a paragraph keeps its trailing
      // blanks, which then count in its width.
      size_t stop = end;
      while (stop > start && IsSpace(p.units[stop - 1]) && end != n) --stop;  // blanks at a wrap vanish
      l.units.assign(p.units.begin() + static_cast<ptrdiff_t>(start), p.units.begin() + static_cast<ptrdiff_t>(stop));
      // The index is made relative to the new line, and only the line that holds the marked
      // character receives it.
      if (p.underline >= static_cast<int>(start) && p.underline < static_cast<int>(stop))
        l.underline = p.underline - static_cast<int>(start);
      lines.push_back(std::move(l));
      start = end;
      while (start < n && IsSpace(p.units[start])) ++start;
    }
  }
  if (lines.empty()) lines.emplace_back();

  // End ellipsis: a line too wide keeps what fits before "...".
  if (format & DT_END_ELLIPSIS) {
    const TextUnit dot{'.', -1, 1};  // no byte of the text
    const int ellipsis = 3 * fi->Advance(dot);
    for (Line &l : lines) {
      const std::vector<int> adv = advancesOf(l.units);
      if (Sum(adv) <= rectWidth) continue;
      // Example with rectWidth 40, characters of 6 and dots of 6 (ellipsis 18): three characters
      // pass, as 12 + 6 + 18 = 36, and a fourth would make 42. If not even the dots fit, keep
      // stays 0 and they are drawn anyway.
      size_t keep = 0;
      int w = 0;
      while (keep < l.units.size() && w + adv[keep] + ellipsis <= rectWidth) w += adv[keep++];
      l.units.resize(keep);
      for (int k = 0; k < 3; ++k) l.units.push_back(dot);
      // Otherwise the underline would appear below one of the dots.
      if (l.underline >= static_cast<int>(keep)) l.underline = -1;
    }
  }

  int maxWidth = 0;
  std::vector<std::vector<int>> advs;
  for (const Line &l : lines) {
    // Measured again because wrapping and the ellipsis changed the lines and tabs count from each
    // line's own start. advs stays parallel to lines for the drawing loop.
    advs.push_back(advancesOf(l.units));
    maxWidth = std::max(maxWidth, Sum(advs.back()));
  }
  const int total = static_cast<int>(lines.size()) * lineHeight;

  // Only right and bottom change; left and top stay as the origin.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  if (single) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
  }
  // The distance from the rectangle's top to the bottom of the text. For top 10, bottom 40 and
  // line height 16, DT_VCENTER gives y = 17 and the result 23.
  const int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? y - rect->top + lineHeight : total;

  Target t;
  RECT box;
  if (!TargetOfPart(dc, &t) || !ClipBox(dc, t, &box)) return result;
  if (!(format & DT_NOCLIP)) {
    RECT r{static_cast<LONG>(DevX(dc, rect->left)), static_cast<LONG>(DevY(dc, rect->top)),
           static_cast<LONG>(DevX(dc, rect->right)), static_cast<LONG>(DevY(dc, rect->bottom))};
    RECT c;
    if (!IntersectRect(&c, &box, &r)) return result;
    box = c;
  }
  const uint32_t rgb = Px(dc->st.textColor);
  for (size_t k = 0; k < lines.size(); ++k, y += lineHeight) {
    const Line &l = lines[k];
    const std::vector<int> &adv = advs[k];
    const int w = Sum(adv);
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rectWidth - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - w;
    const int64_t dx = DevX(dc, x), dy = DevY(dc, y);
    // Covers only the width of the line's text, not the whole rectangle.
    if (dc->st.bkMode == OPAQUE) FillDevice(dc, t, box, dx, dy, dx + w, dy + lineHeight, Px(dc->st.bkColor));
    DrawGlyphs(dc, t, box, fi, l.units, adv, dx, dy + fi->ascent, rgb);
    Decorate(dc, t, box, fi, dx, w, dy + fi->ascent, rgb);
    if (RecordingTexts()) {
      // Built unit by unit, since removed prefixes and wrapped blanks make the drawn text differ
      // from any stretch of the input. The offset check also keeps the dots, with offset -1, from
      // reading the input.
      std::string drawn;
      for (const TextUnit &u : l.units) {
        if (u.offset >= 0 && u.offset + u.bytes <= length)
          drawn.append(text + u.offset, static_cast<size_t>(u.bytes));
        else
          drawn.push_back('.');  // the ellipsis' dots
      }
      NoteText(dc, box, drawn.data(), static_cast<int>(drawn.size()), dx, dy, w, lineHeight);
    }
    if (l.underline >= 0 && l.underline < static_cast<int>(l.units.size())) {
      // Starts after the advances of the units before the marked one and spans that unit's
      // advance, one pixel high whatever the font size.
      const int64_t ux = dx + Sum(adv, 0, static_cast<size_t>(l.underline));
      const int64_t uy = dy + fi->ascent + std::max(1, fi->descent / 2);
      FillDevice(dc, t, box, ux, uy, ux + adv[static_cast<size_t>(l.underline)], uy + 1, rgb);
    }
  }
  return result;
}
