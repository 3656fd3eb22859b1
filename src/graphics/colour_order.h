#pragma once

#include <array>
#include <cstdint>

namespace qv {

// The 64 EGA colours in the order the colour selection steps through them.
inline constexpr std::array<std::int16_t, 64> kColourOrder{
    0,  8,  1,  33, 17, 49, 41, 9,  25, 57, 11, 43, 35, 3,  27, 59, 31, 15, 29, 13, 40, 21,
    5,  61, 45, 53, 37, 51, 19, 23, 16, 48, 34, 2,  42, 10, 58, 18, 22, 50, 30, 26, 14, 39,
    28, 20, 46, 38, 6,  54, 62, 55, 32, 4,  36, 52, 60, 44, 12, 47, 56, 24, 7,  63};

} // namespace qv
