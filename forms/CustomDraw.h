// Custom drawing: the stages at which a control offers its owner to draw (with a
// DefaultDraw flag that switches the control's own drawing off), and the states of the item
// being drawn.
#pragma once

#include <cstdint>

enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };

enum TCustomDrawStateFlag : uint32_t {
  cdsSelected = 0x1,
  cdsGrayed = 0x2,
  cdsDisabled = 0x4,
  cdsChecked = 0x8,
  cdsFocused = 0x10,
  cdsDefault = 0x20,
  cdsHot = 0x40,
  cdsMarked = 0x80,
  cdsIndeterminate = 0x100,
};
using TCustomDrawState = uint32_t;
