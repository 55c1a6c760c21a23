// Reassembly of received frames: whole, split at every byte, coalesced, compressed, and
// the stream errors that end the link.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "datacore/QuoteFrames.h"
#include "elib/LCompressLite.h"
#include "sim/LzwEncoder.h"

namespace {

// Feeds hand-built byte streams to CFrameAssembler and checks which parts reach a recording sink
// and which result the feed ends with. AppendFrame puts a head and a body behind the bytes already
// in a stream, Payload gives bodies that can be computed again for comparison, and the sink keeps
// a copy of what it is handed and answers with a settable result. The fixture shares one assembler
// and one sink among the steps of a test, so the loops reset the assembler and empty the part list
// before the next stream.
struct Recorder : IFramePartSink {
  struct Part {
    PKGHEAD head;
    std::vector<BYTE> body;
  };
  int OnFramePart(const PKGHEAD &head, const BYTE *body, int length) override {
    // The body is copied, so the recorded part does not depend on the assembler's buffer after the
    // return. A length of 0 gives an empty vector.
    parts.push_back({head, std::vector<BYTE>(body, body + length)});
    return result;
  }
  std::vector<Part> parts;
  // The answer of OnFramePart: 0 lets the analysis go on, -1 makes Feed end with kSinkFailed.
  int result = 0;
};

// Byte i is (i * 7 + seed) % 251, so seed 1 starts 1, 8, 15. The pattern repeats after 251 bytes,
// not at a power of two, which makes a shifted or lost piece show up.
std::vector<BYTE> Payload(size_t n, int seed) {
  std::vector<BYTE> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i * 7 + static_cast<size_t>(seed)) % 251);
  return v;
}

void AppendFrame(std::vector<BYTE> *stream, BYTE type, WORD total, WORD index, const std::vector<BYTE> &body,
                 bool compressed = false) {
  // The size is narrowed to a WORD, so a body must stay below 65536 bytes for the head to tell its
  // true length.
  PKGHEAD h = MakeRequestHead(type, static_cast<WORD>(body.size()));
  h.totalParts = total;
  h.partIndex = index;
  h.compressed = compressed ? 1 : 0;
  const BYTE *p = reinterpret_cast<const BYTE *>(&h);
  stream->insert(stream->end(), p, p + sizeof h);
  stream->insert(stream->end(), body.begin(), body.end());
}

class FrameAssemblerTest : public ::testing::Test {
 protected:
  FrameAssemblerTest() : decoder(new LCompressLite), frames(new CFrameAssembler(decoder.get())) {}
  // Declared before frames, which holds a plain pointer to it: members are built in this order and
  // destroyed in reverse.
  std::unique_ptr<LCompressLite> decoder;
  std::unique_ptr<CFrameAssembler> frames;
  Recorder sink;
};

TEST_F(FrameAssemblerTest, SplitAndCoalescedFramesComeOutWhole) {
  // Three parts of one reply (the largest body among them), then a one-part reply.
  const std::vector<BYTE> a = Payload(kMaxFrameBody, 1), b = Payload(300, 2), c = Payload(0, 3), d = Payload(5, 4);
  std::vector<BYTE> stream;
  AppendFrame(&stream, 12, 3, 0, a);
  AppendFrame(&stream, 12, 3, 1, b);
  // Indexes run from 0, so index 2 is the last of 3. Its empty body checks that a part is handed
  // over when its head is all that arrives.
  AppendFrame(&stream, 12, 3, 2, c);
  AppendFrame(&stream, 203, 1, 0, d);

  // The same bytes in pieces of every size from one byte to all of them together.
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{9}, size_t{10}, size_t{11}, size_t{4097}, stream.size()}) {
    frames->Reset();
    sink.parts.clear();
    for (size_t at = 0; at < stream.size(); at += chunk) {
      const int n = static_cast<int>(std::min(chunk, stream.size() - at));
      ASSERT_EQ(frames->Feed(stream.data() + at, n, sink), CFrameAssembler::kOk) << "chunk " << chunk;
    }
    ASSERT_EQ(sink.parts.size(), 4u) << "chunk " << chunk;
    EXPECT_EQ(sink.parts[0].body, a);
    EXPECT_EQ(sink.parts[1].body, b);
    EXPECT_TRUE(sink.parts[2].body.empty());
    EXPECT_EQ(sink.parts[2].head.partIndex, 2);
    EXPECT_EQ(sink.parts[3].head.type, 203);
    EXPECT_EQ(sink.parts[3].body, d);
    // After the last whole frame nothing may be left over: no bytes held and no head waiting for
    // its body.
    EXPECT_EQ(frames->Received(), 0);
    EXPECT_FALSE(frames->HeadTaken());
  }
}

