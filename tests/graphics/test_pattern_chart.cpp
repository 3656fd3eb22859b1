// Pattern charts probed on the framebuffer: round polar charts on every
// screen, continuous traces, the bottom-edge cut of the rectangular trace,
// labels on their grid lines, the texts, and the compare and overlay pages.

#include "graphics/pattern_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace qv {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Only 2, 3 and 10 are told apart; any other number, including the 9 used for the colour tests,
// gives the EGA mode.
VideoMode videoOf(int mode) {
    switch (mode) {
    case 2:
        return VideoMode::Cga;
    case 3:
        return VideoMode::Hercules;
    case 10:
        return VideoMode::EgaMono;
    default:
        return VideoMode::Ega;
    }
}

// Builds by hand the geometry that belongs to displayOf(mode). The maxima are the last valid
// coordinates, so mode 9 has 640 by 350 pixels, mode 3 has 720 by 348 and mode 2 has 640 by 200. A
// test must pass the same mode to both helpers, or the chart is laid out for another screen.
ScreenGeometry geometryOf(int mode) {
    ScreenGeometry g;
    g.mode = static_cast<std::int16_t>(mode);
    g.colour = mode == 9;
    g.hiRes = mode != 2;
    g.maxX = static_cast<std::int16_t>(mode == 3 ? 719 : 639);
    g.maxY = static_cast<std::int16_t>(mode == 2 ? 199 : mode == 3 ? 347 : 349);
    return g;
}

Display displayOf(int mode) {
    Display d;
    d.setMode(videoOf(mode));
    return d;
}

// An antenna whose two cuts follow f (dB at each degree).
PlotAntenna antennaOf(const std::function<double(int)>& f, bool overGround = false, std::int16_t step = 1) {
    PlotAntenna a;
    a.fileName = "BEAM.PLT";
    a.title = "T";
    a.groundText = overGround ? "30.0' High" : "Free Space";
    a.overGround = overGround;
    a.frequencyText = "14.175";
    a.cutAngle1 = "0\xF8";
    a.cutAngle2 = "0\xF8";
    // Equal peaks mean that neither antenna is the stronger one, so a test of normalisation has to
    // set its own peaks.
    a.peak1 = a.peak2 = 7.1f;
    a.dataStep = a.dataStep2 = step;
    a.zeroLabel1 = a.zeroLabel2 = "0 dB = 4.95 dBd";
    // Both ends, 0 and 360, are stored, which makes 361 points and lets a full circle close. Each
    // degree is filled even for a data step of 2, where the trace joins every second one.
    for (int i = 0; i <= 360; ++i) {
        a.pattern1[static_cast<std::size_t>(i)] = static_cast<float>(f(i));
        a.pattern2[static_cast<std::size_t>(i)] = static_cast<float>(f(i));
    }
    return a;
}

// A constant level is the simplest trace to measure: a circle of radius levelRadius(level) on a
// polar chart and a horizontal line on a rectangular one.
PlotAntenna constantAntenna(double level, bool overGround = false) {
    return antennaOf([level](int) { return level; }, overGround);
}

// A beam-like pattern: main lobe forward, a back lobe, side lobes and deep nulls.
double beamPattern(int i) {
    // p is a power ratio, about 1 (0 dB) straight ahead. At 150 degrees the sine term adds 0.02,
    // which is about -17 dB. At 180 degrees both terms vanish and the 1e-5 keeps the logarithm
    // finite, at -50 dB.
    const double a = i * kPi / 180.0;
    const double p = std::pow(std::cos(a / 2.0), 6) + 0.02 * std::pow(std::sin(3.0 * a), 2) + 1e-5;
    return std::max(-60.0, 10.0 * std::log10(p));
}

// Attribute 0 is the background, so it counts as dark, as does any negative value pointAt returns.
bool lit(const Display& d, int x, int y) {
    return d.pointAt(Pixel{x, y}) > 0;
}

// The text cells of the shown page, one code point per cell.
std::vector<std::vector<std::string>> cellsOf(const Display& d) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : d.readBackText()) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < line.size(); ++i) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and join the cell before them;
            // any other byte opens a new cell. A line therefore has to begin with a lead byte,
            // since back() needs an existing cell.
            if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80)
                cells.back() += line[i];
            else
                cells.emplace_back(1, line[i]);
        }
        rows.push_back(cells);
    }
    return rows;
}

std::string textAt(const Display& d, int row, int col, int length) {
    const auto rows = cellsOf(d);
    std::string s;
    // Row and column are 1-based. Reading stops after column 80, so a length that runs past the
    // edge returns a shorter string instead of indexing beyond the row.
    for (int c = col; c < col + length && c <= 80; ++c)
        s += rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)];
    return s;
}

// Runs of non-blank cells of one row, with their first and last columns.
struct Token {
    std::string text;
    int first = 0;
    int last = 0;
};

std::vector<Token> tokensOf(const Display& d, int row) {
    const auto rows = cellsOf(d);
    std::vector<Token> tokens;
    const auto& cells = rows[static_cast<std::size_t>(row - 1)];
    for (int c = 1; c <= 80; ++c) {
        const std::string& cell = cells[static_cast<std::size_t>(c - 1)];
        if (cell == " ") continue;
        // A new token starts unless the previous non-blank cell is the direct neighbour. "14.175
        // 21.200" therefore gives two tokens, while two labels that touch come out as one.
        if (tokens.empty() || tokens.back().last != c - 1) tokens.push_back(Token{"", c, c});
        tokens.back().text += cell;
        tokens.back().last = c;
    }
    return tokens;
}

