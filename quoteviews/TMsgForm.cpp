/*
 * Shows the headlines of one news type as a list and, in the same view, the article of the opened
 * line. A type tab sets currentType and resets the branch tabs, a branch tab sets currentBranch,
 * and a search sets `searching`; each path ends in FillNewsList, which reads NewsIndex into
 * buffer_ and makes the lines. `lines` and the rows of NewsList must stay parallel, because a
 * row's index is what leads to its news number. Opening a line shows the article's file, or asks
 * the server for it and leaves the pane empty until ShowNewsText loads the arrived text.
 */
#include "quoteviews/TMsgForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewFactory.h"
#include "forms/Dialogs.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "quoteviews/NewsTypes.h"
#include "quoteviews/TSelNewsTypes.h"
#include "quoteviews/TextPane.h"

namespace {

constexpr int kTabHeight = 24;
constexpr int kSearchWidth = 150;
constexpr int kButtonWidth = 48;

// Success in reading the attributes is enough, so a directory of that name counts too.
bool FileThere(const char *path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// One value shared by all news views; the constructor hands its address to the base class.
DWORD TMsgForm::lastTextPress = 0;

void RegisterNewsView() { RegisterViewClass<TMsgForm>(VIEW_NEWS); }

TMsgForm::TMsgForm(TMultiViewMain *owner, TreeNode *place, ViewHistory *givenHistory, MVCDATA_12 *data,
                   const VIEW_ATTR_12 *given)
    : TListTextView(owner, place, givenHistory, data, &lastTextPress) {
  SetName("MsgForm");
  TakeAttributes(VIEW_NEWS, given);
  DropContextMenu();
  // Sized once for the whole life of the view, since FillNewsList passes this full entry count
  // along with the pointer; FormClose gives the memory back.
  buffer_.resize(kNewsBufferEntries);

  SearchPageTab = new TNRPageTab(this);
  SearchPageTab->SetName("SearchPageTab");
  SearchPageTab->SetParent(this);
  SearchPageTab->OnTitleChange = Method(this, &TMsgForm::SearchPageTabChange);
  BranchPageTab = new TNRPageTab(this);
  BranchPageTab->SetName("BranchPageTab");
  BranchPageTab->SetParent(this);
  BranchPageTab->SetSlope(0);
  BranchPageTab->OnTitleChange = Method(this, &TMsgForm::BranchPageTabTitleChange);
  ComboBox1 = new TXPComboBox(this);
  ComboBox1->SetName("ComboBox1");
  ComboBox1->SetParent(this);
  ComboBox1->SetDropDownCount(5);
  ComboBox1->OnKeyDown = Method(this, &TMsgForm::ComboBox1KeyDown);
  ComboBox1->OnEnter = Method(this, &TMsgForm::ComboBox1Enter);
  ComboBox1->OnExit = Method(this, &TMsgForm::ComboBox1Exit);
  ComboBox1->OnClick = Method(this, &TMsgForm::ComboBox1Click);
  XPButton1 = new TXPButton(this);
  XPButton1->SetName("XPButton1");
  XPButton1->SetParent(this);
  XPButton1->SetCaption("查找");
  XPButton1->OnClick = Method(this, &TMsgForm::XPButton1Click);

  NewsList = MakeListAndText("NewsList");
  NewsList->OnDblClick = Method(this, &TMsgForm::NewsListDblClick);
  NewsList->OnKeyDown = Method(this, &TMsgForm::NewsListKeyDown);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  NMSGS1 = AddMenuItem(PopupMenu1, "NMSGS1", "联动(&S)", Method(this, &TMsgForm::NMSGSClick));
  NMSGS1->Visible = false;
  PopupMenu1->OnPopup = Method(this, &TMsgForm::PopupMenu1Popup);
  AddMenuItem(PopupMenu1, "B1", "后退        ESC", Method(this, &TMsgForm::B1Click));
  AddMenuItem(PopupMenu1, "P1", "打印(&P)", [this](TObject *) { Print(); });
  PopupMenu2 = new TPopupMenu(this);
  PopupMenu2->SetName("PopupMenu2");
  AddMenuItem(PopupMenu2, "N8", "后退        ESC", Method(this, &TMsgForm::N8Click));
  AddMenuItem(PopupMenu2, "N3", "复制(&C)", Method(this, &TMsgForm::N3Click));
  AddMenuItem(PopupMenu2, "N4", "另存为(&A)", Method(this, &TMsgForm::N4Click));
  AddMenuItem(PopupMenu2, "N7", "打印(&P)", [this](TObject *) { Print(); });
  NMSGS2 = AddMenuItem(PopupMenu2, "NMSGS2", "联动(&S)", Method(this, &TMsgForm::NMSGSClick));
  NMSGS2->Visible = false;
  PopupMenu2->OnPopup = Method(this, &TMsgForm::PopupMenu2Popup);
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  AddMenuItem(PopupMenu3, "NSelTypes", "新闻类型(&T)", Method(this, &TMsgForm::NSelTypesClick));
  NewsList->SetPopupMenu(PopupMenu1);
  RichEdit1->SetPopupMenu(PopupMenu2);
  SearchPageTab->SetPopupMenu(PopupMenu3);

  OnClose = Method(this, &TMsgForm::FormClose);

  // The types are loaded before the tabs are built. No headlines are listed yet: that waits for
  // OnFirstShow, which opens the first tab.
  LoadNewsTypes();
  BuildTypeTabs();
  ApplyColors();
  LoadSearchHistory();
  UpdateHotKeyCaptions();
}

TMsgForm::~TMsgForm() = default;

// ---- Tabs ----

void TMsgForm::BuildTypeTabs() {
  // tabTypes grows together with the titles and translates a tab index into a type. With types 2
  // and 5 in the filter it holds 0, 2, 5, so tab 2 means type 5, and tab 0 means all types.
  SearchPageTab->ClearTitle();
  tabTypes.clear();
  SearchPageTab->AddTitle("所有类型");
  tabTypes.push_back(0);
  const NewsFilter filter = ReadNewsFilter();
  for (int n = 1; n <= kNewsTypeCount; ++n) {
    if (!filter.Has(n)) continue;
    char key[16];
    std::snprintf(key, sizeof key, "ID%d", n);
    char name[256];
    GetPrivateProfileString(kNewsTypeSection, key, "", name, sizeof name, kNewsTypeFile);
    // A type without a name in the file gets neither a title nor an entry in tabTypes, which keeps
    // the two in step.
    if (name[0] == '\0') continue;
    SearchPageTab->AddTitle(name);
    tabTypes.push_back(n);
  }
}

void TMsgForm::SetBranchTabs(int type) {
  // Tab 0 stands for the whole type, so branch b sits on tab b + 1. The loop ends at the first
  // branch without a title; skipping over it would break that offset for the later ones.
  BranchPageTab->ClearTitle();
  BranchPageTab->AddTitle(" 全部 ");
  for (int b = 0; b < kNewsBranches; ++b) {
    const NewsBranch *branch = NewsBranchOf(type, b);
    if (branch == nullptr || branch->title[0] == '\0') break;
    BranchPageTab->AddTitle(std::string(branch->title, strnlen(branch->title, sizeof branch->title)).c_str());
  }
}

// Null means no restriction by branch: during a search, on tab 0, or when the branch has no title.
// Tab 3 gives branch 2.
const NewsBranch *TMsgForm::CurrentBranch() const {
  if (searching || currentBranch <= 0) return nullptr;
  const NewsBranch *b = NewsBranchOf(currentType, currentBranch - 1);
  return b != nullptr && b->title[0] != '\0' ? b : nullptr;
}

void TMsgForm::SearchPageTabChange(TObject *, int tab) {
  MakeActive();
  // The old type's lines go first, so they are not on show while the new type is set up.
  SetLines({});
  ShowList();
  // A tab outside tabTypes falls back to type 0, all types.
  currentType = tab >= 0 && tab < static_cast<int>(tabTypes.size()) ? tabTypes[static_cast<size_t>(tab)] : 0;
  SetBranchTabs(currentType);
  BranchPageTab->SetActiveTabItem(0);
  // Called directly, so the list is built without relying on the tab control to report a change
  // made in code.
  BranchPageTabTitleChange(BranchPageTab, 0);
}

void TMsgForm::BranchPageTabTitleChange(TObject *, int tab) {
  currentBranch = tab;
  // Choosing a branch ends a search; FillNewsList then filters by branch again.
  searching = false;
  BuildNewsList();
}

// ---- The list ----

void TMsgForm::SetLines(std::vector<NewsLine> &&newLines) {
  // The records and the visible rows are replaced together, which keeps a row's index valid for
  // both.
  lines = std::move(newLines);
  TStrings *items = NewsList->Items();
  items->BeginUpdate();
  items->Clear();
  for (const NewsLine &l : lines) items->Add(l.text);
  items->EndUpdate();
}

void TMsgForm::BuildNewsList() {
  // For actions of the user: this activates the view, closes an open article and takes the keys.
  // RefreshNewsList fills the same list without any of that.
  MakeActive();
  ShowList();
  FillNewsList();
  // The newest line is the current one, so that ↓ and Enter work at once.
  if (NewsList->Items()->Count() > 0) NewsList->SetItemIndex(0);
  FocusList();
}

void TMsgForm::FillNewsList() {
  std::vector<NewsLine> built;
  // While the headline list is being requested a single placeholder line stands in. It carries the
  // number of the "more" line, but OpenCurrentLine tests the same flag first, so it cannot start
  // another request.
  if (NewsIndex.listRequested) {
    built.push_back(NewsLine{kNewsCompletingLine, kNewsLineMore});
  } else {
    // The index is asked by type alone; rights, branch and search text are applied afterwards in
    // BuildNewsLines. A search therefore covers the current type tab.
    const int n = NewsIndex.GetLatest(static_cast<DWORD>(currentType), buffer_.data(), kNewsBufferEntries);
    NewsListFilter filter;
    IMainFrame *frame = Frame();
    // Rights are checked only with both a link and a frame; otherwise hasRight stays unset.
    if (RequestLink() != nullptr && frame != nullptr)
      filter.hasRight = [frame](int type) { return frame->HasServiceRight(type); };
    // Declared outside the branch because filter.search points into this string, which has to live
    // until BuildNewsLines returns.
    std::string search;
    if (searching) {
      search = ComboBox1->Text();
      filter.search = search.c_str();
      filter.moreLine = false;
    } else {
      filter.branch = CurrentBranch();
    }
    BuildNewsLines(buffer_.data(), n, filter, &built);
  }
  SetLines(std::move(built));
}

// The frame's refresh when headlines arrive or the link is back: only the list's lines
// change. The view stays where it is in the page (active or not), the keys stay where they
// are, an article being read stays open and the modal flag is left alone.
void TMsgForm::RefreshNewsList() {
  // The row number is kept, not the headline. A number past the new end, or no selection at all,
  // becomes row 0.
  const int before = NewsList->ItemIndex();
  FillNewsList();
  const int count = NewsList->Items()->Count();
  if (count > 0) NewsList->SetItemIndex(before >= 0 && before < count ? before : 0);
}

void TMsgForm::AddHeadline(const char *line, DWORD newsId) {
  if (line == nullptr || NewsIndex.listRequested) return;
  // Inserted at the front of both `lines` and the control; doing just one would make each row open
  // its neighbour's article. While the list is being requested the headline is skipped, so the
  // placeholder stays alone.
  lines.insert(lines.begin(), NewsLine{line, static_cast<int32_t>(newsId)});
  NewsList->Items()->Insert(0, line);
}

// ---- Search ----

void TMsgForm::LoadSearchHistory() {
  ComboBox1->Items()->Clear();
  for (int i = 0; i < 5; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "NewsSearch%d", i + 1);
    char value[64];
    GetPrivateProfileString("MRU", key, "", value, sizeof value, UserSettingFile());
    searchHistory[i] = value;
    // Empty slots stay in searchHistory but are left out of the box, so an index in the box need
    // not be the slot's number.
    if (value[0] != '\0') ComboBox1->Items()->Add(value);
  }
  if (ComboBox1->Items()->Count() > 0) ComboBox1->SetItemIndex(0);
}

void TMsgForm::SaveSearchHistory() {
  for (int i = 0; i < 5; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "NewsSearch%d", i + 1);
    WritePrivateProfileString("MRU", key, searchHistory[i].c_str(), UserSettingFile());
  }
}

