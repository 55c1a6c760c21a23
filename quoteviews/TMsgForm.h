// TMsgForm: the news view, view kind 0x2003. It lists the headlines of the news index newest
// first, with a tab per news type of the filter ("所有类型" first) and, under it, a tab per
// branch of the chosen type (" 全部 " first); it searches headlines (with a five-entry
// history in the user's SETTING.INI), opens a news text in place of the list and copies,
// saves and prints it. Texts not yet on disk and older headlines are asked of the server
// through the request link; the frame calls RefreshNewsList and ShowNewsText when they
// arrive. The list lines are those of NewsList.h.
//
// A view keeps its news type and the position of its branch and looks the branch record up
// again in the news-type table (NewsTypes.h) whenever it uses it, so a rebuilt table never
// leaves it holding a stale record.
//
// Register it with the view factory (RegisterNewsView) before the first page is made.
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/TNRPageTab.h"
#include "controls/TXPButton.h"
#include "controls/TXPComboBox.h"
#include "frame/PageHost.h"
#include "quoteviews/ListTextView.h"
#include "quoteviews/NewsList.h"

class IMainFrame;

void RegisterNewsView();

class TMsgForm : public TListTextView, public INewsView {
 public:
  TMsgForm(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
           const VIEW_ATTR_12 *attributes);
  ~TMsgForm() override;

  // ---- View operations ----
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  void UpdateHotKeyCaptions() override { TMultiViewChild::UpdateHotKeyCaptions(); }
  void Print() override;
  INewsView *AsNewsView() override { return this; }

  // ---- INewsView ----
  int NewsType() const override { return currentType; }
  void RefreshNewsList() override;
  void AddHeadline(const char *line, DWORD newsId) override;
  const char *ShownNewsFile() const override;
  void ShowNewsText() override;
  // 新闻 on a news view that shows a text: back to the headline list.
  void NewsBack() override { N8Click(nullptr); }

  // ---- Operations ----
  void BuildTypeTabs();
  void BuildNewsList();
  void SearchNews();
  // The branch tabs of a type (only " 全部 " for a type the table does not hold).
  void SetBranchTabs(int type);
  void LoadSearchHistory();
  void SaveSearchHistory();
  // Opens the current line of the list.
  void OpenCurrentLine();
  // The branch record of the current branch, looked up in the table now (null: none).
  const NewsBranch *CurrentBranch() const;

  // ---- Handlers ----
  void SearchPageTabChange(TObject *Sender, int tab);
  void BranchPageTabTitleChange(TObject *Sender, int tab);
  void NewsListDblClick(TObject *Sender);
  void NewsListKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void N8Click(TObject *Sender);  // text menu "后退        ESC"
  void B1Click(TObject *Sender);  // list menu "后退        ESC": WM_PAGE_BACK
  void N3Click(TObject *Sender);  // "复制(&C)"
  void N4Click(TObject *Sender);  // "另存为(&A)"
  void NMSGSClick(TObject *Sender);  // "联动(&S)"
  // The menus' "联动(&S)" checked when the view is linked.
  void PopupMenu1Popup(TObject *Sender);
  void PopupMenu2Popup(TObject *Sender);
  void NSelTypesClick(TObject *Sender);  // "新闻类型(&T)"
  void XPButton1Click(TObject *Sender);  // "查找"
  void ComboBox1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void ComboBox1Enter(TObject *Sender);
  void ComboBox1Exit(TObject *Sender);
  void ComboBox1Click(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);

  // ---- Controls ----
  TNRPageTab *SearchPageTab = nullptr;
  TNRPageTab *BranchPageTab = nullptr;
  TListBox *NewsList = nullptr;
  TXPComboBox *ComboBox1 = nullptr;
  TXPButton *XPButton1 = nullptr;
  TPopupMenu *PopupMenu1 = nullptr;  // on the list
  TPopupMenu *PopupMenu2 = nullptr;  // on the text
  TMenuItem *NMSGS1 = nullptr;       // "联动(&S)" of the list menu (hidden)
  TMenuItem *NMSGS2 = nullptr;       // "联动(&S)" of the text menu (hidden)
  TPopupMenu *PopupMenu3 = nullptr;  // on the type tabs

  // ---- State ----
  int currentType = 0;
  int currentBranch = 0;  // branch tab: 0 " 全部 ", b + 1 the type's branch b
  bool searching = false;
  std::string textName;  // "%08u.txt" of the shown text
  std::string textPath;
  std::vector<int> tabTypes;
  std::vector<NewsLine> lines;  // what NewsList shows
  std::string searchHistory[5];

  // The time of the last left press in a news text (0: none), shared by all news views.
  static DWORD lastTextPress;

 protected:
  void WndProc(TMessage &message) override;
  void LayoutView() override;

 private:
  // The chosen text read again into the text pane, shown in place of the list.
  void LoadNewsText();
  void SetLines(std::vector<NewsLine> &&newLines);
  // The lines of the current type and branch (or search) put into the list; nothing else
  // of the view changes.
  void FillNewsList();
  std::vector<NEWSITEM> buffer_;
};
