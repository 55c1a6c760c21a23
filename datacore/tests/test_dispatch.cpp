// The reply dispatcher: per reply type the file it writes and the notice it sends, the
// records it updates, the sorted-data files handed to the views, the news and notes
// handling, the two merges (bar files, advice files), and malformed replies of every type,
// which change nothing.
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "RequestTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TNormalClnt.h"

namespace {

namespace fs = std::filesystem;

class DispatchTest : public RequestTest {
 protected:
  std::string MarketFolder() const { return tree.data + "/" + std::string(m->Folder()); }
  // The head of the replies that name an instrument by a market byte at 0 and the code at 1.
  Bytes Head0(int market = kMarket, const std::string &c = std::string()) const {
    Bytes b;
    b.u8(market).text(c.empty() ? code : c, 8);
    return b;
  }
  // The 14-byte head of ticks, trade details and trend days: mode, market, code, value.
  Bytes Head14(int mode = 0, uint32_t value = 0) const {
    Bytes b;
    b.u8(mode).u8(kMarket).text(code, 8).u32(value);
    return b;
  }
  std::vector<WPARAM> Notices(int type) const {
    std::vector<WPARAM> out;
    for (const auto &f : Replies(type)) out.push_back(f.wParam);
    return out;
  }
  int Send(int type, const std::vector<std::vector<BYTE>> &parts) {
    int r = 0;
    for (size_t i = 0; i < parts.size(); ++i) r |= Dispatch(type, parts[i], static_cast<int>(i), static_cast<int>(parts.size()));
    return r;
  }
  static std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts) {
    std::vector<BYTE> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  static std::vector<BYTE> Pattern(size_t n, int seed) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 7 + seed);
    return v;
  }
};

TEST_F(DispatchTest, EachReplyTypeWritesItsFileAndTellsTheFrame) {
  const std::vector<BYTE> w1 = Pattern(36, 1), w2 = Pattern(36, 2);
  const std::vector<BYTE> t1 = Pattern(100, 3), t2 = Pattern(40, 4);
  const std::vector<BYTE> idx = Pattern(2 * 256 + 100, 5);
  std::vector<TickRecord> ticks = sim::MakeTicks(Record(kMarket), m->GetCategory(kIndex), PackTime(2024, 5, 7), 9, 6300);
  auto tickBytes = [&](int from, int n) {
    return std::vector<BYTE>(reinterpret_cast<const BYTE *>(&ticks[from]), reinterpret_cast<const BYTE *>(&ticks[from + n]));
  };
  std::vector<BYTE> advice(3 * kAdviceRecordBytes, 0);
  for (int i = 0; i < 3; ++i) {
    const uint32_t t = PackTime(2024, 5, 6, 9, 10 + i);
    std::memcpy(&advice[i * kAdviceRecordBytes], &t, 4);
  }
  const std::string base = MarketFolder() + "/base/" + code;
  struct Case {
    const char *what;
    int type;
    std::vector<std::vector<BYTE>> parts;
    std::string file;
    std::vector<BYTE> before;
    std::vector<BYTE> after;
    std::vector<WPARAM> notices;
    LPARAM lParam;
    bool stamped;
  };
  const std::vector<Case> cases = {
      {"weights are appended", PKG_WEIGHTS,
       {Bytes{}.u8(kMarket).u32(0).text(code, 8).raw(w1.data(), 36).b, Bytes{}.u8(kMarket).u32(0).text(code, 8).raw(w2.data(), 36).b},
       MarketFolder() + "/weight/" + code + ".wgt", {}, Join({w1, w2}), {0x120000}, Instrument(), true},
      {"the whole base text starts anew", PKG_WHOLEBASE,
       {Bytes{}.u8(kMarket).u32(0).text(code, 8).raw(t1.data(), t1.size()).b,
        Bytes{}.u8(kMarket).u32(0).text(code, 8).raw(t2.data(), t2.size()).b},
       base + ".Txt", Pattern(500, 9), Join({t1, t2}), {0x150000}, Instrument(), true},
      {"base index: whole records appended", PKG_BASEINDEX, {Head0().u8(3).u32(0).raw(idx.data(), idx.size()).b},
       base + "3.idx", Pattern(256, 6), Join({Pattern(256, 6), std::vector<BYTE>(idx.begin(), idx.begin() + 512)}),
       {0x280003}, Instrument(), true},
      {"advice", PKG_ADVICE, {Head0().raw(advice.data(), advice.size()).b}, MarketFolder() + "/advice/" + code + ".adv",
       {}, advice, {0x210000}, Instrument(), false},
      {"a three-part tick reply", PKG_TICKS,
       {Head14().records(std::vector<TickRecord>(ticks.begin(), ticks.begin() + 3)).b,
        Head14().records(std::vector<TickRecord>(ticks.begin() + 3, ticks.begin() + 6)).b,
        Head14().records(std::vector<TickRecord>(ticks.begin() + 6, ticks.end())).b},
       Native(MarketFile::Ticks), tickBytes(0, 2), Join({tickBytes(0, 2), tickBytes(0, 9)}),
       {0x140000 + 33, 0x140000 + 66, 0x140000 + 100}, Instrument(), true},
      {"latest deals replace the file", PKG_NNT,
       {Head0().u32(50).records(std::vector<TickRecord>(ticks.begin(), ticks.begin() + 4)).b, Head0().u32(50).b},
       Native(MarketFile::Nnt), tickBytes(5, 4), tickBytes(0, 4), {0xB0000 + 50, 0xB0000 + 100}, Instrument(), false},
      {"system messages", PKG_SYSMESSAGES, {Bytes{}.u32(0).raw(t1.data(), 100).b, Bytes{}.u32(0).raw(t2.data(), 40).b},
       tree.bin + "/SYSMSG.TXT", Pattern(10, 1), Join({t1, t2}), {0xCB0000}, 0, false},
      {"instant messages", PKG_RTMESSAGES, {Bytes{}.u32(3).raw(t2.data(), 40).b}, tree.bin + "/RTMSG.TXT", {}, t2,
       {0xCC0000}, 3, false},
  };
  m->quotes[kIndex].volume = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FrameMessages().clear();
    std::remove(c.file.c_str());
    if (!c.before.empty()) {
      ASSERT_TRUE(sim::WriteBytes(c.file, c.before.data(), c.before.size()));
      ASSERT_TRUE(sim::SetFileWriteTime(c.file, 2024, 5, 6, 7, 0));
    }
    ASSERT_EQ(Send(c.type, c.parts), 0);
    EXPECT_EQ(ReadFileBytes(c.file), c.after);
    EXPECT_EQ(Notices(c.type), c.notices);
    for (const auto &f : Replies(c.type)) EXPECT_EQ(f.lParam, c.lParam);
    if (c.stamped) {
      EXPECT_EQ(FileMTime(c.file), UtcSeconds(2024, 5, 7, 2, 0));
    }
  }
  // The last deal of the last tick part updates the quote when it is further on; the last
  // part of the latest deals carried none.
  EXPECT_EQ(m->quotes[kIndex].volume, ticks[8].volume);
  EXPECT_EQ(m->quotes[kIndex].last, ticks[8].price);
}

