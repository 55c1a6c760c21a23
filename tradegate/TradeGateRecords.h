// Records and blocks that cross the boundary between the trading plug-in TradeGate and the
// main program.
//
// Every result the plug-in reports travels in a 576-byte block of its buffer pool attached
// to the event message (wParam = event code | status << 16). The layouts below are
// byte-exact (packed, little-endian, GBK texts NUL-terminated within their width, int32
// integers, IEEE doubles); a record is zero-filled before it is parsed, so a field that
// its source does not fill is 0.
//
// One-character codes the records carry:
//   direction (orders, trades)  '0' buy, '1' sell
//   direction (positions)       '2' long, '3' short
//   open/close                  '0' open, '1' close, '2' any other kind, '3' close today
//   hedge                       '1' speculation, '3' hedge
//   price type                  '1' at any price (price 0), '2' limit
//   submit status               '0' insert submitted, '1' cancel submitted, '3' accepted
//   order status                '0' all traded, '1' part traded and queueing,
//                               '3' queueing with nothing traded, '5' cancelled, 'a' unknown
#pragma once

#include <cstddef>
#include <cstdint>

namespace tradegate {

// Size of every block of the plug-in's pool; a text block holds at most 575 characters.
constexpr size_t kBlockSize = 576;
constexpr size_t kMaxBlockText = kBlockSize - 1;
// Width to which the bank account of CNorvTransferBankField is read: 31 bytes (at most 30
// characters), so that its text always ends before byte 88, where the main program keeps
// its flag.
constexpr size_t kBankAccountWidth = 31;

}  // namespace tradegate

#pragma pack(push, 1)

// One order in one state (codes 13 and 21; handed back whole to OrderAction).
struct CNorvOrderField {
  char exchange[8];
  char contract[8];
  char brokerText[8];  // the broker's own text of the order, sent back last in a cancel
  char statusText[64];
  char orderRef[13];
  char direction;
  char openClose;
  char hedge;
  char systemOrderNo[21];
  char submitStatus;
  char orderStatus;
  char priceType;
  double price;
  int32_t volume;
  int32_t tradedVolume;
  int32_t remainingVolume;
  int32_t hostValue;          // 0 from the plug-in; the main program keeps its own value here
  int32_t brokerOrderNumber;  // sent back in cancel requests of the newer form
  char insertTime[9];         // hh:mm:ss
  char updateTime[9];
  char tradeNo[21];
  char spare[5];
};

// One trade of today (code 12).
struct CNorvTradeField {
  char contract[8];
  char orderRef[13];
  char tradeNo[21];
  char direction;
  char systemOrderNo[21];
  char openClose;
  char hedge;
  char spare1[6];
  double price;
  int32_t volume;
  char tradeTime[9];
  char spare2[3];
};

// One side of one contract's position (codes 11 and 16).
struct CNorvPositionField {
  char contract[8];
  char direction;  // '2' long, '3' short
  char hedge;
  char spare[2];
  int32_t volume;
  double firstAveragePrice;
  double secondAveragePrice;
};

// One contract (code 8).
struct CNorvContractField {
  char contract[8];
  char exchange[8];
  char name[16];
  int32_t multiplier;
  char spare1[4];
  double priceTick;
  int32_t tradable;  // always 1 from the plug-in
  char spare2[4];
};

// One bank of the account (code 23). Byte 88 after the bank account is the main program's
// flag (0 from the plug-in); the account is read with a width of 31, so its text always
// ends inside bankAccount and a flag set there never runs into it.
struct CNorvTransferBankField {
  char bankId[4];
  char spare[5];
  char bankName[48];
  char bankAccount[31];
  char hostFlag;
};

// Code 15.
struct MaxVolumeBlock {
  char contract[8];
  char direction;  // '0' buy, '1' sell
  char openClose;  // '0' open, '1' close, '3' close today
  char hedge;
  char spare;
  int32_t maxVolume;
};

// Code 24: all 0 but the bank balance.
struct BankBalanceBlock {
  char spare1[16];
  double balance;
  char spare2[8];
};

// Code 9: three status characters (first characters of login reply fields 14, 15 and 30),
// zeros, and from byte 32 the name of the login report ".\<account>.txt".
struct LoginResultBlock {
  char status[3];
  char zero[29];
  char reportName[tradegate::kBlockSize - 32];
};

