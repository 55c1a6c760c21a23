// What the pages give the main frame: the page-host factory (a TMultiViewMain made with
// NewForm, which loads its page and shows itself) and the splitter overlay's deletion.
// The program entry adds them to the FrameServices it installs:
//   FrameServices services = GetFrameServices();
//   AddPageServices(services);
//   SetFrameServices(services);
// The view kinds register themselves with the view factory (ViewFactory.h) the same way,
// before the frame is made.
#pragma once

#include "frame/FrameServices.h"

void AddPageServices(FrameServices &services);
