// Pattern charts: chart areas, grids, traces, labels and texts.
//
// Geometry.  Each chart draws inside a fixed pixel area of its screen mode,
// and all drawing is in world coordinates over that area.  The polar areas
// are wider than tall in pixels (478 x 348 on the 640 x 350 screen) because
// those screens have pixels narrower than tall; the world window of -1..1 on
// both axes therefore shows a round chart on the 4:3 monitor.  The 360 degree
// polar chart has 0 degrees up and angles clockwise, (r sin a, r cos a); the
// 180 degree chart (elevation over ground) has the horizon in front at the
// right, (r cos a, r sin a), and its world window shifted down by 0.655 to
// leave room for the texts under the half circle.
//
// Traces.  A trace is a polyline from one stored direction to the next, each
// segment set pixel by pixel along its longer pixel distance so that no gap
// opens between consecutive points; a thick trace sets a second pixel one
// further along the shorter direction.  The rectangular trace is cut where it
// crosses the bottom edge (yCutoff) and resumes at the next crossing.
//
// Texts sit at fixed text cells around the chart; the overlay prints each
// antenna's file name instead of the title and both antennas' texts side by
// side where they differ, each in its antenna's trace colour.

#include "graphics/pattern_chart.h"

#include "base/picture.h"
#include "base/tokens.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

// Colour attributes of the plot palette; the monochrome modes draw every
// part in one bright ink.
constexpr int kGridColour = 1;
constexpr int kTraceColourA = 2;
constexpr int kTraceColourB = 3;
constexpr int kLabelColour = 4;
constexpr int kTextColour = 5;
constexpr int kMonoInk = 15;

int ink(const ScreenGeometry& geometry, int attribute) {
    return geometry.colour ? attribute : kMonoInk;
}

const std::string kDegree(1, kDegreeSign);

// Halves go upward for negative values too: -2.5 becomes -2, where std::lround would give -3.
int roundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// Sine and cosine per whole degree, exact at the quadrant boundaries.
struct DegreeTables {
    std::array<double, 361> sine{};
    std::array<double, 361> cosine{};
    DegreeTables() {
        constexpr double pi = 3.14159265358979323846;
        // One quarter of sines serves all four quadrants, read upward or downward with the right
        // sign. For a = 120, q is 30, so the sine is quarter[60] = 0.866 and the cosine
        // -quarter[30] = -0.5. Points on the axes therefore get an exact 0 or 1 instead of a
        // rounding remainder.
        std::array<double, 91> quarter{};
        for (int a = 0; a <= 90; ++a)
            quarter[static_cast<std::size_t>(a)] = std::sin(a * pi / 180.0);
        quarter[90] = 1.0;
        for (int a = 0; a <= 360; ++a) {
            const int q = a % 90;
            const auto up = static_cast<std::size_t>(q);
            const auto down = static_cast<std::size_t>(90 - q);
            const auto i = static_cast<std::size_t>(a);
            switch (a / 90) {
            case 0:
                sine[i] = quarter[up], cosine[i] = quarter[down];
                break;
            case 1:
                sine[i] = quarter[down], cosine[i] = -quarter[up];
                break;
            case 2:
                sine[i] = -quarter[up], cosine[i] = -quarter[down];
                break;
            case 3:
                sine[i] = -quarter[down], cosine[i] = quarter[up];
                break;
            default:
                sine[i] = 0.0, cosine[i] = 1.0;
                break; // 360
            }
        }
    }
};

// The tables are built once, on the first call.
const DegreeTables& tables() {
    static const DegreeTables t;
    return t;
}

// The second modulo brings negative angles into range, as C++ keeps the sign of the dividend: -90
// becomes 270. 360 maps to 0.
std::size_t degreeIndex(int a) {
    return static_cast<std::size_t>(((a % 360) + 360) % 360);
}
double sinDeg(int a) {
    return tables().sine[degreeIndex(a)];
}
double cosDeg(int a) {
    return tables().cosine[degreeIndex(a)];
}

RadiusScale scaleOf(const ChartSettings& s) {
    return s.logScale ? RadiusScale::Log : RadiusScale::Linear;
}

// The chart settings within the ranges the prompts allow, so that a stray
// value can neither divide by zero nor run a grid loop away.
ChartSettings sane(const ChartSettings& s) {
    // Works on a copy, so the caller's settings stay as they were. Applying it twice changes
    // nothing, which lets each drawing function call it for itself.
    ChartSettings t = s;
    t.xCutoff = static_cast<std::int16_t>(std::clamp<int>(t.xCutoff, 10, 180));
    t.xDivisions = static_cast<std::int16_t>(std::clamp<int>(t.xDivisions, 1, 100));
    // This has to precede the clamp, which would pass a NaN through. An infinite cutoff also
    // becomes -50 rather than the nearest limit.
    if (!std::isfinite(t.yCutoff)) t.yCutoff = -50.0f;
    t.yCutoff = std::clamp(t.yCutoff, -100.0f, -1.0f);
    return t;
}

// ---- the trace pen ----

// drawTraceTo: single pixels along the longer pixel distance, the current
// point moving to the target.  Only the part of a segment near the chart
// area is stepped, so a wild value costs no more than a visible one.
class TracePen {
  public:
    TracePen(Display& display, const ChartFrame& frame, int attribute, bool thick)
        : m_display(display), m_frame(frame), m_attribute(attribute), m_thick(thick) {}

