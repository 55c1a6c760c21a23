// Graphics: colours (system colours through ColorToRGB), the canvas over a platform device
// context (TextRect clipping, TextWidth of GBK text, XOR pens, StretchDraw, Pixels),
// bitmaps saved and read as BMP and PNG, icons and cursors from .ico/.cur files made here,
// image lists, and program cursors that LoadCursor finds by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "forms/Forms.h"
#include "forms/FormsInternal.h"
#include "platform/Cursor.h"
#include "platform/Window.h"

namespace {

// A canvas on a white bitmap of the given size.
struct Sheet {
  TBitmap bmp;
  explicit Sheet(int w = 100, int h = 40) {
    bmp.SetSize(w, h);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(RECT{0, 0, w, h});
  }
  TCanvas *C() { return bmp.Canvas(); }
  int Inked(const RECT &r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += C()->Pixels(x, y) != clWhite;
    return n;
  }
};

std::string Scratch(const char *name) { return forms::TempFilePath(name, ""); }

TEST(Graphics, SystemColoursResolveThroughColorToRGB) {
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clWindow), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(clBtnFace, 0x80000000u | 15u);
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
}

TEST(Graphics, CanvasTextRectClipsAndMeasuresGbkByCharacters) {
  Sheet s;
  TCanvas *c = s.C();
  c->Font()->SetName("宋体");
  c->Font()->SetHeight(-12);
  EXPECT_EQ(c->TextWidth("中文"), 24);
  EXPECT_EQ(c->TextWidth("ab"), 12);
  c->Brush()->SetColor(clYellow);
  c->TextRect(RECT{10, 10, 30, 30}, 10, 10, "中文中文中文");
  EXPECT_EQ(c->Pixels(10, 29), ColorToRGB(clYellow));  // the rectangle is filled
  EXPECT_EQ(s.Inked(RECT{30, 0, 100, 40}), 0);         // nothing past it
}

TEST(Graphics, XorPenDrawnTwiceLeavesNothing) {
  Sheet s;
  TCanvas *c = s.C();
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetColor(clWhite);
  c->MoveTo(0, 5);
  c->LineTo(50, 5);
  EXPECT_EQ(c->Pixels(10, 5), clBlack);
  c->MoveTo(0, 5);
  c->LineTo(50, 5);
  EXPECT_EQ(c->Pixels(10, 5), clWhite);
}

TEST(Graphics, BitmapsSaveAndLoadAsBmpAndPngAndStretchDraw) {
  TBitmap b;
  b.SetSize(3, 2);
  b.Canvas()->SetPixels(0, 0, clRed);
  b.Canvas()->SetPixels(2, 1, clBlue);
  for (const char *ext : {".bmp", ".png"}) {
    const std::string path = Scratch("bitmap") + ext;
    ASSERT_TRUE(b.SaveToFile(path)) << ext;
    TBitmap back;
    ASSERT_TRUE(back.LoadFromFile(path)) << ext;
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.Height(), 2);
    EXPECT_EQ(back.Canvas()->Pixels(0, 0), clRed) << ext;
    EXPECT_EQ(back.Canvas()->Pixels(2, 1), clBlue) << ext;
    std::remove(path.c_str());
  }
  TBitmap bad;
  EXPECT_FALSE(bad.LoadFromFile(Scratch("missing") + ".bmp"));
  Sheet s(30, 20);
  s.C()->StretchDraw(RECT{0, 0, 30, 20}, &b);
  EXPECT_EQ(s.C()->Pixels(1, 1), clRed);
  EXPECT_EQ(s.C()->Pixels(28, 18), clBlue);
  // Transparent: the bottom-left colour is left out.
  b.Canvas()->SetPixels(0, 1, clLime);
  b.SetTransparent(true);
  EXPECT_EQ(b.TransparentColor(), clLime);
  Sheet t(3, 2);
  t.C()->Draw(0, 0, &b);
  EXPECT_EQ(t.C()->Pixels(0, 1), clWhite);
  EXPECT_EQ(t.C()->Pixels(0, 0), clRed);
}

// An .ico (or .cur) file of one 4 x 2 entry at the given depth: the picture has red on the
// left and blue on the right, the AND mask makes the last column transparent.
std::string IconFile(int bpp, bool cursor) {
  auto put16 = [](std::string *d, unsigned v) {
    d->push_back(static_cast<char>(v & 0xFF));
    d->push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::string *d, unsigned v) {
    put16(d, v & 0xFFFF);
    put16(d, v >> 16);
  };
  std::string img;
  put32(&img, 40);
  put32(&img, 4);
  put32(&img, 4);  // twice the height
  put16(&img, 1);
  put16(&img, static_cast<unsigned>(bpp));
  for (int i = 0; i < 6; ++i) put32(&img, 0);
  if (bpp == 8) {
    put32(&img, 0x000000FF);  // palette 0: blue (BGRA in memory: FF 00 00 00)
    put32(&img, 0x00FF0000);  // palette 1: red
    for (int i = 2; i < 256; ++i) put32(&img, 0);
  }
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 4; ++x) {
      const bool red = x < 2;
      if (bpp == 8) img.push_back(static_cast<char>(red ? 1 : 0));
      if (bpp == 32) put32(&img, red ? 0x00FF0000u : 0x000000FFu);
    }
  }
  for (int row = 0; row < 2; ++row) put32(&img, 0x10);  // AND mask: x = 3 transparent
  std::string d;
  put16(&d, 0);
  put16(&d, cursor ? 2 : 1);
  put16(&d, 1);
  d.push_back(4);
  d.push_back(2);
  d.push_back(0);
  d.push_back(0);
  put16(&d, cursor ? 1 : 1);
  put16(&d, cursor ? 2 : static_cast<unsigned>(bpp));
  put32(&d, static_cast<unsigned>(img.size()));
  put32(&d, 22);
  return d + img;
}

