// The page commands of the frame's menus: the page menus ("导入页面(&I)" and the page popup
// PopupMenu2) built from the page table, opening a page, page cycling, save and save as
// with the content check and the save question.
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/TMFrame.h"
#include "pages/PageStore.h"
#include "pages/PageTable.h"
#include "pages/TPageMngr.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace {

constexpr const char *kDefaultPageItem = "默认页面(&D)";
constexpr size_t kPageLabelNameBytes = 28;

// The caption shown for a page name: at most `limit` bytes, never half a GBK character.
std::string CutGbk(const char *text, size_t limit) {
  std::string out;
  for (size_t i = 0; text[i] && i < limit;) {
    const size_t n = static_cast<unsigned char>(text[i]) >= 0x81 && text[i + 1] ? 2 : 1;
    if (i + n > limit) break;
    out.append(text + i, n);
    i += n;
  }
  return out;
}

bool CanOpen(const char *path) {
  if (!path[0]) return false;
  const std::string native = platform::ResolvePath(path);
  FILE *f = native.empty() ? nullptr : std::fopen(native.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

}  // namespace

void TFrameMenus::AddPageItem(const char *caption, int tag, bool checked) {
  for (TMenuItem *menu : {pageListMenu, frame_.PopupMenu2->Items()}) {
    TMenuItem *item = Add(menu, caption, nullptr, tag < 0 ? nullptr : &TFrameMenus::OpenPageClick);
    item->SetTag(tag < 0 ? 0 : tag);
    if (checked) item->SetChecked(true);
  }
}

void TFrameMenus::RebuildPageMenu(int checked) {
  pageListMenu->Clear();
  frame_.PopupMenu2->Items()->Clear();
  if (checked == -1) {
    char last[kPagePathBytes] = {};
    ReadLastPage(last);
    if (std::strlen(last) > 10) {
      for (int i = 0; i < PageCount; ++i) {
        if (PageTable[i].path[0] && SamePagePath(PageTable[i].path, last)) {
          checked = i + 1;
          break;
        }
      }
    }
  }
  const bool defaultPage = checked == 0 || checked == -1;
  AddPageItem(kDefaultPageItem, 0, defaultPage);
  AddPageItem("-", -1, false);
  if (defaultPage) frame_.Status().pageName = "▲ 默认页面";
  for (int i = 0; i < PageCount; ++i) {
    if (!PageTable[i].path[0]) continue;
    AddPageItem(PageTable[i].name, i + 1, checked == i + 1);
    if (checked == i + 1) frame_.Status().pageName = "▲" + CutGbk(PageTable[i].name, kPageLabelNameBytes);
  }
  if (frame_.Panel3) frame_.Panel3->Invalidate();
}

bool TFrameMenus::ContentCheck() {
  IPageHost *page = frame_.PageHost();
  if (!page) return true;
  for (int i = 0; i < page->ViewCount(); ++i) {
    IView *view = page->ViewAt(i);
    if (view && view->Kind() == 0) {
      MessageBox(frame_.Handle(), "请先指定空白窗口的内容。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      return false;
    }
  }
  return true;
}

bool TFrameMenus::SaveQuestion() {
  // A modal loop (a view's dialog) holds the page's views: the page stays.
  if (Application->ModalLevel() > 0) return false;
  IPageHost *page = frame_.PageHost();
  if (!page || page->PagePath()[0]) return true;
  if (MessageBox(frame_.Handle(), "是否保存当前页面？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
    return true;
  }
  if (!ContentCheck()) return false;
  page->SavePage(0);
  return true;
}

void TFrameMenus::OpenPageClick(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item) OpenPage(static_cast<int>(item->Tag()));
}

void TFrameMenus::OpenPage(int tag) {
  IPageHost *page = frame_.PageHost();
  if (!page || tag < 0 || tag > PageCount) return;
  // The page asked for is kept by its file: saving the current page under the question
  // (a new page of the table) reads the table again.
  const std::string wanted = tag > 0 ? PageTable[tag - 1].path : "";
  if (!SaveQuestion()) return;
  if (tag > 0) {
    const int now = wanted.empty() ? -1 : FindPageByPath(wanted.c_str());
    tag = now >= 0 ? now + 1 : -1;
  }
  if (tag == 0) {
    page->SwitchPage(kDefaultPagePath, 2);
    RebuildPageMenu(0);
    WriteLastPage(kDefaultPagePath);
    return;
  }
  if (tag < 0 || !CanOpen(PageTable[tag - 1].path)) {
    // The page file has gone: the table is read again and both menus rebuilt from it, so
    // that no item is left naming another page.
    LoadPageIndex(frame_.Handle());
    RebuildPageMenu(-1);
    MessageBox(frame_.Handle(), "指定的页面不存在。  ", "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  const std::string path = PageTable[tag - 1].path;
  page->SwitchPage(path.c_str(), 0);
  RebuildPageMenu(tag);
  WriteLastPage(page->PagePath()[0] ? page->PagePath() : path.c_str());
}

void TFrameMenus::ToolButton23Click(bool backwards) {
  IPageHost *page = frame_.PageHost();
  if (!page || PageCount <= 0) return;
  // Only the entries with a file take part.
  std::vector<int> entries;
  int position = -1;
  for (int i = 0; i < PageCount; ++i) {
    if (!PageTable[i].path[0]) continue;
    if (page->PagePath()[0] && SamePagePath(PageTable[i].path, page->PagePath())) position = static_cast<int>(entries.size());
    entries.push_back(i);
  }
  if (entries.empty()) return;
  const int count = static_cast<int>(entries.size());
  int next;
  if (!backwards) next = position < 0 || position == count - 1 ? 0 : position + 1;
  else next = position < 1 ? count - 1 : position - 1;
  if (frame_.ToolBar1) frame_.ToolBar1->Repaint();
  OpenPage(entries[static_cast<size_t>(next)] + 1);
}

void TFrameMenus::N12Click(TObject *) {
  IPageHost *page = frame_.PageHost();
  if (!page || !ContentCheck()) return;
  // The default page is never overwritten: it is saved under a new name.
  page->SavePage(IsDefaultPagePath(page->PagePath()) ? 1 : 0);
}

void TFrameMenus::N19Click(TObject *) {
  IPageHost *page = frame_.PageHost();
  if (!page || !ContentCheck()) return;
  page->SavePage(1);
}

void TFrameMenus::N10Click(TObject *) {
  if (!SaveQuestion()) return;
  frame_.ReplacePageHost(1);
  RebuildPageMenu(-2);
}

void TFrameMenus::ToolButton4Click(TObject *) {
  if (!SaveQuestion()) return;
  frame_.ReplacePageHost(0);
  RebuildPageMenu(-1);
}

void TFrameMenus::N53Click(TObject *) {
  IPageHost *page = frame_.PageHost();
  auto *dialog = new TPageMngr(&frame_);
  dialog->UseDeleteMode(page ? page->PagePath() : "");
  frame_.SetModalDialogOpen(true);
  dialog->ShowModal();
  frame_.SetModalDialogOpen(false);
  const bool changed = dialog->Changed();
  delete dialog;
  if (!changed) return;
  WritePageIndex();
  RebuildPageMenu(-1);
}

void TFrameMenus::N54Click(TObject *) {
  IPageHost *page = frame_.PageHost();
  ClickZoomStrip(page ? page->ActiveView() : nullptr);
}

void TFrameMenus::PostToActiveViewPage(UINT message) {
  IPageHost *page = frame_.PageHost();
  IView *view = page ? page->ActiveView() : nullptr;
  if (view && page->Window()) PostMessage(page->Window(), message, 0, reinterpret_cast<LPARAM>(view));
}

void TFrameMenus::N58Click(TObject *) { PostToActiveViewPage(WM_PAGE_SPLITH); }

void TFrameMenus::N59Click(TObject *) { PostToActiveViewPage(WM_PAGE_SPLITV); }

void TFrameMenus::N57Click(TObject *) { PostToActiveViewPage(WM_PAGE_CLOSEVIEW); }