    // Moves without setting a pixel; the rectangular trace uses it to resume at a crossing of the
    // bottom edge.
    void moveTo(World p) { m_at = p; }
    // The first point of a trace is set as well as taken as the current point.
    void startAt(World p) {
        m_at = p;
        if (p.x >= m_frame.lowerLeft.x && p.x <= m_frame.upperRight.x && p.y >= m_frame.lowerLeft.y &&
            p.y <= m_frame.upperRight.y)
            plot(p, true);
    }

    // The current point moves to the target even when the segment is dropped or lies outside the
    // area, so the next segment starts at the right place. The start pixel is not set again,
    // because the previous segment or startAt has already set it.
    void drawTo(World p) {
        const World from = m_at;
        m_at = p;
        const double dx = (p.x - from.x) / m_frame.pixelX;
        const double dy = (p.y - from.y) / m_frame.pixelY;
        // Both distances are in pixels, and the longer one sets the number of steps: 10 across and
        // 4 up takes 10 steps, each at most one pixel in either direction.
        const double length = std::max(std::fabs(dx), std::fabs(dy));
        if (!(length > 0.0) || !std::isfinite(length)) return;
        double t0 = 0.0, t1 = 1.0;
        if (!clipToArea(from, p, t0, t1)) return;
        const World a{from.x + t0 * (p.x - from.x), from.y + t0 * (p.y - from.y)};
        const World b{from.x + t1 * (p.x - from.x), from.y + t1 * (p.y - from.y)};
        // Only the clipped part is counted. A segment 100000 pixels long with t from 0.200 to
        // 0.201 inside takes about 100 steps.
        const double steps = std::ceil(length * (t1 - t0));
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        // A segment entering the area from outside has its entry pixel set too.
        if (t0 > 0.0) plot(a, xMajor);
        for (double j = 1.0; j <= steps; j += 1.0) {
            const double t = j / steps;
            plot(World{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, xMajor);
        }
    }

  private:
    void plot(World q, bool xMajor) {
        m_display.point(q, m_attribute);
        // The second pixel goes across the direction of travel: above a mostly horizontal segment,
        // to the right of a mostly vertical one. Placed along the travel it would fall on the
        // trace's own pixels and add no width.
        if (!m_thick) return;
        if (xMajor)
            m_display.point(World{q.x, q.y + m_frame.pixelY}, m_attribute);
        else
            m_display.point(World{q.x + m_frame.pixelX, q.y}, m_attribute);
    }

    // Liang-Barsky against the world window widened by two pixels.
    bool clipToArea(World a, World b, double& t0, double& t1) const {
        const double xmin = m_frame.lowerLeft.x - 2 * m_frame.pixelX;
        const double xmax = m_frame.upperRight.x + 2 * m_frame.pixelX;
        const double ymin = m_frame.lowerLeft.y - 2 * m_frame.pixelY;
        const double ymax = m_frame.upperRight.y + 2 * m_frame.pixelY;
        const double dx = b.x - a.x, dy = b.y - a.y;
        // Each pair p, q describes one edge. A negative p means the segment enters across that
        // edge and may raise t0; a positive p means it leaves and may lower t1. Margin aside,
        // going from x = -3 to 1 against a left edge at -1 gives t = -2 / -4 = 0.5. With p = 0 the
        // segment runs parallel to the edge and is dropped if it lies outside.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - xmin, xmax - a.x, a.y - ymin, ymax - a.y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        // If the last entry comes after the first exit, the segment misses the area.
        return t0 <= t1;
    }

    Display& m_display;
    // Held by reference, so the frame has to outlive the pen.
    const ChartFrame& m_frame;
    int m_attribute;
    bool m_thick;
    World m_at{};
};

// ---- grids ----

void drawPolarGrid(Display& d, const ChartFrame& f, RadiusScale scale, int colour) {
    const int span = f.span;
    for (int level = 0; level >= -40; level -= 10) {
        const double r = levelRadius(level, scale);
        if (!(r > 0.0)) continue;
        // Smaller circles get wider angle steps, which keeps the dot distance along the line
        // roughly even. The outer circle has a dot every degree; the linear -40 dB circle with r =
        // 0.2 has one every 5 degrees (5 + 0.3 rounded).
        const int k = std::max(1, roundHalfUp(1.0 / r + 0.3));
        for (int a = 0; a <= span; a += k)
            d.point(World{r * cosDeg(a), r * sinDeg(a)}, colour);
    }
    // The spokes stop at an inner circle, at radius 0.174 on the log scale and 0.2 on the linear
    // one, so they do not crowd together at the centre.
    const int innerLevel = scale == RadiusScale::Log ? -30 : -40;
    const double r0 = levelRadius(innerLevel, scale);
    const double pitch = (1.0 - r0) / 45.0;
    // Spoke angles count clockwise from straight up. The half chart therefore runs from -90, the
    // left horizon, to 90, the right one. The full chart stops at 350 because 360 would repeat the
    // first spoke.
    const int first = span == 360 ? 0 : -90;
    const int last = span == 360 ? 350 : 90;
    for (int a = first, n = 0; a <= last; a += 10, ++n) {
        const double s = sinDeg(a), c = cosDeg(a);
        // Every third spoke, 30 degrees apart, is densely dotted. Since j runs to 46 and the pitch
        // is 1/45 of the length, it ends one dot outside the outer circle. The spokes between
        // carry a dot every 2 dB and leave out the multiples of 10, where the circles pass.
        if (n % 3 == 0) {
            for (int j = 0; j <= 46; ++j)
                d.point(World{(r0 + j * pitch) * s, (r0 + j * pitch) * c}, colour);
            continue;
        }
        for (int level = innerLevel + 2; level <= -2; level += 2) {
            if (level % 10 == 0) continue;
            const double r = levelRadius(level, scale);
            d.point(World{r * s, r * c}, colour);
        }
    }
    if (span == 180) {
        // The horizontal spokes leave a gap of 2 * r0 in the half chart's base line, and this
        // fills it at the same pitch. With r0 = 0.2 it takes 46 / 0.8 * 0.4 = 23 dots.
        const int n = roundHalfUp(46.0 / (1.0 - r0) * r0 * 2.0);
        for (int j = 1; j <= n; ++j)
            d.point(World{-r0 + j * pitch, 0.0}, colour);
    }
}

// The dB between the dots of the vertical grid lines.
double verticalDotSpacing(double yCutoff) {
    // The steps are negative because the levels count down from 0 dB. A limit belongs to the finer
    // step: -30 gives -0.5 and 61 dots, while -50 gives -1 and 51 dots.
    if (yCutoff < -70) return -2.0;
    if (yCutoff < -30) return -1.0;
    if (yCutoff < -15) return -0.5;
    if (yCutoff < -5) return -0.25;
    if (yCutoff < -1) return -0.1;
    return -0.02;
}

void drawRectangularGrid(Display& d, const ChartFrame& f, const ChartSettings& s, int colour) {
    const double yStep = s.yCutoff / 10.0;
    // Each division holds five dot distances. A range of -90..90 with 18 divisions gives 180 / 90
    // = 2 degrees between dots and 10 degrees between vertical lines.
    const double xMinor = (s.xCutoff - f.xmin) / (5.0 * s.xDivisions);
    const double xMajor = 5.0 * xMinor;
    for (int m = 0;; ++m) {
        const double x = f.xmin + m * xMinor;
        // The small allowance keeps the column at the right edge when rounding puts x a hair above
        // xCutoff. The 0.01 in the vertical loop does the same for the bottom dot.
        if (x > s.xCutoff + 1e-9) break;
        for (int q = 0; q <= 10; ++q)
            d.point(World{x, q * yStep}, colour);
    }
    const double spacing = verticalDotSpacing(s.yCutoff);
    for (int q = 0;; ++q) {
        const double y = q * spacing;
        if (y < s.yCutoff - 0.01) break;
        for (int m = 0; m <= s.xDivisions; ++m)
            d.point(World{f.xmin + m * xMajor, y}, colour);
    }
}

// ---- labels ----

void put(Display& d, int row, int col, const std::string& text, int attribute) {
    d.setColour(attribute);
    // Right-aligned callers compute the column from the text length, and a text too long for the
    // row would give zero or less; it then starts at column 1.
    d.writeText(Cell{row, std::max(col, 1)}, text);
}

int lengthOf(const std::string& s) {
    return static_cast<int>(s.size());
}

// The sign is not counted: -90 has two digits and 0 has one.
int digitCount(int w) {
    return lengthOf(std::to_string(std::abs(w)));
}

struct FixedLabel {
    int row;
    int col;
    const char* text;
};

constexpr FixedLabel kPolarAngles360[] = {
    {1, 57, "30"},   {6, 69, "60"},   {13, 74, "90"}, {20, 69, "120"}, {25, 57, "150"},
    {25, 24, "210"}, {20, 11, "240"}, {13, 6, "270"}, {6, 11, "300"},  {1, 24, "330"},
};
constexpr FixedLabel kPolarAngles180[] = {
    {17, 73, "0"},  {11, 69, "30"},  {6, 58, "60"},  {4, 41, "90"},
    {6, 23, "120"}, {11, 11, "150"}, {17, 7, "180"},
};
constexpr FixedLabel kPolarLevelsLog[] = {
    {3, 41, "dB"}, {6, 40, "-10"}, {9, 40, "-20"}, {11, 40, "-30"}, {12, 40, "-40"}};
constexpr FixedLabel kPolarLevelsLinear[] = {{3, 40, "-10"}, {8, 40, "-30"}, {13, 40, "-50"}, {11, 41, "dB"}};

void drawAngleLabels(Display& d, const ChartFrame& f, const ChartSettings& s, int colour) {
    if (f.kind == ChartKind::Rectangular) {
        const double xMajor = (s.xCutoff - f.xmin) / s.xDivisions;
        // Every second vertical line gets a label. For -90..90 with 18 divisions these are -90,
        // -70 and so on up to 90.
        for (int j = 0; j <= s.xDivisions / 2; ++j) {
            const int w = roundHalfUp(f.xmin + 2 * j * xMajor);
            // The 71 columns span the chart's width, and half the digit count shifts the field so
            // that the number sits centred under its line. In the -90..90 example, -90 lands at
            // column 5 and 90 at column 76.
            const int col = roundHalfUp(71.0 * j / s.xDivisions * 2.0 + 3.5 + digitCount(w) / 2.0);
            put(d, 23, col, formatNumberField(w, 4, 0) + kDegree, colour);
        }
        return;
    }
    if (f.span == 360)
        for (const FixedLabel& l : kPolarAngles360)
            put(d, l.row, l.col, l.text + kDegree, colour);
    else
        for (const FixedLabel& l : kPolarAngles180)
            put(d, l.row, l.col, l.text + kDegree, colour);
}

void drawLevelLabels(Display& d, const ChartFrame& f, const ChartSettings& s, int colour) {
    if (f.kind == ChartKind::Rectangular) {
        put(d, 2, 4, "dB", colour);
        // The labels are tenths of the cutoff. A cutoff of -50 gives whole steps of 5 dB and needs
        // no decimals, -45 gives 4.5 and does, and -100 needs a third digit. The minus sign comes
        // from the picture, so the values are passed as positive numbers.
        const char* picture = "-##.#";
        if (s.yCutoff == -100.0f)
            picture = " -###";
        else if (static_cast<int>(s.yCutoff) % 10 == 0)
            picture = "  -##";
        for (int i = 1; i <= 10; ++i)
            put(d, 2 * i + 2, 1, formatPicture(picture, i * (-s.yCutoff / 10.0)), colour);
        return;
    }
    // The half chart has its levels in one string under the horizon, spaced to follow the chosen
    // radius scale.
    if (f.span == 180) {
        if (s.logScale)
            put(d, 18, 43, "-40-30 -20    -10          dB", colour);
        else
            put(d, 18, 40, "-50   -40   -30   -20   -10   dB", colour);
        return;
    }
    if (s.logScale)
        for (const FixedLabel& l : kPolarLevelsLog)
            put(d, l.row, l.col, l.text, colour);
    else
        for (const FixedLabel& l : kPolarLevelsLinear)
            put(d, l.row, l.col, l.text, colour);
}

// ---- texts ----

// A run of coloured texts printed one after the other.
struct Pieces {
    std::vector<std::pair<std::string, int>> parts;
    int length() const {
        int n = 0;
        for (const auto& p : parts)
            n += lengthOf(p.first);
        return n;
    }
    void print(Display& d, int row, int col) const {
        for (const auto& p : parts) {
            put(d, row, col, p.first, p.second);
            col += lengthOf(p.first);
        }
    }
    // The last character lands on lastCol: 10 characters ending at column 79 start at column 70.
    void printEndingAt(Display& d, int row, int lastCol) const { print(d, row, lastCol + 1 - length()); }
};

Pieces one(const std::string& text, int attribute) {
    Pieces p;
    p.parts.push_back({text, attribute});
    return p;
}

// One text, or A's and B's side by side in their colours when they differ,
// then the common suffix.
Pieces pairOf(const std::string& a, const std::string& b, const std::string& suffix, bool differ,
              const ScreenGeometry& g) {
    Pieces p;
    if (differ) {
        p.parts.push_back({a + " ", ink(g, kTraceColourA)});
        p.parts.push_back({b, ink(g, kTraceColourB)});
    } else {
        p.parts.push_back({a, ink(g, kTextColour)});
    }
    if (!suffix.empty()) p.parts.push_back({suffix, ink(g, kTextColour)});
    return p;
}

const std::string& cutAngleOf(const PlotAntenna& a, bool secondCut) {
    return secondCut ? a.cutAngle2 : a.cutAngle1;
}

// The zero label as shown: a shifted antenna shows the other one's reference.
const std::string& shownZeroLabel(const ChartSettings& s, PlotSlot slot, const PlotAntenna& self,
                                  const PlotAntenna& other) {
    // computeNormalisation leaves at most one of a cut's two offsets non-zero, that of the antenna
    // with the lower peak. Both antennas then show the label of the one with the higher peak.
    const float offset = slot == PlotSlot::A ? (s.secondCut ? s.offsetA2 : s.offsetA1)
                                             : (s.secondCut ? s.offsetB2 : s.offsetB1);
    if (offset != 0.0f) return s.secondCut ? other.zeroLabel2 : other.zeroLabel1;
    return s.secondCut ? self.zeroLabel2 : self.zeroLabel1;
}

std::string planeName(bool overGroundSet, bool secondCut, ChartKind kind) {
    if (kind == ChartKind::Rectangular) {
        if (overGroundSet) return secondCut ? "E l e v a t i o n" : "A z i m u t h";
        return secondCut ? "H - P l a n e" : "E - P l a n e";
    }
    if (overGroundSet) return secondCut ? "Elevation" : "Azimuth";
    return secondCut ? "H-Plane" : "E-Plane";
}

// row2 is the polar chart's row for the name at the upper right.
void printPlaneName(Display& d, const ChartFrame& f, bool overGroundSet, bool secondCut, int colour,
                    int row2 = 2) {
    const std::string name = planeName(overGroundSet, secondCut, f.kind);
    if (f.kind == ChartKind::Rectangular) {
        put(d, 25, overGroundSet && secondCut ? 35 : 37, name, colour);
    } else if (f.span == 180) {
        // chartSpanOf gives 180 only for a second cut over ground, so this name needs no choice.
        put(d, 22, 34, "E l e v a t i o n", colour);
    } else {
        put(d, row2, overGroundSet && secondCut ? 72 : 74, name, colour);
    }
}

void printComponentPolar(Display& d, const std::string& polarisation, bool axial, int colour) {
    // The text is split at its first blank and both parts are set flush with column 80, since 81
    // minus the length is the start column. A single word takes the lower row alone, next to the
    // "Component" line.
    const auto blank = polarisation.find(' ');
    if (blank == std::string::npos) {
        put(d, 23, 81 - lengthOf(polarisation), polarisation, colour);
    } else {
        const std::string first = polarisation.substr(0, blank);
        const std::string rest = polarisation.substr(blank + 1);
        put(d, 22, 81 - lengthOf(first), first, colour);
        put(d, 23, 81 - lengthOf(rest), rest, colour);
    }
    if (!axial) put(d, 24, 72, "Component", colour);
}

void printComponentRectangular(Display& d, const Pieces& text) {
    text.print(d, 24, 43 - text.length() / 2);
}

// The texts of one antenna without overlay.
void drawSingleTexts(Display& d, const ScreenGeometry& g, const ChartFrame& f, const ChartSettings& s,
                     PlotSlot slot, const PlotAntenna& x, const PlotAntenna& other) {
    const int colour = ink(g, kTextColour);
    const bool polar = f.kind == ChartKind::Polar;
    if (polar) {
        int row = 1;
        // The wrapped title runs down the upper left corner, one row per line.
        for (const std::string& line : wrapPolarTitle(x.title))
            put(d, row++, 1, line, colour);
        put(d, 1, 81 - lengthOf(x.groundText), x.groundText, colour);
        // The four characters of " MHz" follow the number, so the text ends at column 80 here and
        // at column 79 in the rectangular chart.
        put(d, 25, 77 - lengthOf(x.frequencyText), x.frequencyText + " MHz", colour);
    } else {
        const int length = lengthOf(x.title);
        // Centred over the 72 columns of the chart, but moved left when it would pass column 80. A
        // title of 40 characters starts at column 23.
        const int col = std::min(roundHalfUp((72 - length) / 2.0 + 7), 81 - length);
        put(d, 1, col, x.title, colour);
        put(d, 25, 80 - lengthOf(x.groundText), x.groundText, colour);
        put(d, 24, 76 - lengthOf(x.frequencyText), x.frequencyText + " MHz", colour);
    }
    const std::string& angle = cutAngleOf(x, s.secondCut);
    // The angle belongs to the direction held fixed, so an elevation cut is labelled with its
    // azimuth and the other way round. An angle of zero is not printed.
    if (leadingNumber(angle) != 0.0)
        put(d, polar ? 24 : 25, polar ? 1 : 3, angle + (s.secondCut ? " Azimuth" : " Elevation"), colour);
    if (!x.axialRatio()) put(d, polar ? 25 : 24, polar ? 1 : 3, shownZeroLabel(s, slot, x, other), colour);
    if (x.polarisation != "Maximum") {
        if (polar)
            printComponentPolar(d, x.polarisation, x.axialRatio(), colour);
        else
            printComponentRectangular(d, one(x.polarisation + (x.axialRatio() ? "" : " Component"), colour));
    }
    printPlaneName(d, f, x.overGround, s.secondCut, colour);
}

// The combined texts of an overlay.
void drawOverlayTexts(Display& d, const ScreenGeometry& g, const ChartFrame& f, const ChartSettings& s,
                      const PlotAntenna& a, const PlotAntenna& b) {
    const int colour = ink(g, kTextColour);
    const bool polar = f.kind == ChartKind::Polar;
    if (polar) {
        put(d, 1, 1, a.fileName, ink(g, kTraceColourA));
        put(d, 2, 1, b.fileName, ink(g, kTraceColourB));
    } else {
        put(d, 1, 23, a.fileName, ink(g, kTraceColourA));
        put(d, 1, 59, b.fileName, ink(g, kTraceColourB));
    }

    // Two texts of 23 characters fit side by side. The comparison uses the full texts, so a
    // difference after character 23 still prints both.
    const std::string groundA = a.groundText.substr(0, 23), groundB = b.groundText.substr(0, 23);
    const bool groundsDiffer = a.groundText != b.groundText;
    if (polar && groundsDiffer) {
        put(d, 1, 81 - lengthOf(groundA), groundA, ink(g, kTraceColourA));
        put(d, 2, 81 - lengthOf(groundB), groundB, ink(g, kTraceColourB));
    } else if (polar) {
        put(d, 1, 81 - lengthOf(a.groundText), a.groundText, colour);
    } else {
        pairOf(groundsDiffer ? groundA : a.groundText, groundB, "", groundsDiffer, g)
            .printEndingAt(d, 25, 79);
    }

    const Pieces frequency =
        pairOf(a.frequencyText, b.frequencyText, " MHz", a.frequencyText != b.frequencyText, g);
    // The length already includes " MHz", so the 4 is taken off again; the last character falls on
    // column 80 or 79 as in the single texts.
    frequency.print(d, polar ? 25 : 24, (polar ? 77 : 76) - (frequency.length() - 4));

    const std::string& angleA = cutAngleOf(a, s.secondCut);
    const std::string& angleB = cutAngleOf(b, s.secondCut);
    // One angle other than zero is enough to print the text, and if they differ, a zero angle then
    // appears beside it.
    if (leadingNumber(angleA) != 0.0 || leadingNumber(angleB) != 0.0)
        pairOf(angleA, angleB, s.secondCut ? " Azimuth" : " Elevation", angleA != angleB, g)
            .print(d, polar ? 24 : 25, polar ? 1 : 3);

    // After normalisation both antennas share one reference; an axial-ratio
    // antenna has none.
    const std::string& zero = !a.axialRatio()   ? shownZeroLabel(s, PlotSlot::A, a, b)
                              : !b.axialRatio() ? shownZeroLabel(s, PlotSlot::B, b, a)
                                                : std::string();
    put(d, polar ? 25 : 24, polar ? 1 : 3, zero, colour);

    if (a.polarisation != b.polarisation) {
        // "Component" is added as soon as one of the two is not an axial-ratio antenna.
        const bool anyLinear = !a.axialRatio() || !b.axialRatio();
        if (polar) {
            pairOf(a.polarisation, b.polarisation, "", true, g).printEndingAt(d, 23, 80);
            if (anyLinear) put(d, 24, 72, "Component", colour);
        } else {
            printComponentRectangular(
                d, pairOf(a.polarisation, b.polarisation, anyLinear ? " Component" : "", true, g));
        }
    } else if (a.polarisation != "Maximum") {
        if (polar)
            printComponentPolar(d, a.polarisation, a.axialRatio(), colour);
        else
            printComponentRectangular(d, one(a.polarisation + (a.axialRatio() ? "" : " Component"), colour));
    }
    // B's ground text takes row 2 of the polar chart, so the plane name moves one row down.
    printPlaneName(d, f, a.overGround || b.overGround, s.secondCut, colour, polar && groundsDiffer ? 3 : 2);
}

} // namespace

