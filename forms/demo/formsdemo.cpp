// formsdemo: a form of the class library on the screen (scripts/run shows it until the
// terminal exists): a menu, a tool bar of speed buttons, the basic controls filled with
// sample text (Chinese too), and a button that opens a modal dialog. It ends when its
// form is closed.
#include <string>

#include "forms/Forms.h"
#include "platform/ScreenBackend.h"

namespace {

template <class T>
T *Put(TWinControl *parent, TComponent *owner, int x, int y, int w, int h, const std::string &caption = {}) {
  T *c = new T(owner);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

TMenuItem *AddItem(TComponent *owner, TMenuItem *parent, const char *caption, TNotifyEvent onClick = {}) {
  auto *item = new TMenuItem(owner);
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  parent->Add(item);
  return item;
}

// The modal dialog the button opens: a question, a choice and OK / Cancel.
int ShowSettingsDialog(TLabel *status) {
  auto *dlg = NewForm<TForm>(Application);
  dlg->SetCaption("设置");
  dlg->SetBorderStyle(bsDialog);
  dlg->SetPosition(poMainFormCenter);
  dlg->SetBounds(0, 0, 320, 190);
  Put<TLabel>(dlg, dlg, 16, 16, 280, 20, "请选择刷新方式：");
  auto *automatic = Put<TRadioButton>(dlg, dlg, 24, 44, 200, 20, "自动刷新（每 5 秒）");
  Put<TRadioButton>(dlg, dlg, 24, 68, 200, 20, "手动刷新");
  automatic->SetChecked(true);
  Put<TCheckBox>(dlg, dlg, 24, 96, 200, 20, "启动时恢复窗口")->SetChecked(true);
  auto *ok = Put<TButton>(dlg, dlg, 130, 128, 80, 26, "确定");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  auto *cancel = Put<TButton>(dlg, dlg, 218, 128, 80, 26, "取消");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  const int result = dlg->ShowModal();
  status->SetCaption(result == mrOk ? "设置已保存" : "设置未改变");
  delete dlg;
  return result;
}

}  // namespace

int main() {
  platform::OpenScreen();
  Application->Initialize();
  Application->SetTitle("norvon 窗体演示");
  auto *form = NewForm<TForm>(Application);
  Application->SetMainForm(form);
  form->SetCaption("norvon 窗体演示");
  form->SetBounds(100, 60, 720, 520);
  form->OnClose = [](TObject *, TCloseAction &) { Application->Terminate(); };

  // The status line first: the bottom-aligned panel takes its place before the rest.
  auto *statusBar = new TPanel(form);
  statusBar->SetParent(form);
  statusBar->SetAlign(alBottom);
  statusBar->SetHeight(24);
  statusBar->SetCaption("");
  auto *status = Put<TLabel>(statusBar, form, 8, 5, 500, 16, "就绪");

  // The menu.
  auto *menu = new TMainMenu(form);
  TMenuItem *file = AddItem(form, menu->Items(), "文件(&F)");
  AddItem(form, file, "新建(&N)", [status](TObject *) { status->SetCaption("新建"); });
  AddItem(form, file, "打开(&O)...", [status](TObject *) { status->SetCaption("打开"); });
  AddItem(form, file, "-");
  AddItem(form, file, "退出(&X)", [form](TObject *) { form->Close(); });
  TMenuItem *view = AddItem(form, menu->Items(), "查看(&V)");
  AddItem(form, view, "工具栏(&T)")->Checked = true;
  AddItem(form, view, "状态栏(&S)")->Checked = true;
  TMenuItem *help = AddItem(form, menu->Items(), "帮助(&H)");
  AddItem(form, help, "关于(&A)...", [](TObject *) {
    Application->MessageBox("norvon 窗体演示\n类库的基本控件。", "关于", MB_OK | MB_ICONINFORMATION);
  });
  form->SetMenu(menu);

  // The tool bar: speed buttons on a top-aligned panel.
  auto *toolBar = new TPanel(form);
  toolBar->SetParent(form);
  toolBar->SetAlign(alTop);
  toolBar->SetHeight(30);
  toolBar->SetCaption("");
  const char *tools[] = {"新建", "打开", "保存", "打印"};
  for (int i = 0; i < 4; ++i) {
    auto *b = Put<TSpeedButton>(toolBar, form, 4 + i * 58, 3, 56, 24, tools[i]);
    b->SetFlat(true);
    const std::string what = tools[i];
    b->OnClick = [status, what](TObject *) { status->SetCaption("工具：" + what); };
  }

  // The basic controls.
  auto *basic = Put<TGroupBox>(form, form, 12, 44, 330, 330, "基本控件");
  Put<TLabel>(basic, form, 14, 26, 80, 18, "名称：");
  auto *name = Put<TEdit>(basic, form, 96, 22, 210, 22);
  name->SetText("张三 Zhang San");
  Put<TLabel>(basic, form, 14, 58, 80, 18, "数量：");
  auto *amount = Put<TEdit>(basic, form, 96, 54, 80, 22);
  auto *updown = Put<TUpDown>(basic, form, 176, 54, 16, 22);
  updown->SetMin(1);
  updown->SetMax(100);
  updown->SetAssociate(amount);
  updown->SetPosition(5);
  Put<TCheckBox>(basic, form, 14, 88, 200, 20, "显示网格线")->SetChecked(true);
  Put<TCheckBox>(basic, form, 14, 112, 200, 20, "声音提示");
  Put<TRadioButton>(basic, form, 14, 140, 90, 20, "日线")->SetChecked(true);
  Put<TRadioButton>(basic, form, 110, 140, 90, 20, "周线");
  Put<TRadioButton>(basic, form, 206, 140, 90, 20, "月线");
  auto *memo = Put<TMemo>(basic, form, 14, 170, 300, 110);
  memo->Lines()->Add("这是多行文本框 TMemo。");
  memo->Lines()->Add("中文与 English 混排，数字 1,234,567.89");
  memo->Lines()->Add("第三行：标点，。；：“引号”");
  memo->Lines()->Add("备注：演示文字，可以编辑。");
  auto *open = Put<TButton>(basic, form, 14, 290, 140, 28, "打开对话框...");
  open->OnClick = [status](TObject *) { ShowSettingsDialog(status); };

  // A coloured panel with a scroll bar beside the controls.
  auto *panel = Put<TPanel>(form, form, 356, 52, 340, 200, "面板 Panel");
  panel->SetColor(0xE8D8C0);
  auto *scroll = Put<TScrollBar>(form, form, 356, 264, 340, 18);
  scroll->SetMax(100);
  scroll->SetPosition(30);
  Put<TStaticText>(form, form, 356, 296, 340, 20, "拖动标题栏移动窗口，拖动边框改变大小。");

  Application->Run();
  return 0;
}
