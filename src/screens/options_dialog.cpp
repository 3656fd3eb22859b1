// The Options dialog's items, their consequences, and the dialog.

#include "screens/options_dialog.h"

#include "base/index.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "base/errors.h"
#include "design/frequencies.h"
#include "design/settings.h"
#include "design/units.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "screens/main_screen.h"
#include "ui/popup.h"

namespace qv {

namespace {

template <std::size_t N>
constexpr std::array<OptionItem, N> withSaveText(std::array<OptionItem, N> items, const char* text) {
    items[kSaveOptionsItem - 1].text = text;
    return items;
}

constexpr std::array<OptionItem, kOptionItems> kColourItems = {{
    {"Analysis Plane        ( ) H       ( ) E", optionField<&AnalysisOptions::analysisPlane>(),
     OptionEffect::ReanalyseWithoutMatch},
    {"Conductor Losses      ( ) No      ( ) Yes", optionField<&AnalysisOptions::conductorLosses>(),
     OptionEffect::Reanalyse},
    {"Allow Longer El.      ( ) No      ( ) Yes", optionField<&AnalysisOptions::allowLongerElements>(),
     OptionEffect::None},
    {"Allow Longer Boom     ( ) Yes     ( ) No", optionField<&AnalysisOptions::allowLongerBoom>(),
     OptionEffect::None},
    {"Monotonic Directors   ( ) Yes     ( ) No", optionField<&AnalysisOptions::monotonicDirectors>(),
     OptionEffect::None},
    {"Optimization Freq.    ( ) Middle  ( ) All", optionField<&AnalysisOptions::optimizationFrequency>(),
     OptionEffect::OptimisationFrequency},
    {"Backlobe Measure      ( ) Average ( ) Peak", optionField<&AnalysisOptions::backlobeMeasure>(),
     OptionEffect::FrontToBack},
    {"Calibration           ( ) MININEC ( ) NEC", optionField<&AnalysisOptions::calibration>(),
     OptionEffect::Reanalyse},
    {"Current Profile       ( ) Off     ( ) On", optionField<&AnalysisOptions::currentProfile>(),
     OptionEffect::RedrawMain},
    {"Save Options/Colors   ( ) Yes     ( ) No", {}, OptionEffect::SaveSettings},
    {"Tapered Output File   ( ) No      ( ) Yes", optionField<&AnalysisOptions::taperedOutputFile>(),
     OptionEffect::None},
    {"Tapering   ( ) W6QHS  ( ) W2PV    ( ) Mod W2PV", optionField<&AnalysisOptions::tapering>(),
     OptionEffect::Retaper},
    {"Units   ( ) mm ( ) cm ( ) m ( ) ' ( ) \" ( ) w", optionField<&AnalysisOptions::units>(),
     OptionEffect::Units},
}};
constexpr std::array<OptionItem, kOptionItems> kMonochromeItems =
    withSaveText(kColourItems, "Save Options          ( ) Yes     ( ) No");

constexpr std::int16_t kSaveNo = 1;

} // namespace

const std::array<OptionItem, kOptionItems>& optionItems(OptionsDisplay display) {
    return display == OptionsDisplay::Colour ? kColourItems : kMonochromeItems;
}

ChoiceList optionsChoiceList(const AnalysisOptions& options, OptionsDisplay display,
                             std::int16_t rememberedItem) {
    ChoiceList list;
    list.itemCount = kOptionItems;
    list.firstRow = 8;
    list.leftColumn = 18;
    list.currentItem = rememberedItem;
    list.keyHelp = "\x1b\x18\x19\x1a PgUp PgDn Esc";
    const auto& items = optionItems(display);
    for (int i = 1; i <= kOptionItems; ++i) {
        const OptionItem& o = items[at(i - 1)];
        ChoiceItem& c = list.items[at(i)];
        c.text = o.text;
        c.selected = o.field ? o.field.get(options) : kSaveNo;
    }
    startChoices(list);
    return list;
}

OptionsOutcome storeOptions(AnalysisOptions& options, const ChoiceList& list, bool bandMode) {
    if (list.itemCount != kOptionItems) {
        raiseError(ErrorCondition::Internal, "not the options list");
    }
    OptionsOutcome out;
    const AnalysisOptions before = options;
    const auto& items = optionItems(OptionsDisplay::Colour); // the fields do not depend on the display
    for (int i = 1; i <= kOptionItems; ++i) {
        const OptionItem& o = items[at(i - 1)];
        const std::int16_t selected = list.items[at(i)].selected;
        if (o.field) {
            o.field.set(options, selected);
        } else {
            out.saveSettings = selected != kSaveNo;
        }
    }
    out.units = options.units;
    auto changed = [&](auto field) { return options.*field != before.*field; };
    const bool plane = changed(&AnalysisOptions::analysisPlane);
    out.retaper = changed(&AnalysisOptions::tapering);
    out.oldTapering = before.tapering;
    out.skipMatchAdjustment = plane;
    out.designChanged = plane || out.retaper || changed(&AnalysisOptions::calibration) ||
                        changed(&AnalysisOptions::conductorLosses);
    if (out.designChanged) {
        return out; // the re-analysis brings every figure up to date
    }
    out.redrawMain = changed(&AnalysisOptions::currentProfile);
    if (bandMode && changed(&AnalysisOptions::optimizationFrequency)) {
        out.recomputeWholeBand = true;
        const bool all = options.optimizationFrequency == OptimizationFrequency::All;
        out.reanalyseAllFrequencies = all;
        out.designChanged = all;
        out.recomputeFigures = !all;
    }
    out.recomputeFrontToBack = changed(&AnalysisOptions::backlobeMeasure);
    return out;
}

void openOptions(App& app) {
    openPopup(app, 6, 15, 18, 46);
    if (app.screen.colour) app.display().setColour(14);
    app.display().writeText(Cell{6, 37}, "Options");
    std::int16_t& remembered = app.loop.dialogCursor[static_cast<std::size_t>(DialogId::Options)];
    ChoiceList list = optionsChoiceList(
        app.options, app.screen.colour ? OptionsDisplay::Colour : OptionsDisplay::Monochrome, remembered);
    editChoices(app, list);
    remembered = list.currentItem;
    closePopup(app);

    const AnalysisOptions before = app.options;
    const OptionsOutcome o = storeOptions(app.options, list, app.design.band.bandMode());
    setUnits(app.units, static_cast<int>(o.units), app.design.wavelength);
    if (o.retaper) retaperForMethod(app.design, o.oldTapering, app.options.tapering);
    // The optimisation ranges follow the choice whatever else changed with it.
    if (app.options.optimizationFrequency != before.optimizationFrequency) selectFrequencyRanges(app);
    if (o.designChanged) {
        app.loop.designChanged = true;
        app.loop.recomputeNeeded = true;
        if (o.skipMatchAdjustment) app.loop.skipMatchAdjust = true;
    }
    if (o.recomputeFigures) {
        computeSwr(app);
        evaluateMeritAndSave(app);
    }
    if (o.redrawMain || o.recomputeFigures) {
        // The loop entry shows the menu again over the new screen.
        closeTwoPopups(app);
        redrawMainScreen(app);
    }
    if (o.recomputeFrontToBack) recomputeFrontToBack(app);
    if (o.saveSettings) saveAllSettings(app);
}

} // namespace qv
