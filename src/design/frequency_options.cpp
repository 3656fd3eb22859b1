// The Frequencies and Options dialogs' rules, the choice-list keys and the
// display units.

#include "design/frequency_options.h"

#include "base/errors.h"
#include "design/element_edits.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Key codes as the key reader delivers them.
constexpr int kEsc = 27;
constexpr int kUp = 1072;
constexpr int kPgUp = 1073;
constexpr int kLeft = 1075;
constexpr int kRight = 1077;
constexpr int kDown = 1080;
constexpr int kPgDn = 1081;

// Item numbers are kept as int. A negative one would turn into a huge index here, so the caller
// has to have checked the range first.
std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// 0-based offsets of the "(" of every "( )" in an item text.
int choiceOffset(const std::string& text, int choice) {
    // Starting at -1 makes the first "( )" choice 0. The counter is the last operand of the &&
    // chain, so it rises only on a complete "( )".
    int found = -1;
    // Adding 2 to i, not subtracting 2 from the unsigned size, lets a text shorter than three
    // characters skip the loop.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '(' && text[i + 1] == ' ' && text[i + 2] == ')' && ++found == choice) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Slot 0 of the items array is unused and the array has kMaxChoiceItems + 1 slots. Checking
// itemCount as well as item therefore keeps the index inside the array even when the list was
// never put through startChoices.
void requireItem(const ChoiceList& list, int item) {
    if (item < 1 || item > list.itemCount || list.itemCount > kMaxChoiceItems) {
        raiseError(ErrorCondition::Internal, "choice item out of range");
    }
}

// The array comes in by value, so the colour table stays as it is. Only one text pointer differs
// in the copy; fields and effects are the same in both tables, which storeOptions relies on.
template <std::size_t N>
constexpr std::array<OptionItem, N> withSaveText(std::array<OptionItem, N> items, const char* text) {
    items[kSaveOptionsItem - 1].text = text;
    return items;
}

// The order of the choices within a text fixes the number that is stored. "Allow Longer El."
// stores 0 for No, while "Allow Longer Boom" stores 0 for Yes. Swapping two choices would change
// the meaning of options already stored, and moving a row would break kSaveOptionsItem.
constexpr std::array<OptionItem, kOptionItems> kColourItems = {{
    {"Analysis Plane        ( ) H       ( ) E", &AnalysisOptions::analysisPlane,
     OptionEffect::ReanalyseWithoutMatch},
    {"Conductor Losses      ( ) No      ( ) Yes", &AnalysisOptions::conductorLosses, OptionEffect::Reanalyse},
    {"Allow Longer El.      ( ) No      ( ) Yes", &AnalysisOptions::allowLongerElements, OptionEffect::None},
    {"Allow Longer Boom     ( ) Yes     ( ) No", &AnalysisOptions::allowLongerBoom, OptionEffect::None},
    {"Monotonic Directors   ( ) Yes     ( ) No", &AnalysisOptions::monotonicDirectors, OptionEffect::None},
    {"Optimization Freq.    ( ) Middle  ( ) All", &AnalysisOptions::optimizationFrequency,
     OptionEffect::OptimisationFrequency},
    {"Backlobe Measure      ( ) Average ( ) Peak", &AnalysisOptions::backlobeMeasure,
     OptionEffect::FrontToBack},
    {"Calibration           ( ) MININEC ( ) NEC", &AnalysisOptions::calibration, OptionEffect::Reanalyse},
    {"Current Profile       ( ) Off     ( ) On", &AnalysisOptions::currentProfile, OptionEffect::RedrawMain},
    {"Save Options/Colors   ( ) Yes     ( ) No", nullptr, OptionEffect::SaveSettings},
    {"Tapered Output File   ( ) No      ( ) Yes", &AnalysisOptions::taperedOutputFile, OptionEffect::None},
    {"Tapering   ( ) W6QHS  ( ) W2PV    ( ) Mod W2PV", &AnalysisOptions::tapering, OptionEffect::Retaper},
    {"Units   ( ) mm ( ) cm ( ) m ( ) ' ( ) \" ( ) w", &AnalysisOptions::units, OptionEffect::Units},
}};
constexpr std::array<OptionItem, kOptionItems> kMonochromeItems =
    withSaveText(kColourItems, "Save Options          ( ) Yes     ( ) No");

constexpr std::int16_t kSaveNo = 1;

// Tapering has three choices, so an index outside 0..2 is taken as the nearest method and not cast
// to an undefined enumerator.
TaperMethod taperMethodOf(int index) {
    return static_cast<TaperMethod>(std::clamp(index, 0, 2));
}

} // namespace

