/*
 * Copies the screen into a bitmap, shows that bitmap on a borderless form of the screen's size and
 * lets the mouse build a rectangle on it. While selection is 0, a left drag draws an inverted band
 * and its release fixes the rectangle; later drags move the one edge that hovering last picked. A
 * double click reads the pixels inside the rectangle back from the window, asks for a name and
 * writes a bitmap, which is either the result or the input of a conversion. FormCreate has to run
 * before a paint, because it fills the snapshot and the screen size that painting and the panel's
 * moves use.
 */
#include "mainframe/TCaptureDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "chartdraw/ChartUtil.h"
#include "platform/Gbk.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"

namespace {

// Pixels on either side of an edge that still grab it: with y1 at 100, a y from 96 to 104 picks
// the top edge.
constexpr int kEdgeReach = 4;

struct FilterEntry {
  const char *text;
  const char *extension;
};
// The position in this table is the save dialog's filter index less one, and FilterExtension holds
// the count of 4 by hand, so a new format needs both changed.
constexpr FilterEntry kWithLibrary[] = {
    {"PNG(*.PNG) 推荐选用的格式", ".png"}, {"JPG(*.JPG)", ".jpg"}, {"位图(*.BMP)", ".bmp"}, {"GIF(*.GIF)", ".gif"}};
constexpr FilterEntry kWithoutLibrary[] = {{"位图(*.BMP)", ".bmp"}};

bool FileExists(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool EndsWithNoCase(const std::string &text, const std::string &suffix) {
  // The length is compared first: for a shorter text the unsigned subtraction would wrap and
  // substr would throw.
  return text.size() >= suffix.size() && platform::GbkEqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

bool ConvertBitmapFile(const char *source, const char *destination) {
  BindAntialiasing();
  if (!HasAntialiasing()) return false;
  // GetModuleHandle finds a module that is already loaded and adds no reference, so the binding
  // above must come first and nothing is freed here.
  HMODULE module = GetModuleHandle(".\\aaline.dll");
  using ConvertBitmapFn = BOOL (*)(LPCSTR, LPCSTR);
  auto convert = module ? reinterpret_cast<ConvertBitmapFn>(GetProcAddress(module, "ConvertBitmap")) : nullptr;
  return convert && convert(source, destination) != 0;
}

TCaptureDlg::TCaptureDlg(TComponent *owner) : TForm(owner) {
  SetName("CaptureDlg");
  // Without a border and placed at 0,0, the form's client coordinates are the snapshot's pixel
  // coordinates, so mouse positions need no conversion.
  SetBorderStyle(bsNone);
  SetBorderIcons(0);

  statPanel = new TPanel(this);
  statPanel->SetParent(this);
  statPanel->SetName("statPanel");
  statPanel->SetCaption("");
  statPanel->SetColor(clHighlight);
  statPanel->SetBounds(0, 0, 560, 64);
  auto line = [this](const char *name, const char *text, int y) {
    auto *l = new TLabel(this);
    l->SetParent(statPanel);
    l->SetName(name);
    l->SetTransparent(true);
    l->Font()->SetName("宋体");
    l->Font()->SetSize(12);
    l->Font()->SetColor(clWhite);
    l->SetCaption(text);
    l->SetLeft(8);
    l->SetTop(y);
    return l;
  };
  Label1 = line("Label1", "按下鼠标左键并移动，可选择截图范围。", 4);
  Label2 = line("Label2", "截图框出现后，拖动边框可调整其大小。双击鼠标左键保存图片，按下 “ESC”键或鼠标右键放弃。", 24);
  Label3 = line("Label3", "当前鼠标位置：X=0 Y=0", 44);
  // As wide as its longest line.
  statPanel->SetWidth(std::max({Label1->Width(), Label2->Width(), Label3->Width()}) + 16);

  Button1 = new TButton(this);
  Button1->SetParent(this);
  Button1->SetName("Button1");
  Button1->SetCaption("OK");
  Button1->SetModalResult(mrOk);
  Button1->SetVisible(false);
  Button2 = new TButton(this);
  Button2->SetParent(this);
  Button2->SetName("Button2");
  Button2->SetCaption("Cancel");
  Button2->SetModalResult(mrCancel);
  Button2->SetVisible(false);

  // The form sees keys before a focused child does, so Esc reaches KeyDown.
  SetKeyPreview(true);
  OnCreate = Method(this, &TCaptureDlg::FormCreate);
  OnPaint = Method(this, &TCaptureDlg::FormPaint);
}

TCaptureDlg::~TCaptureDlg() {
  // The form owns the snapshot; it is still null when FormCreate never ran.
  if (snapshot_) DeleteObject(snapshot_);
}

void TCaptureDlg::FormCreate(TObject *) {
  // The screen as it is now, frozen in a bitmap of the screen's size.
  screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
  screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  snapshot_ = CreateCompatibleBitmap(screen, screenWidth_, screenHeight_);
  HGDIOBJ old = SelectObject(memory, snapshot_);
  // Copied before SetBounds below spreads the form over the screen.
  BitBlt(memory, 0, 0, screenWidth_, screenHeight_, screen, 0, 0, SRCCOPY);
  // A bitmap can be selected into one DC at a time: it is released here so that FormPaint can
  // select it into its own.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  SetBounds(0, 0, screenWidth_, screenHeight_);
  SetCursor(crCross);
  statPanel->SetBounds(0, 0, statPanel->Width(), statPanel->Height());
}

void TCaptureDlg::WndProc(TMessage &message) {
  // The snapshot covers everything: the background is never erased.
  if (message.Msg == WM_ERASEBKGND) {
    // A nonzero result tells Windows that the erasing is done, which spares a flash of background
    // before each paint.
    message.Result = 1;
    return;
  }
  TForm::WndProc(message);
}

void TCaptureDlg::FormPaint(TObject *) {
  HDC dc = Canvas()->Handle();
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, snapshot_);
  BitBlt(dc, 0, 0, screenWidth_, screenHeight_, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  // The snapshot has just wiped whatever was drawn. An unfinished band must be put back, because
  // the next MouseMove inverts it once more to remove it and would otherwise draw it instead.
  if (selection) {
    DrawFrame();
  } else if (pressed_ && moved_) {
    InvertBand(pressX_, pressY_, moveX_, moveY_);
  }
}

void TCaptureDlg::InvertOutline(HDC dc, int ax, int ay, int bx, int by) {
  const int l = std::min(ax, bx), r = std::max(ax, bx), t = std::min(ay, by), b = std::max(ay, by);
  // Each pixel of the outline inverted once, so that a second call takes it away.
  PatBlt(dc, l, t, r - l + 1, 1, DSTINVERT);
  // Both corners belong to the outline. From (2,3) to (5,6) the rows 3 and 6 take 4 pixels each
  // and the sides only rows 4 and 5, 12 pixels in all. The tests keep a flat or one-column band
  // from being inverted twice, which would make it vanish.
  if (b > t) PatBlt(dc, l, b, r - l + 1, 1, DSTINVERT);
  if (b - t > 1) {
    PatBlt(dc, l, t + 1, 1, b - t - 1, DSTINVERT);
    if (r > l) PatBlt(dc, r, t + 1, 1, b - t - 1, DSTINVERT);
  }
}

void TCaptureDlg::InvertBand(int ax, int ay, int bx, int by) {
  HDC dc = GetDC(Handle());
  InvertOutline(dc, ax, ay, bx, by);
  ReleaseDC(Handle(), dc);
}

void TCaptureDlg::DrawFrame() {
  HDC dc = GetDC(Handle());
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The hollow brush leaves the snapshot visible inside the frame.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, x1, y1, x2, y2);
  SelectObject(dc, oldBrush);
  // The pen has to leave the DC before it is deleted, as GDI does not delete a selected pen
  // properly.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(Handle(), dc);
}

// Each axis is sorted by itself: (10,90)-(60,20) swaps only y and becomes (10,20)-(60,90). The
// hover tests and the size computed in Save count on this order.
void TCaptureDlg::PutInOrder() {
  if (x2 < x1 && y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  } else if (y2 < y1) {
    std::swap(y1, y2);
  } else if (x2 < x1) {
    std::swap(x1, x2);
  }
}

// Keeps the panel out of the pointer's way. On a 1920 x 1080 screen it goes to the bottom right
// when the pointer is at most at (959,539), and back only when x is at least 960 and y at least
// 540. In the other two quarters it stays where it is, so it does not flicker at a middle line.
void TCaptureDlg::MovePanel(int x, int y) {
  const int halfW = screenWidth_ / 2, halfH = screenHeight_ / 2;
  if (panelCorner == 0 && x < halfW && y < halfH) {
    panelCorner = 1;
    statPanel->SetBounds(ClientWidth() - statPanel->Width(), ClientHeight() - statPanel->Height(), statPanel->Width(),
                         statPanel->Height());
  } else if (panelCorner == 1 && x >= halfW && y >= halfH) {
    panelCorner = 0;
    statPanel->SetBounds(0, 0, statPanel->Width(), statPanel->Height());
  }
  char text[96];
  std::snprintf(text, sizeof text, "当前鼠标位置：X=%d Y=%d", x, y);
  Label3->SetCaption(text);
}

void TCaptureDlg::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TForm::MouseDown(button, shift, x, y);
  if (button == mbRight) {
    SetModalResult(mrCancel);
    return;
  }
  if (button != mbLeft) return;
  pressed_ = true;
  moved_ = false;
  pressX_ = x;
  pressY_ = y;
  // Once a rectangle exists a press leaves its corners alone; the drag then changes one edge.
  if (!selection) {
    x1 = x;
    y1 = y;
    moveX_ = x;
    moveY_ = y;
  }
}

void TCaptureDlg::MouseMove(TShiftState shift, int x, int y) {
  TForm::MouseMove(shift, x, y);
  MovePanel(x, y);
  if (selection && !pressed_) {
    // What a drag would do here.
    TCursor cursor = crCross;
    // The first match wins, so in a rectangle only a few pixels high the top edge goes before the
    // bottom one. The strict test on the other axis leaves the corners themselves to no edge.
    if (std::abs(y - y1) <= kEdgeReach && x > x1 && x < x2) {
      cursor = crSizeNS;
      edge = 0;
    } else if (std::abs(y - y2) <= kEdgeReach && x > x1 && x < x2) {
      cursor = crSizeNS;
      edge = 1;
    } else if (std::abs(x - x1) <= kEdgeReach && y > y1 && y < y2) {
      cursor = crSizeWE;
      edge = 2;
    } else if (std::abs(x - x2) <= kEdgeReach && y > y1 && y < y2) {
      cursor = crSizeWE;
      edge = 3;
    } else if (x > x1 && x < x2 && y > y1 && y < y2) {
      cursor = crSizeAll;
    }
    SetCursor(cursor);
    return;
  }
  if (!pressed_) return;
  // Windows can send a move without a change of place. Counting it as a drag would let a plain
  // click, or half of a double click, create an empty rectangle. Once moved_ is set, coming back
  // to the press point does count.
  if (x == pressX_ && y == pressY_ && !moved_) return;
  if (!selection) {
    // Inverting the old band a second time restores the pixels; on the first move there is none to
    // take away.
    if (moved_) InvertBand(pressX_, pressY_, moveX_, moveY_);
    moved_ = true;
    moveX_ = x;
    moveY_ = y;
    InvertBand(pressX_, pressY_, moveX_, moveY_);
    return;
  }
  moved_ = true;
  PutInOrder();
  InvertBand(x1, y1, x2, y2);
  switch (edge) {
    case 0: y1 = y; break;
    case 1: y2 = y; break;
    case 2: x1 = x; break;
    default: x2 = x; break;
  }
  InvertBand(x1, y1, x2, y2);
}

void TCaptureDlg::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TForm::MouseUp(button, shift, x, y);
  if (button != mbLeft || !pressed_) return;
  pressed_ = false;
  SetCursor(crCross);
  // A press and release without a drag changes nothing, so the clicks of a double click leave the
  // rectangle as it is.
  if (!moved_) return;
  moved_ = false;
  if (!selection) {
    x2 = x;
    y2 = y;
    selection = 1;
  }
  // A drag up or to the left, or an edge pulled past its opposite, leaves the corners reversed.
  PutInOrder();
  // The full repaint clears the inverted lines and draws the white frame in their place.
  Invalidate();
}