void TMsgForm::SearchNews() {
  MakeActive();
  ShowList();
  const std::string text = ComboBox1->Text();
  // An empty search brings the list to the front and changes nothing else.
  if (text.empty()) return;
  // The slot that the new text will free: its old one, or the last when it is new. With a, b, c,
  // d, e stored, searching c gives c, a, b, d, e, and searching x gives x, a, b, c, d.
  int place = 4;
  for (int i = 0; i < 5; ++i) {
    if (searchHistory[i] == text) {
      place = i;
      break;
    }
  }
  // Runs from the back, so each slot is copied before it is overwritten.
  for (int i = place; i > 0; --i) searchHistory[i] = searchHistory[i - 1];
  searchHistory[0] = text;
  SaveSearchHistory();
  ComboBox1->Items()->Clear();
  for (const std::string &s : searchHistory)
    if (!s.empty()) ComboBox1->Items()->Add(s);
  // Clearing the items can leave the box without text; index 0 puts the searched text back, and
  // FillNewsList reads it from there.
  ComboBox1->SetItemIndex(0);
  // Must be set before the list is built, or the branch filter would be used in place of the text.
  searching = true;
  BuildNewsList();
  // The keys are on the list now, so the flag raised on entering the search box is taken back.
  if (IMainFrame *frame = Frame()) frame->SetModalDialogOpen(false);
}

