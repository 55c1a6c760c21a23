// Export and import through the formula manager: the selection messages, the save dialog
// with its overwrite question, one password prompt for formulas of one password, nothing
// written after a cancelled prompt, the overwrite question of an import and files of
// another format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elib/CDesEnc.h"
#include "forms/FormsDriver.h"
#include "formula/NrExport.h"
#include "formulaui/TIndexManagerDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "formulaui/tests/FormulaUiTestSupport.h"

using namespace formulaui_test;

namespace {

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class Exchange : public ManagerTest {
 protected:
  void SetUp() override {
    FormulaUiTest::SetUp();
    AddGroup("加密", {MakeFormula("PA", "X:C;", 0, {}, "same"), MakeFormula("PB", "Y:O;", 0, {}, "same")});
    for (const char *n : {"PA", "PB"}) FormulaStore.FindFormula(n)->flags |= kNrHasPassword;
    AddGroup("交换", {MakeFormula("X1", "A:C;"), MakeFormula("X2", "B:O;"), MakeFormula("X3", "C1:H;")});
  }
  // The next password prompt: checks its look, types the answer (empty: cancel).
  void AnswerPassword(const std::string &formula, const std::string &answer, bool expectBoxChecked = true) {
    driver_.AnswerNextModal([this, formula, answer, expectBoxChecked] {
      auto *ask = dynamic_cast<TInputTextDlg *>(driver_.ActiveForm());
      if (!ask) {
        ADD_FAILURE() << "no password prompt";
        driver_.PressKey("Esc");
        return;
      }
      EXPECT_EQ(ask->Caption(), "输入密码");
      EXPECT_EQ(ask->Label1->Caption(), "请输入指标 " + formula + " 的密码:");
      EXPECT_TRUE(ask->CheckBox1->Visible());
      EXPECT_EQ(ask->CheckBox1->Caption(), "所有加密指标均使用此密码");
      EXPECT_EQ(ask->CheckBox1->Checked(), expectBoxChecked);
      if (answer.empty()) {
        driver_.PressKey("Esc");
        return;
      }
      driver_.TypeText(answer);
      driver_.PressKey("Enter");
    });
  }
};

TEST_F(Exchange, NothingSelectedSaysSo) {
  Open(0);
  dlg->TreeView1->SetSelected(nullptr);
  dlg->O1->Click();
  dlg->TabControl1->SetTabIndex(2);
  dlg->TabControl1Change(nullptr);
  dlg->ListBox2->ClearSelection();
  dlg->O1->Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"请先选中要导出的分组或指标。  ", "请先选中要导出的指标。  "}));
  EXPECT_TRUE(driver_.Dialogs().empty());
}

TEST_F(Exchange, TwoFormulasOfOnePasswordAreExportedAfterOnePrompt) {
  Open(0);
  dlg->TabControl1->SetTabIndex(1);
  dlg->TabControl1Change(nullptr);
  SelectItems(dlg->ListBox1, {"PA", "PB", "X2"});
  driver_.AnswerFileDialog(bin + "/pair");
  AnswerPassword("PA", "SAME");
  AnswerPassword("PB", "");  // must stay unused
  dlg->O1->Click();
  EXPECT_EQ(forms::PendingModalAnswers(), 1u);
  forms::ClearModalAnswers();
  ASSERT_FALSE(driver_.Dialogs().empty());
  EXPECT_EQ(driver_.Dialogs()[0].title, "指标导出");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"共导出 3 个指标。  "}));
  ASSERT_TRUE(Exists(bin + "/pair.nio"));

  // Read back into an empty store: both groups, in store order.
  FormulaStore.Clear();
  dlg->FillLists();
  driver_.AnswerFileDialog(bin + "/pair.nio");
  dlg->I1->Click();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"加密/PA", "加密/PB", "交换/X2"}));
  EXPECT_EQ(BoxTexts().back(), "共导入 3 个指标。  ");
  EXPECT_EQ(dlg->modified, 1);
  EXPECT_EQ(dlg->ListBox1->Count(), 3);
}

// The box "所有加密指标均使用此密码" unticked at the first prompt: the right password is not
// remembered, so the second formula asks again, and its prompt shows the box as the user
// left it.
TEST_F(Exchange, AnUntickedBoxAsksForEveryProtectedFormula) {
  Open(0);
  SelectNode("加密");
  driver_.AnswerFileDialog(bin + "/each");
  driver_.AnswerNextModal([this] {
    auto *ask = dynamic_cast<TInputTextDlg *>(driver_.ActiveForm());
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->CheckBox1->Checked());
    driver_.Click(ask->CheckBox1);
    EXPECT_FALSE(ask->CheckBox1->Checked());
    driver_.Click(ask->Edit1);
    driver_.TypeText("same");
    driver_.PressKey("Enter");
  });
  AnswerPassword("PB", "same", false);
  dlg->O1->Click();
  EXPECT_EQ(forms::PendingModalAnswers(), 0u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"共导出 2 个指标。  "}));
}

TEST_F(Exchange, AWrongPasswordThenCancelWritesNothing) {
  const std::string path = bin + "/keep.nio";
  WriteFile(path, {'o', 'l', 'd'});
  Open(0);
  SelectNode("PA");
  // No to the overwrite question shows the dialog again; the same name, Yes.
  driver_.AnswerFileDialog(bin + "/keep");
  driver_.AnswerFileDialog(path);
  driver_.AnswerNextMessageBox(IDNO);
  driver_.AnswerNextMessageBox(IDYES);
  AnswerPassword("PA", "wrong");
  AnswerPassword("PA", "");
  dlg->O1->Click();
  EXPECT_EQ(forms::PendingModalAnswers(), 0u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"文件 " + path + " 已存在，覆盖吗？  ", "文件 " + path + " 已存在，覆盖吗？  ",
                                                  "没有导出任何指标。  "}));
  EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(Exists(bin + "/pit.dat"));
}

