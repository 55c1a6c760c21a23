// Broker login against the simulated back office: the login request, the login result
// block and report, the server group with its random start and wrap-around, the stop on a
// wrong password, the -11 retry, the proxy kinds, the version refusal, the first-login
// copy, and the session end.
#include <dirent.h>

#include <algorithm>
#include <set>

#include "datacore/ProtectedSecret.h"
#include "elib/CDesEnc.h"
#include "platform/Library.h"
#include "tradegate/BrokerLibrary.h"
#include "tradegate/TradeGateLogin.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::kResultBadArgument;
using tradegate::kResultLoginRefused;
using tradegate::kResultNoSession;
using tradegate::kResultOk;

// Drives TradeInitialize, mostly through the fixture's Login(), against a simulated broker and
// compares what each side saw. The peer records the opened sessions and can be told to refuse or
// fail the next requests, while the test window collects the posted events and a script records
// the message boxes. Settings are written to the sandbox before a login, because the login reads
// its servers, proxy and keys from there. An open session makes a further login fail, so tests
// that log in repeatedly call TradeFinalize in between.
class LoginTest : public BrokerTest {};

TEST_F(LoginTest, SuccessfulLoginSendsTheRequestPostsCode9AndOpensTheSession) {
  ASSERT_EQ(Login(), kResultOk);
  // Lets the posted messages reach the test window before the events are examined.
  platform::PumpUntilIdle();

  // The login request, with the station's adapter address and the broker id.
  auto opens = peer_.Opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].loginText,
            std::string("R|") + kStationCode + "||6011|||" + account_.account + "|" + account_.password +
                "|127.0.0.1|1|1|");
  EXPECT_EQ(opens[0].brokerId, account_.brokerId);
  EXPECT_EQ(opens[0].proxyKind, 0);

  // One attempt announced (server 0), then code 9 with the login result block.
  EXPECT_EQ(Attempts(), std::vector<int>{0});
  auto logins = EventsOf(tradegate::kEventLogin);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].status, 0);
  // The event carries the address of a block in lParam: three status bytes, 29 zero bytes up to
  // offset 32, then the report's file name as a terminated string.
  const char *block = reinterpret_cast<const char *>(logins[0].lParam);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], account_.login.status14);
  EXPECT_EQ(block[1], account_.login.status15);
  EXPECT_EQ(block[2], account_.login.status30);
  for (int i = 3; i < 32; ++i) EXPECT_EQ(block[i], 0) << i;
  const std::string reportName = ReportName(".txt");
  EXPECT_STREQ(block + 32, reportName.c_str());

  // Session values.
  char date[16] = {};
  tradegate::GetTradeDate(date);
  EXPECT_EQ(std::string(date), account_.tradingDate);
  // The sizes include the terminator: an account of 16 characters or a password of 41 is refused
  // at login, so neither can overrun its buffer here.
  char name[32] = {}, acct[16] = {}, pw[41] = {};
  tradegate::GetInvestor(name, acct, pw);
  EXPECT_EQ(std::string(name), account_.login.customerName);
  EXPECT_EQ(std::string(acct), account_.account);
  EXPECT_EQ(std::string(pw), account_.password);

  // The server chosen is remembered in the user's Consign.ini.
  EXPECT_NE(ReadFileBytes(Native("user/Consign.ini")).find("server=0"), std::string::npos);

  // The login report, written in the current folder.
  const std::string report = ReadFileBytes(ReportFile(".txt"));
  // Searching backwards from position 0 can only match at the very start, so this checks how the
  // report begins without fixing the rest of it.
  EXPECT_EQ(report.rfind("\r\n 客户名称:     " + account_.login.customerName + "          客户号: " +
                             account_.account + "\r\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find(" 上次登录方式: 网上交易\r\n\r\n 在线人数/最大可登录人数：" + account_.login.online),
            std::string::npos);
}

