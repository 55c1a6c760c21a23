// Until the stop-loss/take-profit dialog is built into the panel, opening it shows nothing;
// the position list still marks its rows afterwards.
#include "tradepanel/StopDialog.h"

namespace tradepanel {

void OpenStopDialog(TTradePanel &, const InvestorPosition_Lite &, double) {}

}  // namespace tradepanel
