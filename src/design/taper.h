#pragma once
// Uniform equivalents of tapered elements: the straight wire of one radius
// that behaves like an element built from telescoping tubes.

#include <cstdint>

namespace qv {

struct DesignContext;
struct Element;

// The taper corrections of the Options dialog ("Tapering"), by their index.
enum class TaperMethod : std::int16_t { W6QHS = 0, W2PV = 1, ModW2PV = 2 };

// Sets halfLength and radius of element e (1..elementCount) from its taper
// schedule by the method of context.options.tapering, with context.design.wavelength.
// Raises the computation error when the result is not a finite positive size.
void deriveEquivalent(DesignContext& context, int element);
// The same on one element record.
void deriveEquivalent(Element& element, TaperMethod method, float wavelength);

} // namespace qv