TEST_F(DispatchTest, TradeDetailsWriteTheHeadAndContinueFromTheLastMinuteHeld) {
  std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(8, 6300);
  const TrdHeader head = sim::MakeTrdHeader(minutes, 6300);
  // The file holds minutes 0..4; the server repeats minute 4 and sends 5..7 in two parts.
  ASSERT_TRUE(sim::WriteMinuteDetail(Native(MarketFile::Trd), TrdHeader{}, {minutes.begin(), minutes.begin() + 5}));
  Bytes first = Head14(1, 5);
  first.raw(&head, sizeof head).raw(&minutes[4], 2 * sizeof(MinuteRecord));
  Bytes second = Head14(1, 5);
  second.raw(&minutes[6], 2 * sizeof(MinuteRecord));
  m->quotes[kIndex].volume = 0;
  ASSERT_EQ(Send(PKG_TRADES, {first.b, second.b}), 0);
  std::vector<MinuteRecord> read(8);
  TrdHeader got{};
  int count = 8;
  ASSERT_EQ(m->ReadTrd(kIndex, read.data(), &count, &got), 1);
  ASSERT_EQ(count, 8);
  EXPECT_EQ(std::memcmp(&got, &head, sizeof head), 0);
  EXPECT_EQ(std::memcmp(read.data(), minutes.data(), 8 * sizeof(MinuteRecord)), 0);
  EXPECT_EQ(Notices(PKG_TRADES), (std::vector<WPARAM>{0xA0000 + 50, 0xA0000 + 100}));
  EXPECT_EQ(m->quotes[kIndex].volume, minutes[7].volume);
  EXPECT_EQ(m->quotes[kIndex].last, minutes[7].close);
}

TEST_F(DispatchTest, BarsAreMergedAndEveryPartTellsItsProgressAndFileKind) {
  const std::vector<BarRecord> held = sim::MakeDayBars(PackTime(2024, 4, 1), 10, 5000);
  ASSERT_TRUE(sim::WriteRecords(Native(MarketFile::Day), held));
  std::vector<BarRecord> fresh = sim::MakeDayBars(PackTime(2024, 4, 11), 6, 6000);  // overlaps the last bars
  for (auto &b : fresh) b.time |= (15 << 6);  // day bars lose their time bits
  Bytes p1, p2;
  p1.u8(BARFILE_DAY).u8(kMarket).text(code, 8).u32(0).raw(fresh.data(), 3 * sizeof(BarRecord));
  p2.u8(BARFILE_DAY).u8(kMarket).text(code, 8).u32(0).raw(fresh.data() + 3, 3 * sizeof(BarRecord));
  ASSERT_EQ(Send(PKG_BARS, {p1.b, p2.b}), 0);
  const std::vector<BYTE> bytes = ReadFileBytes(Native(MarketFile::Day));
  std::vector<BarRecord> merged(bytes.size() / sizeof(BarRecord));
  std::memcpy(merged.data(), bytes.data(), merged.size() * sizeof(BarRecord));
  ASSERT_GE(merged.size(), 10u);
  for (size_t i = 1; i < merged.size(); ++i) EXPECT_LT(merged[i - 1].time, merged[i].time);
  EXPECT_EQ(merged.back().close, fresh.back().close);
  EXPECT_EQ(merged.back().time, PackTimeDate(fresh.back().time));
  EXPECT_EQ(Notices(PKG_BARS), (std::vector<WPARAM>{0xC0000 + (50 << 8) + 8, 0xC0000 + (100 << 8) + 8}));
  EXPECT_EQ(FileMTime(Native(MarketFile::Day)), UtcSeconds(2024, 5, 7, 2, 0));
}

TEST_F(DispatchTest, MergeBarFileKeepsOrderAndTheFirstOfEqualTimes) {
  const std::string path = Native(MarketFile::Min1);
  char win[MAX_PATH];
  ASSERT_TRUE(m->BarFilePath(win, sizeof win, BARFILE_MIN1, code.c_str()));
  auto bar = [](PACKTIME t, DWORD close) {
    BarRecord b{};
    b.time = t;
    b.close = close;
    return b;
  };
  auto at = [](int minute) { return PackTime(2024, 5, 6, 9, minute); };
  struct Case {
    const char *what;
    std::vector<BarRecord> old;
    std::vector<BarRecord> fresh;
    int maxRecords;
    std::vector<std::pair<PACKTIME, DWORD>> result;  // empty with written false: unchanged
    bool written;
  };
  const std::vector<Case> cases = {
      {"into an empty file", {}, {bar(at(1), 1), bar(at(2), 2)}, 100, {{at(1), 1}, {at(2), 2}}, true},
      {"after the old bars", {bar(at(1), 1)}, {bar(at(2), 2), bar(at(3), 3)}, 100, {{at(1), 1}, {at(2), 2}, {at(3), 3}},
       true},
      {"before the old bars", {bar(at(5), 5)}, {bar(at(1), 1), bar(at(2), 2)}, 100, {{at(1), 1}, {at(2), 2}, {at(5), 5}},
       true},
      {"overlapping: a new bar replaces the old one of its time", {bar(at(1), 1), bar(at(3), 3), bar(at(5), 5)},
       {bar(at(3), 30), bar(at(4), 40)}, 100, {{at(1), 1}, {at(3), 30}, {at(4), 40}, {at(5), 5}}, true},
      {"two new bars of one time: the first stays", {bar(at(1), 1)}, {bar(at(2), 2), bar(at(2), 99), bar(at(1), 98)},
       100, {{at(1), 1}, {at(2), 2}}, true},
      {"a bar of year 0 writes nothing", {bar(at(1), 1)}, {bar(at(2), 2), bar(5, 3)}, 100, {{at(1), 1}}, false},
      {"only the newest MaxDataRecords old bars stay", {bar(at(1), 1), bar(at(2), 2), bar(at(3), 3), bar(at(4), 4)},
       {bar(at(4), 40), bar(at(6), 6)}, 2, {{at(3), 3}, {at(4), 40}, {at(6), 6}}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MaxDataRecords = c.maxRecords;
    ASSERT_TRUE(sim::WriteRecords(path, c.old));
    EXPECT_EQ(MergeBarFile(win, c.fresh.data(), BARFILE_MIN1, static_cast<int>(c.fresh.size())), c.written ? 1 : 0);
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    std::vector<std::pair<PACKTIME, DWORD>> got;
    for (size_t i = 0; i + sizeof(BarRecord) <= bytes.size(); i += sizeof(BarRecord)) {
      BarRecord b;
      std::memcpy(&b, &bytes[i], sizeof b);
      got.emplace_back(b.time, b.close);
    }
    EXPECT_EQ(got, c.result);
  }
  MaxDataRecords = kDefaultMaxDataRecords;
}

TEST_F(DispatchTest, MergeAdviceFileAppendsOrKeepsTheNewest1024) {
  const std::string native = MarketFolder() + "/advice/" + code + ".adv";
  char path[MAX_PATH];
  ASSERT_TRUE(AdviceFilePath(path, sizeof path, *m, code.c_str()));
  auto records = [](uint32_t firstMinute, int n, BYTE tag) {
    std::vector<BYTE> v(static_cast<size_t>(n) * kAdviceRecordBytes, tag);
    for (int i = 0; i < n; ++i) {
      const uint32_t t = PackTime(2024, 1, 1) + firstMinute + static_cast<uint32_t>(i);
      std::memcpy(&v[static_cast<size_t>(i) * kAdviceRecordBytes], &t, 4);
    }
    return v;
  };
  auto times = [](const std::vector<BYTE> &v) {
    std::vector<std::pair<uint32_t, BYTE>> out;
    for (size_t i = 0; i + kAdviceRecordBytes <= v.size(); i += kAdviceRecordBytes) {
      uint32_t t;
      std::memcpy(&t, &v[i], 4);
      out.emplace_back(t, v[i + 4]);
    }
    return out;
  };
  // 1,500 older records: the new ones are appended and all are kept.
  ASSERT_TRUE(sim::WriteBytes(native, records(0, 1500, 1).data(), 1500 * kAdviceRecordBytes));
  std::vector<BYTE> fresh = records(2000, 3, 2);
  ASSERT_EQ(MergeAdviceFile(path, fresh.data(), 3), 1);
  EXPECT_EQ(ReadFileBytes(native).size(), 1503u * kAdviceRecordBytes);

  // Overlapping: the newest 1,024 of both stay, in order, equal times keeping both (new last).
  ASSERT_TRUE(sim::WriteBytes(native, records(0, 1500, 1).data(), 1500 * kAdviceRecordBytes));
  fresh = records(1498, 4, 2);  // 1498 and 1499 repeat old times
  ASSERT_EQ(MergeAdviceFile(path, fresh.data(), 4), 1);
  const auto got = times(ReadFileBytes(native));
  ASSERT_EQ(got.size(), 1024u);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1].first, got[i].first);
  const uint32_t t1498 = PackTime(2024, 1, 1) + 1498;
  EXPECT_EQ(got[got.size() - 6], std::make_pair(t1498, BYTE{1}));
  EXPECT_EQ(got[got.size() - 5], std::make_pair(t1498, BYTE{2}));
  EXPECT_EQ(got.back(), std::make_pair(t1498 + 3, BYTE{2}));

  // New records out of order write nothing.
  const std::vector<BYTE> before = ReadFileBytes(native);
  fresh = records(3000, 2, 3);
  std::swap_ranges(fresh.begin(), fresh.begin() + kAdviceRecordBytes, fresh.begin() + kAdviceRecordBytes);
  EXPECT_EQ(MergeAdviceFile(path, fresh.data(), 2), 0);
  EXPECT_EQ(ReadFileBytes(native), before);
}

