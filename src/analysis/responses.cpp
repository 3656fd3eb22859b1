// Response figures: forward gain, front-to-back ratio and the sampled pattern
// from the element currents, the analysis entry points, the status-line
// analysis counter, the key poll while a search runs, and the exchange with
// the optimiser's saved trial.
//
// The far field of direction d is the sum over the elements of
// I(e) e^(j k' pos(e) cos d) broadsideFactor(e).  The analysis evaluates a
// whole block of directions at once with the elements in the outer loop and
// the directions in the inner loop, so the inner loop vectorises and every
// direction still adds its elements in order 1..N.

#include "analysis/analysis.h"
#include "analysis/fast_trig.h"
#include "shell/app.h"
#include "base/errors.h"
#include "shell/keys.h"
#include "base/tables.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qv {

namespace {

constexpr int kPlaneH = 0;
constexpr int kBacklobePeak = 1;
constexpr int kOptimiseAll = 1;
constexpr int kCounterColour = 11;

// Element terms of the far-field sum for the current solution.
struct FarFieldTerms {
    int count = 0;
    double phaseScale[kMaxElements + 1] = {}; // pos(e) x effective wavenumber
    double a[kMaxElements + 1] = {};          // Re I x broadside factor
    double b[kMaxElements + 1] = {};          // Im I x broadside factor
    float position[kMaxElements + 1] = {};
};

void loadTerms(const App& app, FarFieldTerms& t) {
    const AnalysisState& s = app.analysis;
    t.count = app.design.elementCount;
    for (int e = 1; e <= t.count; ++e) {
        const auto ue = static_cast<std::size_t>(e);
        const double f = s.factors.broadsideFactor[ue];
        t.position[e] = app.design.elements[ue].position;
        t.phaseScale[e] = double(t.position[e]) * s.effectiveWavenumber;
        t.a[e] = double(s.currents.re[ue]) * f;
        t.b[e] = double(s.currents.im[ue]) * f;
    }
}

// |A|^2 for count consecutive direction slots from firstSlot, whose cosines
// are cosD.  The phase factors come from the frequency index's phase table;
// an element whose position moved (or a new effective wavenumber) has its
// factors recomputed for the slots asked for.
void directionPowers(AnalysisState& s, const FarFieldTerms& t, int firstSlot, const double* cosD, int count,
                     double* power) {
    PhaseCacheSlot& pc = s.cache.phase[static_cast<std::size_t>(std::clamp<int>(s.frequencyIndex, 0, 4))];
    if (pc.wavenumber != s.effectiveWavenumber || pc.elevationCos != s.elevationCos) {
        pc.wavenumber = s.effectiveWavenumber;
        pc.elevationCos = s.elevationCos;
        pc.filled.fill(0);
    }
    const std::uint64_t need = ((std::uint64_t{1} << count) - 1) << firstSlot;
    double accRe[kPhaseSlots];
    double accIm[kPhaseSlots];
    for (int d = 0; d < count; ++d) {
        accRe[d] = 0.0;
        accIm[d] = 0.0;
    }
    for (int e = 1; e <= t.count; ++e) {
        const auto ue = static_cast<std::size_t>(e);
        double* cosPsi = pc.cosPsi.data() + ue * kPhaseSlots + static_cast<std::size_t>(firstSlot);
        double* sinPsi = pc.sinPsi.data() + ue * kPhaseSlots + static_cast<std::size_t>(firstSlot);
        if (pc.position[ue] != t.position[e]) {
            pc.position[ue] = t.position[e];
            pc.filled[ue] = 0;
        }
        if ((pc.filled[ue] & need) != need) {
            const double ps = t.phaseScale[e];
            for (int d = 0; d < count; ++d) fast::sinCos(ps * cosD[d], sinPsi[d], cosPsi[d]);
            pc.filled[ue] |= need;
        }
        const double a = t.a[e];
        const double b = t.b[e];
        for (int d = 0; d < count; ++d) {
            accRe[d] += a * cosPsi[d] - b * sinPsi[d];
            accIm[d] += a * sinPsi[d] + b * cosPsi[d];
        }
    }
    for (int d = 0; d < count; ++d) power[d] = accRe[d] * accRe[d] + accIm[d] * accIm[d];
}

// Gain from |A|^2 for a direction with the given sine, in the analysis plane.
double gainFromPower(const App& app, double power, double sinD, int direction) {
    const AnalysisState& s = app.analysis;
    if (app.options.analysisPlane != kPlaneH)
        return double(s.eFactor[static_cast<std::size_t>(direction)]) * power * s.gainScale;
    double g = power / double(s.powerReference);
    const double k = s.wavenumber;
    const double dist = app.design.ground.distance;
    switch (app.design.ground.mode) {
    case GroundMode::Stacked: {
        const double c = std::cos(k * dist * sinD / 2.0);
        g *= 2.0 * c * c;
        break;
    }
    case GroundMode::Height: {
        const double sn = std::sin(k * dist * sinD);
        g *= 4.0 * sn * sn;
        break;
    }
    case GroundMode::FreeSpace: break;
    }
    return g;
}

// Status counter: one more analysis, and its number on the status line.
void countAnalysis(App& app) {
    std::int32_t& count = app.design.analysisCount;
    ++count;
    const std::string digits = std::to_string(count);
    const std::string text = " " + digits; // the sign position of the printed number
    Display& display = app.display();
    const int previousColour = display.colour();
    if (app.screen.colour) display.setColour(kCounterColour);
    if (count % 10 != 0)
        display.writeText(Cell{25, static_cast<int>(text.size()) + 4}, digits.substr(digits.size() - 1));
    else
        display.writeText(Cell{25, 6}, digits);
    display.setColour(previousColour);
}

// The key poll of a running search; true when the analysis must stop.
bool pollDuringSearch(App& app) {
    AnalysisState& s = app.analysis;
    const int key = s.pollKey ? s.pollKey(app) : readKey(app);
    if (key == Key::None) return false;
    if (s.search == SearchActivity::Optimising && (key == Key::Up || key == Key::Down)) {
        if (key == Key::Up)
            app.loop.currentScale = static_cast<float>(double(app.loop.currentScale) * 1.1);
        else
            app.loop.currentScale = static_cast<float>(double(app.loop.currentScale) / 1.1);
        if (s.refreshDisplay) {
            swapTrial(app);
            s.refreshDisplay(app);
            swapTrial(app);
        }
        return false;
    }
    if (key != app.ui.currentCommand) {
        if (!s.pollKey) {
            app.ui.pendingCommand = app.ui.keyLower;
        } else if (key < 1000) {
            // A test's key source bypasses readKey: keep the key itself.
            app.ui.pendingCommand = std::string(1, static_cast<char>(key));
        } else {
            app.ui.pendingCommand = std::string{'\0', static_cast<char>(key - 1000)};
        }
    }
    s.stopRequested = true;
    return true;
}


// Steps 3 to 8 of the analysis: solve, gain, pattern, F/B.
void analyseBody(App& app) {
    AnalysisState& s = app.analysis;
    const int f = s.frequencyIndex;
    solveCurrents(app, f);
    if (f == kFrequencyMatch) return;

    const double k = s.wavenumber;
    const bool hPlane = app.options.analysisPlane == kPlaneH;
    if (!(s.powerReference != 0.0f)) raiseError(ErrorCondition::Computation, "zero input power");
    s.gainScale = 1.0 / double(s.powerReference);
    s.effectiveWavenumber = k;
    double forwardSin = directionSin[0];
    double forwardCos = directionCos[0];
    int firstFront = 1;
    switch (app.design.ground.mode) {
    case GroundMode::Stacked: s.gainScale *= 2.0; break;
    case GroundMode::Height: {
        const double t = 2.0 * std::sin(k * double(app.design.ground.distance) * double(s.elevationSin));
        s.gainScale *= t * t;
        if (!hPlane) {
            s.effectiveWavenumber = k * double(s.elevationCos);
        } else {
            forwardSin = s.elevationSin;
            forwardCos = s.elevationCos;
            firstFront = 0;
        }
        break;
    }
    case GroundMode::FreeSpace: break;
    }

    FarFieldTerms terms;
    loadTerms(app, terms);

    // Forward gain.
    double power = 0.0;
    directionPowers(s, terms, firstFront == 0 ? kDirections : 0, &forwardCos, 1, &power);
    const double forward = gainFromPower(app, power, forwardSin, 0);
    Response& resp = s.responses.response[static_cast<std::size_t>(f)];
    resp.gain = static_cast<float>(toDecibels(forward));
    if (s.mode == AnalysisMode::ForwardOnly) return;
    resp.valid = 1;
    s.responses.sample(f, 0) = static_cast<float>(forward);

    // The pattern (front directions only in the full mode) and the rear region.
    const int nBack = rearRegionStart(app);
    const int first = s.mode == AnalysisMode::FullPattern ? firstFront : nBack;
    if (first > kDirections - 1) return;
    const int count = kDirections - first;
    double cosD[kDirections];
    double powers[kDirections];
    for (int d = 0; d < count; ++d) cosD[d] = directionCos[static_cast<std::size_t>(first + d)];
    directionPowers(s, terms, first, cosD, count, powers);
    const bool peak = app.options.backlobeMeasure == kBacklobePeak;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const int d = first + i;
        const double g = gainFromPower(app, powers[i], directionSin[static_cast<std::size_t>(d)], d);
        s.responses.sample(f, d) = static_cast<float>(g);
        if (d >= nBack) {
            const double g2 = g * g;
            sum += peak ? g2 * g2 : g;
        }
    }
    const double p = peak ? 4.0 : 1.0;
    const double mean = sum / double(kDirections - nBack);
    resp.frontToBack = static_cast<float>(double(resp.gain) - toDecibels(mean) / p);
}

