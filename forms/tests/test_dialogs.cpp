// The common dialogs: answers queued by the test (a path with the dialog's checks, a font,
// a colour, a print target, cancel), what each dialog recorded, headless cancelling, the
// same dialog behind GetOpenFileName/GetSaveFileName, and the real forms driven by mouse
// and keys (pictures saved).
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "forms/CommDlg.h"
#include "forms/Dialogs.h"
#include "forms/DialogsInternal.h"
#include "forms/TPrinter.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "platform/tests/ScratchFolder.h"

namespace {

// Runs the dialogs against a scratch folder that holds a few small files and stands in for HOME. A
// test first queues what is to happen, either as ready answers or as a callback that works the
// real form, and then calls Execute or the GetOpenFileName family, which returns once the dialog
// is finished. Results are read afterwards from the dialog object, the driver's records and the
// message boxes. Queued answers, HOME, the current folder, the default print target and the
// default print folder outlive a single dialog, so SetUp and TearDown or the test itself puts them
// back.
class DialogTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    forms::ClearDialogAnswers();
    forms::ClearDialogRecords();
    ASSERT_TRUE(scratch_.Make("dialogs"));
    ASSERT_EQ(mkdir((scratch_.root + "/notes").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((scratch_.root + "/home").c_str(), 0700), 0);
    // The form tests count on exactly these files: with a *.txt filter the root lists home, notes,
    // report.txt, and rows are clicked by index. Another folder or .txt file here shifts those
    // rows.
    Write("report.txt", "old");
    Write("alert.wav", "RIFF");
    Write("notes/a.txt", "a");
    const char *home = std::getenv("HOME");
    // HOME is copied before setenv, which may invalidate the pointer getenv gave. An unset HOME is
    // null, from which no std::string can be built, so it is kept as an empty string.
    savedHome_ = home ? home : "";
    setenv("HOME", (scratch_.root + "/home").c_str(), 1);
  }
  void TearDown() override {
    forms::ClearDialogAnswers();
    setenv("HOME", savedHome_.c_str(), 1);
    // A confirmed print dialog leaves its target as the default, and that target may point into
    // the scratch folder removed on the next line.
    platform::SetDefaultPrintTarget(platform::PrintTarget{});
    scratch_.Remove();
    FormsTest::TearDown();
  }
  // The name is relative to the scratch root and its folder must exist already, since ofstream
  // makes none; that is why SetUp makes notes before writing notes/a.txt.
  void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(scratch_.root + "/" + name, std::ios::binary) << bytes;
  }
  std::string Path(const std::string &name) const { return scratch_.root + "/" + name; }

  ScratchFolder scratch_;
  std::string savedHome_;
};

TEST_F(DialogTest, SaveDialogAnsweredWithAnExistingFileAsksBeforeOverwriting) {
  TSaveDialog d(nullptr);
  d.SetTitle("保存图片");
  d.SetInitialDir(scratch_.root);
  d.SetFilter("PNG(*.PNG) 推荐选用的格式|*.png|位图(*.BMP)|*.bmp");
  d.SetOptions(ofOverwritePrompt | ofHideReadOnly | ofNoChangeDir | ofPathMustExist | ofNoReadOnlyReturn |
               ofEnableSizing);
  // "No" goes back to the dialog, which takes the next answer: the same file, now "Yes".
  driver_.AnswerFileDialog("report.txt");
  // Queued before Execute because the question comes up while Execute is still running. The first
  // report.txt meets this IDNO, the second one the IDYES.
  driver_.AnswerNextMessageBox(IDNO);
  driver_.AnswerFileDialog("report.txt");
  driver_.AnswerNextMessageBox(IDYES);
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), Path("report.txt"));
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  // The question names the full path, although the answer was only the bare file name.
  EXPECT_EQ(boxes[0].text, Path("report.txt") + " 已存在。\n要替换它吗？");
  EXPECT_EQ(boxes[0].caption, "保存图片");
  // The mask leaves just the button set, so an icon or default-button flag does not affect the
  // comparison.
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(boxes[1].result, IDYES);
  const auto recs = driver_.Dialogs();
  // One Execute makes one record, even though two answers were taken on the way.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].kind, "save");
  EXPECT_EQ(recs[0].title, "保存图片");
  EXPECT_EQ(recs[0].filter, "PNG(*.PNG) 推荐选用的格式|*.png|位图(*.BMP)|*.bmp");
  EXPECT_EQ(recs[0].folder, scratch_.root);
  EXPECT_TRUE(recs[0].confirmed);
  // A new name needs no question; the default extension is added.
  d.SetDefaultExt("png");
  driver_.AnswerFileDialog("chart", 1);
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), Path("chart.png"));
  // The box records add up over the test: still two means that chart.png was accepted without a
  // question.
  EXPECT_EQ(driver_.MessageBoxes().size(), 2u);
  // "No" with nothing more queued: the dialog is cancelled.
  driver_.AnswerFileDialog("report.txt");
  driver_.AnswerNextMessageBox(IDNO);
  EXPECT_FALSE(d.Execute());
}

