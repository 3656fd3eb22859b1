#pragma once
// The answer of every editing operation to a typed value or a key: accepted,
// or refused with the design left as it was (the screen then beeps).

#include <cstdint>

namespace qv {

enum class EditResult : std::int16_t { Accepted, Refused };

} // namespace qv
