// The Graph command's keys and what leaving it leaves behind: the design,
// its frequencies and figures as before, the pending command, the reference
// graph, and on a one-page display the recomputation and the redraw.

#include "support/screen_fixture.h"

#include "optimiser/recompute.h"
#include "screens/graph_screen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

struct GraphScreen : fixture::ScreenApp {
    GraphScreen(const std::string& keys, VideoMode mode, fixture::Band band) : ScreenApp(keys) {
        platform.enterMode(mode);
        app.screen = adapterGeometry(mode);
        initialisePopupAreas(app);
        fixture::buildYagi(app, {.elements = 5, .band = band});
        fixture::settle(app);
        app.loop.designPath = "/beams/FIVE";
        app.graph.pointCount = 11;
        app.ui.currentCommand = 'h';
        app.loop.recomputeNeeded = false;
    }
};

// Keys typed after the sweep (a key typed ahead would end it at once).
std::string afterSweep(const std::string& keys) {
    return "{Idle 1000000}" + keys;
}

TEST(GraphScreen, KeysLeaveWithTheDesignAsItWas) {
    const std::string f8 = std::string{'\0', static_cast<char>(66)};
    struct Case {
        const char* keys;
        VideoMode mode;
        fixture::Band band;
        std::string pending;
        bool reference; // a reference graph exists afterwards
        bool recompute; // the main loop analyses and draws the whole screen
    };
    const Case cases[] = {
        {"{Esc}", VideoMode::Ega, fixture::Band::Whole, "", true, false},
        {"h", VideoMode::Ega, fixture::Band::Single, "", true, false},
        {"z", VideoMode::Ega, fixture::Band::Whole, "z", true, false},
        {"Z", VideoMode::Ega, fixture::Band::Whole, "z", true, false},
        {"{Enter}", VideoMode::Hercules, fixture::Band::Whole, "\r", true, false},
        {"{F8}", VideoMode::Ega, fixture::Band::Single, "", true, false},
        {"x{Space}{Space}{Esc}", VideoMode::Ega, fixture::Band::Whole, "", true, false},
        // A key during the sweep ends it: no reference from a partial graph.
        {"{Idle 3}t", VideoMode::Ega, fixture::Band::Whole, "t", false, false},
        {"{Idle 3}{Esc}", VideoMode::Ega, fixture::Band::Whole, "", false, false},
        // One page: F8, Space and the key box are not there; the keys leave.
        {"{F8}", VideoMode::Cga, fixture::Band::Whole, f8, true, true},
        {"{Space}", VideoMode::Cga, fixture::Band::Whole, " ", true, true},
        {"x", VideoMode::Cga, fixture::Band::Single, "x", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string keys = c.keys;
        GraphScreen s(keys.rfind("{Idle", 0) == 0 ? keys : afterSweep(keys), c.mode, c.band);
        App& app = s.app;
        const BandFrequencies band = app.design.band;
        const Response mid = app.analysis.responses.response[kFrequencyMid];
        const Response low = app.analysis.responses.response[kFrequencyLow];
        const float reflector = app.design.elements[1].halfLength;
        const int mainPage = app.display().showPage();

        showResponseGraph(app);

        EXPECT_EQ(app.ui.pendingCommand, c.pending);
        EXPECT_EQ(app.graph.savedLow != 0.0f, c.reference);
        EXPECT_EQ(app.loop.recomputeNeeded, c.recompute);
        EXPECT_EQ(app.design.band.low, band.low);
        EXPECT_EQ(app.design.band.mid, band.mid);
        EXPECT_EQ(app.design.band.high, band.high);
        EXPECT_EQ(app.design.elements[1].halfLength, reflector);
        const Response& midNow = app.analysis.responses.response[kFrequencyMid];
        EXPECT_EQ(midNow.gain, mid.gain);
        EXPECT_EQ(midNow.swr, mid.swr);
        EXPECT_EQ(midNow.resistance, mid.resistance);
        EXPECT_EQ(app.analysis.responses.response[kFrequencyLow].swr, low.swr);
        EXPECT_EQ(app.analysis.responses.patternBank, 0);
        if (!c.recompute && app.graph.graphMode != GraphMode::Saved) {
            EXPECT_EQ(app.display().showPage(), mainPage);
        }
    }
}

// The reference graph belongs to the design it was drawn for and survives
// the next visit; F8 replaces it.
TEST(GraphScreen, ReferenceGraphSurvivesUntilF8) {
    GraphScreen s(afterSweep("{Esc}") + afterSweep("{Esc}") + afterSweep("{F8}"), VideoMode::Ega,
                  fixture::Band::Whole);
    App& app = s.app;
    showResponseGraph(app);
    ASSERT_EQ(app.graph.savedCurves.size(), 11u);
    EXPECT_EQ(app.graph.savedDirectory, "/beams/");
    EXPECT_EQ(app.graph.savedFileName, "FIVE");
    EXPECT_EQ(app.graph.savedLow, 14.0f);
    EXPECT_EQ(app.graph.savedHigh, 14.35f);
    const float firstGain = app.graph.savedCurves[5].gain;
    // dBd unless DB=DBI: the graph's gain is 2.15 dB below the analysis.
    EXPECT_TRUE(std::fabs(firstGain - (app.analysis.responses.response[kFrequencyMid].gain - 2.15f)) <=
                1e-3f);

    app.design.elements[3].halfLength *= 1.01f;
    fixture::settle(app);
    // A second visit with another design: Esc keeps the old reference ...
    showResponseGraph(app);
    EXPECT_EQ(app.graph.savedCurves[5].gain, firstGain);
    // ... F8 replaces it.
    showResponseGraph(app);
    EXPECT_NE(app.graph.savedCurves[5].gain, firstGain);
    EXPECT_EQ(app.graph.savedCurves[5].gain, app.graph.currentCurves[5].gain);
}

} // namespace
} // namespace qv
