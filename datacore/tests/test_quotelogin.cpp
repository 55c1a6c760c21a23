// The request link against the quote-server peer on loopback: logins through the balancer
// and directly, the cached login record, refusals, time-outs, the version check, the
// configuration files, the name tables, the password change and the asynchronous receive
// path.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/tests/QuoteLinkTestSupport.h"
#include "elib/PackTime.h"
#include "platform/Files.h"
#include "platform/Threads.h"

using sim::quote::ReplyFault;
using sim::quote::Role;

namespace {

// Runs TNormalClnt against a peer that plays both the balancer and the information server, and
// checks the two sides of an exchange: the frames the peer logged, and the results, texts, rights,
// ini values, files and window messages on the client. Accounts, served data, ini values and reply
// faults are set before the exchange they are meant for. Rights, recorded messages and debug texts
// outlive a single link, so tests that run several rounds clear what they count or compare. The
// asynchronous tests add a dispatcher and wait by pumping messages until the expected parts or
// events have come.
std::vector<std::string> &DebugTexts() {
  static std::vector<std::string> texts;
  return texts;
}
void RecordDebugText(const char *text) { DebugTexts().push_back(text); }

// The text runs from at to the first zero byte, so the field must be terminated within the body.
std::string Field(const std::vector<uint8_t> &body, size_t at) {
  return std::string(reinterpret_cast<const char *>(body.data() + at));
}
// Copied with memcpy because fields such as those at offsets 34 and 142 are not aligned to 4
// bytes.
uint32_t U32(const std::vector<uint8_t> &body, size_t at) {
  uint32_t v;
  std::memcpy(&v, body.data() + at, 4);
  return v;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<BYTE> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The UTC date of a file's last write as year * 10000 + month * 100 + day.
uint32_t FileDate(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  SYSTEMTIME t = platform::SystemTimeFromUnixMillis(static_cast<int64_t>(st.st_mtime) * 1000);
  // 6 May 2024 gives 20240506, the form of the dates the server sends. A missing file has given 0
  // above, which equals no real date.
  return t.wYear * 10000u + t.wMonth * 100u + t.wDay;
}

class RequestLinkTest : public QuoteLinkTest {
 protected:
  // Must run before Connect: NOJH=1 leaves the balancer out, and Address then names the
  // information server itself.
  void Direct() {
    ProgramIni("NOJH", "1");
    ProgramIni("Address", kInfoHost);
  }
  // A link logged in straight to the information server.
  std::unique_ptr<TNormalClnt> Connected() {
    Direct();
    auto link = std::make_unique<TNormalClnt>();
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failed login the caller still gets the link.
    EXPECT_EQ(link->Connect(nullptr, 0), kConnectOk) << link->MessageText();
    return link;
  }
  std::string CfgFile(const char *name) const { return tree.cfg + "/" + name; }
};

TEST_F(RequestLinkTest, LoginThroughTheBalancerTakesTheInformationServerFromTheRecord) {
  peer.AddAccount("trader", "secret1");
  // Year field 44, month 5 and day 6 pack to 44 * 512 + 5 * 32 + 6 = 22694. AccountDate is
  // expected to give them back as 440506, with the year field taken as it stands.
  Data().record.dosDate = static_cast<uint16_t>((44 << 9) | (5 << 5) | 6);
  Data().record.marketRights[0] = 0x80;   // market 0, category 0
  // The two right tables count differently: 0x40 is category 1 in a market's entry, but kind 2
  // here.
  Data().record.infoRights[0] = 0x40;     // information kind 2
  ProgramIni("Network", "5");

  TNormalClnt link;
  ASSERT_EQ(link.Connect(window, 0), kConnectOk) << link.MessageText();

  const auto frames = peer.Frames();
  // One login to the balancer, then the second login to the server its record names.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].role, Role::Balancer);
  EXPECT_EQ(frames[0].head.type, PKG_LOGIN);
  // Offsets in the login body: user at 0, password at 16, network kind at 28, hop at 60.
  ASSERT_EQ(frames[0].body.size(), 64u);
  EXPECT_EQ(Field(frames[0].body, 0), "trader");
  EXPECT_EQ(Field(frames[0].body, 16), "secret1");
  EXPECT_EQ(frames[0].body[28], 5);
  EXPECT_EQ(U32(frames[0].body, 60), 0u);  // to the balancer
  EXPECT_TRUE(frames[0].headOk);
  EXPECT_EQ(frames[1].role, Role::Info);
  EXPECT_EQ(frames[1].head.type, PKG_LOGIN2);
  EXPECT_EQ(frames[1].body.size(), 160u);

  EXPECT_EQ(ReadProgramIni("dsAddr"), kInfoHost);
  // The balancer's record is kept on disk, where a later Connect with 1 as its second argument
  // finds it. The server address starts at byte 114; its first and last bytes are checked.
  const std::vector<BYTE> cached = ReadBytes(CfgFile("dsinfo.dat"));
  ASSERT_EQ(cached.size(), 128u);
  EXPECT_EQ(cached[114], 127);
  EXPECT_EQ(cached[117], 2);

  EXPECT_TRUE(HasMarketRight(0, 0));
  EXPECT_FALSE(HasMarketRight(0, 1));
  EXPECT_TRUE(HasServiceRight(2));
  EXPECT_EQ(ClientRights().AccountDate(), 440506u);
  // Masked, so other bits of the connection state do not matter here.
  EXPECT_EQ(ConnectionState() & kConnectionRequestLink, kConnectionRequestLink);
  EXPECT_EQ(CountMessages(WM_CONNECT_SEARCH), 1u);
  EXPECT_EQ(CountMessages(WM_CONNECT_SERVER), 1u);
  EXPECT_EQ(link.LoginTime().wYear, PackTimeYear(ProgramClock));
  EXPECT_EQ(link.LoginTime().wSecond, 0);
}

TEST_F(RequestLinkTest, DirectLoginGoesToTheInformationServerWithHopTwo) {
  // A market has two bytes, highest bit first: 0x01 in byte 1 is the sixteenth bit of market 0,
  // and byte 2 starts market 1. The bit is set in the record and must still not read as a right.
  Data().record.marketRights[1] = 0x01;  // market 0, category 15: never a right
  Data().record.marketRights[2] = 0x40;  // market 1, category 1
  Direct();
  TNormalClnt link;
  ASSERT_EQ(link.Connect(window, 0), kConnectOk) << link.MessageText();
  const auto frames = peer.Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].role, Role::Info);
  EXPECT_EQ(frames[0].head.type, PKG_LOGIN);
  // The hop tells the server how the login came: 2 straight from the client, where the balancer
  // gets 0.
  EXPECT_EQ(U32(frames[0].body, 60), 2u);
  EXPECT_EQ(frames[0].body[28], 1);  // network kind by default
  EXPECT_EQ(peer.Accepted(Role::Balancer), 0);
  EXPECT_EQ(ReadProgramIni("dsAddr"), kInfoHost);
  EXPECT_EQ(CountMessages(WM_CONNECT_SERVER), 0u);
  EXPECT_TRUE(HasMarketRight(1, 1));
  EXPECT_FALSE(HasMarketRight(0, 15));
  EXPECT_FALSE(link.IsBalancerMode());
}