// 0 dB lies on the outer circle. At -10 dB the radius is 0.89^5 = 0.56 on the log scale and 0.8 on
// the linear one, which reaches the centre at -50. Levels above 0 dB give radii over 1; the trace
// pen cuts what leaves the area.
double levelRadius(double levelDb, RadiusScale scale) {
    if (scale == RadiusScale::Log) return std::pow(0.89, -levelDb / 2.0);
    return std::max(0.0, 1.0 + levelDb / 50.0);
}

// The counts are for the full width of -xCutoff..xCutoff: 90 gives 180 / 18 = 10 degrees per
// division, 140 gives 280 / 14 = 20, and 50 takes the default and gives 5. A half chart starting
// at 0 has divisions half as wide.
std::int16_t angleDivisions(int xCutoff) {
    switch (xCutoff) {
    case 70:
        return 14;
    case 90:
        return 18;
    case 110:
        return 22;
    case 140:
        return 14;
    case 180:
        return 18;
    default:
        return 20;
    }
}

// Zero or a value that is not finite keeps the present setting. The rest is limited and rounded to
// whole tens: 87 becomes 90. In the default rounding mode halves go to the even ten, so 25 becomes
// 20 and 35 becomes 40. The divisions are set along with the cutoff, since they depend on it.
void applyXCutoffInput(ChartSettings& settings, double typed) {
    if (typed == 0.0 || !std::isfinite(typed)) return;
    const double limited = std::clamp(typed, 10.0, 180.0);
    settings.xCutoff = static_cast<std::int16_t>(10 * static_cast<int>(std::nearbyint(limited / 10.0)));
    settings.xDivisions = angleDivisions(settings.xCutoff);
}

