// The push-button faces.
#include "controls/ButtonFaces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/DrawnTexts.h"

namespace buttonfaces {

namespace {

using flatlook::Face;

// num / den, or 0 when den is 0 (the gradient term of a face loop that runs once).
int Term(int num, int den) { return den == 0 ? 0 : num / den; }

// The face's lines in the DC pen, each as flatlook::Line draws it (from the first point up
// to the second). The pen is chosen once for all the lines instead of once a line, and the
// last line goes through the DC's position, so the DC is left as single lines leave it.
class Lines {
 public:
  explicit Lines(HDC dc) : dc_(dc), oldPen_(SelectObject(dc, GetStockObject(DC_PEN))), oldColor_(SetDCPenColor(dc, 0)) {}
  ~Lines() {
    Flush();
    SetDCPenColor(dc_, oldColor_);
    SelectObject(dc_, oldPen_);
  }
  Lines(const Lines &) = delete;
  Lines &operator=(const Lines &) = delete;

  void operator()(int x1, int y1, int x2, int y2, COLORREF c) {
    if (pending_) {
      SetDCPenColor(dc_, colour_);
      const POINT points[2] = {from_, to_};
      Polyline(dc_, points, 2);
    }
    pending_ = true;
    from_ = POINT{x1, y1};
    to_ = POINT{x2, y2};
    colour_ = c;
  }
  void Row(int y, int x1, int x2, COLORREF c) { (*this)(x1, y, x2, y, c); }
  // Draws the line held back; before pixels are set over the lines.
  void Flush() {
    if (!pending_) return;
    pending_ = false;
    SetDCPenColor(dc_, colour_);
    MoveToEx(dc_, from_.x, from_.y, nullptr);
    LineTo(dc_, to_.x, to_.y);
    drewLast_ = true;
  }
  // Where the last line drawn through the DC's position ends; false when none was.
  bool Last(POINT *to) const {
    *to = to_;
    return drewLast_;
  }

