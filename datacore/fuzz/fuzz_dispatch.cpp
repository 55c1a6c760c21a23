// libFuzzer target for the reply dispatcher: every reply type the request link hands on,
// in one or more parts, written into the files of a scratch installation and the records of
// its market store, with a note, a news text or a sort request outstanding.
//
// Input: byte 0 picks the reply type, byte 1 the outstanding requests and the part count
// (1 to 4); then each part is a u16 length and that many body bytes (the last part takes
// what is left). Every body lies in a buffer of exactly its size.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TReplyDispatch.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TempFolder.h"
#include "datacore/fuzz/FuzzInstall.h"

namespace {

// Byte 0 of an input is an index into this table, taken modulo its length: 27 picks entry 6,
// PKG_TICKS. Reordering or inserting entries changes which reply type a saved input exercises,
// while a type appended at the end leaves inputs whose byte 0 is below the old count unchanged.
const BYTE kTypes[] = {PKG_SERVERMSG, PKG_PASSWORD, PKG_NAMETABLE, PKG_QUOTES, PKG_TRADES, PKG_NNT,
                       PKG_TICKS, PKG_BARS, PKG_NEWS, PKG_NOTES, PKG_WEIGHTS, PKG_WHOLEBASE,
                       PKG_TREND, PKG_ADVICE, PKG_BASEINDEX, PKG_BASETEXT, PKG_SORT, PKG_STOCKEXTRA,
                       PKG_SYSMESSAGES, PKG_RTMESSAGES, PKG_VERSION};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Zeroing the whole item first gives the fields not set here a fixed value and also ends the code:
// strncpy copies at most one byte less than the array holds, so the last byte stays zero even for
// a longer code.
REQITEM Request(int kind, int market, const char *code, intptr_t mode, intptr_t param1, DWORD owner) {
  REQITEM r;
  std::memset(&r, 0, sizeof r);
  r.kind = static_cast<BYTE>(kind);
  r.market = static_cast<WORD>(market);
  std::strncpy(r.code, code, sizeof r.code - 1);
  r.mode = mode;
  r.param1 = param1;
  r.owner = owner;
  return r;
}

fuzz::Install *g_install = nullptr;

// The market number and code in these bodies come from a separate installation, so they fit the
// one the target runs on only as long as MakeInstall gives both the same markets.
void Seeds(fuzz::Seeds &seeds) {
  fuzz::Install &in = fuzz::MakeInstall("dispatch-seeds");
  const int m = fuzz::Install::kMarket;
  const std::string code = in.Code(m, 1);
  const MKINFO &record = in.markets.records[m];
  auto one = [&](const char *name, BYTE type, int requests, const std::vector<uint8_t> &body) {
    // The seed stores the position in kTypes, not the type's own value. A type absent from the
    // table would end at kTypeCount, which the target's modulo turns back into entry 0.
    int typeIndex = 0;
    while (typeIndex < kTypeCount && kTypes[typeIndex] != type) ++typeIndex;
    fuzz::Bytes b;
    // Shifting by two puts the request number in bits 2 and 3 and leaves the part count bits zero.
    // For "sort", 3 becomes 12, which the target reads back as request 3 and one part.
    b.u8(typeIndex).u8(requests << 2).raw(body.data(), body.size());  // one part: no length
    seeds.Add(name, b.b);
  };
  const std::vector<TickRecord> ticks = sim::MakeTicks(record, 0, PackTime(2024, 5, 7), 6, 6300);
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(5, 6300);
  const TrdHeader head = sim::MakeTrdHeader(minutes, 6300);
  const std::vector<BarRecord> bars = sim::MakeDayBars(PackTime(2024, 4, 1), 5, 6000);
  const std::vector<TrendRecord> trend = sim::MakeTrendDay(30, 6300);
  const std::vector<STKNAME> names = sim::MakeNameTable(record, m, 4);
  one("ticks", PKG_TICKS, 0,
      fuzz::Bytes{}.u8(0).u8(m).text(code, 8).u32(0).raw(ticks.data(), ticks.size() * sizeof(TickRecord)).b);
  one("nnt", PKG_NNT, 0, fuzz::Bytes{}.u8(m).text(code, 8).u32(50).raw(ticks.data(), 3 * sizeof(TickRecord)).b);
  one("trades", PKG_TRADES, 0,
      fuzz::Bytes{}.u8(1).u8(m).text(code, 8).u32(5).raw(&head, sizeof head).raw(minutes.data(), minutes.size() * sizeof(MinuteRecord)).b);
  one("bars", PKG_BARS, 0,
      fuzz::Bytes{}.u8(8).u8(m).text(code, 8).u32(0).raw(bars.data(), bars.size() * sizeof(BarRecord)).b);
  one("trend", PKG_TREND, 0,
      fuzz::Bytes{}.u8(1).u8(m).text(code, 8).u32(PackTime(2024, 5, 6)).raw(trend.data(), trend.size() * sizeof(TrendRecord)).b);
  // Two records that are zero except for their first four bytes, which hold the packed times 9:10
  // and 9:11, so the records differ and are in ascending order.
  std::vector<uint8_t> advice(2 * kAdviceRecordBytes, 0);
  for (int i = 0; i < 2; ++i) {
    const uint32_t t = PackTime(2024, 5, 6, 9, 10 + i);
    std::memcpy(&advice[i * kAdviceRecordBytes], &t, 4);
  }
  one("advice", PKG_ADVICE, 0, fuzz::Bytes{}.u8(m).text(code, 8).raw(advice.data(), advice.size()).b);
  one("nametable", PKG_NAMETABLE, 0, fuzz::Bytes{}.u8(m).raw(names.data(), names.size() * sizeof(STKNAME)).b);
  // Two entries of 28 bytes each: a market byte, a two-byte number and 25 zero bytes.
  one("snapshot", PKG_QUOTES, 0, fuzz::Bytes{}.u8(m).u16(1).zeros(25).u8(m).u16(2).zeros(25).b);
  one("newslist", PKG_NEWS, 0, fuzz::Bytes{}.u8(0).u8(0).u8(0).u8(1).u32(77).u32(240506).text("title", 80).b);
  // Passes request 1, so a news request is in the ring when this text arrives; the list seed above
  // runs with none.
  one("newstext", PKG_NEWS, 1, fuzz::Bytes{}.u8(2).u8(0).text("some text", 20).b);
  one("noteslist", PKG_NOTES, 0, fuzz::Bytes{}.u8(0).u8(1).zeros(6).text("note", 80).u32(0).text("n0001.txt", 16).b);
  // Request 2 makes the target ask for a note before this body is dispatched, as a note text
  // answers an earlier request.
  one("note", PKG_NOTES, 2, fuzz::Bytes{}.u8(1).u8(0).text("note text", 30).b);
  one("weights", PKG_WEIGHTS, 0, fuzz::Bytes{}.u8(m).u32(0).text(code, 8).zeros(36).b);
  one("wholebase", PKG_WHOLEBASE, 0, fuzz::Bytes{}.u8(m).u32(0).text(code, 8).text("base text", 40).b);
  one("baseindex", PKG_BASEINDEX, 0, fuzz::Bytes{}.u8(m).text(code, 8).u8(3).u32(0).zeros(256).b);
  one("basetext", PKG_BASETEXT, 0, fuzz::Bytes{}.u8(m).text(code, 8).u8(3).zeros(80).u32(100).zeros(4).text("x", 30).b);
  one("sort", PKG_SORT, 3, fuzz::Bytes{}.u8(0).u8(m).u16(1).u32(0x3F800000).u32(0x40000000).b);
  one("extra", PKG_STOCKEXTRA, 0, fuzz::Bytes{}.u8(m).text(code, 8).u16(1).u16(2).zeros(240).b);
  one("servermsg", PKG_SERVERMSG, 0, fuzz::Bytes{}.u8(0).u8(0).u8(30).text("notice", 20).b);
  one("sysmessages", PKG_SYSMESSAGES, 0, fuzz::Bytes{}.u32(0).text("messages", 20).b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_install = &fuzz::MakeInstall("dispatch");
  // Every byte of the rights is 0xFF except the date, which is set to zero afterwards. Clear comes
  // before Apply so that the rights in force are the ones given here.
  DSINFO rights;
  std::memset(&rights, 0xFF, sizeof rights);
  rights.dosDate = 0;
  ClientRights().Clear();
  ClientRights().Apply(rights);
  // The ring gets a sender that does nothing and returns 0, so requests pushed by the target or
  // while a reply is handled need no connection.
  RequestRing().SetSender([](REQITEM &) { return 0; });
  const std::string temp = g_install->root + "/tmp";
  ::mkdir(temp.c_str(), 0700);
  SetTempFolder(sim::WinPath(temp, true).c_str());
  NewsIndex.SetDataRoot("..\\");
  return 0;
}

// Byte 1 is split by bits: 0 and 1 give the part count less one, 2 and 3 the outstanding request,
// 4 the market of a sort request, and 7 whether the news list counts as requested.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const BYTE type = kTypes[data[0] % kTypeCount];
  const int requests = (data[1] >> 2) & 3;
  const int parts = (data[1] & 3) + 1;
  // The ring and the news index outlive a call, since libFuzzer runs many inputs in one process.
  // They are reset before the requests below are pushed; resetting later would discard those
  // requests.
  RequestRing().ResetRequestRing();
  NewsIndex.count = 0;
  NewsIndex.listRequested = data[1] >> 7;
  if (requests == 1) {
    REQITEM news = Request(REQ_KIND_NEWS, 0, "", 2, 4711, 0);
    RequestRing().PushRequest(news);
  } else if (requests == 2) {
    // The note goes through RequestOperations instead of being pushed by hand like the other two.
    // Its name is the one the "noteslist" seed carries.
    RequestOperations().RequestNote(1, "n0001.txt", 0);
  } else if (requests == 3) {
    REQITEM sort = Request(REQ_KIND_SORT, (data[1] >> 4) & 1, "", 2, 0, 42);
    RequestRing().PushRequest(sort);
  }
  size_t at = 2;
  for (int i = 0; i < parts; ++i) {
    // The offset never passes the size, so this subtraction cannot wrap: it starts at 2 with at
    // least two bytes present, and each step below takes no more than what is left.
    size_t n = size - at;
    // With two parts and ten bytes of input, a length of 3 at offset 2 gives the first part bytes
    // 4 to 6 and the last part bytes 7 to 9. If fewer than two bytes remain, they become the body
    // without a length, and later parts are dispatched empty.
    if (i + 1 < parts && n >= 2) {
      const size_t given = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
      at += 2;
      n = std::min(given, size - at);
    }
    // A heap copy of exactly this length lets a memory checker notice a read one byte past the
    // body, which would go unseen inside the larger input buffer.
    const std::vector<BYTE> body(data + at, data + at + n);  // exactly the body's size
    at += n;
    PKGHEAD head;
    std::memset(&head, 0, sizeof head);
    head.mark = kFrameMarkData;
    head.type = type;
    head.totalParts = static_cast<WORD>(parts);
    head.partIndex = static_cast<WORD>(i);
    head.bodyLength = static_cast<WORD>(n);
    // An empty body is passed as an explicit null pointer, because data() of an empty vector may
    // or may not be null and the run should not depend on it.
    ReplyDispatch().DispatchInfo(nullptr, head, body.empty() ? nullptr : body.data(), static_cast<int>(n));
  }
  // Base texts may start up to 64 MiB into a file named by any code: without clearing them
  // the scratch folder (in memory) would fill up over a long run.
  if (type == PKG_BASETEXT || type == PKG_WHOLEBASE) {
    // With the error code, a data folder that cannot be opened gives an empty loop instead of an
    // exception. Only the "base" subfolders are removed, so other files written by earlier inputs
    // remain.
    std::error_code error;
    for (const auto &market : std::filesystem::directory_iterator(g_install->root + "/data", error))
      std::filesystem::remove_all(market.path() / "base", error);
  }
  return 0;
}
