// The common dialogs: answers and records, the dialog list control, and the font, colour
// and print dialogs with their forms.
#include "forms/Dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>

#include "forms/DialogsInternal.h"
#include "forms/TApplication.h"
#include "forms/TButton.h"
#include "forms/TEdit.h"
#include "forms/TLabel.h"
#include "forms/TPaintBox.h"
#include "forms/TPrinter.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

namespace forms {

namespace {

// Runs the font, colour and print dialogs either from answers queued in advance or as real forms,
// and keeps records of the runs. An Execute call first adds its record, then takes the oldest
// queued answer; with none queued it shows a form if the screen backend wants frames, and
// otherwise returns false like a cancel. An answer may hold the result itself or a function that
// operates the shown form. On success the choice is stored in the dialog object and the record is
// marked by its index. Answers and records share one lock, which is not held while a form is open.
struct DialogState {
  std::mutex lock;
  std::deque<DialogAnswer> answers;
  std::vector<DialogRecord> records;
};

// Allocated once and never deleted, so code that still runs while static objects are being
// destroyed finds the lock and both lists intact.
DialogState &State() {
  static auto *s = new DialogState;
  return *s;
}

}  // namespace

void QueueDialogAnswer(DialogAnswer answer) {
  std::lock_guard<std::mutex> lk(State().lock);
  State().answers.push_back(std::move(answer));
}

void ClearDialogAnswers() {
  std::lock_guard<std::mutex> lk(State().lock);
  State().answers.clear();
}

size_t PendingDialogAnswers() {
  std::lock_guard<std::mutex> lk(State().lock);
  return State().answers.size();
}

// Returns a copy made under the lock, so the caller can walk it while further dialogs add records.
std::vector<DialogRecord> DialogRecords() {
  std::lock_guard<std::mutex> lk(State().lock);
  return State().records;
}

void ClearDialogRecords() {
  std::lock_guard<std::mutex> lk(State().lock);
  State().records.clear();
}

namespace dialogs {

// Answers leave in the order they were queued. With none waiting, *answer stays as the caller set
// it, which lets the Execute methods fill in kForm themselves.
bool TakeAnswer(DialogAnswer *answer) {
  std::lock_guard<std::mutex> lk(State().lock);
  if (State().answers.empty()) return false;
  *answer = std::move(State().answers.front());
  State().answers.pop_front();
  return true;
}

size_t AddRecord(const DialogRecord &record) {
  std::lock_guard<std::mutex> lk(State().lock);
  auto &r = State().records;
  // At 100 records the oldest goes before the new one is added, so the list never exceeds 100 and
  // the new index is then 99.
  if (r.size() >= 100) r.erase(r.begin());
  r.push_back(record);
  return r.size() - 1;
}

void Confirm(size_t record) {
  std::lock_guard<std::mutex> lk(State().lock);
  // The list may have been cleared while the dialog was open; an index past its end is then
  // ignored.
  if (record < State().records.size()) State().records[record].confirmed = true;
}

bool UserAnswers() { return platform::Screen().WantsFrames(); }

// Returns true only for mrOk; closing the form in another way counts as cancel. Deleting the form
// is left to the caller.
bool ShowDialogForm(TCustomForm *form, const DialogAnswer *answer) {
  if (answer && answer->kind == DialogAnswer::Kind::kForm && answer->inForm) {
    auto fn = answer->inForm;
    // Queued before ShowModal, since that call does not return until the form is closed. The
    // lambda holds its own copy of the function, so it does not depend on the answer object.
    QueueModalAnswer([form, fn] {
      // Messages already pending are worked off before the function acts on the form.
      platform::PumpUntilIdle();
      fn(form);
    });
  }
  return form->ShowModal() == mrOk;
}

// ---- TDialogList ----

TDialogList::TDialogList(TComponent *AOwner) : TCustomControl(AOwner) {
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 200, 120);
}

void TDialogList::SetItems(std::vector<Item> items) {
  items_ = std::move(items);
  // Set directly rather than through SetItemIndex, so a new list starts with no selection and
  // without firing OnChange.
  index_ = -1;
  top_ = 0;
  EnsureVisible();
  Invalidate();
}

// A negative index or an empty list clears the selection; an index past the end picks the last
// row, so with 5 items 9 becomes 4. OnChange fires only on a real change, but for calls from code
// as well as for keys and clicks.
void TDialogList::SetItemIndex(int index) {
  index = index < 0 || items_.empty() ? -1 : std::min(index, static_cast<int>(items_.size()) - 1);
  if (index == index_) return;
  index_ = index;
  EnsureVisible();
  Invalidate();
  Fire(OnChange, this);
}

// Counts whole rows inside the one-pixel frame: a client height of 120 with rows of 16 gives 118 /
// 16 = 7. The minimum of 1 matters in EnsureVisible, where 0 would put top_ one past the selected
// row.
int TDialogList::VisibleRows() { return std::max(1, (ClientHeight() - 2) / rowHeight_); }

// Scrolls no further than needed. With top_ 0 and 7 visible rows, selecting row 9 moves top_ to 3,
// so rows 3 to 9 show.
void TDialogList::EnsureVisible() {
  if (index_ < 0) return;
  if (index_ < top_) top_ = index_;
  if (index_ >= top_ + VisibleRows()) top_ = index_ - VisibleRows() + 1;
}

RECT TDialogList::ItemRect(int index) {
  // One row more than VisibleRows is accepted, for the row cut off at the bottom; rows outside the
  // view get an empty rectangle.
  if (index < top_ || index >= top_ + VisibleRows() + 1) return RECT{0, 0, 0, 0};
  const int y = 1 + (index - top_) * rowHeight_;
  return RECT{1, y, ClientWidth() - 1, y + rowHeight_};
}

void TDialogList::Paint() {
  TCanvas *c = Canvas();
  RECT all{0, 0, ClientWidth(), ClientHeight()};
  c->Brush()->SetColor(Color());
  c->FillRect(all);
  c->Font()->Assign(Font());
  for (int i = top_; i < static_cast<int>(items_.size()) && i <= top_ + VisibleRows(); ++i) {
    RECT r = ItemRect(i);
    r.bottom = std::min<LONG>(r.bottom, all.bottom - 1);
    const bool selected = i == index_;
    c->Brush()->SetColor(selected ? clHighlight : Color());
    c->FillRect(r);
    int x = r.left + 4;
    if (items_[static_cast<size_t>(i)].folder) {
      // A small folder: a tab and a body.
      c->Pen()->SetColor(clOlive);
      c->Brush()->SetColor(RGB(240, 210, 110));
      const int y = r.top + (rowHeight_ - 11) / 2;
      c->Rectangle(x, y + 2, x + 15, y + 12);
      c->Rectangle(x, y, x + 7, y + 3);
      x += 20;
    }
    // Clear while writing, so the text leaves the row's fill beneath it; solid again afterwards,
    // because the next row's FillRect and the closing FrameRect draw with the same brush.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(selected ? clHighlightText : clWindowText);
    // The text is centred by rowHeight_ rather than by the shortened rectangle, so a row cut at
    // the bottom keeps its text in the usual place and loses only the lower part.
    c->TextRect(RECT{r.left, r.top, r.right, std::min<LONG>(r.bottom, all.bottom - 1)}, x,
                r.top + (rowHeight_ - c->TextHeight("中")) / 2, items_[static_cast<size_t>(i)].text);
    c->Brush()->SetStyle(bsSolid);
  }
  // The frame over everything (a row cut at the bottom stays inside it).
  c->Brush()->SetColor(clGray);
  c->FrameRect(all);
}

void TDialogList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus()) SetFocus();
  // y 0 is the frame line. Without the test, (0 - 1) / rowHeight_ would truncate to 0 and pick the
  // top row.
  if (button == mbLeft && y >= 1) {
    const int row = top_ + (y - 1) / rowHeight_;
    // A click below the last item leaves the selection as it is.
    if (row < static_cast<int>(items_.size())) SetItemIndex(row);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TDialogList::DblClick() {
  TCustomControl::DblClick();
  if (index_ >= 0) Fire(OnConfirm, this);
}

void TDialogList::KeyDown(WORD &key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  const int page = VisibleRows();
  switch (key) {
    case VK_UP: SetItemIndex(index_ - 1); break;
    // Going past the end is left to SetItemIndex, which stops at the last row. With nothing
    // selected index_ is -1, so this key picks row 0.
    case VK_DOWN: SetItemIndex(index_ + 1); break;
    case VK_PRIOR: SetItemIndex(index_ - page); break;
    case VK_NEXT: SetItemIndex(index_ + page); break;
    case VK_HOME: SetItemIndex(0); break;
    case VK_END: SetItemIndex(static_cast<int>(items_.size()) - 1); break;
    case VK_RETURN:
      if (index_ >= 0) Fire(OnConfirm, this);
      break;
    // Keys not handled here leave with their value, while the cases above end in key = 0, which
    // marks the key as used up.
    default: return;
  }
  key = 0;
}

bool TDialogList::DoMouseWheel(TShiftState shift, int wheelDelta, POINT mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  const int maxTop = std::max(0, static_cast<int>(items_.size()) - VisibleRows());
  // One wheel notch is 120 and moves three rows: from top_ 5, a delta of -120 gives 8. Multiplying
  // first keeps finer steps, so a delta of 40 still moves one row. The clamp stops at the last
  // full page; the selection stays put and may scroll out of view.
  top_ = std::clamp(top_ - 3 * wheelDelta / 120, 0, maxTop);
  Invalidate();
  return true;
}

void TDialogList::Dispatch(TMessage &m) {
  // Asks for the arrow keys, which would otherwise move the focus between the form's controls
  // before KeyDown sees them.
  if (m.Msg == WM_GETDLGCODE) {
    m.Result = DLGC_WANTARROWS;
    return;
  }
  TCustomControl::Dispatch(m);
}

}  // namespace dialogs