// The sign typed does not matter: 40 and -40 both give -40. Zero keeps the present setting, and
// 0.3 is raised to the limit and gives -1.
void applyYCutoffInput(ChartSettings& settings, double typed) {
    if (typed == 0.0 || !std::isfinite(typed)) return;
    settings.yCutoff = static_cast<float>(-std::clamp(std::fabs(typed), 1.0, 100.0));
}

// The antenna with the lower peak gets the difference as its offset and the other gets zero,
// separately for each cut. With peaks of 12 and 9, B's offset is 3, and drawPatternTrace subtracts
// it from B's stored values. Equal peaks leave both at zero. The normalize flag is not set here.
void computeNormalisation(ChartSettings& settings, const PlotAntenna& a, const PlotAntenna& b) {
    const auto split = [](float peakA, float peakB, float& offsetA, float& offsetB) {
        if (peakA > peakB) {
            offsetA = 0.0f;
            offsetB = peakA - peakB;
        } else {
            offsetB = 0.0f;
            offsetA = peakB - peakA;
        }
    };
    split(a.peak1, b.peak1, settings.offsetA1, settings.offsetB1);
    split(a.peak2, b.peak2, settings.offsetA2, settings.offsetB2);
}

void clearNormalisation(ChartSettings& settings) {
    // Flag and offsets are cleared together because the drawing functions here read the offsets
    // without looking at the flag; offsets left behind would still shift the traces.
    settings.normalize = false;
    settings.offsetA1 = settings.offsetA2 = settings.offsetB1 = settings.offsetB2 = 0.0f;
}