TEST_F(DispatchTest, ABaseTextSectionIsWrittenAtItsOffsetPaddingTheFileFirst) {
  const std::string file = MarketFolder() + "/base/" + code + "2.txt";
  const std::vector<BYTE> a = Pattern(300, 1), b = Pattern(200, 2);
  auto part = [&](int32_t start, const std::vector<BYTE> &data) {
    Bytes p = Head0();
    p.u8(2).text("title", 80).u32(static_cast<uint32_t>(start)).u32(0).raw(data.data(), data.size());
    return p.b;
  };
  ASSERT_TRUE(sim::WriteBytes(file, Pattern(3000, 7).data(), 3000));
  ASSERT_EQ(Send(PKG_BASETEXT, {part(5000, a), part(5000, b)}), 0);
  std::vector<BYTE> expected = Pattern(3000, 7);
  expected.resize(5000, 0);
  expected.insert(expected.end(), a.begin(), a.end());
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(ReadFileBytes(file), expected);
  EXPECT_EQ(Notices(PKG_BASETEXT), (std::vector<WPARAM>{0x290002}));

  // A negative offset counts as 0; an offset far beyond any text is refused.
  ASSERT_EQ(Send(PKG_BASETEXT, {part(-1, b)}), 0);
  std::copy(b.begin(), b.end(), expected.begin());
  EXPECT_EQ(ReadFileBytes(file), expected);
  ASSERT_EQ(Send(PKG_BASETEXT, {part(0x40000000, a)}), 0);
  EXPECT_EQ(ReadFileBytes(file), expected);
}

TEST_F(DispatchTest, TheLaterPartsOfAReplyWhoseFirstPartWasRefusedAreIgnored) {
  const std::string text = MarketFolder() + "/base/" + code + "2.txt";
  const std::string whole = MarketFolder() + "/base/" + code + ".Txt";
  const std::vector<BYTE> a = Pattern(40, 1), b = Pattern(30, 2);
  auto section = [&](const std::vector<BYTE> &data) {
    Bytes p = Head0();
    p.u8(2).text("title", 80).u32(0).u32(0).raw(data.data(), data.size());
    return p.b;
  };
  auto wholePart = [&](const std::vector<BYTE> &data) {
    return Bytes{}.u8(kMarket).u32(0).text(code, 8).raw(data.data(), data.size()).b;
  };
  const std::vector<BYTE> tooShort(5, 0);

  // A section reply that never ended, then one whose first part is too short: its second
  // part must not continue the first reply's file at its offset.
  ASSERT_EQ(Dispatch(PKG_BASETEXT, section(a), 0, 3), 0);
  ASSERT_EQ(Send(PKG_BASETEXT, {tooShort, section(b)}), 0);
  EXPECT_EQ(ReadFileBytes(text), a);

  // A whole-base reply with an empty or refused first part leaves the old file alone.
  ASSERT_EQ(Send(PKG_WHOLEBASE, {wholePart(a)}), 0);
  ASSERT_EQ(Send(PKG_WHOLEBASE, {tooShort, wholePart(b), wholePart(b)}), 0);
  ASSERT_EQ(Dispatch(PKG_WHOLEBASE, {}, 0, 2), 0);
  ASSERT_EQ(Dispatch(PKG_WHOLEBASE, wholePart(b), 1, 2), 0);
  EXPECT_EQ(ReadFileBytes(whole), a);
}

TEST_F(DispatchTest, SortedDataGoesToTheAskingViewOrIsFreedWhenNobodyTakesIt) {
  HWND view = CreateFrameRecorder();
  views.views = {{42, view}};
  const std::vector<BYTE> d1 = Pattern(110, 1), d2 = Pattern(33, 2);
  auto parts = [&] {
    return std::vector<std::vector<BYTE>>{Bytes{}.u8(4).raw(d1.data(), d1.size()).b, Bytes{}.u8(4).raw(d2.data(), d2.size()).b};
  };
  auto files = [&] {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(tempFolder)) names.push_back(e.path().filename().string());
    return names;
  };
  auto ask = [&](DWORD owner, int purpose) {
    REQITEM r = MakeRequest(REQ_KIND_SORT, purpose, "", 2, 0, 0, owner);
    r.requestNo = 4242;
    RequestRing().PushRequest(r);
  };

  ask(42, 0);
  ASSERT_EQ(Send(PKG_SORT, parts()), 0);
  std::vector<FrameMessage> toView;
  for (const auto &f : FrameMessages())
    if (f.hwnd == view) toView.push_back(f);
  ASSERT_EQ(toView.size(), 1u);
  EXPECT_EQ(toView[0].message, WM_REPORT_DATAFILE);
  EXPECT_LT(toView[0].wParam, 32768u);
  EXPECT_EQ(toView[0].lParam, 4242);
  const std::string numbered = std::to_string(toView[0].wParam) + ".tmp";
  EXPECT_EQ(files(), std::vector<std::string>{numbered});
  EXPECT_EQ(ReadFileBytes(tempFolder + "/" + numbered), Join({d1, d2}));
  std::remove((tempFolder + "/" + numbered).c_str());

  // The view was closed: no file stays behind and nothing is posted.
  FrameMessages().clear();
  ask(43, 0);
  ASSERT_EQ(Send(PKG_SORT, parts()), 0);
  EXPECT_TRUE(files().empty());
  EXPECT_TRUE(FrameMessages().empty());

  // Fast-change values: records outside the store are skipped.
  Bytes values;
  values.u8(9);
  values.u8(kMarket).u16(1).f32(110).f32(100);
  values.u8(kMarket).u16(2).f32(5).f32(0.5f);
  values.u8(47).u16(1).f32(1).f32(1);
  values.u8(kMarket).u16(9999).f32(1).f32(1);
  values.u8(kMarket).u16(3).f32(90).f32(-120);
  m->quotes[2].quickChange = 7;
  ask(42, 1);
  ASSERT_EQ(Send(PKG_SORT, {values.b}), 0);
  EXPECT_FLOAT_EQ(m->quotes[1].quickChange, 10.0f);
  EXPECT_FLOAT_EQ(m->quotes[2].quickChange, 0.0f);
  EXPECT_FLOAT_EQ(m->quotes[3].quickChange, -175.0f);
  EXPECT_EQ(views.redrawn, std::vector<DWORD>{42});
  EXPECT_TRUE(files().empty());

  // A sort reply nobody asked for leaves nothing.
  ASSERT_EQ(Send(PKG_SORT, parts()), 0);
  EXPECT_TRUE(files().empty());
  DestroyWindow(view);
}