namespace {

using dialogs::TDialogList;

// A dialog form of the common look: "宋体" 9 points, a dialog frame, centred.
class TDialogForm : public TForm {
 public:
  // Width and height are those of the client area, so the fixed coordinates in the derived forms
  // do not depend on the frame or the caption.
  TDialogForm(const char *name, const std::string &caption, int width, int height) : TForm(Application) {
    SetName(name);
    SetCaption(caption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    SetClientWidth(width);
    SetClientHeight(height);
  }
  template <class T>
  T *Add(const char *name, int x, int y, int w, int h) {
    // The form owns the control, so deleting the form frees it, and the raw pointers kept by the
    // derived forms must not be used after that.
    auto *c = new T(this);
    c->SetParent(this);
    c->SetName(name);
    c->SetBounds(x, y, w, h);
    return c;
  }
  TLabel *AddLabel(const char *name, const std::string &caption, int x, int y) {
    auto *l = Add<TLabel>(name, x, y, 80, 14);
    l->SetCaption(caption);
    return l;
  }
  TButton *AddButton(const char *name, const std::string &caption, int x, int y, int result) {
    auto *b = Add<TButton>(name, x, y, 75, 25);
    b->SetCaption(caption);
    b->SetModalResult(result);
    // The OK button becomes the one for Enter and the cancel button the one for Esc.
    if (result == mrOk) b->SetDefault(true);
    if (result == mrCancel) b->SetCancel(true);
    return b;
  }
};

// ---- The font dialog ----

const char *const kFaces[] = {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312", "System", "Fixedsys", "Tahoma", "Arial",
                              "Courier New", "Times New Roman"};
// The order is a code: bit 1 of the index means bold and bit 0 italic, so 3 is both. Load and
// Store compute with it, and reordering the names would mix up the styles.
const char *const kStyles[] = {"常规", "斜体", "粗体", "粗斜体"};
// Must stay ascending, because Load takes the last size that is not above the font's.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Edits a font in two steps: Load turns it into list rows, check boxes and color_, and Store turns
// these back. Nothing reaches the caller's font until Store is called on it, so a cancelled form
// leaves it unchanged.
class TFontForm : public TDialogForm {
 public:
  TFontForm(TFont *font, int minSize, int maxSize) : TDialogForm("FontDialog", "字体", 430, 300) {
    AddLabel("FaceLabel", "字体(&F):", 10, 10);
    AddLabel("StyleLabel", "字形(&Y):", 190, 10);
    AddLabel("SizeLabel", "大小(&S):", 290, 10);
    FaceList = Add<TDialogList>("FaceList", 10, 28, 170, 150);
    StyleList = Add<TDialogList>("StyleList", 190, 28, 90, 150);
    SizeList = Add<TDialogList>("SizeList", 290, 28, 50, 150);
    std::vector<TDialogList::Item> faces, styles, sizes;
    for (const char *f : kFaces) faces.push_back({f, false});
    for (const char *s : kStyles) styles.push_back({s, false});
    for (int s : kSizes)
      if ((minSize <= 0 || s >= minSize) && (maxSize <= 0 || s <= maxSize)) {
        // A limit of 0 or less is no limit; limits of 10 and 12 leave 10, 11 and 12. Text and
        // number are added together, so row i of SizeList stands for sizeValues_[i].
        sizes.push_back({std::to_string(s), false});
        sizeValues_.push_back(s);
      }
    FaceList->SetItems(faces);
    StyleList->SetItems(styles);
    SizeList->SetItems(sizes);
    Underline = Add<TCheckBox>("Underline", 10, 190, 120, 18);
    Underline->SetCaption("下划线(&U)");
    StrikeOut = Add<TCheckBox>("StrikeOut", 10, 212, 120, 18);
    StrikeOut->SetCaption("删除线(&K)");
    ColorButton = Add<TButton>("ColorButton", 10, 236, 120, 25);
    ColorButton->SetCaption("颜色(&C)...");
    ColorButton->OnClick = [this](TObject *) { ChooseColor(); };
    Sample = Add<TPaintBox>("Sample", 150, 190, 190, 90);
    Sample->OnPaint = [this](TObject *) { PaintSample(); };
    AddButton("OkButton", "确定", 350, 28, mrOk);
    AddButton("CancelButton", "取消", 350, 60, mrCancel);
    // Load, called last, changes the selections and so fires these handlers; Sample has to exist
    // by then.
    auto refresh = [this](TObject *) { Sample->Invalidate(); };
    FaceList->OnChange = refresh;
    StyleList->OnChange = refresh;
    SizeList->OnChange = refresh;
    Underline->OnClick = refresh;
    StrikeOut->OnClick = refresh;
    Load(font);
  }

