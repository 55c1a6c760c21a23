// The quote-server records and request bodies: wire lengths and types of every request
// kind, the fields that land at odd offsets, what cannot be encoded, the header checks and
// the parsers of the login, server-message and version replies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/QuoteProto.h"
#include "elib/EArray.h"
#include "elib/EMem.h"

namespace {

REQITEM Request(BYTE kind, intptr_t mode = 0, WORD market = 0, const char *code = "", intptr_t p1 = 0,
                intptr_t p2 = 0) {
  REQITEM r;
  std::memset(&r, 0, sizeof r);
  r.kind = kind;
  r.mode = mode;
  r.market = market;
  std::strncpy(r.code, code, sizeof r.code);
  r.param1 = p1;
  r.param2 = p2;
  return r;
}

struct Encoded {
  int length = 0;
  BYTE type = 0;
  std::vector<BYTE> body;
};

Encoded Encode(REQITEM r) {
  Encoded e;
  e.body.assign(kMaxRequestBody, 0xCC);
  e.length = EncodeRequestBody(r, e.body.data(), kMaxRequestBody, &e.type);
  if (e.length > 0) e.body.resize(static_cast<size_t>(e.length));
  return e;
}

uint32_t U32(const std::vector<BYTE> &b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t U16(const std::vector<BYTE> &b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

TEST(QuoteProto, EveryEncodableKindHasItsTypeAndLength) {
  struct Case {
    BYTE kind;
    intptr_t mode;
    BYTE type;
    int length;
  };
  const Case cases[] = {
      {3, 0, 6, 1},     {4, 0, 7, 1},     {6, 4, 12, 22},   {7, 8, 12, 22},   {8, 0, 21, 13},
      {9, 0, 15, 10},   {9, 2, 15, 6},    {10, 1, 10, 14},  {11, 0, 11, 13},  {13, 0, 18, 13},
      {14, 0, 20, 14},  {16, 0, 102, 9},  {21, 0, 202, 4},  {22, 0, 203, 4},  {23, 0, 204, 4},
      {25, 2, 101, 775}, {26, 0, 16, 10}, {27, 0, 16, 20},  {28, 0, 9, 770},  {32, 0, 33, 17},
      {33, 0, 31, 14},  {34, 0, 34, 1},   {35, 0, 40, 14},  {36, 0, 41, 98},
  };
  for (const Case &c : cases) {
    Encoded e = Encode(Request(c.kind, c.mode, 1, "cu2406"));
    EXPECT_EQ(e.length, c.length) << "kind " << int(c.kind) << " mode " << c.mode;
    EXPECT_EQ(e.type, c.type) << "kind " << int(c.kind);
  }
}

TEST(QuoteProto, KindsWithoutAWireFormAreRefusedAndLinkKindsAreLeftToTheLink) {
  for (int kind : {0, 1, 2, 5, 12, 15, 18, 19, 20, 24, 37, 200}) {
    EXPECT_EQ(Encode(Request(static_cast<BYTE>(kind))).length, kEncodeRefused) << kind;
  }
  EXPECT_EQ(Encode(Request(9, 1)).length, kEncodeRefused);  // news with another mode
  for (int kind : {17, 29, 30, 31}) {
    EXPECT_EQ(Encode(Request(static_cast<BYTE>(kind))).length, kEncodeNeedsLink) << kind;
  }
}

TEST(QuoteProto, FieldsLandAtTheirOffsets) {
  // Bars: file kind, market, code (7 characters at most), zero, first date, last time.
  Encoded bars = Encode(Request(6, 0x104, 2, "abcdefghij", 20240506, 77));
  EXPECT_EQ(bars.body[0], 4);
  EXPECT_EQ(bars.body[1], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bars.body[2])), "abcdefg");
  EXPECT_EQ(bars.body[9], 0);
  EXPECT_EQ(U32(bars.body, 10), 0u);
  EXPECT_EQ(U32(bars.body, 14), 20240506u);
  EXPECT_EQ(U32(bars.body, 18), 77u);

  // News list: kind, direction from param2, id from param1.
  Encoded news = Encode(Request(9, 0, 5, "", 1234, 1));
  EXPECT_EQ(news.body[0], 0);
  EXPECT_EQ(news.body[1], 5);
  EXPECT_EQ(U32(news.body, 2), 1u);
  EXPECT_EQ(U32(news.body, 6), 1234u);

  // Weights: the value before the code.
  Encoded weights = Encode(Request(13, 0, 3, "IF", 9));
  EXPECT_EQ(U32(weights.body, 1), 9u);
  EXPECT_STREQ(reinterpret_cast<const char *>(&weights.body[5]), "IF");

  // Trend of one day: mode byte 1 whatever the record's mode.
  Encoded trend = Encode(Request(33, 0, 1, "a", static_cast<intptr_t>(0x7E8A5000)));
  EXPECT_EQ(trend.body[0], 1);
  EXPECT_EQ(U32(trend.body, 10), 0x7E8A5000u);

  // Note file: 16-byte name from the text, flags from the low half of mode.
  REQITEM note = Request(27, 0x12345, 4);
  std::strcpy(note.text, "note_0001.txt");
  Encoded n = Encode(note);
  EXPECT_EQ(n.body[0], 1);
  EXPECT_EQ(n.body[1], 4);
  EXPECT_STREQ(reinterpret_cast<const char *>(&n.body[2]), "note_0001.txt");
  EXPECT_EQ(U16(n.body, 18), 0x2345u);

  // Base text: section from mode, a title of 80 characters cut to 79 and terminated.
  REQITEM base = Request(36, 7, 0, "600000", 5000, 3);
  std::memset(base.text, 'T', sizeof base.text);
  Encoded b = Encode(base);
  EXPECT_EQ(b.body[9], 7);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(&b.body[10])), 79u);
  EXPECT_EQ(U32(b.body, 90), 5000u);
  EXPECT_EQ(U32(b.body, 94), 3u);

  // Base index: section from the low byte of param1.
  Encoded idx = Encode(Request(35, 0, 0, "600000", 0x103, 12));
  EXPECT_EQ(idx.body[9], 3);
  EXPECT_EQ(U32(idx.body, 10), 12u);
}

