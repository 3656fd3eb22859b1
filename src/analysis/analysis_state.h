#pragma once
// Everything the analysis engine keeps between calls: the element factors and
// packed impedance matrix of the last solve, the current solution, the response
// set with its two pattern banks, the ground tables, the band set-up and the
// loss resistances.  Fixed-size arrays; nothing is allocated per analysis.

namespace qv {

struct AnalysisState {
};

} // namespace qv
