#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace qv {

// The graphics mode in use and the pixel size of a text cell; set once at
// start-up from the adapter table and read wherever a pixel position is
// derived from a text cell.
struct ScreenGeometry {
    std::int16_t mode = 9; // 9, 3, 10 or 2
    std::int16_t maxX = 639;
    std::int16_t maxY = 349;
    std::int16_t workAreaBottom = 335;
    std::int16_t cellWidth = 0;  // monochrome modes only
    std::int16_t cellHeight = 0; // monochrome modes only
    std::int16_t underlineOffset = 0;
    bool colour = true;
    bool hiRes = true;
    std::int16_t boxColour = 8;

    // Text cell size in pixels as the pop-up geometry computes it.
    int cw() const { return (maxX + 1) / 80; }
    int ch() const { return (maxY + 3) / 25; }
};

// The adapter table's row for a graphics mode (Ega, Hercules, EgaMono, Cga).
ScreenGeometry adapterGeometry(VideoMode mode);

} // namespace qv
