// The Match dialog and the Dual Driven-Element Options dialog, driven by key
// scripts on the headless screen.

#include "support/screen_fixture.h"

#include "screens/dual_driven_dialog.h"
#include "screens/match_dialog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using fixture::Band;
using fixture::ScreenApp;

struct MatchScreen : ScreenApp {
    explicit MatchScreen(const std::string& keys, Band band = Band::Whole) : ScreenApp(keys) {
        fixture::buildYagi(app, {.elements = 4, .band = band});
        fixture::settle(app);
        app.ui.currentCommand = 'm';
        openMenu();
    }
    // Runs the dialog; true when it ended before the script did.
    bool run() {
        try {
            openMatch(app);
            return true;
        } catch (const KeyScriptEnded&) {
            return false;
        }
    }
    float shownSwr(int f) const { return app.analysis.responses.response[static_cast<std::size_t>(f)].swr; }
};

TEST(MatchDialog, SlashCyclesTheFourNetworksAndBackToTheTransformer) {
    const struct {
        const char* keys;
        MatchType type;
    } cases[] = {
        {"/{Esc}", MatchType::Hairpin},
        {"//{Esc}", MatchType::Gamma},
        {"///{Esc}", MatchType::T},
        {"////{Esc}", MatchType::Transformer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        MatchScreen s(c.keys);
        // Zero rod dimensions (the defaults) on the way: the program goes on.
        EXPECT_TRUE(s.run());
        EXPECT_EQ(s.app.match.type, c.type);
        // Another type redraws the main screen, which forgets the menu boxes
        // (the loop entry draws them again); the same type leaves them open.
        EXPECT_EQ(s.app.ui.popupLevel, c.type == MatchType::Transformer ? 2 : 0);
        EXPECT_TRUE(s.app.ui.pendingCommand.empty());
    }
}

TEST(MatchDialog, TitleAndFieldsOfTheChosenNetwork) {
    MatchScreen s("//");
    EXPECT_FALSE(s.run());
    EXPECT_NE(s.row(11).find("   Gamma Match   "), std::string::npos) << s.row(11);
    EXPECT_NE(s.row(13).find("Rod Diameter"), std::string::npos) << s.row(13);
    EXPECT_NE(s.row(17).find("Series Cap."), std::string::npos) << s.row(17);
    EXPECT_NE(s.row(19).find("Feed Z"), std::string::npos) << s.row(19);
}

TEST(MatchDialog, UndefinedGammaRodsShowTheWorstSwrInsteadOfEndingTheProgram) {
    MatchScreen s("{Esc}");
    s.app.match.type = MatchType::Gamma;
    ASSERT_NO_THROW(EXPECT_TRUE(s.run()));
    for (int f = 1; f <= 3; ++f) {
        EXPECT_EQ(s.shownSwr(f), 99.99f);
    }
    EXPECT_TRUE(std::isfinite(s.app.referenceMerit));
}

TEST(MatchDialog, GammaDimensionsAreStoredInMetres) {
    // Diameter 0.5", spacing 4", rod 30", D.E. length unchanged, 150 pF.
    MatchScreen s("0.5{Enter}4{Enter}30{Enter}{Enter}150{Enter}{Esc}");
    s.app.match.type = MatchType::Gamma;
    const float driven = s.app.design.elements[2].halfLength;
    EXPECT_TRUE(s.run());
    const MatchSettings& m = s.app.match;
    EXPECT_TRUE(std::fabs(m.rodDiameter[2] - 0.5f / 39.37f) <= 1e-6f);
    EXPECT_TRUE(std::fabs(m.rodSpacing[2] - 4.0f / 39.37f) <= 1e-6f);
    EXPECT_TRUE(std::fabs(m.rodLength[2] - 30.0f / 39.37f) <= 1e-6f);
    EXPECT_EQ(m.capacitance[2], 150.0f);
    EXPECT_EQ(s.app.design.elements[2].halfLength, driven);
    for (int f = 1; f <= 3; ++f) {
        EXPECT_TRUE(s.shownSwr(f) >= 1.0f && s.shownSwr(f) < 99.99f) << s.shownSwr(f);
    }
}

TEST(MatchDialog, DrivenElementLengthZeroIsRefused) {
    MatchScreen s("{Down}{Down}{Down}0{Enter}{Esc}");
    s.app.match.type = MatchType::Hairpin;
    const float driven = s.app.design.elements[2].halfLength;
    EXPECT_TRUE(s.run());
    EXPECT_EQ(s.app.design.elements[2].halfLength, driven);
    EXPECT_EQ(s.platform.bellCount(), 1);
    EXPECT_FALSE(s.app.loop.designChanged);
}

TEST(MatchDialog, ChangedDrivenElementLengthIsAnalysedAndMarksTheDesign) {
    MatchScreen s("{Down}{Down}{Down}190{Enter}{Esc}");
    s.app.match.type = MatchType::Hairpin;
    const std::int32_t count = s.app.design.analysisCount;
    EXPECT_TRUE(s.run());
    EXPECT_TRUE(std::fabs(s.app.design.elements[2].halfLength - 190.0f / 39.37f) <= 1e-5f);
    EXPECT_TRUE(s.app.loop.designChanged);
    EXPECT_TRUE(s.app.design.analysisCount - count >= 4); // Low, High, match, Mid
}

TEST(MatchDialog, TypedMatchFrequencyDisablesTheAutomaticAdjustmentAndZeroEnablesIt) {
    {
        MatchScreen s("14.3{Enter}");
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(s.app.design.band.matchGiven);
        EXPECT_EQ(s.app.design.band.match, 14.3f);
        EXPECT_NE(s.row(17).find("Disabled"), std::string::npos) << s.row(17);
        EXPECT_NE(s.row(19).find("Set to 0 to Enable"), std::string::npos) << s.row(19);
    }
    {
        MatchScreen s("14.3{Enter}0{Enter}");
        EXPECT_FALSE(s.run());
        EXPECT_FALSE(s.app.design.band.matchGiven);
        EXPECT_NE(s.app.design.band.match, 14.3f);
        EXPECT_TRUE(s.app.design.band.match >= 14.0f && s.app.design.band.match <= 14.35f);
        EXPECT_NE(s.row(17).find("Enabled"), std::string::npos) << s.row(17);
        EXPECT_EQ(s.row(19).find("Set to 0"), std::string::npos) << s.row(19);
    }
}

TEST(MatchDialog, WithoutWholeBandOptimisationTheMatchFrequencyIsNotStored) {
    MatchScreen s("14.3{Enter}{Esc}", Band::Single);
    const float match = s.app.design.band.match;
    EXPECT_TRUE(s.run());
    EXPECT_EQ(s.app.design.band.match, match);
    EXPECT_FALSE(s.app.design.band.matchGiven);
}

TEST(MatchDialog, ACommandLetterClosesTheDialogAndRunsNext) {
    MatchScreen s("o");
    EXPECT_TRUE(s.run());
    EXPECT_EQ(s.app.ui.pendingCommand, "o");
    EXPECT_EQ(s.app.match.type, MatchType::Transformer);
}

TEST(DualDrivenOptions, ChoicesAreStoredAndTheItemIsRemembered) {
    MatchScreen s("{Left}{Down}{Esc}{Left}{Esc}");
    s.app.design.dualDriven = true;
    s.app.dualOptions = DualDrivenOptions{}; // both No
    EXPECT_TRUE(s.run());                    // the Match command opens the options
    EXPECT_EQ(s.app.dualOptions.variableSpacing, 1);
    EXPECT_EQ(s.app.dualOptions.optimisePhasingZ, 0);
    // The next opening starts on the second item.
    openDualDrivenOptions(s.app);
    EXPECT_EQ(s.app.dualOptions.variableSpacing, 1);
    EXPECT_EQ(s.app.dualOptions.optimisePhasingZ, 1);
    EXPECT_EQ(s.app.ui.popupLevel, 2);
}

} // namespace
} // namespace qv
