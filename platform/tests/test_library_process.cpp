// Libraries from the program folder, programs started without a shell, the named mutex
// seen from another process, and the browser hand-off.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Library.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Threads.h"
#include "platform/tests/PlatformTestSupport.h"

namespace {

TEST(Library, LoadsTheSharedObjectBuiltForADllName) {
  HMODULE h = LoadLibrary("TestLib.dll");
  ASSERT_NE(h, nullptr);
  // GetProcAddress returns an untyped function pointer, so the cast must match the exported
  // function's real signature.
  auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(h, "TestLibAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // The lookup ignores case, and it finds the library under the Windows name although the file on
  // disk is libTestLib.so.
  EXPECT_EQ(GetModuleHandle("testlib.DLL"), h);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileName(h, path, sizeof(path)), 0u);
  EXPECT_EQ(platform::ResolvePath(path), platform::ProgramFolder() + "/libTestLib.so");
  // A second load of another spelling is the same library.
  HMODULE again = LoadLibrary("TESTLIB");
  EXPECT_EQ(again, h);
  // Two loads gave the same handle, and each load is paired with its own FreeLibrary call.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_TRUE(FreeLibrary(h));
}

TEST(Library, NeverSearchesBeyondTheProgramFolder) {
  // The list mixes a name that does not exist, system libraries that the normal loader search
  // would find, and a path that leads out of the folder. All must fail with the same error code.
  for (const char *name : {"Missing.dll", "libm.so", "libc.so.6", "", "..\\nowhere\\TestLib.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadLibrary(name), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(GetModuleHandle("Missing.dll"), nullptr);
  // A null name asks for the program itself, so it succeeds where a library that was not loaded
  // gives null.
  EXPECT_NE(GetModuleHandle(nullptr), nullptr);
}

TEST(CommandLine, TheProgramsOwnLineReadsBackAsItsArgumentsAndCanBeReplaced) {
  std::vector<std::string> own;
  {
    FILE *f = std::fopen("/proc/self/cmdline", "rb");
    ASSERT_NE(f, nullptr);
    std::string arg;
    // The kernel ends each argument with a zero byte, so an argument is stored when that byte
    // arrives. Blanks and quotes inside arguments need no parsing here.
    for (int c; (c = std::fgetc(f)) != EOF;) {
      if (c == 0) {
        own.push_back(arg);
        arg.clear();
      } else {
        arg += static_cast<char>(c);
      }
    }
    std::fclose(f);
  }
  platform::SetCommandLine("");
  // The comparison is made after splitting, because the same arguments can be quoted in more than
  // one way in the joined line.
  EXPECT_EQ(platform::SplitCommandLine(GetCommandLine()), own);
  platform::SetCommandLine("norvon.exe -auto");
  EXPECT_STREQ(GetCommandLine(), "norvon.exe -auto");
  platform::SetCommandLine("");
  EXPECT_EQ(platform::SplitCommandLine(GetCommandLine()), own);
}

TEST(CommandLine, SplitsByTheWindowsRules) {
  using V = std::vector<std::string>;
  struct Case {
    const char *line;
    V args;
  };
  // The doubled quote case in steps: inside a quoted part, two quotes in a row give one literal
  // quote and the part stays open. In the closing run of three, the first two give the quote after
  // hi and the third ends the argument.
  const Case cases[] = {
      {".\\update.exe -Silently -runbynorv", V{".\\update.exe", "-Silently", "-runbynorv"}},
      {"\"C:\\Program Files\\x.exe\" a", V{"C:\\Program Files\\x.exe", "a"}},
      {"x \"a b;c\"  d\t e", V{"x", "a b;c", "d", "e"}},
      {"x a\\\\b \"c\\\\\" d", V{"x", "a\\\\b", "c\\", "d"}},  // 2n backslashes before a quote: n
      {"x \\\"q\\\" \"in\\\"side\"", V{"x", "\"q\"", "in\"side"}},  // 2n+1: a literal quote
      {"x \"say \"\"hi\"\"\"", V{"x", "say \"hi\""}},
      {"x \"\"", V{"x", ""}},
      {"C:\\dir\\prog.exe\\ a", V{"C:\\dir\\prog.exe\\", "a"}},  // the program name knows no escapes
      {"   ", V{}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.args);
  }
}

// Fixture for tests that start the helper program. The child reports back through a named pipe
// whose path it gets from the environment, and Run covers the cases where only the exit code
// counts.
class ProcessTest : public PlatformTempTest {
 protected:
  void SetUp() override {
    PlatformTempTest::SetUp();
    fifo_ = Native("out.fifo");
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // Must be set before a child is started, since a child inherits the environment as it stands
    // at that moment.
    setenv("NORVON_TESTCHILD_OUT", fifo_.c_str(), 1);
    programFolderWin_ = platform::WindowsPathFromNative(platform::ProgramFolder());
  }
  void TearDown() override {
    unsetenv("NORVON_TESTCHILD_OUT");
    PlatformTempTest::TearDown();
  }
  // Runs the child with a command line and returns its exit code.
  DWORD Run(const std::string &commandLine) {
    // CreateProcess takes a writable, zero-terminated command line, so the string is copied into a
    // buffer and the terminator is added by hand.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFO si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // 1000 lies outside the 0 to 255 range of a normal exit status, so a failed start cannot pass
    // for a child's own code.
    if (!CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1000;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // The caller owns both handles from PROCESS_INFORMATION, and closing one does not close the
    // other.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }
  std::string fifo_;
  std::string programFolderWin_;
};

TEST_F(ProcessTest, StartProcessHandsOverEveryArgumentIntact) {
  MakeDirs("work dir");
  const std::vector<std::string> argv = {"platform_testchild.exe", "a b;c", "$(echo no)", "`x` | y > z & w",
                                         "中文", ""};
  ASSERT_TRUE(platform::StartProcess(argv, Native("work dir")));
  // The child writes its working directory first and then one argument per line, without its own
  // name. The empty last argument is the blank line at the end.
  EXPECT_EQ(ReadFifo(fifo_, 20000), Native("work dir") + "\na b;c\n$(echo no)\n`x` | y > z & w\n中文\n\n");
  EXPECT_FALSE(platform::StartProcess({"no_such_program.exe"}, ""));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The program exists here, but the working directory does not, and that alone makes the start
  // fail.
  EXPECT_FALSE(platform::StartProcess({"platform_testchild.exe"}, Native("missing")));
}

TEST_F(ProcessTest, CreateProcessSplitsItsCommandLineAndReportsTheExitCode) {
  ASSERT_TRUE(SetCurrentDirectory(programFolderWin_.c_str()));
  // Once the C++ escapes are read, the line holds an upper-case program path, \" inside a quoted
  // argument, and two backslashes with no quote after them. The last stay two, as the expected
  // output shows.
  std::string line = "\"" + programFolderWin_ + "\\PLATFORM_TESTCHILD.EXE\" \"a b;c\" plain \"q\\\"x\" back\\\\slash";
  std::vector<char> buf(line.begin(), line.end());
  buf.push_back('\0');
  STARTUPINFO si = {};
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcess(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, Native("").c_str(), &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  // The pipe is read before the wait, because a writer can block on a named pipe until a reader
  // opens it. Waiting first could then run into the timeout.
  EXPECT_EQ(ReadFifo(fifo_, 20000), Native("") + "\na b;c\nplain\nq\"x\nback\\\\slash\n");
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  // Starts at 99, so the 0 checked below must have been written by the call.
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  // The relative path works because the current directory was set to the program folder at the
  // start of the test.
  EXPECT_EQ(Run(".\\platform_testchild.exe exit 7"), 7u);
  char missing[] = ".\\nothing.exe";
  STARTUPINFO si2 = {};
  EXPECT_FALSE(CreateProcess(nullptr, missing, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si2, &pi));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, NamedMutexIsSharedWithAnotherProcess) {
  ASSERT_TRUE(SetCurrentDirectory(programFolderWin_.c_str()));
  // The process id keeps runs at the same time from sharing a mutex. The blanks and Chinese
  // characters also check that the name survives quoting and the trip to the child.
  const std::string name = "norvon test 行情 " + std::to_string(GetCurrentProcessId());
  const std::string child = "platform_testchild.exe mutex \"" + name + "\"";
  HANDLE m = CreateMutex(nullptr, TRUE, name.c_str());
  ASSERT_NE(m, nullptr);
  // CreateMutex also succeeds when the name is already taken and tells the two cases apart by the
  // last error, so this shows the mutex is new.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Run(child), 1u | 4u);  // exists, owned here
  // Releasing gives up ownership but keeps the handle open, so the name still exists for the
  // child. The exit code goes from 5 to 3, and after CloseHandle to 2.
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(Run(child), 1u | 2u);  // exists, free to take
  CloseHandle(m);
  EXPECT_EQ(Run(child), 2u);  // nobody holds it any more: created anew
}

TEST_F(ProcessTest, BrowserGetsOnlyWebUrlsAsOneArgument) {
  const char *saved = std::getenv("BROWSER");
  // The value is copied at once, because the pointer from getenv may no longer be valid after
  // setenv changes the variable.
  std::string savedValue = saved ? saved : "";
  // The test child takes the browser's place, so the URL it was handed can be read back from the
  // pipe.
  setenv("BROWSER", (platform::ProgramFolder() + "/platform_testchild").c_str(), 1);
  // Refused here are other schemes, a web scheme without a host, a blank or line break inside the
  // URL, and a leading dash that a browser could take for an option.
  for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "http://", "http://a b",
                          "https://x\n--flag", "-http://x", ""}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(platform::OpenUrlInBrowser(url));
  }
  // The upper-case scheme is accepted, and characters with a meaning to a shell must arrive
  // unchanged in one argument.
  const std::string url = "HTTPS://example.com/a?b=1&c=2;d=$(x)";
  ASSERT_TRUE(platform::OpenUrlInBrowser(url));
  std::string out = ReadFifo(fifo_, 20000);
  // The first line is the child's working directory, which this test does not set, so the
  // comparison starts after the first line break.
  EXPECT_EQ(out.substr(out.find('\n') + 1), url + "\n");
  // An unset variable differs from an empty one, so a null result at the start means the variable
  // is removed again.
  if (saved) setenv("BROWSER", savedValue.c_str(), 1);
  else unsetenv("BROWSER");
}

}  // namespace
