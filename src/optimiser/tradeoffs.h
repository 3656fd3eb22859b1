#pragma once
// The Tradeoffs dialog (weights of gain, F/B and SWR or impedance, flatness or
// minimum feed resistance, the back-lobe region and the dual-driven
// impedances), and the merit bookkeeping that follows a change of weights.

namespace qv {

struct App;

// The Tradeoffs command.
void openTradeoffs(App& app);
inline void tradeoffsDialog(App& app) { openTradeoffs(app); }

// evaluateMerit, then saveSnapshot (which makes referenceMerit = meritValue).
void evaluateMeritAndSave(App& app);

// Recomputes the F/B of Low, Mid and High from the stored patterns for the
// current F/B region, redraws the figures and calls evaluateMeritAndSave.
void recomputeFrontToBack(App& app);

// The three percentages of the dialog and its rebalancing memory; exposed so
// that the rebalancing rules can be exercised without a screen.
struct ShareBalance {
    double value[4] = {0.0, 0.0, 0.0, 0.0}; // fields 1..3 in percent (index 0 unused)
    int lastChanged = 0;
    int previousChanged = 0;
};

// Applies the rebalancing after field c (1..3) was changed from old[c] to
// value[c]; old holds the values before the widget call.
void rebalanceShares(ShareBalance& shares, int changedField, const double (&old)[4]);

// F/B region field value (degrees) to fbRegion (1..36).
int fbRegionFromDegrees(double degrees);

} // namespace qv