// Lengths, large distances and diameters each get a mark and a factor per metre; the name and code
// describe the length unit.
void setUnits(UnitSystem& u, int code, float wavelength) {
    switch (code) {
    case 0:
    case 1:
    case 2: {
        static const char* const names[] = {"millimeters", "centimeters", "meters"};
        static const char* const marks[] = {"mm", "cm", "m"};
        static const float perMetre[] = {1000.0f, 100.0f, 1.0f};
        u.code = static_cast<UnitCode>(code);
        u.name = names[code];
        u.mark = marks[code];
        u.lengthPerMetre = perMetre[code];
        u.largeMark = "m";
        u.diameterMark = "mm";
        u.largePerMetre = 1.0f;
        u.diameterPerMetre = 1000.0f;
        break;
    }
    case 3:
    case 4:
        u.code = static_cast<UnitCode>(code);
        u.name = code == 3 ? "feet" : "inches";
        u.mark = code == 3 ? "'" : "\"";
        u.lengthPerMetre = code == 3 ? 3.280833f : 39.37f;
        u.largeMark = "'";
        u.diameterMark = "\"";
        u.largePerMetre = 3.280833f;
        u.diameterPerMetre = 39.37f;
        break;
    // One wavelength factor serves all three kinds of measure. At a wavelength of 2 m it is 0.5,
    // so a length of 1 m is 0.5 w.
    case 5: {
        u.code = UnitCode::Wavelengths;
        u.name = "wavelengths";
        u.mark = "w";
        u.largeMark = "w";
        u.diameterMark = "w";
        // A zero or negative wavelength gives a factor of 0 and avoids the division.
        const float perMetre = wavelength > 0.0f ? 1.0f / wavelength : 0.0f;
        u.lengthPerMetre = perMetre;
        u.largePerMetre = perMetre;
        u.diameterPerMetre = perMetre;
        break;
    }
    default:
        break; // any other code leaves the units as they are
    }
}

FrequencyOutcome applyFrequencies(Design& d, UnitSystem& units, float low, float mid, float high,
                                  bool bandModeAtOpen, WholeBandOptimisation wholeBand) {
    FrequencyOutcome out;
    const bool finite = std::isfinite(low) && std::isfinite(mid) && std::isfinite(high);
    // Mid must be above zero because the wavelength is found by dividing by it. Low and High may
    // be 0, which stands for no band edge. The outcome still holds its default, Refused, and the
    // design is untouched.
    if (!finite || !(mid > 0.0f) || low < 0.0f || high < 0.0f) {
        return out;
    }
    if (!bandModeAtOpen && ((low == 0.0f) != (high == 0.0f))) {
        return out; // a single-frequency design needs both band edges to become a band design
    }
    // Only a design opened in band mode can get here with a single edge at 0. Low 14 with High 0
    // then becomes 0 and 0, which drops the band.
    if (low == 0.0f || high == 0.0f) {
        low = 0.0f;
        high = 0.0f;
    }
    // Accepted is set before the comparison, so leaving the fields as they were is accepted with
    // `changed` false.
    out.result = EditResult::Accepted;
    BandFrequencies& band = d.band;
    // The comparison uses the edges after they were cleared together, and must come before the new
    // values are stored. Slot 0 of changedIndex stays unused.
    out.changedIndex[1] = low != band.low;
    out.changedIndex[2] = mid != band.mid;
    out.changedIndex[3] = high != band.high;
    out.changed = out.changedIndex[1] || out.changedIndex[2] || out.changedIndex[3];
    if (!out.changed) {
        return out;
    }
    band.low = low;
    band.mid = mid;
    band.high = high;
    if (low == 0.0f) {
        band.matchGiven = false;
    }
    if (wholeBand == WholeBandOptimisation::Off) {
        // Compare before assigning, or the change would be lost. A move of Low alone also gets
        // here, so a match frequency that differed from Mid is brought back to it and flagged for
        // new responses.
        out.changedIndex[4] = band.match != mid;
        band.match = mid;
    }
    d.wavelength = static_cast<float>(kSpeedOfLight / static_cast<double>(mid));
    // This needs the new wavelength from the line above. The factors of the other units do not
    // depend on it.
    if (units.code == UnitCode::Wavelengths) {
        setUnits(units, static_cast<int>(UnitCode::Wavelengths), d.wavelength);
    }
    return out;
}

int choiceCount(const ChoiceItem& item) {
    int n = 0;
    while (choiceOffset(item.text, n) >= 0)
        ++n;
    return n;
}

// Returns 0 when the item has no such choice. In the options list the Units text has its first "("
// at offset 8 and its second at 15, so with left column 18 they stand in columns 26 and 33.
int choiceColumn(const ChoiceList& list, int item, int choice) {
    requireItem(list, item);
    const int offset = choiceOffset(list.items[at(item)].text, choice);
    return offset < 0 ? 0 : list.leftColumn + offset;
}

int markerColumn(const ChoiceList& list, int item) {
    return choiceColumn(list, item, 0) - 2;
}

void startChoices(ChoiceList& list) {
    list.itemCount = static_cast<std::int16_t>(std::clamp<int>(list.itemCount, 0, kMaxChoiceItems));
    // An empty list also ends up with current item 1, although no such item exists; choiceKey
    // tests the count before it uses the item.
    if (list.currentItem < 1 || list.currentItem > list.itemCount) list.currentItem = 1;
    for (int i = 1; i <= list.itemCount; ++i) {
        ChoiceItem& item = list.items[at(i)];
        const int n = choiceCount(item);
        // A text without any "( )" has n = 0 and so ends with selection 0.
        if (item.selected < 0 || item.selected >= n) item.selected = 0;
    }
}

