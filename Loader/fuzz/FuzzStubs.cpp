/*
 * Defines the platform and file functions the frame receiver is linked against, with fixed results
 * and no side effects. Two globals, set before each input is run, decide how the signature check
 * and the package copy turn out.
 */
#include "Loader/fuzz/FuzzStubs.h"

#include "Loader/PackageSignature.h"
#include "Loader/UpdateFiles.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"

namespace loaderfuzz {
bool g_verdictGood = false;
bool g_copyWorks = false;
}  // namespace loaderfuzz

int MessageBox(HWND, LPCSTR, LPCSTR, UINT) { return IDCANCEL; }
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM) { return TRUE; }
// Always fails, since the fuzz target feeds its bytes through m_pfnReceive instead.
int recv(SOCKET, char *, int, int) { return -1; }
int send(SOCKET, const char *, int length, int) { return length; }
int closesocket(SOCKET) { return 0; }

namespace loader {
// A descriptor that is never used for real: the writes are only counted.
int CreateOwnerOnlyFile(const char *) { return 1000; }
// Resets the descriptor as the real one does, so WriteAllBytes, which accepts only 1000, fails
// after a close.
void CloseFileDescriptor(int &fd) { fd = -1; }
bool WriteAllBytes(int fd, const void *, size_t) { return fd == 1000; }
bool ReadFileStamp(const char *, uint32_t *size, FILETIME *lastWrite) {
  *size = 0;
  *lastWrite = FILETIME{0, 0};
  return false;
}
bool CopyPackageFile(const char *, const char *) { return loaderfuzz::g_copyWorks; }
bool SetFileLastWrite(const char *, const FILETIME &) { return true; }
Verdict VerifyPackageFile(const char *, const char *) {
  return loaderfuzz::g_verdictGood ? Verdict::Good : Verdict::BadSignature;
}
}  // namespace loader
