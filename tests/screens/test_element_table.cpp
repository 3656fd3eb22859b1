// The element table on the headless screen: what leaving it tells the
// command loop.

#include "support/screen_fixture.h"

#include "screens/element_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using fixture::ScreenApp;

TEST(ElementTable, LeavingSignalsAChangeOnlyWhenThereWasOne) {
    const struct {
        const char* keys;
        bool changed;
    } cases[] = {
        {"{Down}{Right}{PgDn}{Esc}", false},
        {"xx{Esc}", false},       // a mark set and cleared again
        {"~~~~~~~~{Esc}", false}, // round and round, back to the unrounded design
        {"dd{Esc}", false},       // two driven elements and back
        {"0{Esc}", false},        // the reflector's position as it was: nothing reported
        {"~{Esc}", true},
        {"d{Esc}", true},
        {"{Down}{Del}{Esc}", true},
        {"{Right}0{Enter}{Esc}", true}, // refused, but reported by the widget
        {"{Right}21{Esc}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ScreenApp s(c.keys);
        fixture::loadExample(s.app, "6EL2M.YAG");
        fixture::settle(s.app);
        s.openMenu();
        s.app.loop.recomputeNeeded = false;
        s.app.ui.currentCommand = 'e';
        openElementTable(s.app);
        EXPECT_EQ(s.app.loop.designChanged, c.changed);
        EXPECT_EQ(s.app.loop.recomputeNeeded, c.changed);
        EXPECT_EQ(s.app.ui.popupLevel, 2);
    }
}

TEST(ElementTable, ARoundedDesignEditedIsRoundedAgainFromTheEdit) {
    // "~" rounds from the design its first use found; a value typed after it
    // must not be lost to the next "~".
    ScreenApp s("~{Right}21{Enter}~{Esc}");
    fixture::loadExample(s.app, "6EL2M.YAG");
    fixture::settle(s.app);
    s.openMenu();
    s.app.ui.currentCommand = 'e';
    openElementTable(s.app);
    const float reflector = s.app.design.elements[1].halfLength * s.app.units.lengthPerMetre;
    EXPECT_TRUE(std::fabs(reflector - 21.0f) <= 1e-3f) << reflector;
    EXPECT_EQ(s.app.design.elementCount, 6);
}

} // namespace
} // namespace qv
