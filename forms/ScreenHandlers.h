// What the library shows on a screen that shows pictures (ScreenBackend::WantsFrames):
// message boxes as small modal forms and popup menus as drawn popup windows. Headless,
// both handlers step aside (the platform's scripts answer as before). The application
// installs them with the platform (TApplication::Initialize).
#pragma once

#include "platform/Message.h"
#include "platform/WinTypes.h"

namespace forms {

// A message box as a modal form: the text, an icon by MB_ICON..., the buttons of the
// MB_ set with their Chinese captions, the MB_DEFBUTTONn default, Esc for the cancel
// choice. Returns the pressed button's ID..., 0 headless.
int ShowMessageBoxForm(HWND owner, const char *text, const char *caption, UINT type);

// A popup menu as a drawn popup window: the mouse chooses, the arrows move, Right and
// Enter open a submenu, Enter chooses, Left and Esc close a level, a click outside
// closes all. Returns the chosen command id, 0 for none (and always 0 headless).
// The owner hears of each highlighted item (WM_MENUSELECT); the thread's message filter
// hooks (MSGF_MENU) see the menu's input before it does.
UINT ShowDrawnPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
// Ends the drawn popup menu that is open (EndMenu), nothing chosen.
void EndDrawnPopupMenu();

// While a drawn popup menu is open it takes the key and mouse input of the loop; true
// when it took this message.
bool DrawnPopupTakes(const MSG &msg);

}  // namespace forms