  void Load(TFont *font) {
    // A face that is not in kFaces falls back to row 0, and OK then stores that face.
    int face = 0;
    for (size_t i = 0; i < std::size(kFaces); ++i)
      if (font->Name() == kFaces[i]) face = static_cast<int>(i);
    FaceList->SetItemIndex(face);
    const TFontStyles st = font->Style();
    StyleList->SetItemIndex(((st & fsBold) ? 2 : 0) + ((st & fsItalic) ? 1 : 0));
    // A size between two entries takes the lower one, so 13 selects 12. A size below the first
    // entry selects row 0.
    int size = 0;
    for (size_t i = 0; i < sizeValues_.size(); ++i)
      if (sizeValues_[i] <= font->Size()) size = static_cast<int>(i);
    SizeList->SetItemIndex(size);
    Underline->SetChecked((st & fsUnderline) != 0);
    StrikeOut->SetChecked((st & fsStrikeOut) != 0);
    color_ = font->Color();
  }

  void Store(TFont *font) {
    font->SetName(kFaces[std::max(0, FaceList->ItemIndex())]);
    // Limits that admit no size leave the list empty and its index at -1; the font then keeps its
    // size.
    if (SizeList->ItemIndex() >= 0) font->SetSize(sizeValues_[static_cast<size_t>(SizeList->ItemIndex())]);
    TFontStyles st = 0;
    const int s = std::max(0, StyleList->ItemIndex());
    if (s & 2) st |= fsBold;
    if (s & 1) st |= fsItalic;
    if (Underline->Checked()) st |= fsUnderline;
    if (StrikeOut->Checked()) st |= fsStrikeOut;
    font->SetStyle(st);
    font->SetColor(color_);
  }

