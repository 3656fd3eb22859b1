// The display units: lengths in the chosen unit, diameters in millimetres or
// inches (or wavelengths).

#include "design/units.h"

#include "base/tokens.h"
#include "design/design_context.h"
#include "design/design_file.h"

#include <cctype>
#include <cmath>

namespace qv {

namespace {

// Reading and display share one quantity, the units per metre, and a length read is divided by it.
// tokenUnitsPerMetre takes it from the token's suffix or else from the display unit that setUnits
// has filled in, and nextNumber applies it. Suffixes are compared in lower case through this
// helper, whose cast is needed because std::tolower is undefined for negative characters.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

double tokenUnitsPerMetre(std::string_view token, const UnitSystem& units, float wavelength) {
    const std::size_t n = token.size();
    if (n >= 2) {
        // The last but one character is tried first, since "12mm" would otherwise be taken for
        // metres by its final "m". In "3m" that character is a digit, so the test falls through to
        // the last one.
        switch (lower(token[n - 2])) {
        case 'm':
            return 1000.0;
        case 'c':
            return 100.0;
        case 'i':
            return 39.37;
        case 'f':
            return 3.280833;
        default:
            break;
        }
    }
    if (n >= 1) {
        switch (lower(token[n - 1])) {
        case 'm':
            return 1.0;
        case '\'':
            return 3.280833;
        case '"':
            return 39.37;
        case 'w':
            // With a wavelength of 2 m, "0.5w" has 0.5 units per metre and so reads as 1 m.
            return 1.0 / static_cast<double>(wavelength);
        default:
            break;
        }
    }
    return static_cast<double>(units.lengthPerMetre);
}

float nextNumber(std::string_view line, int& position, const UnitSystem& units, float wavelength,
                 std::string* token) {
    std::string text = nextToken(line, position);
    if (token) {
        *token = text;
    }
    if (text.empty()) {
        return 0.0f;
    }
    // A leading "%" is the overflow mark of a number too wide for its column;
    // the digits after it are the value.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '%') {
        digits.remove_prefix(1);
    }
    // Gets the text with its "%", which does no harm because the unit is decided by the end of the
    // token.
    const double perMetre = tokenUnitsPerMetre(text, units, wavelength);
    const double value = leadingNumber(digits) / perMetre;
    // A display unit of wavelengths without a known wavelength has a factor of 0, and the division
    // then gives infinity or NaN; the caller gets 0 instead.
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

float nextNumber(const DesignContext& context, std::string_view line, int& position, std::string* token) {
    return nextNumber(line, position, context.units, context.design.wavelength, token);
}

void setUnits(UnitSystem& u, int code, float wavelength) {
    switch (code) {
    case 0:
    case 1:
    case 2: {
        // The three arrays are indexed by the unit code, so their order must follow codes 0 to 2.
        static const char* const names[] = {"millimeters", "centimeters", "meters"};
        static const char* const marks[] = {"mm", "cm", "m"};
        static const float perMetre[] = {1000.0f, 100.0f, 1.0f};
        u.code = static_cast<UnitCode>(code);
        u.name = names[code];
        u.mark = marks[code];
        u.lengthPerMetre = perMetre[code];
        u.largeMark = "m";
        u.diameterMark = "mm";
        u.largePerMetre = 1.0f;
        u.diameterPerMetre = 1000.0f;
        break;
    }
    case 3:
    case 4:
        u.code = static_cast<UnitCode>(code);
        u.name = code == 3 ? "feet" : "inches";
        u.mark = code == 3 ? "'" : "\"";
        // Feet and inches use the same factors as the suffixes in tokenUnitsPerMetre. Keep them
        // equal, or a length written in one of these units would read back changed.
        u.lengthPerMetre = code == 3 ? 3.280833f : 39.37f;
        u.largeMark = "'";
        u.diameterMark = "\"";
        u.largePerMetre = 3.280833f;
        u.diameterPerMetre = 39.37f;
        break;
    case 5: {
        u.code = UnitCode::Wavelengths;
        u.name = "wavelengths";
        u.mark = "w";
        u.largeMark = "w";
        u.diameterMark = "w";
        // Without a wavelength the factor is 0 rather than infinite.
        const float perMetre = wavelength > 0.0f ? 1.0f / wavelength : 0.0f;
        u.lengthPerMetre = perMetre;
        u.largePerMetre = perMetre;
        u.diameterPerMetre = perMetre;
        break;
    }
    default:
        break; // any other code leaves the units as they are
    }
}

void setUnits(DesignContext& context, int unitCode) {
    setUnits(context.units, unitCode, context.design.wavelength);
}

} // namespace qv
