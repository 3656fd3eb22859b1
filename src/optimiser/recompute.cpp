/*
 * Analyses again just the responses whose valid flag is 0, then derives the SWR from the whole
 * set. After loading, the flags are cleared first, so nothing stale survives into the retuned
 * match and merit.
 */
#include "optimiser/recompute.h"

#include "analysis/analysis.h"
#include "analysis/model.h"
#include "analysis/snapshot.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/search.h"

namespace qv {

void clearValidFlags(Model& model) {
    for (Response& r : model.analysis.responses.response)
        r.valid = 0;
}

void analyseInvalidResponses(Model& model) {
    auto& r = model.analysis.responses.response;
    if (model.design.band.bandMode()) {
        if (!r[kFrequencyLow].valid) analyseLow(model);
        if (!r[kFrequencyHigh].valid) analyseHigh(model);
        // The transformer alone reads the Match impedance, and a dual-driven design bypasses the
        // network.
        if (!r[kFrequencyMatch].valid && !model.design.dualDriven &&
            model.match.type == MatchType::Transformer)
            analyseMatchImpedance(model);
    }
    if (r[kFrequencyMid].valid) {
        restoreSnapshotCurrents(model);
    } else {
        analyseMid(model);
        if (!model.analysis.optimiseAll) matchFromMid(model);
    }
    computeSwr(model);
}

void retuneMatchAndEvaluate(Model& model, MatchMessage message) {
    // Saved before the match frequency moves, so that the restore below brings back these currents
    // for the merit.
    saveSnapshot(model);
    adjustMatchFrequency(model, message);
    restoreSnapshotCurrents(model);
    evaluateMeritAndSave(model);
}

void analyseAsAfterLoading(Model& model) {
    clearValidFlags(model);
    analyseInvalidResponses(model);
    retuneMatchAndEvaluate(model, MatchMessage::Hidden);
}

} // namespace qv