  TDialogList *FaceList, *StyleList, *SizeList;
  TCheckBox *Underline, *StrikeOut;
  TButton *ColorButton;
  TPaintBox *Sample;

 private:
  void PaintSample() {
    TCanvas *c = Sample->Canvas();
    RECT r{0, 0, Sample->Width(), Sample->Height()};
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    c->Brush()->SetColor(clGray);
    c->FrameRect(r);
    // A scratch font filled by Store, so the sample shows what OK would give without touching the
    // dialog's own font.
    TFont f;
    Store(&f);
    c->Font()->Assign(&f);
    c->Brush()->SetStyle(bsClear);
    c->DrawText("示例 AaBbYyZz", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    c->Brush()->SetStyle(bsSolid);
  }
  void ChooseColor() {
    // A full dialog of its own: it adds a record and takes the next queued answer, so a prepared
    // colour answer has to be queued after the one for the font dialog.
    TColorDialog d(nullptr);
    d.SetColor(color_);
    if (d.Execute()) {
      color_ = d.Color();
      Sample->Invalidate();
    }
  }

  std::vector<int> sizeValues_;
  TColor color_ = clBlack;
};

// ---- The colour dialog ----

// The basic colours, six rows of eight.
const TColor kBasicColors[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255)};

// The choice lives in color_ alone: grid and preview both paint from it, so a click sets it and
// invalidates the two. A starting colour outside the 48 marks no cell and is still what OK returns
// if nothing is clicked.
class TColorForm : public TDialogForm {
 public:
  // ColorToRGB resolves a system colour first, since the cells are matched by plain equality with
  // RGB values.
  explicit TColorForm(TColor color) : TDialogForm("ColorDialog", "颜色", 236, 268), color_(ColorToRGB(color)) {
    AddLabel("BasicLabel", "基本颜色(&B):", 8, 8);
    Grid = Add<TPaintBox>("Grid", 8, 26, 8 * kCell, 6 * kCell);
    Grid->OnPaint = [this](TObject *) { PaintGrid(); };
    Grid->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int x, int y) {
      // A press at 60, 30 gives column 2 and row 1, thus entry 10. Positions past the last column
      // or row are dropped below, as they would pick a wrong entry or index outside the table.
      const int col = x / kCell, row = y / kCell;
      if (col < 0 || col >= 8 || row < 0 || row >= 6) return;
      color_ = kBasicColors[row * 8 + col];
      Grid->Invalidate();
      Preview->Invalidate();
    };
    // The press has already set color_ through OnMouseDown, so the double click only has to close
    // the form.
    Grid->OnDblClick = [this](TObject *) { SetModalResult(mrOk); };
    AddLabel("PreviewLabel", "颜色|纯色", 8, 204);
    Preview = Add<TPaintBox>("Preview", 80, 198, 60, 24);
    Preview->OnPaint = [this](TObject *) {
      TCanvas *c = Preview->Canvas();
      c->Brush()->SetColor(color_);
      c->Pen()->SetColor(clBlack);
      c->Rectangle(0, 0, Preview->Width(), Preview->Height());
    };
    AddButton("OkButton", "确定", 40, 234, mrOk);
    AddButton("CancelButton", "取消", 124, 234, mrCancel);
  }