TEST_F(RequestLinkTest, CachedLoginRecordSkipsTheBalancer) {
  // Shorter than a record: result 1 and no traffic at all.
  ASSERT_TRUE(sim::WriteFileBytes(CfgFile("dsinfo.dat"), std::vector<BYTE>(100, 1).data(), 100));
  {
    TNormalClnt link;
    // The 1 makes Connect take its login from dsinfo.dat. 100 bytes are short of the 128 of a
    // record, so it ends before any connection is made.
    EXPECT_EQ(link.Connect(window, 1), kConnectFirstUnreachable);
  }
  EXPECT_EQ(peer.Accepted(Role::Balancer), 0);
  EXPECT_EQ(peer.Accepted(Role::Info), 0);

  // A whole record: its rights apply and the information server gets its session fields.
  peer.SetCheckSecondLogin(false);
  DSINFO record;
  std::memset(&record, 0, sizeof record);
  record.serverAddress[0] = 127;
  record.serverAddress[3] = 2;
  record.marketRights[0] = 0x20;  // market 0, category 2
  record.session1 = 77;
  ASSERT_TRUE(sim::WriteFileBytes(CfgFile("dsinfo.dat"), &record, sizeof record));
  TNormalClnt link;
  ASSERT_EQ(link.Connect(window, 1), kConnectOk) << link.MessageText();
  EXPECT_EQ(peer.Accepted(Role::Balancer), 0);
  const auto frames = peer.Frames();
  ASSERT_EQ(frames.size(), 1u);
  // The first frame is already the second login: the file's record takes the place of the
  // balancer's reply.
  EXPECT_EQ(frames[0].head.type, PKG_LOGIN2);
  // 77 stands in the file's record and nowhere else in the test, so finding it at offset 142 shows
  // where the session fields come from.
  EXPECT_EQ(U32(frames[0].body, 142), 77u);
  EXPECT_TRUE(HasMarketRight(0, 2));
  EXPECT_EQ(ReadProgramIni("dsAddr"), kInfoHost);
}

