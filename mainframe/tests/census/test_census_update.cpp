// The census on the update program's wizard ("在线升级", started by 工具 → 自动升级): its
// welcome page and, after 下一步, the server page.
#include <string>

#include "Loader/TClient.h"
#include "mainframe/tests/census/CensusSupport.h"

namespace {

// The wizard with its quit recorded instead of ending the program's loop.
class WalkedClient : public TClient {
 public:
  WalkedClient(TComponent *owner, const loader::LoaderSwitches &switches) : TClient(owner, switches) {}
  void QuitRequest() override {}
};

TEST(CensusUpdate, TheUpdateWizardsPagesHaveSomethingBehindEachControl) {
  forms::FormsDriver driver;
  Application->Initialize();
  census::Census census(driver);
  auto *wizard = NewForm<WalkedClient>(Application, loader::LoaderSwitches{});
  wizard->Show();
  driver.Pump();
  ASSERT_EQ(wizard->Page(), 0);
  census.WalkForm(wizard, "update wizard: welcome");
  driver.Click(wizard->Button1);
  ASSERT_EQ(wizard->Page(), 1);
  census.WalkForm(wizard, "update wizard: server");
  census.CheckPopupsCarried();
  for (const std::string &s : census.Summary()) std::cout << "  " << s << "\n";
  std::string dead;
  for (const census::Finding &f : census.Findings()) dead += "  " + census::Line(f) + "\n";
  EXPECT_TRUE(census.Findings().empty()) << dead;
  delete wizard;
  driver.Pump();
}

}  // namespace
