#pragma once
// The program's built-in tables, constants and special strings: fixed data
// that start-up used to load into memory, here compiled in.

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

// The 64 EGA colours in the order the colour selection steps through them.
inline constexpr std::array<std::int16_t, 64> kColourOrder{
    0,  8,  1,  33, 17, 49, 41, 9,  25, 57, 11, 43, 35, 3,  27, 59, 31, 15, 29, 13, 40, 21,
    5,  61, 45, 53, 37, 51, 19, 23, 16, 48, 34, 2,  42, 10, 58, 18, 22, 50, 30, 26, 14, 39,
    28, 20, 46, 38, 6,  54, 62, 55, 32, 4,  36, 52, 60, 44, 12, 47, 56, 24, 7,  63};

// Ground reflection weight per pattern direction, 0..180 degrees in 5 degree
// steps; symmetric about 90 degrees (entry 36 - i equals entry i).
extern const std::array<float, 37> angularWeight;

// Rounding and step tables, index 1..7 (index 0 unused).
inline constexpr std::array<std::int16_t, 8> kDoublingSteps{0, 1, 2, 4, 8, 16, 32, 64};
inline constexpr std::array<std::int16_t, 8> kDecadeSteps{0, 1, 2, 10, 20, 100, 200, 1000};

// sin and cos of the pattern directions 0..180 degrees in 5 degree steps.
extern const std::array<float, 37> directionSin;
extern const std::array<float, 37> directionCos;

// Wavenumber per metre per MHz (2 pi / 299.8) and the decibel factors.
inline constexpr double kWavenumberFactor = 2.0 * 3.14159265358979323846 / 299.8;
inline constexpr double kInvLn10 = 0.43429448190325182765;   // 1 / ln 10
inline constexpr double kTenInvLn10 = 4.3429448190325182765; // 10 / ln 10

// Special characters (code page 437) as one-character strings.
inline constexpr std::string_view kEscString{"\x1b", 1};
inline constexpr std::string_view kChar26{"\x1a", 1}; // right arrow glyph
inline constexpr std::string_view kUpDownArrows{"\x18\x19", 2};
inline constexpr std::string_view kNavigationKeys{"\x1b\x18\x19\x1a", 4}; // Esc, arrows, 26
inline constexpr std::string_view kFullBlock{"\xdb", 1};
inline constexpr std::string_view kMarker{"\xaf", 1}; // the field marker
inline constexpr std::string_view kNul{"\0", 1};
inline constexpr std::string_view kCr{"\r", 1};
inline constexpr std::string_view kCrLf{"\r\n", 2};
inline constexpr std::string_view kInchMark{"\"", 1};

// The menu bar's command letters.
inline constexpr std::string_view kHotKeys{"gtfovsebmaruzpqhn"};

// Bracket kinds 1..4 and match types 1..4 (index 0 unused).
inline constexpr std::array<std::string_view, 5> kBracketNames{"", "  Flat Plate   ", " Hy-Gain Clamp ",
                                                               " Angle Bracket ", "Channel Bracket"};
inline constexpr std::array<std::string_view, 5> kMatchNames{"", "Transformer Match", "  Hairpin Match  ",
                                                             "   Gamma Match   ", "     T Match     "};

// Shown on the file browser screen.
inline constexpr std::string_view kVersionBanner{"  QV 5.10 "};

} // namespace qv
