// The keyboard-reading form of FindHotKeyCommand, apart so that only the programs that
// route real keys link the keyboard state.
#include "datacore/TUtilData.h"
#include "platform/Message.h"

int TUtilData::FindHotKeyCommand(UINT vk) {
  HotKeyState state;
  state.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  state.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  state.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  state.numLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  return FindHotKeyCommand(vk, state);
}

