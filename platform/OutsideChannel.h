// The channel between a program and the programs it started (outside helper programs that
// talk to its windows, as a messenger does): a local stream socket in the user's private
// runtime folder (mode 0700). The starting program listens; a program it started connects
// through the address it finds in its environment. The starting side accepts a connection
// only from a process it started itself (the peer's process id and user are taken from the
// socket and checked); the started side accepts only its parent.
//
// Across the channel go window messages addressed to a window of the other process by its
// handle number, with plain values only: the program's own messages (WM_USER and above)
// with their wParam and lParam as numbers, WM_COPYDATA with a copy of its data, and the
// request to bring a window forward. Nothing is ever read through a value that crossed.
//
// Each side sees a window of the other process through a local stand-in window: messages
// posted or sent to the stand-in go to the window it stands for (a send returns 0 at once;
// nothing waits for the other process). Messages that come in are handed to their target
// window on the thread that opened the channel, from its message loop: while the target
// handles one, CurrentChannelOrigin names the process it came from. WM_COPYDATA arrives
// with the stand-in of the sending window in wParam. When a connection ends, its stand-ins
// are destroyed (IsWindow turns false).
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// The environment variable through which a started program finds the channel.
constexpr const char *kOutsideChannelVariable = "NORVON_CHANNEL";

// ---- The starting program ----
// Opens the channel (once; on the calling thread, which must run a message loop) and starts
// argv as StartProcess does, with the channel's address in its environment; its process id
// goes into *processId and into the list of processes the channel accepts. False when the
// program could not be started (nothing is accepted for it then).
bool StartChannelProcess(const std::vector<std::string> &argv, const std::string &workingDir, DWORD *processId);

// ---- The started program ----
// Connects to the channel of the program that started this one (on the calling thread,
// which must run a message loop). False when there is none or it is not the parent's.
bool ConnectToStarter();
// The stand-in of a window of the starting program by its handle number (null when not
// connected).
HWND StarterWindow(DWORD handleNumber);

// ---- Both sides ----
struct ChannelOrigin {
  DWORD processId;  // the process the message came from
};
// While a message that came through the channel is being handled on this thread, where it
// came from; null otherwise (for every message sent or posted inside this process).
const ChannelOrigin *CurrentChannelOrigin();
// The stand-in of the window with that handle number in a connected peer process (null
// when that process is not connected).
HWND ChannelPeerWindow(DWORD processId, DWORD handleNumber);
// True for a stand-in window of the channel.
bool IsChannelPeerWindow(HWND window);
// Asks the peer to bring the window a stand-in stands for forward: shown when hidden,
// restored when minimised, else made the foreground window. False for no stand-in.
bool BringPeerWindowForward(HWND peerWindow);
// The handle number a window is known by on the other side.
inline DWORD WindowHandleNumber(HWND window) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(window)); }

// Closes every connection and the listener (program exit; tests).
void CloseOutsideChannel();
// Processes whose connection is open, oldest first.
std::vector<DWORD> ConnectedChannelPeers();

}  // namespace platform
