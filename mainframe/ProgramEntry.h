// The program entry of norvon: checks that the program can work in its folder, hands over
// to the file-replacement program when a finished update waits, warns when the disks are
// nearly full, removes broker-library logs older than 30 days, sets up OLE and the
// program-wide drop source, and runs the main frame (TMFrame) in the message loop.
//
// NorvonEntry returns 0 in every case. Tests run it in-process with the program file, the
// free-space query and a callback injected; time comes from the platform clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TMFrame;

constexpr const char *kApplicationTitle = "澜川50-启衡版";
constexpr uint64_t kProgramFolderMinFree = 20971520;  // 20 MiB
constexpr uint64_t kUserFolderMinFree = 10485760;     // 10 MiB

struct EntryOptions {
  // The program's own file, Windows spelling (empty: the running program's).
  std::string modulePath;
  // Bytes available to the caller on the drive of a Windows path; false when it cannot be
  // told (no warning then). Empty: GetDiskFreeSpaceEx.
  std::function<bool(const char *path, uint64_t *available)> freeSpace;
  // Called with the frame once it is made, before the message loop runs.
  std::function<void(TMFrame &frame)> running;
};

int NorvonEntry(const EntryOptions &options = {});

// How the session's ends from outside reach the frame, as the entry sets them once the
// frame is made: a log-out (TERM), Ctrl+C (INT) or the closed terminal (HUP) closes it
// through its shutdown, in its loop; a lost display runs its last words
// (TMFrame::SaveOnLostScreen) before the process ends. Null gives both back.
void RouteSessionEnds(TMFrame *frame);

// Step 6 of the entry: deletes every "KSInterB2C*.klg" of the current folder whose name
// carries a date (yyyymmdd between "KSInterB2C" and ".klg", letter case ignored) more than
// 30 days before today (local time). A name without a valid date is kept. The number deleted.
int PurgeBrokerLogs();