TEST_F(RequestLinkTest, RefusalsAndUnexpectedRepliesGiveTheirResultsAndTexts) {
  // Limits a fault to the balancer's answer to the first login; the cases below add what is wrong
  // with that answer.
  auto fault = [](ReplyFault::Action action) {
    ReplyFault f;
    f.role = static_cast<int>(Role::Balancer);
    f.requestType = PKG_LOGIN;
    f.action = action;
    return f;
  };
  struct Case {
    const char *name;
    ReplyFault fault;
    int result;
    std::string text;
  };
  std::vector<Case> cases;
  ReplyFault refuse = fault(ReplyFault::Action::Refuse);
  refuse.text = "用户已过期";
  cases.push_back({"refused", refuse, kConnectRefused, "用户已过期"});
  ReplyFault longRefusal = fault(ReplyFault::Action::Refuse);
  // Longer than the client keeps: of 300 characters 255 must be left, as the case below expects.
  longRefusal.text = std::string(300, 'x');
  cases.push_back({"long refusal", longRefusal, kConnectRefused, std::string(255, 'x')});
  ReplyFault otherType = fault(ReplyFault::Action::Modify);
  otherType.replyType = 99;
  cases.push_back({"other reply type", otherType, kConnectRefused, "未知错误。"});
  ReplyFault shortRecord = fault(ReplyFault::Action::Modify);
  // The type is right, but 100 bytes are no whole 128-byte record, so the reply counts as an
  // unknown one.
  shortRecord.truncateBody = 100;
  cases.push_back({"short record", shortRecord, kConnectRefused, "未知错误。"});
  ReplyFault accepted = fault(ReplyFault::Action::Modify);
  accepted.replyType = PKG_LOGIN2;  // the balancer must hand out a record
  cases.push_back({"no record from the balancer", accepted, kConnectRefused, "未知错误。"});
  // A closed connection or a bad header breaks the link itself and gives kConnectFailed; the
  // replies above arrived whole and give kConnectRefused.
  cases.push_back({"closed", fault(ReplyFault::Action::Close), kConnectFailed, "网络连接发生错误。"});
  ReplyFault badHeader = fault(ReplyFault::Action::Modify);
  badHeader.badHeader = sim::quote::BadHeader::Mark;
  cases.push_back({"bad header", badHeader, kConnectFailed, "网络连接发生错误。"});

  for (const Case &c : cases) {
    // Faults and rights would carry over into the next case, so both are cleared before its link
    // connects.
    peer.ClearFaults();
    peer.AddFault(c.fault);
    ClientRights().Clear();
    TNormalClnt link;
    EXPECT_EQ(link.Connect(nullptr, 0), c.result) << c.name;
    EXPECT_EQ(link.MessageText(), c.text) << c.name;
    EXPECT_EQ(ConnectionState(), 0) << c.name;
  }

  // The peer's own refusal of a wrong password.
  peer.ClearFaults();
  // The peer now expects another password while the client still sends the one from its settings.
  // The wording is the peer's own, so the text is only required not to be empty.
  peer.AddAccount("trader", "another");
  TNormalClnt link;
  EXPECT_EQ(link.Connect(nullptr, 0), kConnectRefused);
  EXPECT_STRNE(link.MessageText(), "");
}

TEST_F(RequestLinkTest, UnreachableServersAndSilentOnesEndWithTheirResults) {
  {
    ProgramIni("Port", "1");  // nothing listens there
    TNormalClnt link;
    EXPECT_EQ(link.Connect(nullptr, 0), kConnectFirstUnreachable);
  }
  // The balancer's real port is put back, or the next cases would already end at the first hop.
  ProgramIni("Port", std::to_string(peer.Port(Role::Balancer)));
  {
    peer.SetInfoAddress("127.0.0.3");  // the record names a host without the server
    TNormalClnt link;
    // The balancer answers and the second hop fails, which has a result of its own, apart from
    // kConnectFirstUnreachable.
    EXPECT_EQ(link.Connect(nullptr, 0), kConnectInfoUnreachable);
    peer.SetInfoAddress(kInfoHost);
  }
  // A server that accepts and never answers ends in the time-out, not in a hang.
  TimeoutFor(true);
  // A silent balancer stops the first login and a silent information server the second; both must
  // end in the same result and text.
  for (Role silent : {Role::Balancer, Role::Info}) {
    peer.SetSilent(silent, true);
    TNormalClnt link;
    EXPECT_EQ(link.Connect(nullptr, 0), kConnectFailed);
    EXPECT_STREQ(link.MessageText(), "服务器响应超时。");
    // Answers again before the next round, which has to get past the balancer to reach the silent
    // information server.
    peer.SetSilent(silent, false);
  }
}

