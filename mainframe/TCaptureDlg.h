// TCaptureDlg: the screen capture of "屏幕截图(&B)". It freezes the screen (a snapshot of the
// screen DC), covers it with a borderless window that shows the snapshot, lets the user
// draw a rectangle and move its edges, and on a double click saves the inside of the
// rectangle as a bitmap file, or converts it to PNG, JPG or GIF through the antialiasing
// library when that library is bound. Esc or the right button ends it with 2, a save
// (or a failed write) with 1.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/Forms.h"

class TCaptureDlg : public TForm {
 public:
  explicit TCaptureDlg(TComponent *owner);
  ~TCaptureDlg() override;

  TPanel *statPanel;
  TLabel *Label1;  // "按下鼠标左键并移动，可选择截图范围。"
  TLabel *Label2;  // "截图框出现后，拖动边框可调整其大小。…"
  TLabel *Label3;  // "当前鼠标位置：X=… Y=…"
  TButton *Button1;  // "OK" (hidden)
  TButton *Button2;  // "Cancel" (hidden)

  void FormCreate(TObject *Sender);
  void FormPaint(TObject *Sender);

  // ---- State (read by the tests) ----
  int selection = 0;    // 1 once a rectangle exists
  int panelCorner = 0;  // 0 the status panel at the top left, 1 at the bottom right
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int edge = 0;         // the edge a drag moves: 0 top, 1 bottom, 2 left, 3 right
  HBITMAP Snapshot() const { return snapshot_; }

  // The rubber band: the outline of the rectangle from (ax, ay) to (bx, by) inverted.
  static void InvertOutline(HDC dc, int ax, int ay, int bx, int by);
  // x1 <= x2 and y1 <= y2 afterwards.
  void PutInOrder();
  // The file filter of the save dialog and the extension of entry i (1-based).
  static std::string SaveFilter(bool withLibrary);
  static std::string FilterExtension(bool withLibrary, int index);
  // A bitmap file of `width` x `height` at `bits` per pixel (24 here) from rows laid out
  // bottom-up as the file keeps them; false when it cannot be written.
  static bool WriteBitmapFile(const std::string &nativePath, int width, int height, int bits,
                              const std::vector<uint8_t> &rows);

 protected:
  void WndProc(TMessage &message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;
  void KeyDown(WORD &key, TShiftState shift) override;

 private:
  void InvertBand(int ax, int ay, int bx, int by);
  void DrawFrame();
  void MovePanel(int x, int y);
  void Save();
  bool AskFile(std::string *path, int *filterIndex);

  HBITMAP snapshot_ = nullptr;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  int moveX_ = 0, moveY_ = 0;  // the moving corner of the first drag
  int pressX_ = 0, pressY_ = 0;
  bool pressed_ = false;
  bool moved_ = false;
};

// The picture file `source` (a bitmap) converted into `destination` by the antialiasing
// library's ConvertBitmap (the format from the destination's extension); false when the
// library is not bound or the conversion fails.
bool ConvertBitmapFile(const char *source, const char *destination);
