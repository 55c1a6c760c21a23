/*
 * Writes the trading logs, one pair of files per category and trading day: plain text and, when a
 * key is set, an enciphered copy. SetTradeLogPlace must run first, because until the folder and
 * the day are known nothing is written or read. The purge relies on the date that begins each file
 * name, and the viewer reads the plain file back.
 */
#include "trading/TradeLog.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "elib/CDesEnc.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "tradegate/GateFiles.h"
#include "tradegate/TradeGateLog.h"
#include "tradegate/TradeGateSettings.h"
#include "trading/TradeParams.h"

namespace {

std::string g_investorFolder;
std::string g_tradeDay;

// Grows the buffer by the record's full size, then trims it to the length the cipher returned, so
// records follow each other without gaps.
void AppendRecord(const CDesEnc &cipher, const char *text, size_t length, std::vector<char> *out) {
  const size_t size = CDesEnc::EncipheredRecordSize(static_cast<uint32_t>(length));
  const size_t at = out->size();
  out->resize(at + size);
  out->resize(at + cipher.EncryptRecord(text, static_cast<uint32_t>(length), out->data() + at, size));
}

const char *YesNo(int flag) { return flag ? "是" : "否"; }
const char *MethodWord(int method) { return method == 0 ? "最新价" : "买卖价"; }

// Civil days of a date, or false for an impossible one.
bool DaysOf(unsigned yyyymmdd, long *days) {
  const int y = static_cast<int>(yyyymmdd / 10000), m = static_cast<int>(yyyymmdd / 100 % 100),
            d = static_cast<int>(yyyymmdd % 100);
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1601 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  // Years are counted from March, which puts the leap day last. 20240229 falls in year 2023 as day
  // 365 and gives 739250; 20240301 is day 0 of 2024 and gives 739251.
  const int yy = m <= 2 ? y - 1 : y;
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  *days = static_cast<long>(era) * 146097 + doe;
  return true;
}

}  // namespace

void SetTradeLogPlace(const std::string &investorFolder, const std::string &tradeDay) {
  g_investorFolder = investorFolder;
  g_tradeDay = tradeDay;
}

// With the day 20240105 and category 'c' the name is 20240105traderec.txt. An empty result means
// the place is not set.
std::string TradeLogFile(char category, const char *extension) {
  if (g_investorFolder.empty() || g_tradeDay.empty()) return std::string();
  return g_investorFolder + "tradelog\\" + g_tradeDay + "tradere" + category + extension;
}

// Null text is logged as an empty line. Without a key the plain file is still written.
void WriteTradeLog(char category, const char *text, int stamp) {
  const std::string plainPath = TradeLogFile(category, ".txt");
  if (plainPath.empty()) return;
  if (!text) text = "";
  const size_t length = std::strlen(text);
  std::string line = stamp ? tradegate::TradeGateLog::Stamp() : std::string();
  line.append(text, length);
  line.append("\r\n");
  tradegate::AppendToFile(plainPath, line);

  CDesEnc cipher(tradegate::LogKeySetting().c_str());
  if (!cipher.HasKey()) return;
  std::vector<char> records;
  // Stamp, text and line end become separate records in the enciphered file.
  if (stamp) {
    const std::string second = tradegate::TradeGateLog::Stamp();  // its own clock reading
    AppendRecord(cipher, second.data(), second.size(), &records);
  }
  AppendRecord(cipher, text, length, &records);
  AppendRecord(cipher, "\r\n", 2, &records);
  tradegate::AppendToFile(TradeLogFile(category, ".dat"), std::string_view(records.data(), records.size()));
}