TEST_F(DialogTest, OpenDialogChecksFilesAndFoldersAndHeadlessWithoutAnswerIsCancelled) {
  TOpenDialog d(nullptr);
  d.SetTitle("选择预警声音");
  d.SetFilter("声音波形文件(*.wav)|*.wav");
  d.SetInitialDir(scratch_.root);
  d.SetOptions(ofFileMustExist | ofNoChangeDir | ofHideReadOnly);
  EXPECT_FALSE(d.Execute()) << "headless and nothing queued";
  // A cancelled dialog is recorded too, with confirmed false.
  ASSERT_EQ(driver_.Dialogs().size(), 1u);
  EXPECT_FALSE(driver_.Dialogs()[0].confirmed);
  // A missing file is refused with a message; a folder is gone into; then a file there.
  driver_.AnswerFileDialog("missing.wav");
  driver_.AnswerFileDialog("notes");
  // Looked up in notes, the folder the previous answer went into, and not in the initial folder.
  // The *.wav filter does not stop a .txt file that is named outright.
  driver_.AnswerFileDialog("a.txt");
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), Path("notes/a.txt"));
  const auto boxes = driver_.MessageBoxes();
  // The one box is for missing.wav; entering the folder says nothing.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("找不到文件"), std::string::npos);
  // Cancel answers cancel.
  driver_.CancelNextDialog();
  EXPECT_FALSE(d.Execute());
  // An answer left over here would mean that a dialog ended before using what was queued for it.
  EXPECT_EQ(forms::PendingDialogAnswers(), 0u);
}

