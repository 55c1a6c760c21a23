// The printer: page bitmaps drawn by the drawing layer and written into a PDF document
// (cairo) or PNG files at each page end.
#include "platform/Printer.h"

#include "platform/DrawnTexts.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <strings.h>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/GdiInternal.h"
#include "platform/Paths.h"

namespace platform {

namespace {

constexpr int kDpi = 300;
constexpr int kA4Width = 2480;   // 210 mm at 300 dpi
constexpr int kA4Height = 3508;  // 297 mm at 300 dpi
// Points are 1/72 inch: 210 mm / 25.4 x 72 = 595.28.
constexpr double kA4WidthPt = 595.28;
constexpr double kA4HeightPt = 841.89;
constexpr size_t kMaxDocuments = 100;

// Shared by all print jobs; lock guards every field.
struct PrintState {
  std::mutex lock;
  PrintTarget defaultTarget;
  std::deque<PrintedDocument> documents;
  PrintPageHook hook;
  int nextJob = 1;
};

// The state is never freed, so it can still be used while static objects are destroyed at exit.
PrintState &PS() {
  static PrintState *s = new PrintState;
  return *s;
}

bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The PNG pages' base name: the path without a ".png" ending.
std::string PngBase(const std::string &path) {
  // The length must exceed 4, so a path that is just ".png" keeps its name instead of becoming
  // empty.
  if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0)
    return path.substr(0, path.size() - 4);
  return path;
}

// Page 7 gives "-0007.png". Numbers above 9999 simply grow wider, and the buffer holds any int.
std::string PngPageName(const std::string &base, int number) {
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), "-%04d.png", number);
  return base + suffix;
}

// True when a document written to the path would meet a file of an earlier one.
bool OutputTaken(const std::string &path, PrintFormat format) {
  // A ".part" file counts as taken too: it belongs to a PDF that has not been put in place yet.
  if (format == PrintFormat::kPdf) return Exists(path) || Exists(path + ".part");
  return Exists(PngPageName(PngBase(path), 1));
}

// A document title as a plain file name (UTF-8): no separators, control or reserved
// characters, no leading dots, at most 80 bytes cut on a character boundary.
std::string PlainFileName(const char *gbkTitle) {
  std::string name = GbkToUtf8(gbkTitle ? gbkTitle : "");
  for (char &c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The control test comes first because strchr would also match a zero byte. Bytes of
    // multi-byte UTF-8 characters are 0x80 or higher and pass unchanged.
    if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c)) c = '_';
  }
  size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string() : name.substr(start);
  if (name.size() > 80) {
    // Steps back while the first byte cut off is a continuation byte. With a three-byte character
    // at 79 to 81, byte 80 is one, so the cut moves to 79 and drops the whole character.
    size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  return name.empty() ? "document" : name;
}

// One printer DC: its target, the page being drawn and the document being written.
class PrintJob final : public DeviceExtension {
 public:
  explicit PrintJob(const PrintTarget &target) : target_(target) {
    // EndPage writes a page once per copy, so zero would lose the page without an error.
    if (target_.copies < 1) target_.copies = 1;
  }
  // The record of drawn texts is keyed by the address of page_, so it must go before a later
  // surface can reuse that address.
  ~PrintJob() override {
    if (inDoc_) Abort();
    ForgetDrawnTexts(&page_);
  }

  int DeviceCaps(int index) const override {
    switch (index) {
      case HORZRES:
      case PHYSICALWIDTH: return Width();
      case VERTRES:
      case PHYSICALHEIGHT: return Height();
      case LOGPIXELSX:
      case LOGPIXELSY: return kDpi;
      case PHYSICALOFFSETX:
      case PHYSICALOFFSETY: return 0;
      case HORZSIZE: return target_.landscape ? 297 : 210;
      case VERTSIZE: return target_.landscape ? 210 : 297;
      case TECHNOLOGY: return DT_RASPRINTER;
      default: return -1;
    }
  }

