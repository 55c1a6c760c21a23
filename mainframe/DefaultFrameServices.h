// The services a frame is made with when the program installs none of its own: the plain
// stand-ins of frame/PlainParts.h with the frame's own status bar and quote strip.
#pragma once

#include "frame/FrameServices.h"
#include "frame/PlainParts.h"

FrameServices DefaultFrameServices();
