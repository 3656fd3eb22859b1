// The main screen's results panel: the figure pictures, the sketch radius,
// the shown F/B and the reference-curve comparison, and the columns drawn for
// single-frequency and band designs.

#include "platform/headless/headless_platform.h"
#include "screens/results_panel.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

TEST(ResultsPanel, FigurePictures) {
    struct Case {
        FigureLine line;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {frequencyLine(14.175), 1, " 14.175 MHz"},
        {frequencyLine(1296.0), 0, "1296.000 MHz"},
        {gainLine(7.234, "dBd"), 2, " 7.23 dBd"},
        {gainLine(-12.0, "dBi"), 1, "-12.00 dBi"},
        {frontToBackLine(23.456), 3, "23.46 dB"},
        {frontToBackLine(-10.5), 2, "-10.50 db"},
        {impedanceLine(35.1, -17.0), 2, "35.1-j17.0"},
        {impedanceLine(35.1, 170.4), 2, "35.1+j170"},
        {impedanceLine(150.0, -20.0), 3, "150-j20"},
        {impedanceLine(150.0, 220.0), 3, "150+j220"},
        {impedanceLine(50.0, 0.0), 2, "50.0+j 0.0"},
        // A number too wide for its field shows its overflow form cut to the field.
        {frequencyLine(1e30), 0, "%1000000 MHz"},
        {gainLine(123456.0, "dBd"), 2, "%1234 dBd"},
        {frontToBackLine(-1e9), 2, "%-1000 db"},
        {impedanceLine(1e7, -3e5), 3, "%10-j%30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.line.offset, c.offset);
        EXPECT_EQ(c.line.text, c.text);
    }
}

TEST(ResultsPanel, SketchRadiusScales) {
    EXPECT_TRUE(std::fabs(sketchRadius(10.0, PolarScale::Logarithmic) - std::pow(0.89, 5.0)) <= 1e-12);
    EXPECT_TRUE(std::fabs(sketchRadius(10.0, PolarScale::Linear) - 0.8) <= 1e-12);
    EXPECT_TRUE(std::fabs(sketchRadius(0.0, PolarScale::Logarithmic) - 1.0) <= 1e-12);
    EXPECT_EQ(sketchRadius(60.0, PolarScale::Linear), 0.0); // beyond the 50 dB scale
}

class PanelTest : public ::testing::Test {
  protected:
    HeadlessPlatform platform;
    App app{platform};

    void SetUp() override {
        platform.enterMode(VideoMode::Ega);
        app.design.elementCount = 3;
        for (int e = 1; e <= 3; ++e) {
            app.design.elements[static_cast<std::size_t>(e)].position = 2.5f * static_cast<float>(e - 1);
            app.design.elements[static_cast<std::size_t>(e)].halfLength =
                5.4f - 0.3f * static_cast<float>(e - 1);
        }
        app.design.band.mid = 14.0f;
        app.design.band.match = 14.0f;
        ResponseSet& rs = app.analysis.responses;
        for (int f = 1; f <= 3; ++f) {
            Response& r = rs.response[static_cast<std::size_t>(f)];
            r.gain = 7.22f + static_cast<float>(f);
            r.frontToBack = 14.0f;
            r.resistance = 35.1f;
            r.reactance = -17.0f;
            r.swr = 1.5f;
            for (int d = 0; d < kDirections; ++d)
                rs.sample(f, d) = static_cast<float>(std::pow(10.0, (7.22 + f - 0.5 * d) / 10.0));
        }
        app.loop.view = antennaViewFor(app.screen, app.design);
    }
    std::string row(int r) { return app.display().readBackText()[static_cast<std::size_t>(r - 1)]; }
};

TEST_F(PanelTest, ShownFrontToBackByMeasure) {
    app.tradeoffs.fbRegion = 18;
    app.options.backlobeMeasure = BacklobeMeasure::Average; // Average: the stored figure
    EXPECT_FLOAT_EQ(static_cast<float>(shownFrontToBack(app, 2)), 14.0f);
    app.options.backlobeMeasure =
        BacklobeMeasure::Peak; // Peak: against the largest rear sample, direction 18
    const double expect = 9.22 - (9.22 - 0.5 * 18);
    EXPECT_TRUE(std::fabs(shownFrontToBack(app, 2) - expect) <= 1e-3);
}

TEST_F(PanelTest, ReferenceCurves) {
    // Boom 5 m at 14 MHz: 0.2335 wavelengths.
    const double boom = 5.0 * 14.0 / 299.8;
    const double gain = 9.22 - 2.15;
    struct Case {
        ReferenceCurve curve;
        double ref;
    };
    const double a = 5.4075, b = 4.25;
    for (const Case c : {Case{ReferenceCurve::K1GQ, a * std::log(boom) + b},
                         Case{ReferenceCurve::DL6WU, a * std::log10(boom) + b},
                         Case{ReferenceCurve::WA2PHW, 10.0 * std::log10(a * boom + b)}}) {
        SCOPED_TRACE(static_cast<int>(c.curve));
        app.env.fom = c.curve;
        app.env.fomA = a;
        app.env.fomB = b;
        EXPECT_TRUE(std::fabs(referenceCurveDifference(app, 2) - (gain - c.ref)) <= 1e-4);
    }
}

TEST_F(PanelTest, SingleFrequencyShowsTheMidColumnOnly) {
    app.env.fom = ReferenceCurve::Off;
    drawResults(app);
    EXPECT_EQ(row(5).substr(34, 11), " 14.000 MHz");
    EXPECT_EQ(row(6).substr(35, 9), " 7.07 dBd");
    EXPECT_EQ(row(8).substr(35, 10), "35.1-j17.0");
    EXPECT_EQ(row(9).substr(37, 5), " 1.50");
    EXPECT_EQ(row(5).substr(0, 30), std::string(30, ' ')); // no Low column
    EXPECT_EQ(row(5).substr(50), std::string(30, ' '));    // no High column
}

// A huge frequency and a reference curve of huge numbers (FOM) keep to their
// fields: each column's figures end before the next column starts.
TEST_F(PanelTest, OverflowingFiguresStayInTheirColumns) {
    app.design.band.low = 1e30f;
    app.design.band.mid = 2e30f;
    app.design.band.high = 4e30f;
    app.env.fom = ReferenceCurve::K1GQ;
    app.env.fomA = 1e30;
    app.env.fomB = 1e30;
    drawResults(app);
    // Text column c is index c - 1 of the read-back row.
    EXPECT_EQ(row(5).substr(8, 12), "%1000000 MHz");
    EXPECT_EQ(row(5).substr(20, 13), std::string(13, ' '));
    EXPECT_EQ(row(5).substr(33, 12), "%2000000 MHz");
    EXPECT_EQ(row(5).substr(58, 12), "%4000000 MHz");
    for (const int c : {9, 34, 59}) {
        SCOPED_TRACE(c);
        const std::string line = row(11);
        EXPECT_EQ(line[static_cast<std::size_t>(c + 2)], '%');
        EXPECT_EQ(line.substr(static_cast<std::size_t>(c + 6), 3), " dB");
        if (c < 59) {
            EXPECT_EQ(line.substr(static_cast<std::size_t>(c + 9), 16), std::string(16, ' '));
        }
    }
}

TEST_F(PanelTest, BandDesignShowsThreeColumnsAndGroundElevation) {
    app.design.band.low = 13.9f;
    app.design.band.high = 14.3f;
    app.env.dBi = true;
    app.design.ground.mode = GroundMode::Height;
    app.analysis.elevationAngle = 12.5f;
    app.loop.sketchForm = SketchForm::Full; // E plane above ground: figures from row 5
    drawResults(app);
    EXPECT_EQ(row(5).substr(9, 11), " 13.900 MHz");
    EXPECT_EQ(row(5).substr(59, 11), " 14.300 MHz");
    EXPECT_EQ(row(6).substr(10, 9), " 8.22 dBi");
    EXPECT_EQ(row(6).substr(60, 9), "10.22 dBi");
    EXPECT_EQ(row(9).substr(12, 5), " 1.50");
    EXPECT_EQ(row(9).substr(62, 5), " 1.50");
    // Each column's elevation at c + 5 (the degree sign takes two bytes of UTF-8).
    const std::string el = "12.5\u00B0";
    EXPECT_EQ(row(11), std::string(13, ' ') + el + std::string(20, ' ') + el + std::string(20, ' ') + el +
                           std::string(12, ' '));
}

TEST_F(PanelTest, SketchesAndAntennaUseTheirColours) {
    drawSketches(mainPanel(app));
    drawAntenna(mainPanel(app));
    const Display& d = app.display();
    int sketch = 0, antenna = 0;
    const auto& px = d.drawPixels();
    for (std::uint8_t p : px) {
        sketch += p == 1;
        antenna += p == 7;
    }
    EXPECT_GT(sketch, 200);
    EXPECT_GT(antenna, 100);
    // The reflector is 100 rows tall (scaled) around the centre line, at the
    // left of the boom, which is centred on the screen.
    const int x =
        static_cast<int>(std::lround((0.0 - app.loop.view.worldLeft) / app.loop.view.metresPerColumn));
    EXPECT_EQ(d.pointAt(Pixel{x, app.loop.view.centreRow}), 7);
    EXPECT_TRUE(std::abs(x - (320 - static_cast<int>(std::lround(2.5 / app.loop.view.metresPerColumn)))) <=
                1);
}

// Rows of the draw page that hold a pixel of the attribute.
std::pair<int, int> rowsWith(const Display& d, int attribute) {
    int first = -1, last = -1;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            if (d.pointAt(Pixel{x, y}) == attribute) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST_F(PanelTest, ElevationSketchStaysAboveTheGround) {
    drawSketches(mainPanel(app));
    const auto [azimuthTop, azimuthBottom] = rowsWith(app.display(), 1);
    app.display().clearScreen();
    app.loop.sketchForm = SketchForm::ElevationHalf;
    drawSketches(mainPanel(app));
    const auto [top, bottom] = rowsWith(app.display(), 1);
    // Ground line at world y = -0.1 of the sketch window (-1..1 over the work area).
    const int groundRow = static_cast<int>(std::lround((1.0 + 0.1) / 2.0 * app.screen.workAreaBottom));
    EXPECT_TRUE(bottom <= groundRow + 1) << bottom;
    EXPECT_TRUE(top >= 0);
    EXPECT_GT(azimuthBottom, groundRow + 20); // the azimuth outline reaches below it
    EXPECT_EQ(azimuthTop, 0);                 // and touches the top with the forward lobe
}

TEST_F(PanelTest, RearRegionIsMarked) {
    drawSketches(mainPanel(app));
    app.tradeoffs.fbRegion = 18;
    drawRearRegion(mainPanel(app));
    const auto [top, bottom] = rowsWith(app.display(), 4);
    // The rear region (90..180 degrees, from the segment that ends at 90) lies
    // below the sketch centre; that first segment starts 9 rows above it.
    const int centre = app.screen.workAreaBottom / 2;
    EXPECT_TRUE(top >= centre - 10) << top;
    EXPECT_TRUE(bottom > centre) << bottom;
    EXPECT_GT(rowsWith(app.display(), 1).first, -1); // the front half stays in colour 1
}

TEST_F(PanelTest, GammaRodStandsBesideTheDrivenElement) {
    app.match.type = MatchType::Gamma;
    app.match.rodLength[2] = 0.5f;
    drawAntenna(mainPanel(app));
    const AntennaView& v = app.loop.view;
    const double xr = 2.5 + 0.05 * 5.1;
    const int x = static_cast<int>(std::lround((xr - v.worldLeft) / v.metresPerColumn));
    const int rodTop = v.centreRow - static_cast<int>(std::lround(0.5 / v.metresPerRow));
    int lit = 0;
    for (int y = rodTop + 1; y < v.centreRow; ++y)
        for (int dx = -1; dx <= 1; ++dx)
            lit += app.display().pointAt(Pixel{x + dx, y}) == 7;
    EXPECT_GE(lit, v.centreRow - rodTop - 2);
}

} // namespace
} // namespace qv
