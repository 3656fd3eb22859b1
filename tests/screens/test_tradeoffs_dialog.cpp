// The Tradeoffs dialog: typed shares, the F/B region and the dual-driven impedances.

#include "support/screen_fixture.h"

#include "screens/tradeoffs_dialog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

struct TradeoffsScreen : fixture::ScreenApp {
    explicit TradeoffsScreen(const std::string& keys, bool dual = false) : ScreenApp(keys) {
        fixture::buildYagi(app, {.elements = 5, .band = fixture::Band::Whole});
        app.design.dualDriven = dual;
        fixture::settle(app);
        app.ui.currentCommand = 't';
        openMenu();
    }
    bool run() {
        try {
            openTradeoffs(app);
            return true;
        } catch (const KeyScriptEnded&) {
            return false;
        }
    }
};

TEST(TradeoffsDialog, TypedGainShareIsStoredWithItsFactors) {
    TradeoffsScreen s("50{Enter}{Esc}");
    EXPECT_TRUE(s.run());
    const TradeoffWeights& w = s.app.tradeoffs;
    EXPECT_TRUE(std::fabs(w.gainShare - 0.5f) <= 1e-6f);
    EXPECT_TRUE(std::fabs(w.frontToBackShare - 0.25f) <= 1e-6f);
    EXPECT_TRUE(std::fabs(w.swrShare - 0.25f) <= 1e-6f);
    EXPECT_TRUE(std::fabs(w.gainFactor - 1.0) <= 1e-6);
    EXPECT_TRUE(std::fabs(w.swrFactor - 0.15) <= 1e-6);
    EXPECT_EQ(s.app.ui.popupLevel, 2);
    // The merit of the new weights is the reference.
    EXPECT_EQ(s.app.referenceMerit, s.app.meritValue);
}

TEST(TradeoffsDialog, RegionFieldShowsTheStoredStep) {
    TradeoffsScreen s("{Up}93{Enter}");
    EXPECT_FALSE(s.run());
    EXPECT_EQ(s.app.tradeoffs.fbRegion, 19);
    // Whole band: the box starts at row 10, the region is field 5 on row 16.
    EXPECT_NE(s.row(16).find("F/B Region   95\u2192180\u00b0"), std::string::npos) << s.row(16);
}

TEST(TradeoffsDialog, NewRegionRecomputesTheFrontToBackFromThePatterns) {
    TradeoffsScreen s("{Up}180{Enter}{Esc}");
    EXPECT_TRUE(s.run());
    EXPECT_EQ(s.app.tradeoffs.fbRegion, 36);
    const ResponseSet& set = s.app.analysis.responses;
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        const Response& r = set.response[static_cast<std::size_t>(f)];
        const double expected = r.gain - 10.0 * std::log10(static_cast<double>(set.sample(f, 36)));
        EXPECT_TRUE(std::fabs(r.frontToBack - expected) <= 1e-3) << r.frontToBack << " " << expected;
    }
    EXPECT_EQ(s.app.referenceMerit, s.app.meritValue);
}

TEST(TradeoffsDialog, PhasingLineMarksTheDesignFeedOnlyRecomputesTheSwr) {
    {
        TradeoffsScreen s("{Up}{Up}300{Enter}{Esc}", true);
        EXPECT_TRUE(s.run());
        EXPECT_EQ(s.app.design.phasingLineZ, 300.0f);
        EXPECT_TRUE(s.app.loop.designChanged);
    }
    {
        TradeoffsScreen s("{Up}150{Enter}{Esc}", true);
        EXPECT_TRUE(s.run());
        EXPECT_EQ(s.app.design.feedZ, 150.0f);
        EXPECT_FALSE(s.app.loop.designChanged);
        EXPECT_EQ(s.app.match.referenceZ, 150.0);
    }
}

} // namespace
} // namespace qv
