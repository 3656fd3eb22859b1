#pragma once
// The main screen's results panel: the column of figures under each sketch.

#include "graphics/main_panel.h"

#include <string>

namespace qv {

struct App;

// What the main screen's painters draw from.
MainPanel mainPanel(App& app);

void drawResults(App& app);

// The text lines of one figure column (frequency, gain, F/B, impedance), each
// with the text column it starts at relative to the figure column c.
struct FigureLine {
    int offset = 0;
    std::string text;
};
FigureLine frequencyLine(double mhz);
FigureLine gainLine(double gain, const std::string& unit);
FigureLine frontToBackLine(double fb);
FigureLine impedanceLine(double r, double x);

} // namespace qv
