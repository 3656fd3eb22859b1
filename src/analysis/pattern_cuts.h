#pragma once
// The two fine pattern cuts of the plot file, at the Mid frequency, from the
// element currents of the last analysis (the main response computation
// leaves them at Mid):
//   the first cut is the azimuth cut at the elevation angle (the E plane of
//   horizontal elements in free space), 0 degrees forward, 180 behind;
//   the second is the elevation cut in the vertical plane through the boom
//   (the H plane), from the forward horizon over the zenith to the rear.
// Both cuts are symmetric about the boom, so 0..180 degrees are computed.

#include "design/plot_file.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qv {

struct Model;

// Both cuts in dBi at 0, step, 2 step, ... 180 degrees (step 1 or 2), with
// the header fields of the plot file filled from the design: title, ground
// text, Mid frequency, elevation angle and the Mid forward gain.  Reads the
// current solution and the power reference; changes nothing in the model.
// A current solution that gives no finite gain raises the computation error.
PlotCuts computePatternCuts(const Model& model, std::int16_t step);

// The Plot command's file: both cuts at the RES step written to path.
void writePlotFile(const Model& model, const std::string& path);

// What a cut's 0..180 degrees stand for: a whole circle mirrored about the
// boom (every azimuth cut, the elevation cut in free space and of a stacked
// pair), or the whole cut (the elevation cut above ground, horizon to horizon).
enum class CutSpan { MirroredCircle, HalfOnly };

struct LobeReadout {
    double levelDb = 0.0;  // below the main lobe's peak (negative)
    double angleDeg = 0.0; // 0..180
};

// The figures engineers quote for a cut: where its main lobe points and how
// strong it is, its -3 dB beamwidth, and the strongest lobe outside the main
// lobe (a side or rear lobe).  The main lobe runs from its peak down to the
// first dip on either side.  Nothing where a cut has no such figure (no -3 dB
// point, no second lobe).
struct CutReadouts {
    double peakDbi = 0.0;
    double peakAngleDeg = 0.0;
    std::optional<double> beamwidthDeg;
    std::optional<LobeReadout> strongestLobe;
};

// gains: dBi at 0, step, ... 180 degrees, as computePatternCuts gives them.
CutReadouts cutReadouts(const std::array<float, kPlotHalfDirections>& gains, int step, CutSpan span);

} // namespace qv
