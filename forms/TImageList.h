// TImageList: pictures of one size (Width x Height, 16 x 16 by default), each with its
// transparent parts, drawn by index (greyed when not enabled).
#pragma once

#include <vector>

#include "forms/TBitmap.h"

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent *AOwner);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size empties the list.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  int Count() const { return static_cast<int>(images_.size()); }

  // Adds the pictures of a strip (image width a multiple of Width): mask pixels that are
  // white are transparent (null: all opaque). Returns the index of the first, or -1.
  int Add(TBitmap *image, TBitmap *mask);
  // The same with the pixels of maskColor transparent.
  int AddMasked(TBitmap *image, TColor maskColor);
  int AddIcon(TIcon *icon);
  void Delete(int index);
  void Clear();
  // Draws a picture with its top-left corner at x, y.
  void Draw(TCanvas *canvas, int x, int y, int index, bool enabled = true);
  // A picture as a bitmap of the list's size (transparent parts in clBtnFace).
  bool GetBitmap(int index, TBitmap *bitmap);

  TNotifyEvent OnChange;

 private:
  struct Image {
    platform::Surface picture;
    std::vector<uint8_t> opaque;
  };
  int AddStrip(const platform::Surface &strip, const std::vector<uint8_t> &opaque);
  void Changed();

  int width_ = 16;
  int height_ = 16;
  std::vector<Image> images_;
};
