// The NEC-2 deck for the situations a design can be in: free space, above
// ground, stacked, two driven elements, with and without losses.

#include "analysis/nec_export.h"

#include "analysis/model.h"
#include "base/errors.h"
#include "design/design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

using Card = std::vector<std::string>;

std::vector<Card> cardsOf(const std::string& deck, const std::string& kind) {
    std::vector<Card> out;
    std::istringstream in(deck);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Card c;
        std::string w;
        while (words >> w)
            c.push_back(w);
        if (!c.empty() && c[0] == kind) out.push_back(c);
    }
    return out;
}

double num(const Card& c, std::size_t i) {
    return std::stod(c.at(i));
}

class NecDeckTest : public ::testing::Test {
  protected:
    std::unique_ptr<Model> app = std::make_unique<Model>();

    // Three uniform elements at 0, 2.5 and 5 m, 14 MHz.
    void SetUp() override {
        Design& d = app->design;
        d.elementCount = 3;
        const float halves[] = {5.4f, 5.1f, 4.8f};
        for (int e = 1; e <= 3; ++e) {
            Element& el = d.elements[static_cast<std::size_t>(e)];
            el.position = 2.5f * static_cast<float>(e - 1);
            el.halfLength = halves[e - 1];
            el.radius = 0.0125f;
            el.taper.sectionCount = 1;
            el.taper.length[1] = el.halfLength;
            el.taper.diameter[1] = 0.025f;
        }
        d.band = {0.0f, 14.0f, 0.0f, 14.0f, false};
        d.wavelength = 299.8f / 14.0f;
        app->options.conductorLosses = ConductorLosses::No;
    }
};

TEST_F(NecDeckTest, FreeSpaceIsCentredOnTheBoom) {
    const NecDeck deck = buildNecDeck(*app);
    const auto wires = cardsOf(deck.text, "GW");
    ASSERT_EQ(wires.size(), 3u);
    EXPECT_TRUE(std::abs(num(wires[0], 3) + 2.5) <= 1e-6);
    EXPECT_TRUE(std::abs(num(wires[2], 3) - 2.5) <= 1e-6);
    for (const Card& w : wires)
        EXPECT_EQ(num(w, 5), 0.0);
    EXPECT_TRUE(cardsOf(deck.text, "LD").empty()); // losses off
    EXPECT_TRUE(cardsOf(deck.text, "GN").empty());
    ASSERT_EQ(cardsOf(deck.text, "FR").size(), 1u);
    EXPECT_TRUE(std::abs(num(cardsOf(deck.text, "FR")[0], 5) - 14.0) <= 1e-9);
    const auto ex = cardsOf(deck.text, "EX");
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0][2], "2");
    EXPECT_EQ(deck.feedTag, 2);
    // About 40 segments per wavelength: a 10.2 m element at 21.4 m wavelength.
    const int segments = std::stoi(wires[1][2]);
    EXPECT_EQ(segments % 2, 1);
    EXPECT_TRUE(segments >= 17 && segments <= 21) << segments;
    EXPECT_EQ(deck.feedSegment, (segments + 1) / 2);
}

