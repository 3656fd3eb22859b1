// The optimisation search: steepest ascent of the figure of merit.
//
// The best design found so far is always the design snapshot, with its merit
// in referenceMerit.  A gradient estimate probes every free dimension by a
// tiny step (a ten-thousandth of the reflector half-length, or of the mean
// element spacing), analyses the probed design as a trial is analysed (the
// optimisation frequencies and, for a transformer match over the whole band,
// the match frequency), takes the merit change as that dimension's gradient
// and puts the dimension back from the snapshot.  A trial moves every dimension
// along the gradient times the step scale s, element by element from the
// reflector forwards, correcting each element at once for the constraints:
// no longer elements (when not allowed), directors no longer than the one
// before, the boom no longer than at the start (when not allowed) and at
// least MINSP wavelengths between neighbours; no step shortens an element
// below 0.15 wavelength, the shortest that a design file can hold.  A better
// trial becomes the new snapshot and s grows by 1.2; a worse one is undone and
// s shrinks, first by 0.35 four times, then by 0.1 twice.  The first failure
// after a run of successes re-estimates the gradient; the seventh failure in a
// row re-tunes the match frequency once (kept only when that raises the
// merit), and the seventh after that ends the search.
//
// Every analysis polls the keyboard (the analysis engine does this while
// AnalysisState::search is set); a key sets stopRequested and the search ends
// at once with the snapshot design, never a trial.

#include "optimiser/search.h"

#include "analysis/analysis.h"
#include "editing/snapshot.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/optimiser_screen.h"
#include "optimiser/search_detail.h"
#include "optimiser/tradeoffs.h"
#include "shell/app.h"
#include "base/errors.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace qv {

