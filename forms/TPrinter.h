// TPrinter: printing with a canvas on the platform's printer (platform/Printer.h). Each
// page is an A4 page at 300 dots an inch (turned for landscape), written at its end into
// the print target: a PDF document or one PNG file per page. The target is the one a
// print dialog chose (platform::DefaultPrintTarget) unless SetTarget gave another.
//
//   Printer()->SetTitle("结算单");
//   Printer()->Canvas()->Font()->SetName("宋体");
//   Printer()->Canvas()->Font()->SetSize(9);   // points at the printer's resolution
//   if (Printer()->BeginDoc()) {
//     Printer()->Canvas()->TextOut(200, 200, text);
//     Printer()->NewPage();
//     ...
//     Printer()->EndDoc();
//   }
#pragma once

#include <optional>
#include <string>

#include "forms/TCanvas.h"
#include "forms/TComponent.h"
#include "platform/Printer.h"

enum TPrinterOrientation { poPortrait, poLandscape };

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;

  // Starts a document with its first page; false when one is printing already or the
  // output cannot be made.
  bool BeginDoc();
  // Ends the page and starts the next; false when it could not be written.
  bool NewPage();
  // Ends the last page and the document; false when something could not be written (the
  // partial output is removed).
  bool EndDoc();
  // Drops the document: nothing of it stays.
  void Abort();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  int PageNumber() const { return pageNumber_; }

  // The title of the next document (its name in the print dialog's default file); it is
  // the document's own: when the document ends or is dropped, the title goes with it.
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title) { title_ = title; }
  TPrinterOrientation Orientation() const { return orientation_; }
  // Changes the page size of the next document (not while printing).
  void SetOrientation(TPrinterOrientation value);
  // The page in printer pixels (300 an inch).
  int PageWidth();
  int PageHeight();
  TCanvas *Canvas() { return canvas_; }
  // The printer's device context (made for the target when first needed).
  HDC Handle();

  // Where the next documents go; without one, platform::DefaultPrintTarget().
  void SetTarget(const platform::PrintTarget &target);
  void ClearTarget();
  platform::PrintTarget Target() const;

 private:
  void DropDC();

  HDC dc_ = nullptr;
  TCanvas *canvas_;
  std::string title_;
  TPrinterOrientation orientation_ = poPortrait;
  std::optional<platform::PrintTarget> target_;
  bool printing_ = false;
  bool aborted_ = false;
  int pageNumber_ = 0;
};

// The program's printer.
TPrinter *Printer();
