#pragma once
// PNG pictures of the screen (the headless dumps and the copy a screen print
// leaves beside the spool file).

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Writes an RGB picture (0xRRGGBB per pixel, row by row); the file is written
// under a temporary name and renamed into place.  Raises QvError on failure.
void writePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& rgb);

// Screen pictures have the 4:3 shape of the screen as the window shows it:
// the width is kept and the rows are repeated evenly, so that a circle on the
// screen is a circle in the picture (640 x 350 becomes 640 x 480).
int pictureHeight(int screenWidth);
// The screen row a picture row shows (the row under the picture row's middle).
int screenRowOf(int pictureRow, int screenHeight, int pictureHeight);
// The first picture row that shows a screen row.
int pictureRowOf(int screenRow, int screenHeight, int pictureHeight);

// The shown page of the display in its palette colours, in the 4:3 shape.
void writeScreenPng(const std::string& path, const Display& display);

} // namespace qv
