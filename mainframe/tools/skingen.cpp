// Build step: writes the program's default skin, the pictures and settings of the frame's
// top bar, into FOLDER (an installation puts it as ".\skin\default\" of the program
// folder):
//   lefttop.bmp, righttop.bmp     the ends of the bar; the bar joins them by a gradient
//   minnormal.bmp, maxnormal.bmp, restorenormal.bmp, closenormal.bmp   the window buttons
//   skin.ini                      colours and fonts of the bar and the frame
//
//   skingen FOLDER
//
// The bar is 24 pixels high (the frame's panel for it); the pictures are 24-bit BMPs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kBarHeight = 24;

struct Rgb {
  int r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) {
  return Rgb{a.r + static_cast<int>((b.r - a.r) * t), a.g + static_cast<int>((b.g - a.g) * t),
             a.b + static_cast<int>((b.b - a.b) * t)};
}

// The bar's colours: a light steel-blue gradient from top to bottom with a darker last row.
constexpr Rgb kTop{240, 244, 250}, kBottom{205, 216, 232}, kEdge{150, 166, 190};
constexpr Rgb kFace{250, 251, 253}, kFrame{128, 142, 166}, kGlyph{40, 48, 64}, kCloseGlyph{176, 32, 32};

Rgb BarRow(int y) {
  if (y == kBarHeight - 1) return kEdge;
  return Mix(kTop, kBottom, static_cast<double>(y) / (kBarHeight - 2));
}

using Painter = std::function<Rgb(int x, int y)>;

bool WriteBmp(const std::string &path, int width, int height, const Painter &paint) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
  std::vector<uint8_t> out;
  auto le = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  out.push_back('B');
  out.push_back('M');
  le(14 + 40 + imageBytes, 4);
  le(0, 4);
  le(14 + 40, 4);
  le(40, 4);
  le(static_cast<uint32_t>(width), 4);
  le(static_cast<uint32_t>(height), 4);  // bottom-up rows
  le(1, 2);
  le(24, 2);
  le(0, 4);
  le(imageBytes, 4);
  le(2835, 4);
  le(2835, 4);
  le(0, 4);
  le(0, 4);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = paint(x, y);
      out.push_back(static_cast<uint8_t>(c.b));
      out.push_back(static_cast<uint8_t>(c.g));
      out.push_back(static_cast<uint8_t>(c.r));
    }
    for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

// A window button: a framed face on the bar's gradient with a glyph drawn by `glyph`.
constexpr int kButtonWidth = 22, kButtonHeight = 18;

Painter Button(const std::function<bool(int x, int y)> &glyph, Rgb glyphColour) {
  return [glyph, glyphColour](int x, int y) {
    const bool corner = (x == 0 || x == kButtonWidth - 1) && (y == 0 || y == kButtonHeight - 1);
    if (corner) return BarRow(y + (kBarHeight - kButtonHeight) / 2);
    if (x == 0 || y == 0 || x == kButtonWidth - 1 || y == kButtonHeight - 1) return kFrame;
    if (glyph(x, y)) return glyphColour;
    return Mix(kFace, kBottom, static_cast<double>(y) / (kButtonHeight * 2));
  };
}

bool Box(int x, int y, int left, int top, int right, int bottom, bool thickTop) {
  if (x < left || x > right || y < top || y > bottom) return false;
  return x == left || x == right || y == bottom || y == top || (thickTop && y == top + 1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skingen FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  auto path = [&folder](const char *name) { return folder + "/" + name; };
  bool ok = true;

  // The ends of the bar: the gradient, with a narrow accent stripe at the far left.
  ok &= WriteBmp(path("lefttop.bmp"), 96, kBarHeight, [](int x, int y) {
    if (x < 4 && y < kBarHeight - 1) return Mix(Rgb{46, 92, 168}, Rgb{90, 136, 206}, static_cast<double>(y) / kBarHeight);
    return BarRow(y);
  });
  ok &= WriteBmp(path("righttop.bmp"), 80, kBarHeight, [](int, int y) { return BarRow(y); });

  ok &= WriteBmp(path("minnormal.bmp"), kButtonWidth, kButtonHeight,
                 Button([](int x, int y) { return y >= 11 && y <= 12 && x >= 6 && x <= 15; }, kGlyph));
  ok &= WriteBmp(path("maxnormal.bmp"), kButtonWidth, kButtonHeight,
                 Button([](int x, int y) { return Box(x, y, 6, 4, 15, 13, true); }, kGlyph));
  ok &= WriteBmp(path("restorenormal.bmp"), kButtonWidth, kButtonHeight, Button([](int x, int y) {
                   const bool front = Box(x, y, 5, 7, 13, 14, true);
                   const bool back = Box(x, y, 8, 3, 16, 10, true) && !(x >= 5 && x <= 13 && y >= 7 && y <= 14);
                   return front || back;
                 }, kGlyph));
  ok &= WriteBmp(path("closenormal.bmp"), kButtonWidth, kButtonHeight, Button([](int x, int y) {
                   const int u = x - 6, v = y - 4;
                   if (u < 0 || u > 9 || v < 0 || v > 9) return false;
                   return u == v || u == v + 1 || u == 9 - v || u == 10 - v;
                 }, kCloseGlyph));

  // Settings: colours as COLORREF numbers (0x00BBGGRR), fonts by name and size. The file is
  // GBK, as the program reads every settings file.
  FILE *ini = std::fopen(path("skin.ini").c_str(), "wb");
  if (!ini) {
    ok = false;
  } else {
    auto colour = [](Rgb c) { return static_cast<long>(c.r) | static_cast<long>(c.g) << 8 | static_cast<long>(c.b) << 16; };
    std::fprintf(ini, "[Color]\r\nMenuText=%ld\r\nCtrlBorder=%ld\r\nHotBackground=%ld\r\nCaptionText=%ld\r\n",
                 colour(Rgb{16, 24, 40}), colour(Rgb{46, 92, 168}), colour(Rgb{214, 228, 248}),
                 colour(Rgb{46, 92, 168}));
    std::fprintf(ini, "Background=%ld\r\nBorder=%ld\r\n", colour(Rgb{226, 233, 243}), colour(kEdge));
    std::fprintf(ini, "[Font]\r\nName=\xcb\xce\xcc\xe5\r\nSize=12\r\n");  // 宋体
    std::fprintf(ini, "[CaptionFont]\r\nName=\xba\xda\xcc\xe5\r\nSize=14\r\nStyle=1\r\n");  // 黑体
    ok &= std::fclose(ini) == 0;
  }
  if (!ok) {
    std::fprintf(stderr, "skingen: could not write the skin into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
