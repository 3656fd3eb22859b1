// Frequency scaling and re-tapering.
//
// Positions, the height and (in wavelengths) the tubing scale with the
// wavelength.  What does not scale is the tubing the user keeps or types in
// physical units, so each element's outermost section is solved for anew:
// the self-impedance of an element alone has an X/R that rises steadily with
// its length, and an element that keeps its X/R at the new frequency is
// electrically the element it was, whatever its diameters.
//
// The tip search starts from a quarter-wave-ish element (0.22 wavelength in
// all) and walks the tip by err x tipStep.  The step grows by 1.4 after
// every accepted point, shrinks by 0.6 when the error changes sign, and a
// point worse than the last accepted one is thrown away with a smaller step.
// A tip that goes negative is held at 0; five of those in a row mean that
// the inner sections alone are too long, and the user is asked again.  The
// step carries over from element to element, as neighbouring elements need
// about the same correction.

#include "design/scaling.h"

#include "base/index.h"

#include "base/errors.h"
#include "base/tokens.h"
#include "design/frequencies.h"
#include "design/units.h"

#include <array>
#include <cmath>

namespace qv {

namespace {

constexpr int kMaxTypedDiameters = kMaxSections;
constexpr int kTipIterationLimit = 2000;
constexpr int kNegativeTipLimit = 4;

int sign(double x) {
    return (x > 0.0) - (x < 0.0);
}

double reactanceRatio(const std::complex<double>& z) {
    return checkFinite(z.imag() / z.real());
}

// The equivalent of an element whose tip is held at 0: the tube without it.
void deriveWithTip(Element& e, TaperMethod method, float wavelength) {
    const int n = e.taper.sectionCount;
    if (n > 1 && e.taper.length[at(n)] == 0.0f) {
        Element inner = e;
        inner.taper.sectionCount = static_cast<std::int16_t>(n - 1);
        deriveEquivalent(inner, method, wavelength);
        e.halfLength = inner.halfLength;
        e.radius = inner.radius;
        return;
    }
    deriveEquivalent(e, method, wavelength);
}

bool innerLengthsPresent(const Design& d) {
    for (int e = 1; e <= d.elementCount; ++e) {
        const TaperSchedule& t = d.elements[at(e)].taper;
        for (int k = 1; k < t.sectionCount; ++k) {
            if (!(t.length[at(k)] > 0.0f)) return false;
        }
    }
    return true;
}

} // namespace

ScaleSession beginScale(const Design& design, const UnitSystem& units) {
    ScaleSession s;
    s.before = design;
    s.unitsBefore = units;
    return s;
}

EditResult scaleFrequency(Design& d, UnitSystem& units, ScaleSession& s, std::string_view line) {
    int position = 0;
    const std::string token = nextToken(line, position);
    const float oldMid = s.before.band.mid;
    const float newMid = token.empty() ? oldMid : static_cast<float>(leadingNumber(token));
    if (!(newMid > 0.0f) || !std::isfinite(newMid) || !(oldMid > 0.0f)) {
        return EditResult::Refused;
    }
    d = s.before;
    units = s.unitsBefore;
    s.scale = static_cast<double>(oldMid) / static_cast<double>(newMid);
    auto moved = [&s](float mhz) { return static_cast<float>(static_cast<double>(mhz) / s.scale); };
    d.band.low = moved(d.band.low);
    d.band.high = moved(d.band.high);
    d.band.match = moved(d.band.match);
    d.band.mid = newMid;
    d.wavelength = static_cast<float>(kSpeedOfLight / static_cast<double>(newMid));
    for (int e = 1; e <= d.elementCount; ++e) {
        Element& el = d.elements[at(e)];
        el.position = static_cast<float>(static_cast<double>(el.position) * s.scale);
    }
    d.ground.distance = static_cast<float>(static_cast<double>(d.ground.distance) * s.scale);
    const bool wavelengths = units.code == UnitCode::Wavelengths;
    if (wavelengths) {
        setUnits(units, static_cast<int>(UnitCode::Wavelengths), d.wavelength);
    }
    s.diameterScale = wavelengths ? static_cast<float>(s.scale) : 1.0f;
    s.lengthScale = s.diameterScale;
    s.diametersTyped = false;
    return EditResult::Accepted;
}

EditResult scaleDiameters(Design& d, const UnitSystem& units, ScaleSession& s, std::string_view line) {
    const float limit = 0.05f * d.wavelength;
    // A plain number is in the diameter unit; a number with a unit mark in its own unit.
    UnitSystem diameterUnits = units;
    diameterUnits.lengthPerMetre = units.diameterPerMetre;
    std::array<float, kMaxTypedDiameters + 1> typed{};
    int count = 0;
    int position = 0;
    while (count < kMaxTypedDiameters) {
        std::string token;
        const float value = nextNumber(line, position, diameterUnits, d.wavelength, &token);
        if (token.empty()) break;
        if (!(value > 0.0f) || value > limit) return EditResult::Refused;
        typed[at(++count)] = value;
    }
    if (count == 0) {
        for (int e = 1; e <= d.elementCount; ++e) {
            const TaperSchedule& t = d.elements[at(e)].taper;
            for (int k = 1; k <= t.sectionCount; ++k) {
                if (t.diameter[at(k)] * s.diameterScale > limit) return EditResult::Refused;
            }
        }
        return EditResult::Accepted;
    }
    for (int e = 1; e <= d.elementCount; ++e) {
        TaperSchedule& t = d.elements[at(e)].taper;
        for (int k = 1; k <= kMaxSections; ++k) {
            if (k > count) {
                t.diameter[at(k)] = 0.0f;
                t.length[at(k)] = 0.0f;
            } else {
                t.diameter[at(k)] = typed[at(k)];
                if (k > t.sectionCount) t.length[at(k)] = 0.0f; // a new section: its length is asked for
            }
        }
        t.sectionCount = static_cast<std::int16_t>(count);
    }
    s.diameterScale = 1.0f;
    s.diametersTyped = true;
    return EditResult::Accepted;
}

bool sameTaper(const Design& d) {
    const TaperSchedule& first = d.elements[1].taper;
    for (int e = 2; e <= d.elementCount; ++e) {
        const TaperSchedule& t = d.elements[at(e)].taper;
        if (t.sectionCount != first.sectionCount) return false;
        for (int k = 1; k <= t.sectionCount; ++k) {
            if (t.diameter[at(k)] != first.diameter[at(k)]) return false;
        }
    }
    return true;
}

bool lengthsAsked(const Design& d) {
    return sameTaper(d) && d.elements[1].taper.sectionCount > 1;
}

EditResult scaleLengths(Design& d, const UnitSystem& units, ScaleSession& s, std::string_view line) {
    const int inner = d.elements[1].taper.sectionCount - 1;
    if (inner < 1 || inner >= kMaxSections) {
        raiseError(ErrorCondition::Internal, "no inner sections to ask for");
    }
    std::array<float, kMaxSections + 1> typed{};
    int position = 0;
    for (int c = 1; c <= inner; ++c) {
        std::string token;
        const float value = nextNumber(line, position, units, d.wavelength, &token);
        if (token.empty() && c == 1) {
            return innerLengthsPresent(d) ? EditResult::Accepted : EditResult::Refused;
        }
        if (token.empty() || !(value > 0.0f)) return EditResult::Refused;
        typed[at(c)] = value;
    }
    for (int e = 1; e <= d.elementCount; ++e) {
        TaperSchedule& t = d.elements[at(e)].taper;
        for (int c = 1; c <= inner; ++c)
            t.length[at(c)] = typed[at(c)];
    }
    s.lengthScale = 1.0f;
    return EditResult::Accepted;
}

TipOutcome solveTips(Design& d, ScaleSession& s, TaperMethod method, const SelfImpedance& selfImpedance,
                     const std::function<void(int element)>& elementDone) {
    if (!selfImpedance) {
        raiseError(ErrorCondition::Internal, "no self-impedance");
    }
    const auto start = d.elements;
    const auto refuse = [&]() {
        d.elements = start;
        return lengthsAsked(d) ? TipOutcome::AskLengths : TipOutcome::AskDiameters;
    };
    const double lambda = static_cast<double>(d.wavelength);
    const double oldMid = static_cast<double>(s.before.band.mid);
    const double newMid = static_cast<double>(d.band.mid);
    double tipStep = 0.01 * lambda;
    for (int e = 1; e <= d.elementCount; ++e) {
        Element& el = d.elements[at(e)];
        const Element old = el;
        TaperSchedule& t = el.taper;
        const int n = t.sectionCount;
        if (n < 1 || n > kMaxSections) {
            raiseError(ErrorCondition::Computation, "section count out of range");
        }
        double inner = 0.0;
        for (int k = 1; k < n; ++k) {
            t.diameter[at(k)] *= s.diameterScale;
            t.length[at(k)] *= s.lengthScale;
            inner += static_cast<double>(t.length[at(k)]);
        }
        t.diameter[at(n)] *= s.diameterScale;
        double tip = 0.22 * lambda - inner;
        const double target = reactanceRatio(selfImpedance(old, oldMid));
        double err = 0.0;
        double previousErr = 0.0;
        double previousTip = 0.0;
        int negativeTips = 0;
        for (int iteration = 0;; ++iteration) {
            if (iteration >= kTipIterationLimit) return refuse();
            bool back = false; // go back to the last accepted tip with a smaller step
            if (n == 1 ? !(tip > 0.0) : tip < 0.0) {
                if (n == 1) {
                    back = true;
                } else {
                    tip = 0.0;
                    if (++negativeTips > kNegativeTipLimit) return refuse();
                }
            } else {
                negativeTips = 0;
            }
            if (!back) {
                t.length[at(n)] = static_cast<float>(tip);
                deriveWithTip(el, method, d.wavelength);
                if (static_cast<double>(el.halfLength) > 0.375 * lambda) {
                    back = true;
                } else {
                    err = reactanceRatio(selfImpedance(el, newMid)) - target;
                    if (std::fabs(err) <= 0.0001) break;
                    if (std::fabs(err) > std::fabs(previousErr) && previousTip != 0.0) {
                        back = true;
                    } else {
                        if (sign(previousErr) != sign(err)) tipStep *= 0.6;
                        previousErr = err;
                        previousTip = tip;
                    }
                }
            }
            if (back) {
                tip = previousTip;
                tipStep *= 0.6;
            }
            tipStep *= 1.4;
            tip -= err * tipStep;
        }
        if (elementDone) elementDone(e);
    }
    return TipOutcome::Done;
}

void cancelScale(Design& d, UnitSystem& units, const ScaleSession& s) {
    d = s.before;
    units = s.unitsBefore;
}

} // namespace qv