  Surface *Page() { return &page_; }
  bool InPage() const { return inPage_; }

  // The output is chosen in this order: the file in info, the target's path, a new default file. A
  // failed start leaves inDoc_ false, so the same DC can try again.
  int StartDoc(const DOCINFO *info, HDC dc) {
    if (inDoc_) return SP_ERROR;
    title_ = info && info->lpszDocName ? info->lpszDocName : "";
    std::string path;
    if (info && info->lpszOutput && *info->lpszOutput) {
      path = ResolvePath(info->lpszOutput);
    } else if (!target_.outputPath.empty()) {
      path = ResolvePath(target_.outputPath);
      // A proposed file that some document has written since gives way to a new one.
      if (target_.proposed && OutputTaken(path, target_.format)) path = DefaultPrintPath(title_.c_str(), target_.format);
    } else {
      path = DefaultPrintPath(title_.c_str(), target_.format);
    }
    if (path.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return SP_ERROR;
    }
    files_.clear();
    pages_ = 0;
    failed_ = false;
    if (target_.format == PrintFormat::kPdf) {
      // Written under a temporary name and put in place by EndDoc, so that no half
      // document ever carries the real name.
      path_ = path;
      temp_ = path + ".part";
      // cairo returns a surface object even when it fails. The status tells the outcome, and the
      // object needs destroying either way.
      pdf_ = cairo_pdf_surface_create(temp_.c_str(), PageWidthPt(), PageHeightPt());
      if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf_);
        pdf_ = nullptr;
        std::remove(temp_.c_str());
        SetLastError(ERROR_PATH_NOT_FOUND);
        return SP_ERROR;
      }
      if (!title_.empty()) cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_TITLE, GbkToUtf8(title_).c_str());
    } else {
      path_ = PngBase(path);
      std::string folder, name;
      SplitNativePath(path_, &folder, &name);
      struct stat st;
      // PNG files are first written at EndPage, so a missing folder is caught here rather than
      // after a page has been drawn. An empty folder means the root.
      if (name.empty() || stat(folder.empty() ? "/" : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return SP_ERROR;
      }
    }
    inDoc_ = true;
    dc_ = dc;
    std::lock_guard<std::mutex> lk(PS().lock);
    // A proposed file serves one document: later ones on the default target get new files.
    PrintTarget &shared = PS().defaultTarget;
    // The path is compared as well, so a target set as the default after this DC was made keeps
    // its own proposed file.
    if (target_.proposed && shared.proposed && shared.outputPath == target_.outputPath) {
      shared.outputPath.clear();
      shared.proposed = false;
    }
    // Ids are shared by all jobs and start at 1, which keeps them apart from SP_ERROR.
    return PS().nextJob++;
  }

  // The bitmap is allocated anew for each page, since EndPage takes the pixels away: 2480 x 3508 x
  // 4 bytes, about 35 MB.
  int StartPage() {
    if (!inDoc_ || inPage_) return SP_ERROR;
    {
      GDI_LOCK;
      // Every page is drawn on the same Surface object, so the record of drawn texts kept
      // per surface reads the page through PrinterPage or the page hook; it is dropped here,
      // so that a page does not show the texts of the one before.
      page_.Resize(Width(), Height(), 0x00FFFFFFu);
    }
    ForgetDrawnTexts(&page_);
    inPage_ = true;
    return 1;
  }

  // Control runs from the hook to the release of the bitmap and then to the writing. The page
  // still counts in pages_ when writing it fails.
  int EndPage() {
    if (!inPage_) return SP_ERROR;
    PrintPageHook hook;
    {
      std::lock_guard<std::mutex> lk(PS().lock);
      // The hook is copied and called after the lock is released. It may then call
      // SetPrintPageHook or PrintedDocuments, which would otherwise deadlock on this mutex.
      hook = PS().hook;
    }
    ++pages_;
    if (hook) hook(dc_, pages_, page_);
    Surface done;
    {
      GDI_LOCK;
      done.width = page_.width;
      done.height = page_.height;
      // Swapping hands the pixels over without a copy, so the slow writing below runs outside the
      // GDI lock. page_ itself stays at its address.
      done.pixels.swap(page_.pixels);
      page_.width = page_.height = 0;
    }
    inPage_ = false;
    // failed_ stays set until the next StartDoc: after one failure no more copies or pages are
    // written, and EndDoc removes the earlier ones.
    for (int copy = 0; copy < target_.copies && !failed_; ++copy) failed_ = !WritePage(done);
    return failed_ ? SP_ERROR : 1;
  }

  int EndDoc() {
    if (!inDoc_) return SP_ERROR;
    // The result can be ignored because a failure is kept in failed_.
    if (inPage_) EndPage();
    if (pdf_) {
      // Finishing writes the rest of the PDF, so the status is read after it and before the
      // surface is destroyed.
      cairo_surface_finish(pdf_);
      failed_ = failed_ || cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS;
      cairo_surface_destroy(pdf_);
      pdf_ = nullptr;
      // The real name enters files_ only after the rename has worked. RemoveFiles therefore cannot
      // delete an older file at path_ when this document fails.
      if (!failed_ && std::rename(temp_.c_str(), path_.c_str()) == 0) {
        files_.push_back(path_);
      } else {
        failed_ = true;
        std::remove(temp_.c_str());
      }
    }
    // Must run before Finish, which copies files_ into the record: a failed document then lists no
    // files.
    if (failed_) RemoveFiles();
    Finish(false);
    return failed_ ? SP_ERROR : 1;
  }

  int Abort() {
    if (!inDoc_) return SP_ERROR;
    {
      GDI_LOCK;
      // Assigning an empty surface frees the pixels but keeps the address of page_, which the DC
      // draws on.
      page_ = Surface{};
    }
    inPage_ = false;
    if (pdf_) {
      // Destroying the surface can still write to the temporary file, so the file is removed
      // afterwards.
      cairo_surface_destroy(pdf_);
      pdf_ = nullptr;
      std::remove(temp_.c_str());
    }
    RemoveFiles();
    Finish(true);
    return 1;
  }

 private:
  int Width() const { return target_.landscape ? kA4Height : kA4Width; }
  int Height() const { return target_.landscape ? kA4Width : kA4Height; }
  double PageWidthPt() const { return target_.landscape ? kA4HeightPt : kA4WidthPt; }
  double PageHeightPt() const { return target_.landscape ? kA4WidthPt : kA4HeightPt; }

  bool WritePage(Surface &page) {
    if (page.width <= 0 || page.height <= 0) return false;
    if (!pdf_) {
      // Numbered by files written, not by pages, so copies do not overwrite each other. With two
      // copies, page 2 starts when two files exist and becomes 0003 and 0004.
      const std::string name = PngPageName(path_, static_cast<int>(files_.size()) + 1);
      if (!SaveSurfacePng(page, name.c_str())) return false;
      files_.push_back(name);
      return true;
    }
    // The page image, painted over the whole paper (300 pixels to the inch, 72 points).
    cairo_pdf_surface_set_size(pdf_, PageWidthPt(), PageHeightPt());
    // cairo reads the pixels in place, so page must outlive image. RGB24 uses four bytes per pixel
    // and ignores the top one, which matches the surface layout.
    cairo_surface_t *image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(page.pixels.data()), CAIRO_FORMAT_RGB24, page.width, page.height,
        page.width * 4);
    cairo_t *cr = cairo_create(pdf_);
    // Maps pixels to points: 595.28 / 2480 is about 0.24 points per pixel.
    cairo_scale(cr, PageWidthPt() / page.width, PageHeightPt() / page.height);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    // cairo objects keep their first error, so one check after the drawing covers all the calls
    // above.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return ok;
  }

  // For a PDF the list is empty until the rename in EndDoc, so this matters for PNG pages already
  // on disk.
  void RemoveFiles() {
    for (const std::string &f : files_) std::remove(f.c_str());
    files_.clear();
  }

  // Closes the document and records it. Clearing inDoc_ keeps the destructor from aborting it a
  // second time.
  void Finish(bool aborted) {
    PrintedDocument doc;
    doc.title = title_;
    doc.format = target_.format;
    doc.landscape = target_.landscape;
    doc.pages = pages_;
    doc.files = files_;
    doc.aborted = aborted;
    // An abort takes precedence: a document dropped after a write error is recorded as aborted,
    // not failed.
    doc.failed = failed_ && !aborted;
    inDoc_ = false;
    std::lock_guard<std::mutex> lk(PS().lock);
    // Drops the oldest record first, so the list stays within kMaxDocuments.
    if (PS().documents.size() >= kMaxDocuments) PS().documents.pop_front();
    PS().documents.push_back(std::move(doc));
  }

  PrintTarget target_;
  Surface page_;  // the DC draws here; empty outside a page
  HDC dc_ = nullptr;
  bool inDoc_ = false;
  bool inPage_ = false;
  bool failed_ = false;
  int pages_ = 0;
  std::string title_;
  std::string path_;  // the PDF file or the PNG base name
  std::string temp_;
  // Files of the current document; the count also gives the next PNG number.
  std::vector<std::string> files_;
  cairo_surface_t *pdf_ = nullptr;
};

