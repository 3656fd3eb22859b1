// The Frequencies dialog.

#include "screens/frequencies_dialog.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "design/frequencies.h"
#include "optimiser/merit.h"
#include "ui/field_form.h"
#include "ui/keys.h"
#include "ui/popup.h"

namespace qv {

namespace {

// Runs a three-field popup whose values go to applyFrequencies again and again until a set is
// accepted. The popup closes only then, and an outcome without a change returns at once. Otherwise
// the responses that no longer hold are marked invalid before setUpBand runs and the command loop
// is told to recompute.
constexpr int kTop = 10;
constexpr int kLeft = 32;

} // namespace

void openFrequencies(App& app) {
    Design& design = app.design;
    Display& d = app.display();
    openPopup(app, kTop, 5, kLeft, 18);
    if (app.screen.colour) d.setColour(14);
    d.writeText(Cell{kTop, 36}, "Frequencies");
    if (app.screen.colour) d.setColour(9);

    FieldForm form;
    form.fieldCount = 3;
    const char* pictures[] = {"Low   ####.### MHz", "Mid   ####.### MHz", "High  ####.### MHz"};
    const float values[] = {design.band.low, design.band.mid, design.band.high};
    for (int i = 1; i <= 3; ++i) {
        FormField& f = form.fields[static_cast<std::size_t>(i)];
        f.row = static_cast<std::int16_t>(kTop + 1 + i);
        f.column = kLeft;
        f.picture = pictures[i - 1];
        f.value = values[i - 1];
    }
    std::int16_t& remembered = app.loop.dialogCursor[static_cast<std::size_t>(DialogId::Frequencies)];
    // A remembered field outside 1 to 3, such as 0, opens the dialog on Low.
    form.startField = remembered >= 1 && remembered <= 3 ? remembered : 1;

    // Read once before the loop, so each retry is judged by the mode in force when the dialog
    // opened.
    const bool bandAtOpen = design.band.bandMode();
    const WholeBandOptimisation wholeBand =
        wholeBandOptimisation(app) ? WholeBandOptimisation::On : WholeBandOptimisation::Off;
    FrequencyOutcome outcome;
    for (;;) {
        editFields(app, form, FormReturn::OnEscape);
        outcome = applyFrequencies(design, app.units, form.fields[1].value, form.fields[2].value,
                                   form.fields[3].value, bandAtOpen, wholeBand);
        if (outcome.result == EditResult::Accepted) break;
        beep(app);
        // The refused values stay in the form, since the fields are filled only before the loop;
        // the marker returns to the field just left.
        form.startField = form.currentField;
        form.skipDraw = true;
    }
    remembered = form.currentField;
    closePopup(app);
    if (!outcome.changed) return;

    // Frequencies that stayed keep their responses, unless the losses, which
    // are taken at Mid, moved with a new Mid.
    const bool everything =
        outcome.changedIndex[kFrequencyMid] && app.options.conductorLosses == ConductorLosses::Yes;
    for (int i = kFrequencyLow; i <= kFrequencyMatch; ++i) {
        Response& r = app.analysis.responses.response[static_cast<std::size_t>(i)];
        // The whole "or" is the condition: with everything false and only High changed, High gets
        // 0 and an unchanged Low gets 1.
        r.valid = everything || outcome.changedIndex[static_cast<std::size_t>(i)] ? 0 : 1;
    }
    setUpBand(app);
    app.loop.designChanged = true;
    app.loop.recomputeNeeded = true;
}

} // namespace qv
