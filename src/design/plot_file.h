#pragma once
// Pattern plot files (".PLT"): the two far-field cuts of one antenna as text.
//
// Layout, lines ending in CR LF:
//   title / ground text / frequency text / angle of the first cut /
//   peak of the first cut in hundredths of a dB / count N1 /
//   N1 attenuations below the peak in hundredths of a dB, right-aligned
//   4-character fields, 20 to a line, optionally followed on the last line by
//   a 2-character polarisation code /
//   and optionally the same again for the second cut (angle, peak, count,
//   values, no code).
// Counts of 181 and 360 are 1 degree apart, every other count 2 degrees; 91
// and 181 values are a half cut (0..180 degrees) that the reader mirrors.
//
// The writer takes the cuts in dBi, already computed; the reader turns a file
// into a PlotAntenna, the viewer's record of one antenna, or raises
// "Error in plot file" for anything it cannot hold.

#include "design/design.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kPlotHalfDirections = 181; // 0..180 degrees at 1 degree
inline constexpr int kPlotAngles = 361;         // 0..360 degrees, 360 repeating 0
inline constexpr char kDegreeSign = '\xF8';     // code page 437

// What the writer needs to write one plot file.
struct PlotCuts {
    std::string title;                     // line 1, the design's title
    std::string groundText = "Free Space"; // line 2, see plotGroundText
    float frequency = 0.0f;                // Mid frequency, MHz
    float elevationAngle = 0.0f;           // degrees, the fixed angle of the first cut
    float forwardGain = 0.0f;              // Mid forward gain, dBi: the first cut's peak
    std::int16_t step = 1;                 // degrees between directions, 1 or 2
    // Gain in dBi at angle i x step, i = 0 .. 180 / step; a zero gain is -200.
    std::array<float, kPlotHalfDirections> firstCut{};  // azimuth at the elevation angle
    std::array<float, kPlotHalfDirections> secondCut{}; // elevation through the forward azimuth
};

// Line 2 of the file: "Free Space" in free space and for a stacked pair, else
// the height in the large unit ("   30.0' High").
std::string plotGroundText(const GroundSettings& ground, const UnitSystem& units);
// The direction step from the RES setting: 2 exactly when it is "2".
std::int16_t plotStepFromRes(const std::optional<std::string>& res);

// The whole file as text, and the file written through Platform::writeFileAtomic.
// Non-finite gains raise the computation error.
std::string formatPlotFile(const PlotCuts& cuts);
void savePlotFile(const std::string& path, const PlotCuts& cuts);

// The gain unit the "0 dB = " labels use (the DB setting): dBd by default.
struct GainUnit {
    float offset = 2.15f;
    std::string text = "dBd";
};

// One antenna as the plot viewer holds it.
struct PlotAntenna {
    std::string fileName;      // the file's name without directory (overlay labels)
    std::string title;         // line 1
    std::string groundText;    // line 2, leading blanks removed, at most 28 characters
    bool overGround = false;   // false exactly when groundText in upper case is "FREE SPACE"
    std::string frequencyText; // line 3, leading blanks removed
    std::string cutAngle1;     // the first cut's angle in shortest form with the degree sign
    std::string cutAngle2;     // the same for the second cut; empty when the file has none
    float peak1 = 0.0f;        // dBi
    float peak2 = 0.0f;
    std::int16_t dataStep = 1;  // degrees between the first cut's stored points
    std::int16_t dataStep2 = 1; // the same for the second cut (its own count decides)
    std::string polarisation = "Maximum";
    std::string zeroLabel1; // "0 dB = 7.10 dBd"
    std::string zeroLabel2;
    bool firstCutFlat = false; // every value of the first cut equal: the viewer starts on the second
    // dB relative to the cut's peak at every degree 0..360 (360 equals 0);
    // only the angles at the cut's step are filled.
    std::array<float, kPlotAngles> pattern1{};
    std::array<float, kPlotAngles> pattern2{};

    bool hasSecondCut() const { return !cutAngle2.empty(); }
    bool axialRatio() const { return !polarisation.empty() && polarisation[0] == 'A'; }
};

// Files larger than this are not plot files.
inline constexpr std::size_t kMaxPlotFileBytes = 1 << 20;

// Reads plot file text; anything malformed raises QvError(ErrorCondition::PlotFile).
PlotAntenna parsePlotFile(std::string_view text, const GainUnit& unit);
// Reads a regular file of at most kMaxPlotFileBytes; a missing, unreadable,
// oversized or malformed file raises the plot-file error.
PlotAntenna readPlotFile(const std::string& path, const GainUnit& unit);

// "Fixed-decimal text": |value| rounded to the decimals, a minus sign whenever
// the value is negative, also when all digits are zero ("-0.00").
std::string fixedDecimalText(double value, int decimals);

} // namespace qv
