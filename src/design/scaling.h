#pragma once
// The Scale command without its screen: moving a design to another Mid
// frequency and, if asked, to other tubing, keeping every element
// electrically what it was.
//
// The command asks three lines in turn; each answer is handed to one step,
// which accepts it (and changes the design) or refuses it (the screen beeps
// and asks the same line again; the design is as before that step):
//   ScaleSession s = beginScale(design, units);
//   scaleFrequency(design, units, s, line)      the new Mid, empty: the same
//   scaleDiameters(design, units, s, line)      new diameters, empty: keep them
//   if (lengthsAsked(design))
//       scaleLengths(design, units, s, line)    new inner lengths, empty: keep them
//   solveTips(design, s, method, selfImpedance) the tip of every element
// solveTips may send the command back to the lengths or the diameters line.
// Esc at any line: cancelScale(design, units, s) puts everything back.

#include "design/design.h"
#include "design/edit_result.h"
#include "design/taper.h"

#include <complex>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qv {

// R + jX of one element alone at a frequency (MHz), from its halfLength and
// radius, as the solver's self term with its calibration and loss correction.
using SelfImpedance = std::function<std::complex<double>(const Element& element, double frequencyMhz)>;

struct ScaleSession {
    Design before{};             // the design as the command found it
    UnitSystem unitsBefore{};    // and its display units
    double scale = 1.0;          // old Mid / new Mid
    float diameterScale = 1.0f;  // applied to kept diameters: scale in wavelengths, else 1
    float lengthScale = 1.0f;    // applied to kept inner lengths: the same
    bool diametersTyped = false; // the caller resets the bracket settings at the end
};

ScaleSession beginScale(const Design& design, const UnitSystem& units);

// The frequency line: empty keeps the old Mid; a value that is not positive
// is refused.  Accepted: the band moves to the new Mid, the wavelength (and
// the wavelength unit's factors) follow, positions and the height or
// stacking distance are scaled with the wavelength.  In wavelengths the kept
// tubing is scaled as well; in every other unit it keeps its size.
EditResult scaleFrequency(Design& design, UnitSystem& units, ScaleSession& session, std::string_view line);

// The diameters line: up to 20 numbers in the diameter unit (or with their
// own unit mark), from the boom outwards; every element gets that many
// sections with those diameters.  Empty keeps the diameters.  Refused: a
// diameter that is not positive or above 0.05 wavelength (kept diameters
// included, as they will be after scaling).
EditResult scaleDiameters(Design& design, const UnitSystem& units, ScaleSession& session,
                          std::string_view line);

// Every element has the same section count and the same diameters.
bool sameTaper(const Design& design);
// The lengths line is asked: the same taper everywhere, of more than one section.
bool lengthsAsked(const Design& design);

// The lengths line: exactly one length per inner section (in the length
// unit), the same for every element.  Empty keeps the lengths, unless a new
// diameter made a section that has no length yet.  Refused: a missing or
// non-positive length.
EditResult scaleLengths(Design& design, const UnitSystem& units, ScaleSession& session,
                        std::string_view line);

enum class TipOutcome : std::int16_t {
    Done,         // every element is solved; the design is scaled
    AskLengths,   // refused: beep, the lengths line again
    AskDiameters, // refused: beep, the diameters line again
};

// Scales the kept tubing, then finds for every element the tip length that
// gives its self-impedance the same X/R at the new Mid as it had at the old
// one (within 0.0001).  When the inner sections leave no room for a tip (five
// negative tips in a row), or the solution does not settle, every element is
// put back as the tip solution found it and the command asks again: the
// lengths when they are asked, else the diameters.  elementDone, when given,
// is told each element as it is finished (the screen shows its schedule).
TipOutcome solveTips(Design& design, ScaleSession& session, TaperMethod method,
                     const SelfImpedance& selfImpedance,
                     const std::function<void(int element)>& elementDone = {});

// Esc at any line: the design and the units exactly as before the command.
void cancelScale(Design& design, UnitSystem& units, const ScaleSession& session);

} // namespace qv