void TCaptureDlg::KeyDown(WORD &key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    SetModalResult(mrCancel);
    // A zero key marks it as handled, so it goes no further.
    key = 0;
    return;
  }
  TForm::KeyDown(key, shift);
}

void TCaptureDlg::DblClick() {
  TForm::DblClick();
  Save();
}

// ---- Saving ----

std::string TCaptureDlg::SaveFilter(bool withLibrary) {
  // Builds "label|pattern" pairs joined by "|"; without the library the result is
  // "位图(*.BMP)|*.BMP".
  std::string filter;
  auto add = [&filter](const FilterEntry &e) {
    if (!filter.empty()) filter += "|";
    std::string pattern = std::string("*") + e.extension;
    for (char &c : pattern) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    filter += std::string(e.text) + "|" + pattern;
  };
  if (withLibrary) {
    for (const FilterEntry &e : kWithLibrary) add(e);
  } else {
    for (const FilterEntry &e : kWithoutLibrary) add(e);
  }
  return filter;
}

std::string TCaptureDlg::FilterExtension(bool withLibrary, int index) {
  const int count = withLibrary ? 4 : 1;
  const FilterEntry *entries = withLibrary ? kWithLibrary : kWithoutLibrary;
  // An index outside the table falls back to the first entry: with the library, 2 gives ".jpg"
  // while 0 or 5 gives ".png".
  return entries[index >= 1 && index <= count ? index - 1 : 0].extension;
}

