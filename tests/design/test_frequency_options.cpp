// The Frequencies dialog's rules, the Options items and their consequences,
// the choice-list keys and the display units.

#include "design/element_edits.h"
#include "design/frequency_options.h"
#include "edit_fixture.h"
#include "shell/keys.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using fixture::buildDesign;

// Covers the path from a choice list to its effects: optionsChoiceList builds the list from
// AnalysisOptions, choiceKey moves through it or changes a choice, and storeOptions writes the
// choices back and reports what must be recomputed or redrawn. Frequency edits, display units and
// retapering are checked beside it on small designs, for which bandDesign supplies two elements
// and a band. List items count from 1, while their choices and the optionItems tables count from
// 0.
Design bandDesign(float low, float mid, float high) {
    Design d = buildDesign(mid, {0.0f, 4.0f}, {{{0.025f, 5.0f}}});
    d.band = {low, mid, high, mid, true};
    return d;
}

TEST(Frequencies, ValidationAndBandChanges) {
    struct Case {
        const char* what;
        float low, mid, high;          // the design's
        float newLow, newMid, newHigh; // typed
        EditResult result;
        float lowAfter, highAfter;
        bool matchGivenAfter;
    };
    // Seven edits, of which three are refused: half a band on a single design, from either side,
    // and a missing mid. Zeroing one band edge is accepted and turns the design into a
    // single-frequency one, with both edges 0 and matchGiven false.
    const Case cases[] = {
        {"Low 0 on a band design", 14.0f, 14.175f, 14.35f, 0.0f, 14.175f, 14.35f, EditResult::Accepted, 0, 0,
         false},
        {"High 0 on a band design", 14.0f, 14.175f, 14.35f, 14.0f, 14.175f, 0.0f, EditResult::Accepted, 0, 0,
         false},
        {"only High on a single design", 0, 14.175f, 0, 0.0f, 14.175f, 14.35f, EditResult::Refused, 0, 0,
         true},
        {"only Low on a single design", 0, 14.175f, 0, 14.0f, 14.175f, 0.0f, EditResult::Refused, 0, 0, true},
        {"both on a single design", 0, 14.175f, 0, 14.0f, 14.175f, 14.35f, EditResult::Accepted, 14.0f,
         14.35f, true},
        {"no Mid", 14.0f, 14.175f, 14.35f, 14.0f, 0.0f, 14.35f, EditResult::Refused, 14.0f, 14.35f, true},
        {"nothing changed", 0, 14.175f, 0, 0.0f, 14.175f, 0.0f, EditResult::Accepted, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Design d = bandDesign(c.low, c.mid, c.high);
        // Set apart from mid, so the check below can tell a match that was kept from one that was
        // replaced by the typed mid.
        d.band.match = 14.1f;
        UnitSystem units;
        const FrequencyOutcome out = applyFrequencies(d, units, c.newLow, c.newMid, c.newHigh,
                                                      d.band.bandMode(), WholeBandOptimisation::Off);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(d.band.low, c.lowAfter);
        EXPECT_EQ(d.band.high, c.highAfter);
        EXPECT_EQ(d.band.matchGiven, c.matchGivenAfter);
        // A refused edit must not report a change, even though its typed values differ from the
        // design's.
        const bool changed = c.result == EditResult::Accepted && (c.newLow != c.low || c.newHigh != c.high);
        EXPECT_EQ(out.changed, changed);
        EXPECT_EQ(d.band.match, changed ? c.newMid : 14.1f);
        EXPECT_EQ(out.changedIndex[2], false);
    }
}

TEST(Frequencies, NewMidMovesTheWavelengthAndTheMatch) {
    for (WholeBandOptimisation whole : {WholeBandOptimisation::Off, WholeBandOptimisation::On}) {
        Design d = bandDesign(14.0f, 14.175f, 14.35f);
        UnitSystem units;
        // Code 5 scales by 1 / wavelength, so this unit system goes stale when mid changes unless
        // applyFrequencies updates it.
        setUnits(units, 5, d.wavelength);
        const float shownBefore = d.elements[2].position * units.lengthPerMetre;
        const FrequencyOutcome out = applyFrequencies(d, units, 14.0f, 14.2f, 14.35f, true, whole);
        ASSERT_EQ(out.result, EditResult::Accepted);
        EXPECT_TRUE(out.changed && out.changedIndex[2] && !out.changedIndex[1] && !out.changedIndex[3]);
        EXPECT_FLOAT_EQ(d.wavelength, 299.8f / 14.2f);
        // With whole-band optimisation on, the match frequency stays where it was and index 4 is
        // not flagged; with it off, the match follows mid.
        EXPECT_EQ(d.band.match, whole == WholeBandOptimisation::Off ? 14.2f : 14.175f);
        EXPECT_EQ(out.changedIndex[4], whole == WholeBandOptimisation::Off);
        // The same metres are a larger fraction of the shorter wavelength.
        EXPECT_FLOAT_EQ(d.elements[2].position * units.lengthPerMetre, shownBefore * 14.2f / 14.175f);
    }
}

TEST(Units, EveryCode) {
    struct Case {
        int code;
        const char* name;
        const char* mark;
        float lengthPerMetre, largePerMetre, diameterPerMetre;
        const char* diameterMark;
    };
    // Passed for each code, though the expected factors depend on it in the last row alone.
    const float w = 20.0f;
    const Case cases[] = {
        {0, "millimeters", "mm", 1000.0f, 1.0f, 1000.0f, "mm"},
        {1, "centimeters", "cm", 100.0f, 1.0f, 1000.0f, "mm"},
        {2, "meters", "m", 1.0f, 1.0f, 1000.0f, "mm"},
        {3, "feet", "'", 3.280833f, 3.280833f, 39.37f, "\""},
        {4, "inches", "\"", 39.37f, 3.280833f, 39.37f, "\""},
        {5, "wavelengths", "w", 1.0f / w, 1.0f / w, 1.0f / w, "w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        UnitSystem u;
        setUnits(u, c.code, w);
        EXPECT_EQ(static_cast<int>(u.code), c.code);
        EXPECT_EQ(u.name, c.name);
        EXPECT_EQ(u.mark, c.mark);
        EXPECT_EQ(u.diameterMark, c.diameterMark);
        EXPECT_FLOAT_EQ(u.lengthPerMetre, c.lengthPerMetre);
        EXPECT_FLOAT_EQ(u.largePerMetre, c.largePerMetre);
        EXPECT_FLOAT_EQ(u.diameterPerMetre, c.diameterPerMetre);
    }
    UnitSystem u;
    setUnits(u, 2, w);
    // An unknown code is ignored, so the name from code 2 survives.
    setUnits(u, 9, w);
    EXPECT_EQ(u.name, "meters");
}

TEST(ChoiceList, KeysWrapAsTheyShould) {
    struct Case {
        int items;
        int from;
        KeyCode key;
        int to;
    };
    // Up and Down step by one and wrap at the ends. PgUp and PgDn step by six and stop at the end
    // first: from 10 of 13, PgDn gives 13 rather than 16, and a further PgDn wraps to 1. In the
    // two-item list the same rule makes PgDn go 1, 2, 1. Other keys leave the item alone.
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
        // The list is built at full length and then cut or set to the case's size, so the key
        // rules are tested against itemCount rather than a fixed number.
        list.itemCount = static_cast<std::int16_t>(c.items);
        const ChoiceKeyResult r = choiceKey(list, c.key);
        EXPECT_EQ(list.currentItem, c.to);
        EXPECT_EQ(r.action, c.to == c.from ? ChoiceAction::Ignored : ChoiceAction::MovedItem);
        // previousItem is compared after a move alone; an ignored key makes no promise about it
        // here.
        if (r.action == ChoiceAction::MovedItem) {
            EXPECT_EQ(r.previousItem, c.from);
        }
    }
}

TEST(ChoiceList, LeftAndRightStepTheChoiceRoundAndEscLeaves) {
    AnalysisOptions options;
    // Tapering has choices 0 to 2 and starts at 2, so one step right wraps to 0 and one step left
    // wraps back.
    ChoiceList list = optionsChoiceList(options, OptionsDisplay::Colour, 12); // Tapering, at Mod W2PV
    ChoiceKeyResult r = choiceKey(list, Key::Right);
    EXPECT_EQ(r.action, ChoiceAction::ChangedItem);
    EXPECT_EQ(r.previousChoice, 2);
    EXPECT_EQ(list.items[12].selected, 0); // W6QHS
    choiceKey(list, Key::Left);
    EXPECT_EQ(list.items[12].selected, 2);
    // Six steps through six units end where they began: 4, 5, 0, 1, 2, 3, 4.
    list.currentItem = 13; // six units
    for (int i = 0; i < 6; ++i)
        choiceKey(list, Key::Right);
    EXPECT_EQ(list.items[13].selected, 4);
    EXPECT_EQ(choiceKey(list, Key::Esc).action, ChoiceAction::Leave);
    // Leaving does not move the current item.
    EXPECT_EQ(list.currentItem, 13);
}

TEST(ChoiceList, ColumnsFromTheItemText) {
    ChoiceList list = optionsChoiceList(AnalysisOptions{}, OptionsDisplay::Colour, 1);
    // "Analysis Plane        ( ) H       ( ) E" from column 18.
    EXPECT_EQ(choiceColumn(list, 1, 0), 40);
    // The first bracket is 22 characters into the text, giving 18 + 22 = 40. The second follows
    // after five characters and seven blanks, at 40 + 12 = 52. The marker stands two columns left
    // of the first.
    EXPECT_EQ(choiceColumn(list, 1, 1), 52);
    EXPECT_EQ(markerColumn(list, 1), 38);
    for (const auto* display :
         {&optionItems(OptionsDisplay::Colour), &optionItems(OptionsDisplay::Monochrome)}) {
        for (const OptionItem& item : *display) {
            SCOPED_TRACE(item.text);
            // The number of choices is read from the item text, so a badly typed entry in either
            // display's table would show here.
            const int n = choiceCount(ChoiceItem{item.text, 0});
            EXPECT_TRUE(n >= 2 && n <= 6);
        }
    }
    // Index 12 here is item 13 of the list, the units, because this table counts from 0.
    EXPECT_EQ(choiceCount(ChoiceItem{optionItems(OptionsDisplay::Colour)[12].text, 0}), 6);
    EXPECT_STREQ(optionItems(OptionsDisplay::Monochrome)[kSaveOptionsItem - 1].text,
                 "Save Options          ( ) Yes     ( ) No");
}

TEST(Options, ListStartsFromTheOptionsAndSaveAtNo) {
    AnalysisOptions options;
    options.calibration = 0;
    options.units = 2;
    options.tapering = 7; // out of range from a damaged settings file
    // 40 is no valid item, so the list must open at item 1.
    const ChoiceList list = optionsChoiceList(options, OptionsDisplay::Colour, 40);
    EXPECT_EQ(list.currentItem, 1);
    EXPECT_EQ(list.items[8].selected, 0);
    EXPECT_EQ(list.items[13].selected, 2);
    // Choice 1 is No, so saving has to be picked anew and is not carried over from the options.
    EXPECT_EQ(list.items[kSaveOptionsItem].selected, 1);
    EXPECT_EQ(list.items[12].selected, 0);
    EXPECT_EQ(list.firstRow, 8);
    EXPECT_EQ(list.leftColumn, 18);
}

TEST(Options, ConsequencesOfEachChange) {
    struct Case {
        const char* what;
        // Pairs of a list item, from 1, and the choice to select in it, from 0.
        std::vector<std::pair<int, int>> picks; // item, choice
        bool bandMode;
        OptionsOutcome expected;
    };
    // Starts from a default OptionsOutcome and lets the caller set the flags that should be true,
    // so each case names its effects and the comparison covers the rest as well.
    auto outcome = [](auto set) {
        OptionsOutcome o;
        set(o);
        return o;
    };
    // Effects depend on context. Item 6 matters on a band design alone. Item 7 by itself asks for
    // a new front-to-back figure, but together with a new calibration designChanged is enough and
    // recomputeFrontToBack stays false.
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
        // Choices are set directly, without going through choiceKey, so this test depends on
        // storeOptions alone for its effects.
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
        // The method in force before the store is reported in every case, including the one that
        // changes it; retaperForMethod takes such an old method as well as the new one.
        EXPECT_EQ(o.oldTapering, TaperMethod::ModW2PV);
        for (const auto& [item, choice] : c.picks) {
            const OptionItem& field = optionItems(OptionsDisplay::Colour)[static_cast<std::size_t>(item - 1)];
            // An item without a member pointer has no option to read back. For the others the
            // choice number itself is the stored value.
            if (field.field) {
                EXPECT_EQ(options.*field.field, choice);
            }
        }
    }

    // Back to All on a band design: every frequency is analysed again.
    AnalysisOptions middle;
    // 0 optimises the middle only. Going from 0 to 1 on a band design needs a full analysis,
    // whereas going the other way asks just for recomputeWholeBand and recomputeFigures.
    middle.optimizationFrequency = 0;
    ChoiceList list = optionsChoiceList(middle, OptionsDisplay::Colour, 1);
    list.items[6].selected = 1;
    // A change of unit is reported in the outcome and stored in the options, and both are checked
    // below.
    list.items[13].selected = 5;
    const OptionsOutcome all = storeOptions(middle, list, true);
    EXPECT_TRUE(all.reanalyseAllFrequencies && all.designChanged && all.recomputeWholeBand);
    EXPECT_FALSE(all.recomputeFigures);
    EXPECT_EQ(all.units, 5);
    EXPECT_EQ(middle.units, 5);
}

