// The main screen's results panel.
//
// Layout on the 25 x 80 text grid over the graphics page: the pattern sketch
// areas span the work area's full height (world y -1 at the bottom of the
// work area, +1 at its top) and overlap side by side (Low, Mid, High); the
// figure columns start at text columns 9, 34 and 59, from row 5 (row 2 when
// the sketches are elevation half plots); the antenna picture sits in the
// lower part of the screen, its centre line 75 rows (scaled) above the bottom.
// Everything is drawn in the order sketches, antenna, figures, so the
// figures' text cells cover the sketch lines they cross.

#include "screens/results_panel.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "base/picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

constexpr double kDegree = 0.017453292519943295;

// Monochrome screens draw everything in the one foreground attribute.
int pen(const App& app, int colour) { return app.screen.colour ? colour : 15; }

int firstShown(const App& app) { return app.design.band.bandMode() ? kFrequencyLow : kFrequencyMid; }
int lastShown(const App& app) { return app.design.band.bandMode() ? kFrequencyHigh : kFrequencyMid; }

int topRow(const App& app) { return app.loop.elevationSketch ? 2 : 5; }

int figureColumn(int f) { return f == kFrequencyLow ? 9 : f == kFrequencyMid ? 34 : 59; }

void writeAt(App& app, int row, int col, const std::string& text)
{
    app.display().writeText(Cell{row, col}, text);
}

// The sketch area of a frequency index on the screen, with its world window.
void selectSketchArea(App& app, int f)
{
    Display& d = app.display();
    const AntennaView& v = app.loop.view;
    PixelRect r;
    r.top = 0;
    r.bottom = app.screen.workAreaBottom;
    double xl = -1.0, xr = 1.0;
    if (f == kFrequencyLow) {
        r.left = 0;
        r.right = v.area[2];
        xl = -0.5;
    } else if (f == kFrequencyHigh) {
        r.left = v.area[1];
        r.right = app.screen.maxX;
        xr = 0.5;
    } else {
        r.left = v.area[0];
        r.right = v.area[3];
    }
    d.resetClip();
    d.setClip(r);
    d.setWorld(World{xl, -1.0}, World{xr, 1.0});
}

// The largest of the 37 samples (elevation sketch) or the forward sample, in dB.
double sketchPeak(const App& app, int f)
{
    const ResponseSet& rs = app.analysis.responses;
    if (app.loop.elevationSketch) {
        double best = 0.0;
        for (int d = 0; d < kDirections; ++d)
            best = std::max(best, static_cast<double>(rs.sample(f, d)));
        return toDecibels(best);
    }
    return toDecibels(rs.sample(f, 0));
}

// The outline points of one sketch, d = 0..36.
std::array<World, kDirections> sketchPoints(const App& app, int f, double reference)
{
    std::array<World, kDirections> pts{};
    const PolarScale scale = app.env.linearPolar ? PolarScale::Linear : PolarScale::Logarithmic;
    for (int d = 0; d < kDirections; ++d) {
        const double q = reference - toDecibels(app.analysis.responses.sample(f, d));
        const double r = sketchRadius(q, scale);
        const double a = 5.0 * d * kDegree;
        if (app.loop.elevationSketch)
            pts[static_cast<std::size_t>(d)] = World{std::cos(a) * r * 0.75 - 0.25, std::sin(a) * r * 0.75 - 0.1};
        else
            pts[static_cast<std::size_t>(d)] = World{std::sin(a) * r, std::cos(a) * r};
    }
    return pts;
}

double sketchReference(const App& app, int f)
{
    if (!app.env.normalisedSketches)
        return sketchPeak(app, f);
    double p = -1e30;
    for (int g = firstShown(app); g <= lastShown(app); ++g)
        p = std::max(p, sketchPeak(app, g));
    return p;
}

World mirror(World p) { return World{-p.x, p.y}; }

