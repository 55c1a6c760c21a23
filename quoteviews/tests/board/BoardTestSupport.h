// The quote board on a page: the page fixture with its stand-in frame, the quote board
// registered for its kind, a colour table whose colours are all different and demo quotes
// for the fixture instruments.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../ColorProbe.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/Menu.h"
#include "platform/RichEdit.h"
#include "quoteviews/TextPane.h"
#include "quoteviews/ColumnSchemes.h"
#include "quoteviews/TReport.h"
#include "sim/MarketFixtures.h"

class BoardTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    UseDistinctColors();
    for (int i = 12; i <= 14; ++i) {
      FontTable[i] = FONTITEM{};
      std::snprintf(FontTable[i].face, sizeof FontTable[i].face, "%s", "宋体");
      FontTable[i].size = 12;
    }
    FreeColumnSchemes();
    RegisterViewClass<TReport>(VIEW_REPORT);
    for (int m = 0; m < 4; ++m) {
      for (int i = 0; i < M(m)->count; ++i) DemoQuote(STKPTR(static_cast<BYTE>(m), 0, static_cast<WORD>(i)), i);
    }
  }
  void TearDown() override {
    PageGuiTest::TearDown();
    FreeColumnSchemes();
  }

  // A left click on character `at` of the first line of a text (a double-byte character
  // counts as one), as a trader clicks a link shown there.
  void ClickCharacter(TWinControl *edit, int at) {
    POINT p{};
    SendMessage(edit->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), at);
    driver_.Click(edit, POINT{p.x + 3, p.y + 4});
    driver_.Pump();
  }
  // The links the text views hand to the browser, in order, while `run` runs.
  std::vector<std::string> LinksOpenedBy(const std::function<void()> &run) {
    std::vector<std::string> links;
    SetLinkOpener([&links](const std::string &url) {
      links.push_back(url);
      return true;
    });
    run();
    SetLinkOpener(nullptr);
    return links;
  }

  // A text view's hidden "联动(&S)" (`item`) in the context menu that `open` opens: never
  // offered, checked as the view's linked flag at each opening; it inverts the flag and,
  // turning it off, clears the check of the frame's "联动(&S)".
  void CheckHiddenLinkedItem(TMultiViewChild *view, TMenuItem *item, const std::function<void()> &open) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption, "联动(&S)");
    EXPECT_FALSE(item->Visible);
    for (bool linked : {true, false, true}) {
      view->SetLinked(linked);
      platform::PopupMenuScript::Clear();
      driver_.AnswerPopupMenuNothing();
      open();
      driver_.Pump();
      EXPECT_EQ(item->Checked, linked);
      const auto shown = platform::PopupMenuScript::Shown();
      ASSERT_FALSE(shown.empty());
      for (const auto &i : shown.back().items) EXPECT_NE(platform::PlainMenuText(i.text), "联动");
    }
    frame_->Menus()->SetChecked(FrameMenuFlag::Linked, true);
    item->Click();  // off: the frame's item loses its check
    EXPECT_FALSE(view->IsLinked());
    EXPECT_FALSE(frame_->Menus()->Checked(FrameMenuFlag::Linked));
    frame_->Menus()->SetChecked(FrameMenuFlag::Linked, true);
    item->Click();  // on: the frame's item stays
    EXPECT_TRUE(view->IsLinked());
    EXPECT_TRUE(frame_->Menus()->Checked(FrameMenuFlag::Linked));
  }

 public:
  int userBlockA() const { return blockA; }
  int userBlockB() const { return blockB; }
  static int emptyBlock() { return TBlockGroup::FindBlockByName("空板块")->number; }


  // A quote that moves with the instrument's place: some up, some down, some unchanged.
  void DemoQuote(const STKPTR &s, int i) {
    STKNAME &n = M(s.market)->names[s.index];
    n.priceDivisor = 100;
    n.decimals = static_cast<BYTE>(s.market == 3 ? 2 : 1);
    n.volumeUnit = 1;
    STKREAL &q = M(s.market)->quotes[s.index];
    std::memset(&q, 0, sizeof q);
    const DWORD base = 300000 + 12345 * static_cast<DWORD>(i);
    q.reference = base;
    q.open = base + 200;
    q.high = base + 1500;
    q.low = base - 900;
    q.last = i % 3 == 0 ? base + 800 : (i % 3 == 1 ? base - 600 : base);
    q.volume = 1000.0f + 137.0f * static_cast<float>(i);
    q.amount = s.market == 3 ? 123456789.0f * static_cast<float>(i + 1) : 52000.0f + 10.0f * static_cast<float>(i);
    q.lastVolume = static_cast<float>(2 + i);
    q.SetTime(14, 30 + i % 30, 5);
    q.bid[0] = {q.last - 100, 12};
    q.ask[0] = {q.last + 100, 31};
  }

  // A page with one quote board whose view data holds these tabs and current block, showing
  // the instrument (the empty handle for none).
  TReport *OpenBoard(const std::vector<int> &tabs, int block, const STKPTR &stk = STKPTR(),
                     const std::function<void(MVCDATA_12 &)> &data = nullptr) {
    OpenPage(1);
    TMultiViewChild *empty = Child(0);
    MVCDATA_12 &d = *empty->viewData;
    d.tabCount = static_cast<DWORD>(tabs.size());
    for (size_t i = 0; i < tabs.size() && i < 64; ++i) d.tabs[i] = static_cast<WORD>(tabs[i]);
    d.blockNo = static_cast<DWORD>(block);
    if (data) data(d);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_REPORT, &attr);
    attr.stk = stk;
    page_->ReplaceView(empty->node, attr, false);
    driver_.Pump();
    return Board();
  }
  TReport *Board() { return dynamic_cast<TReport *>(Child(0)); }

  static std::vector<std::string> StringsOf(TStrings *strings) {
    std::vector<std::string> out;
    for (int i = 0; i < strings->Count(); ++i) out.push_back(strings->Strings(i));
    return out;
  }
  static std::vector<std::string> TabCaptions(TReport *board) { return StringsOf(board->Tabs->Tabs()); }
  std::vector<int> TabBlocks(TReport *board) {
    return std::vector<int>(board->tabBlocks, board->tabBlocks + board->tabCount);
  }
  // The colour index of a pixel of the grid.
  int GridColor(TReport *board, int x, int y) {
    return ColorIndexOf(static_cast<COLORREF>(driver_.PixelAt(board->DrawGrid1, POINT{x, y})));
  }
  // The rectangle of a cell in grid client coordinates.
  static RECT Cell(TReport *board, int col, int row) { return board->DrawGrid1->CellRect(col, row); }
  // The column of a field (-1).
  static int ColumnOf(TReport *board, int field) {
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c) {
      if (board->attributes.columns[c] == field) return c;
    }
    return -1;
  }
  // A click on line `line` of a news or notes list: the line shows inverted in the list's
  // own colours (COLOR28 behind COLOR27 text), the other lines COLOR28 on COLOR27.
  void ExpectListSelectionInTheViewsColours(TListBox *list, int line, int other) {
    ASSERT_GT(list->Items()->Count(), std::max(line, other));
    auto middle = [](const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    driver_.Click(list, middle(list->ItemRect(line)));
    driver_.Pump();
    ASSERT_EQ(list->ItemIndex(), line);
    list->Invalidate();
    driver_.Pump();
    // The ground right of the text, off the focus frame's edges.
    auto ground = [&](int i) {
      const RECT r = list->ItemRect(i);
      return ColorIndexOf(static_cast<COLORREF>(driver_.PixelAt(list, POINT{r.right - 8, (r.top + r.bottom) / 2})));
    };
    auto textColour = [&](int i) {
      const RECT r = list->ItemRect(i);
      for (const auto &t : driver_.DrawnTexts(list))
        if (t.rect.top >= r.top && t.rect.bottom <= r.bottom + 1 && t.text == list->Items()->Strings(i))
          return ColorIndexOf(t.color);
      return -2;
    };
    EXPECT_EQ(ground(line), 27);  // COLOR28
    EXPECT_EQ(textColour(line), 26);  // COLOR27
    EXPECT_EQ(ground(other), 26);
    EXPECT_EQ(textColour(other), 27);
  }
  std::string CodeOf(const STKPTR &s) {
    const STKNAME &n = M(s.market)->names[s.index];
    return std::string(n.code, strnlen(n.code, sizeof n.code));
  }
};
