// The base of a test's stand-in view (a view of some kind that the test only needs on a
// page): the frame's commands that depend on the kind find nothing to do in it.
#pragma once

#include "pages/TChildView.h"

class StandInChildView : public TChildView {
 public:
  using TChildView::TChildView;

  DWORD ListHandle() const override { return 0; }
  int32_t ListPosition() const override { return 0; }
  void Print() override {}
  void AddToUserBlock(int) override {}
  void RunMenuCommand(ViewMenuCommand, int) override {}
};