void analyseAt(App& app, int frequencyIndex, AnalysisMode mode) {
    app.analysis.frequencyIndex = static_cast<std::int16_t>(frequencyIndex);
    app.analysis.mode = mode;
    analyseFrequency(app);
}

} // namespace

// ---------------------------------------------------------------------------

void analyseFrequency(App& app) {
    AnalysisState& s = app.analysis;
    if (s.search != SearchActivity::None && pollDuringSearch(app)) return;
    countAnalysis(app);
    analyseBody(app);
}

void analyseLow(App& app) { analyseAt(app, kFrequencyLow, AnalysisMode::FullPattern); }
void analyseMid(App& app) { analyseAt(app, kFrequencyMid, AnalysisMode::FullPattern); }
void analyseHigh(App& app) { analyseAt(app, kFrequencyHigh, AnalysisMode::FullPattern); }
void analyseMatchImpedance(App& app) { analyseAt(app, kFrequencyMatch, AnalysisMode::ForwardOnly); }

void analyseForOptimiser(App& app) {
    const AnalysisMode mode =
        app.tradeoffs.frontToBackShare == 0.0f ? AnalysisMode::ForwardOnly : AnalysisMode::FrontToBack;
    analyseAt(app, app.analysis.frequencyIndex, mode);
}

void analyseForOptimiser(App& app, int frequencyIndex) {
    app.analysis.frequencyIndex = static_cast<std::int16_t>(frequencyIndex);
    analyseForOptimiser(app);
}

