// Stored passwords: the protected form round trip, clear text of earlier versions, values
// that this user and machine cannot open, a key file that is not fit for use, and the
// upgrade of a clear quote password once it has served a login.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "datacore/ProtectedSecret.h"
#include "datacore/tests/QuoteLinkTestSupport.h"

namespace {

class ProtectedSecretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = sim::MakeTempFolder("secret");
    ASSERT_FALSE(root.empty());
    keys = root + "/home/.config/norvon";
    SetSecretKeyFolder(keys);
  }
  void TearDown() override {
    SetSecretKeyFolder("");
    sim::RemoveTree(root);
  }
  static mode_t Mode(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  std::string root;
  std::string keys;
};

TEST_F(ProtectedSecretTest, ProtectedFormRoundTripsAndItsKeyIsTheUsersAlone) {
  const char *password = "密码pass1";
  std::string stored, again;
  ASSERT_TRUE(ProtectSecret(password, &stored));
  ASSERT_TRUE(ProtectSecret(password, &again));
  EXPECT_TRUE(IsProtectedSecret(stored.c_str()));
  EXPECT_EQ(stored.rfind("NVP1:", 0), 0u);
  EXPECT_EQ(stored.find("pass1"), std::string::npos);
  EXPECT_NE(stored, again);  // a fresh nonce every time

  char out[64];
  EXPECT_EQ(UnprotectSecret(stored.c_str(), out, sizeof out), kSecretProtected);
  EXPECT_STREQ(out, password);
  EXPECT_EQ(UnprotectSecret(again.c_str(), out, sizeof out), kSecretProtected);
  EXPECT_STREQ(out, password);

  EXPECT_EQ(Mode(keys), 0700u);
  EXPECT_EQ(Mode(keys + "/secret.key"), 0600u);
  struct stat st;
  ASSERT_EQ(stat((keys + "/secret.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 32);

  // Cut to a small buffer without halving the GBK character.
  char small[4];
  EXPECT_EQ(UnprotectSecret(stored.c_str(), small, sizeof small), kSecretProtected);
  EXPECT_STREQ(small, "密");

  // Nothing to protect: an empty value.
  ASSERT_TRUE(ProtectSecret("", &stored));
  EXPECT_EQ(stored, "");
}

TEST_F(ProtectedSecretTest, ClearTextOfEarlierVersionsIsReadAsItIs) {
  char out[32];
  const char *clear[] = {"oldpass", "", "NVP1:", "NVP1:zz", "NVP1:0011"};
  for (const char *value : clear) {
    EXPECT_EQ(UnprotectSecret(value, out, sizeof out), kSecretClear) << value;
    EXPECT_STREQ(out, value);
  }
  // Reading clear text never makes a key.
  struct stat st;
  EXPECT_NE(stat((keys + "/secret.key").c_str(), &st), 0);
}

TEST_F(ProtectedSecretTest, DamagedOrForeignValuesOpenToNothing) {
  std::string stored;
  ASSERT_TRUE(ProtectSecret("secret1", &stored));
  char out[32];

  std::string damaged = stored;
  damaged[10] = damaged[10] == 'A' ? 'B' : 'A';
  EXPECT_EQ(UnprotectSecret(damaged.c_str(), out, sizeof out), kSecretUnreadable);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(UnprotectSecret(stored.substr(0, stored.size() - 2).c_str(), out, sizeof out), kSecretUnreadable);

  // Another user's key (another key folder): unreadable, and no key is made for it.
  SetSecretKeyFolder(root + "/other");
  EXPECT_EQ(UnprotectSecret(stored.c_str(), out, sizeof out), kSecretUnreadable);
  struct stat st;
  EXPECT_NE(stat((root + "/other/secret.key").c_str(), &st), 0);
}

TEST_F(ProtectedSecretTest, AKeyFileOthersCanReadIsNeitherUsedNorReplaced) {
  std::string stored;
  ASSERT_TRUE(ProtectSecret("secret1", &stored));
  const std::string key = keys + "/secret.key";
  std::ifstream in(key, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();

  ASSERT_EQ(chmod(key.c_str(), 0644), 0);
  std::string again;
  EXPECT_FALSE(ProtectSecret("secret1", &again));
  char out[32];
  EXPECT_EQ(UnprotectSecret(stored.c_str(), out, sizeof out), kSecretUnreadable);
  std::ifstream check(key, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(check)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, before);

  // Back to the user alone, it serves again.
  ASSERT_EQ(chmod(key.c_str(), 0600), 0);
  EXPECT_EQ(UnprotectSecret(stored.c_str(), out, sizeof out), kSecretProtected);

  // A key file of the wrong size is refused as well.
  ASSERT_TRUE(sim::WriteTextFile(key, "short"));
  ASSERT_EQ(chmod(key.c_str(), 0600), 0);
  EXPECT_FALSE(ProtectSecret("secret1", &again));
}

TEST_F(ProtectedSecretTest, SettingsKeepOnlyTheProtectedForm) {
  const std::string ini = root + "/SERVER.INI";
  ASSERT_TRUE(WriteSecretSetting(ini.c_str(), "Server", "Password", "secret1"));
  const std::string text = sim::ReadFileText(ini);
  EXPECT_EQ(text.find("secret1"), std::string::npos) << text;
  EXPECT_NE(text.find("Password=NVP1:"), std::string::npos) << text;
  char out[32];
  EXPECT_EQ(ReadSecretSetting(ini.c_str(), "Server", "Password", out, sizeof out), kSecretProtected);
  EXPECT_STREQ(out, "secret1");
  EXPECT_EQ(ReadSecretSetting(ini.c_str(), "Server", "Missing", out, sizeof out), kSecretClear);
  EXPECT_STREQ(out, "");
}

// The quote password of an earlier version, in clear text, still logs in and is stored
// protected afterwards.
using QuotePasswordUpgradeTest = QuoteLinkTest;

TEST_F(QuotePasswordUpgradeTest, AClearQuotePasswordIsStoredProtectedAfterALogin) {
  peer.AddAccount("trader", "oldclear");
  UserFile("Server", "Password", "oldclear");
  {
    // A refused login leaves the value as it was.
    peer.AddAccount("trader", "different");
    TNormalClnt link;
    EXPECT_EQ(link.Connect(nullptr, 0), kConnectRefused);
    char stored[512];
    GetPrivateProfileString("Server", "Password", "", stored, sizeof stored, UserIni().c_str());
    EXPECT_STREQ(stored, "oldclear");
  }
  peer.AddAccount("trader", "oldclear");
  TNormalClnt link;
  ASSERT_EQ(link.Connect(nullptr, 0), kConnectOk) << link.MessageText();
  char stored[512];
  GetPrivateProfileString("Server", "Password", "", stored, sizeof stored, UserIni().c_str());
  EXPECT_TRUE(IsProtectedSecret(stored)) << stored;
  char plain[32];
  EXPECT_EQ(ReadSecretSetting(UserIni().c_str(), "Server", "Password", plain, sizeof plain), kSecretProtected);
  EXPECT_STREQ(plain, "oldclear");

  // And the protected form logs in as well.
  TNormalClnt second;
  EXPECT_EQ(second.Connect(nullptr, 0), kConnectOk) << second.MessageText();
}

}  // namespace