TEST_F(LoginTest, LoginReplyIsLoggedPlainAndEncipheredWithoutThePassword) {
  ASSERT_EQ(Login(), kResultOk);
  const std::string base = InvestorFolder() + "tradelog/" + account_.tradingDate + "tradeodr";
  const std::string plain = ReadFileBytes(base + ".txt");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0], '<');
  EXPECT_EQ(plain.substr(plain.size() - 2), "\r\n");
  EXPECT_NE(plain.find("|Y|"), std::string::npos);
  const size_t stampEnd = plain.find("> ");
  ASSERT_NE(stampEnd, std::string::npos);
  // Cuts the stamp and the line end off: 2 characters for "> " in front and 2 for CR LF behind,
  // hence the 4 taken from the length.
  const std::string text = plain.substr(stampEnd + 2, plain.size() - stampEnd - 4);

  // The enciphered copy: stamp, text, CR LF under the default log key.
  const std::string dat = ReadFileBytes(base + ".dat");
  CDesEnc cipher(tradegate::kDefaultLogKey);
  std::vector<std::string> records;
  size_t at = 0;
  while (at < dat.size()) {
    std::vector<char> out(dat.size());
    uint32_t length = 0;
    size_t used = cipher.DecryptRecord(dat.data() + at, dat.size() - at, out.data(), out.size(), &length);
    // A record that uses no bytes would leave the position where it is, so the test must stop here
    // instead of looping.
    ASSERT_GT(used, 0u);
    records.emplace_back(out.data(), length);
    at += used;
  }
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].size(), 26u);
  EXPECT_EQ(records[0][0], '<');
  EXPECT_EQ(records[1], text);
  EXPECT_EQ(records[2], "\r\n");

  // Neither a log nor a report carries the password in clear.
  const std::string report = ReadFileBytes(ReportFile(".txt"));
  // In the log the password is looked for as a whole field between bars, so that the same digits
  // inside a longer number do not count; the report is searched for the bare text.
  const std::string needle = "|" + account_.password + "|";
  EXPECT_EQ(plain.find(needle), std::string::npos);
  EXPECT_EQ(report.find(account_.password), std::string::npos);
}

TEST_F(LoginTest, LogKeyComesFromTheSharedSetting) {
  WriteServers({{"s", "127.0.0.1", peer_.Port(), 0}}, "[TradeLog]\r\nLogKey=K7M2P9Q4R8T1W6Z3\r\n");
  ASSERT_EQ(Login(), kResultOk);
  const std::string dat = ReadFileBytes(InvestorFolder() + "tradelog/" + account_.tradingDate + "tradeodr.dat");
  ASSERT_FALSE(dat.empty());
  char out[64];
  uint32_t length = 0;
  CDesEnc configured("K7M2P9Q4R8T1W6Z3");
  // Only the first record is read. It is the stamp, whose 26 characters fit the buffer even when
  // padded to 32, and under the right key it starts with '<'.
  ASSERT_GT(configured.DecryptRecord(dat.data(), dat.size(), out, sizeof(out), &length), 0u);
  EXPECT_EQ(out[0], '<');
  CDesEnc fallback(tradegate::kDefaultLogKey);
  // The wrong key still yields a record, because the call reports success either way; only the
  // text shows that the key did not match.
  ASSERT_GT(fallback.DecryptRecord(dat.data(), dat.size(), out, sizeof(out), &length), 0u);
  EXPECT_NE(out[0], '<');
}

TEST_F(LoginTest, CancelFormVersionComesFromTheReplyElseFromTheSharedSetting) {
  WriteServers({{"s", "127.0.0.1", peer_.Port(), 0}}, "", "Version=6\r\n");
  // A version of 0 in the reply counts as not given, so the 6 of the shared setting is used. With
  // 8 in the reply below, the setting is still 6 but the reply wins.
  peer_.Edit([](sim::BrokerAccount &a) { a.cancelFormVersion = 0; });
  ASSERT_EQ(Login(), kResultOk);
  EXPECT_EQ(tradegate::Session().cancelFormVersion, 6);
  tradegate::TradeFinalize();
  // The session end clears the value, so the second login cannot pass on what the first one left.
  EXPECT_EQ(tradegate::Session().cancelFormVersion, 0);
  peer_.Edit([](sim::BrokerAccount &a) { a.cancelFormVersion = 8; });
  ASSERT_EQ(Login(), kResultOk);
  EXPECT_EQ(tradegate::Session().cancelFormVersion, 8);
}

// Five servers; group 1 holds servers 0, 2 and 4 (list order). All refuse.
class GroupTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    const int port = peer_.Port();
    WriteServers({{"a", "127.0.0.1", port, 1},
                  {"b", "127.0.0.1", port, 2},
                  {"c", "127.0.0.1", port, 1},
                  {"d", "127.0.0.1", port, 0},
                  {"e", "127.0.0.1", port, 1}});
  }
};

