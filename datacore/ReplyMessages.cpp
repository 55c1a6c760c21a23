/*
 * Both helpers fetch the frame window anew for each message; posting returns at once, while
 * sending waits for the frame's answer.
 */
#include "datacore/ReplyMessages.h"

#include "datacore/CClientRights.h"
#include "platform/Message.h"

void PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  if (HWND frame = ClientRights().FrameWindow()) PostMessage(frame, message, wParam, lParam);
}

LRESULT SendToFrame(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND frame = ClientRights().FrameWindow();
  return frame ? SendMessage(frame, message, wParam, lParam) : 0;
}
