#pragma once
// The figure of merit: one number by which the optimiser judges a design, a
// weighted sum of forward gain, F/B and either an SWR measure over the band
// (whole-band optimisation) or a penalty for a feed resistance below the
// minimum at the design frequency.

#include <array>

namespace qv {

struct Model;
struct TradeoffWeights;

enum class MeritForm { WholeBand, DesignFrequency };

// The response figures the merit reads, by frequency index 1 Low, 2 Mid, 3 High
// (index 0 unused).  The design-frequency form reads only Mid.
struct MeritFigures {
    std::array<double, 4> gain{};        // dBi
    std::array<double, 4> frontToBack{}; // dB
    std::array<double, 4> resistance{};  // ohms
    std::array<double, 4> swr{};
};

// The merit of the figures under the weights' derived factors (gainFactor, ...).
double meritOf(const TradeoffWeights& weights, MeritForm form, const MeritFigures& figures);

// True when the design is optimised at Low, Mid and High: the Options setting
// "Optimization Freq." is All and the design has a band.
bool wholeBandOptimisation(const Model& model);

// Computes the SWR at every analysed frequency, then meritValue and
// meritChange (= meritValue - referenceMerit) of the model.
void evaluateMerit(Model& model);

// evaluateMerit, then saveSnapshot (which makes referenceMerit = meritValue).
void evaluateMeritAndSave(Model& model);

// Recomputes the F/B of Low, Mid and High from the stored patterns for the
// current F/B region, tells the observer the figures changed and calls evaluateMeritAndSave.
void recomputeFrontToBack(Model& model);

} // namespace qv
