// TXPRichEdit: a TRichEdit that trades its sunken border for the flat frame while its
// BorderStyle is single; with no border it keeps the stock window and draws no frame.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TRichEdit.h"

class TXPRichEdit : public TRichEdit {
 public:
  explicit TXPRichEdit(TComponent *AOwner) : TRichEdit(AOwner) {}

  void WndProc(TMessage &message) override;

 protected:
  void CreateParams(TCreateParams &params) override;
};

namespace Xprichedit {
void Register();
}  // namespace Xprichedit
