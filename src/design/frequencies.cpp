// The Frequencies dialog's rules, the display units and re-tapering.

#include "design/frequencies.h"

#include "base/index.h"
#include "design/units.h"

#include "base/errors.h"
#include "design/element_edits.h"
#include "design/taper.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {} // namespace

FrequencyOutcome applyFrequencies(Design& d, UnitSystem& units, float low, float mid, float high,
                                  bool bandModeAtOpen, WholeBandOptimisation wholeBand) {
    FrequencyOutcome out;
    const bool finite = std::isfinite(low) && std::isfinite(mid) && std::isfinite(high);
    if (!finite || !(mid > 0.0f) || low < 0.0f || high < 0.0f) {
        return out;
    }
    // Exactly one zero edge is refused only here; in a design opened in band mode it passes and
    // drops the band below, so 14.0 and 0 become 0 and 0.
    if (!bandModeAtOpen && ((low == 0.0f) != (high == 0.0f))) {
        return out; // a single-frequency design needs both band edges to become a band design
    }
    if (low == 0.0f || high == 0.0f) {
        low = 0.0f;
        high = 0.0f;
    }
    out.result = EditResult::Accepted;
    BandFrequencies& band = d.band;
    // Compared before the new values are stored, and after a lone edge has been cleared, so the
    // flags describe what the design will really hold.
    out.changedIndex[1] = low != band.low;
    out.changedIndex[2] = mid != band.mid;
    out.changedIndex[3] = high != band.high;
    out.changed = out.changedIndex[1] || out.changedIndex[2] || out.changedIndex[3];
    if (!out.changed) {
        return out;
    }
    band.low = low;
    band.mid = mid;
    band.high = high;
    if (low == 0.0f) {
        band.matchGiven = false;
    }
    // Reached only when Low, Mid or High changed; the match flag can therefore be set without
    // touching the overall changed flag, which is already true.
    if (wholeBand == WholeBandOptimisation::Off) {
        out.changedIndex[4] = band.match != mid;
        band.match = mid;
    }
    d.wavelength = static_cast<float>(kSpeedOfLight / static_cast<double>(mid));
    // The wavelength unit's factors depend on the wavelength, so this must follow its update; the
    // other units keep theirs.
    if (units.code == UnitCode::Wavelengths) {
        setUnits(units, static_cast<int>(UnitCode::Wavelengths), d.wavelength);
    }
    return out;
}

void retaperForMethod(Design& d, TaperMethod oldMethod, TaperMethod newMethod) {
    // The fit needs the old method, under which the present half-lengths hold; the second loop
    // then derives from tubes that already agree with them.
    for (int e = 1; e <= d.elementCount; ++e) {
        fitTaperToHalfLength(d.elements[at(e)], oldMethod, d.wavelength);
    }
    for (int e = 1; e <= d.elementCount; ++e) {
        deriveEquivalent(d.elements[at(e)], newMethod, d.wavelength);
    }
}

} // namespace qv