TEST_F(RequestLinkTest, VersionCheckStartsTheUpdateLoaderOnlyForANewerVersion) {
  std::vector<std::string> started;
  bool startWorks = true;
  // Records the command line in place of starting anything. The locals are captured by reference,
  // so startWorks can be switched later to make the start fail.
  TNormalClnt::SetProcessStarter([&](const char *commandLine) {
    started.push_back(commandLine);
    return startWorks;
  });
  struct Case {
    const char *installed;  // null: no version.txt
    uint32_t server;
    int truncate;           // cut the reply's body to this many bytes (-1: whole)
    bool starts;
  };
  // Only a server version above the installed one starts the loader. A missing file counts as
  // older even than version 1, a line end after the number does no harm, a reply cut to 3 bytes
  // starts nothing, and neither does an installed number too large for 32 bits.
  const Case cases[] = {
      {"1203", 1204, -1, true},   {"1204", 1204, -1, false}, {"1205\r\n", 1204, -1, false},
      {nullptr, 1, -1, true},     {"1203", 1204, 3, false},  {"99999999999", 1204, -1, false},
  };
  // One login serves all the cases: the version exchange can be repeated on the same link.
  auto link = Connected();
  for (const Case &c : cases) {
    started.clear();
    // Both lists are emptied for each case, since exactly one version message and at most one
    // start are counted below.
    RecordedMessages().clear();
    peer.ClearFaults();
    if (c.truncate >= 0) {
      ReplyFault f;
      f.requestType = PKG_VERSION;
      f.truncateBody = c.truncate;
      peer.AddFault(f);
    }
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) { d.clientVersion = c.server; });
    // The file of the case before must go, or the case without version.txt would find it.
    DeleteFile(kVersionFile);
    if (c.installed) {
      ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/version.txt", c.installed));
    }
    // The result is 0 whether or not the loader starts; it tells about the link and not about the
    // versions.
    EXPECT_EQ(link->CheckVersion(window), 0) << c.installed;
    EXPECT_EQ(CountMessages(WM_CONNECT_VERSION), 1u) << c.installed;
    if (c.starts) {
      ASSERT_EQ(started.size(), 1u) << c.installed;
      EXPECT_EQ(started[0], ".\\update.exe -Silently -runbynorv");
    } else {
      EXPECT_TRUE(started.empty()) << c.installed << " " << c.truncate;
    }
  }
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);

  // A loader that cannot be started is reported, and the login goes on.
  startWorks = false;
  // 1 is older than the 1204 still served since the last case, so a start is due, and this time it
  // fails.
  ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/version.txt", "1"));
  peer.ClearFaults();
  EXPECT_EQ(link->CheckVersion(window), 0);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_EQ(boxes[0].text, "客户端软件已更新，但无法启动自动升级程序。请稍后手动下载更新。  ");
  EXPECT_EQ(boxes[0].owner, window);

  // A link that fails during the exchange reports -1.
  ReplyFault close;
  close.requestType = PKG_VERSION;
  close.action = ReplyFault::Action::Close;
  peer.AddFault(close);
  // The owner gets -1 here because the link broke, unlike the failed start above, which left the
  // result at 0.
  EXPECT_EQ(link->CheckVersion(window), -1);
}

