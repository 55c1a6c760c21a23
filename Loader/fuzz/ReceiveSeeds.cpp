/*
 * Collects seed streams by running the update-server peer in this process and recording what it
 * sends over TCP. One peer serves every case in turn: its script is replaced, a new connection
 * sends one request, and the bytes up to the end of the connection become the seed. Any failure to
 * start, connect or send ends the program.
 */
#include "Loader/fuzz/ReceiveSeeds.h"

#include <sys/socket.h>

#include <cstdlib>

#include "sim/ByteBuilder.h"
#include "sim/quote/SocketIo.h"
#include "sim/update/UpdatePeer.h"

namespace loaderfuzz {

namespace {

// The peer's whole answer to one request (the loader's 15-byte frame with the size and
// time of the package it holds); the sending side is closed at once, so the peer neither
// waits for acknowledgements nor for the loader to close.
std::vector<uint8_t> Answer(sim::update::UpdatePeer &peer, uint32_t size, uint64_t time) {
  int fd = sim::quote::ConnectTcp(peer.Host(), peer.Port());
  if (fd < 0) std::exit(1);
  sim::ByteBuilder request;
  // The time goes out low half first, matching timeLow and timeHigh in UpdateRequestFrame; with
  // the u16, the u8 and three u32 that makes the 15 bytes announced.
  request.u16(15).u8(13).u32(size).u32(static_cast<uint32_t>(time)).u32(static_cast<uint32_t>(time >> 32));
  if (!sim::quote::WriteAll(fd, request.b)) std::exit(1);
  ::shutdown(fd, SHUT_WR);
  std::vector<uint8_t> answer;
  uint8_t buffer[4096];
  long n;
  while ((n = sim::quote::ReadSome(fd, buffer, sizeof buffer)) > 0) answer.insert(answer.end(), buffer, buffer + n);
  sim::quote::CloseFd(fd);
  return answer;
}

}  // namespace

std::vector<PeerAnswer> PeerAnswers() {
  sim::update::UpdatePeer peer;
  if (!peer.Start()) std::exit(1);
  std::vector<uint8_t> package(2500);
  for (size_t i = 0; i < package.size(); ++i) package[i] = static_cast<uint8_t>(i * 13 + 5);
  const uint64_t time = 0x01DA2B3C4D5E6F70ull;
  peer.SetPackage(package, time);
  struct Case {
    const char *name;
    int first, piece;
    bool upToDate;
    void (*edit)(sim::update::PeerScript &);
  };
  // The first number is a set of bits for the target: 7 is silent, good signature and working
  // copy, 3 lacks the copy, 6 is not silent. The second sets the piece size: 10 gives 11 bytes, 40
  // gives 41, and 200, being 192 or more, gives 200 * 160 = 32000.
  const Case cases[] = {
      {"download", 7, 200, false, [](sim::update::PeerScript &) {}},
      {"download-pieces", 3, 10, false, [](sim::update::PeerScript &) {}},
      {"uptodate", 1, 200, true, [](sim::update::PeerScript &) {}},
      {"shortinfo", 7, 200, false, [](sim::update::PeerScript &s) { s.shortInfo = true; }},
      {"badlength", 7, 200, false, [](sim::update::PeerScript &s) { s.badFrameLength = 5000; }},
      {"shortcount", 7, 40, false, [](sim::update::PeerScript &s) { s.endAfter = 1500; }},
      {"extra", 6, 200, false, [](sim::update::PeerScript &s) { s.extraBytes = 100; }},
  };
  std::vector<PeerAnswer> out;
  for (const Case &c : cases) {
    sim::update::PeerScript script;
    // Answer sends no acknowledgements, so a peer waiting for them would not get through the file.
    script.waitForAcks = false;
    c.edit(script);
    peer.SetScript(script);
    out.push_back({c.name, c.first, c.piece,
                   Answer(peer, c.upToDate ? static_cast<uint32_t>(package.size()) : 0, c.upToDate ? time : 0)});
  }
  peer.Stop();
  return out;
}

}  // namespace loaderfuzz
