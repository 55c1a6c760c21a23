/*
 * Turns one data request into a Reply: DataReply picks the case by request type, reads the body
 * into a wire struct, asks the QuoteDataSource for records or text and hands them on to be split
 * into parts. Most cases first resolve market and code to an index; a negative index skips the
 * source's data call and leaves the result empty. News, notes, sort and trade details have their
 * own builders because their parts or refusals differ. Nothing is kept between calls, so paging
 * and "records held" depend wholly on the values in the request.
 */
#include "sim/quote/QuoteReplies.h"

#include <algorithm>
#include <cstring>

namespace sim::quote {

namespace {

// Copies at most sizeof(T) bytes over a zeroed record, so a short body is accepted and its missing
// fields read as 0. A 10-byte instrument request, for example, gives value 0, meaning no records
// held. The memcpy also avoids any alignment demand on the body.
template <typename T>
T Read(const std::vector<uint8_t> &body) {
  T r{};
  std::memcpy(&r, body.data(), std::min(body.size(), sizeof r));
  return r;
}

// Returns fewer than n bytes when the body is shorter, so the echoed head is then short too and is
// never padded.
std::vector<uint8_t> Head(const std::vector<uint8_t> &body, size_t n) {
  return std::vector<uint8_t>(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(n, body.size())));
}

// Sends the memory of the records as it stands, so T must be one of the packed wire structs. Its
// size is the unit of splitting.
template <typename T>
Reply Records(uint8_t type, const std::vector<uint8_t> &prefix, const std::vector<T> &records, size_t maxBody) {
  return SplitRecords(type, prefix, reinterpret_cast<const uint8_t *>(records.data()), sizeof(T), records.size(),
                      maxBody);
}

// The unit of splitting is one byte, so a part may end inside a multi-byte character; the parts
// have to be joined before the text is decoded.
Reply Text(uint8_t type, const std::vector<uint8_t> &prefix, const std::string &text, size_t maxBody) {
  return SplitRecords(type, prefix, reinterpret_cast<const uint8_t *>(text.data()), 1, text.size(), maxBody);
}

// A refusal replaces the whole data reply: a single message part, no echoed request head and
// prefix length 0.
Reply Refusal(uint8_t level, const std::string &text) {
  return Reply{kRepMessage, {MakeServerMessage(level, text)}, 0};
}

// Records from `from` on (none when the terminal holds more than there are).
template <typename T>
std::vector<T> From(const std::vector<T> &records, size_t from) {
  // The equal case matters too: a terminal that is up to date gets an empty list. Past this check,
  // begin() + from stays inside the vector.
  if (from >= records.size()) return {};
  return std::vector<T>(records.begin() + static_cast<std::ptrdiff_t>(from), records.end());
}

// Splits by hand because the first part has less room for minutes than the later ones. With
// maxBody 100 and a 14-byte prefix, room is 86: the first part keeps 70 after the 16-byte head and
// takes 2 minutes, later parts take 3. A null head means no trade details were found, and no head
// bytes are written.
Reply TradeDetailsReply(const std::vector<uint8_t> &prefix, const WireTrdHead *head,
                        const std::vector<WireMinute> &minutes, size_t maxBody) {
  Reply reply;
  reply.type = kRepTrades;
  reply.prefixLength = prefix.size();
  const size_t room = maxBody > prefix.size() ? maxBody - prefix.size() : 0;
  size_t at = 0;
  bool first = true;
  // The body runs once even without minutes, so the prefix, and the head if there is one, still go
  // out.
  do {
    std::vector<uint8_t> body = prefix;
    size_t space = room;
    if (first && head) {
      const auto *h = reinterpret_cast<const uint8_t *>(head);
      body.insert(body.end(), h, h + sizeof *head);
      space = space > sizeof *head ? space - sizeof *head : 0;
    }
    // At least one minute is taken while any remain, even if it makes the part larger than
    // maxBody. With 0 taken, `at` would not advance and the loop would not end.
    size_t n = std::min(minutes.size() - at, std::max<size_t>(1, space / sizeof(WireMinute)));
    const auto *p = reinterpret_cast<const uint8_t *>(minutes.data() + at);
    body.insert(body.end(), p, p + n * sizeof(WireMinute));
    reply.parts.push_back(std::move(body));
    at += n;
    first = false;
  } while (at < minutes.size());
  return reply;
}

// Reads body[0] unchecked; DataReply has already turned away empty bodies. Paging relies on News()
// being ordered by ascending id, since each direction takes the first matches it meets and stops
// at the page size.
std::optional<Reply> NewsReply(const Request &request, QuoteDataSource &data, const ReplyOptions &o) {
  const size_t maxBody = request.maxPartBody;
  const uint8_t mode = request.body[0];
  const std::vector<NewsEntry> all = data.News();
  auto record = [](const NewsEntry &e) {
    WireNewsRecord r{};
    r.kind = e.kind;
    r.id = e.id;
    r.time = e.time;
    CopyField(r.title, sizeof r.title, e.title);
    return r;
  };
  if (mode == 0) {
    const WireNewsListRequest q = Read<WireNewsListRequest>(request.body);
    const uint32_t id = q.id;
    std::vector<WireNewsRecord> page;
    if (q.direction == 0) {
      for (const NewsEntry &e : all) {
        if (page.size() >= o.newsPageSize) break;
        if ((q.kind == 0 || e.kind == q.kind) && e.id >= id) page.push_back(record(e));
      }
    } else {
      // Walks from the newest end but inserts at the front, so the page keeps the order of News().
      // With ids 1 to 10, id 7 and a page size of 3 it meets 7, 6, 5 and sends 5, 6, 7.
      for (auto it = all.rbegin(); it != all.rend() && page.size() < o.newsPageSize; ++it) {
        if ((q.kind == 0 || it->kind == q.kind) && it->id <= id) page.insert(page.begin(), record(*it));
      }
    }
    // The requested id itself matches in both directions, so repeating a request with the id of a
    // listed item brings that item back and does not reach the end. With newsEndless set, an empty
    // list is sent in place of the refusal.
    if (page.empty() && !o.newsEndless) return Refusal(o.newsEndLevel, o.newsEndText);
    return Records(kRepNews, {0, q.kind}, page, maxBody);
  }
  if (mode == 2) {
    const WireNewsTextRequest q = Read<WireNewsTextRequest>(request.body);
    const uint32_t id = q.id;
    auto it = std::find_if(all.begin(), all.end(), [&](const NewsEntry &e) { return e.id == id; });
    if (it == all.end()) return Refusal(0, "资讯不存在。");
    // The first part carries the item; the text follows in the later parts.
    const std::vector<uint8_t> prefix = {2, q.kind};
    Reply reply = Text(kRepNews, prefix, it->text, maxBody);
    // Without text nothing follows the item, so the parts made for the text are dropped and the
    // item part stands alone.
    if (it->text.empty()) reply.parts.clear();
    std::vector<uint8_t> first = prefix;
    const std::vector<uint8_t> item = RecordBytes(record(*it));
    first.insert(first.end(), item.begin(), item.end());
    // Added after the splitting, so maxBody does not apply to this part: it is 2 + 90 = 92 bytes.
    reply.parts.insert(reply.parts.begin(), first);
    return reply;
  }
  return Refusal(0, "请求格式错误。");
}

std::optional<Reply> NotesReply(const Request &request, QuoteDataSource &data) {
  const size_t maxBody = request.maxPartBody;
  const uint8_t mode = request.body[0];
  // The list number is byte 1 in both modes, so it can be read before the mode decides the struct.
  // A one-byte body means list 0.
  const uint8_t list = request.body.size() > 1 ? request.body[1] : 0;
  const std::vector<NoteEntry> notes = data.Notes(list);
  if (mode == 0) {
    std::vector<WireNoteRecord> records;
    for (const NoteEntry &n : notes) records.push_back(n.record);
    return Records(kRepNotes, {0, list}, records, maxBody);
  }
  if (mode == 1) {
    const WireNoteRequest q = Read<WireNoteRequest>(request.body);
    const std::string name = FieldText(q.fileName, sizeof q.fileName);
    for (const NoteEntry &n : notes) {
      // Only the file name decides, and the first match wins; the flags in the request are not
      // compared.
      if (FieldText(n.record.fileName, sizeof n.record.fileName) == name) return Text(kRepNotes, {1, list}, n.text, maxBody);
    }
    return Refusal(0, "文件不存在。");
  }
  return Refusal(0, "请求格式错误。");
}

// Builds all records into one byte run and then splits it by record size, since that size depends
// on the field and no single struct fits.
std::optional<Reply> SortReply(const Request &request, QuoteDataSource &data) {
  const WireSortRequest q = Read<WireSortRequest>(request.body);
  const int field = SortFieldOfSelector(q.selector);
  if (field < 0) return Refusal(0, "排序类别错误。");
  std::vector<WireStkMs> members;
  if (q.byBlock == 1) {
    members = data.BlockMembers(q.count);
  } else {
    // Limits the count to the 256 elements the request can hold; a larger number on the wire would
    // read past items. For a block request the same field is the block number and needs no limit
    // here.
    const size_t n = std::min<size_t>(q.count, 256);
    members.assign(q.items, q.items + n);
  }
  const size_t size = SortRecordSize(field);
  auto record = [&](uint8_t market, uint16_t index) {
    std::vector<uint8_t> r(size, 0);
    r[0] = market;
    std::memcpy(&r[1], &index, 2);
    float values[3] = {0, 0, 0};
    data.SortValues(market, index, field, values);
    // The values follow the 3 bytes of market and index: one float in an 8-byte record, whose last
    // byte stays 0, two in 11 bytes and three in 15. Values the source does not set go out as 0.
    std::memcpy(&r[3], values, size == 8 ? 4 : size - 3);
    return r;
  };
  std::vector<uint8_t> bytes;
  // The reply then holds one record more than there are members, and it is sent even for an empty
  // list, with market 0.
  if (field == 14) {
    // A leading record for the benchmark: the first instrument of the first member's market.
    const std::vector<uint8_t> r = record(members.empty() ? 0 : members[0].market, 0);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  for (const WireStkMs &m : members) {
    const std::vector<uint8_t> r = record(m.market, m.index);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  const size_t count = bytes.size() / size;
  return SplitRecords(kRepSort, {q.selector}, bytes.data(), size, count, request.maxPartBody);
}

}  // namespace

// The position in the table is the selector, so the order of entries is part of the protocol.
// Selector 13 gives field 12, selector 17 gives field 14, and anything above 26 gives -1.
int SortFieldOfSelector(uint8_t selector) {
  static const int fields[] = {2,  3,  4,  5,  6,  7,  8,  24, 25, 26, 28, 29, 27, 12,
                               10, 11, 13, 14, 20, 15, 16, 17, 18, 19, 21, 22, 23};
  return selector < sizeof fields / sizeof fields[0] ? fields[selector] : -1;
}

// SortReply fills its records by these sizes from an array of three floats, so a size above 15
// would make it copy past that array.
size_t SortRecordSize(int field) {
  switch (field) {
    case 10:
    case 11:
    case 13:
    case 14:
    case 20:
    case 21: return 11;
    case 12: return 15;
    default: return 8;
  }
}

std::optional<Reply> DataReply(const Request &request, QuoteDataSource &data, const ReplyOptions &o) {
  const std::vector<uint8_t> &body = request.body;
  const size_t maxBody = request.maxPartBody;
  // Applies to every type and is what lets the news and notes builders read the first byte.
  if (body.empty()) return std::nullopt;
  switch (request.head.type) {
    case kReqQuotes: {
      const WireQuotesRequest q = Read<WireQuotesRequest>(body);
      std::vector<WireDayRecord> records;
      const size_t n = std::min<size_t>(q.count, 256);
      for (size_t i = 0; i < n; ++i) {
        const WireStkMs e = q.items[i];
        WireDayRecord d;
        // Instruments without a day record are left out, so the reply can be shorter than the
        // request; records are matched by their market and index, not by position.
        if (data.DayRecord(e.market, e.index, &d)) records.push_back(d);
      }
      return Records(kRepQuotes, {}, records, maxBody);
    }
    case kReqTicks: {
      const WireInstrumentRequest q = Read<WireInstrumentRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::vector<WireTick> ticks = index >= 0 ? data.Ticks(q.market, index) : std::vector<WireTick>{};
      return Records(kRepTicks, Head(body, 14), From(ticks, q.value), maxBody);
    }
    case kReqTrades: {
      const WireInstrumentRequest q = Read<WireInstrumentRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      WireTrdHead head{};
      std::vector<WireMinute> minutes;
      // TradeDetails is called only with a valid index. If either step fails, the reply is the
      // echoed request without the 16-byte head.
      if (index < 0 || !data.TradeDetails(q.market, index, &head, &minutes)) {
        return TradeDetailsReply(Head(body, 14), nullptr, {}, maxBody);
      }
      // From the last minute held on: it may have grown since.
      const uint32_t held = q.value;
      // A held count of 5 starts at position 4, replacing the fifth record; 0 and 1 both send
      // everything.
      return TradeDetailsReply(Head(body, 14), &head, From(minutes, held > 0 ? held - 1 : 0), maxBody);
    }
    case kReqNnt: {
      const WireNntRequest q = Read<WireNntRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::vector<WireTick> ticks = index >= 0 ? data.Ticks(q.market, index) : std::vector<WireTick>{};
      // A value of 0 asks for the configured default. With 500 ticks and 50 wanted, the reply
      // starts at tick 450.
      const size_t wanted = q.value ? q.value : o.latestDeals;
      return Records(kRepNnt, Head(body, 13), From(ticks, ticks.size() > wanted ? ticks.size() - wanted : 0),
                     maxBody);
    }
    case kReqBars: {
      const WireBarRequest q = Read<WireBarRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::vector<WireBar> bars =
          index >= 0 ? data.Bars(q.market, index, q.fileKind, q.from, q.to, o.maxBars) : std::vector<WireBar>{};
      // The 14 echoed bytes end just before `from`, so the date range is not repeated in the
      // reply.
      return Records(kRepBars, Head(body, 14), bars, maxBody);
    }
    case kReqNews: return NewsReply(request, data, o);
    case kReqNotes: return NotesReply(request, data);
    case kReqWeights: {
      const WireValueCodeRequest q = Read<WireValueCodeRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::vector<WireWeight> w = index >= 0 ? data.Weights(q.market, index) : std::vector<WireWeight>{};
      return Records(kRepWeights, Head(body, 13), w, maxBody);
    }
    case kReqBaseText: {
      const WireValueCodeRequest q = Read<WireValueCodeRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      // This request has no section field, so section 0 is asked for; its value field is only
      // echoed.
      return Text(kRepBaseText, Head(body, 13), index >= 0 ? data.BaseText(q.market, index, 0) : std::string(),
                  maxBody);
    }
    case kReqTrend: {
      const WireInstrumentRequest q = Read<WireInstrumentRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::vector<WireTrend> t = index >= 0 ? data.TrendDay(q.market, index, q.value) : std::vector<WireTrend>{};
      return Records(kRepTrend, Head(body, 14), t, maxBody);
    }
    case kReqAdvice: {
      const WireAdviceRequest q = Read<WireAdviceRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      std::vector<WireAdvice> advice;
      if (index >= 0) {
        for (const WireAdvice &a : data.Advice(q.market, index)) {
          if (q.from == 0 || a.time >= q.from) advice.push_back(a);
        }
      }
      // The count applies to what the time filter left. Cutting from the front keeps the newest
      // records only if the source lists the oldest first.
      if (q.count != 0 && advice.size() > q.count) advice = From(advice, advice.size() - q.count);
      return Records(kRepAdvice, Head(body, 9), advice, maxBody);
    }
    case kReqBaseIndex: {
      const WireBaseIndexRequest q = Read<WireBaseIndexRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::vector<WireBaseIndex> records =
          index >= 0 ? data.BaseIndex(q.market, index, q.section) : std::vector<WireBaseIndex>{};
      return Records(kRepBaseIndex, Head(body, 14), From(records, q.held), maxBody);
    }
    case kReqBaseSection: {
      const WireBaseTextRequest q = Read<WireBaseTextRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      const std::string text = index >= 0 ? data.BaseText(q.market, index, q.section) : std::string();
      const bool whole = q.start == 0xFFFFFFFFu;
      // Limits the start to the text size, because substr throws beyond it. For 1,000 bytes, start
      // 900 and length 200 give the last 100 bytes; a start of 5,000 gives an empty text.
      const size_t start = whole ? 0 : std::min<size_t>(q.start, text.size());
      const size_t length = whole || q.length == 0 ? text.size() - start : std::min<size_t>(q.length, text.size() - start);
      return Text(kRepBaseSection, Head(body, 98), text.substr(start, length), maxBody);
    }
    case kReqSort: return SortReply(request, data);
    case kReqStockExtra: {
      const WireExtraRequest q = Read<WireExtraRequest>(body);
      const int index = data.FindInstrument(q.market, CodeText(q.code, sizeof q.code));
      WireStockExtra x{};
      // For an unknown instrument the zeroed record is still sent, so the part has the same size
      // either way: 9 + 244 = 253 bytes for a complete request, in one part whatever maxBody is.
      if (index >= 0) data.StockExtra(q.market, index, &x);
      std::vector<uint8_t> reply = Head(body, 9);
      const std::vector<uint8_t> bytes = RecordBytes(x);
      reply.insert(reply.end(), bytes.begin(), bytes.end());
      return Reply{kRepStockExtra, {reply}, 9};
    }
    case kReqSysMessages: return Text(kRepSysMessages, Head(body, 4), data.SystemMessages(), maxBody);
    case kReqRtMessages: {
      uint32_t which = 0;
      std::memcpy(&which, body.data(), std::min<size_t>(4, body.size()));
      return Text(kRepRtMessages, Head(body, 4), data.InstantMessages(which), maxBody);
    }
    default: return std::nullopt;
  }
}

}  // namespace sim::quote
