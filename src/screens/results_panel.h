#pragma once
// The main screen's results panel: the antenna picture, the pattern sketch of
// each shown frequency and the column of figures under it.

#include <string>

namespace qv {

struct App;

// The scales of the antenna picture and the sketch areas; run after the
// geometry or the screen changed.
void setUpAntennaView(App& app);

void drawSketches(App& app);
void drawAntenna(App& app);
void drawResults(App& app);
// The Mid sketch with the rear region (directions nBack..36) marked.
void drawRearRegion(App& app);

// One element of the antenna picture as a vertical line (the pick flash).
void drawElementLine(App& app, int element, int colour);
// The element's horizontal place in the antenna view, 0 at the left edge, 1 at the right.
double elementViewFraction(const App& app, int element);

// Pieces of the panel that tests check directly.
enum class PolarScale { Logarithmic, Linear };
// Sketch radius of a direction q dB below the sketch's reference.
double sketchRadius(double q, PolarScale scale);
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
