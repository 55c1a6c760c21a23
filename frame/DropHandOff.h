// The in-memory hand-off of a dragged instrument: the drag source of the quote boards
// leaves the dragged text (market short name and code) under a number and posts the number
// with WM_REPORT_DROP (2552) to the view it was dropped on; the view takes the text by
// that number. A number never issued, or already taken, gives nothing. No file is used.
//
// The quote board's drag source installs the hand-off it keeps; until then nothing is
// handed over. GUI thread only.
#pragma once

#include <string>

constexpr unsigned kReportDropMessage = 2552;  // WM_REPORT_DROP, wParam the hand-off number

class IDropHandOff {
 public:
  virtual ~IDropHandOff() = default;
  // Takes the text left under `number`: true with the market short name and the code.
  virtual bool Take(unsigned number, std::string *marketShortName, std::string *code) = 0;
};

void SetDropHandOff(IDropHandOff *handOff);
IDropHandOff *DropHandOff();