ChoiceKeyResult choiceKey(ChoiceList& list, int key) {
    ChoiceKeyResult out;
    const int n = list.itemCount;
    out.previousItem = list.currentItem;
    // Esc is tested before the empty-list check so that a list without items can still be left.
    if (key == kEsc) {
        out.action = ChoiceAction::Leave;
        return out;
    }
    if (n < 1) return out;
    int item = list.currentItem;
    switch (key) {
    case kUp:
        item = item == 1 ? n : item - 1;
        break;
    case kDown:
        item = item == n ? 1 : item + 1;
        break;
    case kPgUp:
        // With 13 items the step is 6: from item 9 to 3, then to 1, and only the next press wraps
        // to 13.
        item = item == 1 ? n : std::max(1, item - n / 2);
        break;
    case kPgDn:
        item = item == n ? 1 : std::min(n, item + n / 2);
        break;
    case kLeft:
    case kRight: {
        ChoiceItem& chosen = list.items[at(item)];
        const int count = choiceCount(chosen);
        if (count < 1) return out;
        out.previousChoice = chosen.selected;
        // Adding count - 1 steps left without a negative operand, since % would keep the minus
        // sign. With three choices, 0 goes to (0 + 2) % 3 = 2. The selection must already be in
        // range, as startChoices leaves it.
        chosen.selected = static_cast<std::int16_t>(key == kLeft ? (chosen.selected + count - 1) % count
                                                                 : (chosen.selected + 1) % count);
        out.action = ChoiceAction::ChangedItem;
        return out;
    }
    default:
        return out;
    }
    // Only the four moving keys reach this point. In a list of one item they still report
    // MovedItem, with the same item as before.
    list.currentItem = static_cast<std::int16_t>(item);
    out.action = ChoiceAction::MovedItem;
    return out;
}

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
        c.selected = o.field ? options.*o.field : kSaveNo;
    }
    // A stored option that is out of range is shown as choice 0. The options themselves keep the
    // old value until storeOptions writes the selection back, which then counts as a change.
    startChoices(list);
    return list;
}

OptionsOutcome storeOptions(AnalysisOptions& options, const ChoiceList& list, bool bandMode) {
    if (list.itemCount != kOptionItems) {
        raiseError(ErrorCondition::Internal, "not the options list");
    }
    OptionsOutcome out;
    // The loop below overwrites the options, so this copy is what the changes are measured
    // against.
    const AnalysisOptions before = options;
    const auto& items = optionItems(OptionsDisplay::Colour); // the fields do not depend on the display
    for (int i = 1; i <= kOptionItems; ++i) {
        const OptionItem& o = items[at(i - 1)];
        const std::int16_t selected = list.items[at(i)].selected;
        if (o.field) {
            options.*o.field = selected;
        } else {
            out.saveSettings = selected != kSaveNo;
        }
    }
    out.units = options.units;
    auto changed = [&](std::int16_t AnalysisOptions::*field) { return options.*field != before.*field; };
    const bool plane = changed(&AnalysisOptions::analysisPlane);
    out.retaper = changed(&AnalysisOptions::tapering);
    out.oldTapering = taperMethodOf(before.tapering);
    out.skipMatchAdjustment = plane;
    out.designChanged = plane || out.retaper || changed(&AnalysisOptions::calibration) ||
                        changed(&AnalysisOptions::conductorLosses);
    // The save request, the units and the old tapering are already filled in, so they survive this
    // early return.
    if (out.designChanged) {
        return out; // the re-analysis brings every figure up to date
    }
    out.redrawMain = changed(&AnalysisOptions::currentProfile);
    if (bandMode && changed(&AnalysisOptions::optimizationFrequency)) {
        out.recomputeWholeBand = true;
        // Choice 1 of that item is All. It asks for a re-analysis, while Middle only needs new
        // figures from the responses at hand.
        const bool all = options.optimizationFrequency == 1;
        out.reanalyseAllFrequencies = all;
        out.designChanged = all;
        out.recomputeFigures = !all;
    }
    out.recomputeFrontToBack = changed(&AnalysisOptions::backlobeMeasure);
    return out;
}

// The old method has to be passed in, as storeOptions has already overwritten the option by then
// and keeps the former value in oldTapering. Both loops count elements from 1.
void retaperForMethod(Design& d, TaperMethod oldMethod, TaperMethod newMethod) {
    for (int e = 1; e <= d.elementCount; ++e) {
        fitTaperToHalfLength(d.elements[at(e)], oldMethod, d.wavelength);
    }
    for (int e = 1; e <= d.elementCount; ++e) {
        deriveEquivalent(d.elements[at(e)], newMethod, d.wavelength);
    }
}

} // namespace qv