TEST_F(RequestLinkTest, TheUpdateLoaderStartsAsAProgramOfTheProgramFolder) {
  // A stand-in "update" program that writes its arguments down.
  const std::string program = tree.bin + "/update";
  // The script writes its arguments, one to a line, into a file named after itself with .args
  // added.
  ASSERT_TRUE(sim::WriteTextFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"));
  ASSERT_EQ(chmod(program.c_str(), 0700), 0);
  HANDLE process = nullptr;
  TNormalClnt::SetProcessStarter([&](const char *commandLine) {
    // Hands on to the real start and keeps the handle, so that the test can wait for the program
    // to end.
    process = TNormalClnt::StartUpdateProcess(commandLine);
    return process != nullptr;
  });
  // The installed version has to be below the one the peer serves, or no process would be started.
  ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/version.txt", "1203"));
  auto link = Connected();
  ASSERT_EQ(link->CheckVersion(nullptr), 0);
  ASSERT_NE(process, nullptr);
  // The wait comes before the read: the script's output is complete once it has ended.
  EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
  CloseHandle(process);
  EXPECT_EQ(sim::ReadFileText(program + ".args"), "-Silently\n-runbynorv\n");
}

TEST_F(RequestLinkTest, ConfigurationFilesAreReplacedOnlyByNewerWholeFiles) {
  auto link = Connected();
  // Copies of what the peer serves at first, to compare the files with and to restore the served
  // data from before each spoiled case.
  const std::vector<BYTE> table = Data().MarketTableBytes();
  const std::vector<BYTE> sysTime = Data().sysTime;
  ASSERT_GT(sysTime.size(), static_cast<size_t>(kMaxFrameBody));  // arrives in several parts

  // No local files: both come, stamped with the server's dates.
  ASSERT_EQ(link->UpdateConfigFiles(), 0);
  EXPECT_EQ(ReadBytes(CfgFile("mkinfo.cfg")), table);
  EXPECT_EQ(ReadBytes(CfgFile("systime.dat")), sysTime);
  EXPECT_EQ(FileDate(CfgFile("mkinfo.cfg")), Data().marketTableDate);
  // The temporary file of the download must be gone after a success, and further down after a
  // refusal too.
  EXPECT_FALSE(Exists(tree.bin + "/updt.tmp"));
  auto heads = peer.FramesOf(PKG_CONFIGFILE);
  ASSERT_EQ(heads.size(), 2u);
  // Request body of 38 bytes: file name at 0, local size as a WORD at 32, local date at 34.
  EXPECT_EQ(heads[0].body.size(), 38u);
  EXPECT_EQ(Field(heads[0].body, 0), "MKINFO.CFG");
  EXPECT_EQ(Field(heads[1].body, 0), "SYSTIME.DAT");
  EXPECT_EQ(U32(heads[0].body, 34), 0u);  // missing: date 0, size 0
  // The OR of the two size bytes is 0 only if both are.
  EXPECT_EQ(heads[0].body[32] | heads[0].body[33], 0);

  // The next request sends the local size and date back.
  peer.ClearLog();
  // "Nothing newer": a reply of the head alone leaves the files as they are.
  ReplyFault nothingNewer;
  nothingNewer.requestType = PKG_CONFIGFILE;
  // 38 is the length of the head alone, so no file contents follow.
  nothingNewer.truncateBody = 38;
  // The fault has to last for both requests, one for each file.
  nothingNewer.times = -1;
  peer.AddFault(nothingNewer);
  // Equal contents would not show whether a file was written anew. The inode changes when another
  // file takes its place.
  const ino_t before = Inode(CfgFile("mkinfo.cfg"));
  ASSERT_EQ(link->UpdateConfigFiles(), 0);
  EXPECT_EQ(Inode(CfgFile("mkinfo.cfg")), before);
  EXPECT_EQ(ReadBytes(CfgFile("systime.dat")), sysTime);
  EXPECT_FALSE(Exists(tree.bin + "/updt.tmp"));
  heads = peer.FramesOf(PKG_CONFIGFILE);
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(U32(heads[0].body, 34), Data().marketTableDate);
  // The size travels in 16 bits, low byte first: a table of 70000 bytes would be sent as 4464.
  EXPECT_EQ(heads[0].body[32] | (heads[0].body[33] << 8), static_cast<int>(table.size() & 0xFFFF));
  peer.ClearFaults();

  // Damaged files from the server are refused and the old ones kept.
  struct Case {
    const char *name;
    std::function<void(sim::quote::GeneratedQuoteData &)> spoil;
  };
  // The first two cases spoil the trading-time table and the last two the market table; the other
  // file is served whole in that round.
  const Case cases[] = {
      {"short trading-time table", [](auto &d) { d.sysTime.resize(1000); }},
      {"trading-time table with a bad zone count", [](auto &d) { d.sysTime[0] = 200; }},
      {"market folder that is no plain name", [](auto &d) { std::memcpy(d.markets[0].folder, "..", 3); }},
      {"market with 16 categories", [](auto &d) { d.markets[1].categoryCount = 16; }},
  };
  for (const Case &c : cases) {
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
      // Both tables are restored first, so a case has its own damage and not that of the round
      // before.
      d.sysTime = sysTime;
      d.markets.clear();
      for (size_t i = 0; i < table.size(); i += sizeof(sim::quote::WireMkInfo)) {
        sim::quote::WireMkInfo r;
        std::memcpy(&r, table.data() + i, sizeof r);
        d.markets.push_back(r);
      }
      d.marketTableDate = 20990101;  // newer than anything local
      d.sysTimeDate = 20990101;
      // Runs last, since the restoring steps above would undo the damage.
      c.spoil(d);
    });
    // A refused file is no failure of the update: the result stays 0 and the link can be used for
    // the next case.
    ASSERT_EQ(link->UpdateConfigFiles(), 0) << c.name;
    EXPECT_EQ(ReadBytes(CfgFile("mkinfo.cfg")).size() % sizeof(MKINFO), 0u) << c.name;
    EXPECT_FALSE(Exists(tree.bin + "/updt.tmp")) << c.name;
  }
  EXPECT_EQ(ReadBytes(CfgFile("systime.dat")), sysTime);
  EXPECT_EQ(ReadBytes(CfgFile("mkinfo.cfg")), table);
}

