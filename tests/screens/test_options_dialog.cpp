// The Options dialog's items, the choice-list keys on them, and what each
// change sets off.

#include "screens/options_dialog.h"
#include "support/screen_fixture.h"
#include "support/working_directory.h"
#include "ui/keys.h"

#include "graphics/main_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace qv {
namespace {

TEST(ChoiceList, KeysWrapAsTheyShould) {
    struct Case {
        int items;
        int from;
        KeyCode key;
        int to;
    };
    const Case cases[] = {
        {13, 1, Key::Up, 13},    {13, 13, Key::Down, 1}, {13, 5, Key::Up, 4},    {13, 5, Key::Down, 6},
        {13, 1, Key::PgUp, 13},  {13, 3, Key::PgUp, 1},  {13, 10, Key::PgUp, 4}, {13, 13, Key::PgDn, 1},
        {13, 10, Key::PgDn, 13}, {13, 2, Key::PgDn, 8},  {2, 1, Key::PgDn, 2},   {2, 2, Key::PgDn, 1},
        {2, 2, Key::PgUp, 1},    {13, 7, 'x', 7},        {13, 7, Key::Enter, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, from " << c.from << ", key " << c.key);
        ChoiceList list =
            optionsChoiceList(AnalysisOptions{}, OptionsDisplay::Colour, static_cast<std::int16_t>(c.from));
        list.itemCount = static_cast<std::int16_t>(c.items);
        const ChoiceKeyResult r = choiceKey(list, c.key);
        EXPECT_EQ(list.currentItem, c.to);
        EXPECT_EQ(r.action, c.to == c.from ? ChoiceAction::Ignored : ChoiceAction::MovedItem);
        if (r.action == ChoiceAction::MovedItem) {
            EXPECT_EQ(r.previousItem, c.from);
        }
    }
}

TEST(ChoiceList, LeftAndRightStepTheChoiceRoundAndEscLeaves) {
    AnalysisOptions options;
    ChoiceList list = optionsChoiceList(options, OptionsDisplay::Colour, 12); // Tapering, at Mod W2PV
    ChoiceKeyResult r = choiceKey(list, Key::Right);
    EXPECT_EQ(r.action, ChoiceAction::ChangedItem);
    EXPECT_EQ(r.previousChoice, 2);
    EXPECT_EQ(list.items[12].selected, 0); // W6QHS
    choiceKey(list, Key::Left);
    EXPECT_EQ(list.items[12].selected, 2);
    list.currentItem = 13; // six units
    for (int i = 0; i < 6; ++i)
        choiceKey(list, Key::Right);
    EXPECT_EQ(list.items[13].selected, 4);
    EXPECT_EQ(choiceKey(list, Key::Esc).action, ChoiceAction::Leave);
    EXPECT_EQ(list.currentItem, 13);
}

TEST(ChoiceList, ColumnsFromTheItemText) {
    ChoiceList list = optionsChoiceList(AnalysisOptions{}, OptionsDisplay::Colour, 1);
    // "Analysis Plane        ( ) H       ( ) E" from column 18.
    EXPECT_EQ(choiceColumn(list, 1, 0), 40);
    EXPECT_EQ(choiceColumn(list, 1, 1), 52);
    EXPECT_EQ(markerColumn(list, 1), 38);
    for (const auto* display :
         {&optionItems(OptionsDisplay::Colour), &optionItems(OptionsDisplay::Monochrome)}) {
        for (const OptionItem& item : *display) {
            SCOPED_TRACE(item.text);
            const int n = choiceCount(ChoiceItem{item.text, 0});
            EXPECT_TRUE(n >= 2 && n <= 6);
        }
    }
    EXPECT_EQ(choiceCount(ChoiceItem{optionItems(OptionsDisplay::Colour)[12].text, 0}), 6);
    EXPECT_STREQ(optionItems(OptionsDisplay::Monochrome)[kSaveOptionsItem - 1].text,
                 "Save Options          ( ) Yes     ( ) No");
}

TEST(Options, ListStartsFromTheOptionsAndSaveAtNo) {
    AnalysisOptions options;
    options.calibration = Calibration::Mininec;
    options.units = UnitCode::Metres;
    options.tapering = TaperMethod::W6QHS;
    const ChoiceList list = optionsChoiceList(options, OptionsDisplay::Colour, 40);
    EXPECT_EQ(list.currentItem, 1);
    EXPECT_EQ(list.items[8].selected, 0);
    EXPECT_EQ(list.items[13].selected, 2);
    EXPECT_EQ(list.items[kSaveOptionsItem].selected, 1);
    EXPECT_EQ(list.items[12].selected, 0);
    EXPECT_EQ(list.firstRow, 8);
    EXPECT_EQ(list.leftColumn, 18);
}

TEST(Options, ConsequencesOfEachChange) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> picks; // item, choice
        bool bandMode;
        OptionsOutcome expected;
    };
    auto outcome = [](auto set) {
        OptionsOutcome o;
        set(o);
        return o;
    };
    const Case cases[] = {
        {"nothing", {}, true, outcome([](OptionsOutcome&) {})},
        {"calibration", {{8, 0}}, true, outcome([](OptionsOutcome& o) { o.designChanged = true; })},
        {"losses", {{2, 0}}, true, outcome([](OptionsOutcome& o) { o.designChanged = true; })},
        {"plane", {{1, 0}}, true, outcome([](OptionsOutcome& o) {
             o.designChanged = true;
             o.skipMatchAdjustment = true;
         })},
        {"tapering", {{12, 0}}, true, outcome([](OptionsOutcome& o) {
             o.designChanged = true;
             o.retaper = true;
         })},
        {"current profile", {{9, 0}}, true, outcome([](OptionsOutcome& o) { o.redrawMain = true; })},
        {"optimise the middle only", {{6, 0}}, true, outcome([](OptionsOutcome& o) {
             o.recomputeWholeBand = true;
             o.recomputeFigures = true;
         })},
        {"optimisation frequency of a single design", {{6, 0}}, false, outcome([](OptionsOutcome&) {})},
        {"back-lobe measure", {{7, 0}}, true, outcome([](OptionsOutcome& o) {
             o.recomputeFrontToBack = true;
         })},
        {"back-lobe measure with a new calibration", {{7, 0}, {8, 0}}, true, outcome([](OptionsOutcome& o) {
             o.designChanged = true;
         })},
        {"optimiser limits only", {{3, 0}, {4, 0}, {5, 0}, {11, 0}}, true, outcome([](OptionsOutcome&) {})},
        {"save", {{kSaveOptionsItem, 0}}, true, outcome([](OptionsOutcome& o) { o.saveSettings = true; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisOptions options;
        ChoiceList list = optionsChoiceList(options, OptionsDisplay::Monochrome, 1);
        for (const auto& [item, choice] : c.picks)
            list.items[static_cast<std::size_t>(item)].selected = static_cast<std::int16_t>(choice);
        const OptionsOutcome o = storeOptions(options, list, c.bandMode);
        const OptionsOutcome& e = c.expected;
        EXPECT_EQ(o.designChanged, e.designChanged);
        EXPECT_EQ(o.skipMatchAdjustment, e.skipMatchAdjustment);
        EXPECT_EQ(o.retaper, e.retaper);
        EXPECT_EQ(o.redrawMain, e.redrawMain);
        EXPECT_EQ(o.recomputeWholeBand, e.recomputeWholeBand);
        EXPECT_EQ(o.reanalyseAllFrequencies, e.reanalyseAllFrequencies);
        EXPECT_EQ(o.recomputeFigures, e.recomputeFigures);
        EXPECT_EQ(o.recomputeFrontToBack, e.recomputeFrontToBack);
        EXPECT_EQ(o.saveSettings, e.saveSettings);
        EXPECT_EQ(o.oldTapering, TaperMethod::ModW2PV);
        for (const auto& [item, choice] : c.picks) {
            const OptionItem& field = optionItems(OptionsDisplay::Colour)[static_cast<std::size_t>(item - 1)];
            if (field.field) {
                EXPECT_EQ(field.field.get(options), choice);
            }
        }
    }

    // Back to All on a band design: every frequency is analysed again.
    AnalysisOptions middle;
    middle.optimizationFrequency = OptimizationFrequency::Middle;
    ChoiceList list = optionsChoiceList(middle, OptionsDisplay::Colour, 1);
    list.items[6].selected = 1;
    list.items[13].selected = 5;
    const OptionsOutcome all = storeOptions(middle, list, true);
    EXPECT_TRUE(all.reanalyseAllFrequencies && all.designChanged && all.recomputeWholeBand);
    EXPECT_FALSE(all.recomputeFigures);
    EXPECT_EQ(all.units, UnitCode::Wavelengths);
    EXPECT_EQ(middle.units, UnitCode::Wavelengths);
}

TEST(OptionsDialog, ActsOnWhatChanged) {
    // The tapered band example; the list starts on its first item.
    struct Case {
        const char* what;
        const char* keys;
        bool reanalyse;
        bool skipMatch;
        std::function<void(const App& before, const App& after)> check;
    };
    auto frontToBack = [](const App& a) { return a.analysis.responses.response[kFrequencyMid].frontToBack; };
    const Case cases[] = {
        {"analysis plane", "{Left}{Esc}", true, true,
         [](const App&, const App& a) { EXPECT_EQ(a.options.analysisPlane, AnalysisPlane::H); }},
        {"losses", "{Down}{Left}{Esc}", true, false,
         [](const App&, const App& a) { EXPECT_EQ(a.options.conductorLosses, ConductorLosses::No); }},
        {"tapering", "{Up}{Up}{Left}{Esc}", true, false,
         [](const App& b, const App& a) {
             EXPECT_EQ(a.options.tapering, TaperMethod::W2PV);
             EXPECT_NE(a.design.elements[1].halfLength, b.design.elements[1].halfLength);
         }},
        {"current profile", "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Left}{Esc}", false, false,
         [](const App&, const App& a) { EXPECT_EQ(a.options.currentProfile, CurrentProfile::Off); }},
        {"the middle frequency only", "{Down}{Down}{Down}{Down}{Down}{Left}{Esc}", false, false,
         [](const App&, const App& a) {
             EXPECT_FALSE(a.analysis.optimiseAll);
             EXPECT_EQ(a.design.band.match, a.design.band.mid);
         }},
        {"back-lobe measure", "{Down}{Down}{Down}{Down}{Down}{Down}{Left}{Esc}", false, false,
         [&](const App& b, const App& a) {
             EXPECT_EQ(a.options.backlobeMeasure, BacklobeMeasure::Average);
             EXPECT_NE(frontToBack(a), frontToBack(b));
         }},
        {"units", "{Up}{Right}{Esc}", false, false,
         [](const App&, const App& a) {
             EXPECT_EQ(a.units.code, UnitCode::Wavelengths);
             EXPECT_TRUE(std::fabs(a.units.lengthPerMetre * a.design.wavelength - 1.0f) <= 1e-6f);
             EXPECT_FALSE(std::filesystem::exists("qv.ini"));
         }},
        {"save", "{Up}{Up}{Up}{Up}{Left}{Esc}", false, false,
         [](const App&, const App&) { EXPECT_TRUE(std::filesystem::exists("qv.ini")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WorkingDirectory dir;
        auto setUp = [](App& app) {
            fixture::loadExample(app, "3EL20M.YAG");
            fixture::settle(app);
            app.loop = LoopState{};
            app.loop.recomputeNeeded = false;
            app.loop.view = antennaViewFor(app.screen, app.design);
        };
        fixture::ScreenApp before("");
        setUp(before.app);
        fixture::ScreenApp s(c.keys);
        setUp(s.app);
        s.openMenu();
        s.app.ui.currentCommand = 'o';
        openOptions(s.app);
        EXPECT_EQ(s.app.loop.recomputeNeeded, c.reanalyse);
        EXPECT_EQ(s.app.loop.designChanged, c.reanalyse);
        EXPECT_EQ(s.app.loop.skipMatchAdjust, c.skipMatch);
        c.check(before.app, s.app);
    }
}

TEST(EditChoices, MarkerAndSelectionsOnTheScreen) {
    fixture::ScreenApp s("{Down}{Right}");
    s.app.ui.currentCommand = 'o';
    EXPECT_THROW(openOptions(s.app), KeyScriptEnded); // the list stays on the screen
    EXPECT_EQ(s.row(8).substr(17, 40), "Analysis Plane        ( ) H       (*) E ");
    EXPECT_EQ(s.row(9).substr(17, 42), "Conductor Losses    \u00bb (*) No      ( ) Yes");
    EXPECT_NE(s.row(25).find("PgUp PgDn Esc"), std::string::npos);
}

} // namespace
} // namespace qv