// The cast gives null for a DC that belongs to another kind of device, which is reported as an
// invalid handle.
PrintJob *JobOf(HDC dc) {
  PrintJob *job = dynamic_cast<PrintJob *>(DeviceOfDC(dc));
  if (!job) SetLastError(ERROR_INVALID_HANDLE);
  return job;
}

// A step of the document on the DC's job; SP_ERROR for a DC that is not a printer's.
int OnJob(HDC dc, int (PrintJob::*step)()) {
  PrintJob *job = JobOf(dc);
  return job ? (job->*step)() : SP_ERROR;
}

}  // namespace

void SetDefaultPrintTarget(const PrintTarget &target) {
  std::lock_guard<std::mutex> lk(PS().lock);
  PS().defaultTarget = target;
}

PrintTarget DefaultPrintTarget() {
  std::lock_guard<std::mutex> lk(PS().lock);
  return PS().defaultTarget;
}

HDC CreatePrinterDC(const PrintTarget &target) {
  auto job = std::make_unique<PrintJob>(target);
  // The pointer is taken before job is moved from. Moving the unique_ptr does not move the
  // PrintJob, so it stays valid as long as the job lives.
  Surface *page = job->Page();
  return CreateDeviceDC(page, std::move(job));
}

namespace {
// This lock is separate from the one in PrintState. Being a function-local static, it is created
// on first use, even from another static initializer.
std::mutex &PrintFolderLock() {
  static std::mutex m;
  return m;
}
std::string &PrintFolderSetting() {
  static std::string folder;
  return folder;
}
}  // namespace