TEST(QuoteProto, SortSelectorsMapAndAnUnknownOneFreesTheBlock) {
  const std::pair<int, int> map[] = {{2, 0},   {8, 6},   {10, 14}, {11, 15}, {12, 13}, {15, 19}, {20, 18},
                                     {21, 24}, {24, 7},  {26, 9},  {27, 12}, {28, 10}, {29, 11}};
  for (auto [mode, wire] : map) EXPECT_EQ(SortSelectorByte(mode), wire) << mode;
  for (int mode : {0, 1, 9, 30, -1}) EXPECT_EQ(SortSelectorByte(mode), -1) << mode;

  // With a block: noList 0, the count, the elements; the block stays the caller's.
  auto *block = static_cast<STKMS *>(EMemAlloc(3 * sizeof(STKMS)));
  for (int i = 0; i < 3; ++i) block[i] = STKMS{static_cast<BYTE>(i), static_cast<WORD>(100 + i)};
  REQITEM sort = Request(25, 3, 0, "", 0x10003, reinterpret_cast<intptr_t>(block));
  Encoded e = Encode(sort);
  ASSERT_EQ(e.length, 775);
  EXPECT_EQ(e.body[0], 1);
  EXPECT_EQ(U32(e.body, 1), 0u);
  EXPECT_EQ(U16(e.body, 5), 3u);
  EXPECT_EQ(e.body[7 + 6], 2);
  EXPECT_EQ(U16(e.body, 7 + 6 + 1), 102u);
  EXPECT_EQ(e.body[7 + 9], 0);  // the rest of the slots stay zero
  EXPECT_EQ(sort.param2, reinterpret_cast<intptr_t>(block));
  EMemFree(block);

  // Without a list the request names a block number.
  Encoded named = Encode(Request(25, 5, 0, "", 17, 0));
  EXPECT_EQ(U32(named.body, 1), 1u);
  EXPECT_EQ(U16(named.body, 5), 17u);

  // Mode 9 has no wire form: refused and its block freed (the sanitizer build would see a
  // leak or a second free otherwise).
  REQITEM bad = Request(25, 9, 0, "", 1, reinterpret_cast<intptr_t>(EMemAlloc(sizeof(STKMS))));
  BYTE body[kMaxRequestBody], type;
  EXPECT_EQ(EncodeRequestBody(bad, body, sizeof body, &type), kEncodeRefused);
  EXPECT_EQ(bad.param2, 0);
}