void TMsgForm::XPButton1Click(TObject *) { SearchNews(); }

void TMsgForm::ComboBox1KeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_RETURN) {
    SearchNews();
    key = 0;
  }
}

void TMsgForm::ComboBox1Enter(TObject *) {
  // With the flag set the frame's hot keys wait, so typed characters stay in the search box.
  if (IMainFrame *frame = Frame()) frame->SetModalDialogOpen(true);
}

void TMsgForm::ComboBox1Exit(TObject *) {
  if (IMainFrame *frame = Frame()) frame->SetModalDialogOpen(false);
}

void TMsgForm::ComboBox1Click(TObject *) {
  MakeActive();
  if (IMainFrame *frame = Frame()) frame->SetModalDialogOpen(true);
}

// ---- Opening a line ----

void TMsgForm::OpenCurrentLine() {
  if (NewsIndex.listRequested) return;
  const int k = NewsList->ItemIndex();
  // Without a selection the index is -1, which must not reach the vector.
  if (k < 0 || k >= static_cast<int>(lines.size())) return;
  NewsLine &line = lines[static_cast<size_t>(k)];
  if (line.number == kNewsLineSeparator) return;
  if (line.number == kNewsLineMore) {
    // Once the index holds as many entries as the buffer, no more are requested: FillNewsList
    // could not read beyond that number.
    if (NewsIndex.count > static_cast<uint32_t>(kNewsBufferEntries - 1)) return;
    if (RequestLink() != nullptr) RequestOperations().RequestNews(1, currentType);
    return;
  }
  // The first two bytes are compared with the read mark, so a line opened twice is marked once.
  // `line` is a reference, which puts the mark into `lines` as well as into the row.
  if (line.text.compare(0, 2, kNewsReadMark) != 0) {
    MarkNewsLineRead(line.text);
    NewsList->Items()->SetStrings(k, line.text);
    NewsList->SetItemIndex(k);
  }
  NEWSITEM item{};
  // The headline can outlast its index entry. The file name and path are then emptied, so that
  // ShownNewsFile reports no file while the notice is on show.
  if (!NewsIndex.GetById(static_cast<DWORD>(line.number), &item)) {
    RichEdit1->Clear();
    textName.clear();
    textPath.clear();
    ShowText();
    RichEdit1->SetText("无此项资料");
    FocusText();
    return;
  }
  char path[300];
  NewsIndex.TextPath(item.id, path, sizeof path);
  // Requested only when the file is not on disk and a link exists. The pane opens either way and
  // stays empty until the text comes.
  if (!FileThere(path) && RequestLink() != nullptr) RequestOperations().RequestNewsText(item);
  char name[16];
  // The id is padded to eight digits: 4711 gives "00004711.txt".
  std::snprintf(name, sizeof name, "%08u.txt", static_cast<unsigned>(item.id));
  textName = name;
  textPath = path;
  LoadNewsText();
  FocusText();
}

