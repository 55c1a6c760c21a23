// The rules of the technical chart's legend rows (the drawing is TTechForm::DrawLegends):
// a formula's title with its parameters, when the title is left out, how an output's
// name is printed, which outputs have an entry and in which colour.
#pragma once

#include <string>

#include "platform/WinTypes.h"

class CNrIndex;
class CNrIndexVariable;

// The name and, with parameters, "(" each current value "%.0f" and ")": "MACD(12,26,9)".
std::string LegendTitle(const CNrIndex &f);
// True when an output that has a value is named prefix_PARAM_... after one of the
// formula's parameters (its values then say everything the title would).
bool LegendTitleLeftOut(const CNrIndex &f);
// The output's name as printed: prefix_PARAM_... becomes the prefix and the parameter's
// value ("MA_N_" with N = 5 prints "MA5"); any other name unchanged.
std::string LegendOutputName(const CNrIndex &f, const char *rawName);
// Drawn outputs with a value whose colour is not the background's (COLOR01).
bool LegendShowsOutput(const CNrIndexVariable &v);
// The output's colour for line, circle-dot and the internal style; COLOR13 for others.
COLORREF LegendOutputColour(const CNrIndexVariable &v);