TEST_F(GroupTest, AttemptsRunThroughTheGroupInListOrderWrappingFromTheChosenStart) {
  struct Case {
    size_t pick;
    std::vector<int> order;
  };
  for (const Case &c : {Case{0, {0, 2, 4}}, Case{1, {2, 4, 0}}, Case{2, {4, 0, 2}}}) {
    Events().clear();
    platform::MessageBoxScript::Clear();
    // The pick is a position within the group, not in the server list: count is 3 although five
    // servers are listed. Pick 1 means server 2, then 4, then back round to 0.
    tradegate::SetServerPick([&c](size_t count) {
      EXPECT_EQ(count, 3u);
      return c.pick;
    });
    // One refusal for each server of the group. With fewer, a later server would accept and the
    // login would succeed before the whole order was seen.
    peer_.RefuseNext("6011", sim::kErrAccountUnknown, "服务器忙", 3);
    // serverIndex 2 is s3, whose group is 1.
    EXPECT_EQ(Login(2), kResultLoginRefused);
    EXPECT_EQ(Attempts(), c.order) << "start " << c.pick;
    auto boxes = platform::MessageBoxScript::Records();
    // Three servers refused, but the user sees a single box, shown with the broker's own text.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "登录交易失败");
    EXPECT_EQ(boxes[0].text, "服务器忙");
    EXPECT_TRUE(boxes[0].type & MB_TOPMOST);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR);
  }
}

TEST_F(GroupTest, RandomStartStaysInTheGroup) {
  std::set<int> starts;
  for (int i = 0; i < 24; ++i) {
    Events().clear();
    // The first server refuses and the next one accepts, so each round also passes through the
    // step to another server; the start is still the first attempt recorded.
    peer_.RefuseNext("6011", sim::kErrAccountUnknown, "服务器忙", 1);
    ASSERT_EQ(Login(0), kResultOk);
    auto attempts = Attempts();
    ASSERT_FALSE(attempts.empty());
    starts.insert(attempts[0]);
    // The session has to end before the next round can log in, and the event blocks are given back
    // once the messages have been delivered.
    tradegate::TradeFinalize();
    platform::PumpUntilIdle();
    FreeBlocks();
  }
  for (int s : starts) EXPECT_TRUE(s == 0 || s == 2 || s == 4) << s;
  // With an even choice among three servers, 24 equal starts would come up about once in 3^23
  // runs, so a failure here points to a fixed start.
  EXPECT_GT(starts.size(), 1u);
}

TEST_F(GroupTest, WrongPasswordStopsAfterTheFirstServer) {
  // Position 1 of the group is server 2. Unlike the refusals in the tests above, a wrong password
  // is not tried on servers 4 and 0.
  tradegate::SetServerPick([](size_t) { return size_t{1}; });
  EXPECT_EQ(Login(0, "999999x"), kResultLoginRefused);
  EXPECT_EQ(Attempts(), std::vector<int>{2});
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("密码不正确"), std::string::npos) << boxes[0].text;
}

TEST_F(GroupTest, GroupWithoutServersIsABadArgument) {
  // serverIndex 5 has no entry, so its group is 0, which no server has.
  WriteServers({{"a", "127.0.0.1", peer_.Port(), 1}, {"b", "127.0.0.1", peer_.Port(), 2}});
  // The empty group is found before any server is announced, so there is neither an attempt event
  // nor a box.
  EXPECT_EQ(Login(5), kResultBadArgument);
  EXPECT_TRUE(Attempts().empty());
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(LoginTest, MinusElevenIsRetriedOnceOnTheSameServer) {
  peer_.FailNext("6011", -11, "连接超时", 1);
  ASSERT_EQ(Login(), kResultOk);
  platform::PumpUntilIdle();
  // The retry is not announced again: two requests reach the broker, but the window hears of
  // server 0 once and gets one login event.
  EXPECT_EQ(Attempts(), std::vector<int>{0});
  EXPECT_EQ(EventsOf(tradegate::kEventLogin).size(), 1u);
  tradegate::TradeFinalize();

  Events().clear();
  // Two failures use up the first try and its single retry, so this login is refused with the text
  // of the failure.
  peer_.FailNext("6011", -11, "连接超时", 2);
  EXPECT_EQ(Login(), kResultLoginRefused);
  EXPECT_EQ(Attempts(), std::vector<int>{0});
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "连接超时");
  EXPECT_TRUE(peer_.WaitForConnections(0, 20000));
  // Both scripted failures were used: the attempt was made twice, not more.
  EXPECT_EQ(Login(), kResultOk);
}

