// Uniform equivalents of tapered elements by the three corrections.

#include "base/errors.h"
#include "design/design.h"
#include "design/taper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace qv {
namespace {

constexpr float kWavelength = 299.8f / 14.175f;
const TaperMethod kMethods[] = {TaperMethod::W6QHS, TaperMethod::W2PV, TaperMethod::ModW2PV};

Element makeElement(std::initializer_list<std::pair<float, float>> sections) {
    Element e;
    int k = 0;
    for (const auto& [diameter, length] : sections) {
        ++k;
        e.taper.diameter[static_cast<std::size_t>(k)] = diameter;
        e.taper.length[static_cast<std::size_t>(k)] = length;
    }
    e.taper.sectionCount = static_cast<std::int16_t>(k);
    return e;
}

TEST(Taper, OneTubeIsItsOwnEquivalentWhateverTheMethod) {
    for (TaperMethod method : kMethods) {
        SCOPED_TRACE(static_cast<int>(method));
        Element e = makeElement({{0.025f, 5.3f}});
        deriveEquivalent(e, method, kWavelength);
        EXPECT_EQ(e.halfLength, 5.3f);
        EXPECT_EQ(e.radius, 0.0125f);
    }
}

TEST(Taper, EqualDiametersGiveTheUniformElement) {
    // Split one 25 mm tube into unequal pieces: every method must see the same wire.
    for (TaperMethod method : kMethods) {
        SCOPED_TRACE(static_cast<int>(method));
        Element e = makeElement({{0.025f, 1.8f}, {0.025f, 2.0f}, {0.025f, 1.5f}});
        deriveEquivalent(e, method, kWavelength);
        EXPECT_TRUE(std::fabs(e.halfLength - 5.3f) <= 1e-4f * 5.3f) << e.halfLength;
        // W6QHS's fitted constants leave the radius of a plain wire a few
        // tenths of a per cent off; the other two methods are exact.
        EXPECT_TRUE(std::fabs(e.radius - 0.0125f) <= 5e-3f * 0.0125f) << e.radius;
    }
    // W2PV and Mod W2PV give exactly H for equal diameters.
    for (TaperMethod method : {TaperMethod::W2PV, TaperMethod::ModW2PV}) {
        Element e = makeElement({{0.02f, 2.5f}, {0.02f, 2.5f}});
        deriveEquivalent(e, method, kWavelength);
        EXPECT_TRUE(std::fabs(e.halfLength - 5.0f) <= 1e-6f * 5.0f);
    }
}

// Each method pinned on one telescoping element (32, 25 and 22 mm tubes of
// 1.83, 1.52 and 2.19 m, H = 5.54 m, at 14.175 MHz: wavelength 21.14991 m),
// worked through by hand in double precision from the stored singles:
//
// W6QHS: m = sum(l ln a) / H = -4.351016; over the sections
//   A1 = 20.01553, A2 = -1.628925, A3 = 21.03760, A4 = 17.20646;
//   B = A2 - 21.13 = -22.75893, Z = 120 (ln 2H - m - 1) = 690.7389,
//   F = 1 - B/Z = 1.032949, G = (42.545 - A1) F = 23.27178,
//   T = (Z - 2B) - (A3 + 56.93) F - (A4 + 76.39) G/Z = 652.5669,
//   U = 898.97577/Z + 42.545 = 43.84647, V = 1 - (G - U)/(1.570796 T) = 1.020072,
//   W = T V + 14.67 + 4253/Z + 68673/Z^2 = 686.6362;
//   half-length H/V = 5.430990 m, radius 2 h exp(-W/120 - 1) = 13.07962 mm.
// W2PV: mean diameter sum(l d)/H = 26.12635 mm, radius 13.06318 mm,
//   Z = 43.08 log10(wavelength/radius) - 33.9 = 104.3549; the sections'
//   Z(k) = 100.5608, 105.1794, 107.5711 give r(k) = 0.9636423, 1.007901,
//   1.030820 and s(k) = 0.8299342, 0.09877104, -0.7620601, so
//   L = sum(l/2 ((1/r + r) + (r - 1/r) s)) = 1.774994 + 1.521229 + 2.140343
//     = 5.436565 m.
// Mod W2PV: weights l sin(2 pi (H - z(k-1))/wavelength) = 1.824853,
//   1.356122, 1.326408 give the mean diameter 26.95119 mm (radius
//   13.47559 mm) and Z = 103.7734, so r(k) = 0.9690425, 1.013549, 1.036596
//   and L = 1.783136 + 1.522158 + 2.131417 = 5.436711 m, times
//   1 - 1.05 sum(l |d - mean|)/H = 1 - 1.05 x 0.004160331 = 0.9956317:
//   5.412962 m.
// A constant of any method changed in its third digit moves a result here
// by 1.7e-6 of itself or more; the tolerance is three ulps of a single.
TEST(Taper, EachMethodGivesTheHandComputedEquivalent) {
    struct Case {
        TaperMethod method;
        double halfLength;
        double radius;
    };
    const Case cases[] = {
        {TaperMethod::W6QHS, 5.43098982, 0.0130796198},
        {TaperMethod::W2PV, 5.43656534, 0.0130631772},
        {TaperMethod::ModW2PV, 5.41296189, 0.0134755939},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        Element e = makeElement({{0.032f, 1.83f}, {0.025f, 1.52f}, {0.022f, 2.19f}});
        deriveEquivalent(e, c.method, kWavelength);
        EXPECT_TRUE(std::fabs(e.halfLength - c.halfLength) <= 2e-7 * c.halfLength) << e.halfLength;
        EXPECT_TRUE(std::fabs(e.radius - c.radius) <= 2e-7 * c.radius) << e.radius;
    }
}

TEST(Taper, TelescopingElementShortensWithinReason) {
    // A 20 m reflector half: 1.25, 1 and 0.875 inch tubes.
    const Element tapered = makeElement({{0.03175f, 1.83f}, {0.0254f, 1.52f}, {0.0222f, 2.19f}});
    const float physical = elementPhysicalHalfLength(tapered);
    float results[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Element e = tapered;
        deriveEquivalent(e, kMethods[i], kWavelength);
        results[i] = e.halfLength;
        // Thinner tips make the element electrically shorter than a wire of
        // the mean diameter: the equivalent is shorter, by a few per cent.
        EXPECT_TRUE(e.halfLength < physical);
        EXPECT_TRUE(e.halfLength > 0.9f * physical);
        // The equivalent radius lies between the thinnest and the thickest tube.
        EXPECT_TRUE(e.radius >= 0.5f * 0.0222f * 0.8f && e.radius <= 0.5f * 0.03175f);
    }
    // The three published corrections agree to within two per cent.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_TRUE(std::fabs(results[i] - results[j]) <= 0.02f * physical);
        }
    }
    // Mod W2PV takes the current-weighted diameter, so it differs from W2PV.
    EXPECT_NE(results[1], results[2]);
}

TEST(Taper, StrongerTaperShortensMore) {
    for (TaperMethod method : kMethods) {
        SCOPED_TRACE(static_cast<int>(method));
        Element mild = makeElement({{0.030f, 2.5f}, {0.025f, 2.8f}});
        Element strong = makeElement({{0.030f, 2.5f}, {0.012f, 2.8f}});
        deriveEquivalent(mild, method, kWavelength);
        deriveEquivalent(strong, method, kWavelength);
        EXPECT_TRUE(strong.halfLength < mild.halfLength);
    }
}

TEST(Taper, ImpossibleTubingIsAComputationError) {
    for (TaperMethod method : kMethods) {
        SCOPED_TRACE(static_cast<int>(method));
        Element e = makeElement({{0.025f, 2.0f}, {0.0f, 2.0f}});
        EXPECT_THROW(deriveEquivalent(e, method, kWavelength), QvError);
    }
    Element noWavelength = makeElement({{0.025f, 2.0f}, {0.02f, 2.0f}});
    EXPECT_THROW(deriveEquivalent(noWavelength, TaperMethod::W2PV, 0.0f), QvError);
}

} // namespace
} // namespace qv