// The first place (rows 1..24) where text stands as a token or inside one.
std::optional<Token> find(const Display& d, const std::string& text, int& row) {
    // row is the caller's variable and doubles as the loop counter, so after a match it holds the
    // row of the match, and 25 if there is none. Row 25 itself is not searched: polar pages write
    // "0 dB = ..." there, which would also match a search for "dB".
    for (row = 1; row <= 24; ++row)
        for (const Token& t : tokensOf(d, row)) {
            const auto at = t.text.find(text);
            if (at == std::string::npos) continue;
            // Columns count code points; the labels searched for are ASCII before any degree sign.
            return Token{text, t.first + static_cast<int>(at),
                         t.first + static_cast<int>(at + text.size()) - 1};
        }
    return std::nullopt;
}

// Scans the cell's pixel block with the far edges excluded: with cells of 8 by 14, row 1 and
// column 1 cover x 0 to 7 and y 0 to 13. One pixel of the attribute is enough.
bool cellHasColour(const Display& d, int row, int col, int attribute) {
    for (int y = (row - 1) * d.cellHeight(); y < row * d.cellHeight(); ++y)
        for (int x = (col - 1) * d.cellWidth(); x < col * d.cellWidth(); ++x)
            if (d.pointAt(Pixel{x, y}) == attribute) return true;
    return false;
}

int countColour(const Display& d, int attribute) {
    int n = 0;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            n += d.pointAt(Pixel{x, y}) == attribute;
    return n;
}

// The centre of the polar chart in pixels, from the chart area alone: the
// middle of the area, or for the half circle the world origin 1.345 of its
// 2 world units below the top.
struct Centre {
    double x = 0;
    double y = 0;
};

Centre polarCentre(const PixelRect& area, int span) {
    // For a half circle in an area 200 pixels high, the origin is 200 * 1.345 / 2 = 134.5 pixels
    // below the top. The result stays fractional; callers round when they probe.
    const double y =
        span == 360 ? (area.top + area.bottom) / 2.0 : area.top + (area.bottom - area.top) * 1.345 / 2.0;
    return Centre{(area.left + area.right) / 2.0, y};
}

// Pixels from the centre to the first lit pixel along a direction.
int firstLit(const Display& d, Centre c, int dx, int dy) {
    const int x0 = static_cast<int>(std::lround(c.x)), y0 = static_cast<int>(std::lround(c.y));
    // The centre pixel is skipped by starting at 1, and 800 steps are more than the widest screen
    // (720) needs. Only multiples of dx, dy are probed, so a blank direction ends in -1, which
    // callers must reject before measuring.
    for (int n = 1; n < 800; ++n)
        if (lit(d, x0 + n * dx, y0 + n * dy)) return n;
    return -1;
}

// ---- geometry ----

TEST(PatternChart, LevelRadius) {
    struct Case {
        double level;
        RadiusScale scale;
        double radius;
    };
    // On the log scale each 10 dB multiplies the radius by about 0.558, so -20 dB gives 0.558 *
    // 0.558 = 0.311. The linear scale loses 0.2 per 10 dB, reaches the centre at -50 and stays at
    // 0 below that.
    for (const Case& c : {Case{0, RadiusScale::Log, 1.0}, Case{-10, RadiusScale::Log, 0.558},
                          Case{-20, RadiusScale::Log, 0.311}, Case{-30, RadiusScale::Log, 0.174},
                          Case{-40, RadiusScale::Log, 0.097}, Case{-60, RadiusScale::Log, 0.030},
                          Case{-10, RadiusScale::Linear, 0.8}, Case{-50, RadiusScale::Linear, 0.0},
                          Case{-60, RadiusScale::Linear, 0.0}}) {
        SCOPED_TRACE(c.level);
        EXPECT_TRUE(std::fabs(levelRadius(c.level, c.scale) - c.radius) <= 0.0015);
    }
}