TEST(Graphics, IconsAndCursorFilesWithMasksAndHotSpot) {
  for (int bpp : {8, 32}) {
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromBytes(IconFile(bpp, false))) << bpp;
    ASSERT_EQ(icon.Width(), 4);
    ASSERT_EQ(icon.Height(), 2);
    platform::Surface s;
    std::vector<uint8_t> opaque;
    ASSERT_TRUE(icon.ToSurface(&s, &opaque));
    EXPECT_EQ(s.Pixel(0, 0), 0xFF0000u) << bpp;
    EXPECT_EQ(s.Pixel(2, 1), 0x0000FFu) << bpp;
    EXPECT_EQ(opaque[3], 0) << bpp;
    EXPECT_EQ(opaque[2], 1) << bpp;
    Sheet sheet(4, 2);
    sheet.C()->Draw(0, 0, &icon);
    EXPECT_EQ(sheet.C()->Pixels(3, 0), clWhite);
    EXPECT_EQ(sheet.C()->Pixels(0, 0), clRed);
  }
  TIcon cur;
  ASSERT_TRUE(cur.LoadFromBytes(IconFile(32, true)));
  EXPECT_EQ(cur.HotSpot().x, 1);
  EXPECT_EQ(cur.HotSpot().y, 2);
  // Broken files are refused without reading past their end.
  const std::string good = IconFile(8, false);
  for (size_t cut : {size_t{0}, size_t{5}, size_t{21}, size_t{40}, good.size() - 1}) {
    TIcon broken;
    EXPECT_FALSE(broken.LoadFromBytes(good.substr(0, cut))) << cut;
  }
  // An icon written and read back keeps picture and mask.
  TIcon icon;
  ASSERT_TRUE(icon.LoadFromBytes(good));
  const std::string path = Scratch("icon") + ".ico";
  ASSERT_TRUE(icon.SaveToFile(path));
  TPicture pic;
  ASSERT_TRUE(pic.LoadFromFile(path));
  ASSERT_NE(dynamic_cast<TIcon *>(pic.Graphic()), nullptr);
  std::vector<uint8_t> opaque;
  platform::Surface s;
  pic.Graphic()->ToSurface(&s, &opaque);
  EXPECT_EQ(opaque[3], 0);
  std::remove(path.c_str());
}

TEST(Graphics, ImageListDrawsMaskedPicturesAndGreysDisabledOnes) {
  TImageList list(nullptr);
  list.SetSize(2, 2);
  TBitmap strip;
  strip.SetSize(4, 2);
  strip.Canvas()->Brush()->SetColor(clFuchsia);
  strip.Canvas()->FillRect(RECT{0, 0, 4, 2});
  strip.Canvas()->SetPixels(0, 0, clRed);
  strip.Canvas()->SetPixels(3, 1, clBlue);
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 2);
  Sheet s(4, 2);
  list.Draw(s.C(), 0, 0, 0);
  list.Draw(s.C(), 2, 0, 1, false);
  EXPECT_EQ(s.C()->Pixels(0, 0), clRed);
  EXPECT_EQ(s.C()->Pixels(1, 0), clWhite);  // masked out
  const TColor grey = s.C()->Pixels(3, 1);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey));
  TBitmap one;
  ASSERT_TRUE(list.GetBitmap(1, &one));
  EXPECT_EQ(one.Width(), 2);
}

TEST(Graphics, ProgramCursorsAreFoundByLoadCursor) {
  TIcon cur;
  ASSERT_TRUE(cur.LoadFromBytes(IconFile(32, true)));
  const TCursor crHand2 = 3;
  HCURSOR h = Screen->AddCursor(crHand2, "IDC_HAND2", &cur, cur.HotSpot());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Screen->Cursors(crHand2), h);
  EXPECT_EQ(LoadCursor(nullptr, "IDC_HAND2"), h);
  EXPECT_EQ(LoadCursor(nullptr, "idc_hand2"), h);
  EXPECT_EQ(LoadCursor(nullptr, "IDC_NONE_SUCH"), nullptr);
  platform::CursorPicture pic;
  ASSERT_TRUE(platform::GetCursorPicture(h, &pic));
  EXPECT_EQ(pic.hotSpot.x, 1);
  EXPECT_EQ(pic.opaque[3], 0);
  EXPECT_EQ(Screen->Cursors(crIBeam), LoadCursor(nullptr, IDC_IBEAM));
}

}  // namespace
