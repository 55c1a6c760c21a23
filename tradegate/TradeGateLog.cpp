/*
 * Appends log lines to a plain file, an enciphered file or both, and builds the text report of a
 * login reply. SetPaths stores the paths and the key under one lock, and WriteGateLog holds the
 * same lock while it writes, so lines from several threads do not mix. An empty path turns its
 * file off.
 */
#include "tradegate/TradeGateLog.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "elib/CDesEnc.h"
#include "platform/Clock.h"
#include "tradegate/GateFiles.h"
#include "tradegate/TradeGateSettings.h"

namespace tradegate {

namespace {

std::mutex g_logLock;
std::string g_plainPath;
std::string g_cipherPath;
std::string g_logKey;

void AppendRecord(const CDesEnc &cipher, std::string_view text, std::vector<char> *out) {
  // The buffer grows by the size computed for the record and is then cut to the bytes really
  // written, so records follow each other without gaps.
  size_t size = CDesEnc::EncipheredRecordSize(static_cast<uint32_t>(text.size()));
  size_t at = out->size();
  out->resize(at + size);
  size_t written = cipher.EncryptRecord(text.data(), static_cast<uint32_t>(text.size()), out->data() + at, size);
  out->resize(at + written);
}

}  // namespace

void TradeGateLog::SetPaths(const std::string &plainPath, const std::string &cipherPath) {
  // The key is read before the lock is taken, and only if at least one path is set.
  std::string key = plainPath.empty() && cipherPath.empty() ? std::string() : LogKeySetting();
  std::lock_guard<std::mutex> lock(g_logLock);
  g_plainPath = plainPath;
  g_cipherPath = cipherPath;
  g_logKey = key;
}

std::string TradeGateLog::PlainPath() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_plainPath;
}

std::string TradeGateLog::CipherPath() {
  std::lock_guard<std::mutex> lock(g_logLock);
  return g_cipherPath;
}

std::string TradeGateLog::Stamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[64];
  // Numbers are zero-padded to a fixed width, for example "<2024-03-05 09:07:02.045> " with the
  // closing space, so the text can follow directly.
  std::snprintf(stamp, sizeof(stamp), "<%u-%02u-%02u %02u:%02u:%02u.%03u> ", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return stamp;
}

void TradeGateLog::WriteGateLog(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_logLock);
  if (!g_plainPath.empty()) {
    std::string line = Stamp();
    line.append(text);
    line.append("\r\n");
    AppendToFile(g_plainPath, line);
  }
  if (!g_cipherPath.empty()) {
    CDesEnc cipher(g_logKey.c_str());
    // Without a usable key nothing goes to the enciphered file; the plain line above is already
    // written by then.
    if (cipher.HasKey()) {
      std::vector<char> records;
      // One log line becomes three records: stamp, text and line end. The stamp is taken anew, so
      // it can differ by milliseconds from the one in the plain file.
      AppendRecord(cipher, Stamp(), &records);
      AppendRecord(cipher, text, &records);
      AppendRecord(cipher, "\r\n", &records);
      AppendToFile(g_cipherPath, std::string_view(records.data(), records.size()));
    }
  }
}

std::string TradeGateLog::LoginReportText(const std::string &account, const BrokerReply &reply) {
  std::string out;
  // Reused for each formatted line; snprintf cuts a longer line to 1,023 bytes instead of
  // overrunning it.
  char line[1024];
  std::snprintf(line, sizeof(line), "\r\n 客户名称:     %s          客户号: %s\r\n", reply.Text(5).c_str(),
                account.c_str());
  out += line;
  std::snprintf(line, sizeof(line), " 风险度:       %s", reply.Text(6).c_str());
  out += line;
  // Any other code adds no remark, so the line ends after the value.
  switch (reply.FirstChar(8)) {
    case '0':
      out += "（正常）";
      break;
    case '1':
      out += "（追加）";
      break;
    case '2':
      out += "（强平）";
      break;
    default:
      break;
  }
  out += "\r\n";
  std::snprintf(line, sizeof(line), " 追加保证金:   %s\r\n\r\n", reply.Text(7).c_str());
  out += line;
  std::snprintf(line, sizeof(line), " 上次登录地址: %s\r\n", reply.Text(10).c_str());
  out += line;
  // The date arrives as one number: 20240315 gives 2024, then 202403 % 100 = 3 and 20240315 % 100
  // = 15, printed as 2024-03-15.
  unsigned n = static_cast<unsigned>(reply.Int(11));
  std::snprintf(line, sizeof(line), " 上次登录时间: %u-%02u-%02u ", n / 10000, n / 100 % 100, n % 100);
  out += line;
  out += reply.Text(12);
  out += "\r\n";
  std::string way;
  switch (reply.FirstChar(13)) {
    case '2':
      way = "电话委托";
      break;
    case '3':
      way = "网上交易";
      break;
    case '7':
      way = "第三方委托";
      break;
    default:
      // An unlisted code is shown as received, so it still appears in the report.
      way = reply.Text(13);
      break;
  }
  std::snprintf(line, sizeof(line), " 上次登录方式: %s\r\n\r\n ", way.c_str());
  out += line;
  std::snprintf(line, sizeof(line), "在线人数/最大可登录人数：%s", reply.Text(25).c_str());
  out += line;
  return out;
}

bool TradeGateLog::WriteLoginReport(const std::string &path, const std::string &account, const BrokerReply &reply) {
  return WriteNewFile(path, LoginReportText(account, reply));
}

}  // namespace tradegate
