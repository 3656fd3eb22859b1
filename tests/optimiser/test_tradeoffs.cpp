// The share rebalancing of the Tradeoffs dialog and the F/B region field.

#include "design_fixture.h"

#include "optimiser/tradeoffs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

struct Typed {
    int field = 0;
    double value = 0.0;
    double gain = 0.0; // expected shares after the change
    double fb = 0.0;
    double swr = 0.0;
};

// Types a sequence of values into one opening of the dialog.
void typeSequence(ShareBalance shares, std::initializer_list<Typed> steps) {
    int n = 0;
    for (const Typed& t : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n << ": field " << t.field << " = " << t.value);
        const double old[4] = {0.0, shares.value[1], shares.value[2], shares.value[3]};
        shares.value[t.field] = t.value;
        rebalanceShares(shares, t.field, old);
        EXPECT_TRUE(std::fabs(shares.value[1] - t.gain) <= 1e-4) << shares.value[1];
        EXPECT_TRUE(std::fabs(shares.value[2] - t.fb) <= 1e-4) << shares.value[2];
        EXPECT_TRUE(std::fabs(shares.value[3] - t.swr) <= 1e-4) << shares.value[3];
        EXPECT_TRUE(std::fabs(shares.value[1] + shares.value[2] + shares.value[3] - 100.0) <= 1e-4);
    }
}

ShareBalance startingAt(double gain, double fb, double swr) {
    ShareBalance s;
    s.value[1] = gain;
    s.value[2] = fb;
    s.value[3] = swr;
    return s;
}

TEST(Tradeoffs, FirstChangeKeepsTheOthersInProportion) {
    const double third = 100.0 / 3.0;
    typeSequence(startingAt(third, third, third), {{1, 50.0, 50.0, 25.0, 25.0}});
    typeSequence(startingAt(20.0, 60.0, 20.0), {{2, 80.0, 10.0, 80.0, 10.0}});
}

TEST(Tradeoffs, LaterChangesKeepTheShareSetBefore) {
    const double third = 100.0 / 3.0;
    typeSequence(startingAt(third, third, third), {
                                                      {1, 50.0, 50.0, 25.0, 25.0},
                                                      {2, 40.0, 50.0, 40.0, 10.0},
                                                      // Gain would need -10: it becomes 0 and F/B gives way.
                                                      {3, 70.0, 0.0, 30.0, 70.0},
                                                  });
}

TEST(Tradeoffs, TypingTheSameFieldAgainKeepsThePreviousOne) {
    typeSequence(startingAt(50.0, 25.0, 25.0), {
                                                   {1, 60.0, 60.0, 20.0, 20.0},
                                                   {2, 30.0, 60.0, 30.0, 10.0},
                                                   {2, 20.0, 60.0, 20.0, 20.0},
                                               });
}

TEST(Tradeoffs, AFullShareCannotBeLoweredDirectly) {
    typeSequence(startingAt(100.0, 0.0, 0.0), {
                                                  {1, 80.0, 100.0, 0.0, 0.0},
                                                  {2, 20.0, 80.0, 20.0, 0.0},
                                              });
}

TEST(Tradeoffs, ValuesAbove100AreCut) {
    typeSequence(startingAt(40.0, 30.0, 30.0), {{3, 250.0, 0.0, 0.0, 100.0}});
}

TEST(Tradeoffs, RegionFieldIsKeptInFiveDegreeSteps) {
    const struct {
        double typed;
        int region;
    } cases[] = {{93.0, 19}, {0.0, 1}, {999.0, 36}, {90.0, 18}, {92.4, 18}, {180.0, 36}, {5.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(fbRegionFromDegrees(c.typed), c.region);
    }
}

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
    EXPECT_EQ(s.app.optimiser.referenceMerit, s.app.optimiser.meritValue);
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
    EXPECT_EQ(s.app.optimiser.referenceMerit, s.app.optimiser.meritValue);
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
