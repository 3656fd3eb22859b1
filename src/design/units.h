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

// Fills the display units for a unit code 0..5 (millimetres .. wavelengths);
// the wavelength unit takes its factors from the wavelength and must be set
// again whenever the wavelength changes.  Any other code leaves them as they are.
void setUnits(UnitSystem& units, int code, float wavelength);
// The same for the context's design (the Options dialog and the reader set them).
void setUnits(DesignContext& context, int unitCode);

} // namespace qv