namespace {

inline Element& element(App& app, int e) { return app.design.elements[static_cast<std::size_t>(e)]; }

bool stopped(const App& app) { return app.analysis.stopRequested; }

bool singleDrivenTransformer(const App& app) {
    return !app.design.dualDriven && app.match.type == MatchType::Transformer;
}

// The match frequency takes part in the search and in its re-tuning.
bool matchTunable(const App& app) {
    return app.tradeoffs.swrShare != 0.0f && singleDrivenTransformer(app) && !app.design.band.matchGiven &&
           wholeBandOptimisation(app);
}

// Copies the snapshot into the analysis engine's saved trial, so that a
// display refresh made in the middle of an analysis (Up or Down) exchanges the
// best design in.
void keepSavedTrialBest(App& app) {
    const DesignSnapshot& s = app.editing.snapshot;
    SavedTrial& t = app.analysis.savedTrial;
    t.position = s.position;
    t.halfLength = s.halfLength;
    for (std::size_t f = 1; f <= 4; ++f) {
        t.gain[f] = s.response[f].gain;
        t.frontToBack[f] = s.response[f].frontToBack;
        t.resistance[f] = s.response[f].resistance;
        t.reactance[f] = s.response[f].reactance;
        t.swr[f] = s.response[f].swr;
    }
}

void saveBest(App& app) {
    saveSnapshot(app);
    keepSavedTrialBest(app);
}

// Analyses the design at every optimisation frequency (Low, High and, for a
// transformer, the match frequency before Mid) and evaluates the merit.
// False when a key stopped the analysis.
bool analyseTrial(App& app) {
    if (wholeBandOptimisation(app)) {
        analyseForOptimiser(app, kFrequencyLow);
        if (stopped(app)) return false;
        analyseForOptimiser(app, kFrequencyHigh);
        if (stopped(app)) return false;
        if (singleDrivenTransformer(app)) {
            analyseForOptimiser(app, kFrequencyMatch);
            if (stopped(app)) return false;
        }
        analyseForOptimiser(app, kFrequencyMid);
        if (stopped(app)) return false;
    } else {
        analyseForOptimiser(app, kFrequencyMid);
        if (stopped(app)) return false;
        matchFromMid(app);
    }
    evaluateMerit(app);
    return true;
}

// A gradient probe judges the probed design exactly as a trial is judged,
// the match frequency included.  The transformer is designed for the
// impedance at the match frequency, so a probe that kept the best design's
// transformer would measure the slope of another merit than the one trials
// are accepted by: its steps then fail long before the merit stops rising
// (a 5-element band design stopped less than half way up).
bool probe(App& app, float& gradient) {
    SearchState& st = app.optimiser.search;
    if (st.displayPending) requestDisplayRefresh(app);
    if (stopped(app)) return false;
    if (!analyseTrial(app)) return false;
    gradient = app.optimiser.meritChange;
    return true;
}

bool estimateGradient(App& app) {
    SearchState& st = app.optimiser.search;
    Design& d = app.design;
    const DesignSnapshot& snap = app.editing.snapshot;
    const int n = d.elementCount;
    ++st.gradientEstimates;
    for (int e = 1; e <= n; ++e) {
        const auto i = static_cast<std::size_t>(e);
        st.gradLength[i] = 0.0f;
        if (lengthFixed(app, e)) continue;
        element(app, e).halfLength += st.lengthProbe;
        const bool ok = probe(app, st.gradLength[i]);
        element(app, e).halfLength = snap.halfLength[i];
        if (!ok) return false;
    }
    const bool pairedDriven = d.dualDriven && app.dualOptions.variableSpacing == 0;
    for (int e = 1; e <= n; ++e) {
        const auto i = static_cast<std::size_t>(e);
        st.gradPosition[i] = 0.0f;
        if (positionFixed(app, e)) continue;
        if (pairedDriven && e == 2) {
            if (n < 3 || positionFixed(app, 3)) continue;
            element(app, 2).position += st.positionProbe;
            element(app, 3).position += st.positionProbe;
            const bool ok = probe(app, st.gradPosition[i]);
            element(app, 2).position = snap.position[2];
            element(app, 3).position = snap.position[3];
            if (!ok) return false;
            continue;
        }
        if (pairedDriven && e == 3) {
            if (!positionFixed(app, 2)) st.gradPosition[3] = st.gradPosition[2];
            continue;
        }
        element(app, e).position += st.positionProbe;
        const bool ok = probe(app, st.gradPosition[i]);
        element(app, e).position = snap.position[i];
        if (!ok) return false;
    }
    st.gradPhasingLine = 0.0f;
    if (d.dualDriven) {
        st.gradLength[2] *= 50.0f;
        st.gradLength[3] *= 50.0f;
        if (app.dualOptions.optimisePhasingZ != 0) {
            d.phasingLineZ += 0.1f;
            const bool ok = probe(app, st.gradPhasingLine);
            d.phasingLineZ = snap.phasingLineZ;
            if (!ok) return false;
        }
    }
    st.gradMatchFrequency = 0.0f;
    if (matchTunable(app)) {
        // The figures of the last probe belong to a probed design: take the
        // best design's figures back so that this probe sees the match alone.
        restoreSnapshot(app);
        d.band.match += 0.001f;
        analyseForOptimiser(app, kFrequencyMatch);
        if (stopped(app)) return false;
        evaluateMerit(app);
        st.gradMatchFrequency = app.optimiser.meritChange;
    }
    return true;
}

} // namespace