  TColor Chosen() const { return color_; }
  TPaintBox *Grid, *Preview;
  static constexpr int kCell = 27;

 private:
  void PaintGrid() {
    TCanvas *c = Grid->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(RECT{0, 0, Grid->Width(), Grid->Height()});
    for (int i = 0; i < 48; ++i) {
      const int x = (i % 8) * kCell, y = (i / 8) * kCell;
      // The swatch is inset by 3 pixels, which leaves room for a second frame 1 pixel in from the
      // cell's edge. Matching is by value, and RGB(64, 0, 64) stands at entries 38 and 46, so
      // choosing either marks both.
      c->Pen()->SetColor(kBasicColors[i] == color_ ? clBlack : clGray);
      c->Brush()->SetColor(kBasicColors[i]);
      c->Rectangle(x + 3, y + 3, x + kCell - 3, y + kCell - 3);
      if (kBasicColors[i] == color_) {
        c->Brush()->SetColor(clBlack);
        c->FrameRect(RECT{x + 1, y + 1, x + kCell - 1, y + kCell - 1});
      }
    }
  }

  TColor color_;
};

// ---- The print dialog ----

// The default output file as the dialog shows it (the platform names it in UTF-8; the
// dialog's texts are GBK).
std::string ShownDefaultPath(const std::string &title, platform::PrintFormat format) {
  return platform::Utf8ToGbk(platform::DefaultPrintPath(title.c_str(), format));
}

// Why a folder could not be made, for the user.
std::string FolderErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "没有权限";
    case ENOTDIR:
    case EEXIST: return "已有同名文件";
    case EROFS: return "磁盘只读";
    case ENOSPC:
    case EDQUOT: return "磁盘已满";
    case ENAMETOOLONG: return "路径太长";
    default: return "系统错误 " + std::to_string(error);
  }
}

