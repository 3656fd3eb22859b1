#pragma once
// Designs built in code for the optimiser's and the match dialog's tests, a
// headless screen for the dialogs, and the settling that the command loop does
// before it waits for a command (analyses, SWR, match re-tuning, snapshot and
// merit).

#include "analysis/analysis.h"
#include "editing/snapshot.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/search.h"
#include "optimiser/tradeoffs.h"
#include "shell/app.h"
#include "shell/popup.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qv::fixture {

enum class Band { Single, Whole };
enum class Quality { Tuned, Mediocre };

struct YagiRecipe {
    int elements = 3;
    double lowMhz = 14.0;
    double midMhz = 14.175;
    double highMhz = 14.35;
    double radiusM = 0.0125;
    Band band = Band::Single;
    Quality quality = Quality::Tuned;
};

// A conventional Yagi in wavelengths of Mid: reflector, driven element and
// directors getting shorter and further apart; the mediocre variant has
// equal directors on equal spacings and a long driven element.
inline void buildYagi(App& app, const YagiRecipe& recipe) {
    Design& d = app.design;
    d = Design{};
    d.title = "Test Yagi";
    d.elementCount = static_cast<std::int16_t>(recipe.elements);
    const double lambda = kSpeedOfLight / recipe.midMhz;
    double position = 0.0;
    for (int e = 1; e <= recipe.elements; ++e) {
        double half = 0.0;
        double gap = 0.0;
        const int k = e - 2; // director number for e >= 3
        if (e == 1) {
            half = 0.252;
        } else if (e == 2) {
            half = recipe.quality == Quality::Tuned ? 0.236 : 0.242;
            gap = 0.18;
        } else if (recipe.quality == Quality::Tuned) {
            half = 0.224 - 0.002 * std::min(k, 8);
            gap = std::min(0.1 + 0.04 * (k - 1), 0.32);
        } else {
            half = 0.226;
            gap = 0.15;
        }
        position += gap * lambda;
        Element& el = d.elements[static_cast<std::size_t>(e)];
        el.position = static_cast<float>(position);
        el.halfLength = static_cast<float>(half * lambda);
        el.radius = static_cast<float>(recipe.radiusM);
        el.taper.sectionCount = 1;
        el.taper.diameter[1] = static_cast<float>(2.0 * recipe.radiusM);
        el.taper.length[1] = el.halfLength;
    }
    if (recipe.band == Band::Whole) {
        d.band.low = static_cast<float>(recipe.lowMhz);
        d.band.high = static_cast<float>(recipe.highMhz);
    }
    d.band.mid = static_cast<float>(recipe.midMhz);
    d.band.match = d.band.mid;
    d.wavelength = static_cast<float>(lambda);
    d.phasingLineZ = 230.0f;
    d.feedZ = 200.0f;
    app.match = MatchSettings{};
    app.options = AnalysisOptions{};
    app.options.optimizationFrequency = recipe.band == Band::Whole ? 1 : 0;
    app.options.conductorLosses = 0;
    app.options.backlobeMeasure = 0; // Average
    app.tradeoffs = TradeoffWeights{};
    app.editing = EditingState{};
    computeTradeoffFactors(app);
    resetFixedMarks(app);
    prepareAnalysis(app);
}

// What the command loop does after a change before it waits for a key.
// The keyboard is not polled meanwhile, so a test's key script stays whole.
inline void settle(App& app) {
    auto keys = std::move(app.analysis.pollKey);
    app.analysis.pollKey = [](App&) { return 0; };
    if (app.design.band.bandMode()) {
        analyseLow(app);
        analyseHigh(app);
        if (!app.design.dualDriven && app.match.type == MatchType::Transformer) analyseMatchImpedance(app);
    }
    analyseMid(app);
    if (!app.analysis.optimiseAll) matchFromMid(app);
    computeSwr(app);
    saveSnapshot(app);
    adjustMatchFrequency(app, MatchMessage::Hidden);
    restoreSnapshotCurrents(app);
    evaluateMeritAndSave(app);
    app.analysis.pollKey = std::move(keys);
}

// The merit of the design as it stands, analysed at the optimisation
// frequencies and the match frequency; leaves the snapshot alone.
inline double meritNow(App& app) {
    const double reference = app.optimiser.referenceMerit;
    if (app.analysis.optimiseAll) {
        analyseForOptimiser(app, kFrequencyLow);
        analyseForOptimiser(app, kFrequencyHigh);
        if (!app.design.dualDriven && app.match.type == MatchType::Transformer)
            analyseForOptimiser(app, kFrequencyMatch);
    }
    analyseForOptimiser(app, kFrequencyMid);
    if (!app.analysis.optimiseAll) matchFromMid(app);
    evaluateMerit(app);
    app.optimiser.referenceMerit = reference;
    return app.optimiser.meritValue;
}

// Makes the analysis see a key after a number of polls (0 = never).
inline void keyAfterPolls(App& app, int polls, int key) {
    auto count = std::make_shared<int>(0);
    app.analysis.pollKey = [count, polls, key](App&) {
        ++*count;
        return polls > 0 && *count == polls ? key : 0;
    };
}

// A headless App on the EGA screen with a key script, for the dialogs.  When
// the script is used up the dialog's key wait throws KeyScriptEnded, with the
// dialog still on the screen.
struct ScreenApp {
    HeadlessPlatform platform;
    App app{platform};
    explicit ScreenApp(const std::string& keys) : platform(keys, ScriptEnd::Throw) {
        platform.enterMode(VideoMode::Ega);
        app.screen = adapterGeometry(VideoMode::Ega);
        initialisePopupAreas(app);
    }
    // The two menu boxes that frame every dialog (the dialog's box is level 3).
    void openMenu() {
        openPopup(app, 2, 4, 3, 14);
        openPopup(app, 2, 4, 20, 14);
    }
    std::string row(int r) { return app.display().readBackText()[static_cast<std::size_t>(r - 1)]; }
};

} // namespace qv::fixture
