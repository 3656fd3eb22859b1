// The Scale command on the headless screen: the design moved from 14.2 to
// 28.4 MHz with the tubing kept, every tip solved on the solver's own self
// term to the X/R the element had.

#include "support/screen_fixture.h"

#include "analysis/analysis.h"
#include "design/design_file.h"
#include "screens/scale_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace qv {
namespace {

using fixture::ScreenApp;

// Three elements 15 m up: 24" of 1.25" and of 1" tube, then the 0.875" tips.
constexpr const char* kBeam = "3 element 20 m beam at 15 m\r\n"
                              "Height 590.55\r\n"
                              "14.000 14.200 14.350 MHz\r\n"
                              "3 elements, inches\r\n"
                              "            1.2500    1.0000    0.8750\r\n"
                              "  0.0000   24.0000   24.0000  161.4000\r\n"
                              "157.4800   24.0000   24.0000  153.5400\r\n"
                              "283.4600   24.0000   24.0000  147.6400\r\n";

// Dividing X by R leaves a number without units, so the same element can be compared before and
// after scaling although both parts may change. R must not be zero.
double reactanceRatio(const Model& model, const Element& e, double mhz) {
    const std::complex<double> z = isolatedSelfImpedance(model, e, mhz);
    return z.imag() / z.real();
}

// The beam is read at a mid frequency of 14.2 MHz and scaled to 28.4, a factor of exactly 2, so
// the expected values below are plain halves or doubles.
TEST(ScaleScreen, DoublingTheFrequencyKeepsEveryElementsReactanceRatio) {
    for (const UnitCode unit : {UnitCode::Inches, UnitCode::Wavelengths}) {
        SCOPED_TRACE(unit == UnitCode::Inches ? "inches" : "wavelengths");
        ScreenApp s("28.4{Enter}{Enter}{Enter}");
        App& app = s.app;
        app.options.units = unit;
        // A new stream for each unit, because reading the design uses it up.
        std::istringstream in(kBeam);
        readDesignFile(app, in);
        prepareAnalysis(app);
        s.openMenu();
        app.loop = LoopState{};
        // Cleared just before the command, so that finding these flags set afterwards shows that
        // openScale set them.
        app.loop.recomputeNeeded = false;
        app.loop.historyResetNeeded = false;
        // A copy, not a reference: openScale changes app.design in place.
        const Design before = app.design;
        app.ui.currentCommand = 's';
        openScale(app);

        const Design& after = app.design;
        EXPECT_EQ(app.ui.popupLevel, 2);
        EXPECT_TRUE(app.loop.designChanged && app.loop.recomputeNeeded && app.loop.historyResetNeeded);
        // The band edges move by the same factor as the middle: 14.000 becomes 28.0 and 14.350
        // becomes 28.7.
        EXPECT_FLOAT_EQ(after.band.low, 28.0f);
        EXPECT_FLOAT_EQ(after.band.mid, 28.4f);
        EXPECT_FLOAT_EQ(after.band.high, 28.7f);
        EXPECT_FLOAT_EQ(after.ground.distance, before.ground.distance / 2.0f);
        // Kept tubing keeps its size, unless it is measured in wavelengths.
        const float tubing = unit == UnitCode::Wavelengths ? 0.5f : 1.0f;
        // Elements and taper sections count from 1.
        for (int e = 1; e <= 3; ++e) {
            SCOPED_TRACE(e);
            const Element& old = before.elements[static_cast<std::size_t>(e)];
            const Element& now = after.elements[static_cast<std::size_t>(e)];
            EXPECT_FLOAT_EQ(now.position, old.position / 2.0f);
            // The loops below read sections 1 to 3, so a different count ends the test here.
            ASSERT_EQ(now.taper.sectionCount, 3);
            for (std::size_t k = 1; k <= 3; ++k)
                EXPECT_FLOAT_EQ(now.taper.diameter[k], old.taper.diameter[k] * tubing);
            // Section 3, the tip, is left out: its length is what the command solves for, so only
            // the X/R check below covers it. With wavelengths, a 24 inch section becomes 12.
            for (std::size_t k = 1; k <= 2; ++k)
                EXPECT_FLOAT_EQ(now.taper.length[k], old.taper.length[k] * tubing);
            // Both calls use the model as it stands after scaling; only the element and its
            // frequency differ.
            const double err = std::fabs(reactanceRatio(app, now, 28.4) - reactanceRatio(app, old, 14.2));
            EXPECT_TRUE(err <= 1e-4) << "X/R off by " << err;
        }
    }
}

} // namespace
} // namespace qv