void applyTrialStep(App& app) {
    SearchState& st = app.optimiser.search;
    Design& d = app.design;
    const int n = d.elementCount;
    const float s = st.stepScale;
    const bool longerElements = app.options.allowLongerElements == 1;
    const bool longerBoom = app.options.allowLongerBoom == 0;
    const bool monotonic = app.options.monotonicDirectors == 0;
    const int firstChecked = d.dualDriven ? 5 : 4; // directors after the first
    // Two driven elements at a fixed spacing move as one: a correction that
    // moves one of them moves the other by the same amount.
    const bool paired = d.dualDriven && app.dualOptions.variableSpacing == 0 && n >= 3;
    const auto shiftPosition = [&](int e, float to) {
        const float shift = to - element(app, e).position;
        element(app, e).position = to;
        if (paired && e == 2) element(app, 3).position += shift;
        if (paired && e == 3) element(app, 2).position += shift;
    };
    for (int e = 1; e <= n; ++e) {
        const auto i = static_cast<std::size_t>(e);
        Element& el = element(app, e);
        const float before = el.halfLength;
        if (longerElements || st.gradLength[i] < 0.0f) el.halfLength += st.gradLength[i] * s;
        // A design file cannot hold an element shorter than 0.15 wavelength
        // (the reader takes it for a diameter line): no step shortens one below.
        const float shortest = 0.15f * d.wavelength;
        if (el.halfLength < before && el.halfLength < shortest) el.halfLength = std::min(before, shortest);
        if (monotonic && e >= firstChecked && el.halfLength > element(app, e - 1).halfLength)
            el.halfLength = element(app, e - 1).halfLength;
        if (!(paired && e == 3)) {
            const float move = st.gradPosition[i] * 200.0f * s;
            el.position += move;
            if (paired && e == 2) element(app, 3).position += move;
        }
        const Element& first = element(app, 1);
        // Within a pair the front element's successor is checked with the pair's front.
        const int front = paired && e == 2 ? 3 : e;
        if (e == 1) {
            if (!longerBoom && element(app, n).position - first.position > st.boomLimit)
                element(app, 1).position = element(app, n).position - st.boomLimit;
        } else if (el.position - element(app, e - 1).position < st.minimumSpacing) {
            if (paired && e == 3)
                el.position = element(app, 2).position + st.minimumSpacing;
            else
                shiftPosition(e, element(app, e - 1).position + st.minimumSpacing);
        }
        if (front == n) {
            if (!longerBoom && element(app, n).position - element(app, 1).position > st.boomLimit)
                shiftPosition(n, element(app, 1).position + st.boomLimit);
        } else if (element(app, front + 1).position - element(app, front).position < st.minimumSpacing) {
            shiftPosition(front, element(app, front + 1).position - st.minimumSpacing);
        }
    }
    d.phasingLineZ += s * st.gradPhasingLine * 20000.0f;
    d.band.match += st.gradMatchFrequency * s * 25.0f;
    st.gradMatchFrequency = 0.0f;
}

std::string optimisingStatus(const App& app) {
    std::string text = "Optimizing";
    if (app.tradeoffs.gainShare != 0.0f) text += " Gain +";
    if (app.tradeoffs.frontToBackShare != 0.0f) text += " F/B +";
    if (app.tradeoffs.swrShare != 0.0f) text += wholeBandOptimisation(app) ? " SWR +" : " Z +";
    if (text.size() > 10) text.resize(text.size() - 2);
    return text;
}

void requestDisplayRefresh(App& app) {
    SearchState& st = app.optimiser.search;
    const double update = app.env.updateSeconds;
    const double now = app.platform.timeOfDaySeconds();
    // Past midnight the clock starts again from 0.
    if (st.nextDisplayTime > now + update + 1.0) st.nextDisplayTime = 0.0;
    if (now < st.nextDisplayTime) {
        st.displayPending = true;
        return;
    }
    st.nextDisplayTime = now + update;
    if (st.displayPending || update <= 0.0) {
        st.displayPending = false;
        showBestDesign(app);
    } else {
        st.displayPending = true;
    }
}

void showBestDesign(App& app) {
    AnalysisState& a = app.analysis;
    const std::int16_t bank = a.responses.patternBank;
    a.responses.patternBank = 0;
    restoreSnapshot(app);
    if (!wholeBandOptimisation(app) && app.design.band.bandMode()) {
        analyseLow(app);
        if (!stopped(app)) analyseHigh(app);
        computeSwr(app);
    }
    restoreSnapshotCurrents(app);
    redrawOptimiserScreen(app);
    a.responses.patternBank = bank;
}

