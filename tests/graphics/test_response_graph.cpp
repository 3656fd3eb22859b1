// The Graph screen's painter, probed on the framebuffer: the panels where each
// screen mode puts them, the grid dots exactly where the axis rules put them,
// continuous traces through their points, the frequency labels under their
// ticks, the axis numbers and units, the redraw of panels whose data left
// their axis, the reference graph on the second page, and the small texts.

#include "graphics/response_graph.h"

#include "screen_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

namespace qv {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Only EGA counts as colour, and every mode but CGA as high resolution. The maxima are the last
// valid coordinates, so Hercules is 720 by 348 pixels, CGA 640 by 200 and both EGA modes 640 by
// 350.
ScreenGeometry geometryFor(VideoMode mode) {
    ScreenGeometry g;
    g.mode = static_cast<std::int16_t>(mode);
    g.colour = mode == VideoMode::Ega;
    g.hiRes = mode != VideoMode::Cga;
    g.maxX = mode == VideoMode::Hercules ? 719 : 639;
    g.maxY = mode == VideoMode::Hercules ? 347 : (mode == VideoMode::Cga ? 199 : 349);
    return g;
}

// Pixels are stored row after row, so the index is y times the width plus x. There is no bounds
// check: the point must lie on the screen. The two-page test uses this to look at the page on
// show.
int shownAt(const Display& d, int x, int y) {
    return d.shownPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width()) +
                           static_cast<std::size_t>(x)];
}

// The pixel a value of a panel lands on.
Pixel panelPixel(Display& d, const ScreenGeometry& g, const GraphSweep& s, GraphCurve c, World w) {
    // mapWorld depends on both the clip rectangle and the world window, so both are set first: low
    // frequency and axis bottom at one corner, high frequency and axis top at the other. The axis
    // comes from s.panels as it is now, so the result matches the drawing only if the extremes
    // have not changed since that panel was painted.
    d.setClip(panelRect(graphLayout(g), c));
    d.setWorld(World{s.currentLow, static_cast<double>(s.panels[c].bottom)},
               World{s.currentHigh, static_cast<double>(s.panels[c].top)});
    const Pixel p = d.mapWorld(w);
    // Drawing after this call must not stay confined to one panel. The world window is left as set
    // above.
    d.resetClip();
    return p;
}

using Response = std::function<GraphPoint(double)>;

// A sweep as the Graph screen runs it: axes from the three band points, the
// points drawn as they come, then the panels whose data left their axis
// drawn again from the stored points.
void runSweep(Display& d, const ScreenGeometry& g, GraphSweep& s, const Response& at) {
    // Extremes of an earlier sweep would otherwise widen the new axes, which matters where one
    // GraphSweep is run twice.
    resetExtremes(s.panels);
    for (double f : {static_cast<double>(s.currentLow), 0.5 * (s.currentLow + s.currentHigh),
                     static_cast<double>(s.currentHigh)})
        foldPoint(s.panels, at(f));
    // A freshly cleared screen needs all four panels, so each is marked before the axes are drawn.
    markAllPanels(s.panels);
    s.graphMode = GraphMode::Sweeping;
    d.clearScreen();
    drawGraphAxes(d, g, s);
    s.currentCurves.clear();
    // The point is stored before its segment is drawn, because the segment call gets just the
    // index k and has to find the point in the sweep. Folding the point in as well gathers the
    // extremes that the check after the loop compares with the axes.
    for (int k = 0; k < s.pointCount; ++k) {
        s.currentCurves.push_back(at(sweepFrequency(s, k)));
        foldPoint(s.panels, s.currentCurves.back());
        drawGraphSegment(d, g, s, k);
    }
    // The order matters: extremes are clamped first, the mode leaves Sweeping, and then the panels
    // are checked. drawGraph runs only if at least one panel was marked, and it repaints from
    // currentCurves, so the loop must have finished filling them.
    clampExtremes(s.panels);
    s.graphMode = GraphMode::Current;
    if (markPanelsLeavingAxes(s.panels)) drawGraph(d, g, s);
}

