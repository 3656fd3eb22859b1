#pragma once
// The moment-method export file: the design as straight wires with their
// pulse (segment) counts, the sources and the environment, in the plain-text
// input format of a general moment-method program.  The writer puts the title
// line first and the notes after this body.

#include "design/design.h"

#include <array>
#include <complex>
#include <string>

namespace qv {

struct MomentExportSettings {
    int maxPulses = 128; // MAXPULSES, already rounded: the pulse budget and the format variant
    UnitSystem units;    // the display units
    // Centre currents of the two driven elements (2 and 3) from the last
    // analysis; read only for a dual-driven design.
    std::complex<float> drivenCurrent2{1.0f, 0.0f};
    std::complex<float> drivenCurrent3{1.0f, 0.0f};
};

// Pulses per wire of every element: pulses[e][1] on each side of the centre
// wire's halves (the centre wire gets 2 x pulses[e][1]), pulses[e][j] on each
// of the two wires of section j >= 2.  total[e] is the element's sum over all
// its wires.
struct PulseAllocation {
    std::array<std::array<int, kMaxSections + 1>, kMaxElements + 1> pulses{};
    std::array<int, kMaxElements + 1> total{};
};

// How the other program models each element: whole, or (free space with a
// budget of 127 or more) as one half of a symmetric antenna, so that the
// budget counts half of each element's pulses.
enum class ElementModel { Whole, SymmetricHalf };

// Shares the budget among the elements, front elements first; copies is 2 for
// a stacked pair, else 1.
PulseAllocation allocatePulses(const Design& design, int maxPulses, ElementModel model, int copies);

// The body of the export file, every line ending in CR LF.  Raises the
// computation error for a design without its driven element(s), or for a
// dual-driven design whose element 2 carries no current.
std::string momentMethodExportText(const Design& design, const MomentExportSettings& settings);

// The phase of a current in degrees, -180..180, as the export file writes it.
double currentPhaseDegrees(std::complex<float> current);

} // namespace qv