TEST_F(DialogTest, GetSaveFileNameIsTheSameDialogAndChangesTheFolderUnlessAskedNot) {
  // The buffer works both ways: it goes in with the proposed name and comes back holding the full
  // path.
  char file[512] = "shot";
  // Pairs of label and pattern, each string ended by a null and the list by a further one. The
  // record checked below shows the same filter with bars between the parts.
  const char filter[] = "位图(*.BMP)\0*.bmp\0\0";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof(file);
  // The slash at the end checks that the path is joined without doubling it. The string must also
  // outlive both structures, which keep a bare pointer to it.
  const std::string initial = scratch_.root + "/";
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrTitle = "保存图片";
  ofn.lpstrDefExt = "bmp";
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_ENABLESIZING;
  // The folder does not exist, so OFN_PATHMUSTEXIST refuses the name with a message and the dialog
  // goes on to the next answer.
  driver_.AnswerFileDialog("nofolder\\x.bmp");
  // The buffer still reads "shot" at this point; lpstrDefExt turns it into shot.bmp.
  driver_.AnswerFileDialog(file);
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(file), Path("shot.bmp"));
  // nFileOffset and nFileExtension are positions within the returned buffer: the first character
  // of the name, and the one after its dot.
  EXPECT_EQ(std::string(file + ofn.nFileOffset), "shot.bmp");
  EXPECT_EQ(std::string(file + ofn.nFileExtension), "bmp");
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_NE(driver_.MessageBoxes()[0].text.find("路径不存在"), std::string::npos);
  const auto rec = driver_.Dialogs().back();
  EXPECT_EQ(rec.kind, "save");
  EXPECT_EQ(rec.filter, "位图(*.BMP)|*.bmp");
  // The record holds the name proposed when the dialog opened, not the one chosen.
  EXPECT_EQ(rec.fileName, "shot");
  // A buffer too small for the path says so.
  char tiny[8] = "";
  // Eight bytes cannot hold even "shot.bmp", which takes nine with its terminator, let alone the
  // full path.
  ofn.lpstrFile = tiny;
  ofn.nMaxFile = sizeof(tiny);
  driver_.AnswerFileDialog("shot.bmp");
  EXPECT_FALSE(GetSaveFileName(&ofn));
  // Read straight after the failing call, because the error belongs to the latest common dialog
  // call.
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // Without OFN_NOCHANGEDIR the chosen file's folder becomes the current folder.
  char cwd[1024];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  char open[512] = "";
  OPENFILENAME o{};
  o.lStructSize = sizeof(o);
  o.lpstrFile = open;
  o.nMaxFile = sizeof(open);
  o.lpstrInitialDir = initial.c_str();
  o.Flags = OFN_FILEMUSTEXIST;
  driver_.AnswerFileDialog("notes/a.txt");
  ASSERT_TRUE(GetOpenFileName(&o));
  char now[1024];
  ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
  // getcwd returns a path with links resolved, so this comparison needs a scratch root that has
  // none in it.
  EXPECT_EQ(std::string(now), Path("notes"));
  // The current folder is shared by the whole process, and TearDown is about to delete the one
  // that is current now.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(DialogTest, FontColourAndPrintDialogsTakeTheirAnswers) {
  TFontDialog fd(nullptr);
  fd.Font()->SetName("Tahoma");
  driver_.AnswerFontDialog("黑体", 14, fsBold | fsItalic, clRed);
  ASSERT_TRUE(fd.Execute());
  EXPECT_EQ(fd.Font()->Name(), "黑体");
  EXPECT_EQ(fd.Font()->Size(), 14);
  EXPECT_EQ(fd.Font()->Style(), static_cast<TFontStyles>(fsBold | fsItalic));
  EXPECT_EQ(fd.Font()->Color(), clRed);
  EXPECT_FALSE(fd.Execute()) << "headless, nothing queued";

  TColorDialog cd(nullptr);
  driver_.AnswerColorDialog(RGB(0, 128, 255));
  ASSERT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color(), RGB(0, 128, 255));
  driver_.CancelNextDialog();
  EXPECT_FALSE(cd.Execute());
  // Cancelling leaves the colour from the confirmed run untouched.
  EXPECT_EQ(cd.Color(), RGB(0, 128, 255));

  TPrintDialog pd(nullptr);
  pd.SetTitle("结算单");
  platform::PrintTarget t;
  t.format = platform::PrintFormat::kPng;
  t.outputPath = Path("pages");
  driver_.AnswerPrintDialog(t);
  ASSERT_TRUE(pd.Execute());
  // Confirming does more than fill the dialog: it also sets the default target that later printing
  // uses.
  EXPECT_EQ(platform::DefaultPrintTarget().format, platform::PrintFormat::kPng);
  EXPECT_EQ(platform::DefaultPrintTarget().outputPath, Path("pages"));
  // For a print dialog the record's folder field holds the whole proposed file path. The name
  // contains the time, so the test compares its beginning and its ending and leaves out the
  // middle.
  const auto rec = driver_.Dialogs().back();
  EXPECT_EQ(rec.kind, "print");
  // The default output shown: a new file named after the title in norvon-print at home.
  EXPECT_EQ(rec.folder.rfind(scratch_.root + "/home/norvon-print/结算单-", 0), 0u) << rec.folder;
  // Still .pdf although the answer chose PNG: the record shows the proposal made before the answer
  // was applied.
  EXPECT_EQ(rec.folder.substr(rec.folder.size() - 4), ".pdf");
  std::vector<std::string> kinds;
  for (const auto &r : driver_.Dialogs()) kinds.push_back(r.kind);
  // The second font and colour entries are the cancelled runs.
  EXPECT_EQ(kinds, (std::vector<std::string>{"font", "font", "color", "color", "print"}));
}