TEST_F(NecDeckTest, AboveGroundStackedDualDrivenAndLosses) {
    struct Case {
        const char* name;
        GroundMode mode;
        float distance;
        bool dual;
        std::int16_t losses;
        std::int16_t plane;
    };
    const Case cases[] = {
        {"height, H plane", GroundMode::Height, 10.0f, false, 0, 0},
        {"height, E plane", GroundMode::Height, 10.0f, false, 0, 1},
        {"stacked", GroundMode::Stacked, 6.0f, false, 0, 1},
        {"dual driven", GroundMode::FreeSpace, 0.0f, true, 0, 1},
        {"losses", GroundMode::FreeSpace, 0.0f, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->design.ground = {c.mode, c.distance};
        app->design.dualDriven = c.dual;
        app->design.phasingLineZ = 230.0f;
        app->design.resistivity = 4.0e-8f;
        app->design.permeability = 2.0f;
        app->options.conductorLosses = static_cast<ConductorLosses>(c.losses);
        app->options.analysisPlane = static_cast<AnalysisPlane>(c.plane);
        app->analysis.elevationAngle = c.mode == GroundMode::Height ? 12.0f : 0.0f;
        const NecDeck deck = buildNecDeck(*app);
        const auto wires = cardsOf(deck.text, "GW");
        const auto ex = cardsOf(deck.text, "EX");
        const auto rp = cardsOf(deck.text, "RP");
        switch (c.mode) {
        case GroundMode::Height:
            ASSERT_EQ(wires.size(), 3u);
            for (const Card& w : wires)
                EXPECT_TRUE(std::abs(num(w, 5) - 10.0) <= 1e-6);
            EXPECT_EQ(cardsOf(deck.text, "GE")[0][1], "1");
            EXPECT_EQ(cardsOf(deck.text, "GN").size(), 1u);
            // Forward gain at the elevation angle: theta 78 degrees.
            EXPECT_TRUE(std::abs(deck.forward.theta - 78.0) <= 1e-9);
            EXPECT_EQ(rp.size(), c.plane == 0 ? 3u : 1u);
            EXPECT_TRUE(std::abs(num(rp[0], 5) - 78.0) <= 1e-9);
            break;
        case GroundMode::Stacked:
            ASSERT_EQ(wires.size(), 6u);
            EXPECT_TRUE(std::abs(num(wires[0], 5) - 6.0) <= 1e-6);
            EXPECT_EQ(num(wires[5], 5), 0.0);
            ASSERT_EQ(ex.size(), 2u);
            EXPECT_EQ(ex[0][2], "2");
            EXPECT_EQ(ex[1][2], "5");
            break;
        default:
            break;
        }
        if (c.dual) {
            const auto tl = cardsOf(deck.text, "TL");
            ASSERT_EQ(tl.size(), 1u);
            ASSERT_EQ(ex.size(), 1u);
            EXPECT_EQ(ex[0][2], "3"); // fed at element 3
            EXPECT_EQ(tl[0][1], "3");
            EXPECT_EQ(tl[0][3], "2");
            EXPECT_TRUE(std::abs(num(tl[0], 5) + 230.0) <= 1e-6); // crossed line
            EXPECT_TRUE(std::abs(num(tl[0], 6) - 2.5 / 0.975) <= 1e-5);
        } else {
            EXPECT_TRUE(cardsOf(deck.text, "TL").empty());
        }
        const auto ld = cardsOf(deck.text, "LD");
        if (c.losses == 1) {
            ASSERT_EQ(ld.size(), 1u);
            // Conductivity giving the surface resistance of resistivity x permeability.
            EXPECT_TRUE(std::abs(num(ld[0], 5) - 1.0 / 8.0e-8) <= 1e-4 / 8.0e-8);
        } else {
            EXPECT_TRUE(ld.empty());
        }
    }
}

TEST_F(NecDeckTest, VeryLongElementsStayWithinTheSegmentBudget) {
    Design& d = app->design;
    d.elementCount = 50;
    d.ground = {GroundMode::Stacked, 30.0f};
    for (int e = 1; e <= 50; ++e) {
        Element& el = d.elements[static_cast<std::size_t>(e)];
        el.position = 5.0f * static_cast<float>(e - 1);
        el.taper.sectionCount = 2;
        el.taper.length[1] = 100.0f; // about five wavelengths each side
        el.taper.length[2] = 100.0f;
        el.taper.diameter[1] = 0.03f;
        el.taper.diameter[2] = 0.02f;
    }
    const NecDeck deck = buildNecDeck(*app);
    EXPECT_EQ(deck.wireCount, 50 * 3 * 2);
    EXPECT_TRUE(deck.segmentCount <= 4000) << deck.segmentCount;
    EXPECT_TRUE(deck.segmentCount > 2000) << deck.segmentCount; // still finely segmented
    for (const Card& w : cardsOf(deck.text, "GW")) {
        if (w[1] != std::to_string(deck.feedTag)) continue;
        const int segments = std::stoi(w[2]);
        EXPECT_EQ(segments % 2, 1);
        EXPECT_EQ(deck.feedSegment, (segments + 1) / 2);
    }
}

// Absurd sizes from a damaged design file: the segment counts stay bounded
// (no integer overflow) and every GW card keeps all its numbers.
TEST_F(NecDeckTest, AbsurdlyLargeDimensionsGiveWholeCards) {
    Design& d = app->design;
    d.ground = {GroundMode::Height, 3e38f};
    d.elements[3].position = 3e38f;
    d.elements[3].halfLength = 2.5e17f;
    d.elements[3].taper.length[1] = 2.5e17f;
    const NecDeck deck = buildNecDeck(*app);
    EXPECT_TRUE(deck.segmentCount <= 3 * 4000) << deck.segmentCount;
    const std::vector<Card> wires = cardsOf(deck.text, "GW");
    ASSERT_EQ(wires.size(), 3u);
    for (const Card& w : wires) {
        ASSERT_EQ(w.size(), 10u);
        EXPECT_TRUE(std::stoi(w[2]) >= 1);
        EXPECT_EQ(w[9], "0.0125000"); // the radius, last on the card
    }
    EXPECT_TRUE(num(wires[2], 3) > 1e38);
}

TEST_F(NecDeckTest, DesignsNecCannotDescribeRaiseTheComputationError) {
    struct Case {
        const char* name;
        int elements;
        GroundMode mode;
        float distance;
    };
    const Case cases[] = {
        {"one element, nothing to excite", 1, GroundMode::FreeSpace, 0.0f},
        {"element in the ground", 3, GroundMode::Height, 0.005f},
        {"zero stacking distance", 3, GroundMode::Stacked, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->design.elementCount = static_cast<std::int16_t>(c.elements);
        app->design.ground = {c.mode, c.distance};
        try {
            buildNecDeck(*app);
            ADD_FAILURE() << "no error";
        } catch (const QvError& e) {
            EXPECT_EQ(e.condition(), ErrorCondition::Computation);
        }
    }
}

} // namespace
} // namespace qv
