/*
 * Serves one package over loopback TCP to a loader, recording the frames it receives and bending
 * its answer as a PeerScript says. Serve handles one connection: it copies the package and script,
 * reads the request, starts a reader thread for later frames, builds the whole answer as a list of
 * frames and then writes it. Reader, writer and the public accessors share the members under
 * mutex_, and changed_ announces progress, releases and stopping. The package and script should
 * therefore be set before the loader connects, since a connection keeps the copies it started
 * with.
 */
#include "sim/update/UpdatePeer.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include "sim/quote/SocketIo.h"
#include "sim/update/UpdateKey.h"

namespace sim::update {

namespace {

constexpr uint8_t kRequest = 13, kData = 14, kUpToDate = 15, kAck = 16, kEnd = 17, kInfo = 19;
constexpr int kAckWaitMs = 20000;

// Numbers go out low byte first: 1024 becomes 00 04.
void PutU16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<uint8_t> Frame(uint8_t type, const uint8_t *body, size_t size) {
  std::vector<uint8_t> out;
  // The length counts itself and the type as well as the body, so a full data frame of 1,021 bytes
  // announces 1,024 and an empty frame announces 3.
  PutU16(out, static_cast<uint32_t>(size + 3));
  out.push_back(type);
  out.insert(out.end(), body, body + size);
  return out;
}

// Reads one frame (the length's limit is the loader's send buffer); false at the end of
// the stream or for a frame that cannot be one.
bool ReadFrame(int fd, ReceivedFrame *frame) {
  uint8_t head[3];
  if (!quote::ReadExact(fd, head, 2)) return false;
  frame->length = static_cast<uint16_t>(head[0] | (head[1] << 8));
  // Below 3 the subtraction for the body size would wrap around, as the length includes the three
  // header bytes.
  if (frame->length < 3 || frame->length > 4096) return false;
  if (!quote::ReadExact(fd, head + 2, 1)) return false;
  frame->type = head[2];
  frame->body.resize(frame->length - 3u);
  return frame->body.empty() || quote::ReadExact(fd, frame->body.data(), frame->body.size());
}

// One connection's state shared with its reader thread.
struct ConnectionState {
  std::mutex *mutex;
  std::condition_variable *changed;
  // Counts this connection's acknowledgements only, while frames_ mixes all connections. Guarded
  // by mutex_, like readerDone.
  uint32_t acks = 0;
  bool readerDone = false;
};

// An answer frame and what follows it.
struct Out {
  std::vector<uint8_t> bytes;
  bool fullData = false;  // acknowledged by the loader
};

}  // namespace

uint64_t FileTimeOf(const std::string &path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  // Seconds and nanoseconds become 100 ns ticks, then move from the 1970 epoch to the 1601 one.
  // One second and 500 ns after 1970 gives 10,000,005 ticks before the shift.
  const int64_t ticks = static_cast<int64_t>(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
  return static_cast<uint64_t>(ticks + 116444736000000000LL);
}

UpdatePeer::~UpdatePeer() { Stop(); }

bool UpdatePeer::Start(const std::string &host, uint16_t port) {
  if (!quote::IsLoopbackAddress(host)) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared so that a peer that was stopped can start again; otherwise each wait in Serve would
    // end at once.
    stopping_ = false;
  }
  return server_.Start(host, port, [this](int fd) { Serve(fd); });
}

void UpdatePeer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag and the wake-up come before server_.Stop(), so that a handler blocked in a hold or
    // in its last wait can leave.
    stopping_ = true;
  }
  changed_.notify_all();
  server_.Stop();
}

void UpdatePeer::SetPackage(std::vector<uint8_t> bytes, uint64_t fileTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  package_ = std::move(bytes);
  packageTime_ = fileTime;
}

bool UpdatePeer::LoadPackage(const std::string &path, const std::string &privateKeyPath, std::string *error) {
  bool ok = false;
  std::vector<uint8_t> bytes = ReadAll(path, &ok);
  if (!ok) {
    *error = "cannot read " + path;
    return false;
  }
  if (!privateKeyPath.empty()) {
    const std::vector<uint8_t> key = ReadAll(privateKeyPath, &ok);
    std::vector<uint8_t> signedBytes;
    if (!ok || !SignBytes(bytes, std::string(key.begin(), key.end()), &signedBytes)) {
      *error = "cannot sign with " + privateKeyPath;
      return false;
    }
    bytes = std::move(signedBytes);
  }
  // The time is that of the file on disk even when the bytes were signed in memory, while the
  // announced size includes the trailer.
  SetPackage(std::move(bytes), FileTimeOf(path));
  return true;
}

