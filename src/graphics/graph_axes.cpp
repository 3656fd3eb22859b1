// The scales of the response graph.
//
// The axis rules work on whole numbers: a curve's extremes are floored and the
// axis limits are multiples of a step chosen from the range.  The frequency
// scale takes a tick step of 1, 2 or 5 times a power of ten so that a range
// holds between two and ten ticks, and labels only the two ends of the scale:
// the left label is the low edge when it falls on a tick, else the first tick;
// the right label is the last tick.  Sweep limits are single-precision numbers,
// so spans and tick positions carry rounding noise of a few parts in ten
// million; the comparisons below allow for it where a step decision would
// otherwise flip (a span of 1 MHz stays 1 MHz).
//
// Every loop over ticks, lines or dots is bounded, so a range that is absurd
// (a huge frequency, extremes that never saw a number) draws nothing useful
// but ends.

#include "graphics/graph_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

// Axis limits are 16-bit numbers on the screen; extremes beyond this range
// (or a panel that never saw a value) are held at its edges.
constexpr double kAxisLimit = 30000.0;
// Relative slack for the decisions that single-precision noise could flip.
constexpr double kStepSlack = 1e-4;
// At most this many ticks, lines or dots along one direction of a panel.
constexpr int kMaxSteps = 4000;

int floorToInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::floor(std::clamp(v, -kAxisLimit, kAxisLimit)));
}

// Integer division rounding toward minus infinity.
int floorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Nearest integer, ties to even, of a value held to a sane range.
long long roundToEven(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<long long>(std::nearbyint(std::clamp(v, -1e15, 1e15)));
}

