// Texts and numbers of the formula dialogs: the general number format of parameter and
// reference-line values, the locale-independent reading of a number typed into a cell or
// an edit, GBK-safe cutting to a field, the rich edit's positions of a compiled text's
// bytes, the owner of the dialogs' message boxes and the help page's address.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class CNrIndex;
class TWinControl;

namespace formulaui {

// The value with up to 15 significant digits and no trailing zeros ("5", "0.05", "1e+20").
std::string FormatGeneral(double value);

// The number at the start of a text, as a user types it: blanks, a sign, digits with at
// most one decimal point and an exponent. Anything else, an empty text, "inf", "nan" and
// hexadecimal forms give 0 (the leading "0" of "0x1F" is all that is read); so does a value
// outside the double range. The same everywhere, whatever the C locale.
double TextToDouble(std::string_view text);

// The text cut to at most maxBytes without cutting a double-byte character in half.
std::string CutGbk(std::string_view text, size_t maxBytes);

// The rich edit's character position of a byte offset into its text as WM_GETTEXT gives it:
// a double-byte character and a "\r\n" count one position each.
int RichEditPosition(std::string_view text, size_t byteOffset);

// The window that owns the dialogs' message boxes: the main frame's window when the
// formula store has one, else the dialog's own.
HWND BoxOwner(TWinControl *dialog);

// Whether an edited formula differs from the stored one in a way the charts must reload:
// the source texts differ (any case), the parameter count or a parameter record differs,
// the pane kind differs, or, for an overlay, the relative-overlay bit differs.
bool FormulaDefinitionChanged(const CNrIndex &stored, const CNrIndex &edited);

// The address of the help pages: [Formula] HelpHost of SETTING.INI (user file, then the
// shared one), default kDefaultHelpHost; the editor's help page is this + kEditorHelpPath.
inline constexpr char kHelpHostKey[] = "HelpHost";
inline constexpr char kDefaultHelpHost[] = "https://www.norvon.com";
inline constexpr char kEditorHelpPath[] = "/helponline/help_2-7.htm";
std::string HelpHost();

}  // namespace formulaui
