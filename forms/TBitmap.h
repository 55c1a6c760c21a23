// Pictures: TGraphic (what a canvas can draw), TBitmap (a 32-bit platform bitmap with its
// own canvas), TIcon (an icon or cursor file: picture, transparency mask, hot spot) and
// TPicture (holds either, loads by file extension).
#pragma once

#include <string>
#include <vector>

#include "forms/Graphics.h"
#include "forms/TCanvas.h"
#include "platform/Surface.h"

class TGraphic : public TPersistent {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
  // Draws the picture stretched into r of the canvas (transparent parts left as they are).
  virtual void Draw(TCanvas *canvas, const RECT &r) = 0;
  // Files in Windows or POSIX spelling; false when the file cannot be read or written or
  // its contents are not a picture of this kind.
  virtual bool LoadFromFile(const std::string &path) = 0;
  virtual bool SaveToFile(const std::string &path) const = 0;
  // The picture as pixels (0x00RRGGBB) and which pixels are opaque (one byte each).
  virtual bool ToSurface(platform::Surface *picture, std::vector<uint8_t> *opaque) const = 0;

  bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);

  TNotifyEvent OnChange;

 protected:
  void Changed();

 private:
  bool transparent_ = false;
};

enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;

  // The platform bitmap (null while empty). SetHandle takes ownership of a bitmap;
  // ReleaseHandle gives it up and leaves the picture empty.
  HBITMAP Handle() const { return bitmap_; }
  void SetHandle(HBITMAP bitmap);
  HBITMAP ReleaseHandle();
  // A canvas on the bitmap (a memory device context with the bitmap selected).
  TCanvas *Canvas();

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int width) override { SetSize(width, height_); }
  void SetHeight(int height) override { SetSize(width_, height); }
  // Keeps what fits of the old picture; new parts are white.
  void SetSize(int width, int height);

  // .bmp (1 to 32 bits) and .png files; saving writes PNG for ".png", else a 24-bit BMP.
  bool LoadFromFile(const std::string &path) override;
  bool SaveToFile(const std::string &path) const override;
  bool LoadFromSurface(const platform::Surface &surface);
  bool ToSurface(platform::Surface *picture, std::vector<uint8_t> *opaque) const override;

  // With Transparent on, pixels of TransparentColor are not drawn; tmAuto takes the
  // colour of the bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);

  void Draw(TCanvas *canvas, const RECT &r) override;
  void Assign(TPersistent *source) override;

 private:
  class BitmapCanvas;
  void FreeBitmap();
  void Select();

  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  HDC memDC_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  TCanvas *canvas_ = nullptr;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
};

class TIcon : public TGraphic {
 public:
  TIcon() = default;

  int Width() const override { return picture_.width; }
  int Height() const override { return picture_.height; }
  void SetWidth(int width) override;
  void SetHeight(int height) override;

  // An .ico or .cur file: the entry of the wanted size (RequestedSize, 32 by default) or
  // else the largest; 1- to 32-bit entries with their masks, and PNG entries.
  bool LoadFromFile(const std::string &path) override;
  // Parses the bytes of an .ico or .cur file.
  bool LoadFromBytes(const std::string &data);
  // Writes a 32-bit .ico file of the picture.
  bool SaveToFile(const std::string &path) const override;
  bool ToSurface(platform::Surface *picture, std::vector<uint8_t> *opaque) const override;
  // A picture and its opaque mask (one byte per pixel; empty: all opaque).
  void SetPicture(const platform::Surface &picture, const std::vector<uint8_t> &opaque);

  int RequestedSize() const { return requestedSize_; }
  void SetRequestedSize(int size) { requestedSize_ = size; }
  // The hot spot of a cursor file (0, 0 for icons).
  POINT HotSpot() const { return hotSpot_; }
  void SetHotSpot(POINT p) { hotSpot_ = p; }

  void Draw(TCanvas *canvas, const RECT &r) override;
  void Assign(TPersistent *source) override;

 private:
  platform::Surface picture_;
  std::vector<uint8_t> opaque_;
  POINT hotSpot_{0, 0};
  int requestedSize_ = 32;
};

// Draws a picture with an opaque mask stretched into r of a device context.
void DrawMaskedPicture(HDC dc, const RECT &r, const platform::Surface &picture, const std::vector<uint8_t> &opaque);

class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override;

  // The picture held (null when empty).
  TGraphic *Graphic() const { return graphic_; }
  // Holds a copy of graphic (null empties the picture).
  void SetGraphic(TGraphic *graphic);
  // The bitmap held, made (replacing another kind) when the picture holds none.
  TBitmap *Bitmap();
  TIcon *Icon();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // By extension: .ico and .cur as TIcon, others as TBitmap.
  bool LoadFromFile(const std::string &path);
  bool SaveToFile(const std::string &path) const;
  void Assign(TPersistent *source) override;

  TNotifyEvent OnChange;

 private:
  void Take(TGraphic *graphic);
  void Changed();

  TGraphic *graphic_ = nullptr;
};
