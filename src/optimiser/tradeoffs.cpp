// The Tradeoffs dialog.
//
// The three shares (gain, F/B, SWR or impedance) always add up to 100 %.
// When the user types one of them the other two are rebalanced: the first
// change of an opening scales the other two in proportion; a later change
// keeps the share typed just before where possible and lets the third one
// absorb the difference.  A share of 100 % cannot be lowered directly (there
// would be nothing to scale the others from); lowering one of the others
// frees it.  The F/B region is typed in degrees and kept in 5 degree steps.

#include "optimiser/tradeoffs.h"

#include "analysis/analysis.h"
#include "analysis/results_panel.h"
#include "editing/field_form.h"
#include "editing/snapshot.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/optimiser_screen.h"
#include "shell/app.h"
#include "shell/popup.h"
#include "shell/settings.h"

#include <algorithm>
#include <cmath>

namespace qv {

void rebalanceShares(ShareBalance& shares, int c, const double (&old)[4]) {
    if (c < 1 || c > 3) return;
    double* v = shares.value;
    if (c != shares.lastChanged) shares.previousChanged = shares.lastChanged;
    if (v[c] > 100.0) v[c] = 100.0;
    const int prev = shares.previousChanged;
    if (old[c] == 100.0) {
        v[c] = 100.0;
    } else if (prev == 0) {
        for (int u = 1; u <= 3; ++u)
            if (u != c) v[u] = (100.0 - v[c]) * old[u] / (100.0 - old[c]);
    } else {
        const int third = 6 - c - prev;
        v[third] = 100.0 - v[prev] - v[c];
        if (v[third] < 0.0) {
            v[third] = 0.0;
            v[prev] = 100.0 - v[c];
        }
    }
    shares.lastChanged = c;
}

int fbRegionFromDegrees(double degrees) {
    const double steps = std::floor(degrees / 5.0 + 0.5);
    return static_cast<int>(std::clamp(steps, 1.0, 36.0));
}

void evaluateMeritAndSave(App& app) {
    evaluateMerit(app);
    saveSnapshot(app);
}

void recomputeFrontToBack(App& app) {
    for (int i = 1; i <= 3; ++i)
        app.analysis.responses.response[static_cast<std::size_t>(i)].frontToBack = frontToBackFromSamples(app, i);
    refreshOptimiserFigures(app);
    evaluateMeritAndSave(app);
}

namespace {

constexpr const char* kOhm = "\xEA";

void setField(FieldForm& form, int i, int row, int column, std::string picture, float value) {
    FormField& f = form.fields[static_cast<std::size_t>(i)];
    f.row = static_cast<std::int16_t>(row);
    f.column = static_cast<std::int16_t>(column);
    f.picture = std::move(picture);
    f.value = value;
}

float& fieldValue(FieldForm& form, int i) { return form.fields[static_cast<std::size_t>(i)].value; }

} // namespace

void openTradeoffs(App& app) {
    TradeoffWeights& w = app.tradeoffs;
    Design& d = app.design;
    const bool whole = wholeBandOptimisation(app);
    const bool dual = d.dualDriven;

    int top = whole ? 10 : (dual ? 9 : 8);
    if (dual) top -= 3;
    const int fieldCount = dual ? 7 : 5;
    const int height = fieldCount + 2 + (dual ? 3 : 0);
    openPopup(app, top, height, 31, 20);
    Display& screen = app.display();
    if (app.screen.colour) screen.setColour(14);
    screen.writeText(Cell{top, 36}, "Tradeoffs");
    if (dual) screen.writeText(Cell{top + 8, 36}, "Impedances");
    if (app.screen.colour) screen.setColour(9);

    FieldForm form;
    form.fieldCount = static_cast<std::int16_t>(fieldCount);
    setField(form, 1, top + 2, 31, "Gain        #######%", w.gainShare * 100.0f);
    setField(form, 2, top + 3, 31, "F/B         #######%", w.frontToBackShare * 100.0f);
    setField(form, 3, top + 4, 31, whole ? "SWR         #######%" : "Impedance   #######%", w.swrShare * 100.0f);
    if (whole)
        setField(form, 4, top + 5, 31, "Flatness    #######%", w.flatness * 100.0f);
    else
        setField(form, 4, top + 5, 31, std::string("Minimum Z   #####.#") + kOhm, w.minimumZ);
    setField(form, 5, top + 6, 31, "F/B Region  ###\x1A" "180\xF8", 5.0f * static_cast<float>(w.fbRegion));
    if (dual) {
        setField(form, 6, top + 10, 31, std::string("Phasing Line  #####") + kOhm, d.phasingLineZ);
        setField(form, 7, top + 11, 31, std::string("Feed          #####") + kOhm, d.feedZ);
    }

    const int regionAtOpen = w.fbRegion;
    ShareBalance shares;
    for (;;) {
        double old[4] = {0.0, fieldValue(form, 1), fieldValue(form, 2), fieldValue(form, 3)};
        fieldValue(form, 5) = 5.0f * static_cast<float>(w.fbRegion);
        editFields(app, form, FormReturn::OnChange);
        w.fbRegion = static_cast<std::int16_t>(fbRegionFromDegrees(fieldValue(form, 5)));
        fieldValue(form, 5) = 5.0f * static_cast<float>(w.fbRegion);
        const int c = form.changedField;
        if (c >= 1 && c <= 3) {
            for (int u = 1; u <= 3; ++u) shares.value[u] = fieldValue(form, u);
            rebalanceShares(shares, c, old);
            for (int u = 1; u <= 3; ++u) fieldValue(form, u) = static_cast<float>(shares.value[u]);
        }
        if (whole && fieldValue(form, 4) > 100.0f) fieldValue(form, 4) = 100.0f;
        if (form.escaped) break;
        form.startField = form.currentField;
    }

    w.gainShare = fieldValue(form, 1) / 100.0f;
    w.frontToBackShare = fieldValue(form, 2) / 100.0f;
    w.swrShare = fieldValue(form, 3) / 100.0f;
    if (whole)
        w.flatness = fieldValue(form, 4) / 100.0f;
    else
        w.minimumZ = fieldValue(form, 4);
    computeTradeoffFactors(app);
    closePopup(app);

    if (w.fbRegion != regionAtOpen || form.currentField == 5) {
        drawRearRegion(app);
        recomputeFrontToBack(app);
    }
    if (dual) {
        const float phasing = fieldValue(form, 6);
        const float feed = fieldValue(form, 7);
        if (phasing != d.phasingLineZ) {
            d.phasingLineZ = phasing;
            app.loop.designChanged = true;
            app.loop.recomputeNeeded = true;
        }
        if (feed != d.feedZ) {
            d.feedZ = feed;
            computeSwr(app);
            refreshOptimiserFigures(app);
        }
    }
    evaluateMeritAndSave(app);
}

} // namespace qv