// A broker library that cannot initialise or start ends the login at the first server with
// its own result and no box; the library is stopped and cleaned up, nothing is opened, and
// a later login with a working library succeeds.
TEST_F(LoginTest, ALibraryThatCannotStartEndsTheLoginAtOnceWithoutABox) {
  WriteServers({{"a", "127.0.0.1", peer_.Port(), 0}, {"b", "127.0.0.1", peer_.Port(), 0}});
  tradegate::SetServerPick([](size_t) { return size_t{0}; });
  const std::string path = tradegate::BrokerLibrary::PathToBind();
  ASSERT_FALSE(path.empty());
  // Loading the path the login will bind gives the same module, so the results set through it
  // apply to the login's own calls.
  HMODULE module = LoadLibrary(path.c_str());
  ASSERT_NE(module, nullptr);
  auto setStartResults = reinterpret_cast<void (*)(int, int)>(GetProcAddress(module, "NorvonKsiSetStartResults"));
  ASSERT_NE(setStartResults, nullptr);

  struct Case {
    int initSystem, start;
  };
  // The first case fails at initialising, the second at starting. Both codes come back as the same
  // kResultStartFailed.
  for (const Case &c : {Case{-5, 0}, Case{0, -6}}) {
    SCOPED_TRACE(testing::Message() << c.initSystem << " " << c.start);
    Events().clear();
    platform::MessageBoxScript::Clear();
    setStartResults(c.initSystem, c.start);
    EXPECT_EQ(Login(), tradegate::kResultStartFailed);
    platform::PumpUntilIdle();
    EXPECT_EQ(Attempts(), std::vector<int>{0});  // the second server is not tried
    EXPECT_TRUE(EventsOf(tradegate::kEventLogin).empty());
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    EXPECT_TRUE(peer_.Opens().empty());
    EXPECT_EQ(tradegate::QueryOrder(1), kResultNoSession);
  }
  // The results are kept in the loaded module, so without this reset the login below, and those of
  // later tests in this process, would fail too.
  setStartResults(0, 0);
  Events().clear();
  EXPECT_EQ(Login(), kResultOk);
  // The module stays loaded, as the plug-in keeps the library it bound.
}

TEST_F(LoginTest, ProxyKindFollowsUseProxyAndTheUserName) {
  struct Case {
    int useProxy;
    int certUser;
    const char *user;
    int kind;
  };
  // A user name counts only when CertUser is set and the name is not empty. It turns kind 2 into 3
  // and 4 into 5, while UseProxy=2 gives kind 1 either way. The value 7 is handled like 3.
  const Case cases[] = {{0, 1, "u", 0}, {1, 0, "", 2}, {1, 1, "u", 3}, {1, 1, "", 2}, {2, 0, "", 1},
                        {2, 1, "u", 1}, {3, 0, "", 4}, {3, 1, "u", 5}, {7, 1, "u", 5}};
  for (const Case &c : cases) {
    WriteNative("user/server.ini", "[ProxyServer]\r\nUseProxy=" + std::to_string(c.useProxy) +
                                       "\r\nAddress=127.0.0.1\r\nPort=1\r\nCertUser=" + std::to_string(c.certUser) +
                                       "\r\nUserName=" + c.user + "\r\nPassword=pp\r\n");
    // The file is rewritten between rounds, so cached settings must be dropped or the login would
    // still see the previous round's proxy.
    platform::FlushProfileCache();
    Login();
    auto opens = peer_.Opens();
    ASSERT_FALSE(opens.empty());
    EXPECT_EQ(opens.back().proxyKind, c.kind) << c.useProxy << " " << c.certUser << " " << c.user;
    // The name is passed on whenever CertUser is set, even in the first case, where no proxy is
    // used and the kind is 0.
    EXPECT_EQ(opens.back().proxyUser, c.certUser ? c.user : "");
    tradegate::TradeFinalize();
    platform::PumpUntilIdle();
    FreeBlocks();
  }
}

