/*
 * Turns a video mode into its screen measurements, filled in by ScreenGeometry's member order;
 * unlisted modes get the colour row.
 */
#include "graphics/screen_geometry.h"

namespace qv {

ScreenGeometry adapterGeometry(VideoMode mode) {
    ScreenGeometry g; // the EGA/VGA colour row
    switch (mode) {
    case VideoMode::Hercules:
        g = {3, 719, 347, 335, 9, 14, 2, false, true, 8};
        break;
    case VideoMode::EgaMono:
        g = {10, 639, 349, 335, 8, 14, 2, false, true, 3};
        break;
    case VideoMode::Cga:
        g = {2, 639, 199, 191, 8, 8, 1, false, false, 8};
        break;
    default:
        // The cell fields are 0 here, yet cw() gives 640 / 80 = 8 and ch() 352 / 25 = 14.
        g = {9, 639, 349, 335, 0, 0, 0, true, true, 8};
        break;
    }
    return g;
}

} // namespace qv