bool TCaptureDlg::WriteBitmapFile(const std::string &nativePath, int width, int height, int bits,
                                  const std::vector<uint8_t> &rows) {
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes, and (120 + 31) / 32 * 4 makes
  // 16.
  const DWORD rowSize = static_cast<DWORD>((width * bits + 31) / 32 * 4);
  const DWORD imageSize = rowSize * static_cast<DWORD>(height);
  // Checked before the file is opened, so that a short buffer neither is read past its end nor
  // truncates an existing file.
  if (rows.size() < imageSize) return false;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The two headers take 14 and 40 bytes, and the pixels follow at once.
  file.bfSize = imageSize + 54;
  file.bfOffBits = 54;
  BITMAPINFOHEADER info{};
  info.biSize = 40;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bits);
  info.biCompression = BI_RGB;
  FILE *f = std::fopen(nativePath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(&file, sizeof file, 1, f) == 1 && std::fwrite(&info, sizeof info, 1, f) == 1 &&
            std::fwrite(rows.data(), 1, imageSize, f) == imageSize;
  // fclose writes out what is still buffered, so its failure counts too. It stands first in the
  // condition so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(nativePath.c_str());
  return ok;
}

bool TCaptureDlg::AskFile(std::string *path, int *filterIndex) {
  // The picture formats are offered whenever the library can be bound, whether or not
  // anything has drawn through it yet.
  BindAntialiasing();
  const bool withLibrary = HasAntialiasing();
  // Answering no to the overwrite question starts again with a fresh dialog.
  for (;;) {
    TSaveDialog dialog(this);
    dialog.SetInitialDir(".\\");
    dialog.SetFilter(SaveFilter(withLibrary));
    dialog.SetFilterIndex(1);
    dialog.SetTitle("保存图片");
    // ofNoChangeDir keeps the current directory, on which relative paths such as ".\\aaline.dll"
    // depend.
    dialog.SetOptions(ofHideReadOnly | ofNoChangeDir | ofPathMustExist | ofNoReadOnlyReturn | ofEnableSizing);
    if (!dialog.Execute()) return false;
    *filterIndex = dialog.FilterIndex();
    std::string name = dialog.FileName();
    const std::string extension = FilterExtension(withLibrary, *filterIndex);
    // Done before the existence test, so that the question concerns the final name: "a.jpg" under
    // the PNG filter becomes "a.jpg.png".
    if (!EndsWithNoCase(name, extension)) name += extension;
    if (FileExists(name)) {
      char text[1200];
      std::snprintf(text, sizeof text, "文件 %s 已存在，覆盖吗？  ", name.c_str());
      if (MessageBox(Handle(), text, "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
      std::remove(name.c_str());
    }
    *path = name;
    return true;
  }
}

void TCaptureDlg::Save() {
  statPanel->SetVisible(false);
  // The picture is read from the window, so the panel must be gone from it at once, not at some
  // later paint.
  Repaint();
  if (!selection) return;
  // With x1 = 10 and x2 = 110 the picture has 99 columns, 11 to 109.
  const int width = x2 - x1 - 1;
  const int height = y2 - y1 - 1;
  // A rectangle without an inside (a one-pixel drag) gives no picture.
  if (width <= 0 || height <= 0) return;

  HDC windowDc = GetDC(Handle());
  // Every surface of the display is 32 bits deep (true colour): the picture has 24 bits per
  // pixel, as the bitmap of a true-colour display has.
  const int bits = 24;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A positive height makes the rows bottom-up, the layout that WriteBitmapFile expects.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  void *pixels = nullptr;
  HBITMAP picture = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  const size_t imageSize = static_cast<size_t>((width * bits + 31) / 32 * 4) * static_cast<size_t>(height);
  std::vector<uint8_t> rows;
  if (picture && pixels) {
    HDC memory = CreateCompatibleDC(windowDc);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, windowDc, x1 + 1, y1 + 1, SRCCOPY);
    // GDI may still hold the copy in its batch; it has to be carried out before the pixels are
    // read directly.
    GdiFlush();
    rows.assign(static_cast<const uint8_t *>(pixels), static_cast<const uint8_t *>(pixels) + imageSize);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  if (picture) DeleteObject(picture);
  ReleaseDC(Handle(), windowDc);
  // Without a DIB section rows stays empty and ends up here.
  if (rows.size() != imageSize) {
    MessageBox(Handle(), "内存不足，无法保存图片。  ", "错误", MB_OK | MB_ICONERROR);
    return;
  }

  std::string path;
  int filterIndex = 1;
  if (!AskFile(&path, &filterIndex)) return;
  const bool asBitmap = EndsWithNoCase(path, ".bmp") && FilterExtension(HasAntialiasing(), filterIndex) == ".bmp";
  if (asBitmap) {
    if (!WriteBitmapFile(path, width, height, bits, rows))
      MessageBox(Handle(), "无法写入文件，保存图片失败。  ", "提示", MB_OK | MB_ICONERROR);
  } else {
    // A temporary bitmap beside the picture (a new name, replacing nothing), converted and
    // then deleted.
    const size_t slash = path.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/.capture-XXXXXX.bmp";
    // Creates the file under an unused name, writing that name into the string; 4 is the length of
    // ".bmp". The descriptor is closed next because WriteBitmapFile opens the file by name.
    const int fd = mkstemps(temporary.data(), 4);
    if (fd < 0) {
      MessageBox(Handle(), "无法写入文件，保存图片失败。  ", "提示", MB_OK | MB_ICONERROR);
    } else {
      close(fd);
      if (!WriteBitmapFile(temporary, width, height, bits, rows)) {
        MessageBox(Handle(), "无法写入文件，保存图片失败。  ", "提示", MB_OK | MB_ICONERROR);
      } else if (!ConvertBitmapFile(temporary.c_str(), path.c_str())) {
        MessageBox(Handle(), "保存图片失败。  ", "提示", MB_OK | MB_ICONERROR);
      }
      std::remove(temporary.c_str());
    }
  }
  selection = 0;
  SetModalResult(mrOk);
}
