#pragma once
// The main screen's painters: the antenna picture and the pattern sketches,
// drawn on the framebuffer from the model's design and responses.

#include "graphics/screen_geometry.h"

#include <array>

namespace qv {

struct Design;
struct Model;
class Display;

// Scales of the antenna picture and the pattern sketch areas (pixels).
struct AntennaView {
    double metresPerRow = 0.0;    // vertical scale v
    double metresPerColumn = 0.0; // horizontal scale u
    double boomCentre = 0.0;      // metres, drawn at the screen's middle column
    int centreRow = 0;            // pixel row of the element centre line
    // The world window of the picture over the whole screen.
    double worldLeft = 0.0;
    double worldRight = 0.0;
    double worldBottom = 0.0;
    double worldTop = 0.0;
    // Sketch area boundaries: Low 0..area[2], Mid area[0]..area[3], High area[1]..maxX.
    std::array<int, 4> area{91, 316, 404, 629};
};

// The sketches in the H plane above ground show the elevation pattern as half plots.
enum class SketchForm { Full, ElevationHalf };

// What the painters draw from.
struct MainPanel {
    Display& display;
    const ScreenGeometry& screen;
    const AntennaView& view;
    const Model& model;
    SketchForm sketches = SketchForm::Full;
    float currentScale = 0.2f; // height of the current profile, a fraction of the picture
};

// The scales of the antenna picture and the sketch areas for a design on a screen.
AntennaView antennaViewFor(const ScreenGeometry& screen, const Design& design);
// The element's horizontal place in the antenna view, 0 at the left edge, 1 at the right.
double elementViewFraction(const AntennaView& view, const Design& design, int element);

void drawSketches(const MainPanel& panel);
// The Mid sketch with the rear region (directions nBack..36) marked.
void drawRearRegion(const MainPanel& panel);
void drawAntenna(const MainPanel& panel);
// One element of the antenna picture as a vertical line (the pick flash).
void drawElementLine(const MainPanel& panel, int element, int colour);

enum class PolarScale { Logarithmic, Linear };
// Sketch radius of a direction q dB below the sketch's reference.
double sketchRadius(double q, PolarScale scale);

} // namespace qv
