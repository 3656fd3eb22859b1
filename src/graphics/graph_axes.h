#pragma once
// The scales of the response graph: the four panels' running extremes, the
// axis each panel gets from them, the frequency ticks and the two frequency
// labels under the panels, and the dotted grid inside a panel.
//
// Everything here is arithmetic on the sweep's numbers; the painter in
// response_graph.h turns it into pixels.  Frequencies are in MHz, the axis
// limits are whole numbers in the curve's unit (dB, ratio, ohms).

#include <array>
#include <string>
#include <vector>

namespace qv {

// The four panels in their fixed order: gain upper left, F/B lower left, SWR
// upper right, resistance lower right.
enum class GraphCurve : int { Gain = 0, FrontToBack = 1, Swr = 2, Resistance = 3 };
inline constexpr std::array<GraphCurve, 4> kGraphCurves{GraphCurve::Gain, GraphCurve::FrontToBack,
                                                        GraphCurve::Swr, GraphCurve::Resistance};

// One point of a sweep.  The gain is already in the unit the graph shows
// (dBi, or dBd = dBi - 2.15).
struct GraphPoint {
    float frequency = 0.0f; // MHz
    float gain = 0.0f;
    float frontToBack = 0.0f; // dB
    float swr = 0.0f;
    float resistance = 0.0f; // ohms
};

float curveValue(const GraphPoint& point, GraphCurve curve);

// One panel: the running extremes of its curve, its axis and whether it must
// be drawn in the next pass.
struct GraphPanel {
    float maxValue = -1e30f;
    float minValue = 1e30f; // not kept for SWR, whose axis always starts at 1
    int top = 0;
    int bottom = 0;
    bool redraw = false;
};

struct GraphPanels {
    std::array<GraphPanel, 4> panel{};

    GraphPanel& operator[](GraphCurve c) { return panel[static_cast<std::size_t>(c)]; }
    const GraphPanel& operator[](GraphCurve c) const { return panel[static_cast<std::size_t>(c)]; }
};

// The panel's name as printed inside it: "GAIN", "F/B", "SWR", "Z".
const char* panelLabel(GraphCurve curve);

// Extremes back to "nothing seen yet".
void resetExtremes(GraphPanels& panels);
// Folds one point into the extremes; a value that is not a number is left out.
void foldPoint(GraphPanels& panels, const GraphPoint& point);
void foldPoints(GraphPanels& panels, const std::vector<GraphPoint>& points);
// After the sweep: a gain below -9 and an F/B below -5 count as -9 and -5, so
// a deep dip is drawn clipped at the axis floor instead of widening the axis.
void clampExtremes(GraphPanels& panels);

struct AxisRange {
    int top = 0;
    int bottom = 0;
};

// The axis a curve gets from its extremes (SWR ignores minValue).
//   gain:       floor(max) + 1 .. floor(min), bottom at least -9, top at least -8;
//   F/B:        in steps of 5 above and below, bottom at least -5, a top below -5 becomes 0;
//   SWR:        1 .. floor(max) + 1, or up to the next multiple of 10 above 5;
//   resistance: in steps of 5, 10, 20 or 50 chosen from the range.
// An axis always spans at least one unit, so the panel keeps a scale even
// for data that is empty or not a number.
AxisRange axisRange(GraphCurve curve, float maxValue, float minValue);

// True when the panel's data reach outside its current axis, so that the
// panel must be drawn again with a new one (SWR is checked at the top only).
bool leavesAxis(GraphCurve curve, const GraphPanel& panel);
// Clears every redraw mark and marks the panels whose data leave their axis;
// true when any panel is marked.
bool markPanelsLeavingAxes(GraphPanels& panels);
void markAllPanels(GraphPanels& panels);

// The frequency scale of a range: the tick step, the first and last tick
// inside the range, and the two labels printed under the panels.
struct FrequencyScale {
    double span = 0.0;       // high - low, MHz
    double tickStep = 0.0;   // T, MHz; 0 when the range is empty
    double firstTick = 0.0;  // first multiple of T above low
    double lastTick = 0.0;   // last multiple of T at or below high
    double dotSpacing = 0.0; // MHz between the dots of a horizontal grid line
    double leftValue = 0.0;  // MHz, rounded to 3 decimals
    double rightValue = 0.0;
    std::string unit = "MHz"; // "GHz" above 1000 MHz
    std::string leftText;     // label texts with their sign position
    std::string rightText;
    int leftColumn = 0; // cA and cB: columns within a 40-column half
    int rightColumn = 0;
    int unitColumn = 21;
};

FrequencyScale frequencyScale(double low, double high);

// The tick frequencies strictly inside (low, high): where the vertical grid
// lines stand.
std::vector<double> frequencyTicks(const FrequencyScale& scale, double low, double high);

// The dotted grid of a panel with integer axis limits.
struct GridSteps {
    double majorStep = 0.1;    // M: distance of the horizontal lines
    double highestMajor = 0.0; // Y0: the highest horizontal line below the top
    double minorStep = 0.02;   // m: dot distance along the vertical lines
    double firstDot = 0.0;     // Yd: the highest dot of a vertical line
};

GridSteps gridSteps(int top, int bottom);

// Heights of the horizontal grid lines (Y0, Y0 - M, ... above bottom).
std::vector<double> majorLines(const GridSteps& steps, int bottom);

// A number in its shortest decimal form ("70", "-5", "14.25").
std::string shortestDecimal(double value);

} // namespace qv