void SetDefaultPrintFolder(const std::string &nativeFolder) {
  std::lock_guard<std::mutex> lk(PrintFolderLock());
  PrintFolderSetting() = nativeFolder;
}

bool MakeOutputFolder(const std::string &outputPath, std::string *failedFolder, int *error) {
  std::string folder, name;
  SplitNativePath(ResolvePath(outputPath), &folder, &name);
  if (folder.empty()) folder = "/";
  // Each missing folder from the top down, private to the user like the default one.
  for (size_t end = 1; end <= folder.size(); ++end) {
    // Stops at each slash and at the end: "/a/b" gives "/a", then "/a/b".
    if (end < folder.size() && folder[end] != '/') continue;
    const std::string part = folder.substr(0, end);
    struct stat st;
    if (stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      if (failedFolder) *failedFolder = part;
      if (error) *error = ENOTDIR;
      return false;
    }
    // EEXIST is accepted because another process may have made the folder since the stat above.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (failedFolder) *failedFolder = part;
      if (error) *error = errno;
      return false;
    }
  }
  return true;
}

std::string DefaultPrintFolder() {
  {
    std::lock_guard<std::mutex> lk(PrintFolderLock());
    if (!PrintFolderSetting().empty()) {
      const std::string folder = PrintFolderSetting();
      // "/x" stands in for a file name, because MakeOutputFolder drops the last part of the path.
      // The folder is returned even when it could not be made.
      MakeOutputFolder(folder + "/x", nullptr, nullptr);
      return folder;
    }
  }
  std::string home;
  // HOME comes first, then the user database, then /tmp.
  if (const char *h = std::getenv("HOME"); h && *h) {
    home = h;
  } else if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  const std::string folder = home + "/norvon-print";
  // The call fails without effect when the folder is already there, so its result is not needed.
  mkdir(folder.c_str(), 0700);
  return folder;
}

