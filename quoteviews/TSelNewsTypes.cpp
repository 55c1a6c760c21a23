/*
 * Builds the news type dialog in code and reads the type names from a profile file, splitting them
 * by the saved filter. Each list box is paired with a vector of type numbers, so that line i of
 * the box and element i of the vector are the same type. Move, reached from the double clicks and
 * from the two buttons, changes both halves of each pair together. The caller reads the result
 * from the vector, not from the texts.
 */
#include "quoteviews/TSelNewsTypes.h"

#include <cstdio>

#include "platform/Profile.h"
#include "quoteviews/NewsTypes.h"

TSelNewsTypes::TSelNewsTypes(TComponent *owner) : TForm(owner) {
  SetName("SelNewsTypes");
  SetCaption("选择新闻类型");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(460);
  SetClientHeight(300);
  auto label = [this](const char *name, const char *caption, int x) {
    auto *l = new TLabel(this);
    l->SetParent(this);
    l->SetName(name);
    l->SetCaption(caption);
    l->SetBounds(x, 10, 150, 16);
    return l;
  };
  Label1 = label("Label1", "已选择的类型:", 12);
  Label2 = label("Label2", "可供选择的类型:", 278);
  auto list = [this](const char *name, int x) {
    auto *l = new TListBox(this);
    l->SetParent(this);
    l->SetName(name);
    l->SetBounds(x, 30, 170, 220);
    return l;
  };
  ListBox1 = list("ListBox1", 12);
  ListBox2 = list("ListBox2", 278);
  auto button = [this](const char *name, const char *caption, int x, int y) {
    auto *b = new TButton(this);
    b->SetParent(this);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetBounds(x, y, x < 200 ? 70 : 80, 25);
    return b;
  };
  AddButton = button("AddButton", "添加 <-", 195, 90);
  RemoveButton = button("RemoveButton", "删除 ->", 195, 130);
  OkButton = button("OkButton", "确定", 284, 262);
  OkButton->SetDefault(true);
  OkButton->SetModalResult(mrOk);
  CancelButton = button("CancelButton", "取消", 368, 262);
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  ListBox1->OnDblClick = Method(this, &TSelNewsTypes::ListBox1DblClick);
  ListBox2->OnDblClick = Method(this, &TSelNewsTypes::ListBox2DblClick);
  // The buttons share the double-click handlers: removing acts on the current line of ListBox1,
  // adding on that of ListBox2.
  RemoveButton->OnClick = Method(this, &TSelNewsTypes::ListBox1DblClick);
  AddButton->OnClick = Method(this, &TSelNewsTypes::ListBox2DblClick);

  const NewsFilter filter = ReadNewsFilter();
  // Type numbers start at 1 and are read from keys ID1, ID2 and so on. A number without a name is
  // skipped in both lists, so a line's position does not give its type number; the vectors do.
  for (int n = 1; n <= kNewsTypeCount; ++n) {
    char key[16];
    std::snprintf(key, sizeof key, "ID%d", n);
    char name[256];
    GetPrivateProfileString(kNewsTypeSection, key, "", name, sizeof name, kNewsTypeFile);
    if (name[0] == '\0') continue;
    if (filter.Has(n)) {
      ListBox1->Items()->Add(name);
      types1.push_back(n);
    } else {
      ListBox2->Items()->Add(name);
      types2.push_back(n);
    }
  }
  if (!types1.empty()) ListBox1->SetItemIndex(0);
  if (!types2.empty()) ListBox2->SetItemIndex(0);
  moved = false;
}

void TSelNewsTypes::Move(TListBox *from, std::vector<int> &fromTypes, TListBox *to, std::vector<int> &toTypes) {
  if (fromTypes.empty()) return;
  int line = from->ItemIndex();
  // Without a current line (a negative index) the first line is moved.
  if (line < 0 || line >= static_cast<int>(fromTypes.size())) line = 0;
  // Text and number are copied before the deletions, which shift the later lines down.
  to->Items()->Add(from->Items()->Strings(line));
  toTypes.push_back(fromTypes[static_cast<size_t>(line)]);
  from->Items()->Delete(line);
  fromTypes.erase(fromTypes.begin() + line);
  if (!fromTypes.empty()) from->SetItemIndex(line > 0 ? line - 1 : 0);
  // Stays set even when the type is moved back again.
  moved = true;
}

void TSelNewsTypes::ListBox1DblClick(TObject *) { Move(ListBox1, types1, ListBox2, types2); }
void TSelNewsTypes::ListBox2DblClick(TObject *) { Move(ListBox2, types2, ListBox1, types1); }