TEST_F(LoginTest, ProtectedProxyPasswordReachesTheLibraryInItsPlainForm) {
  MakeDir("keys");
  SetSecretKeyFolder(Native("keys"));
  std::string stored;
  ASSERT_TRUE(ProtectSecret("proxy-pw-7", &stored));
  struct Case {
    std::string stored;
    std::string passed;
  };
  // Protected, in clear (older settings), and protected for someone else (unreadable).
  std::string foreign = stored;
  // Swaps the last character for one that is sure to differ: '0' becomes '1', anything else
  // becomes '0'. The text keeps its protected form but can no longer be opened.
  foreign[foreign.size() - 1] = foreign.back() == '0' ? '1' : '0';
  for (const Case &c : {Case{stored, "proxy-pw-7"}, Case{"plain-pw", "plain-pw"}, Case{foreign, ""}}) {
    WriteNative("user/server.ini", "[ProxyServer]\r\nUseProxy=1\r\nAddress=127.0.0.1\r\nPort=1080\r\nCertUser=1\r\n"
                                   "UserName=u\r\nPassword=" + c.stored + "\r\n");
    platform::FlushProfileCache();
    ASSERT_EQ(Login(), kResultOk) << c.stored;
    // A stored password that cannot be opened is passed as empty and does not stop the login; the
    // stored text itself must not reach the library.
    EXPECT_EQ(peer_.Opens().back().proxyPassword, c.passed) << c.stored;
    tradegate::TradeFinalize();
    platform::PumpUntilIdle();
    FreeBlocks();
  }
  // The key folder is a setting outside the fixture, so it is reset and does not keep pointing
  // into this test's sandbox.
  SetSecretKeyFolder("");
}

TEST_F(LoginTest, PasswordsThatCannotTravelAsOneFieldAreRefused) {
  // A bar would split the password into two fields of the request, a line break is refused as
  // well, and 41 characters are one more than the 40 that fit.
  for (const std::string &password : {std::string("12|34"), std::string("12\r\n"), std::string(41, '1')}) {
    EXPECT_EQ(Login(0, password), kResultBadArgument);
    EXPECT_TRUE(peer_.Opens().empty());
  }
  // A user folder so long that the report names would not fit the event blocks.
  const std::string longPath(tradegate::kMaxUserFolderLength + 1, 'u');
  EXPECT_EQ(tradegate::TradeInitialize(window_, kTradeMessage, 0, account_.account.c_str(),
                                       account_.password.c_str(), (longPath + "\\Consign.ini").c_str()),
            kResultBadArgument);
}

TEST_F(LoginTest, WrongOrMissingLibraryVersionIsRefusedBeforeAnyServer) {
  for (const std::string &folder : {platform::ProgramFolder() + "/badversion/", Native("CFG/")}) {
    platform::MessageBoxScript::Clear();
    Events().clear();
    tradegate::SetBrokerLibraryFolder(folder);
    // Here the version is checked before the servers, so no attempt is announced and a box is
    // shown. A library that fails to start behaves the other way round: server 0 is announced and
    // there is no box.
    EXPECT_EQ(Login(), kResultNoSession) << folder;
    EXPECT_TRUE(Attempts().empty());
    auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "文件 KSInterB2C.dll 版本不匹配。  ");
    EXPECT_EQ(boxes[0].caption, "登录失败");
    EXPECT_EQ(boxes[0].owner, window_);
  }
  EXPECT_TRUE(peer_.Opens().empty());
  EXPECT_EQ(peer_.ConnectionCount(), 0u);
}

TEST_F(LoginTest, AcceptedVersionsAreExactlyTheTwoTexts) {
  EXPECT_TRUE(tradegate::BrokerLibrary::IsAcceptedVersion("1, 1, 2008, 129"));
  EXPECT_TRUE(tradegate::BrokerLibrary::IsAcceptedVersion("1, 5, 2010, 1021"));
  // The comparison covers the whole text: other spacing, a trailing blank, and "1, 1, 2008, 12",
  // which is only the beginning of an accepted version, are all turned down.
  for (const char *v : {"1, 5, 2010, 1022", "1,5,2010,1021", "1, 5, 2010, 1021 ", "", "1, 1, 2008, 12"})
    EXPECT_FALSE(tradegate::BrokerLibrary::IsAcceptedVersion(v)) << v;
  EXPECT_EQ(tradegate::BrokerLibrary::FileVersionOf(platform::ProgramFolder() + "/KSInterB2C.dll"),
            "1, 5, 2010, 1021");
}

