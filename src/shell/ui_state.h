#pragma once

namespace qv {

// Pop-up save areas, status line and key state.
struct UiState {
};

} // namespace qv