PixelRect chartArea(int mode, ChartKind kind) {
    const bool polar = kind == ChartKind::Polar;
    switch (mode) {
    case 2:
        return polar ? PixelRect{89, 1, 565, 199} : PixelRect{51, 11, 619, 171};
    case 3:
        return polar ? PixelRect{99, 1, 637, 347} : PixelRect{58, 21, 697, 301};
    default:
        return polar ? PixelRect{88, 1, 566, 349} : PixelRect{52, 21, 620, 301};
    }
}

ChartFrame chartFrame(const ScreenGeometry& geometry, const ChartSettings& settings, int chartSpan) {
    const ChartSettings s = sane(settings);
    ChartFrame f;
    f.kind = s.polar ? ChartKind::Polar : ChartKind::Rectangular;
    // A span other than 180 counts as the full circle.
    f.span = chartSpan == 180 ? 180 : 360;
    f.area = chartArea(geometry.mode, f.kind);
    if (f.kind == ChartKind::Rectangular) {
        f.xmin = f.span == 180 ? 0.0 : -s.xCutoff;
        f.lowerLeft = World{f.xmin, s.yCutoff};
        f.upperRight = World{static_cast<double>(s.xCutoff), 0.0};
    } else if (f.span == 360) {
        f.lowerLeft = World{-1.0, -1.0};
        f.upperRight = World{1.0, 1.0};
    } else {
        // This window is 2 units high like the full chart's, so both have the same scale and the
        // half circle stays round.
        f.lowerLeft = World{-1.0, -0.655};
        f.upperRight = World{1.0, 1.345};
    }
    // World units per pixel, both positive. For -90..90 by 50 dB in the default area these are 180
    // / 568 = 0.32 degrees and 50 / 280 = 0.18 dB. The trace pen measures its steps with them.
    f.pixelX = (f.upperRight.x - f.lowerLeft.x) / (f.area.right - f.area.left);
    f.pixelY = (f.upperRight.y - f.lowerLeft.y) / (f.area.bottom - f.area.top);
    return f;
}

