// Printing. There is no printer here: a printer DC draws each page into an A4 bitmap at
// 300 dpi (2,480 x 3,508 pixels, turned for landscape) with the platform's own drawing
// layer, so printed text measures as on screen, and at each page end the page is written
// and freed: into a PDF document (one page image per page at the paper size, 595.28 x
// 841.89 pt, through cairo) or as one PNG file per page (name-0001.png, name-0002.png ...).
//
// Where the pages go is a print target (platform::PrintTarget), which a print dialog
// fills: the DC is made for a target with platform::CreatePrinterDC, or by CreateDC for the
// one printer, platform::kPrinterName, which prints to the default target. StartDoc,
// StartPage, EndPage, EndDoc and AbortDoc work as on Windows; GetDeviceCaps gives the page
// in pixels (HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALHEIGHT), 300 for LOGPIXELSX/Y and 0
// for PHYSICALOFFSETX/Y. DeleteDC ends the printer DC (an unfinished document is aborted).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Surface.h"
#include "platform/WinTypes.h"

struct DOCINFO {
  int cbSize;
  LPCSTR lpszDocName;   // the document's title
  LPCSTR lpszOutput;    // when set, the output file (instead of the target's)
  LPCSTR lpszDatatype;
  DWORD fwType;
};
using DOCINFOA = DOCINFO;

#define SP_ERROR (-1)

#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_COPIES 0x00000100u
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_A4 9
#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The printer fields of a device mode (only dmOrientation and dmCopies, flagged in
// dmFields, are read here).
struct DEVMODE {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  BYTE dmFormName[CCHFORMNAME];
};
using DEVMODEA = DEVMODE;

// A printer DC for the printer named device (platform::kPrinterName, case ignored) with
// driver "WINSPOOL" or null; null (ERROR_INVALID_PARAMETER) for any other device. The
// default print target, with the orientation and copies of init when given.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODE *init);
// A print job id (> 0), or SP_ERROR: not a printer DC, a document already started, an
// output file that cannot be made.
int StartDoc(HDC dc, const DOCINFO *info);
// A fresh white page (> 0), or SP_ERROR outside a document or inside a page.
int StartPage(HDC dc);
// Writes the page (as many times as the target's copies) and frees it; SP_ERROR when it
// could not be written.
int EndPage(HDC dc);
// Ends the document (and an open page): the PDF is finished and put in place. SP_ERROR
// when something could not be written (the partial output is removed).
int EndDoc(HDC dc);
// Drops the document: nothing of it stays on disk.
int AbortDoc(HDC dc);

namespace platform {

// The one printer of this system.
inline constexpr char kPrinterName[] = "Norvon Printer";

enum class PrintFormat { kPdf, kPng };

// Where a printed document goes.
struct PrintTarget {
  PrintFormat format = PrintFormat::kPdf;
  // The PDF file, or the PNG pages' base name (a ".png" ending is taken off; pages are
  // "<base>-0001.png" ...), Windows or native spelling. Empty: DefaultPrintPath of the
  // document's title, chosen at StartDoc.
  std::string outputPath;
  // outputPath is the new default file a print dialog showed, for the next document only:
  // the first document started on the default target takes it (a new default file when one
  // of that name has appeared since), and the default target then goes back to a new
  // default file for each document.
  bool proposed = false;
  bool landscape = false;
  int copies = 1;  // each page is written this many times in a row
};

// The target that CreateDC uses (a print dialog sets it).
void SetDefaultPrintTarget(const PrintTarget &target);
PrintTarget DefaultPrintTarget();

// A printer DC for the target; DeleteDC ends it.
HDC CreatePrinterDC(const PrintTarget &target);

// The folder set by SetDefaultPrintFolder, else "<home>/norvon-print" (the folder is made,
// private to the user, when missing).
std::string DefaultPrintFolder();
// The program names where its documents go by default (a native path; empty: the home one).
void SetDefaultPrintFolder(const std::string &nativeFolder);
// Makes the folder an output file (Windows or native spelling) lies in, with every missing
// folder above it, private to the user. False when one cannot be made: that folder and the
// system's error number (errno) in *failedFolder and *error.
bool MakeOutputFolder(const std::string &outputPath, std::string *failedFolder, int *error);
// A new file in DefaultPrintFolder() named after the document title (GBK; turned into a
// plain file name) and the local time: "<title>-YYYYMMDD-HHMMSS.pdf" (or the PNG base name
// without ending), with "-2", "-3" ... added when that name is taken. Native spelling.
std::string DefaultPrintPath(const char *gbkTitle, PrintFormat format);

// What a document wrote, for tests and for showing where it went.
struct PrintedDocument {
  std::string title;               // GBK, as given to StartDoc
  PrintFormat format = PrintFormat::kPdf;
  bool landscape = false;
  int pages = 0;                   // pages ended (not counting copies)
  std::vector<std::string> files;  // native paths written (none when aborted or failed)
  bool aborted = false;
  bool failed = false;
};
// The documents ended or aborted so far (at most 100, oldest first).
std::vector<PrintedDocument> PrintedDocuments();
void ClearPrintedDocuments();

// The page a printer DC draws on between StartPage and EndPage (null elsewhere). Its
// address stays the same for every page of the DC, so records kept per drawing surface
// (such as the record of drawn texts) can be read for it.
const Surface *PrinterPage(HDC dc);
// Called at every EndPage on the printing thread, before the page is written and freed,
// with the page number (1 for the first page) and the page as drawn. An empty hook
// removes it.
using PrintPageHook = std::function<void(HDC dc, int pageNumber, const Surface &page)>;
void SetPrintPageHook(PrintPageHook hook);

}  // namespace platform
