#pragma once
// Glyph bitmaps of the 256 code page 437 characters, generated at build time
// from the console fonts.  One byte per pixel row, bit 7 the leftmost pixel;
// the 9-pixel cells use bits 8..0 of a 16-bit row.  A character the font
// lacks is blank.

#include <cstdint>

namespace qv::font {

extern const std::uint8_t glyphs8x14[256][14];
extern const std::uint8_t glyphs8x8[256][8];
extern const std::uint16_t glyphs9x14[256][14];

} // namespace qv::font
