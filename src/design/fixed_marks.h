#pragma once
// The fixed marks of the element table: a position or a half-length the
// optimiser must leave alone.

#include "design/design.h"

#include <array>

namespace qv {

struct FixedMarks {
    std::array<bool, 2 * kMaxElements + 1> mark{}; // 1..100: 2e-1 fixes element e's position, 2e its length
    bool positionColumn = false;                   // the whole position column toggled fixed
    bool lengthColumn = false;                     // the whole length column toggled fixed
};

// Clears every mark and both column toggles, then fixes the length of element
// 2 when the design has one driven element.
void resetFixedMarks(FixedMarks& marks, const Design& design);

bool positionFixed(const FixedMarks& marks, int element);
bool lengthFixed(const FixedMarks& marks, int element);

} // namespace qv