// A ranking board (view 42) and a quote board (view 43) ask for sorted data while the link
// is busy; the board's fast-change values are asked for right after its sort (the frame's
// re-sort and refresh notices come in one tick). The server answers in the order asked:
// each reply reaches the view that asked, with that view's number, and the board's values
// request leaves its queued sort alone.
TEST_F(DispatchTest, SortRepliesReachTheViewsThatAskedInTheOrderAsked) {
  HWND ranking = CreateFrameRecorder();
  HWND board = CreateFrameRecorder();
  views.views = {{42, ranking}, {43, board}};
  auto ask = [&](DWORD owner, int purpose, DWORD number) {
    REQITEM r = MakeRequest(REQ_KIND_SORT, purpose, "", 15, 0, 0, owner);
    r.requestNo = number;
    RequestRing().PushRequest(r);
  };
  RequestRing().PushRequest(MakeRequest(REQ_KIND_SYSMESSAGES));
  ask(42, 0, 1);
  ask(43, 0, 9);
  ask(43, 1, 0);
  EXPECT_EQ(RequestRing().QueuedCount(), 2) << "the values request must not replace the queued sort";
  RequestRing().OnRequestAnswered(ReplyHead(PKG_SYSMESSAGES));

  Bytes values;
  values.u8(24).u8(kMarket).u16(1).f32(110).f32(100);
  m->quotes[1].quickChange = 0;
  FrameMessages().clear();
  for (int i = 0; i < 3; ++i) {
    const std::vector<BYTE> d = Pattern(22, i);
    ASSERT_EQ(Send(PKG_SORT, {i == 2 ? values.b : Bytes{}.u8(15).raw(d.data(), d.size()).b}), 0);
  }
  std::vector<std::pair<HWND, LPARAM>> delivered;
  for (const auto &f : FrameMessages()) {
    if (f.message != WM_REPORT_DATAFILE) continue;
    delivered.emplace_back(f.hwnd, f.lParam);
    std::remove((tempFolder + "/" + std::to_string(f.wParam) + ".tmp").c_str());
  }
  EXPECT_EQ(delivered, (std::vector<std::pair<HWND, LPARAM>>{{ranking, 1}, {board, 9}}));
  EXPECT_FLOAT_EQ(m->quotes[1].quickChange, 10.0f);
  EXPECT_EQ(views.redrawn, std::vector<DWORD>{43});
  EXPECT_EQ(RequestRing().Count(), 0);
  DestroyWindow(ranking);
  DestroyWindow(board);
}

TEST_F(DispatchTest, NewsPagesFillTheIndexAndAnEmptyPageEndsTheList) {
  NewsIndex.Reserve(8);
  auto page = [&](std::vector<uint32_t> ids) {
    Bytes b;
    b.u8(0).u8(0);
    for (uint32_t id : ids) {
      std::string title(id == 3 ? 90 : 8, 'T');  // one title fills its field without an end
      b.u8(0).u8(2).u32(id).u32((1430u << 20) | 240507u).text(title, 80);
    }
    return b.b;
  };
  // The fill of the list of all kinds: each page that brings items asks for the next one.
  NewsIndex.listRequested = 1;
  RequestOperations().RequestNews(0, 0);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(Send(PKG_NEWS, {page({1, 2}), page({3})}), 0);
  EXPECT_EQ(NewsIndex.count, 3u);
  EXPECT_EQ(NewsIndex.entries[2].Kind(), 2u);
  EXPECT_EQ(NewsIndex.entries[2].time, (1430u << 20) | 240507u);
  EXPECT_EQ(std::strlen(NewsIndex.entries[2].title), 79u);
  EXPECT_TRUE(Notices(PKG_NEWS).empty()) << "no notice while the list is being filled";
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].param1, 4);

  // An empty page ends it as a refusal would: the flag clears, one notice, no next page.
  ASSERT_EQ(Send(PKG_NEWS, {page({})}), 0);
  EXPECT_EQ(NewsIndex.listRequested, 0);
  EXPECT_EQ(Notices(PKG_NEWS), std::vector<WPARAM>{0xF0000});
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(RequestRing().Count(), 0);

  // A news text: the first part carries the item, the text follows in later parts.
  NEWSITEM item = NewsIndex.entries[1];
  RequestOperations().RequestNewsText(item);
  const std::vector<BYTE> text = Pattern(50, 4);
  Bytes first;
  first.u8(2).u8(2).u8(0).u8(2).u32(2).u32((1430u << 20) | 240507u).text("T", 80);
  ASSERT_EQ(Send(PKG_NEWS, {first.b, Bytes{}.u8(2).u8(2).raw(text.data(), 50).b}), 0);
  EXPECT_EQ(ReadFileBytes(tree.data + "/info/00000002.txt"), text);
  ASSERT_EQ(Replies(PKG_NEWS).size(), 2u);
  EXPECT_EQ(Replies(PKG_NEWS)[1].wParam, 0xF0002u);
  EXPECT_EQ(Replies(PKG_NEWS)[1].lParam, 2);
  // A news text nobody asked for is ignored.
  ASSERT_EQ(Send(PKG_NEWS, {Bytes{}.u8(2).u8(2).b, Bytes{}.u8(2).u8(2).raw(text.data(), 9).b}), 0);
  EXPECT_EQ(Replies(PKG_NEWS).size(), 2u);
}