void LogTradeParameters(const TradeParams &p, bool expressOrder) {
  auto pending1 = [](int v) { return v == 0 ? "提示" : (v == 1 ? "自动" : "禁用"); };
  char text[1024];
  std::snprintf(text, sizeof text,
                "当前参数设置:\r\n        一键下单:%s；以止损价止损:%s；以止盈价止盈:%s；止损触发:%s；止盈触发:%s；"
                "预埋单1:%s；预埋单2:%s；\r\n        价位调整1:%i；价位调整2:%i；价位调整3:%i；超时1:%i；超时2:%i；"
                "止损触发:%i笔；\r\n        止盈触发:%i笔；重新下单1:%s；重新下单2:%s；涨跌停价下单1:%s；"
                "涨跌停价下单2:%s。",
                YesNo(expressOrder), YesNo(p.StopLossPrice), YesNo(p.StopProfitPrice), MethodWord(p.StopTriggerMethodL),
                MethodWord(p.StopTriggerMethodP), pending1(p.Autopending1), p.Autopending3 ? "自动" : "禁用",
                p.ManualOffset, p.PriceOffset, p.PriceOffsetS, p.TimeOut, p.TimeOutS, p.StopTrigger, p.StopTriggerP,
                YesNo(p.ReInputOrder), YesNo(p.ReInputOrderS), YesNo(p.ActionOnLimit), YesNo(p.ActionOnLimitS));
  WriteTradeLog('s', text, 1);
}

void LogPendingOrders(const EArray<CNorvOrderField> &orders) {
  WriteTradeLog('s', "当前预埋单设置:", 1);
  for (int32_t i = 0; i < orders.GetSize(); ++i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    // Orders with another status are not listed.
    if (o.orderStatus != 'p') continue;
    const char *openClose = o.openClose == '0' ? "开仓" : (o.openClose == '1' ? "平仓" : "平今");
    char text[256];
    std::snprintf(text, sizeof text, "开盘后, %.8s以价格%.2f%s%s%i手。", o.contract, o.price,
                  o.direction == '0' ? "买" : "卖", openClose, o.volume);
    WriteTradeLog('s', text, 1);
  }
}

// Returns the number of dated files deleted; the fixed old names in the user folder go first and
// are not counted. An impossible trading day stops it before any dated file is touched.
int PurgeOldTradeLogs(const std::string &userFolder, const std::string &investorFolder, unsigned tradingDay) {
  for (const char *old : {"tradeodr.txt", "tradeodr.dat", "tradere0.txt", "tradere0.dat", "tradere1.txt",
                          "tradere1.dat", "tradere2.txt", "tradere2.dat", "traderec.txt", "traderec.dat"}) {
    DeleteFile((userFolder + old).c_str());
  }
  long today = 0;
  if (!DaysOf(tradingDay, &today)) return 0;
  const std::string folder = investorFolder + "tradelog\\";
  std::vector<std::string> doomed;
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile((folder + "*trade*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string upper = data.cFileName;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = upper.find("TRADE");
    // A name that starts with "trade" has no date in front and is kept.
    if (at == std::string::npos || at == 0) continue;
    unsigned date = 0;
    bool number = true;
    for (size_t i = 0; i < at; ++i) {
      // The limit is tested before the next digit is added, so a long run of digits cannot
      // overflow.
      if (!std::isdigit(static_cast<unsigned char>(upper[i])) || date > 99999999u) {
        number = false;
        break;
      }
      date = date * 10 + static_cast<unsigned>(upper[i] - '0');
    }
    long days = 0;
    // A file exactly 30 days old stays and one of 31 days goes: on 20240331, 20240301 is kept and
    // 20240229 deleted. A prefix that is not a possible date also condemns the file.
    if (!number || !DaysOf(date, &days) || days + 30 < today) doomed.push_back(data.cFileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
  int deleted = 0;
  // Deletion waits until the search is closed, so it does not disturb the listing.
  for (const std::string &name : doomed) deleted += DeleteFile((folder + name).c_str()) ? 1 : 0;
  return deleted;
}

// Tab 0 shows category 'c', tab 1 category '0', tab 2 category '1'. A missing file gives an empty
// text.
std::string TradeLogViewerText(int tabIndex) {
  const char category = tabIndex < 1 ? 'c' : static_cast<char>('0' + tabIndex - 1);
  const std::string path = TradeLogFile(category, ".txt");
  if (path.empty()) return std::string();
  std::ifstream in(platform::ResolvePath(path), std::ios::binary);
  if (!in) return std::string();
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str() + "\r\n";
}
