// The common dialogs as modal forms of the class library: TOpenDialog and TSaveDialog (the
// same dialog behind GetOpenFileName and GetSaveFileName, forms/CommDlg.h), TFontDialog,
// TColorDialog and TPrintDialog.
//
// Execute shows the dialog modally and returns true when the user confirmed it; what was
// chosen is then in the dialog's properties. Every dialog records what it showed (kind,
// title, filter, folder, file name ...: DialogRecords). Who answers:
//  - a test queues the answer (QueueDialogAnswer, or the FormsDriver calls): a path, a
//    font, a colour, a print target, cancel, or the real form with a function run inside
//    its modal loop;
//  - on a screen that shows pictures with nothing queued, the user, through the form;
//  - headless with nothing queued, nobody: the dialog is cancelled.
// A queued path is taken as if typed into the name box and confirmed: the same checks run
// (the path or the file must exist, the overwrite question, read-only files refused), and
// a refusal goes back to the dialog, which takes the next queued answer (or is cancelled).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forms/Graphics.h"
#include "forms/TComponent.h"
#include "platform/Printer.h"

class TCanvas;
class TCustomForm;

// Options of the file dialogs (the OFN_ flags of the same meaning).
using TOpenOptions = uint32_t;
enum TOpenOption : uint32_t {
  ofReadOnly = 0x00000001u,         // the read-only box is (was) checked
  ofOverwritePrompt = 0x00000002u,  // saving over an existing file asks first
  ofHideReadOnly = 0x00000004u,     // no read-only box
  ofNoChangeDir = 0x00000008u,      // the current folder stays as it was
  ofPathMustExist = 0x00000800u,
  ofFileMustExist = 0x00001000u,
  ofNoReadOnlyReturn = 0x00008000u,  // a read-only file is refused
  ofEnableSizing = 0x00800000u,      // the dialog can be resized
};

class TCommonDialog : public TComponent {
 public:
  explicit TCommonDialog(TComponent *AOwner) : TComponent(AOwner) {}
  // Shows the dialog modally; true when it was confirmed.
  virtual bool Execute() = 0;
  TNotifyEvent OnShow;
  TNotifyEvent OnClose;
};

class TOpenDialog : public TCommonDialog {
 public:
  explicit TOpenDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}

  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &v) { title_ = v; }
  const std::string &InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string &v) { initialDir_ = v; }
  // "description|pattern|description|pattern ..." (patterns "*.wav;*.mp3").
  const std::string &Filter() const { return filter_; }
  void SetFilter(const std::string &v) { filter_ = v; }
  // 1 for the first entry of the filter.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int v) { filterIndex_ = v; }
  // The file shown at first and, after Execute, the chosen one (a native absolute path).
  const std::string &FileName() const { return fileName_; }
  void SetFileName(const std::string &v) { fileName_ = v; }
  // Appended (with a ".") to a chosen name that has no extension.
  const std::string &DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const std::string &v) { defaultExt_ = v; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions v) { options_ = v; }

  bool Execute() override;

 protected:
  virtual bool Saving() const { return false; }

 private:
  std::string title_;
  std::string initialDir_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string fileName_;
  std::string defaultExt_;
  TOpenOptions options_ = ofHideReadOnly | ofEnableSizing;
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent *AOwner) : TOpenDialog(AOwner) {}

 protected:
  bool Saving() const override { return true; }
};

class TFontDialog : public TCommonDialog {
 public:
  explicit TFontDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}
  // The font shown at first and, after Execute, the chosen one (with its colour).
  TFont *Font() { return &font_; }
  void SetFont(TFont *font) { font_.Assign(font); }
  // Sizes offered, in points (0: no limit).
  int MinFontSize() const { return minSize_; }
  void SetMinFontSize(int v) { minSize_ = v; }
  int MaxFontSize() const { return maxSize_; }
  void SetMaxFontSize(int v) { maxSize_ = v; }
  bool Execute() override;

 private:
  TFont font_;
  int minSize_ = 0;
  int maxSize_ = 0;
};

class TColorDialog : public TCommonDialog {
 public:
  explicit TColorDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}
  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  bool Execute() override;

 private:
  TColor color_ = clBlack;
};

// Chooses where printing goes: PDF or PNG pages, and the output file. The default file is
// a new one named after the document title and the time in "norvon-print" of the user's
// home (platform::DefaultPrintPath), shown in the dialog; the next document is written to
// that very file (later ones to new default files). On OK the choice becomes the default
// print target (platform::SetDefaultPrintTarget), which Printer() prints to.
class TPrintDialog : public TCommonDialog {
 public:
  explicit TPrintDialog(TComponent *AOwner) : TCommonDialog(AOwner) {}
  // The document's title for the default file name (Printer()->Title() when empty).
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &v) { title_ = v; }
  int Copies() const { return copies_; }
  void SetCopies(int v) { copies_ = v < 1 ? 1 : v; }
  // What was chosen (outputPath empty: a new default file at each document; proposed: the
  // default file shown, for the next document).
  const platform::PrintTarget &Target() const { return target_; }
  // Confirmed: the document printed next carries the title shown. Given up: there is no
  // document, and the printer's title goes.
  bool Execute() override;

 private:
  bool ChooseTarget(const std::string &title);

  std::string title_;
  int copies_ = 1;
  platform::PrintTarget target_;
};

namespace forms {

// The round sign of a message box (stop, question, exclamation, information by the MB_ICON
// flag) painted at the canvas's top left, `size` pixels across; forms that show a notice
// with the same sign use it too.
void PaintMessageIcon(TCanvas *canvas, unsigned icon, int size);

// What a dialog showed.
struct DialogRecord {
  std::string kind;      // "open", "save", "font", "color", "print"
  std::string title;     // the caption shown
  std::string filter;    // file dialogs: the filter as given ("desc|pattern|...")
  int filterIndex = 0;   // file dialogs: the entry shown first (1-based)
  std::string folder;    // file dialogs: the folder shown (native); print: the output file
  std::string fileName;  // file dialogs: the name shown at first
  uint32_t options = 0;  // file dialogs: TOpenOptions
  bool confirmed = false;
};

// An answer for the next dialog.
struct DialogAnswer {
  enum class Kind { kCancel, kPath, kFont, kColor, kPrint, kForm };
  Kind kind = Kind::kCancel;
  std::string path;                 // kPath: typed into the name box (relative to the folder shown)
  int filterIndex = 0;              // kPath: the filter entry chosen (0: as shown)
  std::string fontName;             // kFont
  int fontSize = 9;
  TFontStyles fontStyle = 0;
  TColor color = clBlack;           // kFont, kColor
  platform::PrintTarget target;     // kPrint
  std::function<void(TCustomForm *)> inForm;  // kForm: runs inside the shown form's loop
};

void QueueDialogAnswer(DialogAnswer answer);
void ClearDialogAnswers();
size_t PendingDialogAnswers();
std::vector<DialogRecord> DialogRecords();
void ClearDialogRecords();

}  // namespace forms
