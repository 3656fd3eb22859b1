#pragma once

#include <cstddef>

namespace qv {

// An element, section or frequency number (1-based, 0 unused) as an index of
// the fixed-size arrays that hold them.
constexpr std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

} // namespace qv