// The decimal text of thousandths (MHz, 3 decimals) or millionths of the
// unit (GHz, 6 decimals), without trailing zeros, with a leading blank when
// not negative.
std::string labelText(long long units, int decimals) {
    const bool negative = units < 0;
    const unsigned long long a = static_cast<unsigned long long>(negative ? -units : units);
    unsigned long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    std::string text = negative ? "-" : " ";
    text += std::to_string(a / scale);
    std::string fraction = std::to_string(a % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

std::size_t decimalsOf(const std::string& text) {
    const std::size_t dot = text.find('.');
    return dot == std::string::npos ? 0 : text.size() - dot - 1;
}

int labelColumn(double value, double low, double span, std::size_t length) {
    const double fraction = span > 0.0 ? (value - low) / span : 0.0;
    const double c = fraction * 38.0 - static_cast<double>(length / 2);
    return static_cast<int>(roundToEven(std::clamp(c, -1000.0, 1000.0)));
}

} // namespace

float curveValue(const GraphPoint& point, GraphCurve curve) {
    switch (curve) {
    case GraphCurve::Gain:
        return point.gain;
    case GraphCurve::FrontToBack:
        return point.frontToBack;
    case GraphCurve::Swr:
        return point.swr;
    case GraphCurve::Resistance:
        return point.resistance;
    }
    return 0.0f;
}

const char* panelLabel(GraphCurve curve) {
    switch (curve) {
    case GraphCurve::Gain:
        return "GAIN";
    case GraphCurve::FrontToBack:
        return "F/B";
    case GraphCurve::Swr:
        return "SWR";
    case GraphCurve::Resistance:
        return "Z";
    }
    return "";
}

void resetExtremes(GraphPanels& panels) {
    for (GraphPanel& p : panels.panel) {
        p.maxValue = -1e30f;
        p.minValue = 1e30f;
    }
}

void foldPoint(GraphPanels& panels, const GraphPoint& point) {
    for (GraphCurve c : kGraphCurves) {
        const float v = curveValue(point, c);
        GraphPanel& p = panels[c];
        if (v > p.maxValue) p.maxValue = v;
        if (c != GraphCurve::Swr && v < p.minValue) p.minValue = v;
    }
}

void foldPoints(GraphPanels& panels, const std::vector<GraphPoint>& points) {
    for (const GraphPoint& p : points)
        foldPoint(panels, p);
}

void clampExtremes(GraphPanels& panels) {
    GraphPanel& gain = panels[GraphCurve::Gain];
    GraphPanel& fb = panels[GraphCurve::FrontToBack];
    if (gain.minValue < -9.0f) gain.minValue = -9.0f;
    if (fb.minValue < -5.0f) fb.minValue = -5.0f;
}

AxisRange axisRange(GraphCurve curve, float maxValue, float minValue) {
    const int hi = floorToInt(static_cast<double>(maxValue));
    const int lo = floorToInt(static_cast<double>(minValue));
    AxisRange a;
    switch (curve) {
    case GraphCurve::Gain:
        a.top = std::max(hi + 1, -8);
        a.bottom = std::max(lo, -9);
        break;
    case GraphCurve::FrontToBack:
        a.top = 5 * (hi / 5) + 5;
        if (a.top < -5) a.top = 0;
        // Rounded down, so that a minimum between -5 and 0 dB stays on the
        // panel instead of falling below a bottom of 0.
        a.bottom = std::max(5 * floorDiv(lo, 5), -5);
        break;
    case GraphCurve::Swr:
        a.top = hi + 1;
        if (a.top > 5) a.top = 10 * (hi / 10) + 10;
        a.bottom = 1;
        break;
    case GraphCurve::Resistance: {
        const int range = hi - lo + 1;
        int step = 5;
        if (range >= 35) step = 10;
        if (range >= 70) step = 20;
        if (range >= 110) step = 50;
        a.top = (hi / step + 1) * step;
        a.bottom = floorDiv(lo, step) * step;
        break;
    }
    }
    if (a.top <= a.bottom) a.top = a.bottom + 1;
    return a;
}

bool leavesAxis(GraphCurve curve, const GraphPanel& panel) {
    const bool aboveTop = panel.maxValue > static_cast<float>(panel.top);
    if (curve == GraphCurve::Swr) return aboveTop;
    return aboveTop || panel.minValue < static_cast<float>(panel.bottom);
}

bool markPanelsLeavingAxes(GraphPanels& panels) {
    bool any = false;
    for (GraphCurve c : kGraphCurves) {
        GraphPanel& p = panels[c];
        p.redraw = leavesAxis(c, p);
        any = any || p.redraw;
    }
    return any;
}

void markAllPanels(GraphPanels& panels) {
    for (GraphPanel& p : panels.panel)
        p.redraw = true;
}

FrequencyScale frequencyScale(double low, double high) {
    FrequencyScale s;
    const bool ghz = high > 1000.0;
    s.unit = ghz ? "GHz" : "MHz";
    s.span = high - low;
    const bool usable = std::isfinite(low) && std::isfinite(high) && s.span > 0.0;
    if (usable) {
        double t = std::pow(10.0, std::floor(std::log10(s.span) + kStepSlack));
        if (s.span / t <= 3.0 + kStepSlack) t *= 0.5;
        if (s.span / t <= 2.0 + kStepSlack) t *= 0.4;
        s.tickStep = t;
        s.firstTick = (std::floor(low / t) + 1.0) * t;
        s.lastTick = std::floor(high / t) * t;
        s.dotSpacing = 0.1 * t;
        if (s.span / s.dotSpacing > 50.0) s.dotSpacing *= 2.0;
        s.leftValue = std::fabs(s.firstTick - t - low) < 0.0001 ? low : s.firstTick;
        s.rightValue = std::fabs(t - high + s.lastTick) < 0.0001 ? high : s.lastTick;
    } else {
        s.span = 0.0;
        s.firstTick = low;
        s.lastTick = high;
        s.leftValue = low;
        s.rightValue = high;
    }
    const long long left = roundToEven(s.leftValue * 1000.0);
    const long long right = roundToEven(s.rightValue * 1000.0);
    s.leftValue = static_cast<double>(left) / 1000.0;
    s.rightValue = static_cast<double>(right) / 1000.0;

    // In GHz the thousandths of a MHz are millionths of a GHz.
    const int decimals = ghz ? 6 : 3;
    s.leftText = labelText(left, decimals);
    s.rightText = labelText(right, decimals);
    const std::size_t dl = decimalsOf(s.leftText);
    const std::size_t dr = decimalsOf(s.rightText);
    if (dl == 0 && dr > 0) s.leftText += "." + std::string(dr, '0');
    if (dr == 0 && dl > 0) s.rightText += "." + std::string(dl, '0');

    const double lowEdge = usable ? low : 0.0;
    s.leftColumn = std::max(labelColumn(s.leftValue, lowEdge, s.span, s.leftText.size()), -1);
    s.rightColumn = labelColumn(s.rightValue, lowEdge, s.span, s.rightText.size());
    const int rightLength = static_cast<int>(s.rightText.size());
    if (s.rightColumn + rightLength > 38) s.rightColumn = 39 - rightLength;
    s.unitColumn = 21;
    if (static_cast<int>(s.leftText.size()) + s.leftColumn > 15) s.unitColumn = 3;
    if (s.rightColumn < 24) s.unitColumn = 38;
    return s;
}

std::vector<double> frequencyTicks(const FrequencyScale& scale, double low, double high) {
    std::vector<double> ticks;
    if (!(scale.tickStep > 0.0)) return ticks;
    for (int i = 0; i < kMaxSteps; ++i) {
        const double x = scale.firstTick + i * scale.tickStep;
        if (!(x < high - 0.0001)) break;
        if (x > low + 0.0001) ticks.push_back(x);
    }
    return ticks;
}

GridSteps gridSteps(int top, int bottom) {
    GridSteps g;
    const int range = top - bottom;
    double m = 0.1;
    if (range >= 2) m = 0.5;
    if (range >= 4) m = 1.0;
    if (range >= 7) m = 2.0;
    if (range >= 11) m = 5.0;
    if (range >= 35) m = 10.0;
    if (range >= 70) m = 20.0;
    if (range >= 110) m = 50.0;
    g.majorStep = m;
    // A tenth below the top, so that the frame's own top edge is not a grid
    // line; the slack keeps (top - 0.1) / 0.1 from flooring one step short.
    g.highestMajor = std::floor((top - 0.1) / m + 1e-6) * m;
    g.minorStep = 0.2 * m;
    if (range / g.minorStep < 15.0) g.minorStep *= 0.5;
    // The dots of the vertical lines fall on the horizontal lines.
    g.firstDot = top - g.minorStep;
    if (roundToEven((top - g.highestMajor) / g.minorStep * 2.0) % 2 != 0) g.firstDot += 0.5 * g.minorStep;
    return g;
}

std::vector<double> majorLines(const GridSteps& steps, int bottom) {
    std::vector<double> lines;
    for (int i = 0; i < kMaxSteps; ++i) {
        const double y = steps.highestMajor - i * steps.majorStep;
        if (!(y > bottom + 0.0001)) break;
        lines.push_back(y);
    }
    return lines;
}

std::string shortestDecimal(double value) {
    if (!std::isfinite(value)) return "0";
    const long long micro = roundToEven(value * 1e6);
    std::string text = labelText(micro, 6);
    if (text.front() == ' ') text.erase(0, 1);
    return text;
}

} // namespace qv