std::string DefaultPrintPath(const char *gbkTitle, PrintFormat format) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[40];
  std::snprintf(stamp, sizeof(stamp), "-%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  const std::string stem = DefaultPrintFolder() + "/" + PlainFileName(gbkTitle) + stamp;
  // Two documents with one title in the same second get different names: the first has the plain
  // stem, the next "-2", then "-3".
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? stem : stem + "-" + std::to_string(n);
    if (format == PrintFormat::kPdf) {
      candidate += ".pdf";
      if (!Exists(candidate) && !Exists(candidate + ".part")) return candidate;
    } else if (!Exists(PngPageName(candidate, 1))) {
      return candidate;
    }
  }
}

std::vector<PrintedDocument> PrintedDocuments() {
  std::lock_guard<std::mutex> lk(PS().lock);
  return std::vector<PrintedDocument>(PS().documents.begin(), PS().documents.end());
}

void ClearPrintedDocuments() {
  std::lock_guard<std::mutex> lk(PS().lock);
  PS().documents.clear();
}

// Unlike JobOf, this sets no error for a DC that is not a printer's; null is a normal answer here.
const Surface *PrinterPage(HDC dc) {
  PrintJob *job = dynamic_cast<PrintJob *>(DeviceOfDC(dc));
  return job && job->InPage() ? job->Page() : nullptr;
}

void SetPrintPageHook(PrintPageHook hook) {
  std::lock_guard<std::mutex> lk(PS().lock);
  PS().hook = std::move(hook);
}

}  // namespace platform

using namespace platform;

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODE *init) {
  const bool spooler = !driver || strcasecmp(driver, "WINSPOOL") == 0;
  if (!spooler || !device || strcasecmp(device, kPrinterName) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PrintTarget target = DefaultPrintTarget();
  // The flag decides, not the value, so a portrait request also overrides a landscape default.
  if (init && (init->dmFields & DM_ORIENTATION)) target.landscape = init->dmOrientation == DMORIENT_LANDSCAPE;
  // A count of zero or less is ignored and the default target's copies stay.
  if (init && (init->dmFields & DM_COPIES) && init->dmCopies > 0) target.copies = init->dmCopies;
  return CreatePrinterDC(target);
}

int StartDoc(HDC dc, const DOCINFO *info) {
  PrintJob *job = JobOf(dc);
  return job ? job->StartDoc(info, dc) : SP_ERROR;
}

int StartPage(HDC dc) { return OnJob(dc, &PrintJob::StartPage); }
int EndPage(HDC dc) { return OnJob(dc, &PrintJob::EndPage); }
int EndDoc(HDC dc) { return OnJob(dc, &PrintJob::EndDoc); }
int AbortDoc(HDC dc) { return OnJob(dc, &PrintJob::Abort); }