TEST(QuoteProto, InstrumentListsBeyond256AreRefusedNeverWrittenPastTheSlots) {
  // Quote snapshot: 256 fit, 257 are refused.
  for (int n : {0, 256, 257, 300}) {
    EArray<STKMS> list;
    for (int i = 0; i < n; ++i) list.Add(STKMS{1, static_cast<WORD>(i)});
    std::vector<BYTE> body(kMaxRequestBody + 64, 0xEE);
    REQITEM r = Request(28, 0, 0, "", reinterpret_cast<intptr_t>(&list));
    BYTE type = 0;
    const int length = EncodeRequestBody(r, body.data(), kMaxRequestBody, &type);
    if (n <= 256) {
      ASSERT_EQ(length, 770) << n;
      EXPECT_EQ(U16(body, 768), n);
      if (n == 256) {
        EXPECT_EQ(U16(body, 255 * 3 + 1), 255u);
      }
    } else {
      EXPECT_EQ(length, kEncodeRefused) << n;
    }
    EXPECT_EQ(body[kMaxRequestBody], 0xEE);
  }
  // Sort with a block of 300: refused, block freed.
  auto *block = static_cast<STKMS *>(EMemAlloc(300 * sizeof(STKMS)));
  std::memset(block, 0, 300 * sizeof(STKMS));
  REQITEM sort = Request(25, 2, 0, "", 300, reinterpret_cast<intptr_t>(block));
  EXPECT_EQ(Encode(sort).length, kEncodeRefused);
}

TEST(QuoteProto, ReceivedHeadersAreChecked) {
  struct Case {
    BYTE mark;
    WORD total, index, length;
    bool request, realTime;
  };
  const Case cases[] = {
      {'@', 1, 0, 8192, true, true},  {'@', 1, 0, 8193, false, false}, {'#', 1, 0, 10, false, true},
      {'$', 1, 0, 10, false, false}, {'@', 3, 3, 10, false, false},    {'@', 3, 2, 0, true, true},
      {'@', 0, 0, 0, false, false},
  };
  for (const Case &c : cases) {
    PKGHEAD h = MakeRequestHead(6, c.length);
    h.mark = c.mark;
    h.totalParts = c.total;
    h.partIndex = c.index;
    EXPECT_EQ(IsValidFrameHead(h, false), c.request) << c.mark << " " << c.total << "/" << c.index << " " << c.length;
    EXPECT_EQ(IsValidFrameHead(h, true), c.realTime) << c.mark << " " << c.total << "/" << c.index;
  }
  PKGHEAD r = MakeRequestHead(202, 4);
  const BYTE expected[10] = {'@', 202, 1, 0, 0, 0, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&r, expected, 10), 0);
}

TEST(QuoteProto, LoginBodiesCarryTheAccountAndTheRecord) {
  LOGINBODY one;
  BuildLoginBody(&one, "a_user_name_longer_than_15", "pass_longer_than_11", 7, 2);
  EXPECT_EQ(std::string(one.user), "a_user_name_lon");
  EXPECT_EQ(std::string(one.password), "pass_longer");
  EXPECT_EQ(one.network, 7);
  EXPECT_EQ(one.hop, 2u);

  DSINFO record;
  for (size_t i = 0; i < sizeof record; ++i) reinterpret_cast<BYTE *>(&record)[i] = static_cast<BYTE>(i);
  LOGIN2BODY two;
  BuildLogin2Body(&two, "u", "p", record);
  const BYTE *raw = reinterpret_cast<const BYTE *>(&two);
  EXPECT_EQ(two.two, 2);
  EXPECT_EQ(std::memcmp(raw + 30, reinterpret_cast<const BYTE *>(&record) + 2, 96), 0);
  EXPECT_EQ(std::memcmp(raw + 126, reinterpret_cast<const BYTE *>(&record) + 98, 16), 0);
  EXPECT_EQ(std::memcmp(raw + 142, reinterpret_cast<const BYTE *>(&record) + 118, 4), 0);
  EXPECT_EQ(std::memcmp(raw + 146, reinterpret_cast<const BYTE *>(&record) + 122, 2), 0);
  EXPECT_EQ(std::memcmp(raw + 148, reinterpret_cast<const BYTE *>(&record) + 124, 4), 0);
  for (int i = 152; i < 160; ++i) EXPECT_EQ(raw[i], 0);
}

