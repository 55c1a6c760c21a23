// Inside the platform layer: the gate that every call changing what is on disk passes
// (Files.cpp and Profile.cpp), through which tests inject faults (platform/Files.h,
// InjectFileFault).
#pragma once


namespace platform {

enum class FileCallGate {
  Go,    // run the call
  Fail,  // fail it with nothing done ("disk full")
  Half,  // a write puts half its bytes, then fails (and the process is taken as dead)
};

// Counts one call; what to do with it.
FileCallGate PassFileCall();

}  // namespace platform
