// TPrinter.
#include "forms/TPrinter.h"

namespace {

// The printer's canvas: its device context is the printer's, made on first use.
class TPrinterCanvas : public TCanvas {
 public:
  explicit TPrinterCanvas(TPrinter *printer) : printer_(printer) {}

 protected:
  // Goes through Handle(), so canvas and printer share the one device context kept in dc_.
  void CreateHandle() override { SetHandle(printer_->Handle()); }

 private:
  TPrinter *printer_;
};

}  // namespace

TPrinter::TPrinter() : canvas_(new TPrinterCanvas(this)) {
  // Holds until Handle() reads the resolution from a device context.
  canvas_->Font()->SetPixelsPerInch(300);
  canvas_->Font()->SetSize(9);
}

TPrinter::~TPrinter() {
  // Abort needs dc_ and DropDC needs the canvas, so the canvas goes last.
  if (printing_) Abort();
  DropDC();
  delete canvas_;
}

void TPrinter::DropDC() {
  if (!dc_) return;
  // The canvas lets go first, so it doesn't hold a deleted device context.
  canvas_->SetHandle(nullptr);
  DeleteDC(dc_);
  dc_ = nullptr;
}

platform::PrintTarget TPrinter::Target() const {
  platform::PrintTarget t = target_ ? *target_ : platform::DefaultPrintTarget();
  // Orientation overrides the flag in the copy; the stored target keeps its own.
  t.landscape = orientation_ == poLandscape;
  return t;
}

void TPrinter::SetTarget(const platform::PrintTarget &target) {
  // Ignored while printing, because DropDC would delete the context the document is being written
  // to.
  if (printing_) return;
  target_ = target;
  DropDC();
}

void TPrinter::ClearTarget() {
  if (printing_) return;
  target_.reset();
  DropDC();
}

HDC TPrinter::Handle() {
  if (!dc_) {
    // On failure dc_ stays null, so the next call tries again.
    dc_ = platform::CreatePrinterDC(Target());
    const int dpi = dc_ ? GetDeviceCaps(dc_, LOGPIXELSY) : 0;
    if (dpi > 0) canvas_->Font()->SetPixelsPerInch(dpi);
  }
  return dc_;
}

void TPrinter::SetOrientation(TPrinterOrientation value) {
  if (printing_ || orientation_ == value) return;
  orientation_ = value;
  DropDC();
}

int TPrinter::PageWidth() { return Handle() ? GetDeviceCaps(Handle(), HORZRES) : 0; }
int TPrinter::PageHeight() { return Handle() ? GetDeviceCaps(Handle(), VERTRES) : 0; }

bool TPrinter::BeginDoc() {
  if (printing_) return false;
  // A fresh device context for the target in force now (a print dialog may have changed it).
  DropDC();
  if (!Handle()) return false;
  aborted_ = false;
  DOCINFO info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = title_.c_str();
  if (StartDoc(dc_, &info) <= 0) return false;
  if (StartPage(dc_) <= 0) {
    // The document has started but printing_ is still false, so Abort() would do nothing here; the
    // document is dropped directly.
    AbortDoc(dc_);
    return false;
  }
  printing_ = true;
  pageNumber_ = 1;
  canvas_->SetHandle(dc_);
  return true;
}

bool TPrinter::NewPage() {
  if (!printing_) return false;
  canvas_->SetHandle(nullptr);
  // If EndPage fails, StartPage is not tried. The page number still goes up and the canvas is
  // attached again, so the document stays open until EndDoc or Abort.
  const bool ok = EndPage(dc_) > 0 && StartPage(dc_) > 0;
  ++pageNumber_;
  canvas_->SetHandle(dc_);
  return ok;
}

bool TPrinter::EndDoc() {
  if (!printing_) return false;
  canvas_->SetHandle(nullptr);
  // The :: picks the system function; without it the call would mean this method.
  const bool ok = ::EndDoc(dc_) > 0;
  printing_ = false;
  pageNumber_ = 0;
  title_.clear();
  DropDC();
  return ok;
}

void TPrinter::Abort() {
  if (!printing_) return;
  canvas_->SetHandle(nullptr);
  AbortDoc(dc_);
  printing_ = false;
  aborted_ = true;
  pageNumber_ = 0;
  title_.clear();
  DropDC();
}

// Made on the first call and never deleted.
TPrinter *Printer() {
  static auto *printer = new TPrinter;
  return printer;
}