// Collects format, file and number of copies for a print job. OnCloseQuery refuses OK while the
// count is unusable, so after mrOk the caller can rely on Copies being 1 to 9999.
class TPrintForm : public TDialogForm {
 public:
  TPrintForm(const std::string &title, int copies) : TDialogForm("PrintDialog", "打印", 460, 200), title_(title) {
    AddLabel("PrinterLabel", "打印机:", 12, 14);
    auto *name = AddLabel("PrinterName", platform::kPrinterName, 90, 14);
    name->SetAutoSize(true);
    AddLabel("FormatLabel", "输出格式:", 12, 44);
    Pdf = Add<TRadioButton>("Pdf", 90, 42, 120, 18);
    Pdf->SetCaption("PDF 文档");
    Png = Add<TRadioButton>("Png", 220, 42, 160, 18);
    Png->SetCaption("PNG 图片 (每页一个)");
    // Checked while no OnClick is attached, because FormatChanged uses FileEdit, which does not
    // exist yet; the handlers follow once the fields are made.
    Pdf->SetChecked(true);
    AddLabel("FileLabel", "输出文件:", 12, 76);
    FileEdit = Add<TEdit>("FileEdit", 90, 72, 358, 22);
    AddLabel("CopiesLabel", "份数:", 12, 108);
    CopiesEdit = Add<TEdit>("CopiesEdit", 90, 104, 60, 22);
    CopiesEdit->SetNumbersOnly(true);
    CopiesEdit->SetText(std::to_string(copies));
    Pdf->OnClick = [this](TObject *) { FormatChanged(); };
    Png->OnClick = [this](TObject *) { FormatChanged(); };
    AddButton("OkButton", "确定", 290, 160, mrOk);
    AddButton("CancelButton", "取消", 373, 160, mrCancel);
    // The first call finds FileEdit and shownDefault_ both empty, takes that as untouched and
    // fills in the default path.
    FormatChanged();
    // A count of copies that is empty, 0 or beyond the range is refused, never taken as one.
    OnCloseQuery = [this](TObject *, bool &canClose) {
      // Only OK is held to a valid count; cancel closes the form whatever the field holds.
      if (ModalResult() != mrOk || Copies() > 0) return;
      canClose = false;
      MessageBox(Handle(), "份数应为 1 到 9999 之间的整数。", "错误", MB_OK | MB_ICONERROR);
      if (CopiesEdit->CanFocus()) CopiesEdit->SetFocus();
      CopiesEdit->SelectAll();
    };
  }

