#pragma once
// The pattern directions 0..180 degrees in 5 degree steps from the forward
// direction, and the ground reflection weight per direction.

#include <array>

namespace qv {

// Ground reflection weight per pattern direction, 0..180 degrees in 5 degree
// steps; symmetric about 90 degrees (entry 36 - i equals entry i).
extern const std::array<float, 37> angularWeight;

// sin and cos of the pattern directions.
extern const std::array<float, 37> directionSin;
extern const std::array<float, 37> directionCos;

} // namespace qv
