/*
 * Adds two callbacks to the given FrameServices: one makes a TMultiViewMain, the other deletes the
 * splitter overlay.
 */
#include "pages/PageServices.h"

#include "pages/TMultiViewMain.h"
#include "pages/TTranspWnd.h"

void AddPageServices(FrameServices &services) {
  services.pageHost = [](IMainFrame &frame, int mode, const char *path) -> IPageHost * {
    return NewForm<TMultiViewMain>(frame, mode, path);
  };
  services.deleteSplitterOverlay = [] { DeleteSplitterOverlay(); };
}
