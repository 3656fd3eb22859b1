// The response graph's scales: the axis of each panel from its extremes, the
// clamps and the redraw rule, the frequency ticks and labels, and the dotted
// grid's steps.

#include "graphics/graph_axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

bool near(double a, double b, double tol = 1e-9) {
    return std::fabs(a - b) <= tol;
}

TEST(GraphAxes, AxisFromExtremes) {
    struct Case {
        GraphCurve curve;
        float maxValue, minValue;
        int top, bottom;
    };
    const Case cases[] = {
        {GraphCurve::Gain, 11.8f, 10.2f, 12, 10},
        {GraphCurve::Gain, 12.0f, 11.0f, 13, 11},
        {GraphCurve::Gain, 5.0f, -20.0f, 6, -9}, // the floor of the gain axis
        {GraphCurve::Gain, -15.0f, -20.0f, -8, -9},
        {GraphCurve::FrontToBack, 24.9f, 15.2f, 25, 15},
        {GraphCurve::FrontToBack, 25.0f, 15.0f, 30, 15},
        {GraphCurve::FrontToBack, 31.0f, 12.0f, 35, 10},
        {GraphCurve::FrontToBack, 12.0f, -3.0f, 15, -5}, // a minimum just below 0 stays on the panel
        {GraphCurve::FrontToBack, 12.0f, -12.0f, 15, -5},
        {GraphCurve::FrontToBack, -17.0f, -20.0f, 0, -5},
        {GraphCurve::Swr, 7.3f, 0.0f, 10, 1},
        {GraphCurve::Swr, 4.2f, 0.0f, 5, 1},
        {GraphCurve::Swr, 2.5f, 0.0f, 3, 1},
        {GraphCurve::Swr, 5.0f, 0.0f, 10, 1},
        {GraphCurve::Swr, 12.0f, 0.0f, 20, 1},
        {GraphCurve::Resistance, 62.0f, 18.0f, 70, 10},
        {GraphCurve::Resistance, 50.0f, 20.0f, 55, 20},
        {GraphCurve::Resistance, 100.0f, 30.0f, 120, 20},
        {GraphCurve::Resistance, 150.0f, 40.0f, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(panelLabel(c.curve)) + " " + std::to_string(c.maxValue) + " " +
                     std::to_string(c.minValue));
        const AxisRange a = axisRange(c.curve, c.maxValue, c.minValue);
        EXPECT_EQ(a.top, c.top);
        EXPECT_EQ(a.bottom, c.bottom);
    }
}

TEST(GraphAxes, DegenerateExtremesStillGiveAScale) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (GraphCurve c : kGraphCurves) {
        SCOPED_TRACE(panelLabel(c));
        const GraphPanel empty;
        for (const AxisRange a : {axisRange(c, empty.maxValue, empty.minValue), axisRange(c, nan, nan),
                                  axisRange(c, 0.5f, 0.5f)}) {
            EXPECT_GT(a.top, a.bottom);
            EXPECT_LE(a.top, 31000);
            EXPECT_GE(a.bottom, -31000);
        }
    }
}