void analyseSweepPoint(App& app) {
    app.analysis.mode = AnalysisMode::FrontToBack;
    analyseBody(app);
}

void analyseSweepPoint(App& app, int frequencyIndex) {
    app.analysis.frequencyIndex = static_cast<std::int16_t>(frequencyIndex);
    analyseSweepPoint(app);
}

double gainInDirection(App& app, int direction) {
    const int d = std::clamp(direction, 0, kDirections - 1);
    FarFieldTerms terms;
    loadTerms(app, terms);
    const double cosD = directionCos[static_cast<std::size_t>(d)];
    double power = 0.0;
    directionPowers(app.analysis, terms, d, &cosD, 1, &power);
    return gainFromPower(app, power, directionSin[static_cast<std::size_t>(d)], d);
}

double toDecibels(double x) {
    if (!(x > 0.0)) return -200.0;
    return std::log(x) * kTenInvLn10;
}

int rearRegionStart(const App& app) {
    return std::clamp<int>(app.tradeoffs.fbRegion, 1, kDirections - 1);
}

float frontToBackFromSamples(App& app, int frequencyIndex) {
    const Response& resp = app.analysis.responses.response[static_cast<std::size_t>(frequencyIndex)];
    const int nBack = rearRegionStart(app);
    const bool peak = app.options.backlobeMeasure == kBacklobePeak;
    double sum = 0.0;
    for (int d = nBack; d < kDirections; ++d) {
        const double g = app.analysis.responses.sample(frequencyIndex, d);
        sum += peak ? g * g * g * g : g;
    }
    const double p = peak ? 4.0 : 1.0;
    return static_cast<float>(double(resp.gain) - toDecibels(sum / double(kDirections - nBack)) / p);
}

void swapTrial(App& app) {
    SavedTrial& t = app.analysis.savedTrial;
    for (int e = 1; e <= kMaxElements; ++e) {
        const auto ue = static_cast<std::size_t>(e);
        Element& el = app.design.elements[ue];
        std::swap(el.position, t.position[ue]);
        std::swap(el.halfLength, t.halfLength[ue]);
    }
    for (int f = 1; f <= 4; ++f) {
        const auto uf = static_cast<std::size_t>(f);
        Response& r = app.analysis.responses.response[uf];
        std::swap(r.gain, t.gain[uf]);
        std::swap(r.frontToBack, t.frontToBack[uf]);
        std::swap(r.resistance, t.resistance[uf]);
        std::swap(r.reactance, t.reactance[uf]);
        std::swap(r.swr, t.swr[uf]);
    }
    std::swap(app.analysis.frequencyIndex, t.frequencyIndex);
}

void matchFromMid(App& app) {
    auto& resp = app.analysis.responses.response;
    app.design.band.match = app.design.band.mid;
    resp[kFrequencyMatch].resistance = resp[kFrequencyMid].resistance;
    resp[kFrequencyMatch].reactance = resp[kFrequencyMid].reactance;
}

void selectFrequencyRanges(App& app) {
    AnalysisState& s = app.analysis;
    const bool band = app.design.band.bandMode();
    s.optimiseAll = band && app.options.optimizationFrequency == kOptimiseAll;
    s.displayRange = band ? FrequencyRange{kFrequencyLow, kFrequencyHigh} : FrequencyRange{kFrequencyMid, kFrequencyMid};
    if (s.optimiseAll) {
        s.optimiseRange = FrequencyRange{kFrequencyLow, kFrequencyHigh};
    } else {
        s.optimiseRange = FrequencyRange{kFrequencyMid, kFrequencyMid};
        matchFromMid(app);
    }
}

} // namespace qv