// The server answers in sending order; a reply is taken by the request it answers, found by
// the news id its first part carries, else by the oldest given-up request of its kind
// before the outstanding ones.
TEST_F(DispatchTest, ANewsTextReplyIsTakenOnlyByTheRequestItAnswers) {
  auto newsText = [&](uint32_t id) {
    NEWSITEM item;
    std::memset(&item, 0, sizeof item);
    item.kindRead = 2 << 1;
    item.id = id;
    RequestOperations().RequestNewsText(item);
  };
  auto reply = [&](uint32_t id, int seed) {
    Bytes first;
    first.u8(2).u8(2).u8(0).u8(2).u32(id).u32((1430u << 20) | 240507u).text("T", 80);
    return Send(PKG_NEWS, {first.b, Bytes{}.u8(2).u8(2).raw(Pattern(20, seed).data(), 20).b});
  };
  auto textOf = [&](uint32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "%08u.txt", id);
    return ReadFileBytes(tree.data + "/info/" + name);
  };
  auto noticed = [&] {
    std::vector<LPARAM> ids;
    for (const auto &r : Replies(PKG_NEWS))
      if (r.wParam == 0xF0002u) ids.push_back(r.lParam);
    return ids;
  };
  auto giveUp = [&] {
    platform::AdvanceTestClock(TRequestRing::kTimeoutMs);
    CheckRequestTimeouts();
  };

  // A refusal that comes late answers the given-up request, not the one asked after it.
  newsText(2);
  giveUp();
  newsText(3);
  ASSERT_EQ(Dispatch(PKG_SERVERMSG, Bytes{}.u8(0).u8(0).u8(0).text("资讯不存在。", 20).b), 0);
  EXPECT_EQ(RequestRing().OutstandingCount(), 1);
  ASSERT_EQ(reply(3, 1), 0);
  EXPECT_EQ(textOf(3), Pattern(20, 1));
  EXPECT_EQ(RequestRing().Count(), 0);

  // A given-up request the server passed over: the reply of the next one names its own
  // item and is taken by it; nothing is waited for from the passed-over one.
  newsText(4);
  giveUp();
  newsText(5);
  ASSERT_EQ(reply(5, 2), 0);
  EXPECT_EQ(textOf(5), Pattern(20, 2));
  EXPECT_FALSE(Exists(tree.data + "/info/00000004.txt"));
  EXPECT_EQ(RequestRing().LateCount(), 0u);
  EXPECT_EQ(RequestRing().Count(), 0);

  // Two outstanding, the younger answered first: it is retired, the older waits on.
  newsText(6);
  newsText(7);
  ASSERT_EQ(reply(7, 3), 0);
  EXPECT_EQ(textOf(7), Pattern(20, 3));
  EXPECT_EQ(RequestRing().OutstandingCount(), 1);
  EXPECT_EQ(RequestRing().OutstandingEntry(0).param1, 6);
  ASSERT_EQ(reply(6, 4), 0);
  EXPECT_EQ(textOf(6), Pattern(20, 4));
  EXPECT_EQ(RequestRing().Count(), 0);
  EXPECT_EQ(noticed(), (std::vector<LPARAM>{3, 5, 7, 6}));

  // A new connection expects no late reply of the old one.
  newsText(8);
  giveUp();
  RequestRing().ResetRequestRing();
  EXPECT_EQ(RequestRing().LateCount(), 0u);
}

TEST_F(DispatchTest, NotesListsAndNoteFilesAreWrittenUnderSafeNames) {
  auto record = [](const std::string &title, const std::string &name, uint32_t time) {
    Bytes r;
    r.u8(0x25).u8(1).u16(0x0102).u16(7).text(title, 80).u32(time).text(name, 16).u16(0);
    return r.b;
  };
  const uint32_t afternoon = (1430u << 20) | 240507u;  // 14:30 on 7 May 2024
  Bytes list;
  list.u8(0).u8(1);
  const std::vector<BYTE> r1 = record("早盘提示", "n0001.txt", afternoon);
  const std::vector<BYTE> r2 = record(std::string(80, 'X'), "n0002.txt", (930u << 20) | 240507u);
  list.raw(r1.data(), r1.size()).raw(r2.data(), r2.size());
  ASSERT_EQ(Send(PKG_NOTES, {list.b}), 0);
  const std::string listFile = tree.data + "/notes/notes1.ls2";
  const std::vector<BYTE> stored = ReadFileBytes(listFile);
  ASSERT_EQ(stored.size(), 216u);
  EXPECT_EQ(std::vector<BYTE>(stored.begin(), stored.begin() + 6), std::vector<BYTE>(r1.begin(), r1.begin() + 6));
  EXPECT_EQ(stored[6], 1);
  EXPECT_EQ(stored[7], 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(&stored[8]), "早盘提示");
  EXPECT_STREQ(reinterpret_cast<const char *>(&stored[88]), "n0001.txt");
  uint32_t time;
  std::memcpy(&time, &stored[104], 4);
  EXPECT_EQ(time, afternoon) << "the item time is kept whole (14:30 stays 14:30)";
  EXPECT_EQ(stored[108 + 87], 0) << "a title that fills its field is ended";
  EXPECT_EQ(Notices(PKG_NOTES), std::vector<WPARAM>{0x100000});
  EXPECT_EQ(Replies(PKG_NOTES)[0].lParam, 1);
  EXPECT_EQ(FileMTime(listFile), UtcSeconds(2024, 5, 7, 2, 0));

  // A note file goes to the views that wait for it; a name that is not plain writes nothing.
  RequestOperations().RequestNote(1, "n0001.txt", 0x102);
  const std::vector<BYTE> text = Pattern(70, 3);
  ASSERT_EQ(Send(PKG_NOTES, {Bytes{}.u8(1).u8(1).raw(text.data(), 30).b, Bytes{}.u8(1).u8(1).raw(text.data() + 30, 40).b}), 0);
  EXPECT_EQ(ReadFileBytes(tree.data + "/notes/n0001.txt"), text);
  EXPECT_EQ(views.notes, std::vector<std::string>{"n0001.txt"});
  RequestOperations().RequestNote(1, "..\\cfg.ini", 0);
  ASSERT_EQ(Send(PKG_NOTES, {Bytes{}.u8(1).u8(1).raw(text.data(), 30).b}), 0);
  EXPECT_EQ(views.notes.size(), 1u);
  EXPECT_FALSE(Exists(tree.root + "/cfg.ini"));
  EXPECT_FALSE(Exists(tree.data + "/cfg.ini"));
}

TEST_F(DispatchTest, ANameTableReplyRewritesTheTableWithOwnIndexes) {
  std::vector<STKNAME> names(5);
  for (int i = 0; i < 5; ++i) {
    std::memset(&names[i], 0, sizeof names[i]);
    names[i].market = 40;
    std::memcpy(names[i].code, "X0    ", 7);
    names[i].code[1] = static_cast<char>('0' + i);
    std::memcpy(names[i].name, "品种    ", 9);
    names[i].selfIndex = 999;
    names[i].priceDivisor = 1;
  }
  Bytes p1, p2;
  p1.u8(kMarket).raw(names.data(), 3 * sizeof(STKNAME));
  p2.u8(kMarket).raw(names.data() + 3, 2 * sizeof(STKNAME)).zeros(5);
  ASSERT_EQ(Send(PKG_NAMETABLE, {p1.b, p2.b}), 0);
  ASSERT_EQ(m->count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m->names[i].selfIndex, i);
    EXPECT_EQ(m->names[i].market, kMarket);
    EXPECT_EQ(std::string(m->names[i].code), "X" + std::to_string(i));
  }
  EXPECT_STREQ(m->names[0].name, "品种");
  EXPECT_EQ(ReadFileBytes(Native(MarketFile::NameTable)).size(), 5 * sizeof(STKNAME));
  EXPECT_EQ(Notices(PKG_NAMETABLE), std::vector<WPARAM>{0x60000});
  EXPECT_EQ(Replies(PKG_NAMETABLE)[0].lParam, kMarket);
}

