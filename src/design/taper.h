#pragma once
// Uniform equivalents of tapered elements: the straight wire of one radius
// that behaves like an element built from telescoping tubes.

#include <cstdint>

namespace qv {

struct DesignContext;
struct Element;
enum class TaperMethod : std::int16_t;

// Sets halfLength and radius of element e (1..elementCount) from its taper
// schedule by the Tapering option, with the design's wavelength.
// Raises the computation error when the result is not a finite positive size.
void deriveEquivalent(DesignContext& context, int element);
// The same on one element record.
void deriveEquivalent(Element& element, TaperMethod method, float wavelength);

// Moves the outermost tube of an element until its equivalent half-length is
// the element's halfLength; tubes that run out are removed from the tip.
// Raises the computation error when it does not converge.
void fitTaperToHalfLength(Element& element, TaperMethod method, float wavelength);

} // namespace qv
