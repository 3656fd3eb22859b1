#pragma once
// The Frequencies and Options dialogs without their screens: the rules that
// accept or refuse a set of design frequencies, the thirteen options as
// data with what each change sets off, the choice-list widget's key logic,
// and the display units.

#include "analysis/taper.h"
#include "design/design.h"
#include "design/edit_result.h"

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// Fills the display units for a unit code 0..5 (millimetres .. wavelengths);
// the wavelength unit takes its factors from `wavelength` and must be set
// again whenever the wavelength changes.  Any other code leaves them as they are.
void setUnits(UnitSystem& units, int code, float wavelength);

// ---------------------------------------------------------------- Frequencies

enum class WholeBandOptimisation : std::int16_t { Off, On };

struct FrequencyOutcome {
    EditResult result = EditResult::Refused; // refused: beep and back to the fields
    bool changed = false;                    // the design changed: record it and re-analyse
    std::array<bool, 5> changedIndex{};      // 1 Low, 2 Mid, 3 High, 4 Match: responses to recompute
};

// The Frequencies dialog after Esc, with the fields' values in MHz.  Refused:
// no Mid; on a design that was single-frequency when the dialog opened, only
// one of Low and High.  Low or High 0 makes a single-frequency design (both
// 0).  When anything changed the frequencies are stored, the match frequency
// follows Mid unless the whole band is optimised, an explicit match frequency
// is forgotten on a single-frequency design, and the wavelength (with the
// wavelength unit's factors) is recomputed; band mode, minimum spacing and
// losses are then the caller's to set up again.
FrequencyOutcome applyFrequencies(Design& design, UnitSystem& units, float low, float mid, float high,
                                  bool bandModeAtOpen, WholeBandOptimisation wholeBand);

// ---------------------------------------------------------------- Choice lists

inline constexpr int kMaxChoiceItems = 16;

struct ChoiceItem {
    std::string text;          // a label, then two to six choices, each "( )" and its name
    std::int16_t selected = 0; // 0-based
};

struct ChoiceList {
    std::int16_t itemCount = 0;
    std::array<ChoiceItem, kMaxChoiceItems + 1> items{}; // 1..itemCount
    std::int16_t firstRow = 1;
    std::int16_t leftColumn = 1;
    std::int16_t currentItem = 1; // remembered between openings
    std::string keyHelp;
};

// How many "( )" choices an item has, the screen column of the "(" of a
// choice (0-based), and the column of the item's marker (two left of the first "(").
int choiceCount(const ChoiceItem& item);
int choiceColumn(const ChoiceList& list, int item, int choice);
int markerColumn(const ChoiceList& list, int item);

// Brings the remembered item and every selection into range before the list is shown.
void startChoices(ChoiceList& list);

enum class ChoiceAction : std::int16_t {
    Ignored,     // nothing to redraw
    MovedItem,   // blank the marker of `previousItem`, draw it at currentItem
    ChangedItem, // blank the "*" of `previousChoice`, draw it at the new selection
    Leave,       // Esc: the current item is remembered; the selections are final
};

struct ChoiceKeyResult {
    ChoiceAction action = ChoiceAction::Ignored;
    int previousItem = 0;
    int previousChoice = 0;
};

// One key of the choice-list widget (key codes: lower-cased characters, 1000
// + scan code for cursor keys).  Up and Down wrap around; PgUp and PgDn move
// by half the items, stopping at the first or last item, and wrap only from
// there; Left and Right step the current item's choice, wrapping around.
ChoiceKeyResult choiceKey(ChoiceList& list, int key);

// ---------------------------------------------------------------- Options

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

struct OptionItem {
    const char* text = "";
    std::int16_t AnalysisOptions::*field = nullptr; // none for the Save item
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
    std::int16_t units = 4; // setUnits with this code, always
};

// Stores the selections after Esc and says what to do about them.  A change
// of calibration, tapering, analysis plane or conductor losses re-analyses
// everything, so the lesser consequences are then not asked for.
OptionsOutcome storeOptions(AnalysisOptions& options, const ChoiceList& list, bool bandMode);

// A new tapering method: every element's taper schedule is first fitted to
// its present half-length under the old method, then every equivalent is
// derived under the new one.
void retaperForMethod(Design& design, TaperMethod oldMethod, TaperMethod newMethod);

} // namespace qv