// A two-metre band response: gain 10..12 dBi, F/B 15..25 dB, SWR 1.1..2.5,
// R 20..50 ohms.
GraphPoint bandResponse(double f) {
    // u runs from 0 at 144 MHz to 1 at 148 MHz. F/B peaks at u = 0.6, or 146.4 MHz, with 25 dB,
    // while the three band points see at most about 22.8 dB at u = 0.5. The sweep thus finds
    // values that the first axes were not chosen from.
    const double u = (f - 144.0) / 4.0;
    GraphPoint p;
    p.frequency = static_cast<float>(f);
    p.gain = static_cast<float>(10.0 + 2.0 * std::sin(u * 2.5));
    p.frontToBack = static_cast<float>(15.0 + 10.0 * std::exp(-std::pow((u - 0.6) / 0.2, 2.0)));
    p.swr = static_cast<float>(1.1 + 1.4 * std::pow(2.0 * u - 1.0, 2.0));
    p.resistance = static_cast<float>(20.0 + 30.0 * u);
    return p;
}

// pointCount keeps its default, which the trace test expects to give 41 points. The gain unit is
// set because the axis test reads it back letter by letter.
GraphSweep twoMetreSweep() {
    GraphSweep s;
    s.currentLow = 144.0f;
    s.currentHigh = 148.0f;
    s.gainUnit = "dBi";
    return s;
}

