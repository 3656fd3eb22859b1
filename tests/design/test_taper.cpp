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
