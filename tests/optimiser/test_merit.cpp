// The figure of merit in both forms, with hand-computed values.

#include "optimiser/merit.h"

#include "analysis/model.h"
#include "design/design.h"
#include "design/settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

TradeoffWeights defaultWeights() {
    TradeoffWeights w;
    w.gainFactor = 2.0 * static_cast<double>(w.gainShare);
    w.fbFactor = 0.2 * static_cast<double>(w.frontToBackShare);
    w.swrFactor = 0.6 * static_cast<double>(w.swrShare);
    w.impedanceFactor = w.swrShare;
    return w;
}

MeritFigures figures(std::array<double, 3> gain, std::array<double, 3> fb, std::array<double, 3> r,
                     std::array<double, 3> swr) {
    MeritFigures m;
    for (std::size_t i = 0; i < 3; ++i) {
        m.gain[i + 1] = gain[i];
        m.frontToBack[i + 1] = fb[i];
        m.resistance[i + 1] = r[i];
        m.swr[i + 1] = swr[i];
    }
    return m;
}

TEST(Merit, DesignFrequencyPenalisesOnlyALowResistance) {
    const TradeoffWeights w = defaultWeights(); // minimumZ 10
    struct Case {
        double r;
        double impedanceTerm;
    };
    // z = (R - 10) / (R + 10) below 10 ohms, nothing above.
    const Case cases[] = {{25.0, 0.0}, {10.0, 0.0}, {5.0, -5.0 / 15.0}, {0.0, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        const MeritFigures m = figures({0.0, 8.0, 0.0}, {0.0, 20.0, 0.0}, {0.0, c.r, 0.0}, {0.0, 3.0, 0.0});
        // With the default weights about 0.67 per dB of gain and 0.067 per dB of F/B.
        const double expected = 0.6666666 * 8.0 + 0.0666667 * 20.0 + 0.3333333 * c.impedanceTerm;
        EXPECT_TRUE(std::abs(meritOf(w, MeritForm::DesignFrequency, m) - expected) <= 1e-5);
    }
}

TEST(Merit, WholeBandMeansSpreadAndFourthPowerSwr) {
    TradeoffWeights w = defaultWeights();
    // All SWR 1: no SWR term; no flatness: plain means.
    const MeritFigures flat =
        figures({6.0, 7.0, 8.0}, {18.0, 24.0, 15.0}, {20.0, 25.0, 30.0}, {1.0, 1.0, 1.0});
    EXPECT_TRUE(std::abs(meritOf(w, MeritForm::WholeBand, flat) - (0.6666666 * 7.0 + 0.0666667 * 19.0)) <=
                1e-5);

    // Flatness 0.5: gain 0.5 x 7 - 0.5 x 2.5 x sqrt(1 + 4 + 1) = 0.438138;
    // F/B 0.5 x 19 - 0.5 x 0.25 x sqrt(36 + 9 + 81) = 8.096891;
    // SWR (2, 1, 3): -((1 + 0 + 16) / 3)^(1/4) = -1.542879.
    w.flatness = 0.5f;
    const MeritFigures spread =
        figures({6.0, 7.0, 8.0}, {18.0, 24.0, 15.0}, {20.0, 25.0, 30.0}, {2.0, 1.0, 3.0});
    const double expected = 0.6666666 * 0.438138 + 0.0666667 * 8.096891 + 0.2 * -1.542879;
    EXPECT_TRUE(std::abs(meritOf(w, MeritForm::WholeBand, spread) - expected) <= 1e-5);
}

class MeritOnDesign : public ::testing::Test {
  protected:
    std::unique_ptr<Model> owner = std::make_unique<Model>();
    Model& app = *owner;

    void SetUp() override {
        app.tradeoffs = defaultWeights();
        app.design.elementCount = 3;
        app.design.band = {14.0f, 14.15f, 14.3f, 14.15f, false};
        const float gains[] = {0, 7.0f, 7.5f, 8.0f, 0};
        for (int i = 1; i <= 4; ++i) {
            auto& r = app.analysis.responses.response[static_cast<std::size_t>(i)];
            r.gain = gains[i];
            r.frontToBack = 20.0f;
            r.resistance = 25.0f;
            r.reactance = 0.0f;
        }
        app.analysis.responses.response[1].resistance = 35.0f; // SWR 1.4 at Low against Mid's 25 ohms
    }
};

TEST_F(MeritOnDesign, FormFollowsTheOptimisationFrequencyAndTheBand) {
    app.options.optimizationFrequency = OptimizationFrequency::All; // All, with a band: whole band
    app.referenceMerit = 5.0;
    evaluateMerit(app);
    // Transformer to Mid's 25 ohms: SWR 1.4, 1, 1, so the SWR term is -0.4 / 3^(1/4).
    const double means = 0.6666666 * 7.5 + 0.0666667 * 20.0;
    EXPECT_TRUE(std::abs(app.meritValue - (means - 0.2 * 0.303934)) <= 1e-5);
    EXPECT_FLOAT_EQ(app.meritChange, static_cast<float>(app.meritValue - 5.0));

    app.options.optimizationFrequency = OptimizationFrequency::Middle; // Middle: the Mid figures alone
    evaluateMerit(app);
    EXPECT_TRUE(std::abs(app.meritValue - means) <= 1e-5);

    app.options.optimizationFrequency = OptimizationFrequency::All;
    app.design.band.low = 0.0f; // no band: design frequency even with All
    app.design.band.high = 0.0f;
    EXPECT_FALSE(wholeBandOptimisation(app));
    evaluateMerit(app);
    EXPECT_TRUE(std::abs(app.meritValue - means) <= 1e-5);
}

} // namespace
} // namespace qv
