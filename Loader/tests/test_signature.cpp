// The package's own signature: nothing replaces ".\Update.Dll" or starts without a good
// signature under the key in ".\UpdateKey.pem"; links in place of the loader's files are
// refused; the files are owner-only and the package executable only once verified.
#include "Loader/tests/LoaderTestSupport.h"

namespace loadertest {
namespace {

using loader::Verdict;

// A signed package is the content followed directly by a trailer, which starts with a marker and
// ends with the signature. The rows damage one part at a time, so each verdict can be traced to a
// single cause.
TEST(PackageSignature, VerdictsOfBytes) {
  const auto content = Pattern(3000);
  const auto good = Signed(content);
  auto tampered = good;
  // Index 1234 lies inside the 3000 content bytes, so the marker stays intact and only the
  // signature check can fail.
  tampered[1234] ^= 0x01;
  auto badSignature = good;
  badSignature.back() ^= 0x80;
  auto noMarker = good;
  // Index 3000 is the first byte after the content, where the marker begins. Without the marker
  // the package counts as unsigned, not as badly signed.
  noMarker[content.size()] = 'X';
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    std::string key;
    Verdict verdict;
  };
  // The NoKey rows use the good package, so an unusable key is reported as such and not as a bad
  // signature.
  const Case cases[] = {
      {"good", good, Keys().publicPem, Verdict::Good},
      {"empty content", Signed({}), Keys().publicPem, Verdict::Good},
      {"tampered", tampered, Keys().publicPem, Verdict::BadSignature},
      {"bad signature", badSignature, Keys().publicPem, Verdict::BadSignature},
      {"other key", Signed(content, OtherKeys()), Keys().publicPem, Verdict::BadSignature},
      {"unsigned", content, Keys().publicPem, Verdict::NoSignature},
      {"marker spoiled", noMarker, Keys().publicPem, Verdict::NoSignature},
      {"shorter than a trailer", std::vector<uint8_t>(79, 0), Keys().publicPem, Verdict::NoSignature},
      {"no key", good, "", Verdict::NoKey},
      {"garbage key", good, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", Verdict::NoKey},
      {"a private key", good, Keys().privatePem, Verdict::NoKey},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(loader::VerifyPackageBytes(c.bytes.data(), c.bytes.size(), c.key), c.verdict) << c.what;
  }
}

class SignatureTest : public LoaderFixture {
 protected:
  // Runs a download; the boxes it showed.
  std::vector<std::string> Run(int firstAnswer = 0) {
    // Boxes and starts are cleared first because a test may call Run several times and compares
    // the results of the latest run only.
    platform::MessageBoxScript::Clear();
    if (firstAnswer) platform::MessageBoxScript::QueueAnswer(firstAnswer);
    starts.clear();
    HeadlessClient client;
    SetServer(client);
    client.Connect();
    // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(client.RunUntilQuit());
    return BoxTexts();
  }
};

TEST_F(SignatureTest, BadPackagesAreNeitherCopiedNorStarted) {
  const auto content = Pattern(4000, 5);
  auto tampered = Signed(content);
  tampered[10] ^= 0x40;
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{"unsigned", content}, {"tampered", tampered}, {"wrongly signed", Signed(content, OtherKeys())}};
  for (const auto &c : cases) {
    peer.SetPackage(c.bytes, kPackageTime);
    // Exactly one box: verification fails before the copy, so the Retry/Cancel question never
    // appears.
    EXPECT_EQ(Run(), std::vector<std::string>{"更新失败。  "}) << c.what;
    EXPECT_FALSE(Exists(Path("Update.Dll"))) << c.what;
    EXPECT_FALSE(Exists(Path("nutmp.tmp"))) << c.what;
    EXPECT_TRUE(starts.empty()) << c.what;
  }
}

TEST_F(SignatureTest, WithoutAUsableKeyNothingIsCopiedOrStarted) {
  ASSERT_EQ(unlink(Path("UpdateKey.pem").c_str()), 0);
  EXPECT_EQ(Run(), std::vector<std::string>{"更新失败。  "});
  EXPECT_FALSE(Exists(Path("Update.Dll")));
  EXPECT_TRUE(starts.empty());

  // A key file that holds no Ed25519 public key, and one behind a link.
  WriteKey(Keys().privatePem);
  EXPECT_EQ(Run(), std::vector<std::string>{"更新失败。  "});
  ASSERT_EQ(unlink(Path("UpdateKey.pem").c_str()), 0);
  ASSERT_TRUE(WriteText(scratch.root + "/elsewhere.pem", Keys().publicPem));
  // The link leads to the correct public key, so only the link itself can be the reason for the
  // refusal.
  ASSERT_EQ(symlink((scratch.root + "/elsewhere.pem").c_str(), Path("UpdateKey.pem").c_str()), 0);
  EXPECT_EQ(Run(), std::vector<std::string>{"更新失败。  "});
  EXPECT_FALSE(Exists(Path("Update.Dll")));
  EXPECT_TRUE(starts.empty());
}

TEST_F(SignatureTest, UpToDateStartsOnlyAVerifiedPackage) {
  const auto unsignedPackage = Pattern(5000, 9);
  auto tampered = package;
  tampered[0] ^= 1;
  // Peer and program folder hold the same bytes with the same time, so the file already on disk is
  // what gets verified.
  for (const auto &held : {unsignedPackage, tampered}) {
    peer.SetPackage(held, kPackageTime);
    PutPackage(held, kPackageTime);
    // Starting from 0600 lets the mode check below notice an execute bit added before
    // verification.
    ASSERT_EQ(chmod(Path("Update.Dll").c_str(), 0600), 0);
    EXPECT_EQ(Run(), std::vector<std::string>{"更新失败。  "});
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(Bytes("Update.Dll"), held);
    EXPECT_EQ(Mode(Path("Update.Dll")), 0600u);  // never made executable
  }
}

TEST_F(SignatureTest, LinksInPlaceOfTheLoadersFilesAreRefused) {
  const std::string target = scratch.root + "/target";
  ASSERT_TRUE(WriteText(target, "keep"));
  // The temporary file.
  ASSERT_EQ(symlink(target.c_str(), Path("nutmp.tmp").c_str()), 0);
  {
    // Run is not used here: this failure ends the client inside Connect, before any message loop.
    platform::MessageBoxScript::Clear();
    HeadlessClient client;
    SetServer(client);
    client.Connect();
    EXPECT_EQ(client.quits, 1);
    EXPECT_EQ(client.Sock(), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"无法创建临时文件。  "});
  }
  EXPECT_EQ(ReadText(target), "keep");
  // The link has to go, or the next run would stop at the temporary file and never reach the copy.
  ASSERT_EQ(unlink(Path("nutmp.tmp").c_str()), 0);

