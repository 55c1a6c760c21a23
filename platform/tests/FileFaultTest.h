// Runs a save once for every disk-changing call in it with each injected fault (that call
// failing, the process dying just before it, or the call writing half its bytes and then
// dying) and checks what the file holds afterwards: exactly the old content (missing when
// there was none) or exactly the new one, never a mix, a torn file or no file.
// Header-only, for the tests of every layer that writes files.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace file_faults {

using Bytes = std::vector<unsigned char>;

inline std::optional<Bytes> ReadNative(const std::string &native) {
  std::ifstream in(native, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteNative(const std::string &native, const std::optional<Bytes> &content) {
  if (!content) {
    std::remove(native.c_str());
    return;
  }
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(content->data()), static_cast<std::streamsize>(content->size()));
}

// How the save went under each fault.
struct Outcome {
  int calls = 0;       // disk-changing calls of a save without faults
  int oldKept = 0;     // runs that left the old content
  int newWritten = 0;  // runs that left the new content
};

// `prepare` puts everything in place for one save (the old file's content is written by
// this function before it); `save` runs it and answers whether it reported success. A
// save that reports failure must have left the old content (with `reports` false the save
// has no result to check). `after` is the new content; without it, what the save writes
// when nothing fails.
template <class Prepare, class Save>
Outcome ExpectOldOrNew(const std::string &native, const std::optional<Bytes> &before, std::optional<Bytes> after,
                       Prepare prepare, Save save, bool reports = true) {
  Outcome outcome;
  platform::ClearFileFault();
  WriteNative(native, before);
  prepare();
  platform::ClearFileFault();
  EXPECT_TRUE(save()) << "the save without faults";
  outcome.calls = platform::FileCallCount();
  if (!after) after = ReadNative(native);
  EXPECT_EQ(ReadNative(native), after) << "the save without faults";
  EXPECT_NE(after, before) << "the save changes nothing";
  for (platform::FileFault fault : {platform::FileFault::Fail, platform::FileFault::Stop, platform::FileFault::HalfWrite}) {
    for (int call = 1; call <= outcome.calls; ++call) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at call " << call << " of "
                                      << outcome.calls);
      platform::ClearFileFault();
      WriteNative(native, before);
      prepare();
      platform::InjectFileFault(call, fault);
      const bool reported = save();
      platform::ClearFileFault();
      const std::optional<Bytes> now = ReadNative(native);
      if (now == after) {
        ++outcome.newWritten;
      } else {
        EXPECT_EQ(now, before) << "neither the old content nor the new";
        if (reports) {
          EXPECT_FALSE(reported) << "success reported, the old content kept";
        }
        ++outcome.oldKept;
      }
    }
  }
  platform::ClearFileFault();
  return outcome;
}

}  // namespace file_faults
