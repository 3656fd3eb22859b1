#pragma once
// QV's figures beside nec2c's for the same design: forward gain, F/B by both
// back-lobe measures (over the rear region of the Tradeoffs, in the analysis
// plane) and feed impedance, per frequency, with the differences flagged
// where they exceed what our cross-validation on the example designs found.
//
// The flagged comparison gives nec2c the elements QV analyses, the uniform
// equivalents of the tubing.  For a design with tapered elements nec2c also
// analyses the physical tubing, each section a wire of its own radius; those
// figures are shown beside the others but not flagged, because NEC-2's
// thin-wire model is unreliable at steps of the wire radius (on our tapered
// examples it moves the feed reactance by 15 to 25 ohms and the F/B by
// several dB against the same design with uniform equivalents).

#include "analysis/nec_export.h"
#include "cli/nec_run.h"

#include <cmath>
#include <string>
#include <vector>

namespace qv {

struct Model;

// Differences beyond these are flagged.  They are the largest differences the
// cross-validation (tests/crossval) measured on the example designs, rounded
// up: the induced-EMF method with one sinusoidal current per element is an
// approximation, and F/B (a ratio to a deep null) is the most sensitive.
// The resistance differs most on thick elements and grows with the
// resistance itself, so its tolerance has a relative part.
struct CrossTolerances {
    double gainDb = 0.4;
    double frontToBackAverageDb = 2.0;
    double frontToBackPeakDb = 2.5;
    double resistanceOhm = 3.0; // plus resistanceShare of NEC's resistance
    double resistanceShare = 0.3;
    double reactanceOhm = 8.0;
    double resistanceTolerance(double necResistance) const {
        return resistanceOhm + resistanceShare * std::abs(necResistance);
    }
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
    CrossFigures nec; // nec2c on the uniform equivalent elements
    bool hasPhysical = false;
    CrossFigures necPhysical; // nec2c on the physical tubing (tapered designs)
    bool gainFlag = false;
    bool averageFlag = false;
    bool peakFlag = false;
    bool resistanceFlag = false;
    bool reactanceFlag = false;
};

struct CrossCheck {
    std::string title;
    std::string program; // the nec2c that ran
    int segments = 0;
    bool tapered = false; // some element has more than one tubing section
    int fbRegionDegrees = 90;
    std::vector<CrossRow> rows;
    bool anyFlag() const;
};

// F/B by both measures: the forward gain (dBi) over the linear pattern
// samples of the rear directions nBack..36.
void frontToBackFromPattern(double forwardDbi, const double (&samples)[37], int nBack, double& average,
                            double& peak);

// QV's figures of the frequency index from the response set (after an analysis).
CrossFigures qvFigures(Model& app, int frequencyIndex);
// nec2c's figures of one frequency block, read at the deck's directions.
CrossFigures necFigures(const NecDeck& deck, const NecFrequencyResult& result, int nBack);

// The whole check on a loaded, prepared design: analyses it with NEC
// calibration as after loading, exports, runs nec2c, compares.  Raises
// ToolError when nec2c is missing or fails.
CrossCheck runCrossCheck(Model& app, const std::string& program, double nec2cSeconds = kNec2cSeconds);

std::string crossCheckText(const CrossCheck& check);
std::string crossCheckJson(const CrossCheck& check);

} // namespace qv