void TMsgForm::NewsListDblClick(TObject *) { OpenCurrentLine(); }

void TMsgForm::NewsListKeyDown(TObject *, WORD &key, TShiftState) {
  if (key == VK_RETURN) {
    OpenCurrentLine();
    key = 0;
  } else if (key == VK_ESCAPE) {
    B1Click(nullptr);
    key = 0;
  }
}

// ---- The text ----

const char *TMsgForm::ShownNewsFile() const {
  // Null while the list is in front or no article file belongs to the pane.
  return RichEdit1->Visible() && !textName.empty() ? textName.c_str() : nullptr;
}

void TMsgForm::LoadNewsText() {
  // Emptied before the file is tested, so a missing file leaves a blank pane and not the previous
  // article.
  RichEdit1->Clear();
  ShowText();
  if (!textPath.empty() && FileThere(textPath.c_str())) RichEdit1->Lines()->LoadFromFile(textPath);
  RichEdit1->SetSelStart(0);
}

// The text arrived from the server: it fills the pane, and takes the keys only when this
// view still holds them; the user may have gone on to another view while it was asked.
void TMsgForm::ShowNewsText() {
  // The focus is read before LoadNewsText brings the pane to the front, which could move it.
  // HandleAllocated is tested first, so that Handle() is used only with an existing window.
  const HWND focus = GetFocus();
  const bool hadKeys = HandleAllocated() && focus != nullptr && (focus == Handle() || IsChild(Handle(), focus));
  LoadNewsText();
  if (hadKeys) FocusText();
}