  platform::PrintFormat Format() const { return Png->Checked() ? platform::PrintFormat::kPng : platform::PrintFormat::kPdf; }
  // The default name for the format shown (kept while the user has not changed it).
  void FormatChanged() {
    // Must be read before shownDefault_ is replaced below, or the old default would pass for a
    // name typed by the user and stay when the format changes.
    const bool untouched = FileEdit->Text() == shownDefault_;
    proposedPath_ = platform::DefaultPrintPath(title_.c_str(), Format());
    shownDefault_ = platform::Utf8ToGbk(proposedPath_);
    if (untouched) FileEdit->SetText(shownDefault_);
  }
  bool KeptDefault() { return FileEdit->Text() == shownDefault_; }
  // The default file shown, as the platform names it.
  const std::string &ProposedPath() const { return proposedPath_; }
  // The count typed, or 0 when it is no whole number from 1 to 9999.
  int Copies() {
    const std::string text = platform::GbkTrimmed(CopiesEdit->Text());
    // Four digits at most keep the value within 9999 and atoi clear of overflow. "0" passes this
    // test and comes back as 0, which also means refused; "-5" fails on its sign.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(text.c_str());
  }

  TRadioButton *Pdf, *Png;
  TEdit *FileEdit, *CopiesEdit;

 private:
  std::string title_;
  std::string shownDefault_;
  std::string proposedPath_;
};

}  // namespace

}  // namespace forms

using forms::DialogAnswer;
using forms::DialogRecord;

bool TFontDialog::Execute() {
  DialogRecord rec;
  rec.kind = "font";
  rec.title = "字体";
  // Recorded before an answer is sought, so a cancelled dialog appears in the records too, just
  // without being confirmed.
  const size_t id = forms::dialogs::AddRecord(rec);
  for (;;) {
    DialogAnswer a;
    if (!forms::dialogs::TakeAnswer(&a)) {
      if (!forms::dialogs::UserAnswers()) return false;
      a.kind = DialogAnswer::Kind::kForm;
    }
    if (a.kind == DialogAnswer::Kind::kFont) {
      // An empty name keeps the present face. The size is taken as given: minSize_ and maxSize_
      // shape the form's list and are not applied here.
      font_.SetName(a.fontName.empty() ? font_.Name() : a.fontName);
      font_.SetSize(a.fontSize);
      font_.SetStyle(a.fontStyle);
      font_.SetColor(a.color);
      forms::dialogs::Confirm(id);
      return true;
    }
    // An answer meant for another kind of dialog counts as cancel, and it has already left the
    // queue.
    if (a.kind != DialogAnswer::Kind::kForm) return false;
    auto *form = new forms::TFontForm(&font_, minSize_, maxSize_);
    form->AfterConstruction();
    Fire(OnShow, this);
    // The form can be destroyed while it is shown modally. Nothing of it may be touched then, so
    // the method leaves before Store, delete and OnClose.
    TAliveGuard alive(form);
    const bool ok = forms::dialogs::ShowDialogForm(form, &a);
    if (!alive.Alive()) return false;
    // Store reads the form's controls, so it has to run before the delete.
    if (ok) form->Store(&font_);
    delete form;
    Fire(OnClose, this);
    if (ok) forms::dialogs::Confirm(id);
    return ok;
  }
}

