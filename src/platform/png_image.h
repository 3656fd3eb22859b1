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

// The shown page of the display in its palette colours.
void writeScreenPng(const std::string& path, const Display& display);

} // namespace qv