// Code 7: the order reference of the order that was to be cancelled, then the error text.
struct CancelErrorBlock {
  char orderRef[13];
  char text[tradegate::kBlockSize - 13];
};

#pragma pack(pop)

static_assert(sizeof(CNorvOrderField) == 200);
static_assert(offsetof(CNorvOrderField, statusText) == 24);
static_assert(offsetof(CNorvOrderField, orderRef) == 88);
static_assert(offsetof(CNorvOrderField, direction) == 101);
static_assert(offsetof(CNorvOrderField, openClose) == 102);
static_assert(offsetof(CNorvOrderField, hedge) == 103);
static_assert(offsetof(CNorvOrderField, systemOrderNo) == 104);
static_assert(offsetof(CNorvOrderField, submitStatus) == 125);
static_assert(offsetof(CNorvOrderField, orderStatus) == 126);
static_assert(offsetof(CNorvOrderField, priceType) == 127);
static_assert(offsetof(CNorvOrderField, price) == 128);
static_assert(offsetof(CNorvOrderField, volume) == 136);
static_assert(offsetof(CNorvOrderField, tradedVolume) == 140);
static_assert(offsetof(CNorvOrderField, remainingVolume) == 144);
static_assert(offsetof(CNorvOrderField, hostValue) == 148);
static_assert(offsetof(CNorvOrderField, brokerOrderNumber) == 152);
static_assert(offsetof(CNorvOrderField, insertTime) == 156);
static_assert(offsetof(CNorvOrderField, updateTime) == 165);
static_assert(offsetof(CNorvOrderField, tradeNo) == 174);
static_assert(offsetof(CNorvOrderField, spare) == 195);

static_assert(sizeof(CNorvTradeField) == 96);
static_assert(offsetof(CNorvTradeField, orderRef) == 8);
static_assert(offsetof(CNorvTradeField, tradeNo) == 21);
static_assert(offsetof(CNorvTradeField, direction) == 42);
static_assert(offsetof(CNorvTradeField, systemOrderNo) == 43);
static_assert(offsetof(CNorvTradeField, openClose) == 64);
static_assert(offsetof(CNorvTradeField, hedge) == 65);
static_assert(offsetof(CNorvTradeField, price) == 72);
static_assert(offsetof(CNorvTradeField, volume) == 80);
static_assert(offsetof(CNorvTradeField, tradeTime) == 84);
static_assert(offsetof(CNorvTradeField, spare2) == 93);

static_assert(sizeof(CNorvPositionField) == 32);
static_assert(offsetof(CNorvPositionField, direction) == 8);
static_assert(offsetof(CNorvPositionField, hedge) == 9);
static_assert(offsetof(CNorvPositionField, volume) == 12);
static_assert(offsetof(CNorvPositionField, firstAveragePrice) == 16);
static_assert(offsetof(CNorvPositionField, secondAveragePrice) == 24);

static_assert(sizeof(CNorvContractField) == 56);
static_assert(offsetof(CNorvContractField, exchange) == 8);
static_assert(offsetof(CNorvContractField, name) == 16);
static_assert(offsetof(CNorvContractField, multiplier) == 32);
static_assert(offsetof(CNorvContractField, priceTick) == 40);
static_assert(offsetof(CNorvContractField, tradable) == 48);

static_assert(sizeof(CNorvTransferBankField) == 89);
static_assert(offsetof(CNorvTransferBankField, spare) == 4);
static_assert(offsetof(CNorvTransferBankField, bankName) == 9);
static_assert(offsetof(CNorvTransferBankField, bankAccount) == 57);
static_assert(offsetof(CNorvTransferBankField, hostFlag) == 88);

static_assert(sizeof(MaxVolumeBlock) == 16);
static_assert(offsetof(MaxVolumeBlock, direction) == 8);
static_assert(offsetof(MaxVolumeBlock, openClose) == 9);
static_assert(offsetof(MaxVolumeBlock, hedge) == 10);
static_assert(offsetof(MaxVolumeBlock, maxVolume) == 12);
static_assert(sizeof(BankBalanceBlock) == 32);
static_assert(offsetof(BankBalanceBlock, balance) == 16);
static_assert(sizeof(LoginResultBlock) == tradegate::kBlockSize);
static_assert(offsetof(LoginResultBlock, reportName) == 32);
static_assert(sizeof(CancelErrorBlock) == tradegate::kBlockSize);
static_assert(offsetof(CancelErrorBlock, text) == 13);
