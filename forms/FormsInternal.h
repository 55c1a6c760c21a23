// Inside of the class library: helpers the units share. Not for users of the library.
#pragma once

#include <string>
#include <vector>

#include "forms/TControl.h"
#include "platform/Menu.h"
#include "platform/WinTypes.h"

class TWinControl;

namespace forms {

// ---- Files ----
bool ReadFileBytes(const std::string &path, std::string *data);
bool WriteFileBytes(const std::string &path, const std::string &data);
// A new file name in the system's temporary folder.
std::string TempFilePath(const char *stem, const char *extension);
void RemoveFile(const std::string &path);

// ---- Text ----
// Lines split at CR LF, LF or CR (a last empty line after a final break is not a line).
std::vector<std::string> SplitLines(const std::string &text);
// The parts of a text between separators (a GBK trail byte is never one): "a.b" gives
// "a" and "b", "" gives one empty part.
std::vector<std::string> SplitAt(const std::string &text, char separator);
// True when caption has "&" before the character ch (ASCII letters without case).
bool IsAccel(unsigned ch, const std::string &caption);
// The caption without its "&" markers ("&&" stays one "&").
inline std::string StripAccel(const std::string &caption) { return platform::StripAccelMarkers(caption); }

// ---- Windows and objects ----
void BindWindow(HWND hwnd, TWinControl *control);
void UnbindWindow(HWND hwnd);
TWinControl *BoundControl(HWND hwnd);
// The control whose window is being made on this thread (bound at its first message).
TWinControl *&CreatingControl();
// A child window id for a new windowed control (never 0, unique among live ones).
int NewControlId();
void FreeControlId(int id);

// Disables the calling thread's visible, enabled top-level windows other than except, for
// a modal loop; returns them, to be enabled again when the loop ends. The window that
// tracks the pointer's leave hears WM_MOUSELEAVE (the pointer is the modal window's now).
std::vector<HWND> DisableThreadWindows(HWND except);

// ---- Keys the application already handed to the control before dispatching ----
// True while the innermost modal loop is the system's own (NextModalLoopIsSystems).
bool InSystemsModalLoop();

// The result of CN_KEYDOWN when the control's OnKeyDown used the key: the loop neither
// dispatches the key nor hands it to the dialog, but still translates it into its
// character, as a key handler that zeroes the key leaves the character coming.
constexpr LRESULT kKeyUsedByHandler = 2;

struct PreprocessedKey {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM key = 0;
};
PreprocessedKey &CurrentPreprocessedKey();
bool IsPreprocessed(HWND hwnd, UINT message, WPARAM key);

// ---- Application services the controls use ----
// Shows an exception that escaped a handler (through Application) and goes on.
void HandleException(TObject *sender);
// Makes sure the application's hooks are installed on the calling thread.
void EnsureApplicationHooks();
// The application forgets a control that goes (hint, mouse tracking).
void ControlDestroying(TControl *control);

}  // namespace forms