// The clip stays set afterwards, so it has to be reset before labels outside the area are printed.
void applyChartFrame(Display& display, const ChartFrame& frame) {
    display.setClip(frame.area);
    display.setWorld(frame.lowerLeft, frame.upperRight);
}

// The second cut over ground holds data for 0 to 180 degrees only; everything else goes all the
// way round.
int dataSpanOf(const ChartSettings& settings, const PlotAntenna& antenna) {
    return settings.secondCut && antenna.overGround ? 180 : 360;
}

int chartSpanOf(const ChartSettings& settings, const PlotAntenna& a, const PlotAntenna& b) {
    // An overlay uses the half chart only when both antennas fit it; if one needs the full circle,
    // both are drawn on that.
    if (settings.overlay) return settings.secondCut && a.overGround && b.overGround ? 180 : 360;
    return dataSpanOf(settings, settings.showingB ? b : a);
}

void drawChartGrid(Display& display, const ScreenGeometry& geometry, const ChartFrame& frame,
                   const ChartSettings& settings) {
    const ChartSettings s = sane(settings);
    applyChartFrame(display, frame);
    if (frame.kind == ChartKind::Polar)
        drawPolarGrid(display, frame, scaleOf(s), ink(geometry, kGridColour));
    else
        drawRectangularGrid(display, frame, s, ink(geometry, kGridColour));
}

