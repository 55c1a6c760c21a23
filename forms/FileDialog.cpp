// The file dialog of TOpenDialog, TSaveDialog, GetOpenFileName and GetSaveFileName: what a
// typed name means (a folder to go into, patterns to list, or the file, with its checks),
// the form (folder, file list, name box, file types, read-only box) and the entry points.
#include <algorithm>
#include <cstring>

#include "forms/CommDlg.h"
#include "forms/DialogsInternal.h"
#include "forms/FormsInternal.h"
#include "forms/TApplication.h"
#include "forms/TButton.h"
#include "forms/TEdit.h"
#include "forms/TLabel.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace forms::dialogs {

// Walks the parts two at a time, so "Wave|*.wav|All" yields one pair and the lone "All" is left
// out. An entry whose pattern is empty is skipped too, and the 1-based filter index counts the
// pairs that remain.
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string &filter) {
  const std::vector<std::string> parts = SplitAt(filter, '|');
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i + 1].empty()) out.emplace_back(parts[i], parts[i + 1]);
  return out;
}

namespace {

// `folder` is written only when the path exists, so callers must test the return value before
// reading it.
bool Exists(const std::string &native, bool *folder = nullptr) {
  const DWORD a = GetFileAttributes(native.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  if (folder) *folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

// An empty folder part becomes "/", so the up button and the parent check in Attempt get a usable
// path.
std::string FolderOf(const std::string &native) {
  std::string folder, name;
  platform::SplitNativePath(native, &folder, &name);
  return folder.empty() ? std::string("/") : folder;
}

std::string NameOf(const std::string &native) {
  std::string folder, name;
  platform::SplitNativePath(native, &folder, &name);
  return name;
}

// The native folder a dialog starts in: the initial folder, else the folder of the name
// given, else the current folder.
std::string StartFolder(const FileRequest &r) {
  bool folder = false;
  if (!r.initialDir.empty()) {
    const std::string n = platform::ResolvePath(r.initialDir);
    // An initial folder that cannot be resolved, does not exist or is a file is passed over, and
    // the next source is tried.
    if (!n.empty() && Exists(n, &folder) && folder) return n;
  }
  const size_t sep = platform::LastPathSeparator(r.fileName);
  if (sep != std::string::npos) {
    // The separator is kept in the substring: "/a.txt" gives "/" and not an empty string.
    const std::string n = platform::ResolvePath(r.fileName.substr(0, sep + 1));
    if (!n.empty() && Exists(n, &folder) && folder) return n;
  }
  return platform::ResolvePath(".");
}

// Decides whether a typed name stands alone or is joined to the folder shown. A leading slash or
// backslash counts, and so does a colon in second place, as in "C:\x".
bool IsAbsolute(const std::string &t) {
  return !t.empty() && (t[0] == '/' || t[0] == '\\' || (t.size() >= 2 && t[1] == ':'));
}

// Replaces the first "%s" by plain text substitution. The path is never read as a format string,
// so a "%" in a file name does no harm.
std::string Format(const char *pattern, const std::string &path) {
  std::string text = pattern;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// What the dialog is showing.
struct Place {
  std::string folder;  // native
  int filterIndex = 1;
};

// What became of a typed name: accepted with the result filled in, refused with the dialog staying
// up, a move to another folder, or wildcards to list by.
enum class Outcome { kAccepted, kRefused, kNavigated, kPatterns };

// One source for the form's caption, the record's title and the captions of the message boxes, so
// they agree.
std::string DialogCaption(const FileRequest &r) { return !r.title.empty() ? r.title : r.save ? "另存为" : "打开"; }

// A name typed into the name box and confirmed.
Outcome Attempt(const FileRequest &r, Place *place, std::string typed, HWND owner, std::string *patterns,
                FileResult *out) {
  // Trimming comes before the quote test, so blanks around a quoted name do not hide its quotes.
  // The length test keeps a lone quote from being taken as a pair.
  typed = platform::GbkTrimmed(typed);
  if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
  if (typed.empty()) return Outcome::kRefused;
  // Wildcards are caught before the text is resolved as a path. `patterns` may be null, as it is
  // for queued paths, which have no list to filter.
  if (typed.find_first_of("*?") != std::string::npos) {
    if (patterns) *patterns = typed;
    return Outcome::kPatterns;
  }
  // A relative name is joined to the folder the dialog shows, which need not be the process's
  // current folder.
  std::string path = platform::ResolvePath(IsAbsolute(typed) ? typed : place->folder + "/" + typed);
  if (path.empty()) return Outcome::kRefused;
  bool folder = false;
  // A folder is entered before any file check runs. The change to `place` outlasts this call, so
  // the next name typed or queued is relative to the new folder.
  if (Exists(path, &folder) && folder) {
    place->folder = path;
    return Outcome::kNavigated;
  }
  const std::string name = NameOf(path);
  // The dot is looked for in the name alone, so dots in folder names do not count. With the
  // extension "txt", "take" becomes "take.txt" while "take.1" stays. This precedes the checks
  // below so that they test the final path.
  if (!r.defaultExt.empty() && name.find('.') == std::string::npos) path += "." + r.defaultExt;
  const std::string caption = DialogCaption(r);
  bool parentFolder = false;
  // Tests the parent, not the file: it must exist and be a folder. Exists runs first because it
  // sets `parentFolder` only on success.
  if ((r.options & OFN_PATHMUSTEXIST) && !(Exists(FolderOf(path), &parentFolder) && parentFolder)) {
    MessageBox(owner, Format("%s\n路径不存在。\n请检查路径是否正确。", path).c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    return Outcome::kRefused;
  }
  const bool exists = Exists(path);
  if ((r.options & OFN_FILEMUSTEXIST) && !exists) {
    MessageBox(owner, Format("%s\n找不到文件。\n请检查文件名是否正确，然后再试一次。", path).c_str(), caption.c_str(),
               MB_OK | MB_ICONWARNING);
    return Outcome::kRefused;
  }
  // `exists` must be tested first: for a missing file GetFileAttributes returns
  // INVALID_FILE_ATTRIBUTES, which has all bits set and would look read-only.
  if (exists && (r.options & OFN_NOREADONLYRETURN) && (GetFileAttributes(path.c_str()) & FILE_ATTRIBUTE_READONLY)) {
    MessageBox(owner, Format("%s\n此文件设置了只读属性。\n请使用其它文件名。", path).c_str(), caption.c_str(),
               MB_OK | MB_ICONWARNING);
    return Outcome::kRefused;
  }
  // Asked last, once no other check can refuse the name. "No" is the default button, and any
  // answer but Yes goes back to the dialog.
  if (exists && r.save && (r.options & OFN_OVERWRITEPROMPT)) {
    const int answer = MessageBox(owner, Format("%s 已存在。\n要替换它吗？", path).c_str(), caption.c_str(),
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDYES) return Outcome::kRefused;
  }
  // The result is written only on acceptance, so a refused attempt leaves the caller's result as
  // it was.
  out->path = path;
  out->filterIndex = place->filterIndex;
  return Outcome::kAccepted;
}

// The entries of a folder: its folders, then its files that match the patterns.
std::vector<TDialogList::Item> ListFolder(const std::string &folder, const std::string &patterns) {
  std::vector<std::string> folders, files;
  WIN32_FIND_DATA d{};
  // Folders get a pass of their own with "*", so that a filter such as "*.wav" does not hide the
  // folders needed to move around.
  HANDLE h = FindFirstFile((folder + "/*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string n = d.cFileName;
      // The test for a leading dot leaves out "." and ".." and also hidden entries; the file pass
      // below does the same.
      if (n == "." || n == ".." || n.empty() || n[0] == '.') continue;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(n);
    } while (FindNextFile(h, &d));
    FindClose(h);
  }
  size_t start = 0;
  const std::string pats = patterns.empty() ? std::string("*") : patterns;
  // Splits at ";". For "*.wav;*.mp3" the first round takes 0 to 5 and sets start to 6, the second
  // ends at 11 and sets start to 12, past the size, which ends the loop. Empty pieces are skipped.
  while (start <= pats.size()) {
    size_t end = pats.find(';', start);
    if (end == std::string::npos) end = pats.size();
    const std::string p = platform::GbkTrimmed(pats.substr(start, end - start));
    start = end + 1;
    if (p.empty()) continue;
    h = FindFirstFile((folder + "/" + p).c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      const std::string n = d.cFileName;
      // A file that matches several patterns, as with "*.wav;*.*", is listed once.
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !n.empty() && n[0] != '.' &&
          std::find(files.begin(), files.end(), n) == files.end())
        files.push_back(n);
    } while (FindNextFile(h, &d));
    FindClose(h);
  }
  // Folders and files are sorted separately, ignoring case, and then joined with the folders in
  // front.
  auto byName = [](const std::string &a, const std::string &b) { return platform::GbkCompareNoCase(a, b) < 0; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  std::vector<TDialogList::Item> items;
  for (const std::string &f : folders) items.push_back({f, true});
  for (const std::string &f : files) items.push_back({f, false});
  return items;
}

// The dialog as a form. The list, the up button, the file type button and the name box change
// `place_` or `patterns_`, and Refill then redraws from these two. A file is accepted only through
// Confirm, which runs the same Attempt as a queued path. The form works on its own copy of the
// place, so moving around in it leaves the caller's unchanged.
class TFileForm : public TForm {
 public:
  TFileForm(const FileRequest &r, Place place) : TForm(Application), r_(r), place_(std::move(place)) {
    SetName("FileDialog");
    SetCaption(DialogCaption(r));
    SetBorderStyle((r.options & OFN_ENABLESIZING) ? bsSizeable : bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poScreenCenter);
    Font()->SetName("宋体");
    Font()->SetHeight(-12);
    SetClientWidth(520);
    SetClientHeight(350);
    FolderLabel = AddLabel("FolderLabel", r.save ? "保存在(&I):" : "查找范围(&I):");
    FolderEdit = Add<TEdit>("FolderEdit");
    // The folder box only displays; folders are changed by the list, the up button or the name
    // box.
    FolderEdit->SetReadOnly(true);
    FolderEdit->SetTabStop(false);
    UpButton = Add<TButton>("UpButton");
    UpButton->SetCaption("上一级");
    UpButton->OnClick = [this](TObject *) { GoTo(FolderOf(place_.folder)); };
    FileList = Add<dialogs::TDialogList>("FileList");
    FileList->OnChange = [this](TObject *) { ListChanged(); };
    FileList->OnConfirm = [this](TObject *) { ListConfirmed(); };
    NameLabel = AddLabel("NameLabel", "文件名(&N):");
    FileNameEdit = Add<TEdit>("FileNameEdit");
    // Only the name part is shown, since StartFolder has already dealt with a folder in the given
    // name.
    const size_t sep = platform::LastPathSeparator(r.fileName);
    FileNameEdit->SetText(sep == std::string::npos ? r.fileName : r.fileName.substr(sep + 1));
    OkButton = Add<TButton>("OkButton");
    OkButton->SetCaption(r.save ? "保存(&S)" : "打开(&O)");
    OkButton->SetDefault(true);
    OkButton->OnClick = [this](TObject *) { Confirm(); };
    TypeLabel = AddLabel("TypeLabel", "文件类型(&T):");
    FilterButton = Add<TButton>("FilterButton");
    FilterButton->OnClick = [this](TObject *) { ChooseFilter(); };
    CancelButton = Add<TButton>("CancelButton");
    CancelButton->SetCaption("取消");
    CancelButton->SetCancel(true);
    // Cancel sets its modal result directly and does not pass through Confirm, so nothing is
    // checked.
    CancelButton->SetModalResult(mrCancel);
    ReadOnlyBox = Add<TCheckBox>("ReadOnlyBox");
    ReadOnlyBox->SetCaption("以只读方式打开(&R)");
    ReadOnlyBox->SetChecked((r.options & OFN_READONLY) != 0);
    // The box exists even when hidden, and Confirm still reads it: a hidden box hands back the
    // state it was given here.
    ReadOnlyBox->SetVisible(!r.save && !(r.options & OFN_HIDEREADONLY));
    // Hooked up only now because Arrange uses every control; a resize during the construction
    // above would meet pointers not yet set.
    OnResize = [this](TObject *) { Arrange(); };
    SetActiveControl(FileNameEdit);
    Arrange();
    Refill();
  }

  const FileResult &Result() const { return result_; }
  const Place &Where() const { return place_; }

  TLabel *FolderLabel, *NameLabel, *TypeLabel;
  TEdit *FolderEdit, *FileNameEdit;
  TButton *UpButton, *OkButton, *FilterButton, *CancelButton;
  dialogs::TDialogList *FileList;
  TCheckBox *ReadOnlyBox;

 private:
  template <class T>
  T *Add(const char *name) {
    auto *c = new T(this);
    c->SetParent(this);
    c->SetName(name);
    return c;
  }
  TLabel *AddLabel(const char *name, const char *caption) {
    auto *l = Add<TLabel>(name);
    l->SetCaption(caption);
    return l;
  }

  // Places the controls for the client size (the form may be resized).
  void Arrange() {
    // The layout stops shrinking at 360 by 260; a smaller client area cuts controls off instead of
    // giving them negative sizes. At a width of 520, `right` is 512 and `fieldW` 310, so fields
    // span 104 to 414 and buttons 422 to 512.
    const int w = std::max(360, ClientWidth()), h = std::max(260, ClientHeight());
    const int labelW = 96, right = w - 8, buttonW = 90, fieldW = right - buttonW - 8 - (8 + labelW);
    FolderLabel->SetBounds(8, 12, labelW, 14);
    FolderEdit->SetBounds(8 + labelW, 8, fieldW, 22);
    UpButton->SetBounds(right - buttonW, 7, buttonW, 24);
    // Everything below the list is placed upwards from `bottom`. At height 350 without the
    // read-only box it is 346: the list ends at 276 and the name row starts at 284. A visible box
    // moves both up by 22.
    const int bottom = h - (ReadOnlyBox->Visible() ? 26 : 4);
    FileList->SetBounds(8, 38, right - 8, bottom - 38 - 70);
    const int nameY = bottom - 62;
    NameLabel->SetBounds(8, nameY + 4, labelW, 14);
    FileNameEdit->SetBounds(8 + labelW, nameY, fieldW, 22);
    OkButton->SetBounds(right - buttonW, nameY - 1, buttonW, 25);
    TypeLabel->SetBounds(8, nameY + 34, labelW, 14);
    FilterButton->SetBounds(8 + labelW, nameY + 30, fieldW, 24);
    CancelButton->SetBounds(right - buttonW, nameY + 30, buttonW, 25);
    ReadOnlyBox->SetBounds(8 + labelW, nameY + 60, fieldW, 18);
  }

  // Typed patterns win over the chosen filter entry. With no filters, or an index outside them,
  // all files are listed.
  std::string Patterns() const {
    if (!patterns_.empty()) return patterns_;
    const int i = place_.filterIndex - 1;
    return i >= 0 && i < static_cast<int>(r_.filters.size()) ? r_.filters[static_cast<size_t>(i)].second : "*";
  }

  // Must follow any change of `place_` or `patterns_`. The button's text is picked by the same
  // precedence as Patterns, so it names what the list really shows.
  void Refill() {
    FolderEdit->SetText(place_.folder);
    const int i = place_.filterIndex - 1;
    const std::string desc = !patterns_.empty() ? patterns_
                             : i >= 0 && i < static_cast<int>(r_.filters.size()) ? r_.filters[static_cast<size_t>(i)].first
                                                                                 : std::string("*");
    FilterButton->SetCaption(desc + "  ▼");
    FileList->SetItems(ListFolder(place_.folder, Patterns()));
  }

  // Keeps the name box and any typed patterns, so a name entered for saving survives a change of
  // folder.
  void GoTo(const std::string &folder) {
    place_.folder = folder;
    Refill();
  }

  void ListChanged() {
    const int i = FileList->ItemIndex();
    if (i < 0) return;
    const auto &item = FileList->Items()[static_cast<size_t>(i)];
    // Selecting a folder leaves the name box alone, so a name already typed is not lost.
    if (!item.folder) FileNameEdit->SetText(item.text);
  }

  void ListConfirmed() {
    const int i = FileList->ItemIndex();
    if (i < 0) return;
    const auto &item = FileList->Items()[static_cast<size_t>(i)];
    if (item.folder) {
      // Refill replaces the list's items, so `item` must not be used after this call.
      GoTo(place_.folder + "/" + item.text);
      return;
    }
    // A confirmed file goes through the name box and Confirm, and so meets the same checks as a
    // typed name.
    FileNameEdit->SetText(item.text);
    Confirm();
  }

  void Confirm() {
    std::string typed = FileNameEdit->Text();
    if (platform::GbkTrimmed(typed).empty()) {
      // With an empty name box, OK enters the selected folder; with a file or nothing selected it
      // does nothing. ListConfirmed does not call back here for a folder, so there is no
      // recursion.
      const int i = FileList->ItemIndex();
      if (i >= 0 && FileList->Items()[static_cast<size_t>(i)].folder) ListConfirmed();
      return;
    }
    std::string patterns;
    // Attempt may move `place_` itself. The form's handle makes its message boxes belong to this
    // form.
    switch (Attempt(r_, &place_, typed, Handle(), &patterns, &result_)) {
      case Outcome::kAccepted:
        result_.readOnly = ReadOnlyBox->Checked();
        SetModalResult(mrOk);
        return;
      case Outcome::kNavigated:
        // The text named the folder just entered; left there, the next OK would look for it inside
        // that folder.
        FileNameEdit->SetText(std::string());
        Refill();
        return;
      case Outcome::kPatterns:
        // Stays in force across folders until a file type is chosen from the menu.
        patterns_ = patterns;
        Refill();
        return;
      case Outcome::kRefused:
        // The form stays open with the text unchanged, ready to be corrected.
        return;
    }
  }

  void ChooseFilter() {
    if (r_.filters.empty()) return;
    HMENU menu = CreatePopupMenu();
    // Command ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen. An id is
    // thus also the 1-based filter index.
    for (size_t i = 0; i < r_.filters.size(); ++i)
      AppendMenu(menu, MF_STRING | (static_cast<int>(i) + 1 == place_.filterIndex ? MF_CHECKED : 0u), i + 1,
                 r_.filters[i].first.c_str());
    RECT b;
    GetWindowRect(FilterButton->Handle(), &b);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, b.left, b.bottom, 0, Handle(), nullptr));
    DestroyMenu(menu);
    if (chosen == 0) return;
    place_.filterIndex = static_cast<int>(chosen);
    // Picking a type, even the one already checked, ends the typed patterns.
    patterns_.clear();
    Refill();
  }

  // A reference, not a copy: the request must outlive the form, as it does in RunFileDialog.
  const FileRequest &r_;
  Place place_;
  std::string patterns_;  // typed patterns in force instead of the filter's
  FileResult result_;
};

// One value per thread, so a dialog on one thread does not overwrite the error another is about to
// read.
DWORD &LastError() {
  thread_local DWORD e = 0;
  return e;
}

}  // namespace

// Runs until a name is accepted or the dialog is given up. `result` is written only when this
// returns true.
bool RunFileDialog(const FileRequest &r, FileResult *result) {
  Place place;
  place.folder = StartFolder(r);
  // Without filters the clamp is bypassed, since its upper bound of 0 would lie below the lower
  // one, which std::clamp does not allow.
  place.filterIndex = r.filters.empty() ? 1 : std::clamp(r.filterIndex, 1, static_cast<int>(r.filters.size()));
  DialogRecord rec;
  rec.kind = r.save ? "save" : "open";
  rec.title = DialogCaption(r);
  rec.filter = r.filterText;
  rec.filterIndex = place.filterIndex;
  rec.folder = place.folder;
  rec.fileName = r.fileName;
  rec.options = r.options;
  // Recorded before anyone answers, so cancelled dialogs appear too, with `confirmed` false.
  const size_t id = AddRecord(rec);
  bool ok = false;
  for (;;) {
    DialogAnswer a;
    if (!TakeAnswer(&a)) {
      // Also reached after a refused path when the queue has run out: headless, the dialog then
      // counts as cancelled; on a screen the form opens for the user.
      if (!UserAnswers()) break;
      a.kind = DialogAnswer::Kind::kForm;
    }
    if (a.kind == DialogAnswer::Kind::kPath) {
      if (a.filterIndex > 0) place.filterIndex = a.filterIndex;
      // Anything but acceptance takes the next answer. A queued folder path moves `place`, so
      // queuing "sub" and then "a.txt" picks a.txt inside sub.
      if (Attempt(r, &place, a.path, r.owner, nullptr, result) == Outcome::kAccepted) {
        ok = true;
        break;
      }
      continue;  // refused: the dialog is still up and takes the next answer
    }
    // Cancel ends the dialog here, and so does an answer meant for another kind of dialog, such as
    // a font.
    if (a.kind != DialogAnswer::Kind::kForm) break;
    auto *form = new TFileForm(r, place);
    form->AfterConstruction();
    // Code run inside the modal loop may destroy the form. The guard detects this, and the form is
    // then neither read nor deleted again.
    TAliveGuard alive(form);
    ok = ShowDialogForm(form, &a);
    if (!alive.Alive()) return false;
    if (ok) *result = form->Result();
    delete form;
    break;
  }
  if (!ok) return false;
  Confirm(id);
  // Done only after a confirmed choice. Relative paths used by the program afterwards resolve
  // against the chosen file's folder unless OFN_NOCHANGEDIR is set.
  if (!(r.options & OFN_NOCHANGEDIR)) SetCurrentDirectory(FolderOf(result->path).c_str());
  return true;
}

}  // namespace forms::dialogs

// ---- TOpenDialog ----

bool TOpenDialog::Execute() {
  forms::dialogs::FileRequest r;
  r.save = Saving();
  r.owner = GetActiveWindow();
  r.title = title_;
  r.filters = forms::dialogs::ParseFilter(filter_);
  r.filterText = filter_;
  r.filterIndex = filterIndex_;
  r.initialDir = initialDir_;
  r.fileName = fileName_;
  r.defaultExt = defaultExt_;
  // The other options pass through as they are, since they have the values of the OFN_ flags.
  r.options = options_ & ~static_cast<uint32_t>(ofReadOnly);
  if (options_ & ofReadOnly) r.options |= OFN_READONLY;
  // The request is already filled in, so properties changed by an OnShow handler do not affect
  // this run.
  Fire(OnShow, this);
  forms::dialogs::FileResult result;
  const bool ok = forms::dialogs::RunFileDialog(r, &result);
  // Fires for a cancelled dialog too, and before the properties are updated: a handler still sees
  // the previous FileName.
  Fire(OnClose, this);
  // Cancelling leaves the file name, filter index and options as they were.
  if (!ok) return false;
  fileName_ = result.path;
  filterIndex_ = result.filterIndex;
  options_ = result.readOnly ? (options_ | ofReadOnly) : (options_ & ~static_cast<uint32_t>(ofReadOnly));
  return true;
}

// ---- GetOpenFileName, GetSaveFileName ----

namespace {

BOOL RunOfn(OPENFILENAME *ofn, bool save) {
  using forms::dialogs::LastError;
  // Cleared first, so that FALSE with an error of 0 means the dialog was given up and not that the
  // call failed.
  LastError() = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME)) {
    LastError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  forms::dialogs::FileRequest r;
  r.save = save;
  r.owner = ofn->hwndOwner;
  r.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
  // The double-NUL list into pairs, and the same as "a|b|..." for the record.
  if (const char *p = ofn->lpstrFilter) {
    // For "Wave\0*.wav\0\0" the first round takes both texts and leaves p on the final NUL, which
    // ends the loop. If a description has no pattern, p is already on that NUL and must not step
    // past it; the pair is kept and ListFolder lists all files for it.
    while (*p) {
      const std::string desc = p;
      p += desc.size() + 1;
      const std::string pats = p;
      p += pats.size() + (*p ? 1 : 0);
      r.filters.emplace_back(desc, pats);
      r.filterText += (r.filterText.empty() ? "" : "|") + desc + "|" + pats;
      if (pats.empty()) break;
    }
  }
  r.filterIndex = ofn->nFilterIndex ? static_cast<int>(ofn->nFilterIndex) : 1;
  r.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  // The length is bounded by nMaxFile, so a buffer without a terminating NUL is not read past its
  // end.
  if (ofn->lpstrFile && ofn->nMaxFile) r.fileName.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  r.defaultExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  r.options = ofn->Flags;
  forms::dialogs::FileResult result;
  if (!forms::dialogs::RunFileDialog(r, &result)) return FALSE;
  // The NUL counts: a path of 20 bytes needs nMaxFile to be at least 21. By now the choice is
  // recorded as confirmed and the current folder may have changed, although the call returns
  // FALSE.
  if (!ofn->lpstrFile || result.path.size() + 1 > ofn->nMaxFile) {
    // The buffer's first two bytes tell the size needed.
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      const WORD need = static_cast<WORD>(std::min<size_t>(result.path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof(need));
    }
    LastError() = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, result.path.c_str(), result.path.size() + 1);
  const size_t sep = result.path.rfind('/');
  const size_t dot = result.path.rfind('.');
  ofn->nFileOffset = static_cast<WORD>(sep == std::string::npos ? 0 : sep + 1);
  // For "/home/a.wav" the separator is at 5 and the dot at 7, giving offsets 6 and 8. A dot before
  // the last separator belongs to a folder, so "/a.b/c" gives 0.
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && (sep == std::string::npos || dot > sep) ? dot + 1 : 0);
  ofn->nFilterIndex = static_cast<DWORD>(result.filterIndex);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    platform::CopyGbkField(ofn->lpstrFileTitle, ofn->nMaxFileTitle, result.path.substr(ofn->nFileOffset));
  // The flag is written both ways, so the caller can read the final state whatever was passed in.
  if (result.readOnly)
    ofn->Flags |= OFN_READONLY;
  else
    ofn->Flags &= ~OFN_READONLY;
  return TRUE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME *ofn) { return RunOfn(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME *ofn) { return RunOfn(ofn, true); }
DWORD CommDlgExtendedError() { return forms::dialogs::LastError(); }