// ---- The forms ----

TEST_F(DialogTest, TheFileDialogFormListsTheFolderAndTakesMouseAndKeys) {
  TOpenDialog d(nullptr);
  d.SetTitle("指标导入");
  d.SetFilter("文本文件(*.txt)|*.txt|声音(*.wav)|*.wav|全部文件|*");
  d.SetInitialDir(scratch_.root);
  d.SetOptions(ofFileMustExist | ofHideReadOnly | ofNoChangeDir | ofEnableSizing);
  std::vector<std::string> shown;
  // The callback runs inside Execute while the form is up. A failing ASSERT in it leaves the
  // callback, not the test, so the checks after Execute still run.
  driver_.ShowNextDialog([&](TCustomForm *dialog) {
    auto *list = driver_.Find<forms::dialogs::TDialogList>("FileDialog.FileList");
    ASSERT_NE(list, nullptr);
    // Copied now because entering notes replaces the list's items.
    for (const auto &item : list->Items()) shown.push_back(item.text);
    EXPECT_TRUE(driver_.FindText(dialog, "文本文件(*.txt)  ▼").has_value());
    driver_.SavePng(dialog, "dialog_open.png");
    // Into "notes" by a double click, then a click on its file and Enter.
    driver_.DoubleClick(list, POINT{40, list->ItemRect(1).top + 8});
    // Just a.txt: the list has no row for going back to the parent folder.
    ASSERT_EQ(list->Items().size(), 1u);
    // A single click puts the name in the edit without confirming; Enter does that.
    driver_.Click(list, POINT{40, list->ItemRect(0).top + 8});
    EXPECT_EQ(driver_.Find<TEdit>("FileDialog.FileNameEdit")->Text(), "a.txt");
    driver_.PressKey("Enter");
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), Path("notes/a.txt"));
  // Folders come first and then the files matching the filter, so alert.wav is absent.
  EXPECT_EQ(shown, (std::vector<std::string>{"home", "notes", "report.txt"}));
}

TEST_F(DialogTest, TheFileDialogFormChangesTheFilterThroughItsMenuAndTypedNames) {
  TSaveDialog d(nullptr);
  d.SetFilter("文本文件(*.txt)|*.txt|声音(*.wav)|*.wav");
  d.SetInitialDir(scratch_.root);
  d.SetOptions(ofOverwritePrompt | ofHideReadOnly | ofNoChangeDir);
  driver_.ShowNextDialog([&](TCustomForm *dialog) {
    // Queued before the click, since the click itself opens the menu that needs the answer.
    driver_.AnswerPopupMenu("声音(*.wav)");
    driver_.Click("FileDialog.FilterButton");
    auto *list = driver_.Find<forms::dialogs::TDialogList>("FileDialog.FileList");
    // home and notes stay whatever the filter is; report.txt has given way to alert.wav.
    ASSERT_EQ(list->Items().size(), 3u);
    EXPECT_EQ(list->Items()[2].text, "alert.wav");
    driver_.SavePng(dialog, "dialog_save.png");
    // The click gives the name edit the focus, without which the typed text would go elsewhere.
    driver_.Click("FileDialog.FileNameEdit");
    driver_.TypeText("新文件.wav");
    driver_.Click("FileDialog.OkButton");
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), Path("新文件.wav"));
  // Filters count from 1, so the second entry picked in the menu comes back as 2.
  EXPECT_EQ(d.FilterIndex(), 2);
}