// KSInterB2C.dll that cannot be loaded, beside a KSInterB2CD.dll: the login binds the
// second library, when its version is an accepted one; one of another version is not bound.
TEST_F(LoginTest, AMainLibraryThatCannotBeLoadedGivesWayToTheSecondOne) {
  // The library files of this system carry the ".so" ending for the names ending in ".dll".
  const std::string good = ReadFileBytes(platform::ProgramFolder() + "/KSInterB2C.so");
  const std::string bad = ReadFileBytes(platform::ProgramFolder() + "/badversion/KSInterB2C.so");
  // An ELF header of a 64-bit file takes 64 bytes, so the two bytes changed below are sure to
  // exist.
  ASSERT_GT(good.size(), 64u);
  ASSERT_GT(bad.size(), 64u);
  // The same library without program headers: its version reads, but it cannot be loaded.
  std::string unloadable = good;
  // Without program headers the loader finds no segments to map and gives up, while the file's
  // contents, version included, stay where they were.
  unloadable[56] = 0;  // e_phnum
  unloadable[57] = 0;
  struct Case {
    const char *folder;
    const std::string *second;
    int result;
  };
  for (const Case &c : {Case{"ksi_fallback", &good, kResultOk}, Case{"ksi_badsecond", &bad, kResultNoSession}}) {
    SCOPED_TRACE(c.folder);
    MakeDir(c.folder);
    WriteNative(std::string(c.folder) + "/KSInterB2C.so", unloadable);
    WriteNative(std::string(c.folder) + "/KSInterB2CD.so", *c.second);
    const std::string folder = Native(c.folder) + "/";
    ASSERT_EQ(tradegate::BrokerLibrary::FileVersionOf(folder + "KSInterB2C.dll"), "1, 5, 2010, 1021");
    tradegate::SetBrokerLibraryFolder(folder);
    platform::MessageBoxScript::Clear();
    Events().clear();
    EXPECT_EQ(Login(), c.result);
    // No box appears even when the second library is turned down, unlike the case where the main
    // library has the wrong version.
    EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    EXPECT_EQ(GetModuleHandle((folder + "KSInterB2C.dll").c_str()), nullptr);
    // The second library may be loaded only if the login succeeded; one of another version must
    // not stay in the process.
    EXPECT_EQ(GetModuleHandle((folder + "KSInterB2CD.dll").c_str()) != nullptr, c.result == kResultOk);
    tradegate::TradeFinalize();
  }
}