TEST_F(Exchange, AGroupNodeExportsItsFormulasAndACancelSkipsOnlyOne) {
  AddGroup("空组", {});
  Open(0);
  // The group node: each of its formulas; a cancelled password skips that one formula.
  SelectNode("加密");
  ASSERT_EQ(dlg->TreeView1->Selected()->Parent(), nullptr);
  driver_.AnswerFileDialog(bin + "/group.NIO");
  AnswerPassword("PA", "");
  AnswerPassword("PB", "same");
  dlg->O1->Click();
  EXPECT_EQ(forms::PendingModalAnswers(), 0u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"共导出 1 个指标。  "}));
  ASSERT_TRUE(Exists(bin + "/group.NIO")) << "a name ending in the extension in any case keeps it";
  EXPECT_FALSE(Exists(bin + "/group.NIO.nio"));
  EXPECT_FALSE(Exists(bin + "/pit.dat"));

  // A group without formulas writes nothing.
  SelectNode("空组");
  driver_.AnswerFileDialog(bin + "/empty");
  dlg->O1->Click();
  EXPECT_EQ(BoxTexts().back(), "没有导出任何指标。  ");
  EXPECT_FALSE(Exists(bin + "/empty.nio"));

  // Read back into an empty store: the group with the one formula that was given its password.
  FormulaStore.Clear();
  dlg->FillLists();
  driver_.AnswerFileDialog(bin + "/group.NIO");
  dlg->I1->Click();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"加密/PB"}));
  EXPECT_EQ(BoxTexts().back(), "共导入 1 个指标。  ");
  EXPECT_NE(FormulaStore.FindFormula("PB")->flags & kNrHasPassword, 0u) << "the password stays with the formula";
}

TEST_F(Exchange, ImportAsksYesNoCancelForNamesTheStoreHas) {
  // A file of X1..X3 with new descriptions and a new X4.
  auto *fileGroup = new CNrIndexGroup("交换");
  for (const char *n : {"X1", "X2", "X3", "X4"}) {
    CNrIndex *f = MakeFormula(n, "Z:C*2;");
    std::snprintf(f->description, sizeof(f->description), "%s", "新的");
    fileGroup->Add(f);
  }
  const std::string path = bin + "/swap.nio";
  ASSERT_EQ(NrExportFormulas(path.c_str(), NrSelectGroup(fileGroup), nullptr).exported, 4);
  delete fileGroup;

  Open(0);
  driver_.AnswerFileDialog(path);
  driver_.AnswerNextMessageBox(IDYES);
  driver_.AnswerNextMessageBox(IDNO);
  driver_.AnswerNextMessageBox(IDCANCEL);
  dlg->I1->Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"指标 X1 已存在，是否覆盖？  ", "指标 X2 已存在，是否覆盖？  ",
                                                  "指标 X3 已存在，是否覆盖？  ", "共导入 1 个指标。  "}));
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "确认");
  EXPECT_STREQ(FormulaStore.FindFormula("X1")->description, "新的");
  EXPECT_STREQ(FormulaStore.FindFormula("X1")->source, "Z:C*2;");
  EXPECT_STREQ(FormulaStore.FindFormula("X2")->description, "");
  EXPECT_EQ(FormulaStore.FindFormula("X4"), nullptr);
  EXPECT_EQ(dlg->ListBox1->Items()->IndexOf("X1 新的"), 2);

  // Again, Yes to everything: X4 is new and joins the lists.
  for (int i = 0; i < 3; ++i) driver_.AnswerNextMessageBox(IDYES);
  driver_.AnswerFileDialog(path);
  dlg->I1->Click();
  EXPECT_EQ(BoxTexts().back(), "共导入 4 个指标。  ");
  EXPECT_NE(FormulaStore.FindFormula("X4"), nullptr);
  EXPECT_GE(dlg->ListBox1->Items()->IndexOf("X4 新的"), 0);
}

TEST_F(Exchange, FilesOfAnotherFormatChangeNothing) {
  const std::string garbage = bin + "/garbage.nio";
  WriteFile(garbage, std::vector<uint8_t>(100, 0x5A));
  // Enciphered with the export key, but not an export stream.
  const std::string wrongMagic = bin + "/magic.nio";
  const std::vector<uint8_t> plain = {'N', 'r', 'I', 'n', 'd', 'e', 'x', 1, 0, 0, 0, 0};
  std::vector<uint8_t> enciphered;
  CDesEnc cipher(CNrIndexManager::ExportKey().c_str());
  ASSERT_EQ(cipher.EncryptToMemory(plain.data(), static_cast<uint32_t>(plain.size()), &enciphered), 1);
  WriteFile(wrongMagic, enciphered);

  const std::vector<std::string> before = Listing();
  Open(0);
  driver_.AnswerFileDialog(garbage);
  dlg->I1->Click();
  driver_.AnswerFileDialog(wrongMagic);
  dlg->I1->Click();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"导入时出现错误，可能是文件格式不正确。  ", "指标导出文件格式不正确。  "}));
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(dlg->modified, 0);
  EXPECT_FALSE(Exists(bin + "/pit.dat"));
}

}  // namespace