TEST(GraphAxes, FoldClampAndRedrawRule) {
    GraphPanels panels;
    resetExtremes(panels);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    foldPoints(panels, {{144.0f, 11.0f, 20.0f, 1.5f, 30.0f},
                        {146.0f, -20.0f, -9.0f, 0.9f, 25.0f},
                        {148.0f, nan, nan, nan, nan}});
    EXPECT_EQ(panels[GraphCurve::Gain].maxValue, 11.0f);
    EXPECT_EQ(panels[GraphCurve::Gain].minValue, -20.0f);
    EXPECT_EQ(panels[GraphCurve::Swr].maxValue, 1.5f);
    EXPECT_EQ(panels[GraphCurve::Swr].minValue, 1e30f); // SWR keeps its maximum only
    EXPECT_EQ(panels[GraphCurve::Resistance].minValue, 25.0f);

    clampExtremes(panels);
    EXPECT_EQ(panels[GraphCurve::Gain].minValue, -9.0f);
    EXPECT_EQ(panels[GraphCurve::FrontToBack].minValue, -5.0f);

    // With the axes the extremes give, nothing leaves its panel: the deep
    // gain dip is drawn clipped at -9 instead of widening the axis.
    for (GraphCurve c : kGraphCurves) {
        GraphPanel& p = panels[c];
        const AxisRange a = axisRange(c, p.maxValue, p.minValue);
        p.top = a.top;
        p.bottom = a.bottom;
    }
    EXPECT_FALSE(markPanelsLeavingAxes(panels));

    struct Case {
        GraphCurve curve;
        float maxValue, minValue;
        bool leaves;
    };
    const Case cases[] = {
        {GraphCurve::Gain, 12.0f, 10.0f, false}, // top 12, bottom 10: on the edges is inside
        {GraphCurve::Gain, 12.01f, 10.0f, true},
        {GraphCurve::Gain, 11.0f, 9.99f, true},
        {GraphCurve::FrontToBack, 12.5f, 9.5f, true},
        {GraphCurve::Swr, 12.0f, -5.0f, false}, // SWR is judged at the top only
        {GraphCurve::Swr, 12.5f, 1.0f, true},
        {GraphCurve::Resistance, 11.0f, 9.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(panelLabel(c.curve)) + " " + std::to_string(c.maxValue));
        GraphPanel p;
        p.top = 12;
        p.bottom = c.curve == GraphCurve::Swr ? 1 : 10;
        p.maxValue = c.maxValue;
        p.minValue = c.minValue;
        EXPECT_EQ(leavesAxis(c.curve, p), c.leaves);
        GraphPanels one;
        for (GraphCurve other : kGraphCurves) {
            one[other].top = 100;
            one[other].bottom = -100;
            one[other].maxValue = 0.0f;
            one[other].minValue = 0.0f;
            one[other].redraw = true; // stale marks are cleared
        }
        one[c.curve] = p;
        EXPECT_EQ(markPanelsLeavingAxes(one), c.leaves);
        for (GraphCurve other : kGraphCurves)
            EXPECT_EQ(one[other].redraw, other == c.curve && c.leaves);
    }
}

TEST(GraphAxes, FrequencyScale) {
    struct Case {
        double low, high;
        double tick;
        const char* unit;
        const char* left;
        const char* right;
        int leftColumn, rightColumn, unitColumn;
    };
    const Case cases[] = {
        {144.0, 148.0, 1.0, "MHz", " 144", " 148", -1, 35, 21},
        {144.0, 146.0, 0.5, "MHz", " 144", " 146", -1, 35, 21},
        {144.0, 145.0, 0.2, "MHz", " 144", " 145", -1, 35, 21},
        {140.0, 150.0, 2.0, "MHz", " 140", " 150", -1, 35, 21},
        {144.1, 147.9, 1.0, "MHz", " 145", " 147", 7, 27, 21},
        // The left label on the low edge gets the right label's decimals.
        {14.0, 14.25, 0.05, "MHz", " 14.00", " 14.25", -1, 33, 21},
        {28.0, 29.7, 0.5, "MHz", " 28.0", " 29.5", -1, 32, 21},
        // A left label far into the scale sends the unit to the left...
        {144.51, 145.6, 0.5, "MHz", " 145.0", " 145.5", 14, 32, 3},
        // ...and a right label in the first half sends it to the right.
        {144.4, 145.42, 0.5, "MHz", " 144.5", " 145.0", 1, 19, 38},
        {1296.0, 1300.0, 1.0, "GHz", " 1.296", " 1.3", -1, 35, 21},
        {10368.0, 10370.0, 0.5, "GHz", " 10.368", " 10.37", -1, 33, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        const FrequencyScale s = frequencyScale(c.low, c.high);
        EXPECT_TRUE(near(s.tickStep, c.tick, 1e-12));
        EXPECT_EQ(s.unit, c.unit);
        EXPECT_EQ(s.leftText, c.left);
        EXPECT_EQ(s.rightText, c.right);
        EXPECT_EQ(s.leftColumn, c.leftColumn);
        EXPECT_EQ(s.rightColumn, c.rightColumn);
        EXPECT_EQ(s.unitColumn, c.unitColumn);
    }
}

TEST(GraphAxes, BandEdgesStoredAsSinglesKeepTheirScale) {
    // 14.2 and 14.1 as singles differ by a little less than 0.1; the scale is
    // still the one of a 0.1 MHz span.
    const FrequencyScale s = frequencyScale(14.1f, 14.2f);
    EXPECT_TRUE(near(s.tickStep, 0.02, 1e-12));
    const std::vector<double> ticks = frequencyTicks(s, 14.1f, 14.2f);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_TRUE(near(ticks.front(), 14.12, 1e-6));
    EXPECT_TRUE(near(ticks.back(), 14.18, 1e-6));
}

TEST(GraphAxes, TicksInsideTheRangeAndDotsOnThem) {
    const double ranges[][2] = {{144.0, 148.0}, {144.0, 150.0}, {144.1, 147.9},
                                {14.0, 14.35},  {50.0, 54.0},   {1296.0, 1300.0}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r[0]);
        const FrequencyScale s = frequencyScale(r[0], r[1]);
        const std::vector<double> ticks = frequencyTicks(s, r[0], r[1]);
        ASSERT_GE(ticks.size(), 1u);
        EXPECT_LE(ticks.size(), 10u);
        for (double x : ticks) {
            EXPECT_GT(x, r[0]);
            EXPECT_LT(x, r[1]);
            EXPECT_TRUE(near(x / s.tickStep, std::round(x / s.tickStep), 1e-6));
            // The dots of the horizontal lines, counted from one tick below
            // the first, pass through every tick.
            const double j = (x - (s.firstTick - s.tickStep)) / s.dotSpacing;
            EXPECT_TRUE(near(j, std::round(j), 1e-6));
        }
        EXPECT_TRUE(s.span / s.dotSpacing <= 50.0 + 1e-9);
    }
    EXPECT_TRUE(frequencyTicks(frequencyScale(146.0, 146.0), 146.0, 146.0).empty());
    EXPECT_TRUE(frequencyTicks(frequencyScale(1e30, 1e30 + 1e15), 1e30, 1e30 + 1e15).size() <= 4000u);
}