void selectAntennaView(App& app)
{
    Display& d = app.display();
    const AntennaView& v = app.loop.view;
    d.resetClip();
    d.setClip(PixelRect{0, 0, app.screen.maxX, app.screen.workAreaBottom});
    d.setWorld(World{v.worldLeft, v.worldBottom}, World{v.worldRight, v.worldTop});
}

double pos(const App& app, int e) { return app.design.elements[static_cast<std::size_t>(e)].position; }
double half(const App& app, int e) { return app.design.elements[static_cast<std::size_t>(e)].halfLength; }

} // namespace

double sketchRadius(double q, PolarScale scale)
{
    if (scale == PolarScale::Linear)
        return std::max(0.0, 1.0 - q / 50.0);
    return std::pow(0.89, q / 2.0);
}

FigureLine frequencyLine(double mhz)
{
    if (mhz < 1000.0)
        return {1, formatPicture("###.### MHz", mhz)};
    return {0, formatPicture("####.### MHz", mhz)};
}

FigureLine gainLine(double g, const std::string& unit)
{
    if (g > -10.0)
        return {2, formatPicture("##.## &", g, unit)};
    return {1, formatPicture("###.## &", g, unit)};
}

FigureLine frontToBackLine(double fb)
{
    if (fb > -10.0)
        return {3, formatPicture("##.## dB", fb)};
    return {2, formatPicture("###.## db", fb)};
}

FigureLine impedanceLine(double r, double x)
{
    const std::string s = x < 0.0 ? "-" : "+";
    const double ax = std::fabs(x);
    if (r < 100.0) {
        const std::string xs = ax < 100.0 ? formatNumberField(ax, 4, 1) : formatNumberField(ax, 3, 0);
        return {2, formatNumberField(r, 4, 1) + s + "j" + xs};
    }
    const std::string xs = ax < 100.0 ? formatNumberField(ax, 2, 0) : formatNumberField(ax, 3, 0);
    return {3, formatNumberField(r, 3, 0) + s + "j" + xs};
}

void setUpAntennaView(App& app)
{
    AntennaView& v = app.loop.view;
    const double maxX = app.screen.maxX, maxY = app.screen.maxY;
    const double sx = maxX / 719.0, sy = maxY / 347.0;
    for (int i = 0; i < 4; ++i) {
        static constexpr int kBounds[4] = {91, 316, 404, 629};
        v.area[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(kBounds[i] * sx));
    }
    const int n = app.design.elementCount;
    double rowScale = n >= 1 ? half(app, 1) / (50.0 * sy) : 0.0;
    if (!(rowScale > 0.0))
        rowScale = 0.01; // no reflector length yet: any positive scale keeps the window valid
    double columnScale = rowScale * (4.0 / 3.0) * maxY / maxX;
    const double boom = n >= 1 ? static_cast<double>(pos(app, n)) - pos(app, 1) : 0.0;
    if (boom > 0.9 * maxX * columnScale) {
        const double k = boom / (0.9 * maxX * columnScale);
        rowScale *= k;
        columnScale *= k;
    }
    v.metresPerRow = rowScale;
    v.metresPerColumn = columnScale;
    v.boomCentre = n >= 1 ? (static_cast<double>(pos(app, 1)) + pos(app, n)) / 2.0 : 0.0;
    v.centreRow = static_cast<int>(std::lround(maxY - 75.0 * sy));
    // World window of the work area (pixel rows 0..workAreaBottom).
    v.worldLeft = v.boomCentre - (maxX / 2.0) * columnScale;
    v.worldRight = v.boomCentre + (maxX / 2.0) * columnScale;
    v.worldTop = v.centreRow * rowScale;
    v.worldBottom = -(app.screen.workAreaBottom - v.centreRow) * rowScale;
}

double elementViewFraction(const App& app, int e)
{
    const AntennaView& v = app.loop.view;
    const double w = v.worldRight - v.worldLeft;
    return w > 0.0 ? (pos(app, e) - v.worldLeft) / w : 0.5;
}