void optimise(App& app, EndBeep beep) {
    SearchState& st = app.optimiser.search;
    Design& d = app.design;
    AnalysisState& a = app.analysis;
    const int n = d.elementCount;
    if (n < 1) return;

    showOptimiserStatus(app, optimisingStatus(app));
    st = SearchState{};
    st.beepAtEnd = beep == EndBeep::On;
    st.matchAdjusted = false;
    st.failures = 0;
    st.stepScale = 1.0f;
    st.lengthProbe = 0.0001f * element(app, 1).halfLength;
    const float boom = element(app, n).position - element(app, 1).position;
    st.positionProbe = n > 1 ? 0.0001f * boom / static_cast<float>(n - 1) : 0.0f;
    st.boomLimit = boom;
    st.minimumSpacing = static_cast<float>(app.env.minSpacing) * d.wavelength;
    st.running = true;

    // The command loop keeps the snapshot on the current design; make sure
    // of it when the search is started from elsewhere.
    if (!snapshotSaved(app)) evaluateMeritAndSave(app);
    keepSavedTrialBest(app);

    const SearchActivity activityBefore = a.search;
    a.search = SearchActivity::Optimising;
    a.stopRequested = false;
    const std::int16_t bankBefore = a.responses.patternBank;
    a.responses.patternBank = kPatternBankSize;
    a.refreshDisplay = [](App& inner) {
        // The shown design's patterns are in the first bank.
        std::int16_t& shownBank = inner.analysis.responses.patternBank;
        const std::int16_t trialBank = shownBank;
        shownBank = 0;
        redrawOptimiserScreen(inner);
        shownBank = trialBank;
    };

    bool converged = false;
    if (estimateGradient(app)) {
        st.failures = 1;
        for (;;) {
            applyTrialStep(app);
            ++st.trials;
            bool better = false;
            try {
                if (!analyseTrial(app)) break;
                better = app.optimiser.meritChange > 0.0f;
            } catch (const QvError& error) {
                // A step so long that the design cannot be analysed (an
                // element of no length, say) is a failed trial, not the end
                // of the program: the best design is still the snapshot.
                if (error.condition() != ErrorCondition::Computation) throw;
                invalidateSolverCache(app);
            }
            if (better) {
                ++st.successes;
                saveBest(app);
                requestDisplayRefresh(app);
                st.stepScale *= 1.2f;
                st.matchAdjusted = false;
                st.failures = 0;
                continue;
            }
            restoreSnapshot(app);
            const int c = st.failures;
            if (c == 0) {
                if (!estimateGradient(app)) break;
                st.failures = 1;
            } else if (c <= 4) {
                st.stepScale *= 0.35f;
                ++st.failures;
            } else if (c <= 6) {
                st.stepScale *= 0.1f;
                ++st.failures;
            } else if (st.matchAdjusted) {
                converged = true;
                break;
            } else {
                st.matchAdjusted = true;
                const double bestMerit = app.optimiser.referenceMerit;
                adjustMatchFrequency(app, MatchMessage::Hidden);
                if (stopped(app)) break;
                restoreSnapshotCurrents(app);
                evaluateMerit(app);
                // The scan finds the match frequency to a step of 0.0005 MHz,
                // coarser than the search's own match steps, so it can land
                // below the best design.  Taking that worse match would let
                // the search climb back to where it was and re-tune again,
                // for ever; the re-tuning is kept only when it gains.
                if (app.optimiser.meritValue > bestMerit) {
                    saveBest(app);
                } else {
                    restoreSnapshot(app);
                    app.optimiser.referenceMerit = bestMerit;
                    evaluateMerit(app); // the SWR of the best design's transformer again
                }
                st.stepScale = 1.0f;
                st.failures = 0;
            }
        }
    }

    if (converged && st.beepAtEnd) {
        // These two sound even with BEEP=OFF: the user asked for them.
        app.platform.bell();
        app.platform.delaySeconds(0.13);
        app.platform.bell();
    }

    // End: the best design, never a trial.  After a key the rest runs
    // without polling, so that keys typed after the one that stopped the
    // search stay for the command loop.
    st.stopped = stopped(app);
    a.stopRequested = false;
    std::function<int(App&)> keys;
    if (st.stopped) {
        keys = std::move(a.pollKey);
        a.pollKey = [](App&) { return 0; };
    }
    restoreSnapshot(app);
    if (st.displayPending) {
        st.displayPending = false;
        showBestDesign(app);
        restoreSnapshot(app);
    }
    adjustMatchFrequency(app, MatchMessage::Hidden);
    if (st.stopped) a.pollKey = std::move(keys);
    restoreSnapshotCurrents(app);
    evaluateMeritAndSave(app);

    a.responses.patternBank = bankBefore;
    a.search = activityBefore;
    a.stopRequested = false;
    a.refreshDisplay = nullptr;
    st.running = false;
    app.loop.designChanged = true;
}

