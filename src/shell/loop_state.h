#pragma once

namespace qv {

// Working state of the command loop and the design history.
struct LoopState {
};

} // namespace qv
