#pragma once
// Designs built in code for the engine's tests, the settling that the command
// loop does before it waits for a command (analyses, SWR, match re-tuning,
// snapshot and merit), and an observer that stops a search after a number of
// key checks.

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "analysis/snapshot.h"
#include "design/design_file.h"
#include "design/fixed_marks.h"
#include "design/settings.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/recompute.h"
#include "optimiser/search.h"

#include <algorithm>
#include <memory>
#include <string>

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
inline void buildYagi(Model& app, const YagiRecipe& recipe) {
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
    app.options.optimizationFrequency =
        recipe.band == Band::Whole ? OptimizationFrequency::All : OptimizationFrequency::Middle;
    app.options.conductorLosses = ConductorLosses::No;
    app.options.backlobeMeasure = BacklobeMeasure::Average; // Average
    app.tradeoffs = TradeoffWeights{};
    app.snapshot = DesignSnapshot{};
    computeTradeoffFactors(app.tradeoffs);
    resetFixedMarks(app.fixedMarks, app.design);
    prepareAnalysis(app);
}

// A bundled example as the main sequence loads it, with the built-in settings.
inline void loadExample(Model& model, const std::string& name) {
    computeTradeoffFactors(model.tradeoffs);
    loadDesignFile(model, std::string(QV_SOURCE_DIR) + "/examples/" + name);
    prepareAnalysis(model);
    resetFixedMarks(model.fixedMarks, model.design);
}

// What the command loop does after a change before it waits for a key, with
// no key checks on the way.
inline void settle(Model& app) {
    EngineObserver* observer = app.observer;
    app.observer = &nullObserver();
    analyseAsAfterLoading(app);
    app.observer = observer;
}

// The merit of the design as it stands, analysed at the optimisation
// frequencies and the match frequency; leaves the snapshot alone.
inline double meritNow(Model& app) {
    const double reference = app.referenceMerit;
    if (app.analysis.optimiseAll) {
        analyseForOptimiser(app, kFrequencyLow);
        analyseForOptimiser(app, kFrequencyHigh);
        if (!app.design.dualDriven && app.match.type == MatchType::Transformer)
            analyseForOptimiser(app, kFrequencyMatch);
    }
    analyseForOptimiser(app, kFrequencyMid);
    if (!app.analysis.optimiseAll) matchFromMid(app);
    evaluateMerit(app);
    app.referenceMerit = reference;
    return app.meritValue;
}

// Stops a running search at the given key check (0 = never); the checks are
// counted.
struct StopAfterChecks : EngineObserver {
    explicit StopAfterChecks(int stopAtCheck = 0) : stopAt(stopAtCheck) {}
    KeyCheck checkKey(Model&) override {
        ++checks;
        return stopAt > 0 && checks == stopAt ? KeyCheck::Stop : KeyCheck::Continue;
    }
    int stopAt = 0;
    int checks = 0;
};

} // namespace qv::fixture
