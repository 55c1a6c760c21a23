#include "Loader/ESock.h"

#include <cstring>
#include <new>

#include "Loader/PackageSignature.h"
#include "Loader/UpdateFiles.h"
#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"

namespace loader {

namespace {

constexpr const char *kTextTempFile = "无法创建临时文件。  ";
constexpr const char *kTextInternal = "内部错误 0x00000001。 ";
constexpr const char *kTextCopyFailed =
    "无法更新 Update.Dll \r\n请确认该文件不在使用中, 并且不具有只读属性, 然后点击\"重试\".\r\n"
    "如果仍然无法更新, 建议重新启动计算机, 然后再次运行本升级程序.\r\n\r\n"
    "选择\"重试\"以再次尝试更新此文件.\r\n选择\"取消\"跳过对该文件的更新.";
constexpr const char *kTextStampFailed =
    "无法更新文件 Update.Dll \r\n请确认该文件不在使用中, 并且不具有只读属性, 然后点击\"重试\".\r\n"
    "如果仍然无法更新, 建议重新启动计算机, 然后再次运行本升级程序.\r\n\r\n"
    "选择\"重试\"以再次尝试更新此文件.\r\n选择\"取消\"跳过对该文件的更新.";

uint16_t ReadU16(const char *p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

}  // namespace

int LoaderBox(const ESockOwner &owner, const char *text, UINT type) {
  if (owner.IsSilent()) return 0;
  return MessageBox(owner.NotifyWindow(), text, "错误", MB_TOPMOST | type);
}

ESock::ESock(ESockOwner *owner) : m_pOwner(owner) {}

ESock::~ESock() {
  CloseTempFile();
  if (m_hSocket != INVALID_SOCKET) closesocket(m_hSocket);
  delete[] m_pRecvBuf;
  delete[] m_pSendBuf;
}

int ESock::ReceiveFrames() {
  if (m_bEnded || m_nDepth > 0 || !m_pRecvBuf) return kFramesStop;
  ++m_nDepth;
  const int room = kReceiveBufferSize - m_nRecvLen;
  int n = 0;
  if (room > 0) {
    n = m_pfnReceive ? m_pfnReceive(m_pRecvBuf + m_nRecvLen, room) : recv(m_hSocket, m_pRecvBuf + m_nRecvLen, room, 0);
  }
  if (n > room) n = room;
  m_nLastReceive = n;
  if (n > 0) m_nRecvLen += n;

  int result = kFramesGoOn;
  int at = 0;
  while (m_nRecvLen - at >= kFrameHeadSize) {
    const int length = ReadU16(m_pRecvBuf + at);
    if (length < kFrameHeadSize || length > kReceiveBufferSize) {
      // Such a frame can never be handled.
      result = kFramesBroken;
      break;
    }
    if (length > m_nRecvLen - at) break;
    result = HandleMessage(reinterpret_cast<const uint8_t *>(m_pRecvBuf + at + 2), length - 2);
    at += length;
    if (result != kFramesGoOn) break;
  }
  if (at > 0) {
    std::memmove(m_pRecvBuf, m_pRecvBuf + at, static_cast<size_t>(m_nRecvLen - at));
    m_nRecvLen -= at;
  }
  --m_nDepth;
  return result;
}

int ESock::HandleMessage(const uint8_t *body, int length) {
  if (length < 1) return kFramesBroken;
  switch (body[0]) {
    case kFrameInfo: {
      // The body must be exactly the size and the time: anything else would be read stale.
      if (length - 1 != kInfoBodySize) return kFramesBroken;
      // The announcement comes before the data: a new one after data arrived would leave
      // the received count beyond the size and the file of two announcements.
      if (m_nReceived > 0) return kFramesBroken;
      UpdateInfoBody info;
      std::memcpy(&info, body + 1, sizeof info);
      m_nSize = info.size;
      m_ftTime.dwLowDateTime = info.timeLow;
      m_ftTime.dwHighDateTime = info.timeHigh;
      m_bInfo = true;
      m_pOwner->SetProgressMax(m_nSize > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(m_nSize));
      return kFramesGoOn;
    }
    case kFrameData: return WriteChunk(body + 1, length - 1);
    case kFrameUpToDate: Finish(); return kFramesStop;
    case kFrameEnd: return HandleEndOfFile();
    default: return kFramesGoOn;
  }
}

int ESock::WriteChunk(const uint8_t *data, int length) {
  if (m_hTempFile < 0) {
    m_bEnded = true;
    LoaderBox(*m_pOwner, kTextInternal);
    m_pOwner->QuitRequest();
    return kFramesStop;
  }
  // Data before the file information or beyond the announced size has no place.
  if (!m_bInfo || static_cast<uint64_t>(m_nReceived) + static_cast<uint64_t>(length) > m_nSize) {
    return kFramesBroken;
  }
  if (!WriteAllBytes(m_hTempFile, data, static_cast<size_t>(length))) {
    PostEnd(0);
    return kFramesStop;
  }
  m_nReceived += static_cast<uint32_t>(length);
  m_pOwner->SetProgressPosition(static_cast<int>(m_nReceived > 0x7FFFFFFFu ? 0x7FFFFFFFu : m_nReceived));
  if (length == kFullChunk) {
    UpdateAckFrame ack{sizeof(UpdateAckFrame), kFrameAck, m_nReceived};
    std::memcpy(m_pSendBuf, &ack, sizeof ack);
    SendBytes(m_pSendBuf, sizeof ack);
  }
  return kFramesGoOn;
}

int ESock::HandleEndOfFile() {
  // Only the end of exactly the announced bytes counts; another is ignored and the
  // download then ends when the server closes.
  if (m_nSize == 0 || m_nSize != m_nReceived) return kFramesGoOn;
  // From here on the download is over: a close notice while a box is up changes nothing.
  m_bEnded = true;
  CloseTempFile();
  // Downloaded code replaces the package only when it carries a good signature.
  if (VerifyPackageFile(kTempFile) != Verdict::Good) {
    // Refused code does not stay on disk.
    DeleteFile(kTempFile);
    PostEnd(0);
    return kFramesStop;
  }
  while (!CopyPackageFile(kTempFile, kPackageFile)) {
    // Silent: nothing to ask, and the old package must not start as if it were new.
    if (m_pOwner->IsSilent() || LoaderBox(*m_pOwner, kTextCopyFailed, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
      PostEnd(0);
      return kFramesStop;
    }
  }
  while (!StampUpdateFile()) {
    if (m_pOwner->IsSilent() || LoaderBox(*m_pOwner, kTextStampFailed, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
      break;
    }
  }
  Finish();
  m_nReceived = 0;
  return kFramesStop;
}

void ESock::Finish() {
  CloseTempFile();
  PostEnd(1);
}

void ESock::PostEnd(WPARAM success) {
  CloseTempFile();
  m_bEnded = true;
  PostMessage(m_pOwner->NotifyWindow(), kWmUpdateFinish, success, 0);
}

int ESock::StampUpdateFile() { return SetFileLastWrite(kPackageFile, m_ftTime) ? 1 : 0; }

void ESock::CloseTempFile() { CloseFileDescriptor(m_hTempFile); }

int ESock::SendRequest() {
  uint32_t size = 0;
  FILETIME time{0, 0};
  ReadFileStamp(kRequestFile, &size, &time);
  UpdateRequestFrame request{sizeof(UpdateRequestFrame), kFrameRequest, size, time.dwLowDateTime,
                             time.dwHighDateTime};
  std::memcpy(m_pSendBuf, &request, sizeof request);
  return SendBytes(m_pSendBuf, sizeof request) == static_cast<int>(sizeof request) ? 1 : 0;
}

int ESock::SendBytes(const void *data, int length) {
  if (m_hSocket == INVALID_SOCKET) return -1;
  return send(m_hSocket, static_cast<const char *>(data), length, 0);
}

EFixedStepArray<ESock *> &SockList() {
  static EFixedStepArray<ESock *> list;
  return list;
}

ESock *NewSock(ESockOwner *owner, bool *tempFileFailed) {
  *tempFileFailed = false;
  ESock *sock = new (std::nothrow) ESock(owner);
  if (!sock) return nullptr;
  sock->m_pRecvBuf = new (std::nothrow) char[kReceiveBufferSize];
  sock->m_pSendBuf = new (std::nothrow) char[kSendBufferSize];
  if (!sock->m_pRecvBuf || !sock->m_pSendBuf) {
    delete sock;
    return nullptr;
  }
  sock->m_hTempFile = CreateOwnerOnlyFile(kTempFile);
  if (sock->m_hTempFile < 0) {
    delete sock;
    *tempFileFailed = true;
    LoaderBox(*owner, kTextTempFile);
    owner->QuitRequest();
    return nullptr;
  }
  if (SockList().Add(sock) < 0) {
    delete sock;
    return nullptr;
  }
  return sock;
}

void DeleteSock(ESock *sock) {
  if (!sock) return;
  SockList().RemoveValue(sock);
  delete sock;
}

}  // namespace loader
