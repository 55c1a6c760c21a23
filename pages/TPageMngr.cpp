/*
 * Runs the page manager dialog, which either picks the name and path to save a page under or
 * deletes saved pages. List rows and PageTable entries share their indexes, so deleting or moving
 * a page changes both together. Saving only leaves the answer in result_ and chosenIndex_, while
 * deletions and moves take effect at once and set changed_. The constructor builds the save form;
 * UseDeleteMode then turns it into the delete form.
 */
#include "pages/TPageMngr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/MessageBox.h"

namespace {

// Copies text into a field of `size` bytes, never cutting a GBK character in half.
void CopyGbk(char *to, size_t size, const std::string &text) {
  size_t n = 0;
  // A byte from 0x81 up takes the next byte with it. With size 8 and four two-byte characters, n
  // stops at 6, because 6 + 2 exceeds the 7 bytes left beside the terminator.
  while (n < text.size()) {
    const size_t step = (static_cast<unsigned char>(text[n]) >= 0x81 && n + 1 < text.size()) ? 2 : 1;
    if (n + step > size - 1) break;
    n += step;
  }
  std::memcpy(to, text.data(), n);
  std::memset(to + n, 0, size - n);
}

// The pattern must hold exactly one %s; a result over 511 bytes is cut.
std::string Format(const char *pattern, const char *value) {
  char text[512];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

TPageMngr::TPageMngr(TComponent *owner) : TForm(owner) {
  SetName("PageMngr");
  SetCaption("页面管理");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(262);

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetName("Label1");
  Label1->SetCaption("页面名称:");
  Label1->SetBounds(8, 12, 84, 14);
  Edit1 = new TEdit(this);
  Edit1->SetParent(this);
  Edit1->SetName("Edit1");
  Edit1->SetBounds(96, 8, 196, 21);
  Edit1->SetMaxLength(kNameChars);
  Label2 = new TLabel(this);
  Label2->SetParent(this);
  Label2->SetName("Label2");
  Label2->SetCaption("已保存的页面:");
  Label2->SetBounds(8, 38, 120, 14);
  ListBox1 = new TListBox(this);
  ListBox1->SetParent(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetBounds(8, 56, 284, 160);
  ListBox1->OnClick = Method(this, &TPageMngr::ListBox1Click);

  auto button = [this](const char *name, const char *caption, int left) {
    auto *b = new TButton(this);
    b->SetParent(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetBounds(left, 228, 64, 25);
    return b;
  };
  Button3 = button("Button3", "上移", 8);
  Button3->OnClick = Method(this, &TPageMngr::Button3Click);
  Button4 = button("Button4", "下移", 76);
  Button4->OnClick = Method(this, &TPageMngr::Button4Click);
  Button1 = button("Button1", "确定", 160);
  Button1->SetDefault(true);
  // The click handler can still keep the dialog open by setting the form's result back to mrNone,
  // as SaveChosen does.
  Button1->SetModalResult(mrOk);
  Button1->OnClick = Method(this, &TPageMngr::Button1Click);
  Button2 = button("Button2", "取消", 228);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  for (int i = 0; PageTable && i < PageCount; ++i) ListBox1->Items()->Add(PageTable[i].name);
}

void TPageMngr::UseDeleteMode(const char *currentPagePath) {
  deleteMode_ = true;
  Button1->SetLeft(144);
  Button1->SetCaption("删除");
  Button1->SetDefault(false);
  // Without a modal result the button leaves the dialog open, so several pages can be deleted in
  // turn.
  Button1->SetModalResult(mrNone);
  // Enter now closes the dialog instead of deleting.
  Button2->SetDefault(true);
  Button2->SetCaption("关闭");
  Edit1->SetEnabled(false);
  std::snprintf(currentPath_, sizeof currentPath_, "%.259s", currentPagePath ? currentPagePath : "");
}

void TPageMngr::ListBox1Click(TObject *) {
  const int index = ListBox1->ItemIndex();
  if (!PageTable || index < 0 || index >= PageCount) return;
  Edit1->SetText(PageTable[index].name);
  if (Edit1->Enabled() && Edit1->HandleAllocated()) Edit1->SetFocus();
}

void TPageMngr::Button1Click(TObject *) {
  if (deleteMode_) {
    DeleteChosen();
  } else {
    SaveChosen();
  }
}

void TPageMngr::SaveChosen() {
  auto stay = [this] {
    SetModalResult(mrNone);
    if (Edit1->HandleAllocated()) Edit1->SetFocus();
  };
  const std::string name = Edit1->Text();
  if (name.empty()) {
    MessageBox(Handle(), "请指定页面文件的名称。  ", "未命名", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    stay();
    return;
  }
  // The path stays empty unless the user agrees to overwrite a listed page.
  result_ = CPageData{};
  CopyGbk(result_.name, sizeof result_.name, name);
  const int index = ListBox1->ItemIndex();
  if (!PageTable || index < 0 || index >= PageCount) {
    chosenIndex_ = -1;
    return;  // a new page file
  }
  chosenIndex_ = index;
  const CPageData &chosen = PageTable[index];
  // The comparison uses the name as cut to the field, not the raw text of the edit. On a different
  // name, Yes keeps the typed name but takes the chosen page's path; No makes it a new page with
  // index -1.
  if (std::strcmp(result_.name, chosen.name) != 0) {
    const std::string text = Format("点击“是”覆盖已有页面 %s ，点击“否”创建新页面文件。  ", chosen.name);
    if (MessageBox(Handle(), text.c_str(), "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
      std::memcpy(result_.path, chosen.path, sizeof result_.path);
    } else {
      chosenIndex_ = -1;
    }
    return;
  }
  const std::string text = Format("确定要覆盖页面 %s 吗？  ", chosen.name);
  if (MessageBox(Handle(), text.c_str(), "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
    result_ = chosen;
    return;
  }
  // Declining to overwrite under the same name returns the user to the edit.
  stay();
}

void TPageMngr::DeleteChosen() {
  const int index = ListBox1->ItemIndex();
  if (!PageTable || index < 0 || index >= PageCount) return;
  const CPageData chosen = PageTable[index];
  if (SamePagePath(chosen.path, currentPath_)) {
    MessageBox(Handle(), "您不能删除当前正在使用的页面。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  const std::string text = Format("确定删除页面 %s 吗？  ", chosen.name);
  if (MessageBox(Handle(), text.c_str(), "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  DeleteFile(chosen.path);
  RemovePageAt(index);
  ListBox1->Items()->Delete(index);
  // The edit names the page chosen in the list; the deleted one is gone from both.
  const int now = ListBox1->ItemIndex();
  // With no row selected after the deletion, the index is -1 and the edit is emptied.
  Edit1->SetText(now >= 0 && now < PageCount ? PageTable[now].name : "");
  changed_ = true;
}

void TPageMngr::Move(int by) {
  const int index = ListBox1->ItemIndex();
  const int to = index + by;
  // Both ends need the check: moving row 0 up gives to = -1, while no selection moved down gives
  // index -1 but to = 0.
  if (!PageTable || index < 0 || index >= PageCount || to < 0 || to >= PageCount) return;
  SwapPages(index, to);
  ListBox1->Items()->SetStrings(index, PageTable[index].name);
  ListBox1->Items()->SetStrings(to, PageTable[to].name);
  // The selection follows the moved page, so repeated clicks carry the same page further.
  ListBox1->SetItemIndex(to);
  changed_ = true;
}

void TPageMngr::Button3Click(TObject *) { Move(-1); }
void TPageMngr::Button4Click(TObject *) { Move(1); }