 private:
  HDC dc_;
  HGDIOBJ oldPen_;
  COLORREF oldColor_;
  bool pending_ = false;
  bool drewLast_ = false;
  POINT from_{}, to_{};
  COLORREF colour_ = 0;
};

// The four lines of the border.
void Border(Lines &line, int w, int h, COLORREF c) {
  line(3, 1, w - 3, 1, c);
  line(3, h - 2, w - 3, h - 2, c);
  line(1, 3, 1, h - 3, c);
  line(w - 2, 3, w - 2, h - 3, c);
}

// A place counted from the left or top (far false) or from W or H (far true).
struct Spot {
  bool farX;
  int x;
  bool farY;
  int y;
};

// One corner pixel with its colour in the normal, default, hot and pressed faces (0: the
// face leaves it).
struct Corner {
  Spot at;
  COLORREF colour[4];
};

constexpr Corner kCorners[] = {
    {{false, 1, false, 2}, {0xA79579, 0xA79579, 0xA79579, 0xA79579}},
    {{false, 2, false, 1}, {0xA79579, 0xA79579, 0xA79579, 0xA79579}},
    {{false, 2, false, 2}, {0xA27D55, 0x854D27, 0xA19E8D, 0x8E6D46}},
    {{false, 3, false, 2}, {0xDDCFC0, 0, 0, 0xACA89D}},
    {{false, 2, false, 3}, {0xDCCEBF, 0, 0, 0xB1ABA0}},
    {{true, -2, false, 2}, {0xA8957A, 0xA8957A, 0xA8957A, 0xA8957A}},
    {{true, -3, false, 1}, {0x9F8766, 0x9F8766, 0x9F8766, 0x9F8766}},
    {{true, -3, false, 2}, {0xA27D55, 0x854D27, 0xA19E8D, 0x927049}},
    {{true, -4, false, 2}, {0xE8DFD5, 0, 0, 0xB7B7B1}},
    {{true, -3, false, 3}, {0xDBCEBF, 0, 0, 0xBDB5A9}},
    {{true, -2, true, -3}, {0xA28B6A, 0xA28B6A, 0xA28B6A, 0xA28B6A}},
    {{true, -3, true, -3}, {0x906E48, 0x854D27, 0x6F8483, 0x9B774F}},
    {{true, -3, true, -2}, {0xA38C6C, 0xA38C6C, 0xA38C6C, 0xA38C6C}},
    {{true, -3, true, -4}, {0xBDBDB6, 0, 0, 0xD2CEC4}},
    {{true, -4, true, -3}, {0xB6B7B1, 0, 0, 0xDAD3CA}},
    {{false, 1, true, -3}, {0x9F8665, 0x9F8665, 0x9F8665, 0x9F8665}},
    {{false, 2, true, -3}, {0x93714A, 0x854D27, 0x718684, 0x98754D}},
    {{false, 2, true, -2}, {0xAA987D, 0xAA987D, 0xAA987D, 0xAA987D}},
    {{false, 2, true, -4}, {0xCAC7BF, 0, 0, 0xC7C5BC}},
    {{false, 3, true, -3}, {0xB4AEA3, 0, 0, 0xCBC1B2}},
};

// The disabled face's corner pixels.
struct DisabledCorners {
  COLORREF colour;
  Spot at[8];
  int count;
};

constexpr DisabledCorners kDisabledCorners[] = {
    {0xC7D5D8,
     {{false, 1, false, 2},
      {false, 2, false, 1},
      {true, -2, false, 2},
      {true, -3, false, 1},
      {true, -2, true, -3},
      {true, -3, true, -2},
      {false, 1, true, -3},
      {false, 2, true, -2}},
     8},
    {0xCAD6D8, {{false, 2, false, 2}, {true, -3, false, 2}, {true, -3, true, -3}, {false, 2, true, -3}}, 4},
    {0xDEE9EA,
     {{false, 3, false, 2},
      {false, 2, false, 3},
      {true, -4, false, 2},
      {true, -3, false, 3},
      {true, -4, true, -3},
      {true, -3, true, -4},
      {false, 3, true, -3},
      {false, 2, true, -4}},
     8},
};

// What painting a face's body leaves to the steps after the caption.
struct Body {
  COLORREF dark = 0, light = 0;  // the rings' colours
  bool lastLine = false;         // a last line was drawn through the DC's position,
  POINT to{};                    // which it leaves here
};

// The rings' colours from the background colour seen at (0, 0).
void RingColours(COLORREF bg, Body *body) {
  const int r = GetRValue(bg), g = GetGValue(bg), b = GetBValue(bg);
  body->dark = RGB(static_cast<BYTE>(r > 12 ? r - 12 : 0), static_cast<BYTE>(g > 14 ? g - 14 : 0),
                   static_cast<BYTE>(b > 15 ? b - 15 : 0));
  body->light = RGB(static_cast<BYTE>(std::min(r + 14, 254)), static_cast<BYTE>(std::min(g + 16, 254)),
                    static_cast<BYTE>(std::min(b + 29, 254)));
}

// Steps 3 and 4: the rings and the border.
void Rings(Lines &line, int w, int h, COLORREF dark, COLORREF light) {
  line(1, 0, w - 2, 0, dark);
  line(0, 1, 0, h - 2, dark);
  line(2, h - 1, w - 1, h - 1, light);
  line(w - 1, 2, w - 1, h - 1, light);
  Border(line, w, h, flatlook::kButtonBorder);
}

COLORREF Rgb(int r, int g, int b) {
  return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

void NormalRows(Lines &line, HDC dc, int w, int h) {
  line.Row(h - 3, 4, w - 4, 0xC5D0D6);
  line.Row(h - 4, 3, w - 3, 0xD6DFE2);
  line.Row(h - 5, 2, w - 4, 0xE6EBEC);
  const int n8 = h - 8, n9 = h - 9;
  for (int j = 0; j <= n8; ++j) {
    const int x0 = j == 0 ? 4 : (j == 1 ? 3 : 2);
    line.Row(j + 2, x0, w - 4, Rgb(255 - Term(15 * j, n8), 255 - Term(15 * j, n8), 255 - Term(21 * j, n8)));
  }
  line.Flush();
  for (int i = 0; i <= n8; ++i)
    SetPixelV(dc, w - 4, i + 3, Rgb(254 - Term(21 * i, n8), 254 - Term(23 * i, n8), 253 - Term(29 * i, n8)));
  for (int k = 0; k <= n9; ++k)
    SetPixelV(dc, w - 3, k + 4, Rgb(246 - Term(19 * k, n9), 244 - Term(18 * k, n9), 242 - Term(26 * k, n9)));
}

// The default (blue inner frame) and hot (orange inner frame) faces share their shape.
void FramedRows(Lines &line, int w, int h, bool hot) {
  line.Row(2, 3, w - 3, hot ? 0xCFF0FF : 0xFFE7CE);
  line.Row(h - 3, 3, w - 3, hot ? 0x0097E5 : 0xEE8269);
  line.Row(h - 5, 3, w - 3, 0xE6EBEC);
  const int n = h - 7;
  for (int r = 0; r <= n; ++r) {
    const COLORREF c = hot ? Rgb(253 - Term(5 * r, n), 216 - Term(38 * r, n), 137 - Term(89 * r, n))
                           : Rgb(188 - Term(51 * r, n), 212 - Term(39 * r, n), 246 - Term(18 * r, n));
    if (r == 0 || r == n) {
      line.Row(r + 3, 2, w - 2, c);
    } else {
      line.Row(r + 3, 2, 4, c);
      line.Row(r + 3, w - 4, w - 2, c);
    }
  }
  const int n10 = h - 10;
  for (int i = 0; i <= n10; ++i)
    line.Row(i + 4, 4, w - 4, Rgb(252 - Term(12 * i, n10), 252 - Term(12 * i, n10), 251 - Term(17 * i, n10)));
}

void PressedRows(Lines &line, HDC dc, int w, int h) {
  line.Row(h - 3, 3, w - 3, 0xEEF1F2);
  line.Row(h - 4, 3, w - 3, 0xE3E9EA);
  line.Row(2, 4, w - 4, 0xC1CCD1);
  const int n9 = h - 9;
  for (int j = 0; j <= h - 8; ++j) {
    const COLORREF c = j == 0 ? 0xCFD8DC
                              : Rgb(229 - Term(5 * (j - 1), n9), 228 - Term(4 * (j - 1), n9), 221 - Term(6 * (j - 1), n9));
    line.Row(j + 3, 3, w - 3, c);
  }
  line.Flush();
  for (int i = 0; i <= n9; ++i) {
    SetPixelV(dc, 2, i + 4, Rgb(218 - Term(4 * i, n9), 216 - Term(4 * i, n9), 207 - Term(6 * i, n9)));
    SetPixelV(dc, w - 3, i + 4, Rgb(230 - Term(4 * i, n9), 230 - Term(4 * i, n9), 225 - Term(7 * i, n9)));
  }
}

// Fills the background and gives the colour GetPixel then reads at (0, 0).
using BackgroundPainter = std::function<COLORREF(HDC)>;

// The face up to its caption: background, rings, border and rows (the disabled face: its
// background, inside and border).
Body PaintBody(HDC dc, Face face, int w, int h, const BackgroundPainter &background) {
  Body body;
  if (face == Face::Disabled) {
    background(dc);
    flatlook::FillSolid(dc, RECT{2, 2, w - 1, h - 1}, 0xEAF4F5);
    Lines line(dc);
    Border(line, w, h, 0xBAC7C9);
    line.Flush();
    body.lastLine = line.Last(&body.to);
    return body;
  }
  RingColours(background(dc), &body);
  Lines line(dc);
  Rings(line, w, h, body.dark, body.light);
  switch (face) {
    case Face::Normal: NormalRows(line, dc, w, h); break;
    case Face::Default: FramedRows(line, w, h, false); break;
    case Face::Hot: FramedRows(line, w, h, true); break;
    default: PressedRows(line, dc, w, h); break;
  }
  line.Flush();
  body.lastLine = line.Last(&body.to);
  return body;
}

// The corner pixels, after the caption; those dc cannot show are passed over.
void PaintCorners(HDC dc, Face face, int w, int h, const Body &body) {
  RECT shown{0, 0, w, h};
  if (GetClipBox(dc, &shown) == NULLREGION) return;
  auto put = [&](int x, int y, COLORREF c) {
    if (x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom) SetPixelV(dc, x, y, c);
  };
  auto spot = [&](const Spot &s, COLORREF c) { put((s.farX ? w : 0) + s.x, (s.farY ? h : 0) + s.y, c); };
  if (face == Face::Disabled) {
    for (const DisabledCorners &set : kDisabledCorners)
      for (int i = 0; i < set.count; ++i) spot(set.at[i], set.colour);
    return;
  }
  const int column = face == Face::Normal ? 0 : face == Face::Default ? 1 : face == Face::Hot ? 2 : 3;
  for (const Corner &c : kCorners)
    if (c.colour[column]) spot(c.at, c.colour[column]);
  put(1, 1, body.dark);
  put(w - 2, h - 2, body.light);
}

// Bodies painted before, by face, size, background colour and whether (0, 0) could be
// read. For a caption that stays inside its rectangle the corner pixels, which lie outside
// it, are kept with the body too, and so is a plain caption, told by its key (its text,
// font and colour). A button repaints the same few faces over and over (hover, press,
// focus), so a face is painted once into a bitmap and copied after that.
class BodyCache {
 public:
  struct Entry {
    Face face = Face::Normal;
    int w = 0, h = 0;
    COLORREF background = 0;
    bool seen = false;
    bool withCorners = false;  // the corner pixels are in the bitmap
    std::string caption;       // the key of the caption in the bitmap; empty: none is
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    Body body;
    uint64_t used = 0;
  };

  // Copies the face onto dc at (0, 0) when it is kept or can be made; false when not.
  // A caption key asks for the caption drawCaption paints to be kept with it.
  bool Paint(HDC dc, Face face, int w, int h, HBRUSH brush, COLORREF background, bool seen, bool withCorners,
             const std::string &caption, const CaptionPainter &drawCaption, Body *body) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Entry *e = Find(face, w, h, background, seen, withCorners, caption);
    // Restarting the record of drawn texts drops the record of the kept caption with all
    // the others; the face is then painted anew, so that the caption it brings along is
    // in the record like one drawn now.
    if (e && !caption.empty() && platform::RecordingDrawnTexts() && platform::DrawnTexts(e->dc).empty()) {
      Release(e);
      e = nullptr;
    }
    if (!e && !(e = Make(dc, face, w, h, brush, background, seen, withCorners, caption, drawCaption))) return false;
    e->used = ++clock_;
    BitBlt(dc, 0, 0, w, h, e->dc, 0, 0, SRCCOPY);
    *body = e->body;
    return true;
  }

 private:
  // Enough for the faces of a whole screen of buttons with their captions.
  static constexpr size_t kEntries = 96;

  Entry *Find(Face face, int w, int h, COLORREF background, bool seen, bool withCorners, const std::string &caption) {
    for (Entry &e : entries_)
      if (e.dc && e.face == face && e.w == w && e.h == h && e.background == background && e.seen == seen &&
          e.withCorners == withCorners && e.caption == caption)
        return &e;
    return nullptr;
  }

  // Frees the entry's bitmap and empties it.
  static void Release(Entry *e) {
    if (e->dc) {
      SelectObject(e->dc, e->oldBitmap);
      DeleteObject(e->bitmap);
      DeleteDC(e->dc);
    }
    *e = Entry{};
  }

  // Paints a face into the entry used longest ago. The entry is marked used first and
  // found only once it is whole, for a button painted while its caption is drawn.
  Entry *Make(HDC like, Face face, int w, int h, HBRUSH brush, COLORREF background, bool seen, bool withCorners,
              const std::string &caption, const CaptionPainter &drawCaption) {
    Entry *e = &entries_[0];
    for (Entry &x : entries_)
      if (x.used < e->used) e = &x;
    Release(e);
    e->used = ++clock_;
    HDC dc = CreateCompatibleDC(like);
    HBITMAP bitmap = dc ? CreateCompatibleBitmap(like, w, h) : nullptr;
    if (!bitmap) {
      if (dc) DeleteDC(dc);
      return nullptr;
    }
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const RECT all{0, 0, w, h};
    const Body body = PaintBody(dc, face, w, h, [&](HDC d) {
      FillRect(d, &all, brush);
      return seen ? GetPixel(d, 0, 0) : CLR_INVALID;
    });
    if (!caption.empty()) drawCaption(dc);
    if (withCorners) PaintCorners(dc, face, w, h, body);
    e->face = face;
    e->w = w;
    e->h = h;
    e->background = background;
    e->seen = seen;
    e->withCorners = withCorners;
    e->caption = caption;
    e->body = body;
    e->bitmap = bitmap;
    e->oldBitmap = oldBitmap;
    e->dc = dc;
    return e;
  }

  // Recursive: a caption being kept runs the control's code, which could paint a button.
  std::recursive_mutex mutex_;
  Entry entries_[kEntries];
  uint64_t clock_ = 0;
};

BodyCache &Bodies() {
  static BodyCache *cache = new BodyCache;  // lives for the whole run
  return *cache;
}

// Paints the body straight onto dc.
Body PaintFaceBody(HDC dc, Face face, int w, int h, HBRUSH brush) {
  const RECT all{0, 0, w, h};
  return PaintBody(dc, face, w, h, [&](HDC d) {
    FillRect(d, &all, brush);
    return GetPixel(d, 0, 0);
  });
}

// Bodies larger than this are painted each time.
constexpr int kMaxCachedArea = 320 * 64;

// Paints the face from the cache when the result is the same as painting it: a plain
// colour behind it and lines that overwrite. The DC's pen position ends where painting
// leaves it. *captionDone tells whether the caption came with it.
bool PaintFaceCached(HDC dc, Face face, int w, int h, HBRUSH brush, bool withCorners, const std::string &caption,
                     const CaptionPainter &drawCaption, Body *body, bool *captionDone) {
  if (w <= 0 || h <= 0 || w * h > kMaxCachedArea || GetROP2(dc) != R2_COPYPEN) return false;
  LOGBRUSH lb{};
  if (!brush || brush == GetStockObject(DC_BRUSH) || GetObject(brush, sizeof lb, &lb) != sizeof lb ||
      lb.lbStyle != BS_SOLID)
    return false;
  const bool seen = GetPixel(dc, 0, 0) != CLR_INVALID;
  if (!Bodies().Paint(dc, face, w, h, brush, lb.lbColor, seen, withCorners, caption, drawCaption, body)) return false;
  // The last line is in the copy; the pen stays where drawing it leaves the pen.
  if (body->lastLine) MoveToEx(dc, body->to.x, body->to.y, nullptr);
  *captionDone = !caption.empty();
  return true;
}

void PaintFace(HWND hwnd, HDC dc, Face face, int w, int h, const CaptionPainter &drawCaption, bool captionInside,
               const std::string &captionKey) {
  HBRUSH brush = flatlook::ParentButtonBrush(hwnd, dc);
  Body body;
  bool cached = false, captionDone = false;
  // Without a caption or with one inside {4, 4, W - 4, H - 4} nothing covers the corner
  // pixels after the body, so a kept body may bring them along.
  const bool withCorners = captionInside || !drawCaption;
  // A caption inside with a key is kept with the face as well.
  static const std::string kNone;
  const std::string &kept = captionInside && drawCaption ? captionKey : kNone;
  if (!(cached = PaintFaceCached(dc, face, w, h, brush, withCorners, kept, drawCaption, &body, &captionDone)))
    body = PaintFaceBody(dc, face, w, h, brush);
  if (drawCaption && !captionDone) drawCaption(dc);
  if (!(cached && withCorners)) PaintCorners(dc, face, w, h, body);
}

// What the plain caption's pixels depend on besides the face and size: the caption, the
// font and the caption colour; empty when the control has no font of its own.
std::string PlainCaptionKey(TWinControl *control) {
  HFONT font = reinterpret_cast<HFONT>(SendMessage(control->Handle(), WM_GETFONT, 0, 0));
  LOGFONT lf{};
  if (!font || GetObject(font, sizeof lf, &lf) != sizeof lf) return std::string();
  const size_t name = strnlen(lf.lfFaceName, LF_FACESIZE);
  std::memset(lf.lfFaceName + name, 0, LF_FACESIZE - name);
  const COLORREF colour = flatlook::CaptionColor(control);
  std::string key = control->Caption();
  key.push_back('\0');
  key.append(reinterpret_cast<const char *>(&lf), sizeof lf);
  key.append(reinterpret_cast<const char *>(&colour), sizeof colour);
  return key;
}

}  // namespace

void PaintFace(HWND hwnd, HDC dc, Face face, int w, int h, const CaptionPainter &drawCaption, bool captionInside) {
  PaintFace(hwnd, dc, face, w, h, drawCaption, captionInside, std::string());
}

void PaintPlainFace(TWinControl *control, HDC dc, Face face) {
  const CaptionPainter caption = [control](HDC d) { DrawPushCaption(control, d, nullptr); };
  PaintFace(control->Handle(), dc, face, control->Width(), control->Height(), caption, true, PlainCaptionKey(control));
}

void DrawPushCaption(TWinControl *control, HDC dc, const flatlook::TDrawEvent &onDrawCaption) {
  RECT r{4, 4, control->Width() - 4, control->Height() - 4};
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (onDrawCaption) {
    Fire(onDrawCaption, control, dc, &r);
    return;
  }
  flatlook::CaptionScope scope(control, dc);
  const std::string text = control->Caption();
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void PaintBuffered(HDC dc, int w, int h, const std::function<void(HDC)> &draw) {
  // Only the part of dc that can be drawn on is drawn and copied (a repaint of part of a
  // button): the bitmap reaches from (0, 0), where a face reads the colour behind it, to
  // that part's far corner. The drawing still runs whole, for what it does besides pixels.
  RECT part{0, 0, w, h}, clip;
  const int kind = GetClipBox(dc, &clip);
  if (kind == NULLREGION) part = RECT{0, 0, 0, 0};
  if (kind == SIMPLEREGION || kind == COMPLEXREGION)
    part = RECT{std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.right, w),
                std::min<LONG>(clip.bottom, h)};
  const bool some = part.right > part.left && part.bottom > part.top;
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = mem && w > 0 && h > 0 ? CreateCompatibleBitmap(dc, some ? part.right : 1, some ? part.bottom : 1)
                                         : nullptr;
  if (!bitmap) {
    if (mem) DeleteDC(mem);
    draw(dc);
    return;
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  draw(mem);
  if (some)
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, mem, part.left, part.top, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

}  // namespace buttonfaces
