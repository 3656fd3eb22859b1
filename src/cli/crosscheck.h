#pragma once
// QV's figures beside nec2c's for the same design: forward gain, F/B by both
// back-lobe measures (over the rear region of the Tradeoffs, in the analysis
// plane) and feed impedance, per frequency, with the differences flagged
// where they exceed what our cross-validation on the example designs found.

#include "cli/nec_run.h"
#include "design/nec_export.h"

#include <string>
#include <vector>

namespace qv {

struct App;

// Differences beyond these are flagged.  They are the largest differences the
// cross-validation (tests/crossval) measured on the example designs, rounded
// up: the induced-EMF method with one sinusoidal current per element is an
// approximation, and F/B (a ratio to a deep null) is the most sensitive.
struct CrossTolerances {
    double gainDb = 0.5;
    double frontToBackAverageDb = 3.0;
    double frontToBackPeakDb = 4.0;
    double resistanceOhm = 6.0;
    double reactanceOhm = 10.0;
};
inline constexpr CrossTolerances kCrossTolerances{};

struct CrossFigures {
    double gainDbi = 0.0;
    double frontToBackAverageDb = 0.0; // gain over the mean rear power
    double frontToBackPeakDb = 0.0;    // gain over the worst rear direction
    double resistance = 0.0;
    double reactance = 0.0;
};

struct CrossRow {
    int index = 2; // 1 Low, 2 Mid, 3 High
    std::string name = "mid";
    double mhz = 0.0;
    CrossFigures qv;
    CrossFigures nec;
    bool gainFlag = false;
    bool averageFlag = false;
    bool peakFlag = false;
    bool resistanceFlag = false;
    bool reactanceFlag = false;
};

struct CrossCheck {
    std::string title;
    std::string program;     // the nec2c that ran
    int segments = 0;
    int fbRegionDegrees = 90;
    std::vector<CrossRow> rows;
    bool anyFlag() const;
};

// F/B by both measures from linear pattern samples of directions 0..36
// (sample 0 the forward gain), over the rear directions nBack..36.
void frontToBackFromPattern(const double (&samples)[37], int nBack, double& average, double& peak);

// QV's figures of the frequency index from the response set (after an analysis).
CrossFigures qvFigures(App& app, int frequencyIndex);
// nec2c's figures of one frequency block, read at the deck's directions.
CrossFigures necFigures(const NecDeck& deck, const NecFrequencyResult& result, int nBack);

// The whole check on a loaded, prepared design: analyses it with NEC
// calibration as after loading, exports, runs nec2c, compares.  Raises
// ToolError when nec2c is missing or fails.
CrossCheck runCrossCheck(App& app, const std::string& program);

std::string crossCheckText(const CrossCheck& check);
std::string crossCheckJson(const CrossCheck& check);

} // namespace qv
