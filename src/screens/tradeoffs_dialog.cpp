// The Tradeoffs dialog.  The shares are rebalanced as the optimiser's
// tradeoff rules say; the F/B region is typed in degrees.

#include "screens/tradeoffs_dialog.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "design/settings.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "optimiser/tradeoffs.h"
#include "screens/results_panel.h"
#include "screens/screen_observer.h"
#include "ui/field_form.h"
#include "ui/popup.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr const char* kOhm = "\xEA";

void setField(FieldForm& form, int i, int row, int column, std::string picture, float value) {
    FormField& f = form.fields[static_cast<std::size_t>(i)];
    f.row = static_cast<std::int16_t>(row);
    f.column = static_cast<std::int16_t>(column);
    f.picture = std::move(picture);
    f.value = value;
}

float& fieldValue(FieldForm& form, int i) {
    return form.fields[static_cast<std::size_t>(i)].value;
}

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
    setField(form, 3, top + 4, 31, whole ? "SWR         #######%" : "Impedance   #######%",
             w.swrShare * 100.0f);
    if (whole)
        setField(form, 4, top + 5, 31, "Flatness    #######%", w.flatness * 100.0f);
    else
        setField(form, 4, top + 5, 31, std::string("Minimum Z   #####.#") + kOhm, w.minimumZ);
    setField(form, 5, top + 6, 31,
             "F/B Region  ###\x1A"
             "180\xF8",
             5.0f * static_cast<float>(w.fbRegion));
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
            for (int u = 1; u <= 3; ++u)
                shares.value[u] = fieldValue(form, u);
            rebalanceShares(shares, c, old);
            for (int u = 1; u <= 3; ++u)
                fieldValue(form, u) = static_cast<float>(shares.value[u]);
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
    computeTradeoffFactors(app.tradeoffs);
    closePopup(app);

    if (w.fbRegion != regionAtOpen || form.currentField == 5) {
        drawRearRegion(mainPanel(app));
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