std::vector<uint8_t> UpdatePeer::Package() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return package_;
}

uint64_t UpdatePeer::PackageTime() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return packageTime_;
}

void UpdatePeer::SetScript(const PeerScript &script) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_ = script;
}

void UpdatePeer::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A count rather than a flag: a release that comes before the hold is kept for it, and each
    // one frees a single hold on whichever connection takes it.
    ++released_;
  }
  changed_.notify_all();
}

std::vector<ReceivedFrame> UpdatePeer::Frames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frames_;
}

std::vector<uint32_t> UpdatePeer::Acks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<uint32_t> acks;
  for (const auto &f : frames_) {
    if (f.type == kAck && f.body.size() == 4) acks.push_back(GetU32(f.body.data()));
  }
  return acks;
}

uint64_t UpdatePeer::BytesSent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytesSent_;
}

int UpdatePeer::Finished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool UpdatePeer::WaitFor(const std::function<bool()> &pred, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // pred runs without the lock because it may call Frames() or another accessor, which locks the
    // same non-recursive mutex. After a timeout it is checked one last time.
    lock.unlock();
    if (pred()) return true;
    lock.lock();
    if (changed_.wait_until(lock, until) == std::cv_status::timeout) {
      lock.unlock();
      return pred();
    }
  }
}

void UpdatePeer::Record(ReceivedFrame frame) {
  // The callback runs before the frame is stored and outside the lock, so it may use the
  // accessors, but Frames() does not show this frame yet.
  if (onFrame) onFrame(frame);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  changed_.notify_all();
}