TEST(GraphAxes, GridSteps) {
    struct Case {
        int top, bottom;
        double major, highest, minor, firstDot;
    };
    const Case cases[] = {
        {12, 10, 0.5, 11.5, 0.1, 11.9}, {12, 11, 0.1, 11.9, 0.02, 11.98}, {3, 2, 0.1, 2.9, 0.02, 2.98},
        {25, 15, 2.0, 24.0, 0.4, 24.8}, {70, 10, 10.0, 60.0, 2.0, 68.0},  {10, 1, 2.0, 8.0, 0.4, 9.6},
        {5, 1, 1.0, 4.0, 0.2, 4.8},     {13, 2, 5.0, 10.0, 0.5, 12.5},    {200, 0, 50.0, 150.0, 10.0, 190.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.bottom));
        const GridSteps g = gridSteps(c.top, c.bottom);
        EXPECT_TRUE(near(g.majorStep, c.major));
        EXPECT_TRUE(near(g.highestMajor, c.highest, 1e-9));
        EXPECT_TRUE(near(g.minorStep, c.minor));
        EXPECT_TRUE(near(g.firstDot, c.firstDot, 1e-9));
    }
    const std::vector<double> lines = majorLines(gridSteps(70, 10), 10);
    ASSERT_EQ(lines.size(), 5u); // 60, 50, 40, 30, 20: the bottom edge is the frame
    EXPECT_TRUE(near(lines.back(), 20.0));
}

TEST(GraphAxes, DotsOfTheVerticalLinesMeetTheHorizontalLines) {
    // For every axis the rules give over realistic curves, each horizontal
    // line is at a dot height of the vertical lines, so the grid crosses cleanly.
    const float highest[] = {30.0f, 55.0f, 150.0f, 400.0f};
    for (GraphCurve c : kGraphCurves) {
        for (float hi = -4.0f; hi <= highest[static_cast<int>(c)]; hi += 0.7f) {
            for (float lo : {-12.0f, 0.5f, 1.0f, 9.3f, 18.0f, 47.0f}) {
                if (lo > hi) continue;
                const AxisRange a = axisRange(c, hi, lo);
                const GridSteps g = gridSteps(a.top, a.bottom);
                for (double y : majorLines(g, a.bottom)) {
                    const double k = (g.firstDot - y) / g.minorStep;
                    ASSERT_TRUE(near(k, std::round(k), 1e-6))
                        << panelLabel(c) << " axis " << a.top << ".." << a.bottom << " line " << y;
                }
            }
        }
    }
}

TEST(GraphAxes, ShortestDecimal) {
    EXPECT_EQ(shortestDecimal(70.0), "70");
    EXPECT_EQ(shortestDecimal(-5.0), "-5");
    EXPECT_EQ(shortestDecimal(14.25), "14.25");
    EXPECT_EQ(shortestDecimal(0.5), "0.5");
    EXPECT_EQ(shortestDecimal(std::numeric_limits<double>::quiet_NaN()), "0");
}

} // namespace
} // namespace qv