TEST_F(RequestLinkTest, NameTableKeepsTheFirstEntriesUpToTheCapacityWithTheirOwnIndexes) {
  auto link = Connected();
  const std::vector<BYTE> table = Data().MarketTableBytes();
  MKINFO record;
  std::memcpy(&record, table.data(), sizeof record);
  // Below the 30 instruments served, so the table must stop at its capacity.
  record.capacity = 20;
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.SetInstrumentCount(0, 30); });
  // Copied after the edit, so it holds the 30 names that the peer will send.
  const auto served = Data().names[0];

  TMarketData market(0, record);
  ASSERT_EQ(link->DownloadNameTable(&market), 20);
  EXPECT_EQ(market.count, 20);
  for (int i = 0; i < 20; ++i) {
    // A served code may fill its 7 bytes without a terminator, so strnlen sets the limit.
    std::string code(served[i].code, strnlen(served[i].code, 7));
    // Takes off the padding blanks. For a code of blanks alone npos + 1 is 0, and the whole text
    // goes.
    code.erase(code.find_last_not_of(' ') + 1);
    EXPECT_EQ(std::string(market.names[i].code), code) << i;
    EXPECT_EQ(market.names[i].selfIndex, i);
    EXPECT_EQ(market.names[i].market, 0);
  }
  char path[MAX_PATH];
  ASSERT_TRUE(market.FilePath(path, sizeof path, MarketFile::NameTable));
  // The file holds the 20 entries kept and not the 30 served.
  EXPECT_EQ(ReadBytes(platform::ResolvePath(path)).size(), 20u * sizeof(STKNAME));
  EXPECT_EQ(peer.FramesOf(PKG_NAMETABLE).size(), 1u);
  // This market has no trade codes, so none may be asked for.
  EXPECT_TRUE(peer.FramesOf(PKG_TRADECODES).empty());
}

TEST_F(RequestLinkTest, TradeCodesGoToTheEntriesWithTheirInstrumentCodes) {
  auto link = Connected();
  const std::vector<BYTE> table = Data().MarketTableBytes();
  ASSERT_GE(table.size(), 4 * sizeof(MKINFO));
  MKINFO record;
  // Market 3 is the fourth record of the table, hence the check for at least four.
  std::memcpy(&record, table.data() + 3 * sizeof record, sizeof record);
  std::vector<sim::quote::WireTradeCode> codes;
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    // The count is set first, as the trade codes below take their instrument codes from the names
    // it makes.
    d.SetInstrumentCount(3, 5);
    sim::quote::WireTradeCode a{}, b{};
    std::memcpy(a.tradeCode, "TC1", 4);
    std::memcpy(a.code, d.names[3][1].code, 7);
    std::memcpy(b.tradeCode, "TC3", 4);
    std::memcpy(b.code, d.names[3][3].code, 7);
    // The list has its items at places 0 and 1, but they belong to entries 1 and 3. Matching by
    // place instead of by code would fail the checks below.
    d.tradeCodes[3] = {a, b};
  });
  TMarketData market(3, record);
  ASSERT_NE(market.tradeCodes, nullptr);
  ASSERT_EQ(link->DownloadNameTable(&market), 5);
  EXPECT_STREQ(market.tradeCodes[1], "TC1");
  EXPECT_STREQ(market.tradeCodes[3], "TC3");
  EXPECT_EQ(market.tradeCodes[0][0], 0);
  char path[MAX_PATH];
  ASSERT_TRUE(market.FilePath(path, sizeof path, MarketFile::TradeCodes));
  // One 7-byte item for each of the 5 instruments, so entries without a trade code take up room as
  // well.
  EXPECT_EQ(ReadBytes(platform::ResolvePath(path)).size(), 5u * 7);
}

TEST_F(RequestLinkTest, PasswordChangeGoesThroughTheBalancer) {
  peer.AddAccount("trader", "secret1");
  BYTE block[40] = {};
  // The front of the block must have no effect: user and old password come from the settings, as
  // the frame checked below shows.
  std::memcpy(block, "ignored", 8);
  // The new password starts at byte 28, and 12 characters fill the block to its end with no room
  // for a terminator. The 11 kept give newpass1_to.
  std::memcpy(block + 28, "newpass1_too", 12);  // 12 characters: the last one is dropped
  {
    TNormalClnt link;
    EXPECT_EQ(link.ChangePasswordDirect(block), 0);
  }
  EXPECT_EQ(peer.PasswordOf("trader"), "newpass1_to");
  const auto frames = peer.FramesOf(PKG_PASSWORD);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].role, Role::Balancer);
  EXPECT_EQ(Field(frames[0].body, 0), "trader");
  EXPECT_EQ(Field(frames[0].body, 16), "secret1");

  ReplyFault refuse;
  refuse.requestType = PKG_PASSWORD;
  refuse.action = ReplyFault::Action::Refuse;
  refuse.text = "原密码错误";
  peer.AddFault(refuse);
  {
    TNormalClnt link;
    // 4 means the server refused the change; its text is then in MessageText.
    EXPECT_EQ(link.ChangePasswordDirect(block), 4);
    EXPECT_STREQ(link.MessageText(), "原密码错误");
  }
  ProgramIni("Port", "1");
  {
    TNormalClnt link;
    EXPECT_EQ(link.ChangePasswordDirect(block), 1);
  }
  ProgramIni("NOJH", "1");
  {
    TNormalClnt link;
    // With NOJH there is no balancer to take the change, so the result is 5 and not the 1 of a
    // balancer that cannot be reached.
    EXPECT_EQ(link.ChangePasswordDirect(block), 5);
  }
}

