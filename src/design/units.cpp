// The display units: lengths in the chosen unit, diameters in millimetres or
// inches (or wavelengths).

#include "design/design_file.h"
#include "shell/app.h"

namespace qv {

void setUnits(App& app, int unitCode) {
    UnitSystem& u = app.units;
    switch (unitCode) {
    case 0:
    case 1:
    case 2: {
        static const char* const names[] = {"millimeters", "centimeters", "meters"};
        static const char* const marks[] = {"mm", "cm", "m"};
        static const float perMetre[] = {1000.0f, 100.0f, 1.0f};
        u.code = static_cast<UnitCode>(unitCode);
        u.name = names[unitCode];
        u.mark = marks[unitCode];
        u.lengthPerMetre = perMetre[unitCode];
        u.largeMark = "m";
        u.diameterMark = "mm";
        u.largePerMetre = 1.0f;
        u.diameterPerMetre = 1000.0f;
        break;
    }
    case 3:
    case 4:
        u.code = static_cast<UnitCode>(unitCode);
        u.name = unitCode == 3 ? "feet" : "inches";
        u.mark = unitCode == 3 ? "'" : "\"";
        u.lengthPerMetre = unitCode == 3 ? 3.280833f : 39.37f;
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
        const float perMetre = app.design.wavelength > 0.0f ? 1.0f / app.design.wavelength : 0.0f;
        u.lengthPerMetre = perMetre;
        u.largePerMetre = perMetre;
        u.diameterPerMetre = perMetre;
        break;
    }
    default:
        break; // any other code leaves the units as they are
    }
}

} // namespace qv
