// The common view steps of the frame's commands: see ViewCommands.h.
#include "frame/ViewCommands.h"

#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "platform/Message.h"

IView *FindViewOfKind(IPageHost *page, int16_t kind, bool linkedOnly) {
  if (!page) return nullptr;
  auto fits = [&](IView *v) { return v && v->Kind() == kind && (!linkedOnly || v->IsLinked()); };
  // The active view first, so that a command acts on the view the user is working in; else
  // the page's first view of the kind, in the order the views were made.
  if (IView *active = page->ActiveView(); fits(active)) return active;
  for (int i = 0; i < page->ViewCount(); ++i) {
    if (IView *v = page->ViewAt(i); fits(v)) return v;
  }
  return nullptr;
}

void ZoomFollow(IPageHost *page, IView *view) {
  if (!page || !view) return;
  IView *zoomed = page->ZoomedView();
  if (zoomed && zoomed != view) PostMessage(page->Window(), WM_PAGE_ZOOM, 0, reinterpret_cast<LPARAM>(view));
}

void AlignTickMode(IMainFrame &frame, IView *view, bool isNew) {
  if (!view || view->Kind() != VIEW_TREND) return;
  IChartView *chart = view->AsChart();
  IFrameMenus *menus = frame.Menus();
  if (!chart || !menus) return;
  const bool tickFirst = menus->Checked(FrameMenuFlag::TickFirst);
  const bool ticks = chart->TickMode();
  if (isNew ? (!tickFirst && ticks) : (ticks != tickFirst)) chart->ToggleTickMode();
}
