// Starting other programs, always from an argument vector and never through a shell.
//
// "X.exe" (or "X.dll", or "X") names the program built as X in the program folder (a name
// with a folder, as ".\update.exe", is looked up there, relative to the current folder).
// CreateProcess splits its command line into arguments by the Windows rules and hands
// them over one by one; its process handle is signalled when the program ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;

#ifndef STARTF_USESHOWWINDOW
#define STARTF_USESHOWWINDOW 0x00000001u
#endif
#ifndef CREATE_NEW_CONSOLE
#define CREATE_NEW_CONSOLE 0x00000010u
#endif
#ifndef DETACHED_PROCESS
#define DETACHED_PROCESS 0x00000008u
#endif
#ifndef NORMAL_PRIORITY_CLASS
#define NORMAL_PRIORITY_CLASS 0x00000020u
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193u
#endif
#ifndef SE_ERR_NOASSOC
#define SE_ERR_NOASSOC 31
#endif

struct STARTUPINFO {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE *lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using STARTUPINFOA = STARTUPINFO;
using LPSTARTUPINFO = STARTUPINFO *;

struct PROCESS_INFORMATION {
  HANDLE hProcess;  // signalled when the program ends
  HANDLE hThread;   // a second handle to the same process (there is no thread object)
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION *;

// applicationName may be null (the program is then the first argument of commandLine).
// Environment blocks, handle inheritance and creation flags are accepted and not used;
// the child gets this process's environment.
BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCSTR currentDirectory, STARTUPINFO *startupInfo,
                   PROCESS_INFORMATION *processInformation);
// STILL_ACTIVE while the program runs.
BOOL GetExitCodeProcess(HANDLE process, DWORD *exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// "open" (or null) of an http:// or https:// URL opens the browser; of a program (see
// above) starts it with the parameters split as a command line. Anything else is refused
// (SE_ERR_NOASSOC). Greater than 32 on success.
HINSTANCE ShellExecute(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                       INT showCommand);

// The program's command line in the Windows form: its arguments joined by blanks, each
// with a blank or a quote in double quotes (quotes doubled as backslash-quote). The text
// stays valid until the next platform::SetCommandLine.
LPSTR GetCommandLine();

namespace platform {

// Replaces what GetCommandLine reports (tests; an empty text restores the process's own).
void SetCommandLine(const std::string &commandLine);

// Splits a command line into arguments by the Windows rules: blanks separate, double
// quotes group, 2n backslashes before a quote give n backslashes, 2n+1 give n and a
// literal quote, "" inside quotes gives a quote; the first argument ends at the next blank
// (or quote, when it began with one) and knows no escapes.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The native program a Windows program name stands for, or empty.
std::string ProgramPathFor(std::string_view name);

// Starts argv[0] (a program name as above) with the other arguments as given, in
// workingDir (a Windows path; empty: the current folder). True when the program started.
bool StartProcess(const std::vector<std::string> &argv, const std::string &workingDir);

// Opens an http:// or https:// URL in the user's browser ($BROWSER, else xdg-open), passed
// as one argument. Anything else (other schemes, control characters, blanks) is refused.
bool OpenUrlInBrowser(const std::string &url);

// Opens a file or folder with the desktop's own program for it: "xdg-open <target>" started
// directly, the target its one argument (no shell). A target that is empty, begins with '-'
// or holds a control character is refused. True when xdg-open started.
bool OpenWithDesktop(const std::string &target);

}  // namespace platform
