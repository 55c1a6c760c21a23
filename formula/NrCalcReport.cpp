#include "formula/NrCalcReport.h"

#include "formula/CNrIndexManager.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

constexpr UINT kReportMessage = WM_APP + 0x6E1;  // private to the engine's own window
constexpr char kClassName[] = "NrCalcReport";

HWND g_window = nullptr;
bool g_pending = false;  // a report waits for the message loop
bool g_showing = false;  // its box is up
UINT g_boxType = 0;

LRESULT CALLBACK ReportProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kReportMessage) {
    if (!g_pending) return 0;
    g_pending = false;
    g_showing = true;
    // Over the main frame, as the engine's other error boxes (none while there is no frame).
    MessageBox(FormulaStore.FrameWindow(), kNrCalcOutOfMemoryText, kNrCalcOutOfMemoryCaption, g_boxType | MB_TOPMOST);
    g_showing = false;
    return 0;
  }
  if (message == WM_NCDESTROY && hwnd == g_window) g_window = nullptr;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND ReportWindow() {
  if (g_window && IsWindow(g_window)) return g_window;
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ReportProc;
    wc.lpszClassName = kClassName;
    registered = RegisterClass(&wc) != 0;
    if (!registered) return nullptr;
  }
  g_window = CreateWindowEx(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return g_window;
}

}  // namespace

void ReportCalcOutOfMemoryLater(UINT boxType) {
  if (g_showing || g_pending) return;
  HWND window = ReportWindow();
  if (!window) return;
  g_boxType = boxType;
  g_pending = PostMessage(window, kReportMessage, 0, 0) != FALSE;
}

bool CalcOutOfMemoryReportPending() { return g_pending; }
