// The loader's download connection: one TCP socket to the update server, its receive and
// send buffers, the temporary file ".\nutmp.tmp" and the counts of the download. A smaller
// build of its own than the main program's socket class; its socket notices go to the
// window of its owner as kWmUpdateSocket and come back through the owner.
//
// At most one exists at a time; NewSock registers it in the program-wide list and
// DeleteSock removes it.
#pragma once

#include <cstdint>
#include <functional>

#include "Loader/UpdateFrames.h"
#include "elib/EArray.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/WinTypes.h"

namespace loader {

// What the connection needs of the form it works for.
class ESockOwner {
 public:
  // Gets kWmUpdateFinish; owns the message boxes.
  virtual HWND NotifyWindow() const = 0;
  // No window and no message box in silent mode.
  virtual bool IsSilent() const = 0;
  virtual void SetProgressMax(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // Ends the program.
  virtual void QuitRequest() = 0;

 protected:
  ~ESockOwner() = default;
};

// The loader's message box: title "错误", topmost, with the icon and buttons given; none in
// silent mode (the result is then 0).
int LoaderBox(const ESockOwner &owner, const char *text, UINT type = MB_ICONERROR);

class ESock {
 public:
  // What handling the held frames came to.
  enum FrameResult : int {
    kFramesGoOn = 0,   // wait for more
    kFramesBroken = 1, // the stream cannot go on: taken as the server's close
    kFramesStop = 2,   // the download ended (finish posted, or a quit requested)
  };

  explicit ESock(ESockOwner *owner);
  ~ESock();
  ESock(const ESock &) = delete;
  ESock &operator=(const ESock &) = delete;

  // Receives once into the free part of the buffer and handles every whole frame held.
  int ReceiveFrames();
  // One frame without its length: body[0] is the type, length counts the type byte.
  int HandleMessage(const uint8_t *body, int length);
  // Appends data to the temporary file, moves the progress bar and acknowledges a full
  // data frame with the running count.
  int WriteChunk(const uint8_t *data, int length);
  // Closes the temporary file and posts kWmUpdateFinish 1 to the owner.
  void Finish();
  // Sets the announced last-write time on ".\Update.Dll"; 1 on success.
  int StampUpdateFile();
  void CloseTempFile();
  // Sends the 15-byte request with the size and time of ".\Update.dll"; 1 when sent.
  int SendRequest();

  // Bytes held in the receive buffer (an incomplete frame).
  int Held() const { return m_nRecvLen; }
  // Bytes the last receive gave (0 or -1: none).
  int LastReceive() const { return m_nLastReceive; }
  // True once the end was posted (kWmUpdateFinish, either way) or a quit requested: later
  // frames and a close notice change nothing then.
  bool Ended() const { return m_bEnded; }

  // Where ReceiveFrames takes its bytes: recv on the socket unless replaced (tests and the
  // fuzz target feed bytes without a socket). Returns the bytes given, 0 or -1 for none.
  std::function<int(char *buffer, int length)> m_pfnReceive;

  SOCKET m_hSocket = INVALID_SOCKET;
  char *m_pRecvBuf = nullptr;  // kReceiveBufferSize bytes
  int m_nRecvLen = 0;
  char *m_pSendBuf = nullptr;  // kSendBufferSize bytes
  int m_hTempFile = -1;        // descriptor of ".\nutmp.tmp"
  uint32_t m_nReceived = 0;    // data bytes received
  uint32_t m_nSize = 0;        // announced size
  FILETIME m_ftTime{0, 0};     // announced last-write time
  bool m_bInfo = false;        // the file information (19) has come

 private:
  int HandleEndOfFile();
  void PostEnd(WPARAM success);
  int SendBytes(const void *data, int length);

  ESockOwner *m_pOwner;
  bool m_bEnded = false;
  int m_nLastReceive = 0;
  int m_nDepth = 0;  // ReceiveFrames running (a box inside keeps the loop going)
};

// Creates the connection with its buffers and a fresh temporary file and registers it.
// Null when memory runs out (*tempFileFailed false) or when the temporary file cannot be
// made: then "无法创建临时文件。  " was shown and the quit requested (*tempFileFailed true).
ESock *NewSock(ESockOwner *owner, bool *tempFileFailed);
// Unregisters and deletes the connection (buffers freed, file and socket closed).
void DeleteSock(ESock *sock);
// The program-wide list of connections.
EFixedStepArray<ESock *> &SockList();

}  // namespace loader