void adjustMatchFrequency(App& app, MatchMessage message) {
    Design& d = app.design;
    AnalysisState& a = app.analysis;
    OptimiserState& o = app.optimiser;
    if (!matchTunable(app)) {
        computeSwr(app);
        refreshOptimiserFigures(app);
        return;
    }
    if (message == MatchMessage::Shown) showOptimiserStatus(app, "Adjusting Match Frequency");

    const SearchActivity activityBefore = a.search;
    if (activityBefore == SearchActivity::None) {
        a.search = SearchActivity::MatchAdjusting;
        a.stopRequested = false;
    }
    // What a key puts back: the match frequency and its impedance from before.
    const float matchBefore = d.band.match;
    const Response matchResponseBefore = a.responses.response[kFrequencyMatch];

    const double low = d.band.low;
    const double span = static_cast<double>(d.band.high) - low;
    double step = span / 6.0;
    double best = -1000000.0;
    double match = low;
    double bestMatch = low + step;
    bool interrupted = false;

    const auto analyseAt = [&](double mhz) {
        d.band.match = static_cast<float>(mhz);
        analyseForOptimiser(app, kFrequencyMatch);
        if (stopped(app)) return false;
        evaluateMerit(app);
        return true;
    };

    for (int k = 1; k <= 5 && !interrupted; ++k) {
        match += step;
        if (!analyseAt(match)) {
            interrupted = true;
            break;
        }
        if (o.meritValue > best) {
            best = o.meritValue;
            bestMatch = match;
        }
    }
    if (!interrupted) {
        match = bestMatch;
        o.referenceMerit = best;
        step *= 0.2;
        double threshold = 0.0005;
        if (d.band.mid >= 30.0f) threshold = std::max(span * 0.0005, 0.0005);
        // The fine search walks while the merit rises and turns back, a third
        // as far, when it falls.  A step that changes nothing counts as a fall,
        // so a flat merit (every SWR at its 99.99 limit) still ends; the count
        // limit guards against anything else that would keep it walking.
        for (int iteration = 0; iteration < 400 && std::fabs(step) > threshold; ++iteration) {
            if (match + step <= 0.0) {
                step *= -0.3;
                continue;
            }
            match += step;
            if (!analyseAt(match)) {
                interrupted = true;
                break;
            }
            o.referenceMerit = o.meritValue;
            if (o.meritChange <= 0.0f) step *= -0.3;
        }
    }
    if (interrupted) {
        d.band.match = matchBefore;
        a.responses.response[kFrequencyMatch] = matchResponseBefore;
    }
    if (activityBefore == SearchActivity::None) {
        a.search = SearchActivity::None;
        a.stopRequested = false;
    }
    computeSwr(app);
    refreshOptimiserFigures(app);
}

} // namespace qv