// ---- Asynchronous mode ----

class AsyncLinkTest : public RequestLinkTest {
 protected:
  void SetUp() override {
    // The base comes first: the peer used below belongs to it.
    RequestLinkTest::SetUp();
    SetReplyDispatcher(&dispatcher);
    DebugTexts().clear();
    SetDebugLogHook(RecordDebugText);
    // System messages: three parts of sizes that need more than one read.
    peer.SetHandler(PKG_SYSMESSAGES, [this](const sim::quote::Request &, sim::quote::QuoteDataSource &) {
      // The handler copies reply when a request arrives, so the parts filled in after SetHandler
      // are sent.
      sim::quote::Reply r;
      r.type = PKG_SYSMESSAGES;
      r.parts = reply;
      return std::optional<sim::quote::Reply>(r);
    });
    for (size_t n : {size_t{8000}, size_t{1234}, size_t{0}}) {
      std::vector<uint8_t> part(n);
      // reply.size() is the number of parts already made, so part 0 starts with 0 and part 1 with
      // 1, and parts in the wrong order do not compare equal.
      for (size_t i = 0; i < n; ++i) part[i] = static_cast<uint8_t>(i % 13 + reply.size());
      reply.push_back(part);
    }
  }
  void TearDown() override {
    // The hook is removed first, so nothing is recorded any more while the base takes the links'
    // surroundings down.
    SetDebugLogHook(nullptr);
    RequestLinkTest::TearDown();
  }
  std::vector<BYTE> Expected() const {
    std::vector<BYTE> all;
    for (const auto &p : reply) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  // Gives the result of SendRequest: 0 or more for a request taken, -1 on a closed link.
  static int Ask(TNormalClnt &link) {
    REQITEM r;
    std::memset(&r, 0, sizeof r);
    r.kind = REQ_KIND_SYSMESSAGES;
    return link.SendRequest(r);
  }
  // A reply written in 7-byte pieces takes over a thousand reads, slow on a busy machine.
  bool PumpUntil(const std::function<bool()> &done) { return platform::PumpUntil(done, 30000); }

  // SetReplyDispatcher gets its address. The links are locals of the tests and are gone before
  // this member is destroyed.
  RecordingDispatcher dispatcher;
  std::vector<std::vector<uint8_t>> reply;
};

TEST_F(AsyncLinkTest, RepliesReachTheDispatcherWholeHoweverTheBytesArrive) {
  struct Case {
    const char *name;
    ReplyFault fault;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", ReplyFault{}});
  ReplyFault split;
  split.writeChunk = 7;
  cases.push_back({"split into pieces of 7 bytes", split});
  ReplyFault compressed;
  compressed.compress = true;
  cases.push_back({"compressed", compressed});
  for (Case &c : cases) {
    c.fault.requestType = PKG_SYSMESSAGES;
    peer.ClearFaults();
    peer.AddFault(c.fault);
    dispatcher.parts.clear();
    platform::PumpUntilIdle();  // the event of the previous round's link
    // Cleared only after the pump: the link of the round before posts an event when it is
    // destroyed, which would otherwise be counted in this round.
    RecordedMessages().clear();
    auto link = Connected();
    ASSERT_EQ(link->StartAsync(), 1);
    ASSERT_GE(Ask(*link), 0) << c.name;
    // The reply is three parts, so the test waits for the last one before it compares the joined
    // bytes.
    ASSERT_TRUE(PumpUntil([&] { return dispatcher.HasLastPart(PKG_SYSMESSAGES); })) << c.name;
    EXPECT_EQ(dispatcher.Joined(PKG_SYSMESSAGES), Expected()) << c.name;
    EXPECT_TRUE(link->IsAsync());
    EXPECT_EQ(CountMessages(WM_FRAME_CONNECTIONEVENT), 0u) << c.name;
  }
}

TEST_F(AsyncLinkTest, CoalescedRepliesAreTakenOneAfterAnother) {
  ReplyFault hold;
  hold.requestType = PKG_SYSMESSAGES;
  hold.coalesceWithNext = true;  // the first reply goes out in front of the second
  peer.AddFault(hold);
  auto link = Connected();
  ASSERT_EQ(link->StartAsync(), 1);
  ASSERT_GE(Ask(*link), 0);
  ASSERT_GE(Ask(*link), 0);
  // Counts whole replies: a part is the last of its reply when partIndex + 1 equals totalParts.
  // HasLastPart would already be true after the first of the two.
  auto lastParts = [&] {
    size_t n = 0;
    for (const auto &p : dispatcher.parts) n += p.head.partIndex + 1 == p.head.totalParts;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return lastParts() == 2; }));
  std::vector<BYTE> twice = Expected();
  const std::vector<BYTE> once = Expected();
  twice.insert(twice.end(), once.begin(), once.end());
  // The joined bytes must be the one reply twice over, 2 * 9234 = 18468 bytes, with no part of the
  // second among those of the first.
  EXPECT_EQ(dispatcher.Joined(PKG_SYSMESSAGES), twice);
}