void TMsgForm::N8Click(TObject *) { BackToList(); }

void TMsgForm::B1Click(TObject *) { PostBack(); }

void TMsgForm::N3Click(TObject *) { CopyTextPane(RichEdit1, true); }
void TMsgForm::N4Click(TObject *) { SaveTextPaneAs(this, RichEdit1); }

void TMsgForm::NMSGSClick(TObject *) { ToggleLinked(); }

// The link state is read each time the menu opens, so the check mark need not be updated
// elsewhere.
void TMsgForm::PopupMenu1Popup(TObject *) { NMSGS1->SetChecked(IsLinked()); }

void TMsgForm::PopupMenu2Popup(TObject *) { NMSGS2->SetChecked(IsLinked()); }

void TMsgForm::Print() {
  TPrintDialog dialog(this);
  dialog.SetTitle("News");
  if (dialog.Execute()) PrintShown("News");
}

// ---- News types ----

void TMsgForm::NSelTypesClick(TObject *) {
  IMainFrame *frame = Frame();
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  auto *dialog = new TSelNewsTypes(this);
  // Nothing is saved or rebuilt unless the dialog was accepted and a type was moved.
  if (dialog->ShowModal() == mrOk && dialog->moved) {
    // Saved first, because BuildTypeTabs reads the filter back through ReadNewsFilter.
    SaveNewsFilter(dialog->SelectedTypes());
    LoadNewsTypes();
    BuildTypeTabs();
  }
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  // Deleted last, after the selected types have been read from it.
  delete dialog;
}

// ---- View operations ----

void TMsgForm::OnFirstShow() {
  EnableTextLinks(RichEdit1);
  FocusList();
  SearchPageTab->SetActiveTabItem(0);
  // Opens tab 0 by a direct call, which sets the type and branch tabs and builds the first list.
  SearchPageTabChange(SearchPageTab, 0);
}

void TMsgForm::Notify(int code, const STKPTR &, DWORD param, LPARAM) { PaneNotify(code, param, 12); }