// The rectangles are checked against fixed numbers first, then the frames are probed on the screen
// at the places panelRect gives. The second half thus relies on the first.
TEST(ResponseGraph, PanelsFramedWhereEachModePutsThem) {
    struct Case {
        VideoMode mode;
        // Two diagonally opposite panels are listed. The frames of the other two are still probed
        // below through panelRect.
        PixelRect gain, resistance;
        int frame; // the frame's colour 5 as the mode stores it
    };
    // EGA keeps frame colour 5 as it is, while the three other modes store it as 1.
    const Case cases[] = {
        {VideoMode::Ega, {20, 2, 315, 164}, {340, 184, 635, 346}, 5},
        {VideoMode::EgaMono, {20, 2, 315, 164}, {340, 184, 635, 346}, 1},
        {VideoMode::Hercules, {22, 2, 354, 164}, {382, 184, 714, 346}, 1},
        {VideoMode::Cga, {20, 0, 315, 94}, {340, 104, 635, 198}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const ScreenGeometry g = geometryFor(c.mode);
        const GraphLayout layout = graphLayout(g);
        const PixelRect gain = panelRect(layout, GraphCurve::Gain);
        const PixelRect res = panelRect(layout, GraphCurve::Resistance);
        EXPECT_EQ(std::make_pair(gain.left, gain.top), std::make_pair(c.gain.left, c.gain.top));
        EXPECT_EQ(std::make_pair(gain.right, gain.bottom), std::make_pair(c.gain.right, c.gain.bottom));
        EXPECT_EQ(std::make_pair(res.left, res.top), std::make_pair(c.resistance.left, c.resistance.top));
        EXPECT_EQ(std::make_pair(res.right, res.bottom),
                  std::make_pair(c.resistance.right, c.resistance.bottom));

        Display d;
        d.setMode(c.mode);
        GraphSweep s = twoMetreSweep();
        // The probes follow a complete sweep, so a trace or a panel redraw that damaged a frame
        // would show up too.
        runSweep(d, g, s, bandResponse);
        for (GraphCurve curve : kGraphCurves) {
            SCOPED_TRACE(panelLabel(curve));
            const PixelRect r = panelRect(layout, curve);
            // For the EGA gain panel the integer divisions give 167 + 3 = 170 here and 83 + 1 = 84
            // for midY.
            const int midX = (r.left + r.right) / 2 + 3; // beside the middle tick
            const int midY = (r.top + r.bottom) / 2 + 1;
            for (Pixel p : {Pixel{r.left, r.top}, Pixel{r.right, r.bottom}, Pixel{midX, r.top},
                            Pixel{r.left, midY}, Pixel{r.right, midY}})
                EXPECT_EQ(d.pointAt(p), c.frame) << p.x << "," << p.y;
            // Nothing is drawn just outside the frame.
            EXPECT_EQ(d.pointAt(Pixel{r.right + 1, midY}), 0);
            EXPECT_EQ(d.pointAt(Pixel{midX, r.bottom + 1}), 0);
        }
    }
}

// The expected dots are computed from the scale and grid steps, mapped to pixels and compared with
// the colour 7 pixels found in each panel. No curve is drawn, so the traces cannot cover a dot.
TEST(ResponseGraph, GridDotsExactlyWhereTheRulesPutThem) {
    const ScreenGeometry g = geometryFor(VideoMode::Ega);
    Display d;
    d.setMode(VideoMode::Ega);
    GraphSweep s = twoMetreSweep();
    resetExtremes(s.panels);
    foldPoints(s.panels, {bandResponse(144.0), bandResponse(146.0), bandResponse(148.0)});
    // The band points alone reach SWR 2.5 and 50 ohms. This extra point raises them to 7.3 and 62,
    // so those two panels are tested on wider axes.
    foldPoint(s.panels, GraphPoint{146.0f, 11.0f, 24.0f, 7.3f, 62.0f});
    markAllPanels(s.panels);
    drawGraphAxes(d, g, s);

    const FrequencyScale scale = frequencyScale(s.currentLow, s.currentHigh);
    const GraphLayout layout = graphLayout(g);
    for (GraphCurve c : kGraphCurves) {
        SCOPED_TRACE(panelLabel(c));
        const GraphPanel& p = s.panels[c];
        const GridSteps grid = gridSteps(p.top, p.bottom);
        // A set merges dots that fall on the same pixel, as where a tick column crosses a major
        // line.
        std::set<std::pair<int, int>> expected;
        auto add = [&](double x, double y) {
            const Pixel px = panelPixel(d, g, s, c, World{x, y});
            expected.insert({px.x, px.y});
        };
        // Vertical dot columns, one per frequency tick, stepping down from firstDot. The 0.0001
        // margin keeps rounding from adding a dot on the bottom edge itself.
        for (double x : frequencyTicks(scale, s.currentLow, s.currentHigh))
            for (int i = 0; grid.firstDot - i * grid.minorStep > p.bottom + 0.0001; ++i)
                add(x, grid.firstDot - i * grid.minorStep);
        // Horizontal dot rows start one tick step before the first tick, so the dots stay in phase
        // with the ticks even when the band begins between two of them. Dots at or beyond either
        // band edge are skipped.
        const double start = scale.firstTick - scale.tickStep;
        for (double y : majorLines(grid, p.bottom))
            for (int j = 1; start + j * scale.dotSpacing < s.currentHigh - 0.0001; ++j)
                if (start + j * scale.dotSpacing > s.currentLow + 0.0001)
                    add(start + j * scale.dotSpacing, y);
        // Without this floor, a scale that yields no dots would let two empty sets compare equal
        // and the test would pass.
        ASSERT_GT(expected.size(), 40u);

        // The panel's label cell is text, written over the grid.
        const int labelRow = c == GraphCurve::Gain || c == GraphCurve::Swr ? 11 : 24;
        // Text cells here count from 1 and are 8 by 14 pixels. Row 11, column 6 therefore covers y
        // 140 to 153 and x 40 to 71, four cells wide, enough for GAIN.
        const int labelCol = c == GraphCurve::Gain || c == GraphCurve::FrontToBack ? 6 : 46;
        auto inLabel = [&](int x, int y) {
            return y >= (labelRow - 1) * 14 && y < labelRow * 14 && x >= (labelCol - 1) * 8 &&
                   x < (labelCol + 3) * 8;
        };
        const PixelRect r = panelRect(layout, c);
        std::set<std::pair<int, int>> drawn;
        for (int y = r.top + 1; y < r.bottom; ++y)
            for (int x = r.left + 1; x < r.right; ++x)
                if (!inLabel(x, y) && d.pointAt(Pixel{x, y}) == 7) drawn.insert({x, y});
        // The expectation is trimmed exactly as the scan was, without the frame's own pixels and
        // the label cell. Otherwise dots hidden by the frame or the text would count as missing.
        std::set<std::pair<int, int>> inside;
        for (const auto& e : expected)
            if (e.first > r.left && e.first < r.right && e.second > r.top && e.second < r.bottom &&
                !inLabel(e.first, e.second))
                inside.insert(e);
        // Equality works both ways: a missing dot fails, and so does a stray one.
        EXPECT_EQ(drawn, inside);
    }
}

TEST(ResponseGraph, TracesContinuousThroughTheirPoints) {
    const ScreenGeometry g = geometryFor(VideoMode::Ega);
    Display d;
    d.setMode(VideoMode::Ega);
    GraphSweep s = twoMetreSweep();
    runSweep(d, g, s, bandResponse);
    ASSERT_EQ(s.currentCurves.size(), 41u);
    EXPECT_EQ(s.currentCurves.front().frequency, 144.0f);
    EXPECT_EQ(s.currentCurves.back().frequency, 148.0f);

    for (GraphCurve c : kGraphCurves) {
        SCOPED_TRACE(panelLabel(c));
        // On EGA the curves take colours 1 to 4, while frame, numbers, grid and labels use 5 to 8.
        // Matching the colour is therefore enough to pick out a trace.
        const int colour = curveColour(g, c);
        EXPECT_EQ(colour, static_cast<int>(c) + 1);
        for (const GraphPoint& p : s.currentCurves) {
            // The sweep has finished, so s.panels holds the final axes and the stored points map
            // to where the last painting put them.
            const Pixel px = panelPixel(d, g, s, c, World{p.frequency, curveValue(p, c)});
            EXPECT_EQ(d.pointAt(px), colour) << p.frequency;
        }
        // Column by column the trace's pixels touch those of the next column.
        const PixelRect r = panelRect(graphLayout(g), c);
        // -1 means that no column has been seen yet, so the first column has no neighbour to be
        // compared with.
        int lastLow = -1, lastHigh = -1;
        for (int x = r.left; x <= r.right; ++x) {
            int low = -1, high = -1;
            for (int y = r.top; y <= r.bottom; ++y)
                if (d.pointAt(Pixel{x, y}) == colour) {
                    // y grows downwards, so low is the topmost trace pixel of the column and high
                    // the bottommost.
                    if (low < 0) low = y;
                    high = y;
                }
            ASSERT_GE(low, 0) << "no trace in column " << x;
            if (lastLow >= 0) {
                // The difference is the vertical distance between the two columns' spans, zero or
                // less when they overlap. Rows 50 to 53 beside 54 to 60 give 54 - 53 = 1, which
                // touches; beside 56 to 60 they give 3, a gap.
                EXPECT_LE(std::max(low, lastLow) - std::min(high, lastHigh), 1) << "gap at column " << x;
            }
            lastLow = low;
            lastHigh = high;
        }
    }
}

// The band edges are not whole megahertz, so the labelled ticks at 145 and 147 lie inside the
// panel and the labels must follow them instead of the corners.
TEST(ResponseGraph, FrequencyLabelsStandUnderTheirTicks) {
    for (VideoMode mode : {VideoMode::Ega, VideoMode::Hercules}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const ScreenGeometry g = geometryFor(mode);
        Display d;
        d.setMode(mode);
        GraphSweep s;
        s.currentLow = 144.1f;
        s.currentHigh = 147.9f;
        // A flat response keeps the value axes out of the matter.
        runSweep(d, g, s, [](double f) {
            return GraphPoint{static_cast<float>(f), 10.5f, 20.0f, 1.5f, 30.0f};
        });
        const FrequencyScale scale = frequencyScale(s.currentLow, s.currentHigh);
        ASSERT_EQ(scale.leftText, " 145");
        ASSERT_EQ(scale.rightText, " 147");
        const int cellWidth = d.cellWidth();
        // The right-hand panels repeat the left-hand text 40 columns further on.
        for (int half : {0, 40}) {
            const GraphCurve panel = half == 0 ? GraphCurve::Gain : GraphCurve::Swr;
            const int leftCol = scale.leftColumn + 3 + half;
            const int rightCol = scale.rightColumn + 2 + half;
            EXPECT_EQ(textAt(d, 13, leftCol, 4), " 145");
            EXPECT_EQ(textAt(d, 13, scale.unitColumn + half, 3), "MHz");
            EXPECT_EQ(textAt(d, 13, rightCol, 4), " 147");
            // The digits (after the sign position) span the tick's pixel column.
            for (const auto& [mhz, col] : {std::pair{145.0, leftCol + 1}, std::pair{147.0, rightCol + 1}}) {
                // Only the x coordinate is used below, so the value 12.0 need not lie on the
                // panel's axis.
                const Pixel tick = panelPixel(d, g, s, panel, World{mhz, 12.0});
                // col is the 1-based column of the first digit. The three digits fill the pixels
                // from (col - 1) to (col + 2) cell widths, the end excluded: with 8-pixel cells,
                // column 10 gives 72 to 95.
                EXPECT_GE(tick.x, (col - 1) * cellWidth) << mhz;
                EXPECT_LT(tick.x, (col + 2) * cellWidth) << mhz;
            }
        }
    }
}

TEST(ResponseGraph, AxisNumbersUnitsAndLabels) {
    const ScreenGeometry g = geometryFor(VideoMode::Ega);
    Display d;
    d.setMode(VideoMode::Ega);
    GraphSweep s = twoMetreSweep();
    resetExtremes(s.panels);
    // The extremes are widened to round axis ends: gain 10.2 to 11.8 becomes 10 to 12, F/B 15 to
    // 24.5 becomes 15 to 25, SWR 1.2 to 7.3 becomes 1 to 10, and resistance 18 to 62 becomes 10 to
    // 70.
    foldPoints(s.panels, {{144.0f, 10.2f, 15.0f, 1.2f, 18.0f}, {148.0f, 11.8f, 24.5f, 7.3f, 62.0f}});
    markAllPanels(s.panels);
    drawGraphAxes(d, g, s);

    struct Case {
        // n counts screen cells, not bytes: the ohm sign takes one cell but more than one byte in
        // UTF-8.
        int row, col, n;
        const char* text;
    };
    const Case cases[] = {
        {1, 1, 2, "12"},   {12, 1, 2, "10"},   {1, 41, 2, "10"},  {12, 42, 1, "1"}, {14, 1, 2, "25"},
        {25, 1, 2, "15"},  {14, 41, 2, "70"},  {25, 41, 2, "10"}, {6, 2, 1, "d"},   {7, 2, 1, "B"},
        {8, 2, 1, "i"},    {19, 2, 1, "d"},    {20, 2, 1, "B"},   {19, 42, 1, "Ω"}, {11, 6, 4, "GAIN"},
        {24, 6, 3, "F/B"}, {11, 46, 3, "SWR"}, {24, 46, 1, "Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textAt(d, c.row, c.col, c.n), c.text) << c.row << "," << c.col;

    // Numbers in colour 6, panel labels in colour 8.
    auto cellColours = [&](int row, int col) {
        // Colour 0 is background and left out. Comparing the whole set with one colour also fails
        // on an empty cell or on a grid dot showing through the text.
        std::set<int> colours;
        for (int y = (row - 1) * 14; y < row * 14; ++y)
            for (int x = (col - 1) * 8; x < col * 8; ++x)
                if (d.pointAt(Pixel{x, y}) != 0) colours.insert(d.pointAt(Pixel{x, y}));
        return colours;
    };
    EXPECT_EQ(cellColours(1, 1), std::set<int>{6});
    EXPECT_EQ(cellColours(14, 42), std::set<int>{6});
    EXPECT_EQ(cellColours(11, 6), std::set<int>{8});
}

TEST(ResponseGraph, MonochromeUsesTheCurrentColourAndOneCurveColour) {
    const ScreenGeometry g = geometryFor(VideoMode::EgaMono);
    Display d;
    d.setMode(VideoMode::EgaMono);
    // The colour set before the sweep is what grid and labels must come out in. It differs from
    // curve colour 3 and frame colour 1, so the three cannot be confused.
    d.setColour(2);
    GraphSweep s = twoMetreSweep();
    runSweep(d, g, s, bandResponse);
    for (GraphCurve c : kGraphCurves)
        EXPECT_EQ(curveColour(g, c), 3);
    // Index 20 is the middle one of the 41 points.
    const GraphPoint& p = s.currentCurves[20];
    EXPECT_EQ(d.pointAt(panelPixel(d, g, s, GraphCurve::Gain, World{p.frequency, p.gain})), 3);
    // A grid dot of the middle tick line, the label text and the frame.
    const GraphPanel& swr = s.panels[GraphCurve::Swr];
    const GridSteps grid = gridSteps(swr.top, swr.bottom);
    EXPECT_EQ(d.pointAt(panelPixel(d, g, s, GraphCurve::Swr, World{147.0, grid.firstDot})), 2);
    // These pixels are row 11, columns 46 to 48, the three letters of the SWR label.
    std::set<int> label;
    for (int y = 10 * 14; y < 11 * 14; ++y)
        for (int x = 45 * 8; x < 48 * 8; ++x)
            if (d.pointAt(Pixel{x, y}) != 0) label.insert(d.pointAt(Pixel{x, y}));
    EXPECT_EQ(label, std::set<int>{2});
    EXPECT_EQ(d.pointAt(Pixel{340, 2}), 1);
}

TEST(ResponseGraph, RedrawReplacesOnlyPanelsWhoseDataLeftTheirAxis) {
    // At the band points SWR is 1.5 and gain 11; between them SWR peaks at
    // 4.2, leaving its axis 1..2, and gain at exactly 12.0, on its axis top.
    const Response peaked = [](double f) {
        // bump is 0 at u = 0, 0.5 and 1, exactly where the band points sample, and 1 at u = 0.25
        // and 0.75. At 145 and 147 MHz SWR therefore reaches 1.5 + 2.7 = 4.2 and gain 11 + 1 = 12.
        const double u = (f - 144.0) / 4.0;
        const double bump = std::pow(std::sin(2.0 * kPi * u), 2.0);
        GraphPoint p;
        p.frequency = static_cast<float>(f);
        p.gain = static_cast<float>(11.0 + bump);
        p.frontToBack = 20.0f;
        p.swr = static_cast<float>(1.5 + 2.7 * bump);
        p.resistance = 30.0f;
        return p;
    };
    const ScreenGeometry g = geometryFor(VideoMode::Ega);
    const GraphLayout layout = graphLayout(g);
    Display d;
    d.setMode(VideoMode::Ega);
    GraphSweep s = twoMetreSweep();
    s.graphMode = GraphMode::Sweeping;

    // The sweep pass without its redraw, to keep the gain panel's pixels.
    resetExtremes(s.panels);
    for (double f : {144.0, 146.0, 148.0})
        foldPoint(s.panels, peaked(f));
    markAllPanels(s.panels);
    drawGraphAxes(d, g, s);
    EXPECT_EQ(textAt(d, 1, 41, 2), " 2");
    for (int k = 0; k < s.pointCount; ++k) {
        s.currentCurves.push_back(peaked(sweepFrequency(s, k)));
        foldPoint(s.panels, s.currentCurves.back());
        drawGraphSegment(d, g, s, k);
    }
    // The copy must be taken before drawGraph, as it is the evidence that the gain panel is left
    // alone.
    const PixelImage gainBefore = d.getImage(panelRect(layout, GraphCurve::Gain));
    clampExtremes(s.panels);
    s.graphMode = GraphMode::Current;
    ASSERT_TRUE(markPanelsLeavingAxes(s.panels));
    // A value exactly on the axis end does not count as having left it, so gain at 12.0 stays
    // unmarked.
    for (GraphCurve c : kGraphCurves)
        EXPECT_EQ(s.panels[c].redraw, c == GraphCurve::Swr) << panelLabel(c);
    drawGraph(d, g, s);

    EXPECT_EQ(textAt(d, 1, 41, 2), " 5");
    EXPECT_EQ(textAt(d, 1, 1, 2), "12"); // the gain grid was drawn with top 12 and keeps it
    // Identical pixels, trace included, show that the redraw neither repainted this panel nor
    // spilled into it.
    EXPECT_EQ(d.getImage(panelRect(layout, GraphCurve::Gain)).pixels, gainBefore.pixels);

    // The redrawn SWR panel holds no trace of its first axis: it equals a
    // panel drawn from scratch with the final extremes.
    Display fresh;
    fresh.setMode(VideoMode::Ega);
    // The copy brings along the stored curves and final extremes. All panels are marked in it
    // because the blank display has nothing to keep.
    GraphSweep again = s;
    markAllPanels(again.panels);
    drawGraph(fresh, g, again);
    EXPECT_EQ(d.getImage(panelRect(layout, GraphCurve::Swr)).pixels,
              fresh.getImage(panelRect(layout, GraphCurve::Swr)).pixels);
}

TEST(ResponseGraph, ReferenceGraphOnTheOtherPageWithCommonAxes) {
    const ScreenGeometry g = geometryFor(VideoMode::Ega);
    Display d;
    d.setMode(VideoMode::Ega);
    GraphSweep s = twoMetreSweep();
    const GraphSource first{"/ant/", "TWOM", 7};
    // Gain rises from 10 to 11 dBi across the band. The second graph falls from 12.5 to 11.5, so
    // neither range alone gives the shared axis of 10 to 13.
    runSweep(d, g, s, [](double f) {
        return GraphPoint{static_cast<float>(f), static_cast<float>(10.0 + 0.25 * (f - 144.0)), 20.0f, 1.5f,
                          30.0f};
    });
    // The reference must be saved before the second sweep, which overwrites the current range and
    // curves.
    saveAsReference(s, first);
    EXPECT_EQ(s.savedLow, 144.0f);
    EXPECT_EQ(s.savedAnalysisCount, 7);

    // A second graph of the same design over part of the band, higher gain.
    s.currentLow = 145.0f;
    s.currentHigh = 147.0f;
    runSweep(d, g, s, [](double f) {
        return GraphPoint{static_cast<float>(f), static_cast<float>(12.5 - 0.5 * (f - 145.0)), 22.0f, 1.2f,
                          40.0f};
    });
    const GraphSource second{"/ant/", "TWOM", 9};
    drawReferenceGraphs(d, g, s, second);
    EXPECT_EQ(s.graphMode, GraphMode::Saved);
    EXPECT_EQ(s.currentLow, 145.0f); // the ranges are back in place
    EXPECT_EQ(s.savedLow, 144.0f);

    auto probeCurve = [&](const std::vector<GraphPoint>& points, float low, float high) {
        // panelPixel reads the current range, so the range of the graph being probed is put into a
        // copy. The value axes stay those of s, which both graphs share.
        GraphSweep view = s;
        view.currentLow = low;
        view.currentHigh = high;
        for (const GraphPoint& p : points) {
            const Pixel px = panelPixel(d, g, view, GraphCurve::Gain, World{p.frequency, p.gain});
            EXPECT_EQ(shownAt(d, px.x, px.y), 1) << p.frequency;
        }
    };
    // Shown first: the reference, on the axis both graphs share (10..13).
    EXPECT_EQ(textAt(d, 1, 75, 6), "Yagi 7");
    EXPECT_EQ(textAt(d, 1, 1, 2), "13");
    EXPECT_EQ(textAt(d, 12, 1, 2), "10");
    EXPECT_EQ(textAt(d, 13, 2, 4), " 144");
    probeCurve(s.savedCurves, s.savedLow, s.savedHigh);

    // The other page holds the current graph on the same axis.
    d.setShowPage(1 - d.showPage());
    // Each page keeps its own analysis count and frequency labels, while the value axis below is
    // the same as on the first page.
    EXPECT_EQ(textAt(d, 1, 75, 6), "Yagi 9");
    EXPECT_EQ(textAt(d, 1, 1, 2), "13");
    EXPECT_EQ(textAt(d, 12, 1, 2), "10");
    EXPECT_EQ(textAt(d, 13, 2, 4), " 145");
    probeCurve(s.currentCurves, s.currentLow, s.currentHigh);
}

TEST(ResponseGraph, Headings) {
    GraphSweep s;
    s.savedDirectory = "/ant/";
    s.savedFileName = "TWOM";
    s.savedAnalysisCount = 3;
    struct Case {
        GraphSource current;
        const char* currentHeading;
        const char* referenceHeading;
    };
    // The headings show the least that tells the graphs apart: analysis counts for the same
    // directory and file, full paths when the directory differs, and bare names when only the file
    // differs.
    const Case cases[] = {
        {{"/ant/", "TWOM", 12}, "Yagi 12", "Yagi 3"},
        {{"/old/", "TWOM", 12}, "/old/TWOM", "/ant/TWOM"},
        {{"/ant/", "SIXM", 12}, "SIXM", "TWOM"},
    };
    for (const Case& c : cases) {
        const GraphHeadings h = graphHeadings(c.current, s);
        EXPECT_EQ(h.current, c.currentHeading);
        EXPECT_EQ(h.reference, c.referenceHeading);
    }

    Display d;
    d.setMode(VideoMode::Ega);
    // The text is 70 + 15 = 85 characters, five more than the 80 columns hold, so its beginning
    // has to give way.
    drawGraphHeading(d, geometryFor(VideoMode::Ega), std::string(70, 'x') + "/long/path/NAME");
    EXPECT_EQ(textAt(d, 1, 71, 10), "/path/NAME"); // a long heading keeps its end
}

TEST(ResponseGraph, KeyBoxAndPrintHeading) {
    for (VideoMode mode : {VideoMode::Ega, VideoMode::EgaMono}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const ScreenGeometry g = geometryFor(mode);
        Display d;
        d.setMode(mode);
        drawGraphKeyBox(d, g);
        std::vector<std::string> expected = {"┌──────────────────────┐"};
        // The colour-changing key is listed only in a colour mode, making the box seven rows high
        // on EGA and six on monochrome EGA.
        if (g.colour) expected.push_back("│  F5    Change Colors │");
        for (const char* line :
             {"│  F8    Save Graph    │", "│  F10   Print Screen  │", "│ Space  Switch Graphs │",
              "│  Esc   Exit Graph    │", "└──────────────────────┘"})
            expected.emplace_back(line);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(textAt(d, 10 + static_cast<int>(i), 30, 24), expected[i]);
        // The row below the box must be blank, which catches a box drawn one line too tall.
        EXPECT_EQ(textAt(d, 10 + static_cast<int>(expected.size()), 30, 24), std::string(24, ' '));
    }

    // A title is centred in 80 columns: (80 - 4) / 2 = 38 spaces before FIVE. One longer than 80
    // gets no padding and is not cut. The hex escape ends after 1b because the following x is no
    // hex digit.
    EXPECT_EQ(graphPrintHeading(GraphMode::Current, "FIVE"),
              "\r\n\x1bx1" + std::string(38, ' ') + "FIVE\r\n\x1bx0");
    EXPECT_EQ(graphPrintHeading(GraphMode::Current, std::string(90, 'T')),
              "\r\n\x1bx1" + std::string(90, 'T') + "\r\n\x1bx0");
    // The saved graph prints no heading at all, not even the escape codes.
    EXPECT_EQ(graphPrintHeading(GraphMode::Saved, "FIVE"), "");
}

TEST(ResponseGraph, EmptyOrAbsurdRangesDrawFramesAndEnd) {
    const ScreenGeometry g = geometryFor(VideoMode::Ega);
    // Zero width, all zero, reversed, and two neighbouring huge values. Near 1e30 adding a step of
    // a few megahertz changes nothing, even in double, so a loop that waits for the frequency to
    // advance would never end.
    const float ranges[][2] = {{146.0f, 146.0f}, {0.0f, 0.0f}, {148.0f, 144.0f}, {1e30f, 1.0000001e30f}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r[0]);
        Display d;
        d.setMode(VideoMode::Ega);
        GraphSweep s;
        s.currentLow = r[0];
        s.currentHigh = r[1];
        runSweep(d, g, s, [](double f) {
            return GraphPoint{static_cast<float>(f), 10.0f, 20.0f, 1.5f, 30.0f};
        });
        const PixelRect p = panelRect(graphLayout(g), GraphCurve::Gain);
        EXPECT_EQ(d.pointAt(Pixel{p.left, p.top}), 5);
        EXPECT_EQ(d.pointAt(Pixel{p.right, p.top}), 5);
        if (r[1] > r[0]) continue; // an absurd but ordered range only has to end
        int marks = 0;             // no grid dot and no trace inside an empty range's panel
        // Colour 7 is the grid and 1 the gain trace. The label inside the panel has colour 8 and
        // is not counted.
        for (int y = p.top + 1; y < p.bottom; ++y)
            for (int x = p.left + 1; x < p.right; ++x)
                marks += d.pointAt(Pixel{x, y}) == 7 || d.pointAt(Pixel{x, y}) == 1;
        EXPECT_EQ(marks, 0);
    }
}

} // namespace
} // namespace qv