TEST_F(AsyncLinkTest, ABadHeaderOrAnUnknownReplyEndsTheLinkWithTheConnectionEvent) {
  ReplyFault bad;
  bad.requestType = PKG_SYSMESSAGES;
  bad.badHeader = sim::quote::BadHeader::Length;
  peer.AddFault(bad);
  auto link = Connected();
  ASSERT_EQ(link->StartAsync(), 1);
  ASSERT_GE(Ask(*link), 0);
  ASSERT_TRUE(PumpUntil([&] { return CountMessages(WM_FRAME_CONNECTIONEVENT) == 1; }));
  EXPECT_EQ(link->m_hSocket, INVALID_SOCKET);
  // The header is refused before any of its body is handed on.
  EXPECT_TRUE(dispatcher.parts.empty());
  EXPECT_EQ(RecordedMessages().back().wParam, 0u);
  EXPECT_EQ(RecordedMessages().back().lParam, 0);
  EXPECT_EQ(ConnectionState() & kConnectionRequestLink, 0);
  ASSERT_FALSE(DebugTexts().empty());
  EXPECT_EQ(DebugTexts()[0], "收到错误的包头 (AnalyzeInfoHead)");
  // Requests on a closed link fail.
  EXPECT_EQ(Ask(*link), -1);

  // The dispatcher does not know a reply type: the link closes as well.
  peer.ClearFaults();
  // The count starts again for the second link, which must post exactly one event of its own.
  RecordedMessages().clear();
  dispatcher.result = -1;
  auto second = Connected();
  ASSERT_EQ(second->StartAsync(), 1);
  ASSERT_GE(Ask(*second), 0);
  ASSERT_TRUE(PumpUntil([&] { return CountMessages(WM_FRAME_CONNECTIONEVENT) == 1; }));
  // The reply has three parts; the dispatcher records the first, answers -1, and gets no more.
  EXPECT_EQ(dispatcher.parts.size(), 1u);

  // No debug text ever holds the password.
  for (const auto &text : DebugTexts()) EXPECT_EQ(text.find("secret1"), std::string::npos) << text;
}

TEST_F(AsyncLinkTest, HeartbeatsGoOutAndADestroyedLinkPostsItsEvent) {
  {
    auto link = Connected();
    ASSERT_EQ(link->StartAsync(), 1);
    ASSERT_EQ(link->SendHeartbeat(), 1);
    // The heartbeat has no reply to wait for, so the test waits until the peer has logged it.
    ASSERT_TRUE(peer.WaitFor([&] { return !peer.FramesOf(PKG_HEARTBEAT).empty(); }));
    EXPECT_TRUE(peer.FramesOf(PKG_HEARTBEAT)[0].body.empty());
    EXPECT_EQ(CountMessages(WM_FRAME_CONNECTIONEVENT), 0u);
  }
  // The destroyed link only posts its event; it is recorded once the messages are pumped.
  platform::PumpUntilIdle();
  EXPECT_EQ(CountMessages(WM_FRAME_CONNECTIONEVENT), 1u);

  // A link that never connected posts nothing.
  RecordedMessages().clear();
  { TNormalClnt idle; }
  platform::PumpUntilIdle();
  EXPECT_EQ(CountMessages(WM_FRAME_CONNECTIONEVENT), 0u);
}

TEST_F(AsyncLinkTest, ARequestThatDoesNotFitTheSendBufferIsRefusedAndNothingQueued) {
  auto link = Connected();
  // Bytes still waiting for the socket leave 12 bytes of room.
  link->m_nSendLen = TNormalClnt::kSendBufferSize - 12;
  REQITEM r;
  std::memset(&r, 0, sizeof r);
  r.kind = REQ_KIND_STOCKEXTRA;  // a frame of 19 bytes
  EXPECT_EQ(link->SendRequest(r), -1);
  // A frame of 19 bytes does not fit into 12, and no part of it may be left in the buffer, or the
  // stream would go on with half a frame.
  EXPECT_EQ(link->m_nSendLen, TNormalClnt::kSendBufferSize - 12);
  // Takes the pretended bytes back before the link is destroyed, so that nothing tries to send
  // them.
  link->m_nSendLen = 0;
}

}  // namespace