void drawPatternTrace(Display& display, const ScreenGeometry& geometry, const ChartFrame& frame,
                      const ChartSettings& settings, const PlotAntenna& antenna, PlotSlot slot) {
    const ChartSettings s = sane(settings);
    applyChartFrame(display, frame);
    const bool second = s.secondCut;
    const auto& pattern = second ? antenna.pattern2 : antenna.pattern1;
    // The limit keeps a step of zero from stalling the loops below.
    const int step = std::clamp<int>(second ? antenna.dataStep2 : antenna.dataStep, 1, 2);
    float offset =
        slot == PlotSlot::A ? (second ? s.offsetA2 : s.offsetA1) : (second ? s.offsetB2 : s.offsetB1);
    // An axial ratio is not measured from the peak, so normalising must not shift it.
    if (antenna.axialRatio() || !std::isfinite(offset)) offset = 0.0f;
    // The shown value at a degree, negative degrees counting from 360; held
    // within +-1000 dB so that every radius stays finite.
    const auto value = [&](int i) {
        // 360 reads its own entry instead of going through degreeIndex, which would turn it into
        // 0. Negative degrees wrap, so -90 reads entry 270.
        const std::size_t index = i >= 0 && i <= 360 ? static_cast<std::size_t>(i) : degreeIndex(i);
        const double v = static_cast<double>(pattern[index]) - static_cast<double>(offset);
        // A value that is not finite counts as -1000 dB, which lies far below any cutoff and
        // practically at the centre of a polar chart.
        return std::isfinite(v) ? std::clamp(v, -1000.0, 1000.0) : -1000.0;
    };
    const int colour = ink(geometry, s.overlay && slot == PlotSlot::B ? kTraceColourB : kTraceColourA);
    TracePen pen(display, frame, colour, s.thickTrace);

    if (frame.kind == ChartKind::Rectangular) {
        const double cutoff = s.yCutoff;
        // Over-ground data of the second cut start at 0 even when an overlay makes the axis begin
        // at -xCutoff; the left part then stays empty for this antenna.
        const int start = second && antenna.overGround ? 0 : (frame.span == 180 ? 0 : -s.xCutoff);
        World previous{static_cast<double>(start), value(start)};
        bool previousInside = previous.y >= cutoff;
        pen.startAt(previous);
        for (int i = start + step; i <= s.xCutoff; i += step) {
            const World point{static_cast<double>(i), value(i)};
            const bool inside = point.y >= cutoff;
            const auto crossing = [&] {
                // Linear interpolation to the cutoff. From -48 dB at 10 degrees to -52 at 11, a
                // cutoff of -50 is crossed at (-2 * 1) / -4 + 10 = 10.5 degrees. It is called only
                // when one end is inside and the other is not, so the two levels differ and the
                // divisor is not zero.
                return World{(cutoff - previous.y) * (point.x - previous.x) / (point.y - previous.y) +
                                 previous.x,
                             cutoff};
            };
            if (previousInside && inside) {
                pen.drawTo(point);
            } else if (!previousInside && inside) {
                pen.moveTo(crossing());
                pen.drawTo(point);
            } else if (previousInside) {
                pen.drawTo(crossing());
            }
            // Runs for segments wholly below the cutoff as well; they draw nothing, but the next
            // crossing needs their end point.
            previous = point;
            previousInside = inside;
        }
        return;
    }

    const RadiusScale scale = scaleOf(s);
    const int dataSpan = dataSpanOf(s, antenna);
    const auto r = [&](int i) { return levelRadius(value(i), scale); };
    // On the half chart 0 degrees is at the right and angles rise counterclockwise, hence cosine
    // for x and sine for y, the reverse of the full circle below.
    if (second && frame.span == 180) {
        pen.startAt(World{r(0), 0.0});
        for (int i = step; i <= dataSpan; i += step)
            pen.drawTo(World{r(i) * cosDeg(i), r(i) * sinDeg(i)});
        return;
    }
    // The first cut always goes round to 360 and so closes. A second cut over ground on the full
    // circle, as in a mixed overlay, ends at 180 and fills the right half only.
    const int last = second ? dataSpan : 360;
    pen.startAt(World{0.0, r(0)});
    for (int i = step; i <= last; i += step)
        pen.drawTo(World{r(i) * sinDeg(i), r(i) * cosDeg(i)});
}