TEST_F(DispatchTest, ATrendReplyWithAShortLastPartIsStillMerged) {
  const int points = m->TrendPoints(m->GetCategory(kIndex));
  const PACKTIME day = PackTime(2024, 5, 6);
  const std::vector<TrendRecord> trend = sim::MakeTrendDay(points, 6300);
  const size_t half = static_cast<size_t>(points) / 2;
  Bytes a = Head14(1, day | (10 << 6));
  a.raw(trend.data(), half * sizeof(TrendRecord));
  Bytes b = Head14(1, day);
  b.raw(trend.data() + half, (points - half) * sizeof(TrendRecord));
  Bytes shortLast = Head14(1, day);
  shortLast.zeros(8);
  ASSERT_EQ(Send(PKG_TREND, {a.b, b.b, shortLast.b}), 0);
  std::vector<TrendRecord> read(kMaxTrendPoints);
  int count = 0;
  ASSERT_EQ(m->ReadTrendDay(kIndex, day, read.data(), &count), 1);
  ASSERT_EQ(count, points);
  EXPECT_EQ(read[0].price, trend[0].price);
  EXPECT_EQ(read[points - 1].price, trend[points - 1].price);
  EXPECT_FALSE(Exists(Native(MarketFile::TrendDay, day))) << "the day file goes once merged";
  ASSERT_EQ(Replies(PKG_TREND).size(), 1u);
  EXPECT_EQ(Replies(PKG_TREND)[0].wParam, 0x1F0000u);
  EXPECT_EQ(Replies(PKG_TREND)[0].block[0], Stk(kMarket, kIndex));
  EXPECT_EQ(Replies(PKG_TREND)[0].block[1], day);
}

TEST_F(DispatchTest, SnapshotsExtraRecordsAndServerTextsUpdateWhatTheyName) {
  auto snapshot = [&](int index, float ref) {
    Bytes r;
    r.u8(kMarket).u16(static_cast<uint32_t>(index)).u8(1).u32(100).u32(101).u32(102).u32(103).u32(104).f32(ref);
    return r;
  };
  Bytes s = snapshot(1, 5.0f);
  Bytes two = snapshot(2, 6.0f);
  s.raw(two.b.data(), two.b.size());
  ASSERT_EQ(Send(PKG_QUOTES, {s.b}), 0);
  EXPECT_EQ(m->days[1].received, 1);
  EXPECT_EQ(m->days[1].side, 1);
  EXPECT_EQ(+m->days[1].balance, 100u);  // packed fields are read by value
  EXPECT_EQ(+m->days[2].shortCover, 104u);
  EXPECT_EQ(+m->days[2].refVolume, 6.0f);
  EXPECT_EQ(views.dayData, (std::vector<DWORD>{Stk(kMarket, 1), Stk(kMarket, 2)}));
  // The same values again change nothing; a new reference volume does.
  Bytes again = snapshot(1, 5.0f);
  Bytes changed = snapshot(2, 7.0f);
  again.raw(changed.b.data(), changed.b.size());
  ASSERT_EQ(Send(PKG_QUOTES, {again.b}), 0);
  EXPECT_EQ(views.dayData.size(), 3u);
  EXPECT_EQ(Notices(PKG_QUOTES), (std::vector<WPARAM>{0x90000, 0x90000}));

  // Extra record.
  Bytes extra = Head0();
  extra.u16(11).u16(22).raw(Pattern(240, 5).data(), 240);
  ASSERT_EQ(Send(PKG_STOCKEXTRA, {extra.b}), 0);
  EXPECT_EQ(m->extras[kIndex].value0, 11);
  EXPECT_EQ(m->extras[kIndex].value1, 22);
  EXPECT_EQ(std::vector<BYTE>(m->extras[kIndex].data, m->extras[kIndex].data + 240), Pattern(240, 5));
  EXPECT_EQ(Notices(PKG_STOCKEXTRA), std::vector<WPARAM>{0x660000});

  // Server notices of level 20 and above reach the frame with the link's text, bounded.
  TNormalClnt link;
  auto notice = [&](int level, const std::string &text) {
    Bytes b;
    b.u16(0).u8(level).raw(text.data(), text.size());
    const std::vector<BYTE> body = b.b;
    return ReplyDispatch().DispatchInfo(&link, ReplyHead(PKG_SERVERMSG, 0, 1, body.size()), body.data(),
                                        static_cast<int>(body.size()));
  };
  auto notices = [] {
    platform::PumpUntilIdle();
    size_t n = 0;
    for (const auto &f : FrameMessages()) n += f.message == WM_FRAME_SERVERNOTICE;
    return n;
  };
  EXPECT_EQ(notice(19, "低级别"), 0);
  EXPECT_EQ(notices(), 0u);
  EXPECT_EQ(notice(20, "服务器将于今晚维护"), 0);
  EXPECT_EQ(notices(), 1u);
  EXPECT_STREQ(link.MessageText(), "服务器将于今晚维护");
  EXPECT_EQ(notice(30, std::string(400, 'A')), 0);  // no end within the body
  EXPECT_EQ(std::strlen(link.MessageText()), 255u);
  EXPECT_EQ(ReplyDispatch().DispatchInfo(&link, ReplyHead(PKG_PASSWORD, 0, 1, 4), Bytes{}.u32(0).b.data(), 4), 0);
  EXPECT_EQ(notices(), 3u);
  EXPECT_STREQ(link.MessageText(), "用户密码修改成功，下次登录时请使用新密码。  ");
  EXPECT_EQ(ReplyDispatch().DispatchInfo(&link, ReplyHead(PKG_VERSION, 0, 1, 4), Bytes{}.u32(0).b.data(), 4), -1);
}

// Every file below the test tree with its size and time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> TreeState(const std::string &root) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> state;
  for (const auto &e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) state[e.path().string()] = {e.file_size(), e.last_write_time()};
  }
  return state;
}