TEST_F(DialogTest, FontColourAndPrintFormsShowAndAnswer) {
  TFontDialog fd(nullptr);
  fd.Font()->SetName("宋体");
  // A known start of 9 points and no bold, so that the values checked below can come only from the
  // clicks.
  fd.Font()->SetSize(9);
  driver_.ShowNextDialog([&](TCustomForm *dialog) {
    auto *faces = driver_.Find<forms::dialogs::TDialogList>("FontDialog.FaceList");
    // Rows are picked by position: face row 1 is 黑体, style row 2 is bold and size row 5 is 14, as
    // the checks below confirm. A change in the order of these lists breaks the test here.
    driver_.Click(faces, POINT{40, faces->ItemRect(1).top + 8});
    auto *styles = driver_.Find<forms::dialogs::TDialogList>("FontDialog.StyleList");
    driver_.Click(styles, POINT{20, styles->ItemRect(2).top + 8});
    auto *sizes = driver_.Find<forms::dialogs::TDialogList>("FontDialog.SizeList");
    driver_.Click(sizes, POINT{20, sizes->ItemRect(5).top + 8});
    // The sample must follow the lists at once, before OK is pressed.
    const auto sample = driver_.FindText(dialog, "示例 AaBbYyZz");
    ASSERT_TRUE(sample.has_value());
    EXPECT_EQ(sample->face, "黑体");
    EXPECT_GE(sample->weight, FW_BOLD);
    driver_.SavePng(dialog, "dialog_font.png");
    driver_.Click("FontDialog.OkButton");
  });
  ASSERT_TRUE(fd.Execute());
  EXPECT_EQ(fd.Font()->Name(), "黑体");
  EXPECT_EQ(fd.Font()->Size(), 14);
  EXPECT_EQ(fd.Font()->Style(), static_cast<TFontStyles>(fsBold));

  TColorDialog cd(nullptr);
  driver_.ShowNextDialog([&](TCustomForm *dialog) {
    // The click below uses y = 27 + 13 = 40: one row down, then 13 pixels into the cell.
    auto *grid = driver_.Find<TControl>("ColorDialog.Grid");
    // Row 1, column 0: pure red.
    driver_.Click(grid, POINT{13, 27 + 13});
    driver_.SavePng(dialog, "dialog_color.png");
    // The preview shows the picked colour before the dialog is confirmed.
    EXPECT_EQ(driver_.PixelAt(driver_.Find<TControl>("ColorDialog.Preview"), POINT{30, 12}), RGB(255, 0, 0));
    driver_.PressKey("Enter");
  });
  ASSERT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color(), RGB(255, 0, 0));

  TPrintDialog pd(nullptr);
  pd.SetTitle("账户结算单");
  std::string shown;
  driver_.ShowNextDialog([&](TCustomForm *dialog) {
    driver_.Click("PrintDialog.Png");
    // Read after the format click and before OK, while the edit still exists. The edit's text is
    // GBK and the target's path UTF-8, hence the conversion when the two are compared.
    shown = driver_.Find<TEdit>("PrintDialog.FileEdit")->Text();
    driver_.SavePng(dialog, "dialog_print.png");
    driver_.Click("PrintDialog.OkButton");
  });
  ASSERT_TRUE(pd.Execute());
  EXPECT_EQ(shown.rfind(scratch_.root + "/home/norvon-print/账户结算单-", 0), 0u) << shown;
  EXPECT_EQ(pd.Target().format, platform::PrintFormat::kPng);
  // The default shown is the file of the next document.
  EXPECT_EQ(pd.Target().outputPath, platform::GbkToUtf8(shown));
  // Marks the path as the dialog's own suggestion; a name typed by the user, as in the next run,
  // clears it.
  EXPECT_TRUE(pd.Target().proposed);
  // A name of the user's own stays.
  driver_.ShowNextDialog([&](TCustomForm *) {
    auto *edit = driver_.Find<TEdit>("PrintDialog.FileEdit");
    edit->SetText(Path("mine.pdf"));
    // Choosing a format after the name was entered must not replace the name with a fresh
    // suggestion.
    driver_.Click("PrintDialog.Pdf");
    driver_.Click("PrintDialog.OkButton");
  });
  ASSERT_TRUE(pd.Execute());
  EXPECT_EQ(pd.Target().outputPath, Path("mine.pdf"));
  EXPECT_FALSE(pd.Target().proposed);
  EXPECT_EQ(pd.Target().format, platform::PrintFormat::kPdf);
}

