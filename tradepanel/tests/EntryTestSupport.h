// Order entry logged in at the broker peer through the real plug-in: the first tradable
// contract in the entry with a price tick of 2 and a quote the test sets, and the fields of
// the orders the peer received.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tradepanel/OrderEntry.h"
#include "tradepanel/tests/PanelTestSupport.h"

namespace paneltest {

class EntryTest : public PanelTest {
 protected:
  // The layout the test works on (the classic panel unless a test says otherwise).
  virtual bool Simple() const { return false; }

  void SetUp() override {
    PanelTest::SetUp();
    ASSERT_TRUE(ShowAndLogIn());
    ASSERT_GT(TradableContracts().count, 0);
    Params().SimpleUI = Simple() ? 1 : 0;
    panel_->Panel7Resize(nullptr);
    driver_.Pump();
    entry_ = panel_->OrderEntry();
    ASSERT_NE(entry_, nullptr);
    info_ = &TradableContracts().items[0];
    info_->priceTick = 2;
    contract_ = std::string(info_->contract, strnlen(info_->contract, 8));
    entry_->SetQuoteSource([this](const CContractInfo &) { return quote_; });
    // The engine filled the contract box in table order.
    ASSERT_EQ(entry_->ComboBox1->Items()->Count(), TradableContracts().count);
    EXPECT_EQ(entry_->ComboBox1->Items()->Strings(0), contract_);
    if (Simple()) {
      entry_->ComboBox1001->SetText(contract_);
      entry_->ComboBox1001Exit(nullptr);
    } else {
      entry_->ComboBox1->SetText(contract_);
      entry_->ComboBox1Exit(nullptr);
    }
    platform::MessageBoxScript::Clear();
    peer_.ClearRequestLog();
  }

  // The fields of the last order request after the contract: direction, open/close,
  // hedge, volume, price.
  std::vector<std::string> LastOrder() {
    auto requests = peer_.RequestsOf("6021");
    if (requests.empty()) return {};
    std::vector<std::string> f;
    std::string r = requests.back(), part;
    for (char ch : r) {
      if (ch == '|') {
        f.push_back(part);
        part.clear();
      } else {
        part += ch;
      }
    }
    for (size_t i = 0; i + 5 < f.size(); ++i)
      if (f[i] == contract_) return {f[i + 1], f[i + 2], f[i + 3], f[i + 4], f[i + 5]};
    return {};
  }

  // One-click ordering set as the stored setting sets it (the boxes' warning is not asked).
  void SetOneClick(bool on) {
    for (TXPCheckBox *box : {entry_->CheckBox1, entry_->CheckBox1001, entry_->XPCheckBox2}) {
      box->SetClicksDisabled(true);
      box->SetChecked(on);
      box->SetClicksDisabled(false);
    }
  }

  TOrderEntry *entry_ = nullptr;
  CContractInfo *info_ = nullptr;
  std::string contract_;
  EntryQuote quote_{3000, 3004, 2};
};

}  // namespace paneltest
