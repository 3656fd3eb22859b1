#pragma once

namespace qv {

// Figure of merit state and the search's working values.
struct OptimiserState {
};

} // namespace qv
