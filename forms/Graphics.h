// Colours and the drawing tools of a canvas: TColor (with the system colours), TFont,
// TPen and TBrush. Each tool makes its platform object (HFONT, HPEN, HBRUSH) on demand and
// makes it again after a change; OnChange tells the canvas or control that uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/TComponent.h"
#include "platform/Gdi.h"

// ---- Colours ----

// A colour: 0x00BBGGRR as COLORREF, or a system colour 0x80000000 | COLOR_xxx index, or
// clNone / clDefault.
using TColor = uint32_t;

constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clNone = 0x1FFFFFFFu;
constexpr TColor clDefault = 0x20000000u;

constexpr TColor clBlack = 0x000000u;
constexpr TColor clMaroon = 0x000080u;
constexpr TColor clGreen = 0x008000u;
constexpr TColor clOlive = 0x008080u;
constexpr TColor clNavy = 0x800000u;
constexpr TColor clPurple = 0x800080u;
constexpr TColor clTeal = 0x808000u;
constexpr TColor clGray = 0x808080u;
constexpr TColor clSilver = 0xC0C0C0u;
constexpr TColor clRed = 0x0000FFu;
constexpr TColor clLime = 0x00FF00u;
constexpr TColor clYellow = 0x00FFFFu;
constexpr TColor clBlue = 0xFF0000u;
constexpr TColor clFuchsia = 0xFF00FFu;
constexpr TColor clAqua = 0xFFFF00u;
constexpr TColor clWhite = 0xFFFFFFu;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0u;
constexpr TColor clSkyBlue = 0xF0CAA6u;
constexpr TColor clCream = 0xF0FBFFu;
constexpr TColor clMedGray = 0xA4A0A0u;

constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clActiveCaption = clSystemColor | COLOR_ACTIVECAPTION;
constexpr TColor clInactiveCaption = clSystemColor | COLOR_INACTIVECAPTION;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowFrame = clSystemColor | COLOR_WINDOWFRAME;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clCaptionText = clSystemColor | COLOR_CAPTIONTEXT;
constexpr TColor clActiveBorder = clSystemColor | COLOR_ACTIVEBORDER;
constexpr TColor clInactiveBorder = clSystemColor | COLOR_INACTIVEBORDER;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clInactiveCaptionText = clSystemColor | COLOR_INACTIVECAPTIONTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor cl3DDkShadow = clSystemColor | COLOR_3DDKSHADOW;
constexpr TColor cl3DLight = clSystemColor | COLOR_3DLIGHT;
constexpr TColor clInfoText = clSystemColor | COLOR_INFOTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;

// The COLORREF of a colour: a system colour through GetSysColor, clNone white, clDefault
// the window colour.
COLORREF ColorToRGB(TColor color);
std::string ColorToString(TColor color);

// ---- Tools ----

class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  // Throws away the platform object (made again on the next Handle()) and raises OnChange.
  virtual void Changed();
  // Deletes the platform object, or keeps it for later when a device context still has it
  // selected.
  void DropHandle(HGDIOBJ handle);
  void DeleteDropped();

 private:
  std::vector<HGDIOBJ> dropped_;

 public:
  ~TGraphicsObject() override;
};

enum TFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint32_t;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

class TFont : public TGraphicsObject {
 public:
  // The screen's resolution, used between Size (points) and Height (pixels) unless the
  // font is set to a device of its own (a printer's canvas: SetPixelsPerInch).
  static constexpr int ScreenPixelsPerInch = 96;

  // "宋体", 9 points (Height -12), clWindowText.
  TFont();
  ~TFont() override;

  HFONT Handle();
  const std::string &Name() const { return name_; }
  void SetName(const std::string &name);
  // Negative: character height in pixels; positive: cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  // Points: 9 points is Height -12 on the screen.
  int Size() const;
  void SetSize(int points);
  int PixelsPerInch() const { return pixelsPerInch_; }
  // The resolution Size is measured in; Height stays. Assign keeps the points of a font
  // of another resolution.
  void SetPixelsPerInch(int value) { pixelsPerInch_ = value > 0 ? value : ScreenPixelsPerInch; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  BYTE Charset() const { return charset_; }
  void SetCharset(BYTE charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  // The logical font this font makes.
  LOGFONT LogFont() const;
  // Takes name, height, style and charset from a platform font.
  void SetFromLogFont(const LOGFONT &lf);

  void Assign(TPersistent *source) override;
  bool Equals(const TFont &other) const;

 private:
  std::string name_ = "宋体";
  int height_ = -12;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  BYTE charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  int pixelsPerInch_ = ScreenPixelsPerInch;
  HFONT handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Raster modes of a pen, as SetROP2 takes them (pmXor draws what a second pass removes).
enum TPenMode {
  pmBlack = R2_BLACK,
  pmWhite = R2_WHITE,
  pmNop = R2_NOP,
  pmNot = R2_NOT,
  pmCopy = R2_COPYPEN,
  pmNotCopy = R2_NOTCOPYPEN,
  pmMergePenNot = R2_MERGEPENNOT,
  pmMaskPenNot = R2_MASKPENNOT,
  pmMergeNotPen = R2_MERGENOTPEN,
  pmMaskNotPen = R2_MASKNOTPEN,
  pmMerge = R2_MERGEPEN,
  pmNotMerge = R2_NOTMERGEPEN,
  pmMask = R2_MASKPEN,
  pmNotMask = R2_NOTMASKPEN,
  pmXor = R2_XORPEN,
  pmNotXor = R2_NOTXORPEN
};

class TPen : public TGraphicsObject {
 public:
  TPen() = default;
  ~TPen() override;

  HPEN Handle();
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);

  void Assign(TPersistent *source) override;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
 public:
  TBrush() = default;
  ~TBrush() override;

  HBRUSH Handle();
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

  void Assign(TPersistent *source) override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  HBRUSH handle_ = nullptr;
};
