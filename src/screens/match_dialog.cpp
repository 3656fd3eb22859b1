// The Match dialog.
//
// A return-on-change form: after every changed value the dialog stores it,
// recomputes the rod model and the SWR (or re-tunes the transformer's match
// frequency) and redraws the figures on the main screen, so the user sees the
// effect of each number at once.  "/" cycles the network type.  Rod
// dimensions of 0, the defaults, leave the gamma, T and hairpin formulas
// undefined; those computations are guarded here, so that an undefined
// network shows the worst SWR instead of ending the program.

#include "screens/match_dialog.h"

#include "analysis/analysis.h"
#include "analysis/snapshot.h"
#include "app/app.h"
#include "base/errors.h"
#include "design/element_edits.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/search.h"
#include "screens/dual_driven_dialog.h"
#include "screens/results_panel.h"
#include "screens/screen_observer.h"
#include "screens/tradeoffs_dialog.h"
#include "ui/field_form.h"
#include "ui/keys.h"
#include "ui/popup.h"

#include <string>

namespace qv {

const char* matchTitle(int type) {
    switch (type) {
    case 1:
        return "  Hairpin Match  ";
    case 2:
        return "   Gamma Match   ";
    case 3:
        return "     T Match     ";
    default:
        return "Transformer Match";
    }
}

namespace {

constexpr int kTop = 11;
constexpr int kLeft = 29;

// Marks the shown SWRs as the worst the program reports when the network
// cannot be computed with the present dimensions.
void markSwrUndefined(App& app) {
    const int first = app.design.band.firstShown();
    const int last = app.design.band.lastShown();
    for (int i = first; i <= last; ++i)
        app.analysis.responses.response[static_cast<std::size_t>(i)].swr = 99.99f;
}

void setField(FieldForm& form, int i, std::string picture, float value) {
    FormField& f = form.fields[static_cast<std::size_t>(i)];
    f.row = static_cast<std::int16_t>(kTop + 1 + i);
    f.column = static_cast<std::int16_t>(kLeft);
    f.picture = std::move(picture);
    f.value = value;
}

float& value(FieldForm& form, int i) {
    return form.fields[static_cast<std::size_t>(i)].value;
}

bool automaticAdjustmentEnabled(const App& app) {
    return wholeBandOptimisation(app) && !app.design.band.matchGiven;
}

// The figures drawn on the main screen run under the box: draw its frame,
// inside and title again over them (the widget then draws the fields).
void repaintBox(App& app) {
    Display& screen = app.display();
    const PixelRect frame = popupRect(app.screen, kTop, 9, kLeft, 24);
    screen.resetClip();
    screen.fillRectangle(Pixel{frame.left + 1, frame.top + 1}, Pixel{frame.right - 1, frame.bottom - 1}, 0);
    screen.rectangle(Pixel{frame.left, frame.top}, Pixel{frame.right, frame.bottom}, app.screen.boxColour);
    if (app.screen.colour) screen.setColour(14);
    screen.writeText(Cell{kTop, 33}, matchTitle(static_cast<int>(app.match.type)));
    if (app.screen.colour) screen.setColour(9);
}

// Fills the form for the present type.
void layOut(App& app, FieldForm& form) {
    const MatchSettings& m = app.match;
    const UnitSystem& u = app.units;
    const int type = static_cast<int>(m.type);
    form = FieldForm{};
    if (type == 0) {
        form.fieldCount = 1;
        setField(form, 1, "Match Freq. ####.### MHz ", app.design.band.match);
        return;
    }
    const auto t = static_cast<std::size_t>(type);
    const float dpm = u.diameterPerMetre;
    form.fieldCount = 7;
    setField(form, 1, "Rod Diameter  #####.###" + u.diameterMark, m.rodDiameter[t] * dpm);
    setField(form, 2, "Rod Spacing   #####.###" + u.diameterMark, m.rodSpacing[t] * dpm);
    setField(form, 3, "Rod Length    #####.###" + u.diameterMark, m.rodLength[t] * dpm);
    setField(form, 4, "D.E. Length   #####.###" + u.mark,
             app.design.elements[2].halfLength * u.lengthPerMetre);
    setField(form, 5, type == 1 ? "Shunt Cap.    #####.# pF" : "Series Cap.   #####.# pF", m.capacitance[t]);
    setField(form, 6, "Lead Length   #####.###" + u.diameterMark, m.leadLength[t] * dpm);
    setField(form, 7, "Feed Z        ######## \xEA", m.feedZ[t]);
}

// The transformer's lines under its field.
void drawAdjustmentLines(App& app) {
    Display& screen = app.display();
    if (app.screen.colour) screen.setColour(9);
    const std::string blank(25, ' ');
    const bool whole = wholeBandOptimisation(app);
    const bool enabled = automaticAdjustmentEnabled(app);
    screen.writeText(Cell{14, kLeft}, blank);
    screen.writeText(Cell{15, kLeft}, "  Automatic Adjustment:  ");
    screen.writeText(Cell{16, kLeft}, blank);
    screen.writeText(Cell{17, kLeft}, enabled ? "         Enabled         " : "        Disabled         ");
    screen.writeText(Cell{18, kLeft}, blank);
    screen.writeText(Cell{19, kLeft}, !enabled && whole ? "   Set to 0 to Enable    " : blank);
}

// The first guarded computation: the network and its SWR before each call of
// the widget.
void recomputeNetwork(App& app, bool& adjustmentPending) {
    try {
        if (app.match.type == MatchType::Gamma || app.match.type == MatchType::T) updateRodModel(app);
        if (adjustmentPending) {
            adjustmentPending = false;
            adjustMatchFrequency(app, MatchMessage::Shown);
        } else {
            computeSwr(app);
        }
    } catch (const QvError&) {
        markSwrUndefined(app);
    }
    refreshOptimiserFigures(app);
}

// The second guarded computation: the merit of the design with the network
// chosen on leaving.
void evaluateOnLeaving(App& app) {
    try {
        evaluateMeritAndSave(app);
    } catch (const QvError&) {
        markSwrUndefined(app);
        MeritFigures figures;
        for (std::size_t i = 1; i <= 3; ++i) {
            const Response& r = app.analysis.responses.response[i];
            figures.gain[i] = r.gain;
            figures.frontToBack[i] = r.frontToBack;
            figures.resistance[i] = r.resistance;
            figures.swr[i] = r.swr;
        }
        const MeritForm form = wholeBandOptimisation(app) ? MeritForm::WholeBand : MeritForm::DesignFrequency;
        app.meritValue = meritOf(app.tradeoffs, form, figures);
        app.meritChange = static_cast<float>(app.meritValue - app.referenceMerit);
        saveSnapshot(app);
    }
}

// Stores the values of a gamma, T or hairpin form; returns true when the
// driven element's length changed.
bool storeNetworkFields(App& app, FieldForm& form) {
    MatchSettings& m = app.match;
    const UnitSystem& u = app.units;
    const auto t = static_cast<std::size_t>(m.type);
    const float dpm = u.diameterPerMetre;
    m.rodDiameter[t] = value(form, 1) / dpm;
    m.rodSpacing[t] = value(form, 2) / dpm;
    m.rodLength[t] = value(form, 3) / dpm;
    m.capacitance[t] = value(form, 5);
    m.leadLength[t] = value(form, 6) / dpm;
    m.feedZ[t] = value(form, 7);
    // The element table's rules: no length a design file could not hold.
    const float before = app.design.elements[2].halfLength;
    if (editLength(app.design, 2, value(form, 4), u) == EditResult::Refused) {
        beep(app);
        value(form, 4) = before * u.lengthPerMetre;
        return false;
    }
    return app.design.elements[2].halfLength != before;
}

void analyseAfterLengthChange(App& app) {
    if (app.design.band.bandMode()) {
        analyseLow(app);
        analyseHigh(app);
        analyseMatchImpedance(app);
    }
    analyseMid(app);
    app.loop.designChanged = true;
    app.loop.recomputeNeeded = true;
}

} // namespace

void openMatch(App& app) {
    if (app.design.dualDriven) {
        openDualDrivenOptions(app);
        return;
    }
    const MatchType typeAtOpen = app.match.type;
    bool fieldChanged = false;
    bool adjustmentPending = false;
    bool designChanged = false;

    // The dialog reopens on the item last selected in it (when the type shown has it).
    std::int16_t& remembered = app.loop.dialogCursor[static_cast<std::size_t>(DialogId::Match)];
    FieldForm form;
    for (;;) {
        openPopup(app, kTop, 9, kLeft, 24);
        layOut(app, form);
        form.startField = remembered >= 1 && remembered <= form.fieldCount ? remembered : 1;
        for (;;) {
            recomputeNetwork(app, adjustmentPending);
            repaintBox(app);
            if (app.match.type == MatchType::Transformer) {
                drawAdjustmentLines(app);
                form.statusOverride = "Enter / Esc";
            }
            if (app.match.type == MatchType::Transformer) value(form, 1) = app.design.band.match;
            editFields(app, form, FormReturn::OnChange);
            if (form.changedField != 0) {
                fieldChanged = true;
                if (app.match.type == MatchType::Transformer) {
                    const float typed = value(form, 1);
                    if (typed == 0.0f) {
                        app.design.band.matchGiven = false;
                        adjustmentPending = true;
                    } else if (wholeBandOptimisation(app)) {
                        app.design.band.matchGiven = true;
                        app.design.band.match = typed;
                        analyseMatchImpedance(app);
                    } else {
                        value(form, 1) = app.design.band.match;
                    }
                } else if (storeNetworkFields(app, form)) {
                    analyseAfterLengthChange(app);
                    designChanged = true;
                }
            }
            if (form.escaped) break;
            form.startField = form.currentField;
        }
        remembered = form.currentField;
        closePopup(app);
        if (app.ui.pendingCommand == "/") {
            app.ui.pendingCommand.clear();
            app.match.type = static_cast<MatchType>((static_cast<int>(app.match.type) + 1) % 4);
            continue;
        }
        break;
    }

    if (designChanged) return; // the command loop recomputes and records the design
    if (fieldChanged || app.match.type != typeAtOpen) {
        restoreSnapshotCurrents(app);
        redrawOptimiserScreen(app);
        evaluateOnLeaving(app);
    }
}

} // namespace qv
