// The main screen's painters: the antenna picture (elements, boom, match
// network, current profile) and the pattern sketch of each shown frequency.
//
// The pattern sketch areas span the work area's full height (world y -1 at
// the bottom of the work area, +1 at its top) and overlap side by side (Low,
// Mid, High); the antenna picture sits in the lower part of the screen, its
// centre line 75 rows (scaled) above the bottom.

#include "graphics/main_panel.h"

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "base/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace qv {

namespace {

constexpr double kDegree = 0.017453292519943295;

// Monochrome screens draw everything in the one foreground attribute.
int pen(const MainPanel& p, int colour) {
    return p.screen.colour ? colour : 15;
}

int firstShown(const MainPanel& p) {
    return p.model.design.band.firstShown();
}
int lastShown(const MainPanel& p) {
    return p.model.design.band.lastShown();
}

// Prints in the colour last set on the display, so setColour has to come first.
void writeAt(const MainPanel& p, int row, int col, const std::string& text) {
    p.display.writeText(Cell{row, col}, text);
}

// The sketch area of a frequency index on the screen, with its world window.
void selectSketchArea(const MainPanel& p, int f) {
    Display& d = p.display;
    const AntennaView& v = p.view;
    PixelRect r;
    r.top = 0;
    r.bottom = p.screen.workAreaBottom;
    // All three areas keep one horizontal scale. On a 720-column screen Mid has 538 columns for 2
    // units, while Low and High have about 404 for 1.5, so each comes to 269 columns per unit. Low
    // and High give up half a unit at the screen edge, which puts the centres near columns 135,
    // 360 and 585.
    double xl = -1.0, xr = 1.0;
    if (f == kFrequencyLow) {
        r.left = 0;
        r.right = v.area[2];
        xl = -0.5;
    } else if (f == kFrequencyHigh) {
        r.left = v.area[1];
        r.right = p.screen.maxX;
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
double sketchPeak(const MainPanel& p, int f) {
    // The maximum is taken on the raw samples and converted once. In the full form the forward
    // sample is the reference even when another direction is stronger. That direction then gets a
    // negative q and a radius above 1: 2 dB over the front gives 0.89^-1 = 1.12 on the logarithmic
    // scale.
    const ResponseSet& rs = p.model.analysis.responses;
    if (p.sketches == SketchForm::ElevationHalf) {
        double best = 0.0;
        for (int d = 0; d < kDirections; ++d)
            best = std::max(best, static_cast<double>(rs.sample(f, d)));
        return toDecibels(best);
    }
    return toDecibels(rs.sample(f, 0));
}

// The outline points of one sketch, d = 0..36.
std::array<World, kDirections> sketchPoints(const MainPanel& p, int f, double reference) {
    std::array<World, kDirections> pts{};
    const PolarScale scale = p.model.env.linearPolar ? PolarScale::Linear : PolarScale::Logarithmic;
    for (int d = 0; d < kDirections; ++d) {
        const double q = reference - toDecibels(p.model.analysis.responses.sample(f, d));
        const double r = sketchRadius(q, scale);
        // The samples stand 5 degrees apart, so d = 36 is 180 degrees. The full form puts d = 0 at
        // the top and fills the right half. The half plot puts it at the right and, shrunk by 0.75
        // and shifted, covers x -1..0.5 and y -0.1..0.65 for radii up to 1.
        const double a = 5.0 * d * kDegree;
        if (p.sketches == SketchForm::ElevationHalf)
            pts[static_cast<std::size_t>(d)] =
                World{std::cos(a) * r * 0.75 - 0.25, std::sin(a) * r * 0.75 - 0.1};
        else
            pts[static_cast<std::size_t>(d)] = World{std::sin(a) * r, std::cos(a) * r};
    }
    return pts;
}

// Without normalising, each sketch is measured from its own peak. With it, all share the strongest
// peak of the shown frequencies, so with peaks of 10 and 8 dB the weaker sketch has q = 2 at its
// peak and radius 0.89 on the logarithmic scale.
double sketchReference(const MainPanel& p, int f) {
    if (!p.model.env.normalisedSketches) return sketchPeak(p, f);
    double peak = -1e30;
    for (int g = firstShown(p); g <= lastShown(p); ++g)
        peak = std::max(peak, sketchPeak(p, g));
    return peak;
}

World mirror(World w) {
    return World{-w.x, w.y};
}

// World units are metres here: x along the boom, y along the elements with 0 on the centre line.
// The clip stays set, so callers end with resetClip.
void selectAntennaView(const MainPanel& p) {
    Display& d = p.display;
    const AntennaView& v = p.view;
    d.resetClip();
    d.setClip(PixelRect{0, 0, p.screen.maxX, p.screen.workAreaBottom});
    d.setWorld(World{v.worldLeft, v.worldBottom}, World{v.worldRight, v.worldTop});
}

// Element numbers start at 1 and index the array unshifted; nothing here checks the range.
double pos(const MainPanel& p, int e) {
    return p.model.design.elements[static_cast<std::size_t>(e)].position;
}
double half(const MainPanel& p, int e) {
    return p.model.design.elements[static_cast<std::size_t>(e)].halfLength;
}

} // namespace

// Linear reaches the centre at 50 dB down and is held there; logarithmic shrinks by 0.89 every 2
// dB and stays above zero. At q = 10 the radii are 0.8 and 0.89^5 = 0.56.
double sketchRadius(double q, PolarScale scale) {
    if (scale == PolarScale::Linear) return std::max(0.0, 1.0 - q / 50.0);
    return std::pow(0.89, q / 2.0);
}

AntennaView antennaViewFor(const ScreenGeometry& screen, const Design& design) {
    AntennaView v;
    const double maxX = screen.maxX, maxY = screen.maxY;
    const double sx = maxX / 719.0, sy = maxY / 347.0;
    for (int i = 0; i < 4; ++i) {
        static constexpr int kBounds[4] = {91, 316, 404, 629};
        v.area[static_cast<std::size_t>(i)] = static_cast<int>(std::lround(kBounds[i] * sx));
    }
    const int n = design.elementCount;
    // Element 1 sets the scale: its half length takes 50 scaled rows, so it is drawn 50 rows up
    // and 50 rows down from the centre line. The negated test below also catches a scale that is
    // not a number.
    double rowScale = n >= 1 ? double(design.elements[1].halfLength) / (50.0 * sy) : 0.0;
    if (!(rowScale > 0.0))
        rowScale = 0.01; // no reflector length yet: any positive scale keeps the window valid
    // A metre gets the same length both ways on a 4:3 monitor, because the maxX columns cover 4/3
    // of the metres that the maxY rows cover.
    double columnScale = rowScale * (4.0 / 3.0) * maxY / maxX;
    const double boom =
        n >= 1 ? static_cast<double>(double(design.elements[static_cast<std::size_t>(n)].position)) -
                     double(design.elements[1].position)
               : 0.0;
    // A boom wider than 90% of the screen enlarges both scales by the same factor, which keeps the
    // proportions. With a 10 m wide view and a 12 m boom, k = 12 / 9 = 1.33; the view becomes 13.3
    // m wide and the boom fills 90% of it.
    if (boom > 0.9 * maxX * columnScale) {
        const double k = boom / (0.9 * maxX * columnScale);
        rowScale *= k;
        columnScale *= k;
    }
    v.metresPerRow = rowScale;
    v.metresPerColumn = columnScale;
    v.boomCentre = n >= 1 ? (static_cast<double>(double(design.elements[1].position)) +
                             double(design.elements[static_cast<std::size_t>(n)].position)) /
                                2.0
                          : 0.0;
    v.centreRow = static_cast<int>(std::lround(maxY - 75.0 * sy));
    // World window of the work area (pixel rows 0..workAreaBottom).
    v.worldLeft = v.boomCentre - (maxX / 2.0) * columnScale;
    v.worldRight = v.boomCentre + (maxX / 2.0) * columnScale;
    // World y = 0 falls on centreRow, so the rows above it give the positive limit and the work
    // area's rows below it the negative one.
    v.worldTop = v.centreRow * rowScale;
    v.worldBottom = -(screen.workAreaBottom - v.centreRow) * rowScale;
    return v;
}

// The fraction is not clamped, so a position outside the window gives a value below 0 or above 1.
// A window without width yields the middle.
double elementViewFraction(const AntennaView& v, const Design& design, int e) {
    const double w = v.worldRight - v.worldLeft;
    const double position = design.elements[static_cast<std::size_t>(e)].position;
    return w > 0.0 ? (position - v.worldLeft) / w : 0.5;
}

// The line covers the one drawAntenna draws for the same element. The colour is used as given,
// without pen(), and an element number outside the design is ignored.
void drawElementLine(const MainPanel& p, int e, int colour) {
    if (e < 1 || e > p.model.design.elementCount) return;
    selectAntennaView(p);
    p.display.line(World{pos(p, e), -half(p, e)}, World{pos(p, e), half(p, e)}, colour);
    p.display.resetClip();
}

void drawSketches(const MainPanel& p) {
    Display& d = p.display;
    for (int f = firstShown(p); f <= lastShown(p); ++f) {
        const auto pts = sketchPoints(p, f, sketchReference(p, f));
        selectSketchArea(p, f);
        const int c = pen(p, 1);
        for (int k = 1; k < kDirections; ++k)
            d.line(pts[static_cast<std::size_t>(k - 1)], pts[static_cast<std::size_t>(k)], c);
        if (p.sketches != SketchForm::ElevationHalf) {
            // The mirror half from the back (d = 36) round to the front closes the outline.
            for (int k = kDirections - 1; k > 0; --k)
                d.line(mirror(pts[static_cast<std::size_t>(k)]), mirror(pts[static_cast<std::size_t>(k - 1)]),
                       c);
        }
    }
    d.resetClip();
}

void drawRearRegion(const MainPanel& p) {
    Display& d = p.display;
    const int f = kFrequencyMid;
    const auto pts = sketchPoints(p, f, sketchReference(p, f));
    const int nBack = rearRegionStart(p.model);
    selectSketchArea(p, f);
    auto segment = [&](World a, World b, int k) {
        // Erasing first matters for the dashed form: the solid outline already on the screen would
        // otherwise show through the gaps. It works because points and reference are computed as
        // in drawSketches, so the segments coincide.
        d.line(a, b, 0);
        // Segment k runs from direction k - 1 to k, so the marking starts one step before nBack.
        // With nBack = 19 the first marked segment spans 90 to 95 degrees.
        if (k < nBack)
            d.line(a, b, pen(p, 1));
        else if (p.screen.colour)
            d.line(a, b, 4);
        else
            d.line(a, b, pen(p, 1), DashSparse);
    };
    for (int k = 1; k < kDirections; ++k) {
        const World a = pts[static_cast<std::size_t>(k - 1)], b = pts[static_cast<std::size_t>(k)];
        segment(a, b, k);
        if (p.sketches != SketchForm::ElevationHalf) segment(mirror(a), mirror(b), k);
    }
    d.resetClip();
}

void drawAntenna(const MainPanel& p) {
    Display& d = p.display;
    const int n = p.model.design.elementCount;
    if (n < 1) return;
    selectAntennaView(p);
    const int white = pen(p, 7);
    for (int e = 1; e <= n; ++e)
        d.line(World{pos(p, e), -half(p, e)}, World{pos(p, e), half(p, e)}, white);

    auto line = [&](double x1, double y1, double x2, double y2) {
        d.line(World{x1, y1}, World{x2, y2}, white);
    };
    const double h2 = n >= 2 ? half(p, 2) : half(p, 1);
    const double p1 = pos(p, 1), pn = pos(p, n);
    const double p2 = n >= 2 ? pos(p, 2) : p1;
    const MatchType type = p.model.match.type;
    const double rod = p.model.match.rodLength[static_cast<std::size_t>(type)];
    bool phasingLabel = false;
    int labelPixel = 0;
    // The boom is left open between elements 2 and 3, where the two crossing lines stand for the
    // phasing line. A dual-driven design with fewer than three elements falls through to the match
    // types.
    if (p.model.design.dualDriven && n >= 3) {
        const double p3 = pos(p, 3);
        const double w = 0.09 * h2;
        line(p1, 0, p2, 0);
        line(p3, 0, pn, 0);
        line(p3, w, p2, -w);
        line(p3, -w, p2, w);
        if (p.model.dualOptions.optimisePhasingZ != 0) {
            phasingLabel = true;
            const AntennaView& v = p.view;
            labelPixel = static_cast<int>(std::lround((p2 - v.worldLeft) / v.metresPerColumn));
        }
    } else if (type == MatchType::Hairpin) {
        // The hairpin lies along the boom, about two rows either side of it on a 348-row screen
        // (0.0075 * 272). The boom stops at p2 - rod and resumes at p2, so the hairpin takes the
        // place of that stretch.
        const double w = 0.0075 * p.view.worldTop;
        line(p2, w, p2 - rod, w);
        line(p2, -w, p2 - rod, -w);
        line(p2 - rod, w, p2 - rod, -w);
        line(p1, 0, p2 - rod, 0);
        line(p2, 0, pn, 0);
    } else if (type == MatchType::Gamma) {
        // The rod runs parallel to element 2 at 5% of its half length, starting from the boom,
        // with a strap at its far end. The T form does the same in both directions.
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

    if (p.model.options.currentProfile == CurrentProfile::On) {
        const CurrentSolution& cs = p.model.analysis.currents;
        double m = 0.0;
        std::array<double, kMaxElements + 1> mag{};
        for (int e = 1; e <= n; ++e) {
            const auto i = static_cast<std::size_t>(e);
            mag[i] = std::hypot(static_cast<double>(cs.re[i]), static_cast<double>(cs.im[i]));
            m = std::max(m, mag[i]);
        }
        // A peak of zero or infinity gives no usable scale, so the profile is left out. Otherwise
        // s maps the largest magnitude to currentScale of the picture's height above the centre
        // line.
        if (m > 0.0 && std::isfinite(m)) {
            const AntennaView& v = p.view;
            const double s = (v.worldTop - v.worldBottom) * static_cast<double>(p.currentScale) / m;
            const int c = pen(p, 3);
            const std::uint16_t dash = p.screen.colour ? DashSolid : DashDotted;
            for (int e = 2; e <= n; ++e)
                d.line(World{pos(p, e - 1), mag[static_cast<std::size_t>(e - 1)] * s},
                       World{pos(p, e), mag[static_cast<std::size_t>(e)] * s}, c, dash);
        }
    }
    d.resetClip();
    if (phasingLabel) {
        // Adding 880 = 11 * 80 moves the label 11 pixels right of element 2 before the change to
        // 80 text columns: pixel 200 with maxX 639 gives 16880 / 639 = column 26. The limit of 77
        // leaves room for the four characters.
        const int col = (labelPixel * 80 + 880) / p.screen.maxX;
        d.setColour(pen(p, 11));
        writeAt(p, 21, std::clamp(col, 1, 77), formatPicture("###\xEA", p.model.design.phasingLineZ));
    }
}

} // namespace qv