TEST_F(FrameAssemblerTest, CompressedBodiesAreExpanded) {
  sim::LzwEncoder encoder;
  const std::vector<BYTE> plain = Payload(kMaxDecodedBody, 9);  // the largest a body may expand to
  std::vector<BYTE> packed = encoder.Encode(plain.data(), plain.size());
  ASSERT_LE(packed.size(), static_cast<size_t>(kMaxFrameBody));
  std::vector<BYTE> stream;
  AppendFrame(&stream, 20, 2, 0, packed, true);
  // The second part of the same reply is plain: the compressed flag counts for its own frame and
  // not for the whole reply.
  AppendFrame(&stream, 20, 2, 1, Payload(40, 5));
  ASSERT_EQ(frames->Feed(stream.data(), static_cast<int>(stream.size()), sink), CFrameAssembler::kOk);
  ASSERT_EQ(sink.parts.size(), 2u);
  EXPECT_EQ(sink.parts[0].body, plain);
  EXPECT_EQ(sink.parts[1].body, Payload(40, 5));
}

TEST_F(FrameAssemblerTest, StreamErrorsAreReported) {
  sim::LzwEncoder encoder;
  const std::vector<BYTE> tooBig = Payload(kMaxDecodedBody + 1, 2);
  struct Case {
    const char *name;
    std::vector<BYTE> stream;
    CFrameAssembler::Result result;
    // Parts the sink gets before the error: 1 where a good frame stands in front of the bad one.
    size_t partsBefore;
  };
  std::vector<Case> cases;
  {
    std::vector<BYTE> s;
    AppendFrame(&s, 6, 1, 0, Payload(4, 1));
    s[0] = '#';  // a mark of the real-time link only
    cases.push_back({"bad first mark", s, CFrameAssembler::kBadFirstHeader, 0});
  }
  {
    std::vector<BYTE> s;
    AppendFrame(&s, 6, 1, 0, Payload(4, 1));
    AppendFrame(&s, 6, 2, 2, Payload(4, 1));  // index equal to the total
    cases.push_back({"bad following header", s, CFrameAssembler::kBadNextHeader, 1});
  }
  {
    std::vector<BYTE> s;
    AppendFrame(&s, 6, 1, 0, {});
    const WORD length = kMaxFrameBody + 1;
    // The length lies at bytes 6 and 7 of the head and is patched here because AppendFrame takes
    // it from the body. No body follows, so the head alone must be enough for the refusal.
    std::memcpy(&s[6], &length, 2);
    cases.push_back({"body too long", s, CFrameAssembler::kBadFirstHeader, 0});
  }
  {
    std::vector<BYTE> s;
    AppendFrame(&s, 6, 1, 0, Payload(30, 1), true);  // no "WMC15" mark
    cases.push_back({"not a compressed stream", s, CFrameAssembler::kDecodeFailed, 0});
  }
  {
    std::vector<BYTE> s;
    // The packed bytes are a proper stream; what fails is the expanded size, one byte over
    // kMaxDecodedBody.
    AppendFrame(&s, 6, 1, 0, encoder.Encode(tooBig.data(), tooBig.size()), true);
    cases.push_back({"expands beyond the limit", s, CFrameAssembler::kDecodeFailed, 0});
  }
  for (const Case &c : cases) {
    frames->Reset();
    sink.parts.clear();
    EXPECT_EQ(frames->Feed(c.stream.data(), static_cast<int>(c.stream.size()), sink), c.result) << c.name;
    EXPECT_EQ(sink.parts.size(), c.partsBefore) << c.name;
  }

  // The real-time link's assembler takes the slow-network mark.
  {
    CFrameAssembler realTime(decoder.get(), true);
    sink.parts.clear();
    // cases[0] has to stay the '#' stream: the very bytes refused above pass here.
    EXPECT_EQ(realTime.Feed(cases[0].stream.data(), static_cast<int>(cases[0].stream.size()), sink),
              CFrameAssembler::kOk);
    EXPECT_EQ(sink.parts.size(), 1u);
  }

  // A part handler that fails stops the analysis at once.
  frames->Reset();
  sink.parts.clear();
  sink.result = -1;
  std::vector<BYTE> s;
  AppendFrame(&s, 99, 1, 0, Payload(3, 1));
  AppendFrame(&s, 6, 1, 0, Payload(3, 1));
  EXPECT_EQ(frames->Feed(s.data(), static_cast<int>(s.size()), sink), CFrameAssembler::kSinkFailed);
  // Both frames arrive in one Feed call. The sink records a part before it answers, so the failing
  // part counts and the second frame must not.
  EXPECT_EQ(sink.parts.size(), 1u);
}

}  // namespace