// A circle is round on the 4:3 monitor in every mode: its radius along x and
// along y is the same in world units and in physical size, although the
// pixels are not square.  Checked on a trace of constant level and on the
// innermost grid circle.
TEST(PatternChart, PolarChartIsRound) {
    struct Case {
        int mode;
        int span;
        bool grid;
    };
    std::vector<Case> cases;
    for (int mode : {9, 10, 3, 2}) {
        cases.push_back({mode, 360, false});
        cases.push_back({mode, 180, false});
        cases.push_back({mode, 360, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " span " << c.span << (c.grid ? " grid" : " trace"));
        Display d = displayOf(c.mode);
        const ScreenGeometry g = geometryOf(c.mode);
        ChartSettings s;
        s.secondCut = c.span == 180;
        // The trace is measured on the log scale and the grid on the linear one, where -40 dB lies
        // at 1 - 40/50 = 0.2.
        s.logScale = !c.grid;
        const ChartFrame frame = chartFrame(g, s, c.span);
        double radius = 0;
        // Only the grid or only the trace is drawn, without labels, because firstLit stops at the
        // first lit pixel of any kind and would measure a text or grid line instead.
        if (c.grid) {
            drawChartGrid(d, g, frame, s);
            radius = 0.2; // the -40 dB circle of the linear scale
        } else {
            drawPatternTrace(d, g, frame, s, constantAntenna(-10.0, c.span == 180), PlotSlot::A);
            radius = 0.558;
        }
        const PixelRect area = chartArea(c.mode, ChartKind::Polar);
        const Centre centre = polarCentre(area, c.span);
        const int right = firstLit(d, centre, 1, 0), left = firstLit(d, centre, -1, 0),
                  up = firstLit(d, centre, 0, -1);
        ASSERT_GT(right, 0);
        ASSERT_GT(up, 0);
        // The centre may fall between two pixels and is rounded, so opposite radii can differ by
        // one. The downward radius is compared for full circles only, as a half circle has nothing
        // below its baseline.
        EXPECT_TRUE(std::abs(right - left) <= 1);
        if (c.span == 360) {
            EXPECT_TRUE(std::abs(firstLit(d, centre, 0, 1) - up) <= 1);
        }
        // The chart area is 2 world units wide and high, so a pixel count becomes world units
        // through 2 / size. The tolerance of 1.5 pixel heights absorbs the rounding of the centre
        // and of the curve.
        const double worldX = right * 2.0 / (area.right - area.left);
        const double worldY = up * 2.0 / (area.bottom - area.top);
        const double pixelWorld = 2.0 / (area.bottom - area.top);
        EXPECT_TRUE(std::fabs(worldX - worldY) <= 1.5 * pixelWorld) << worldX << " " << worldY;
        EXPECT_TRUE(std::fabs(worldY - radius) <= 1.5 * pixelWorld) << worldY;
        // Physical size on a 4:3 screen, in heights of a pixel.
        const double aspect = (4.0 / d.width()) / (3.0 / d.height());
        EXPECT_TRUE(std::fabs(right * aspect - up) <= 1.5) << right * aspect << " " << up;
    }
}

// Consecutive points of every trace are joined without a gap: along the
// straight segment between them there is always a trace pixel within one
// pixel.
TEST(PatternChart, TracesAreContinuous) {
    struct Case {
        int mode;
        bool polar;
        bool second; // the elevation cut of an antenna over ground
        std::int16_t step;
    };
    for (const Case& c : {Case{9, true, false, 1}, Case{9, true, true, 2}, Case{9, false, false, 2},
                          Case{9, false, true, 1}, Case{2, true, false, 2}, Case{3, false, false, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << (c.polar ? " polar" : " rect") << " second " << c.second);
        Display d = displayOf(c.mode);
        const ScreenGeometry g = geometryOf(c.mode);
        ChartSettings s;
        s.polar = c.polar;
        s.secondCut = c.second;
        // The pattern's lowest level is -50 dB, so with a cutoff of -100 nothing is clipped and
        // each segment can be expected in full on the rectangular chart.
        s.yCutoff = -100.0f;
        const PlotAntenna x = antennaOf(beamPattern, c.second, c.step);
        const int span = c.second ? 180 : 360;
        const ChartFrame frame = chartFrame(g, s, span);
        drawPatternTrace(d, g, frame, s, x, PlotSlot::A);

        // Recomputes where direction i belongs in world units, independently of the drawing code.
        // A full circle has 0 degrees at the top and runs clockwise, so 90 is on the right; the
        // half circle has 0 on the right and runs anticlockwise. Rectangular charts plot the angle
        // against the level directly.
        const auto at = [&](int i) {
            // Rectangular azimuth charts run from -180 to 180 but the pattern is defined for 0 to
            // 359, so -90 is looked up as 270.
            const double v = beamPattern(((i % 360) + 360) % 360);
            if (!c.polar) return World{static_cast<double>(i), v};
            const double r = levelRadius(v, RadiusScale::Log), a = i * kPi / 180.0;
            return c.second ? World{r * std::cos(a), r * std::sin(a)}
                            : World{r * std::sin(a), r * std::cos(a)};
        };
        const int first = c.polar || c.second ? 0 : -180;
        const int last = c.second ? 180 : c.polar ? 360 : 180;
        int gaps = 0;
        for (int i = first; i + c.step <= last; i += c.step) {
            // mapWorld relies on the world window that drawPatternTrace left on the display, so
            // these points can be mapped only after the trace has been drawn.
            const Pixel p = d.mapWorld(at(i)), q = d.mapWorld(at(i + c.step));
            // Four samples per pixel of horizontal plus vertical distance: a segment 3 across and
            // 2 down gets 4 * 5 + 4 = 24. The extra 4 keep the divisor above zero when both ends
            // fall on the same pixel.
            const int samples = 4 * (std::abs(q.x - p.x) + std::abs(q.y - p.y)) + 4;
            for (int k = 0; k <= samples; ++k) {
                const double t = static_cast<double>(k) / samples;
                const int x0 = static_cast<int>(std::lround(p.x + t * (q.x - p.x)));
                const int y0 = static_cast<int>(std::lround(p.y + t * (q.y - p.y)));
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = lit(d, x0 + dx, y0 + dy);
                // Only the first gap is reported with its position; later ones are just counted,
                // so a broken trace does not flood the output.
                if (!near && gaps++ == 0)
                    ADD_FAILURE() << "gap at " << x0 << "," << y0 << " after direction " << i;
            }
        }
        EXPECT_EQ(gaps, 0);
    }
}

// A dip below yCutoff is cut where it crosses the bottom edge: the trace
// reaches the edge at both crossings and is absent in between.
TEST(PatternChart, RectangularTraceIsCutAtTheBottomEdge) {
    Display d = displayOf(9);
    const ScreenGeometry g = geometryOf(9);
    ChartSettings s;
    s.polar = false;
    s.yCutoff = -30.0f;
    // The dip is -70 dB at 50 degrees and climbs 7 dB per degree to 0 at 40 and 60. With a step of
    // 2, point 44 is at -28 and point 46 at -42, so the cutoff of -30 is crossed between two
    // stored points and the crossing has to be interpolated.
    const PlotAntenna dip = antennaOf(
        [](int i) { return std::abs(i - 50) <= 10 ? -70.0 + 7.0 * std::abs(i - 50) : 0.0; }, false, 2);
    drawPatternTrace(d, g, chartFrame(g, s, 360), s, dip, PlotSlot::A);
    const PixelRect area = chartArea(9, ChartKind::Rectangular);
    // Maps degrees to a fractional pixel column on a chart running from -180 to 180: 20 degrees
    // lies 200/360 of the way across the area.
    const auto column = [&](double degrees) {
        return area.left + (degrees + 180.0) / 360.0 * (area.right - area.left);
    };
    // Attribute 2 is the trace colour of slot A. Both corners of the searched box are included, so
    // equal corners test a single pixel.
    const auto traceIn = [&](int x0, int x1, int y0, int y1) {
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px)
                if (d.pointAt(Pixel{px, py}) == 2) return true;
        return false;
    };
    // Crossings at 50 -+ 40/7 degrees, between the stored points 44/46 and 54/56.
    const double down = column(50.0 - 40.0 / 7.0), up = column(50.0 + 40.0 / 7.0);
    const int bottom = area.bottom;
    EXPECT_TRUE(traceIn(static_cast<int>(down) - 1, static_cast<int>(down) + 1, bottom - 1, bottom));
    EXPECT_TRUE(traceIn(static_cast<int>(up) - 1, static_cast<int>(up) + 1, bottom - 1, bottom));
    // Staying 3 pixels inside the two crossings keeps their own pixels out of the search. The full
    // height is covered, so neither a line along the bottom edge nor one above it goes unnoticed.
    EXPECT_FALSE(traceIn(static_cast<int>(down) + 3, static_cast<int>(up) - 3, area.top, area.bottom));
    // The level parts on either side are there.
    EXPECT_TRUE(traceIn(static_cast<int>(column(20)), static_cast<int>(column(20)), area.top, area.top));
    EXPECT_TRUE(traceIn(static_cast<int>(column(80)), static_cast<int>(column(80)), area.top, area.top));
}

// The elevation cut over ground is a half circle from the right over the top
// to the left; in free space the second cut is a full circle.
TEST(PatternChart, ElevationCutOverGroundIsAHalfCircle) {
    for (const bool overGround : {true, false}) {
        SCOPED_TRACE(overGround);
        Display d = displayOf(9);
        ChartSettings s;
        s.secondCut = true;
        // This draws the whole page, with grid and labels, so the checks below look for the
        // trace's attribute 2 and not just for lit pixels.
        drawPlotAntenna(d, geometryOf(9), s, constantAntenna(-3.0, overGround), PlotAntenna{});
        const PixelRect area = chartArea(9, ChartKind::Polar);
        const Centre c = polarCentre(area, overGround ? 180 : 360);
        const double r = levelRadius(-3.0, RadiusScale::Log);
        // -3 dB has a log radius of about 0.84. Half the area's width and height turn it into
        // separate pixel radii, as pixels are not square.
        const double hx = r * (area.right - area.left) / 2.0, hy = r * (area.bottom - area.top) / 2.0;
        const auto traceNear = [&](double x, double y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (d.pointAt(Pixel{static_cast<int>(std::lround(x)) + dx,
                                        static_cast<int>(std::lround(y)) + dy}) == 2)
                        return true;
            return false;
        };
        EXPECT_TRUE(traceNear(c.x + hx, c.y));
        // The cosine of 60 degrees is 0.5 and its sine is the root of 0.75, which gives the two
        // offsets.
        EXPECT_TRUE(
            traceNear(c.x + hx / 2, c.y - hy * std::sqrt(0.75))); // 60 degrees up, clear of the labels
        EXPECT_TRUE(traceNear(c.x - hx, c.y));
        EXPECT_EQ(traceNear(c.x, c.y + hy), !overGround);
        // Counting starts 2 pixels below the centre, so that the ends of the half circle on the
        // baseline are not taken for a lower half.
        int below = 0;
        for (int y = static_cast<int>(c.y) + 2; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                below += d.pointAt(Pixel{x, y}) == 2;
        EXPECT_EQ(below == 0, overGround);
    }
}

// TRACE=THICK draws traces two pixels wide, across both kinds of segment.
TEST(PatternChart, ThickTraceIsTwoPixelsWide) {
    for (const bool thick : {false, true}) {
        SCOPED_TRACE(thick);
        Display d = displayOf(9);
        const ScreenGeometry g = geometryOf(9);
        ChartSettings s;
        s.thickTrace = thick;
        // The trace is drawn without a grid, because run() below counts lit pixels of any
        // attribute and a grid dot beside the trace would add to the width.
        drawPatternTrace(d, g, chartFrame(g, s, 360), s, constantAntenna(-6.0), PlotSlot::A);
        const Centre c = polarCentre(chartArea(9, ChartKind::Polar), 360);
        const int cx = static_cast<int>(std::lround(c.x)), cy = static_cast<int>(std::lround(c.y));
        const auto run = [&](int x, int y, int dx, int dy) {
            int n = 0;
            // Walks outwards from the centre until it meets the trace, then counts lit pixels
            // until the first dark one. The walk ends only at a lit pixel, so a trace has to exist
            // in that direction.
            while (!lit(d, x, y))
                x += dx, y += dy;
            while (lit(d, x, y))
                x += dx, y += dy, ++n;
            return n;
        };
        const int expected = thick ? 2 : 1;
        EXPECT_EQ(run(cx, cy, 0, -1), expected); // the top, a horizontal stretch
        EXPECT_EQ(run(cx, cy, 1, 0), expected);  // the right, a vertical stretch
    }
}

// ---- labels ----

// Rectangular angle labels stand centred under their vertical grid lines,
// and the level labels beside their horizontal ones.
TEST(PatternChart, RectangularLabelsOnTheirGridLines) {
    struct Case {
        int mode;
        std::int16_t xCutoff;
        bool overGroundElevation; // 0..xCutoff instead of -xCutoff..xCutoff
        float yCutoff;
        const char* firstLevel;
        const char* lastLevel;
    };
    // The first level label is a tenth of yCutoff and the last is yCutoff itself, both in a field
    // of five cells. A cutoff of -7.5 puts the first line at -0.75, which is shown as "- 0.8".
    const Case cases[] = {
        {9, 180, false, -50.0f, "  - 5", "  -50"}, {3, 70, false, -25.0f, "- 2.5", "-25.0"},
        {2, 110, true, -100.0f, " - 10", " -100"}, {9, 140, true, -40.0f, "  - 4", "  -40"},
        {10, 90, false, -7.5f, "- 0.8", "- 7.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cutoff " << c.xCutoff << " " << c.yCutoff);
        Display d = displayOf(c.mode);
        ChartSettings s;
        s.polar = false;
        s.secondCut = c.overGroundElevation;
        // Setting the cutoff through applyXCutoffInput also chooses xDivisions, on which the
        // expected number of labels below depends; assigning xCutoff alone would leave the old
        // divisions in place.
        applyXCutoffInput(s, c.xCutoff);
        s.yCutoff = c.yCutoff;
        drawPlotAntenna(d, geometryOf(c.mode), s, constantAntenna(0.0, c.overGroundElevation), PlotAntenna{});
        const PixelRect area = chartArea(c.mode, ChartKind::Rectangular);
        const double xmin = c.overGroundElevation ? 0.0 : -c.xCutoff;
        const int cw = d.cellWidth(), ch = d.cellHeight();

        const std::vector<Token> labels = tokensOf(d, 23);
        // Every second grid line has a label, and both ends have one. A cutoff of 180 gives 18
        // divisions and so 10 labels, from -180 to 180 in steps of 2 * 360 / 18 = 40 degrees.
        ASSERT_EQ(static_cast<int>(labels.size()), s.xDivisions / 2 + 1);
        for (std::size_t j = 0; j < labels.size(); ++j) {
            SCOPED_TRACE(labels[j].text);
            const double value = xmin + static_cast<double>(j) * 2.0 * (c.xCutoff - xmin) / s.xDivisions;
            EXPECT_EQ(labels[j].text, std::to_string(static_cast<int>(std::lround(value))) + "\u00B0");
            const int x = static_cast<int>(
                std::lround(area.left + (value - xmin) / (c.xCutoff - xmin) * (area.right - area.left)));
            // The grid line has to pass through the pixels the label covers: from the left edge of
            // its first cell to the last pixel of its last cell.
            EXPECT_TRUE((labels[j].first - 1) * cw <= x && x <= labels[j].last * cw - 1) << x;
            // The lines are dotted, so the column is counted and not expected to be solid. The
            // threshold of 25 is more than a crossing trace or a few horizontal lines could
            // contribute on their own.
            int dots = 0;
            for (int y = area.top; y <= area.bottom; ++y)
                dots += lit(d, x, y);
            EXPECT_GE(dots, 25) << "a vertical grid line at " << x;
        }

        // The unit stands in row 2, level with the 0 dB line, in place of a number.
        EXPECT_EQ(textAt(d, 2, 4, 2), "dB");
        EXPECT_EQ(textAt(d, 4, 1, 5), c.firstLevel);
        EXPECT_EQ(textAt(d, 22, 1, 5), c.lastLevel);
        for (int i = 0; i <= 10; ++i) {
            // Ten equal level steps fall on every second text row: level 0 in row 2, level 5 in
            // row 12 and level 10 in row 22. The computed line must lie within the pixel rows of
            // that text row.
            const int row = 2 * i + 2;
            const int y = static_cast<int>(std::lround(area.top + i / 10.0 * (area.bottom - area.top)));
            EXPECT_TRUE((row - 1) * ch <= y && y < row * ch) << "level " << i;
            int dots = 0;
            for (int x = area.left; x <= area.right; ++x)
                dots += lit(d, x, y);
            EXPECT_GE(dots, 30) << "a horizontal grid line at " << y;
        }
    }
}

// Polar level labels sit on their circles (at the top of the full chart, on
// the baseline of the half one); angle labels just outside the end of their
// radials.
TEST(PatternChart, PolarLabelsOnTheirGridLines) {
    struct Level {
        const char* text;
        double level;
    };
    // The full linear chart labels only every second circle, -10, -30 and -50. The half charts put
    // their labels along the baseline and end with "dB" at the outer circle, where the radius is
    // 1.
    const std::vector<Level> log360 = {{"-10", -10}, {"-20", -20}, {"-30", -30}, {"-40", -40}};
    const std::vector<Level> lin360 = {{"-10", -10}, {"-30", -30}, {"-50", -50}};
    const std::vector<Level> log180 = {{"-40", -40}, {"-30", -30}, {"-20", -20}, {"-10", -10}, {"dB", 0}};
    const std::vector<Level> lin180 = {{"-50", -50}, {"-40", -40}, {"-30", -30},
                                       {"-20", -20}, {"-10", -10}, {"dB", 0}};
    for (int mode : {9, 3, 2}) {
        for (int span : {360, 180}) {
            for (bool log : {true, false}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " span " << span << " log " << log);
                Display d = displayOf(mode);
                ChartSettings s;
                s.logScale = log;
                s.secondCut = span == 180;
                drawPlotAntenna(d, geometryOf(mode), s, constantAntenna(-3.0, span == 180), PlotAntenna{});
                const PixelRect area = chartArea(mode, ChartKind::Polar);
                const Centre c = polarCentre(area, span);
                const double halfX = (area.right - area.left) / 2.0, halfY = (area.bottom - area.top) / 2.0;
                const int cw = d.cellWidth(), ch = d.cellHeight();
                const RadiusScale scale = log ? RadiusScale::Log : RadiusScale::Linear;

                for (const Level& l : span == 360 ? (log ? log360 : lin360) : (log ? log180 : lin180)) {
                    SCOPED_TRACE(l.text);
                    int row = 0;
                    const auto t = find(d, l.text, row);
                    ASSERT_TRUE(t.has_value());
                    const double r = levelRadius(l.level, scale);
                    if (span == 360) {
                        const double y = c.y - r * halfY;
                        // The circle's height is fractional, so half a pixel of slack is given at
                        // either edge of the text row. The label must also straddle the vertical
                        // line through the centre.
                        EXPECT_TRUE((row - 1) * ch <= y + 0.5 && y - 0.5 < row * ch) << y;
                        EXPECT_TRUE((t->first - 1) * cw <= c.x && c.x < t->last * cw);
                    } else {
                        // On the half chart the circles are met along the baseline to the right of
                        // the centre, so the level's radius moves x and leaves y alone.
                        const double x = c.x + r * halfX;
                        EXPECT_TRUE((t->first - 1) * cw - 1 <= x && x <= t->last * cw + 1) << x;
                        // The top of the label's row must lie between one pixel above the baseline
                        // and one cell height below it, which puts the text directly beneath the
                        // line.
                        EXPECT_TRUE((row - 1) * ch >= c.y - 1 && (row - 1) * ch <= c.y + ch);
                    }
                }

                // The full circle has no labels at 0 and 180 degrees, whereas the half circle is
                // labelled at both ends of its baseline.
                const std::vector<int> angles =
                    span == 360 ? std::vector<int>{30, 60, 90, 120, 150, 210, 240, 270, 300, 330}
                                : std::vector<int>{0, 30, 60, 90, 120, 150, 180};
                int found = 0;
                for (int row = 1; row <= 25; ++row) {
                    for (const Token& t : tokensOf(d, row)) {
                        const auto degree = t.text.find("\u00B0");
                        if (degree == std::string::npos || degree + 2 != t.text.size()) continue;
                        const int angle = std::stoi(t.text.substr(0, degree));
                        SCOPED_TRACE(t.text);
                        ASSERT_NE(std::find(angles.begin(), angles.end(), angle), angles.end());
                        ++found;
                        // Takes the middle of the label's cells and converts it to world units
                        // around the chart's centre. The y difference is reversed because pixel
                        // rows grow downwards.
                        const double x = ((t.first - 1) * cw + t.last * cw) / 2.0, y = (row - 0.5) * ch;
                        const double wx = (x - c.x) / halfX, wy = (c.y - y) / halfY;
                        // Swapping the arguments measures clockwise from the top, as the full
                        // circle does: a label straight to the right gives 90 there and 0 on the
                        // half circle.
                        double at = span == 360 ? std::atan2(wx, wy) : std::atan2(wy, wx);
                        // atan2 gives -180 to 180, and adding a turn before fmod brings -90 to
                        // 270. remainder then takes the shorter way round, so 359 against 0 counts
                        // as 1 degree off and not 359.
                        at = std::fmod(at * 180.0 / kPi + 360.0, 360.0);
                        const double off = std::fabs(std::remainder(at - angle, 360.0));
                        EXPECT_TRUE(off <= 6.0) << at;
                        const double r = std::hypot(wx, wy);
                        // The outer circle has radius 1, so the label's middle must be outside it,
                        // but by no more than 0.4 to stay near its radial.
                        EXPECT_TRUE(r >= 1.0 && r <= 1.4) << r;
                    }
                }
                // The checks above accept any listed angle, so the count is what reveals a missing
                // label.
                EXPECT_EQ(found, static_cast<int>(angles.size()));
            }
        }
    }
}

// ---- texts ----

TEST(PatternChart, TextsAroundTheChart) {
    PlotAntenna x = constantAntenna(-3.0, true);
    x.title = "TWENTY METRE BEAM WITH A LONG NAME";
    x.cutAngle1 = "12.5\xF8";
    x.polarisation = "Right Circular";
    // Only the first cut's zero label is changed. The elevation case therefore still expects the
    // "4.95" text from antennaOf, which shows that each cut uses its own label.
    x.zeroLabel1 = "0 dB = 5.07 dBdc";
    struct Expect {
        int row;
        int col;
        std::string text;
    };
    struct Case {
        const char* name;
        bool polar;
        bool second;
        std::vector<Expect> texts;
    };
    // Blank expectations are checks too: the elevation pages must leave empty the place where the
    // azimuth pages write the elevation angle.
    const Case cases[] = {
        {"polar azimuth",
         true,
         false,
         {{1, 1, "TWENTY METRE BEAM "},
          {2, 1, "WITH A LONG NAME"},
          {1, 71, "30.0' High"},
          {2, 74, "Azimuth"},
          {22, 76, "Right"},
          {23, 73, "Circular"},
          {24, 72, "Component"},
          {24, 1, "12.5\u00B0 Elevation"},
          {25, 1, "0 dB = 5.07 dBdc"},
          {25, 71, "14.175 MHz"}}},
        {"polar elevation",
         true,
         true,
         {{22, 34, "E l e v a t i o n"}, {24, 1, "    "}, {25, 1, "0 dB = 4.95"}}},
        {"rectangular azimuth",
         false,
         false,
         {{1, 26, "TWENTY METRE BEAM WITH A LONG NAME"},
          {24, 3, "0 dB = 5.07 dBdc"},
          {24, 31, "Right Circular Component"},
          {24, 70, "14.175 MHz"},
          {25, 3, "12.5\u00B0 Elevation"},
          {25, 37, "A z i m u t h"},
          {25, 70, "30.0' High"}}},
        {"rectangular elevation", false, true, {{25, 35, "E l e v a t i o n"}, {25, 3, "    "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display d = displayOf(9);
        ChartSettings s;
        s.polar = c.polar;
        s.secondCut = c.second;
        drawPlotAntenna(d, geometryOf(9), s, x, PlotAntenna{});
        for (const Expect& e : c.texts) {
            SCOPED_TRACE(e.text);
            const int length = static_cast<int>(e.text.size()) - (e.text.find("\u00B0") != std::string::npos);
            EXPECT_EQ(textAt(d, e.row, e.col, length), e.text);
            // The texts are drawn in attribute 5. An expectation that starts with a blank has no
            // pixels at its first cell, so its colour is not checked.
            EXPECT_TRUE(e.text[0] == ' ' || cellHasColour(d, e.row, e.col + (e.text[0] == ' '), 5));
        }
    }

    // Free space names the planes; an axial-ratio antenna has no zero label and no "Component".
    Display d = displayOf(9);
    PlotAntenna free = constantAntenna(-3.0);
    free.polarisation = "Axial Ratio";
    ChartSettings s;
    s.secondCut = true;
    drawPlotAntenna(d, geometryOf(9), s, free, PlotAntenna{});
    EXPECT_EQ(textAt(d, 2, 74, 7), "H-Plane");
    EXPECT_EQ(textAt(d, 22, 76, 5), "Axial");
    EXPECT_EQ(textAt(d, 23, 76, 5), "Ratio");
    EXPECT_EQ(textAt(d, 24, 72, 9), "         ");
    EXPECT_EQ(textAt(d, 25, 1, 6), "      ");
}

TEST(PatternChart, PolarTitleWrapping) {
    struct Case {
        std::string title;
        std::vector<std::string> lines;
    };
    // A break inside a word adds a hyphen, while a break at a blank keeps the blank at the end of
    // the line. The 100 letters show the line limits shrinking from 20 to 8; six lines hold 82 of
    // them and the remaining 18 are dropped.
    const Case cases[] = {
        {"SHORT", {"SHORT"}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", {"ABCDEFGHIJKLMNOPQRST-", "UVWXYZ"}},
        {"Five-element 20m beam for DX", {"Five-element 20m ", "beam for DX"}},
        {std::string(100, 'x'),
         {std::string(20, 'x') + "-", std::string(18, 'x') + "-", std::string(15, 'x') + "-",
          std::string(12, 'x') + "-", std::string(9, 'x') + "-", std::string(8, 'x') + "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(wrapPolarTitle(c.title), c.lines);
    }
}

TEST(PatternChart, MissingSecondCut) {
    Display d = displayOf(9);
    PlotAntenna x = constantAntenna(-3.0);
    // The empty angle text alone marks the cut as missing: pattern2 still holds its 361 values,
    // yet they must not be drawn.
    x.cutAngle2.clear();
    ChartSettings s;
    s.secondCut = true;
    drawPlotAntenna(d, geometryOf(9), s, x, PlotAntenna{});
    EXPECT_EQ(textAt(d, 13, 34, 17), "No Elevation Data");
    // Neither attribute 1 nor attribute 2, the colour of trace A, may appear anywhere on the page.
    EXPECT_EQ(countColour(d, 1) + countColour(d, 2), 0);
}

// ---- two antennas ----

TEST(PatternChart, CompareDrawsOneAntennaPerPage) {
    Display d = displayOf(9);
    PlotAntenna a = constantAntenna(-3.0), b = constantAntenna(-6.0);
    a.title = "FIRST";
    b.title = "SECOND";
    ChartSettings s;
    s.compare = true;
    s.showingB = true; // as after loading into slot B
    // The redraw must start from the first antenna whatever showingB said before. It ends with
    // FIRST on page 1, both shown and selected for drawing, and SECOND waiting on page 0.
    redrawPlotCharts(d, geometryOf(9), s, a, b);
    EXPECT_FALSE(s.showingB);
    EXPECT_EQ(d.showPage(), 1);
    EXPECT_EQ(d.drawPage(), 1);
    EXPECT_EQ(textAt(d, 1, 1, 5), "FIRST");
    // Switching the shown page is enough to see the other antenna; nothing is drawn again in
    // between.
    d.setShowPage(0);
    EXPECT_EQ(textAt(d, 1, 1, 6), "SECOND");
}

// Overlay: one grid, both traces in their colours, file names instead of the
// title, differing texts side by side; the weaker antenna is shifted down and
// shows the stronger one's reference.
TEST(PatternChart, OverlayDrawsBothAntennasOnOneChart) {
    Display d = displayOf(9);
    const ScreenGeometry g = geometryOf(9);
    PlotAntenna a = constantAntenna(0.0), b = constantAntenna(-10.0);
    a.fileName = "ONE.PLT";
    b.fileName = "TWO.PLT";
    a.peak1 = 7.1f;
    b.peak1 = 9.3f;
    a.zeroLabel1 = "0 dB = 4.95 dBd";
    b.zeroLabel1 = "0 dB = 7.15 dBd";
    b.frequencyText = "21.200";
    b.groundText = "50.0' High";
    b.overGround = true;
    ChartSettings s;
    s.overlay = true;
    s.normalize = true;
    // The offsets have to be worked out before the redraw that uses them. B's peak is higher by
    // 9.3 - 7.1 = 2.2, so A is lowered by that amount and B stays where it is.
    computeNormalisation(s, a, b);
    EXPECT_TRUE(std::fabs(s.offsetA1 - 2.2f) <= 1e-5f);
    EXPECT_EQ(s.offsetB1, 0.0f);
    redrawPlotCharts(d, g, s, a, b);

    EXPECT_EQ(textAt(d, 1, 1, 7), "ONE.PLT");
    EXPECT_TRUE(cellHasColour(d, 1, 1, 2));
    EXPECT_EQ(textAt(d, 2, 1, 7), "TWO.PLT");
    EXPECT_TRUE(cellHasColour(d, 2, 1, 3));
    // The two frequencies share one unit: the first fills columns 64 to 69, the second 71 to 76,
    // and " MHz" ends at column 80. Each keeps the colour of its trace.
    EXPECT_EQ(textAt(d, 25, 64, 17), "14.175 21.200 MHz");
    EXPECT_TRUE(cellHasColour(d, 25, 64, 2));
    EXPECT_TRUE(cellHasColour(d, 25, 71, 3));
    EXPECT_EQ(textAt(d, 1, 71, 10), "Free Space");
    EXPECT_EQ(textAt(d, 2, 71, 10), "50.0' High");
    EXPECT_EQ(textAt(d, 3, 74, 7), "Azimuth"); // mixed grounds name the over-ground planes
    EXPECT_EQ(textAt(d, 25, 1, 15), "0 dB = 7.15 dBd");

    // The traces where they cross the 90 degree radial.
    const PixelRect area = chartArea(9, ChartKind::Polar);
    const Centre c = polarCentre(area, 360);
    const int cy = static_cast<int>(std::lround(c.y));
    const auto colourAt = [&](double level, int attribute) {
        // Converts a level to its column on the horizontal radial; one pixel either side allows
        // for rounding.
        const int x = static_cast<int>(
            std::lround(c.x + levelRadius(level, RadiusScale::Log) * (area.right - area.left) / 2.0));
        for (int dx = -1; dx <= 1; ++dx)
            if (d.pointAt(Pixel{x + dx, cy}) == attribute) return true;
        return false;
    };
    // A's constant 0 dB appears at -2.2, a radius of about 0.88, and B at -10, a radius of 0.558.
    // The last check makes sure A was not also drawn at its unshifted place on the outer circle.
    EXPECT_TRUE(colourAt(-2.2, 2));
    EXPECT_TRUE(colourAt(-10.0, 3));
    EXPECT_FALSE(colourAt(0.0, 2));
}

TEST(PatternChart, NormalisationAndCutoffInputs) {
    PlotAntenna a = constantAntenna(0.0), b = constantAntenna(0.0);
    a.peak1 = 9.3f;
    b.peak1 = 7.1f;
    // The second cut has the opposite order, so B is shifted in cut 1 by 2.2 and A in cut 2 by
    // 3.0. This shows that the cuts are judged separately.
    a.peak2 = 1.0f;
    b.peak2 = 4.0f;
    ChartSettings s;
    computeNormalisation(s, a, b);
    EXPECT_EQ(s.offsetA1, 0.0f);
    EXPECT_TRUE(std::fabs(s.offsetB1 - 2.2f) <= 1e-5f);
    EXPECT_EQ(s.offsetA2, 3.0f);
    EXPECT_EQ(s.offsetB2, 0.0f);
    s.normalize = true;
    clearNormalisation(s);
    EXPECT_FALSE(s.normalize);
    EXPECT_EQ(s.offsetB1 + s.offsetA2, 0.0f);

    struct YCase {
        double typed;
        float cutoff;
    };
    // The sign typed does not matter, and the size is held between 1 and 100: 250 becomes -100.
    // The inputs run on the same settings, so the final 0 shows that zero keeps the previous -30.
    for (const YCase& c : {YCase{0.5, -1.0f}, YCase{250, -100.0f}, YCase{-30, -30.0f}, YCase{0, -30.0f}}) {
        applyYCutoffInput(s, c.typed);
        EXPECT_EQ(s.yCutoff, c.cutoff) << c.typed;
    }
    struct XCase {
        double typed;
        int cutoff;
        int divisions;
    };
    // Input goes to the nearest 10, within 10 to 180, and the order of the cases matters: the 0
    // after 137 keeps 140. A tie goes to the even ten, so 65 gives 60 while 75 gives 80. Zero must
    // also leave the divisions at 14.
    for (const XCase& c :
         {XCase{7, 10, 20}, XCase{94, 90, 18}, XCase{137, 140, 14}, XCase{0, 140, 14}, XCase{65, 60, 20},
          XCase{75, 80, 20}, XCase{69, 70, 14}, XCase{111, 110, 22}, XCase{500, 180, 18}}) {
        applyXCutoffInput(s, c.typed);
        EXPECT_EQ(s.xCutoff, c.cutoff) << c.typed;
        EXPECT_EQ(s.xDivisions, c.divisions) << c.typed;
    }
}

// Values no plot file of ours holds (huge, non-finite) and settings outside
// the prompts' ranges still draw at once, and no trace pixel lands outside
// the chart area.
TEST(PatternChart, WildValuesStayInsideTheChart) {
    // The four kinds of value alternate from one degree to the next, so neighbouring points jump
    // between extremes and segments begin or end at a value that is not a number.
    const PlotAntenna wild = antennaOf([](int i) {
        switch (i % 4) {
        case 0:
            return 1e30;
        case 1:
            return -1e30;
        case 2:
            return std::nan("");
        default:
            return 500.0;
        }
    });
    for (const bool polar : {true, false}) {
        SCOPED_TRACE(polar);
        Display d = displayOf(9);
        ChartSettings s;
        s.polar = polar;
        // None of these three settings comes through the input functions, so the drawing code
        // itself has to cope with a cutoff far beyond 180, zero divisions and a level limit that
        // is not a number.
        s.xCutoff = 5000;
        s.xDivisions = 0;
        s.yCutoff = std::nanf("");
        s.thickTrace = true;
        redrawPlotCharts(d, geometryOf(9), s, wild, wild);
        const PixelRect area = chartArea(9, polar ? ChartKind::Polar : ChartKind::Rectangular);
        int inside = 0, outside = 0;
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x) {
                if (d.pointAt(Pixel{x, y}) != 2) continue;
                // The edges belong to the area. The thick trace makes this stricter, as its second
                // pixel must not spill over the border either.
                const bool in = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                (in ? inside : outside) += 1;
            }
        // Without this check a chart that drew no trace at all would pass, since nothing would
        // then be outside.
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
    }
}

} // namespace
} // namespace qv
