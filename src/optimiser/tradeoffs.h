#pragma once
// The tradeoff weights: the rebalancing of the three shares when one is typed,
// and the F/B region in 5 degree steps.

namespace qv {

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