TEST_F(DispatchTest, MalformedRepliesOfEveryTypeChangeNothing) {
  // Files that replies could touch exist beforehand, so that a change would show.
  ASSERT_TRUE(sim::WriteRecords(Native(MarketFile::Ticks), sim::MakeTicks(Record(kMarket), 0, PackTime(2024, 5, 7), 5, 6300)));
  ASSERT_TRUE(sim::WriteBytes(tree.bin + "/SYSMSG.TXT", "old", 3));
  // Requests that replies would answer are outstanding.
  RequestOperations().RequestNote(1, "n0001.txt", 0);
  REQITEM sortRequest = MakeRequest(REQ_KIND_SORT, 1, "", 2, 0, 0, 42);
  RequestRing().PushRequest(sortRequest);
  const int ringCount = RequestRing().Count();
  const auto files = TreeState(root);
  auto memory = [&] {
    std::vector<BYTE> all;
    for (int i = 0; i < TDataIO::marketCount; ++i) {
      TMarketData *mk = M(i);
      auto add = [&](const void *p, size_t n) {
        const auto *b = static_cast<const BYTE *>(p);
        all.insert(all.end(), b, b + n);
      };
      add(mk->names, static_cast<size_t>(mk->capacity) * sizeof(STKNAME));
      add(mk->quotes, static_cast<size_t>(mk->capacity) * sizeof(STKREAL));
      add(mk->days, static_cast<size_t>(mk->capacity) * sizeof(STKDAY));
      add(mk->extras, static_cast<size_t>(mk->capacity) * sizeof(STKEXT));
      add(&mk->count, sizeof mk->count);
    }
    return all;
  };
  const std::vector<BYTE> before = memory();

  // Bodies too short for each type's fixed head, with every byte set.
  const int types[] = {PKG_SERVERMSG, PKG_NAMETABLE, PKG_TRADES, PKG_NNT, PKG_TICKS, PKG_BARS, PKG_NOTES,
                       PKG_WEIGHTS, PKG_WHOLEBASE, PKG_TREND, PKG_ADVICE, PKG_BASEINDEX, PKG_BASETEXT,
                       PKG_STOCKEXTRA, PKG_SYSMESSAGES, PKG_RTMESSAGES};
  const std::map<int, int> heads = {{PKG_SERVERMSG, 3}, {PKG_NAMETABLE, 0}, {PKG_TRADES, 14}, {PKG_NNT, 13},
                                    {PKG_TICKS, 14}, {PKG_BARS, 14}, {PKG_NOTES, 2}, {PKG_WEIGHTS, 13},
                                    {PKG_WHOLEBASE, 13}, {PKG_TREND, 14}, {PKG_ADVICE, 9}, {PKG_BASEINDEX, 14},
                                    {PKG_BASETEXT, 98}, {PKG_STOCKEXTRA, 253}, {PKG_SYSMESSAGES, 4},
                                    {PKG_RTMESSAGES, 4}};
  for (int type : types) {
    const int head = heads.at(type);
    for (int length = 1; length < head; ++length) {
      for (BYTE fill : {BYTE{0}, BYTE{0x7F}, BYTE{0xFF}}) {
        std::vector<BYTE> body(static_cast<size_t>(length), fill);
        if (type == PKG_NOTES) body[0] = 0;  // a notes list without its list number
        SCOPED_TRACE(testing::Message() << "type " << type << " length " << length);
        ASSERT_EQ(Dispatch(type, body), 0);
      }
    }
  }
  // Heads that name a market outside the store, a code that is not a plain name, records
  // of markets and indexes outside the store, a name table of a market that does not exist.
  std::vector<std::pair<int, std::vector<BYTE>>> odd = {
      {PKG_TICKS, Bytes{}.u8(0).u8(47).text(code, 8).u32(0).zeros(40).b},
      {PKG_TRADES, Bytes{}.u8(1).u8(kMarket).text("..\\..\\x", 8).u32(0).zeros(60).b},
      {PKG_BARS, Bytes{}.u8(8).u8(kMarket).text("../a", 8).u32(0).zeros(64).b},
      {PKG_WEIGHTS, Bytes{}.u8(kMarket).u32(0).text("a/b", 8).zeros(36).b},
      {PKG_BASEINDEX, Bytes{}.u8(200).text(code, 8).u8(1).u32(0).zeros(256).b},
      {PKG_NAMETABLE, Bytes{}.u8(47).zeros(64).b},
      {PKG_STOCKEXTRA, Bytes{}.u8(kMarket).text("NOSUCH", 8).zeros(244).b},
      {PKG_TREND, Bytes{}.u8(1).u8(kMarket).text("NOSUCH", 8).u32(PackTime(2024, 5, 6)).zeros(24).b},
  };
  for (auto &o : odd) {
    SCOPED_TRACE(testing::Message() << "type " << o.first);
    ASSERT_EQ(Dispatch(o.first, o.second), 0);
  }
  EXPECT_EQ(TreeState(root), files);
  EXPECT_EQ(memory(), before);
  // Refused as they are, the short replies still end the requests they answer: the note
  // and the sort request do not wait for the time-out.
  EXPECT_EQ(ringCount, 2);
  EXPECT_EQ(RequestRing().Count(), 0);
  EXPECT_TRUE(Replies().empty());
  EXPECT_TRUE(views.notes.empty());

  // Snapshot and fast-change records outside the store are skipped (the replies as such
  // are whole, so they are answered and noticed).
  Bytes snapshots;
  snapshots.u8(47).u16(1).zeros(25).u8(kMarket).u16(9999).zeros(25).zeros(13);
  ASSERT_EQ(Dispatch(PKG_QUOTES, snapshots.b), 0);
  Bytes values;
  values.u8(2).u8(47).u16(1).f32(1).f32(1).u8(kMarket).u16(65535).f32(1).f32(1).zeros(5);
  ASSERT_EQ(Dispatch(PKG_SORT, values.b), 0);
  EXPECT_EQ(memory(), before);
  EXPECT_TRUE(views.dayData.empty());
  // Unknown reply types close the link; empty parts are nothing.
  EXPECT_EQ(Dispatch(PKG_CONFIGFILE, {1, 2, 3}), -1);
  EXPECT_EQ(Dispatch(PKG_TICKS, {}), 0);
}

}  // namespace

