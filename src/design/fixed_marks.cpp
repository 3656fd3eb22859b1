/*
 * Element e owns two neighbouring entries of one flat array, and a lookup whose index falls
 * outside the table answers false instead of reading past it.
 */
#include "design/fixed_marks.h"

namespace qv {

void resetFixedMarks(FixedMarks& marks, const Design& design) {
    marks = FixedMarks{};
    // Entry 4 is 2 * 2, element 2's length.
    marks.mark[4] = !design.dualDriven; // the driven element's length
}

bool positionFixed(const FixedMarks& marks, int element) {
    const int m = 2 * element - 1;
    return m >= 1 && m <= 2 * kMaxElements && marks.mark[static_cast<std::size_t>(m)];
}

bool lengthFixed(const FixedMarks& marks, int element) {
    const int m = 2 * element;
    return m >= 1 && m <= 2 * kMaxElements && marks.mark[static_cast<std::size_t>(m)];
}

} // namespace qv