// 份数 empty, 0 or beyond the range is refused with a message: the dialog stays, the field
// has the focus with its text selected, so the count typed next replaces it.
TEST_F(DialogTest, APrintCountThatIsEmptyOrZeroIsRefusedAndKeepsTheField) {
  TPrintDialog pd(nullptr);
  pd.SetTitle("报价");
  // "00" is zero written with two digits, and 10000 is the first count above the limit of 9999.
  for (const char *bad : {"", "0", "00", "10000"}) {
    SCOPED_TRACE(std::string("typed \"") + bad + "\"");
    // Cleared on each turn, so the single box expected below belongs to this bad value.
    platform::MessageBoxScript::Clear();
    bool stayed = false, focused = false;
    // Starting at -1 makes the checks fail if the inner callback never runs, as 0 is an expected
    // result.
    int selStart = -1, selLength = -1;
    std::string text;
    driver_.ShowNextDialog([&](TCustomForm *dialog) {
      auto *copies = driver_.Find<TEdit>("PrintDialog.CopiesEdit");
      driver_.Click(copies);
      driver_.PressKey("End");
      // Enough for a starting count of up to three digits.
      for (int i = 0; i < 3; ++i) driver_.PressKey("Backspace");
      driver_.TypeText(bad);
      // The refusal runs the dialog's loop again: what it shows then is read there.
      driver_.AnswerNextModal([&, dialog, copies] {
        // dialog and copies are captured by value because they are locals of the outer callback,
        // which may have returned by now. The other names are the test's own variables, alive
        // until Execute returns.
        stayed = dialog->Visible() && dialog->ModalResult() == mrNone;
        focused = driver_.FocusedControl() == copies;
        selStart = copies->SelStart();
        selLength = copies->SelLength();
        text = copies->Text();
        // Typed over the selection: after "10000" the field must read 2, not 100002.
        driver_.TypeText("2");
        driver_.PressKey("Enter");
      });
      // This Enter sets off the refusal, so the inner callback has to be queued before it.
      driver_.PressKey("Enter");
    });
    ASSERT_TRUE(pd.Execute());
    EXPECT_TRUE(stayed) << "the dialog closed";
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "份数应为 1 到 9999 之间的整数。");
    EXPECT_EQ(boxes[0].caption, "错误");
    EXPECT_TRUE(focused) << "the focus left 份数";
    EXPECT_EQ(text, bad);
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selLength, static_cast<int>(text.size()));
    EXPECT_EQ(pd.Target().copies, 2) << "the count typed after the refusal";
  }
  // A good count goes through without a word.
  platform::MessageBoxScript::Clear();
  driver_.ShowNextDialog([&](TCustomForm *) {
    driver_.Click(driver_.Find<TEdit>("PrintDialog.CopiesEdit"));
    driver_.PressKey("End");
    for (int i = 0; i < 3; ++i) driver_.PressKey("Backspace");
    // The highest count allowed, showing that the limit itself is accepted.
    driver_.TypeText("9999");
    driver_.PressKey("Enter");
  });
  ASSERT_TRUE(pd.Execute());
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  EXPECT_EQ(pd.Target().copies, 9999);
}

// The document is written into the default file the dialog showed, though the clock has
// moved on since (the name carries the time) and the document has another title; the next
// document printed without the dialog gets a new file and leaves that one as it was.
TEST_F(DialogTest, TheDocumentGoesToTheDefaultFileShownAndTheNextToANewOne) {
  TPrintDialog pd(nullptr);
  pd.SetTitle("报价");
  std::string shown;
  driver_.ShowNextDialog([&](TCustomForm *) {
    shown = platform::GbkToUtf8(driver_.Find<TEdit>("PrintDialog.FileEdit")->Text());
    // Moves the clock while the dialog is open: a name built again on OK would carry a later time
    // than the one shown.
    driver_.Advance(3000);
    driver_.Click("PrintDialog.OkButton");
  });
  ASSERT_TRUE(pd.Execute());
  driver_.Advance(2000);
  platform::ClearPrintedDocuments();
  TPrinter *printer = Printer();
  auto print = [&](const char *title, const char *text) {
    // Set before BeginDoc, because a document without a waiting suggestion gets its file named
    // after this title.
    printer->SetTitle(title);
    ASSERT_TRUE(printer->BeginDoc());
    printer->Canvas()->TextOut(100, 100, text);
    ASSERT_TRUE(printer->EndDoc());
  };
  print("行情", "第一份");
  auto documents = platform::PrintedDocuments();
  ASSERT_EQ(documents.size(), 1u);
  ASSERT_EQ(documents[0].files.size(), 1u);
  EXPECT_EQ(documents[0].files[0], shown);
  std::ifstream in(shown, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // If the file could not be opened, bytes is empty and this comparison fails rather than passing
  // unnoticed.
  EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);

  print("行情", "第二份");
  documents = platform::PrintedDocuments();
  ASSERT_EQ(documents.size(), 2u);
  ASSERT_EQ(documents[1].files.size(), 1u);
  // The suggested file serves one document; using it again would overwrite the first printout.
  EXPECT_NE(documents[1].files[0], shown);
  EXPECT_EQ(documents[1].files[0].rfind(scratch_.root + platform::GbkToUtf8("/home/norvon-print/行情-"), 0), 0u) << documents[1].files[0];
  std::ifstream again(shown, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);
}

}  // namespace