void UpdatePeer::Serve(int fd) {
  std::vector<uint8_t> package;
  uint64_t packageTime;
  PeerScript script;
  int connection;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    package = package_;
    packageTime = packageTime_;
    script = script_;
    connection = ++nextConnection_;
  }
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++finished_;
    }
    changed_.notify_all();
  };

  ReceivedFrame request;
  request.connection = connection;
  if (!ReadFrame(fd, &request)) {
    finish();
    return;
  }
  Record(request);

  // The reader records what follows (the acknowledgements) until the loader closes.
  ConnectionState state{&mutex_, &changed_};
  std::thread reader([&] {
    for (;;) {
      ReceivedFrame f;
      f.connection = connection;
      if (!ReadFrame(fd, &f)) break;
      if (f.type == kAck && f.body.size() == 4) {
        // The count rises before Record notifies, so a writer woken by that notification already
        // sees the new value.
        std::lock_guard<std::mutex> lock(mutex_);
        ++state.acks;
      }
      Record(std::move(f));  // wakes the writer, which may wait for this acknowledgement
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state.readerDone = true;
    }
    changed_.notify_all();
  });

  auto waitUntil = [&](const std::function<bool()> &pred, int timeoutMs) {
    // Stopping ends the wait early.
    std::unique_lock<std::mutex> lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return changed_.wait_until(lock, until, [&] { return stopping_ || pred(); }) && !stopping_;
  };
  auto hold = [&] {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || released_ > 0; });
    if (released_ > 0) --released_;
  };

  // The answer.
  std::vector<Out> outs;
  bool upToDate = false;
  bool closeAtEnd = false;
  // 15 is the 3 header bytes plus a 12-byte body: the size, then the low and high halves of the
  // time. Any other first frame is answered with the full package.
  if (request.type == kRequest && request.length == 15 && request.body.size() == 12) {
    const uint32_t size = GetU32(request.body.data());
    const uint64_t time = GetU32(request.body.data() + 4) | (static_cast<uint64_t>(GetU32(request.body.data() + 8)) << 32);
    upToDate = size == package.size() && time == packageTime;
  }
  if (upToDate) {
    outs.push_back({Frame(kUpToDate, nullptr, 0), false});
  } else {
    std::vector<uint8_t> info;
    // Announces the package alone; extraBytes are added to the data later and so exceed this size.
    PutU32(info, static_cast<uint32_t>(package.size()));
    PutU32(info, static_cast<uint32_t>(packageTime));
    PutU32(info, static_cast<uint32_t>(packageTime >> 32));
    if (script.shortInfo) info.pop_back();
    outs.push_back({Frame(kInfo, info.data(), info.size()), false});
    if (script.badFrameLength > 0) {
      std::vector<uint8_t> bad;
      PutU16(bad, static_cast<uint32_t>(script.badFrameLength));
      bad.push_back(kData);
      bad.insert(bad.end(), 16, 0x5A);
      outs.push_back({bad, false});
    } else {
      std::vector<uint8_t> data = package;
      for (uint32_t i = 0; i < script.extraBytes; ++i) data.push_back(static_cast<uint8_t>(i * 7));
      size_t limit = data.size();
      if (script.endAfter >= 0) limit = std::min(limit, static_cast<size_t>(script.endAfter));
      if (script.closeAfter >= 0) limit = std::min(limit, static_cast<size_t>(script.closeAfter));
      for (size_t at = 0; at < limit; at += kChunk) {
        const size_t n = std::min(kChunk, limit - at);
        // Only full chunks count as acknowledged. A package of 2,500 bytes gives frames of 1,021,
        // 1,021 and 458, so the writer expects two acknowledgements.
        outs.push_back({Frame(kData, data.data() + at, n), n == kChunk});
      }
      if (script.closeAfter >= 0) {
        closeAtEnd = true;
      } else {
        outs.push_back({Frame(kEnd, nullptr, 0), false});
        closeAtEnd = script.closeAfterEnd || script.endAfter >= 0;
      }
    }
  }

  // Writes, gathered and cut as the script says.
  std::set<size_t> cuts(script.splitAt.begin(), script.splitAt.end());
  // The hold offset is also a cut, so that a write ends exactly there and the comparison after it
  // can match.
  if (script.holdAt >= 0) cuts.insert(static_cast<size_t>(script.holdAt));
  if (!cuts.empty()) quote::SetNoDelay(fd);
  size_t streamPos = 0;
  uint32_t fullSent = 0;
  bool ok = true;
  std::vector<uint8_t> pending;
  size_t pendingFrames = 0;
  auto flush = [&] {
    size_t at = 0;
    while (ok && at < pending.size()) {
      size_t end = pending.size();
      // Finds the first cut beyond the bytes already sent. With a cut at 10, the 15-byte
      // information frame goes out as 10 and then 5 bytes. Offsets count from the start of the
      // answer, not of the frame.
      auto next = cuts.upper_bound(streamPos);
      if (next != cuts.end() && *next < streamPos + (end - at)) end = at + (*next - streamPos);
      ok = quote::WriteAll(fd, pending.data() + at, end - at);
      streamPos += end - at;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        bytesSent_ += end - at;
      }
      at = end;
      if (ok && script.holdAt >= 0 && streamPos == static_cast<size_t>(script.holdAt)) hold();
    }
    pending.clear();
    pendingFrames = 0;
    if (ok && script.waitForAcks && fullSent > 0) {
      // Ends early when the reader is done, as no more acknowledgements can come. After kAckWaitMs
      // the answer goes on without them.
      waitUntil([&] { return state.acks >= fullSent || state.readerDone; }, kAckWaitMs);
    }
  };
  for (size_t i = 0; ok && i < outs.size(); ++i) {
    if (script.delayMsPerFrame > 0) {
      // Gathered frames are sent before the pause, so a delay puts each frame in its own write
      // whatever coalesceFrames says.
      if (!pending.empty()) flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(script.delayMsPerFrame));
    }
    pending.insert(pending.end(), outs[i].bytes.begin(), outs[i].bytes.end());
    if (outs[i].fullData) ++fullSent;
    if (++pendingFrames >= std::max<size_t>(1, script.coalesceFrames) || i + 1 == outs.size()) flush();
  }

  if (ok && closeAtEnd) {
    if (script.holdBeforeClose) hold();
    // Closes only the sending side: the loader sees the end of the stream while the reader can
    // still record its last acknowledgements.
    shutdown(fd, SHUT_WR);
  } else if (ok && script.holdBeforeClose) {
    hold();
    shutdown(fd, SHUT_WR);
  }
  // The loader closes when it is done; Stop() ends the wait otherwise.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || state.readerDone; });
  }
  // Unblocks a reader still waiting in ReadFrame after Stop(). The join must follow, because the
  // thread uses state and other locals of this call by reference.
  shutdown(fd, SHUT_RDWR);
  reader.join();
  finish();
}

}  // namespace sim::update