TEST_F(LoginTest, FirstLoginCopiesTheUserFilesOnceAndNeverOverwrites) {
  WriteNative("user/Consign.ini", "[Script]\r\nTimeOut=7\r\n");
  WriteNative("user/ordrtime.ini", "o");
  WriteNative("user/Dealed.dat", "d");
  MakeDir("user/stoporder");
  MakeDir("user/stoporder/sub");
  WriteNative("user/stoporder/a.sto", "stop-a");
  WriteNative("user/stoporder/sub/b.sto", "stop-b");
  MakeDir("user/tradelog");
  WriteNative("user/tradelog/20110301tradere.txt", "old log");
  // A file the investor already has stays as it is.
  MakeDir("user/" + account_.account);
  WriteNative("user/" + account_.account + "/ordrtime.ini", "investor's own");

  ASSERT_EQ(Login(), kResultOk);
  const std::string inv = InvestorFolder();
  EXPECT_TRUE(NativeExists(inv + "FilesCop.ied"));
  // Searched for one entry instead of compared whole, because a login also writes its server
  // choice into the user's Consign.ini.
  EXPECT_NE(ReadFileBytes(inv + "Consign.ini").find("TimeOut=7"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(inv + "ordrtime.ini"), "investor's own");
  EXPECT_EQ(ReadFileBytes(inv + "Dealed.dat"), "d");
  EXPECT_FALSE(NativeExists(inv + "pcorder.dat"));
  EXPECT_EQ(ReadFileBytes(inv + "stoporder/a.sto"), "stop-a");
  // Only the files directly in stoporder are copied; folders inside it are left out.
  EXPECT_FALSE(NativeExists(inv + "stoporder/sub"));
  EXPECT_EQ(ReadFileBytes(inv + "tradelog/20110301tradere.txt"), "old log");
  tradegate::TradeFinalize();

  // The second login copies nothing: the marker exists.
  WriteNative("user/pcorder.dat", "p");
  WriteNative("user/stoporder/c.sto", "stop-c");
  ASSERT_EQ(Login(), kResultOk);
  EXPECT_FALSE(NativeExists(inv + "pcorder.dat"));
  EXPECT_FALSE(NativeExists(inv + "stoporder/c.sto"));
}

TEST_F(LoginTest, BadArgumentsAreRefusedWithoutPostingAnything) {
  // Copies that live through the whole test, since the cases below keep only pointers to their
  // characters.
  const std::string a = account_.account, p = account_.password;
  const char *ini = "..\\user\\Consign.ini";
  struct Case {
    HWND window;
    UINT message;
    const char *account;
    const char *password;
    const char *ini;
  };
  const std::string longAccount(16, '8');
  const std::string longPassword(41, 'x');
  // Each case spoils one argument and leaves the others good, so a refusal can be traced to that
  // argument alone.
  const Case cases[] = {
      {nullptr, kTradeMessage, a.c_str(), p.c_str(), ini},
      {window_, 0, a.c_str(), p.c_str(), ini},
      {window_, kTradeMessage, nullptr, p.c_str(), ini},
      {window_, kTradeMessage, "", p.c_str(), ini},
      {window_, kTradeMessage, a.c_str(), nullptr, ini},
      {window_, kTradeMessage, a.c_str(), "", ini},
      {window_, kTradeMessage, a.c_str(), p.c_str(), nullptr},
      // The account becomes a folder name: plain letters and digits only.
      {window_, kTradeMessage, "..\\x", p.c_str(), ini},
      {window_, kTradeMessage, "a/b", p.c_str(), ini},
      {window_, kTradeMessage, longAccount.c_str(), p.c_str(), ini},
      {window_, kTradeMessage, a.c_str(), longPassword.c_str(), ini},
  };
  for (const Case &c : cases)
    EXPECT_EQ(tradegate::TradeInitialize(c.window, c.message, 0, c.account, c.password, c.ini), kResultBadArgument);
  // Delivers whatever a refused call might have posted; without it, an empty event list would
  // prove nothing.
  platform::PumpUntilIdle();
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(peer_.Opens().empty());
  EXPECT_FALSE(NativeExists(Native("user/x")));
}

TEST_F(LoginTest, ServerWithoutAddressOrPortIsABadArgument) {
  for (const ServerEntry &s : {ServerEntry{"a", "", peer_.Port(), 0}, ServerEntry{"a", "127.0.0.1", 0, 0}}) {
    WriteServers({s});
    Events().clear();
    EXPECT_EQ(Login(), kResultBadArgument);
    // The server is announced before its address and port are checked, so one attempt is seen
    // although no connection is opened.
    EXPECT_EQ(Attempts(), std::vector<int>{0});
  }
  EXPECT_TRUE(peer_.Opens().empty());
}

TEST_F(LoginTest, SecondInitializeWhileASessionIsOpenIsRefused) {
  ASSERT_EQ(Login(), kResultOk);
  platform::PumpUntilIdle();
  Events().clear();
  // The refusal comes before anything is announced or opened, so the window gets no event and the
  // broker still counts one opening.
  EXPECT_EQ(Login(), kResultBadArgument);
  platform::PumpUntilIdle();
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(peer_.Opens().size(), 1u);
  // The first session is untouched.
  char acct[16] = {};
  // Null may be passed for the values that are not wanted.
  tradegate::GetInvestor(nullptr, acct, nullptr);
  EXPECT_EQ(std::string(acct), account_.account);
  EXPECT_EQ(tradegate::QueryOrder(1), kResultOk);
}

// On Linux each running thread of the process has an entry under /proc/self/task. An id of 0 means
// that the thread has not recorded itself yet and counts as not alive.
bool ThreadAlive(long tid) { return tid != 0 && NativeExists("/proc/self/task/" + std::to_string(tid)); }
// A thread whose routine has returned leaves the task list a moment later (polled for up
// to 20 s: a loaded machine may take long to reap it).
bool ThreadGone(long tid) {
  // 20000 rounds of 1000 microseconds make up the 20 seconds. The return value asks once more, so
  // a thread that ends during the last wait still counts as gone.
  for (int i = 0; i < 20000 && ThreadAlive(tid); ++i) usleep(1000);
  return !ThreadAlive(tid);
}

TEST_F(LoginTest, FinalizeLeavesNoThreadNoConnectionAndNoSession) {
  ASSERT_EQ(Login(), kResultOk);
  tradegate::TradeGateSession &s = tradegate::Session();
  // The threads record their ids as they start (polled for up to 20 s).
  for (int i = 0; i < 20000 && (!s.workerTid || !s.pushTid); ++i) usleep(1000);
  // Copied while the session is open, because after TradeFinalize the session's own fields can no
  // longer be relied on for these ids.
  const long worker = s.workerTid, push = s.pushTid;
  ASSERT_TRUE(ThreadAlive(worker));
  ASSERT_TRUE(ThreadAlive(push));
  EXPECT_TRUE(peer_.WaitForConnections(1, 20000));

  tradegate::TradeFinalize();
  EXPECT_TRUE(ThreadGone(worker));
  EXPECT_TRUE(ThreadGone(push));
  EXPECT_TRUE(peer_.WaitForConnections(0, 20000));

  // Later exports answer as without a session.
  EXPECT_EQ(tradegate::QueryOrder(1), kResultNoSession);
  EXPECT_EQ(tradegate::QueryContract(), kResultNoSession);
  EXPECT_EQ(tradegate::QuerySingleOrder(0), -1);
  // Filled with a character beforehand, so that the empty results below show that the calls wrote
  // to the buffers and did not just leave them alone.
  char date[16] = "x", acct[16] = "x", pw[41] = "x", name[32] = "x";
  tradegate::GetTradeDate(date);
  tradegate::GetInvestor(name, acct, pw);
  EXPECT_STREQ(date, "");
  EXPECT_STREQ(acct, "");
  EXPECT_STREQ(name, "");
  for (char c : pw) EXPECT_EQ(c, 0);
  EXPECT_EQ(tradegate::TraderDllFree(nullptr), 0);
  tradegate::TradeFinalize();  // again: harmless

  // The block of code 9 stays valid after the session end and goes back once.
  platform::PumpUntilIdle();
  auto logins = EventsOf(tradegate::kEventLogin);
  ASSERT_EQ(logins.size(), 1u);
  // The block belongs to the pool, not to the session, so the window may still read it after the
  // session end until it gives it back.
  EXPECT_TRUE(tradegate::Pool().IsLiveBlock(reinterpret_cast<void *>(logins[0].lParam)));

  // A new session can begin.
  Events().clear();
  ASSERT_EQ(Login(), kResultOk);
}

TEST_F(LoginTest, StationCodeStaysAsItWasWhenTheAdapterCannotBeRead) {
  ASSERT_EQ(Login(), kResultOk);
  EXPECT_STREQ(tradegate::Session().stationCode, kStationCode);
  tradegate::TradeFinalize();
  setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, "none", 1);
  const int result = Login();
  // Restored before the result is checked: a failing ASSERT leaves the test at once and would pass
  // the unreadable adapter on to later tests.
  setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, kAdapterAddress, 1);
  ASSERT_EQ(result, kResultOk);
  // The station code outlives TradeFinalize, unlike the cancel form version, and is replaced only
  // when an adapter address can be read.
  EXPECT_STREQ(tradegate::Session().stationCode, kStationCode);
  EXPECT_EQ(peer_.Opens().back().loginText.rfind(std::string("R|") + kStationCode + "||6011|", 0), 0u);
}

TEST_F(LoginTest, InvestorFolderIsTheFolderOfTheConsignPath) {
  EXPECT_EQ(tradegate::UserFolderOf("..\\user\\Consign.ini"), "..\\user\\");
  EXPECT_EQ(tradegate::UserFolderOf("C:/norvon/user/Consign.ini"), "C:/norvon/user/");
  // Both kinds of slash end the folder part, and the separator is kept. A bare file name gives the
  // current folder, so an account can always be appended directly.
  EXPECT_EQ(tradegate::UserFolderOf("Consign.ini"), ".\\");
  EXPECT_EQ(tradegate::InvestorFolderOf("..\\user\\Consign.ini", "8001"), "..\\user\\8001\\");
}

}  // namespace