namespace {

// A file named in a folder that does not exist yet: the folder is made when the dialog is
// confirmed, and the document lands there. One that cannot be made is said, and the dialog
// answers cancel.
TEST_F(DialogTest, PrintingIntoAMissingFolderMakesItOrSaysWhyNot) {
  TPrintDialog pd(nullptr);
  pd.SetTitle("报价");
  const std::string target = Path("out/2026/board.pdf");
  driver_.ShowNextDialog([&](TCustomForm *) {
    driver_.Find<TEdit>("PrintDialog.FileEdit")->SetText(target);
    driver_.Click("PrintDialog.OkButton");
  });
  platform::MessageBoxScript::Clear();
  ASSERT_TRUE(pd.Execute());
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  struct stat st;
  ASSERT_EQ(stat(Path("out/2026").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits and leaves the permissions: access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The printer is given no path; BeginDoc takes the target the dialog has just confirmed.
  TPrinter *printer = Printer();
  ASSERT_TRUE(printer->BeginDoc());
  printer->Canvas()->TextOut(100, 100, "最新");
  ASSERT_TRUE(printer->EndDoc());
  EXPECT_EQ(stat(target.c_str(), &st), 0);

  // Under a file of that name no folder can be made.
  const std::string blocked = Path("report.txt/out/board.pdf");
  // report.txt is an ordinary file written by SetUp, so neither out nor anything else can be made
  // beneath it.
  driver_.ShowNextDialog([&](TCustomForm *) {
    driver_.Find<TEdit>("PrintDialog.FileEdit")->SetText(blocked);
    driver_.Click("PrintDialog.OkButton");
  });
  EXPECT_FALSE(pd.Execute());
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  // The message names report.txt, the part of the path that is in the way, and not the folder that
  // was asked for.
  EXPECT_EQ(boxes[0].text, "无法创建输出文件夹 " + Path("report.txt") + "（已有同名文件），无法打印。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_EQ(boxes[0].type & (MB_ICONMASK | MB_TOPMOST), static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
}

// The program names where documents go by default: there, made when missing, private.
TEST_F(DialogTest, TheDefaultPrintFolderIsTheOneTheProgramNames) {
  platform::SetDefaultPrintFolder(Path("user/PRINT"));
  TPrintDialog pd(nullptr);
  pd.SetTitle("报价");
  std::string shown;
  driver_.ShowNextDialog([&](TCustomForm *) {
    shown = driver_.Find<TEdit>("PrintDialog.FileEdit")->Text();
    driver_.Click("PrintDialog.OkButton");
  });
  ASSERT_TRUE(pd.Execute());
  // TearDown does not reset this folder, so it is dropped here, before the checks, to keep it from
  // later tests.
  platform::SetDefaultPrintFolder("");
  EXPECT_EQ(shown.rfind(Path("user/PRINT/报价-"), 0), 0u) << shown;
  struct stat st;
  // Neither user nor PRINT existed before, so confirming the dialog had to make both levels.
  ASSERT_EQ(stat(Path("user/PRINT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