  // The package: the copy is refused (Cancel ends it).
  ASSERT_EQ(symlink(target.c_str(), Path("Update.Dll").c_str()), 0);
  // The first box is the Retry/Cancel question, answered by the queued IDCANCEL; the second
  // reports the failure.
  const auto boxes = Run(IDCANCEL);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "更新失败。  ");
  EXPECT_EQ(ReadText(target), "keep");
  EXPECT_TRUE(starts.empty());
}

TEST_F(SignatureTest, TheDownloadIsOwnerOnlyAndThePackageExecutableOnceVerified) {
  ASSERT_TRUE(WriteText(Path("nutmp.tmp"), "old contents of another mode"));
  ASSERT_EQ(chmod(Path("nutmp.tmp").c_str(), 0666), 0);
  // With a zero umask, the modes checked below must come from the loader itself. The umask is
  // process-wide, so it is restored right after the run.
  const mode_t old = umask(0);
  EXPECT_TRUE(Run().empty());
  umask(old);
  // The file existed with 0666, and a mode passed to open applies only to a newly created file, so
  // this also covers leftovers from an earlier run.
  EXPECT_EQ(Mode(Path("nutmp.tmp")), 0600u);
  EXPECT_EQ(Bytes("nutmp.tmp"), package);
  EXPECT_EQ(Mode(Path("Update.Dll")), 0700u);
  EXPECT_EQ(starts.size(), 1u);
}

}  // namespace
}  // namespace loadertest