void TMsgForm::ApplyColors() {
  ApplyPaneFonts(ColorTable[27], ColorTable[45]);
  // Measured after the pane fonts are set. The product is cut to whole pixels: a text height of 16
  // gives 28.8 and a row of 28.
  NewsList->SetItemHeight(static_cast<int>(FontTextHeight(NewsList->Canvas()->Font(), "证") * 1.8));
  SearchPageTab->SetColor(static_cast<TColor>(ColorTable[26]));
  SearchPageTab->SetActiveButtonColor(static_cast<TColor>(ColorTable[56]));
  SearchPageTab->SetActiveFontColor(static_cast<TColor>(ColorTable[57]));
  SearchPageTab->SetArrowColor(static_cast<TColor>(ColorTable[56]));
  SearchPageTab->SetButtonColor(static_cast<TColor>(ColorTable[57]));
  SearchPageTab->SetFontColor(static_cast<TColor>(ColorTable[56]));
  BranchPageTab->SetColor(static_cast<TColor>(ColorTable[26]));
  BranchPageTab->SetActiveButtonColor(static_cast<TColor>(ColorTable[26]));
  BranchPageTab->SetActiveFontColor(static_cast<TColor>(ColorTable[58]));
  BranchPageTab->SetArrowColor(static_cast<TColor>(ColorTable[59]));
  BranchPageTab->SetBorderColor(static_cast<TColor>(ColorTable[26]));
  BranchPageTab->SetButtonColor(static_cast<TColor>(ColorTable[26]));
  BranchPageTab->SetFontColor(static_cast<TColor>(ColorTable[59]));
  SetColor(static_cast<TColor>(ColorTable[26]));
  // The command strip is optional, so it is tested here and in LayoutView.
  if (cmdBox != nullptr) {
    cmdBox->SetBackground(ColorTable[26]);
    cmdBox->Refresh();
  }
  Invalidate();
}

void TMsgForm::LayoutView() {
  const int width = ClientWidth();
  // The search box and its button stop short of the view's command strip in the corner.
  const int strip = cmdBox != nullptr ? cmdBox->Width() + 4 : 0;
  // With a width of 800 and a strip of 64 the tabs get 530. The search box then spans 532 to 682
  // and the button 684 to 732, which leaves the strip free. In a narrow view the tabs shrink to 0
  // and no negative width is passed on.
  const int tabsWidth = std::max(0, width - kSearchWidth - kButtonWidth - 8 - strip);
  SearchPageTab->SetBounds(0, 0, tabsWidth, kTabHeight);
  ComboBox1->SetBounds(tabsWidth + 2, 1, kSearchWidth, kTabHeight - 2);
  XPButton1->SetBounds(tabsWidth + kSearchWidth + 4, 1, kButtonWidth, kTabHeight - 2);
  BranchPageTab->SetBounds(0, kTabHeight, width, kTabHeight);
  // The pane starts below both tab rows and a gap of 2, at y 50.
  PlacePane(2 * kTabHeight + 2);
}

void TMsgForm::FormClose(TObject *sender, TCloseAction &action) {
  TMultiViewChild::FormClose(sender, action);
  // clear() keeps the capacity; shrink_to_fit asks for the memory itself to be released.
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void TMsgForm::WndProc(TMessage &message) {
  if (message.Msg == WM_NEWS_SHOWITEM) {
    message.Result = 0;
    // While the list is being requested it holds nothing but the placeholder, so there is no line
    // to open.
    if (NewsIndex.listRequested) return;
    const int type = static_cast<int>(message.WParam);
    // A type without a tab of its own falls back to tab 0, all types, where the item may still be
    // listed.
    int tab = 0;
    for (size_t i = 0; i < tabTypes.size(); ++i)
      if (tabTypes[i] == type) tab = static_cast<int>(i);
    SearchPageTab->SetActiveTabItem(tab);
    // Builds the list before it returns, so `lines` already belongs to the new tab when it is
    // searched below.
    SearchPageTabChange(SearchPageTab, tab);
    const auto id = static_cast<DWORD>(message.LParam);
    for (size_t i = 0; i < lines.size(); ++i) {
      const int32_t n = lines[i].number;
      // The two marker numbers are ruled out before the cast, since as unsigned values they could
      // equal an id. When no line matches, the list just stays on show.
      if (n != kNewsLineMore && n != kNewsLineSeparator && static_cast<DWORD>(n) == id) {
        NewsList->SetItemIndex(static_cast<int>(i));
        OpenCurrentLine();
        break;
      }
    }
    return;
  }
  TListTextView::WndProc(message);
}
