// The block dialog (板块设置) worked as a trader works it, for the tests that make and
// delete user blocks through it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "datacore/TBlockGroup.h"
#include "forms/FormsDriver.h"
#include "platform/MessageBox.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModiBk.h"

// Inside the block dialog (the active form): 新建, the member editor given the instrument
// of its candidate row `row` and the name, OK.
inline void MakeBlockInDialog(forms::FormsDriver &driver, const std::string &name, int row) {
  auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
  ASSERT_NE(dialog, nullptr);
  driver.AnswerNextModal([&driver, name, row] {
    auto *editor = dynamic_cast<TModiBk *>(driver.ActiveForm());
    ASSERT_NE(editor, nullptr);
    ASSERT_GT(editor->CandidateList->Items()->Count(), row);
    const RECT r = editor->CandidateList->Items()->Item(row)->DisplayRect(drBounds);
    driver.DoubleClick(editor->CandidateList, POINT{r.left + 12, (r.top + r.bottom) / 2});
    editor->NameEdit->SetText(name);
    driver.Click(editor->OkBtn);
  });
  driver.Click(dialog->NewBtn);
}

// In the block dialog: the block named `name` selected, 删除, 是.
inline void DeleteBlockInDialog(forms::FormsDriver &driver, TEdtBlk *dialog, const std::string &name) {
  const auto &numbers = dialog->ListedNumbers();
  for (size_t row = 0; row < numbers.size(); ++row) {
    const BLOCKINFO *b = TBlockGroup::GetBlock(numbers[row]);
    if (b && name == b->name) {
      dialog->BlockList->SetItemIndex(static_cast<int>(row));
      driver.AnswerNextMessageBox(IDYES);
      driver.Click(dialog->DeleteBtn);
      return;
    }
  }
  ADD_FAILURE() << "no block " << name;
}

// The block dialog opened by `open` (a menu command), `inDialog` run inside it, closed by
// 取消.
inline void RunBlockDialog(forms::FormsDriver &driver, const std::function<void(TEdtBlk *)> &inDialog,
                           const std::function<void()> &open) {
  driver.AnswerNextModal([&driver, inDialog] {
    auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    inDialog(dialog);
    driver.Click(dialog->CancelBtn);
  });
  open();
  driver.Pump();
}