void drawElementLine(App& app, int e, int colour)
{
    if (e < 1 || e > app.design.elementCount)
        return;
    selectAntennaView(app);
    app.display().line(World{pos(app, e), -half(app, e)}, World{pos(app, e), half(app, e)}, colour);
    app.display().resetClip();
}

void drawSketches(App& app)
{
    Display& d = app.display();
    for (int f = firstShown(app); f <= lastShown(app); ++f) {
        const auto pts = sketchPoints(app, f, sketchReference(app, f));
        selectSketchArea(app, f);
        const int c = pen(app, 1);
        for (int k = 1; k < kDirections; ++k)
            d.line(pts[static_cast<std::size_t>(k - 1)], pts[static_cast<std::size_t>(k)], c);
        if (!app.loop.elevationSketch) {
            // The mirror half from the back (d = 36) round to the front closes the outline.
            for (int k = kDirections - 1; k > 0; --k)
                d.line(mirror(pts[static_cast<std::size_t>(k)]), mirror(pts[static_cast<std::size_t>(k - 1)]), c);
        }
    }
    d.resetClip();
}

void drawRearRegion(App& app)
{
    Display& d = app.display();
    const int f = kFrequencyMid;
    const auto pts = sketchPoints(app, f, sketchReference(app, f));
    const int nBack = rearRegionStart(app);
    selectSketchArea(app, f);
    auto segment = [&](World a, World b, int k) {
        d.line(a, b, 0);
        if (k < nBack)
            d.line(a, b, pen(app, 1));
        else if (app.screen.colour)
            d.line(a, b, 4);
        else
            d.line(a, b, pen(app, 1), DashSparse);
    };
    for (int k = 1; k < kDirections; ++k) {
        const World a = pts[static_cast<std::size_t>(k - 1)], b = pts[static_cast<std::size_t>(k)];
        segment(a, b, k);
        if (!app.loop.elevationSketch)
            segment(mirror(a), mirror(b), k);
    }
    d.resetClip();
}

void drawAntenna(App& app)
{
    Display& d = app.display();
    const int n = app.design.elementCount;
    if (n < 1)
        return;
    selectAntennaView(app);
    const int white = pen(app, 7);
    for (int e = 1; e <= n; ++e)
        d.line(World{pos(app, e), -half(app, e)}, World{pos(app, e), half(app, e)}, white);

    auto line = [&](double x1, double y1, double x2, double y2) { d.line(World{x1, y1}, World{x2, y2}, white); };
    const double h2 = n >= 2 ? half(app, 2) : half(app, 1);
    const double p1 = pos(app, 1), pn = pos(app, n);
    const double p2 = n >= 2 ? pos(app, 2) : p1;
    const MatchType type = app.match.type;
    const double rod = app.match.rodLength[static_cast<std::size_t>(type)];
    bool phasingLabel = false;
    int labelPixel = 0;
    if (app.design.dualDriven && n >= 3) {
        const double p3 = pos(app, 3);
        const double w = 0.09 * h2;
        line(p1, 0, p2, 0);
        line(p3, 0, pn, 0);
        line(p3, w, p2, -w);
        line(p3, -w, p2, w);
        if (app.dualOptions.optimisePhasingZ != 0) {
            phasingLabel = true;
            const AntennaView& v = app.loop.view;
            labelPixel = static_cast<int>(std::lround((p2 - v.worldLeft) / v.metresPerColumn));
        }
    } else if (type == MatchType::Hairpin) {
        const double w = 0.0075 * app.loop.view.worldTop;
        line(p2, w, p2 - rod, w);
        line(p2, -w, p2 - rod, -w);
        line(p2 - rod, w, p2 - rod, -w);
        line(p1, 0, p2 - rod, 0);
        line(p2, 0, pn, 0);
    } else if (type == MatchType::Gamma) {
        const double xr = p2 + 0.05 * h2;
        line(xr, 0, xr, rod);
        line(p2, rod, xr, rod);
        line(p1, 0, pn, 0);
    } else if (type == MatchType::T) {
        const double xr = p2 + 0.05 * h2;
        line(xr, -rod, xr, rod);
        line(p2, rod, xr, rod);
        line(p2, -rod, xr, -rod);
        line(p1, 0, pn, 0);
    } else {
        line(p1, 0, pn, 0);
    }

    if (app.options.currentProfile == 1) {
        const CurrentSolution& cs = app.analysis.currents;
        double m = 0.0;
        std::array<double, kMaxElements + 1> mag{};
        for (int e = 1; e <= n; ++e) {
            const auto i = static_cast<std::size_t>(e);
            mag[i] = std::hypot(static_cast<double>(cs.re[i]), static_cast<double>(cs.im[i]));
            m = std::max(m, mag[i]);
        }
        if (m > 0.0 && std::isfinite(m)) {
            const AntennaView& v = app.loop.view;
            const double s = (v.worldTop - v.worldBottom) * static_cast<double>(app.loop.currentScale) / m;
            const int c = pen(app, 3);
            const std::uint16_t dash = app.screen.colour ? DashSolid : DashDotted;
            for (int e = 2; e <= n; ++e)
                d.line(World{pos(app, e - 1), mag[static_cast<std::size_t>(e - 1)] * s},
                       World{pos(app, e), mag[static_cast<std::size_t>(e)] * s}, c, dash);
        }
    }
    d.resetClip();
    if (phasingLabel) {
        const int col = (labelPixel * 80 + 880) / app.screen.maxX;
        d.setColour(pen(app, 11));
        writeAt(app, 21, std::clamp(col, 1, 77), formatPicture("###\xEA", app.design.phasingLineZ));
    }
}

