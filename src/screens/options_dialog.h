#pragma once
// The Options dialog: the thirteen options as data with what each change sets
// off, the choice list built from the options, the options stored from it,
// and the dialog on the screen.

#include "design/design.h"
#include "ui/choice_list.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace qv {

struct App;

enum class OptionsDisplay : std::int16_t { Colour, Monochrome };

// What a changed option sets off once the dialog is left.
enum class OptionEffect : std::int16_t {
    None,                  // read by the optimiser or the writer when they next run
    Reanalyse,             // the design is marked changed
    ReanalyseWithoutMatch, // as Reanalyse, without the automatic match-frequency adjustment
    Retaper,               // fit the tapers under the old method, derive under the new; re-analyse
    RedrawMain,            // the current profile on the main screen
    OptimisationFrequency, // on a band design: the whole-band flag, and re-analysis or new figures
    FrontToBack,           // recompute F/B by the new back-lobe measure
    SaveSettings,          // Yes writes the settings file; the item starts at No every time
    Units,                 // the display units
};

// Reads and writes one option as the place of its choice in the list.
struct OptionField {
    std::int16_t (*get)(const AnalysisOptions&) = nullptr;
    void (*set)(AnalysisOptions&, std::int16_t) = nullptr;
    explicit operator bool() const { return get != nullptr; }
};

template <auto Member> constexpr OptionField optionField() {
    return {[](const AnalysisOptions& o) { return static_cast<std::int16_t>(o.*Member); },
            [](AnalysisOptions& o, std::int16_t choice) {
                o.*Member = static_cast<std::remove_reference_t<decltype(o.*Member)>>(choice);
            }};
}

struct OptionItem {
    const char* text = "";
    OptionField field; // none for the Save item
    OptionEffect effect = OptionEffect::None;
};

inline constexpr int kOptionItems = 13;
inline constexpr int kSaveOptionsItem = 10;

// The thirteen items in their order (index 0..12 for items 1..13).
const std::array<OptionItem, kOptionItems>& optionItems(OptionsDisplay display);

// The Options dialog's list: rows 8.., column 18, its key help, the
// selections from the options, Save at No, and the remembered item.
ChoiceList optionsChoiceList(const AnalysisOptions& options, OptionsDisplay display,
                             std::int16_t rememberedItem);

struct OptionsOutcome {
    bool designChanged = false;       // mark the design changed: the command loop re-analyses it
    bool skipMatchAdjustment = false; // the analysis plane changed
    bool retaper = false;             // run retaperForMethod(oldTapering -> new) first
    TaperMethod oldTapering = TaperMethod::ModW2PV;
    bool redrawMain = false;
    bool recomputeWholeBand = false;      // the optimisation frequency changed on a band design
    bool reanalyseAllFrequencies = false; // ... and became All (designChanged is set as well)
    bool recomputeFigures = false;        // ... and became Middle: SWR, figures, merit saved
    bool recomputeFrontToBack = false;
    bool saveSettings = false;
    UnitCode units = UnitCode::Inches; // setUnits with this code, always
};

// Stores the selections after Esc and says what to do about them.  A change
// of calibration, tapering, analysis plane or conductor losses re-analyses
// everything, so the lesser consequences are then not asked for.
OptionsOutcome storeOptions(AnalysisOptions& options, const ChoiceList& list, bool bandMode);

// The Options command: the list in its box until Esc, then the options
// stored with their consequences: the display units, re-tapering under a new
// method, re-analysis (without the match adjustment after a new analysis
// plane), the main screen redrawn, the whole-band flag and the figures, F/B
// by the new back-lobe measure, and the settings file written when asked.
void openOptions(App& app);

} // namespace qv
