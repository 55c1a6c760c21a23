/*
 * Lets the user edit the bindings of the shared HotKeyTable in a grid and writes them back. The
 * constructor fills one row per usable command; the confirm button walks the same commands, parses
 * each cell into its table entry and compares the entry's formatted text with what was typed.
 * Declining a correction ends the walk with the dialog still open, so the table is saved only
 * after a pass in which each row matched or was corrected. A second tab swaps the grid for a
 * read-only help text.
 */
#include "mainframe/TSetHotkeyDlg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/TUtilData.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

namespace {

constexpr const char *kHelpText =
    "可以输入的键名:\r\n"
    "  CTRL  ALT  SHIFT  ENTER  TAB  BACKSPACE  INSERT  DELETE\r\n"
    "  HOME  END  PAGEUP  PAGEDOWN  UP  LEFT  DOWN  RIGHT  SPACE\r\n"
    "  F1 至 F12, 字母 A 至 Z, 数字 0 至 9 以及标点键\r\n"
    "\r\n"
    "CTRL、ALT、SHIFT 和 ENTER 与其他键一起使用，以“+”连接。\r\n"
    "\r\n"
    "例如:\r\n"
    "  CTRL+A\r\n"
    "  81+ENTER\r\n"
    "  0\r\n";

// The table's commands in table order (up to the end mark).
template <typename F>
void ForEachCommand(F f) {
  // A commandId of 0 ends the table early. An entry whose id or list position is out of range is
  // skipped, so callbacks can use listPos as a grid row (0 to 81) unchecked. The entry goes by
  // reference so that it can be edited, and a callback that returns false stops the walk.
  for (int i = 0; i < kHotKeyCount && HotKeyTable[i].commandId != 0; ++i) {
    HOTKEYITEM &item = HotKeyTable[i];
    if (item.commandId < 1 || item.commandId > kHotKeyCommands) continue;
    if (item.listPos < 0 || item.listPos >= TSetHotkeyDlg::kRows) continue;
    if (!f(item)) return;
  }
}

// strnlen bounds the read, since a name that fills its array has no terminating NUL.
std::string NameOf(const HOTKEYITEM &item) { return std::string(item.name, strnlen(item.name, sizeof item.name)); }

}  // namespace

TSetHotkeyDlg::TSetHotkeyDlg(TComponent *owner) : TForm(owner) {
  SetName("SetHotkeyDlg");
  SetCaption("设置快捷键");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(440);
  SetClientHeight(420);

  TabControl1 = new TXPTabControl(this);
  TabControl1->SetParent(this);
  TabControl1->SetName("TabControl1");
  TabControl1->SetBounds(8, 8, 424, 370);
  TabControl1->Tabs()->Add("快捷键");
  TabControl1->Tabs()->Add("帮助");
  TabControl1->OnChange = Method(this, &TSetHotkeyDlg::TabControl1Change);

  StringGrid1 = new TStringGrid(this);
  StringGrid1->SetParent(TabControl1);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetBounds(6, 28, 412, 336);
  StringGrid1->SetFixedCols(0);
  // With no header row, grid row n is list position n.
  StringGrid1->SetFixedRows(0);
  StringGrid1->SetColCount(2);
  StringGrid1->SetRowCount(kRows);
  StringGrid1->SetDefaultRowHeight(18);
  StringGrid1->SetColWidths(0, 100);
  StringGrid1->SetColWidths(1, 280);
  StringGrid1->SetOptions(StringGrid1->Options() | goEditing);
  ForEachCommand([this](HOTKEYITEM &item) {
    char text[48];
    TUtilData::FormatHotKey(&item, text, sizeof text);
    StringGrid1->SetCells(0, item.listPos, NameOf(item));
    StringGrid1->SetCells(1, item.listPos, text);
    return true;
  });

  Memo1 = new TXPMemo(this);
  Memo1->SetParent(TabControl1);
  Memo1->SetName("Memo1");
  Memo1->SetBounds(6, 28, 412, 336);
  Memo1->SetReadOnly(true);
  Memo1->SetText(kHelpText);
  Memo1->SetVisible(false);

  XPButton1 = new TXPButton(this);
  XPButton1->SetParent(this);
  XPButton1->SetName("XPButton1");
  XPButton1->SetCaption("确定");
  XPButton1->SetBounds(268, 388, 78, 24);
  XPButton1->SetDefault(true);
  // No modal result is set on this button, because the handler must first see whether the rows
  // pass.
  XPButton1->OnClick = Method(this, &TSetHotkeyDlg::XPButton1Click);
  XPButton2 = new TXPButton(this);
  XPButton2->SetParent(this);
  XPButton2->SetName("XPButton2");
  XPButton2->SetCaption("取消");
  XPButton2->SetBounds(354, 388, 78, 24);
  XPButton2->SetCancel(true);
  XPButton2->SetModalResult(mrCancel);
}

void TSetHotkeyDlg::TabControl1Change(TObject *) {
  const bool help = TabControl1->TabIndex() == 1;
  StringGrid1->SetVisible(!help);
  Memo1->SetVisible(help);
}

void TSetHotkeyDlg::XPButton1Click(TObject *) {
  bool allPassed = true;
  ForEachCommand([this, &allPassed](HOTKEYITEM &item) {
    const std::string typed = StringGrid1->Cells(1, item.listPos);
    char buffer[256];
    // The parser gets a copy cut to 255 bytes, while the comparison below uses the full typed
    // text.
    std::snprintf(buffer, sizeof buffer, "%s", typed.c_str());
    TUtilData::ParseHotKey(&item, buffer);
    char formatted[48];
    TUtilData::FormatHotKey(&item, formatted, sizeof formatted);
    // Case is ignored: a typed ctrl+a passes when the entry formats as CTRL+A.
    if (platform::GbkEqualNoCase(formatted, typed)) return true;
    const std::string question = "“" + NameOf(item) + "”的快捷键“" + typed + "”格式不正确。点击“是”将其设置为“" + formatted +
                                 "”，点击“否”手工修改。";
    if (MessageBox(Handle(), question.c_str(), "错误", MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // The entry already holds the parsed binding, so only the cell has to be brought into line.
      StringGrid1->SetCells(1, item.listPos, formatted);
      return true;
    }
    // Back to the row to be mended.
    StringGrid1->SetRow(item.listPos);
    StringGrid1->SetCol(1);
    allPassed = false;
    return false;
  });
  // Without a modal result the dialog stays open for the correction, and the save is not reached.
  if (!allPassed) return;
  TUtilData::SaveHotKeys();
  SetModalResult(mrOk);
}