TEST(Options, RetaperKeepsTheElementsUnderTheNewMethod) {
    const float w = 299.8f / 14.175f;
    Design d = buildDesign(
        14.175f, {0.0f, 4.0f},
        {{{0.03f, 1.8f}, {0.025f, 1.5f}, {0.02f, 2.0f}}, {{0.03f, 1.8f}, {0.025f, 1.5f}, {0.02f, 1.7f}}});
    // Lengthens the equivalent by 0.2 % without touching the tubes. Deriving directly under the
    // new method would lose this change, so the tubes must first be fitted to it under the old
    // one.
    d.elements[1].halfLength *= 1.002f; // as the optimiser leaves it
    const float wanted = d.elements[1].halfLength;
    retaperForMethod(d, TaperMethod::ModW2PV, TaperMethod::W6QHS);
    // The schedule was fitted under the old method ...
    Element old = d.elements[1];
    deriveEquivalent(old, TaperMethod::ModW2PV, w);
    EXPECT_TRUE(std::fabs(old.halfLength - wanted) <= 1e-4f * wanted) << old.halfLength;
    // ... and the equivalent now is the new method's.
    Element now = d.elements[1];
    deriveEquivalent(now, TaperMethod::W6QHS, w);
    EXPECT_EQ(d.elements[1].halfLength, now.halfLength);
    // Confirms that the two methods give different lengths for these tubes; otherwise the equality
    // above would prove nothing about which one was used.
    EXPECT_NE(d.elements[1].halfLength, old.halfLength);
}

} // namespace
} // namespace qv