void drawResults(App& app)
{
    Display& d = app.display();
    const int r0 = topRow(app);
    const bool dBi = app.env.dBi;
    const double offset = dBi ? 0.0 : kDbdOffset;
    const std::string unit = dBi ? "dBi" : "dBd";
    const GroundMode ground = app.design.ground.mode;
    const bool adjusting = app.analysis.search == SearchActivity::MatchAdjusting;
    d.resetClip();
    d.setColour(pen(app, 2));
    for (int f = firstShown(app); f <= lastShown(app); ++f) {
        const Response& r = app.analysis.responses.response[static_cast<std::size_t>(f)];
        const int c = figureColumn(f);
        auto put = [&](int row, const FigureLine& l) { writeAt(app, row, c + l.offset, l.text); };
        put(r0, frequencyLine(static_cast<double>(app.design.band.ofIndex(f))));
        put(r0 + 1, gainLine(static_cast<double>(r.gain) - offset, unit));
        put(r0 + 2, frontToBackLine(shownFrontToBack(app, f)));
        put(r0 + 3, impedanceLine(r.resistance, r.reactance));
        if (!adjusting && ground == GroundMode::Height) {
            const double el = static_cast<double>(app.analysis.elevationAngle);
            writeAt(app, r0 + 6, c + 5, formatPicture(el < 10.0 ? "#.#\xF8" : "##.#\xF8", el));
        } else if (!adjusting && ground == GroundMode::FreeSpace && app.env.fom != ReferenceCurve::Off) {
            writeAt(app, r0 + 6, c + 3, formatPicture("##.# dB", referenceCurveDifference(app, f)));
        }
    }
    // The SWR row, Mid first.
    const int order[3] = {kFrequencyMid, kFrequencyLow, kFrequencyHigh};
    for (int f : order) {
        if (f < firstShown(app) || f > lastShown(app))
            continue;
        const float swr = app.analysis.responses.response[static_cast<std::size_t>(f)].swr;
        writeAt(app, r0 + 4, figureColumn(f) + 4, formatPicture("##.##", swr));
    }
}

} // namespace qv
