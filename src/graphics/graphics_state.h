#pragma once

namespace qv {

// Colour scheme, response-graph arrays and plot viewer state.
struct GraphicsState {
};

} // namespace qv
