// The tradeoff weights.
//
// The three shares (gain, F/B, SWR or impedance) always add up to 100 %.
// When the user types one of them the other two are rebalanced: the first
// change of an opening scales the other two in proportion; a later change
// keeps the share typed just before where possible and lets the third one
// absorb the difference.  A share of 100 % cannot be lowered directly (there
// would be nothing to scale the others from); lowering one of the others
// frees it.  The F/B region is typed in degrees and kept in 5 degree steps.

#include "optimiser/tradeoffs.h"

#include "design/design.h"

#include <algorithm>
#include <cmath>

namespace qv {

void rebalanceShares(ShareBalance& shares, int c, const double (&old)[4]) {
    if (c < 1 || c > 3) return;
    double* v = shares.value;
    if (c != shares.lastChanged) shares.previousChanged = shares.lastChanged;
    if (v[c] > 100.0) v[c] = 100.0;
    const int prev = shares.previousChanged;
    if (old[c] == 100.0) {
        v[c] = 100.0;
    } else if (prev == 0) {
        for (int u = 1; u <= 3; ++u)
            if (u != c) v[u] = (100.0 - v[c]) * old[u] / (100.0 - old[c]);
    } else {
        const int third = 6 - c - prev;
        v[third] = 100.0 - v[prev] - v[c];
        if (v[third] < 0.0) {
            v[third] = 0.0;
            v[prev] = 100.0 - v[c];
        }
    }
    shares.lastChanged = c;
}

int fbRegionFromDegrees(double degrees) {
    const double steps = std::floor(degrees / 5.0 + 0.5);
    return static_cast<int>(std::clamp(steps, 1.0, 36.0));
}

} // namespace qv