TEST(QuoteProto, ReplyParsersStayWithinTheBody) {
  PKGHEAD h = MakeRequestHead(PKG_SERVERMSG, 0);
  char text[256];
  DSINFO record;

  // A refusal text without a terminator, longer than the message text: cut at 255.
  std::vector<BYTE> longText(3 + 400, 'x');
  EXPECT_EQ(ParseLoginReply(h, longText.data(), static_cast<int>(longText.size()), &record, text, sizeof text),
            kLoginRefused);
  EXPECT_EQ(std::strlen(text), 255u);
  // One without a terminator, shorter than the field: bounded by the body.
  const BYTE shortText[] = {0, 0, 20, 'n', 'o'};
  EXPECT_EQ(ReadServerMessage(shortText, sizeof shortText, text, sizeof text), 20);
  EXPECT_STREQ(text, "no");
  EXPECT_EQ(ReadServerMessage(shortText, 2, text, sizeof text), -1);
  EXPECT_STREQ(text, "");

  // A login record shorter than 128 bytes is no record.
  h.type = PKG_LOGIN;
  std::vector<BYTE> body(127, 1);
  EXPECT_EQ(ParseLoginReply(h, body.data(), 127, &record, text, sizeof text), kLoginUnknown);
  body.resize(128, 2);
  EXPECT_EQ(ParseLoginReply(h, body.data(), 128, &record, text, sizeof text), kLoginRecord);
  EXPECT_EQ(reinterpret_cast<BYTE *>(&record)[127], 2);
  h.type = PKG_LOGIN2;
  EXPECT_EQ(ParseLoginReply(h, nullptr, 0, &record, text, sizeof text), kLoginAccepted);
  h.type = 99;
  EXPECT_EQ(ParseLoginReply(h, body.data(), 128, &record, text, sizeof text), kLoginUnknown);

  // Version: four bytes, or nothing newer.
  h.type = PKG_VERSION;
  const BYTE version[] = {0xB4, 0x04, 0, 0};
  DWORD v = 0;
  EXPECT_TRUE(ParseVersionReply(h, version, 4, &v));
  EXPECT_EQ(v, 1204u);
  EXPECT_FALSE(ParseVersionReply(h, version, 3, &v));
}

TEST(QuoteProto, RightsOfALoginRecord) {
  DSINFO record;
  std::memset(&record, 0, sizeof record);
  record.dosDate = static_cast<WORD>((44 << 9) | (5 << 5) | 6);  // 2024-05-06
  record.marketRights[0] = 0x80;                                  // market 0, category 0
  record.marketRights[2 * 2 + 1] = 0x02;                          // market 2, category 14
  record.marketRights[95] = 0x01;                                 // market 47, category 15 (never tested)
  record.serviceRights[0] = 0x80;                                 // service 1
  record.serviceRights[15] = 0x01;                                // service 128
  CClientRights rights;
  rights.Apply(record);
  EXPECT_EQ(rights.AccountDate(), 440506u);
  int y, m, d;
  rights.AccountCalendarDate(&y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240506);
  EXPECT_TRUE(rights.HasMarketRight(0, 0));
  EXPECT_FALSE(rights.HasMarketRight(0, 1));
  EXPECT_TRUE(rights.HasMarketRight(2, 14));
  EXPECT_FALSE(rights.HasMarketRight(47, 15));
  EXPECT_FALSE(rights.HasMarketRight(48, 0));
  EXPECT_FALSE(rights.HasMarketRight(-1, 0));
  EXPECT_TRUE(rights.HasServiceRight(1));
  EXPECT_TRUE(rights.HasServiceRight(128));
  EXPECT_FALSE(rights.HasServiceRight(0));
  EXPECT_FALSE(rights.HasServiceRight(129));
  EXPECT_FALSE(rights.HasServiceRight(2));
}

}  // namespace