std::vector<std::string> wrapPolarTitle(const std::string& title) {
    // One width per line and six lines at most; whatever is left of the title after that is
    // dropped.
    static constexpr std::size_t widths[] = {21, 19, 16, 13, 10, 9};
    std::vector<std::string> lines;
    std::string rest = title;
    for (const std::size_t n : widths) {
        if (rest.empty()) break;
        if (rest.size() <= n) {
            lines.push_back(rest);
            break;
        }
        std::size_t cut = 0;
        // Looks backward for the last blank or hyphen within the width, so a line takes as much as
        // it can. The break character stays at the end of its line and counts towards the width.
        for (std::size_t p = n; p >= 1 && cut == 0; --p)
            if (rest[p - 1] == ' ' || rest[p - 1] == '-') cut = p;
        if (cut == 0) {
            // Without a place to break, the line is cut hard and a hyphen takes its last column. A
            // 25-letter word gives 20 letters plus the hyphen, then the remaining 5.
            lines.push_back(rest.substr(0, n - 1) + "-");
            rest.erase(0, n - 1);
        } else {
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
        }
    }
    return lines;
}

void drawPlotAntenna(Display& display, const ScreenGeometry& geometry, const ChartSettings& settings,
                     const PlotAntenna& a, const PlotAntenna& b) {
    const ChartSettings s = sane(settings);
    const PlotSlot slot = s.showingB ? PlotSlot::B : PlotSlot::A;
    const PlotAntenna& shown = s.showingB ? b : a;
    const PlotAntenna& other = s.showingB ? a : b;
    // Outside an overlay a missing second cut gets this message in place of the chart. In an
    // overlay the chart is still needed for the other antenna.
    if (!s.overlay && s.secondCut && !shown.hasSecondCut()) {
        display.resetClip();
        put(display, 13, 34, "No Elevation Data", ink(geometry, kTextColour));
        return;
    }
    // An overlay takes two calls, A and then B. A's call draws the grid, its trace and the angle
    // labels; B's adds its trace, the level labels and the combined texts without drawing the grid
    // over A's trace.
    const bool overlayB = s.overlay && slot == PlotSlot::B;
    const bool overlayA = s.overlay && slot == PlotSlot::A;
    const ChartFrame frame = chartFrame(geometry, s, chartSpanOf(s, a, b));
    if (!overlayB) drawChartGrid(display, geometry, frame, s);
    // An overlaid antenna without the shown cut has no trace to draw.
    if (!s.secondCut || shown.hasSecondCut()) drawPatternTrace(display, geometry, frame, s, shown, slot);
    // Labels and texts stand around the chart area, so the clip has to be off before they are
    // printed.
    display.resetClip();
    if (!overlayB) drawAngleLabels(display, frame, s, ink(geometry, kLabelColour));
    if (!overlayA) drawLevelLabels(display, frame, s, ink(geometry, kLabelColour));
    if (!s.overlay)
        drawSingleTexts(display, geometry, frame, s, slot, shown, other);
    else if (overlayB)
        drawOverlayTexts(display, geometry, frame, s, a, b);
}

void redrawPlotCharts(Display& display, const ScreenGeometry& geometry, ChartSettings& settings,
                      const PlotAntenna& a, const PlotAntenna& b) {
    display.clearScreen();
    // An overlay has to begin with A, since only A's pass draws the grid.
    if (settings.overlay) settings.showingB = false;
    drawPlotAntenna(display, geometry, settings, a, b);
    if (!settings.compare && !settings.overlay) return;
    // The caller's settings change here: after a comparison showingB names the antenna drawn last,
    // and after an overlay it is true.
    settings.showingB = !settings.showingB;
    if (!settings.overlay) {
        // There are two pages, 0 and 1. The first chart stays on its page while the second is
        // drawn on the other, which is put on show before the drawing starts. An overlay stays on
        // one page and is not cleared between the passes.
        const int other = 1 - display.drawPage();
        display.setDrawPage(other);
        display.clearScreen();
        display.setShowPage(other);
    }
    drawPlotAntenna(display, geometry, settings, a, b);
}

} // namespace qv
