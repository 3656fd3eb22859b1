#pragma once
// Pattern charts of the plot viewer: one cut of one antenna as a polar chart
// (radius = relative level, angle = direction) or a rectangular chart
// (x = angle in degrees, y = relative level in dB), with grid, trace, labels
// and the texts around it, drawn on the display's current draw page.
//
// The viewer owns the keys; everything they change is a field of
// ChartSettings, so a key edits the settings and calls redrawPlotCharts.

#include "design/plot_file.h"
#include "graphics/screen_geometry.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The viewer's chart state.  Offsets are the normalisation shifts in dB per
// antenna slot (A, B) and cut (1, 2), subtracted from the shown values.
struct ChartSettings {
    bool polar = true;          // polar chart, else rectangular
    bool logScale = true;       // polar radius: 0.89 per 2 dB, else linear over 50 dB
    std::int16_t xCutoff = 180; // rectangular: degrees shown either side (10..180)
    std::int16_t xDivisions = 18;
    float yCutoff = -50.0f;  // rectangular: lowest level shown (-100..-1 dB)
    bool thickTrace = false; // traces two pixels wide
    bool secondCut = false;  // the elevation (H-plane) cut is shown
    bool showingB = false;   // the antenna of slot B is the one drawn or shown
    bool compare = false;    // two antennas, one per display page
    bool overlay = false;    // two antennas on one chart
    bool normalize = false;
    float offsetA1 = 0.0f;
    float offsetA2 = 0.0f;
    float offsetB1 = 0.0f;
    float offsetB2 = 0.0f;
};

enum class RadiusScale { Log, Linear };
enum class ChartKind { Polar, Rectangular };

// Polar distance from the centre for a level in dB, 0 dB at radius 1: 0.89 per
// 2 dB on the log scale (never 0), 1 + dB/50 and at least 0 on the linear one.
double levelRadius(double levelDb, RadiusScale scale);

// Grid divisions of the rectangular angle axis for a cutoff of 10..180 degrees.
std::int16_t angleDivisions(int xCutoff);
// The cutoff prompts: 0 keeps the value; X is limited to 10..180 and rounded
// to tens (ties to even) with its divisions; Y takes the magnitude within
// 1..100 as a negative level.
void applyXCutoffInput(ChartSettings& settings, double typed);
void applyYCutoffInput(ChartSettings& settings, double typed);
// The weaker antenna is shifted down by the difference of the peaks, per cut.
void computeNormalisation(ChartSettings& settings, const PlotAntenna& a, const PlotAntenna& b);
// normalize off and all four offsets 0.
void clearNormalisation(ChartSettings& settings);

// The chart's pixel rectangle in a screen mode (2, 3, 9 or 10).
PixelRect chartArea(int mode, ChartKind kind);

// A chart set up for drawing: the clip area, its world window and span, and
// the world size of one pixel (the thick trace steps by it).
struct ChartFrame {
    ChartKind kind = ChartKind::Polar;
    int span = 360; // 360, or 180 for the half-circle elevation chart / 0..xCutoff axis
    PixelRect area{};
    World lowerLeft{};
    World upperRight{};
    double xmin = 0.0; // rectangular: left edge in degrees
    double pixelX = 0.0;
    double pixelY = 0.0;
};

// chartSpan is 360 or 180 (see chartSpanOf).
ChartFrame chartFrame(const ScreenGeometry& geometry, const ChartSettings& settings, int chartSpan);
// Sets the display's clip rectangle and world window to the frame.
void applyChartFrame(Display& display, const ChartFrame& frame);

enum class PlotSlot { A, B };

// Degrees the shown cut of an antenna covers: 180 for the elevation cut over
// ground, else 360.  The chart span is the shown antenna's, except that an
// overlay stays 360 unless both antennas are over ground.
int dataSpanOf(const ChartSettings& settings, const PlotAntenna& antenna);
int chartSpanOf(const ChartSettings& settings, const PlotAntenna& a, const PlotAntenna& b);

// The pieces, for callers that draw one part alone; each applies the frame.
void drawChartGrid(Display& display, const ScreenGeometry& geometry, const ChartFrame& frame,
                   const ChartSettings& settings);
// The shown cut of antenna (slot decides the offset and, in overlay, the colour).
void drawPatternTrace(Display& display, const ScreenGeometry& geometry, const ChartFrame& frame,
                      const ChartSettings& settings, const PlotAntenna& antenna, PlotSlot slot);

// The title of a polar chart wrapped into the upper-left corner.
std::vector<std::string> wrapPolarTitle(const std::string& title);

// One antenna, the one settings.showingB selects: grid, trace, labels and
// texts as the viewer shows it (in overlay the B antenna adds its trace, the
// level labels and the combined texts to A's chart).  b may be an empty
// record when only slot A is loaded.  The clip is reset afterwards.
void drawPlotAntenna(Display& display, const ScreenGeometry& geometry, const ChartSettings& settings,
                     const PlotAntenna& a, const PlotAntenna& b);

// The viewer's redraw: clears the draw page and draws the selected antenna;
// overlay draws A, then B on the same chart; compare draws the selected one,
// then the other on the other page, which becomes the draw and visible page.
// showingB ends on the antenna drawn last.
void redrawPlotCharts(Display& display, const ScreenGeometry& geometry, ChartSettings& settings,
                      const PlotAntenna& a, const PlotAntenna& b);

} // namespace qv
