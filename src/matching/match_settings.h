#pragma once

namespace qv {

// The match network of the design (not stored in the design file).
struct MatchSettings {
};

} // namespace qv
