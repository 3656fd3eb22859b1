#pragma once
// The Frequencies dialog without its screen: the rules that accept or refuse
// a set of design frequencies; the display units; re-tapering under a new
// taper method.

#include "design/design.h"
#include "design/edit_result.h"
#include "design/taper.h"

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qv {

// ---------------------------------------------------------------- Frequencies

enum class WholeBandOptimisation : std::int16_t { Off, On };

struct FrequencyOutcome {
    EditResult result = EditResult::Refused; // refused: beep and back to the fields
    bool changed = false;                    // the design changed: record it and re-analyse
    std::array<bool, 5> changedIndex{};      // 1 Low, 2 Mid, 3 High, 4 Match: responses to recompute
};

// The Frequencies dialog after Esc, with the fields' values in MHz.  Refused:
// no Mid; on a design that was single-frequency when the dialog opened, only
// one of Low and High.  Low or High 0 makes a single-frequency design (both
// 0).  When anything changed the frequencies are stored, the match frequency
// follows Mid unless the whole band is optimised, an explicit match frequency
// is forgotten on a single-frequency design, and the wavelength (with the
// wavelength unit's factors) is recomputed; band mode, minimum spacing and
// losses are then the caller's to set up again.
FrequencyOutcome applyFrequencies(Design& design, UnitSystem& units, float low, float mid, float high,
                                  bool bandModeAtOpen, WholeBandOptimisation wholeBand);

// A new tapering method: every element's taper schedule is first fitted to
// its present half-length under the old method, then every equivalent is
// derived under the new one.
void retaperForMethod(Design& design, TaperMethod oldMethod, TaperMethod newMethod);

} // namespace qv