bool TColorDialog::Execute() {
  DialogRecord rec;
  rec.kind = "color";
  rec.title = "颜色";
  const size_t id = forms::dialogs::AddRecord(rec);
  DialogAnswer a;
  if (!forms::dialogs::TakeAnswer(&a)) {
    if (!forms::dialogs::UserAnswers()) return false;
    a.kind = DialogAnswer::Kind::kForm;
  }
  if (a.kind == DialogAnswer::Kind::kColor) {
    // Stored as given, even if it is a system colour, whereas a choice made in the form comes back
    // as plain RGB.
    color_ = a.color;
    forms::dialogs::Confirm(id);
    return true;
  }
  if (a.kind != DialogAnswer::Kind::kForm) return false;
  auto *form = new forms::TColorForm(color_);
  form->AfterConstruction();
  Fire(OnShow, this);
  TAliveGuard alive(form);
  const bool ok = forms::dialogs::ShowDialogForm(form, &a);
  if (!alive.Alive()) return false;
  if (ok) color_ = form->Chosen();
  delete form;
  Fire(OnClose, this);
  if (ok) forms::dialogs::Confirm(id);
  return ok;
}

bool TPrintDialog::Execute() {
  const std::string title = title_.empty() ? Printer()->Title() : title_;
  const bool chosen = ChooseTarget(title);
  // After a cancel the printer's title is emptied, so the title of this attempt does not linger
  // for a later call that falls back on it.
  Printer()->SetTitle(chosen ? title : std::string());
  return chosen;
}

bool TPrintDialog::ChooseTarget(const std::string &title) {
  DialogRecord rec;
  rec.kind = "print";
  rec.title = "打印";
  rec.fileName = title;
  // The record shows the default PDF path, whatever format is chosen later.
  rec.folder = forms::ShownDefaultPath(title, platform::PrintFormat::kPdf);
  const size_t id = forms::dialogs::AddRecord(rec);
  DialogAnswer a;
  if (!forms::dialogs::TakeAnswer(&a)) {
    if (!forms::dialogs::UserAnswers()) return false;
    a.kind = DialogAnswer::Kind::kForm;
  }
  // Starts from the current default target, so fields that the form does not set keep their
  // values; a kPrint answer replaces the target as a whole.
  platform::PrintTarget chosen = platform::DefaultPrintTarget();
  if (a.kind == DialogAnswer::Kind::kPrint) {
    chosen = a.target;
  } else if (a.kind == DialogAnswer::Kind::kForm) {
    auto *form = new forms::TPrintForm(title, copies_);
    form->AfterConstruction();
    Fire(OnShow, this);
    TAliveGuard alive(form);
    const bool ok = forms::dialogs::ShowDialogForm(form, &a);
    if (!alive.Alive()) return false;
    if (ok) {
      chosen.format = form->Format();
      // The document goes to the file shown: the default one for the next document only
      // (later ones get new default files), a name of the user's own for every document.
      chosen.proposed = form->KeptDefault();
      // The kept default is passed on as the platform's own UTF-8 name; the text shown has gone
      // through GBK, which cannot hold every character.
      chosen.outputPath = chosen.proposed ? form->ProposedPath() : form->FileEdit->Text();
      chosen.copies = form->Copies();
    }
    delete form;
    Fire(OnClose, this);
    if (!ok) return false;
  } else {
    return false;
  }
  // A folder of the user's own that is missing is made now; one that cannot be made is
  // said, and nothing is printed.
  if (!chosen.outputPath.empty()) {
    // Done before anything is stored, so a failure leaves copies_, target_ and the default target
    // as they were and the record unconfirmed. An empty path skips this step.
    std::string folder;
    int error = 0;
    if (!platform::MakeOutputFolder(chosen.outputPath, &folder, &error)) {
      const std::string text = "无法创建输出文件夹 " + platform::Utf8ToGbk(folder) + "（" +
                               forms::FolderErrorText(error) + "），无法打印。  ";
      MessageBox(nullptr, text.c_str(), "错误", MB_ICONERROR | MB_TOPMOST);
      return false;
    }
  }
  // The form admits no count below 1, but a queued target may carry one; it is raised to 1 here.
  chosen.copies = std::max(1, chosen.copies);
  // Becomes the count that the form offers the next time it opens.
  copies_ = chosen.copies;
  target_ = chosen;
  platform::SetDefaultPrintTarget(chosen);
  forms::dialogs::Confirm(id);
  return true;
}
