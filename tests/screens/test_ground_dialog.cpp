// The Ground & Stacking command of the main menu: the consistency rules of
// its three fields and what the dialog leaves in the design.

#include "screens/ground_dialog.h"

#include "support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

TEST(GroundRules, KeepTheFieldsConsistent) {
    struct Case {
        const char* what;
        GroundFields before;
        int changed;
        float lastBefore;
        GroundFields after;
        float lastAfter;
    };
    const Case cases[] = {
        {"height entered brings the remembered elevation", {30, 0, 0}, 1, 5, {30, 5, 0}, 5},
        {"height entered clears stacking", {30, 0, 20}, 1, 7, {30, 7, 0}, 7},
        {"height keeps a set elevation", {30, 12, 0}, 1, 5, {30, 12, 0}, 5},
        {"height 0 remembers the elevation", {0, 12, 0}, 1, 5, {0, 0, 0}, 12},
        {"height 0 keeps a useful memory", {0, 0, 0}, 1, 8, {0, 0, 0}, 8},
        {"elevation 0 or less takes the memory", {30, 0, 0}, 2, 9, {30, 9, 0}, 9},
        {"elevation above 90 becomes 90", {30, 95, 0}, 2, 5, {30, 90, 0}, 5},
        {"elevation in free space stays 0", {0, 20, 0}, 2, 5, {0, 0, 0}, 5},
        {"elevation while stacking stays 0", {0, 20, 15}, 2, 5, {0, 0, 15}, 5},
        {"stacking clears height and remembers elevation", {30, 14, 15}, 3, 5, {0, 0, 15}, 14},
        {"stacking 0 changes nothing else", {30, 14, 0}, 3, 5, {30, 14, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroundFields f = c.before;
        float last = c.lastBefore;
        applyGroundRules(f, c.changed, last);
        EXPECT_EQ(f.height, c.after.height);
        EXPECT_EQ(f.elevation, c.after.elevation);
        EXPECT_EQ(f.stacking, c.after.stacking);
        EXPECT_EQ(last, c.lastAfter);
    }
}

TEST(GroundDialog, LeavesTheSettingsInTheDesign) {
    struct Case {
        const char* keys;
        GroundMode mode;
        float distanceFeet;
        float elevation;
        bool recompute;
    };
    const Case cases[] = {
        {"40{Enter}{Esc}", GroundMode::Height, 40.0f, 5.0f, true},
        {"40{Enter}30{Enter}{Esc}", GroundMode::Height, 40.0f, 30.0f, true},
        {"{Enter}{Enter}25{Enter}{Esc}", GroundMode::Stacked, 25.0f, 0.0f, true},
        {"{Esc}", GroundMode::FreeSpace, 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testing::UiHarness ui(c.keys);
        App& app = *ui.app;
        app.loop.recomputeNeeded = false;
        groundDialog(app);
        EXPECT_EQ(app.design.ground.mode, c.mode);
        EXPECT_TRUE(std::fabs(app.design.ground.distance * app.units.largePerMetre - c.distanceFeet) <=
                    1e-3f);
        EXPECT_EQ(app.analysis.elevationAngle, c.elevation);
        EXPECT_EQ(app.loop.recomputeNeeded, c.recompute);
        EXPECT_EQ(app.ui.popupLevel, 0);
    }
}

TEST(GroundDialog, HeightZeroThenHeightAgainRestoresTheElevation) {
    // Each opening starts on the field the last one ended on.
    testing::UiHarness ui("40{Enter}30{Enter}{Esc}{Down}0{Enter}{Esc}{Up}20{Enter}{Esc}");
    App& app = *ui.app;
    groundDialog(app);
    EXPECT_EQ(app.analysis.elevationAngle, 30.0f);
    groundDialog(app);
    EXPECT_EQ(app.design.ground.mode, GroundMode::FreeSpace);
    EXPECT_EQ(app.analysis.elevationAngle, 0.0f);
    groundDialog(app);
    EXPECT_EQ(app.design.ground.mode, GroundMode::Height);
    EXPECT_EQ(app.analysis.elevationAngle, 30.0f);
}

} // namespace
} // namespace qv
