#pragma once
// Lengths as the text files and the dialogs write them: the number readers
// with their unit suffixes, and the display units.

#include "design/design.h"

#include <string>
#include <string_view>

namespace qv {

struct DesignContext;

// Units per metre chosen from the end of a length token ("12.5mm", "3m",
// "14'", "0.5w", "7/8in"); a token without a recognised suffix is in the
// display unit.  wavelength is the Mid wavelength in metres.
double tokenUnitsPerMetre(std::string_view token, const UnitSystem& units, float wavelength);

// A length in metres from the next token.  An empty token gives 0 and
// *token (when given) is left empty: callers stop on that.
float nextNumber(std::string_view line, int& position, const UnitSystem& units, float wavelength,
                 std::string* token = nullptr);
// The same with the display unit context.units and the wavelength context.design.wavelength.
float nextNumber(const DesignContext& context, std::string_view line, int& position,
                 std::string* token = nullptr);

} // namespace qv
