#pragma once

namespace qv {

// The design snapshot, the fixed marks and the state of the editing dialogs.
struct EditingState {
};

} // namespace qv