// Bodies of every reply kind that counts records from its length: no records, whole
// records, and whole records followed by a ragged tail (one byte, or one byte short of a
// record). Each body lies in a buffer of exactly its size, so a read past it fails under
// the sanitizers; only the whole records are kept.
TEST_F(DispatchTest, RaggedBodiesKeepTheirWholeRecordsAndAreNeverReadPast) {
  auto times = [](int size, int k, bool timed) {
    std::vector<BYTE> v = Pattern(static_cast<size_t>(size) * k, size);
    for (int i = 0; timed && i < k; ++i) {
      const uint32_t t = PackTime(2024, 5, 6, 9, 10 + i);
      std::memcpy(&v[static_cast<size_t>(i) * size], &t, 4);
    }
    return v;
  };
  const std::vector<BYTE> trdHead = Pattern(16, 77);
  struct Case {
    const char *what;
    int type;
    std::vector<BYTE> head;
    int size;
    int part, parts;
    std::string file;           // the file that holds the records (empty: none)
    std::vector<BYTE> fileHead;  // what the file holds before the records
    bool timed;                 // records begin with ascending times
  };
  const std::vector<Case> cases = {
      {"trade details, first part", PKG_TRADES, Join({Head14(1, 5).b, trdHead}), 28, 0, 1, Native(MarketFile::Trd), trdHead,
       false},
      {"trade details, later part", PKG_TRADES, Head14(1, 5).b, 28, 1, 2, Native(MarketFile::Trd), {}, false},
      {"latest deals", PKG_NNT, Head0().u32(50).b, 20, 0, 1, Native(MarketFile::Nnt), {}, false},
      {"ticks", PKG_TICKS, Head14().b, 20, 0, 1, Native(MarketFile::Ticks), {}, false},
      {"bars", PKG_BARS, Bytes{}.u8(0).u8(kMarket).text(code, 8).u32(0).b, 32, 0, 1, Native(MarketFile::Min1), {}, true},
      {"advice", PKG_ADVICE, Head0().b, kAdviceRecordBytes, 0, 1, MarketFolder() + "/advice/" + code + ".adv", {}, true},
      {"base index", PKG_BASEINDEX, Head0().u8(3).u32(0).b, 256, 0, 1, MarketFolder() + "/base/" + code + "3.idx", {},
       false},
      {"notes list", PKG_NOTES, Bytes{}.u8(0).u8(1).b, 108, 0, 1, tree.data + "/notes/notes1.ls2", {}, false},
      {"news list", PKG_NEWS, Bytes{}.u8(0).u8(0).b, 90, 0, 1, "", {}, false},
      {"quote snapshot", PKG_QUOTES, {}, 28, 0, 1, "", {}, false},
  };
  for (const Case &c : cases) {
    for (int k : {0, 1, 3}) {
      for (int tail : {0, 1, c.size - 1}) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << k << " records, tail " << tail);
        std::vector<BYTE> records = times(c.size, k, c.timed);
        if (c.type == PKG_NEWS) {
          for (int i = 0; i < k; ++i) records[static_cast<size_t>(i) * c.size + 2] = static_cast<BYTE>(i + 1);  // ids
        }
        if (c.type == PKG_QUOTES) {
          for (int i = 0; i < k; ++i) {
            BYTE *r = &records[static_cast<size_t>(i) * c.size];
            r[0] = kMarket;
            const uint16_t index = static_cast<uint16_t>(i);
            std::memcpy(r + 1, &index, 2);
          }
        }
        const std::vector<BYTE> joined = Join({c.head, records, std::vector<BYTE>(static_cast<size_t>(tail), 0xAB)});
        const std::vector<BYTE> body(joined.begin(), joined.end());  // no spare capacity after it
        if (!c.file.empty()) std::remove(c.file.c_str());
        NewsIndex.count = 0;
        views.dayData.clear();
        std::memset(m->days, 0, static_cast<size_t>(m->capacity) * sizeof(STKDAY));
        ASSERT_EQ(Dispatch(c.type, body, c.part, c.parts), 0);
        if (c.type == PKG_NEWS) {
          EXPECT_EQ(NewsIndex.count, static_cast<uint32_t>(k));
        } else if (c.type == PKG_QUOTES) {
          EXPECT_EQ(views.dayData.size(), static_cast<size_t>(k));
        } else if (c.type == PKG_NOTES) {
          EXPECT_EQ(ReadFileBytes(c.file).size(), static_cast<size_t>(k) * c.size);
        } else {
          EXPECT_EQ(ReadFileBytes(c.file), k == 0 ? std::vector<BYTE>{} : Join({c.fileHead, records}));
        }
      }
    }
  }
  // The name table last: it replaces the market's instruments.
  for (int k : {1, 3}) {
    for (int tail : {0, 1, 31}) {
      SCOPED_TRACE(testing::Message() << "name table, " << k << " records, tail " << tail);
      const std::vector<BYTE> joined = Join({Bytes{}.u8(kMarket).b, Pattern(static_cast<size_t>(k) * sizeof(STKNAME), 5),
                                             std::vector<BYTE>(static_cast<size_t>(tail), 0xAB)});
      const std::vector<BYTE> body(joined.begin(), joined.end());
      ASSERT_EQ(Dispatch(PKG_NAMETABLE, body), 0);
      EXPECT_EQ(m->count, k);
    }
  }
}

// A name table arrives in parts, and the replies and saves in between look the market up:
// until its last part the market keeps the table it had (a reply that never ends changes
// nothing), and the last part replaces the table in one step. Its entries carry their own
// index and market, never the values of the wire (found by the dispatcher's fuzz target),
// and every instrument of the old table is found at its new index by its code.
TEST_F(DispatchTest, ANameTableInPartsReplacesTheTableInOneStepAtItsLastPart) {
  const int before = m->count;
  ASSERT_GE(before, 6);
  auto codeAt = [&](int i) { return std::string(m->names[i].code, strnlen(m->names[i].code, sizeof m->names[i].code)); };
  const std::string first = codeAt(0), dropped = codeAt(1);
  // The new table: "ZZ99" (index and market from the wire out of range) ahead of the old
  // entries, the one at index 1 left out.
  STKNAME fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.market = 47;
  std::memcpy(fresh.code, "ZZ99", 4);
  fresh.selfIndex = 0xFFFF;
  std::vector<STKNAME> table{fresh};
  for (int i = 0; i < before; ++i)
    if (i != 1) table.push_back(m->names[i]);
  auto part = [&](size_t from, size_t to) {
    return Bytes{}.u8(kMarket).raw(table.data() + from, (to - from) * sizeof(STKNAME)).b;
  };
  std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(2, 6300);
  const TrdHeader head = sim::MakeTrdHeader(minutes, 6300);
  auto tradesFor = [&](const char *c) {
    Bytes trades;
    trades.u8(1).u8(kMarket).text(c, 8).u32(0).raw(&head, sizeof head).records(minutes);
    for (int i = 0; i < m->count; ++i) m->quotes[i].volume = 0;
    return Dispatch(PKG_TRADES, trades.b);
  };

  // A reply that never ends, then the first part of the next one: the table as it was.
  ASSERT_EQ(Dispatch(PKG_NAMETABLE, part(0, 3), 0, 3), 0);
  ASSERT_EQ(Dispatch(PKG_NAMETABLE, part(0, 3), 0, 2), 0);
  EXPECT_EQ(m->count, before);
  EXPECT_EQ(codeAt(0), first);
  EXPECT_EQ(codeAt(1), dropped);
  EXPECT_EQ(m->IndexOfCode("ZZ99"), -1);
  ASSERT_EQ(tradesFor("ZZ99"), 0);
  for (int i = 0; i < m->count; ++i) EXPECT_EQ(m->quotes[i].volume, 0) << i;
  EXPECT_TRUE(Replies(PKG_NAMETABLE).empty());

  ASSERT_EQ(Dispatch(PKG_NAMETABLE, part(3, table.size()), 1, 2), 0);
  ASSERT_EQ(m->count, before);
  for (int i = 0; i < m->count; ++i) {
    EXPECT_EQ(m->names[i].selfIndex, i);
    EXPECT_EQ(m->names[i].market, kMarket);
  }
  EXPECT_EQ(codeAt(0), "ZZ99");
  EXPECT_EQ(codeAt(1), first);
  ASSERT_EQ(tradesFor("ZZ99"), 0);
  EXPECT_EQ(m->quotes[0].volume, minutes[1].volume);
  EXPECT_EQ(Replies(PKG_NAMETABLE).size(), 1u);

  // Where the old table's instruments went: one place on, the dropped one nowhere, another
  // market's untouched.
  const struct {
    STKPTR held;
    bool found;
    STKPTR now;
  } moves[] = {
      {STKPTR(kMarket, 0, 0), true, STKPTR(kMarket, 0, 1)},
      {STKPTR(kMarket, 0, 1), false, STKPTR(kMarket, 0, 1)},
      {STKPTR(kMarket, 0, static_cast<WORD>(kIndex)), true, STKPTR(kMarket, 0, static_cast<WORD>(kIndex))},
      {STKPTR(kMarket, 0, static_cast<WORD>(before - 1)), true, STKPTR(kMarket, 0, static_cast<WORD>(before - 1))},
      {STKPTR(kMarket, 0, static_cast<WORD>(before)), false, STKPTR(kMarket, 0, static_cast<WORD>(before))},
      {STKPTR(0, 0, 1), true, STKPTR(0, 0, 1)},
  };
  for (const auto &c : moves) {
    STKPTR stk = c.held;
    EXPECT_EQ(m->FollowReplacedTable(&stk), c.found) << c.held.index;
    EXPECT_EQ(stk, c.now) << c.held.index;
  }
}
