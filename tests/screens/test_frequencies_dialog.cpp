// The Frequencies dialog on the headless screen: which responses it keeps
// and which it leaves to be analysed again, and its refusals.

#include "support/screen_fixture.h"

#include "screens/frequencies_dialog.h"

#include <gtest/gtest.h>

#include <array>

namespace qv {
namespace {

using fixture::ScreenApp;

TEST(FrequenciesDialog, KeepsTheResponsesOfTheFrequenciesThatStayed) {
    const struct {
        const char* what;
        const char* keys;
        ConductorLosses losses;
        bool changed;
        std::array<int, 5> valid; // 1 Low .. 4 Match
        int bells;
    } cases[] = {
        {"nothing typed", "{Esc}", ConductorLosses::Yes, false, {0, 1, 1, 1, 1}, 0},
        {"a new High", "{Down}{Down}14.5{Enter}{Esc}", ConductorLosses::Yes, true, {0, 1, 1, 0, 1}, 0},
        {"a new Mid without losses", "{Down}14.3{Enter}{Esc}", ConductorLosses::No, true, {0, 1, 0, 1, 1}, 0},
        {"a new Mid moves the losses",
         "{Down}14.3{Enter}{Esc}",
         ConductorLosses::Yes,
         true,
         {0, 0, 0, 0, 0},
         0},
        {"no Mid, then the old one again",
         "{Down}0{Enter}{Esc}{Up}14.175{Enter}{Esc}",
         ConductorLosses::Yes,
         false,
         {0, 1, 1, 1, 1},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenApp s(c.keys);
        fixture::buildYagi(s.app, {.elements = 4, .band = fixture::Band::Whole});
        s.app.options.conductorLosses = c.losses;
        fixture::settle(s.app);
        s.openMenu();
        s.app.loop.recomputeNeeded = false;
        for (Response& r : s.app.analysis.responses.response)
            r.valid = 1; // as the last redraw left them, but visible
        s.app.ui.currentCommand = 'f';
        openFrequencies(s.app);
        EXPECT_EQ(s.app.loop.designChanged, c.changed);
        EXPECT_EQ(s.app.loop.recomputeNeeded, c.changed);
        if (c.changed) {
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(s.app.analysis.responses.response[static_cast<std::size_t>(i)].valid,
                          c.valid[static_cast<std::size_t>(i)])
                    << "frequency index " << i;
        }
        EXPECT_EQ(s.platform.bellCount(), c.bells);
        EXPECT_EQ(s.app.ui.popupLevel, 2);
    }
}

TEST(FrequenciesDialog, BandEdgesMakeOrUnmakeABand) {
    // Low 0 on a band design: a single frequency.  On a single design, High
    // alone is refused; Low and High make it a band design again.
    ScreenApp s("0{Enter}{Esc}{Down}14.4{Enter}{Esc}14.0{Enter}{Esc}");
    fixture::buildYagi(s.app, {.elements = 3, .band = fixture::Band::Whole});
    fixture::settle(s.app);
    s.openMenu();
    s.app.ui.currentCommand = 'f';
    openFrequencies(s.app);
    EXPECT_FALSE(s.app.design.band.bandMode());
    EXPECT_EQ(s.app.design.band.high, 0.0f);
    openFrequencies(s.app); // starts on Mid, where the last opening ended
    EXPECT_EQ(s.platform.bellCount(), 1);
    EXPECT_FLOAT_EQ(s.app.design.band.low, 14.0f);
    EXPECT_FLOAT_EQ(s.app.design.band.high, 14.4f);
    EXPECT_TRUE(s.app.analysis.displayRange.first == kFrequencyLow);
}

} // namespace
} // namespace qv
