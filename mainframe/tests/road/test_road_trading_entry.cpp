// The order entry the user sees after the trading login, against the quote and broker
// peers: a contract typed into 合约 and left with Tab or Enter, or picked from the box's
// drop-down list, shows its ask on 买入 and its bid on 卖出 and "当前价" in the price box,
// as a contract taken from another view does. A contract code such as "al2412" is drawn
// with its letters evenly spaced, in the order entry and in the alert list.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/ListControls.h"
#include "quoteviews/TAlarm.h"
#include "quoteviews/TAlartfm.h"
#include "tradepanel/OrderEntry.h"
#include "trading/TradeParams.h"

namespace {

class RoadTradingEntry : public RoadTradingViews {
 protected:
  // Logs in to quotes and to trading; the simple entry is shown.
  TOrderEntry *StartEntry() {
    if (!StartShown()) return nullptr;
    TTradePanel *panel = Panel();
    if (!panel || !LogInToTrading(panel)) return nullptr;
    driver.Pump();
    return panel->OrderEntry();
  }
  // The texts drawn on the control, for messages.
  std::string Drawn(TWinControl *control) {
    std::string all;
    for (const auto &t : driver.DrawnTexts(control)) all += "[" + t.text + "]";
    return all;
  }
  // A click into the contract box's edit, its text selected and replaced by `typed`.
  void TypeInto(TXPComboBox *box, const std::string &typed) {
    driver.Click(box, POINT{10, box->Height() / 2});
    driver.PressKey("Home");
    driver.PressKey("Shift+End");
    driver.TypeText(typed);
  }
  // The widest run of blank columns between two inked ones inside the first drawn text
  // `text` of the control, in its picture (-1 when the text is not drawn). A column is
  // inked where a pixel stands out from the text's ground by a dark enough step.
  int WidestBlankIn(TWinControl *control, const std::string &text) {
    platform::Surface picture;
    if (!control || !platform::ComposeWindow(control->Handle(), &picture)) return -1;
    RECT window;
    GetWindowRect(control->Handle(), &window);
    POINT client{0, 0};
    ClientToScreen(control->Handle(), &client);
    const int dx = client.x - window.left, dy = client.y - window.top;
    auto luma = [](uint32_t p) -> int { return static_cast<int> (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10; };
    for (const auto &t : driver.DrawnTexts(control)) {
      if (t.text != text) continue;
      const RECT r = t.visible;
      const int ground = luma(picture.Pixel(r.left + dx, r.top + dy));
      int widest = 0, blank = -1;  // -1: before the first inked column
      for (int x = r.left; x < r.right; ++x) {
        bool inked = false;
        for (int y = r.top; y < r.bottom && !inked; ++y)
          inked = std::abs(luma(picture.Pixel(x + dx, y + dy)) - ground) >= 96;
        if (inked) {
          widest = std::max(widest, blank);
          blank = 0;
        } else if (blank >= 0) {
          ++blank;
        }
      }
      return widest;
    }
    return -1;
  }
  // A code whose letters are drawn evenly: no blank inside it wider than a sixth of its
  // font's em (the "l" of "al2412" left no hole before the digits).
  void ExpectEvenlyDrawn(TWinControl *control, const std::string &code, int em) {
    const int widest = WidestBlankIn(control, code);
    EXPECT_GE(widest, 0) << code << " is not drawn";
    EXPECT_LE(widest, (em + 5) / 6) << code;
  }
  // The drop button pressed and the contract's row of the list clicked.
  void PickFrom(TXPComboBox *box, const std::string &code) {
    COMBOBOXINFO info{};
    info.cbSize = 52;
    ASSERT_TRUE(SendMessage(box->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)));
    driver.Click(box, POINT{(info.rcButton.left + info.rcButton.right) / 2, box->Height() / 2});
    ASSERT_TRUE(box->DroppedDown());
    const int row = box->Items()->IndexOf(code);
    ASSERT_GE(row, 0) << code;
    SendMessage(info.hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
    const int height = static_cast<int>(SendMessage(info.hwndList, LB_GETITEMHEIGHT, 0, 0));
    RECT item{};
    SendMessage(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    POINT at{item.left + 10, item.top + height / 2};
    ClientToScreen(info.hwndList, &at);
    driver.MouseAt(WM_MOUSEMOVE, at);
    driver.MouseAt(WM_LBUTTONDOWN, at);
    driver.MouseAt(WM_LBUTTONUP, at);
    ASSERT_FALSE(box->DroppedDown());
  }
};

TEST_F(RoadTradingEntry, ATypedOrPickedContractPricesTheOrderButtons) {
  TOrderEntry *entry = StartEntry();
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->Simple());
  TXPComboBox *box = entry->ComboBox1001;
  ASSERT_GE(account.contracts.size(), 4u);
  enum How { kTab, kEnter, kPick };
  struct Case {
    const char *name;
    How how;
    int keyboardOp;  // with keyboard ordering the focus stays in the box until the key
    bool upper;      // typed in capitals
  };
  const Case cases[] = {{"Tab", kTab, 0, false},
                        {"Tab, keyboard ordering", kTab, 1, true},
                        {"Enter, keyboard ordering", kEnter, 1, false},
                        {"picked from the list", kPick, 0, false}};
  size_t next = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const sim::BrokerContract &contract = account.contracts[next++];
    const std::string code = contract.code;
    const double tick = contract.tick, last = contract.price;
    // The contract's market: its best bid one tick below the deal, its ask one above.
    ASSERT_TRUE(Deal(code, last));
    Params().KeyboardOp = c.keyboardOp;
    if (c.how == kPick) {
      PickFrom(box, code);
    } else {
      std::string typed = code;
      if (c.upper)
        for (char &ch : typed) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      TypeInto(box, typed);
      EXPECT_EQ(box->Text(), typed);
      driver.PressKey(c.how == kTab ? "Tab" : "Enter");
    }
    driver.Pump();
    EXPECT_FALSE(box->Focused());
    const std::string ask = PriceText(code, last + tick), bid = PriceText(code, last - tick);
    EXPECT_EQ(entry->XPEdit1002->Text(), "当前价");
    EXPECT_TRUE(driver.FindText(entry->XPButton1032, ask).has_value()) << ask << " " << Drawn(entry->XPButton1032);
    EXPECT_TRUE(driver.FindText(entry->XPButton1033, bid).has_value()) << bid << " " << Drawn(entry->XPButton1033);
    EXPECT_TRUE(ShowsInPixels(entry->XPButton1032, ask));
    // A new quote of the contract moves the prices on the buttons.
    ASSERT_TRUE(Deal(code, last + 2 * tick));
    const std::string newAsk = PriceText(code, last + 3 * tick);
    EXPECT_TRUE(driver.FindText(entry->XPButton1032, newAsk).has_value()) << newAsk << " " << Drawn(entry->XPButton1032);
    if (c.how == kTab && c.keyboardOp == 0) Shot(entry->Panel1012, "order_entry_typed_contract");
  }
  Params().KeyboardOp = 0;
}

// A code with a narrow letter before its digits: drawn without a hole in the contract box
// of the order entry and in the code column of the alert list ("工具" / "预警设置(&S)").
TEST_F(RoadTradingEntry, ACodeWithANarrowLetterIsDrawnEvenly) {
  TOrderEntry *entry = StartEntry();
  ASSERT_NE(entry, nullptr);
  std::string code;
  int index = -1;
  for (size_t i = 0; i < account.contracts.size() && code.empty(); ++i)
    if (account.contracts[i].code.find_first_of("il") < account.contracts[i].code.find_first_of("0123456789")) {
      code = account.contracts[i].code;
      index = static_cast<int>(i);
    }
  ASSERT_FALSE(code.empty()) << "no code with an i or an l";
  TXPComboBox *box = entry->ComboBox1001;
  PickFrom(box, code);
  ASSERT_EQ(box->Text(), code);
  driver.Pump();
  ExpectEvenlyDrawn(box, code, 12);
  Shot(entry->Panel1012, "order_entry_code");

  // An alert of the contract, then the alert list from the menu.
  ASSERT_NE(AlarmEngine, nullptr);
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
  AlarmData alert;
  alert.instrument = STKPTR(sim::kBrokerContractMarket, 0, quotes->Index(code));
  alert.priceUpper = static_cast<float>(account.contracts[static_cast<size_t>(index)].price * 2);
  ASSERT_GE(AlarmEngine->Add(alert), 0);
  TMenuItem *settings = frame->MainMenu1->FindPath("工具/预警设置(&S)");
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, settings->Command()));
  driver.Pump();
  auto *list = dynamic_cast<TAlartfm *>(VisibleForm("预警设置"));
  ASSERT_NE(list, nullptr);
  list->RefreshList();
  driver.Pump();
  ASSERT_EQ(list->BaseGrid->Cells(0, 1), code);
  ExpectEvenlyDrawn(list->BaseGrid, code, 12);
  Shot(list, "alert_list_code");
  list->Close();
  driver.Pump();
  while (AlarmEngine->Count() > 0) AlarmEngine->Remove(0);
}

}  // namespace
