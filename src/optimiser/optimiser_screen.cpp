// The optimiser's and the dialogs' view of the main screen: the progress text on
// the status line, the whole screen for the throttled refresh of the search,
// and the figures alone while a dialog box stands over them.

#include "optimiser/optimiser_screen.h"

#include "analysis/results_panel.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/popup.h"

namespace qv {

void showOptimiserStatus(App& app, std::string_view text) { showStatus(app, text, 13); }

void redrawOptimiserScreen(App& app) {
    if (app.display().isTextMode()) return; // a tool or a test without a screen
    redrawMainScreen(app);
    app.platform.present();
}

void refreshOptimiserFigures(App& app) {
    if (app.optimiser.search.running || app.display().isTextMode()) return;
    drawResults(app);
    app.platform.present();
}

} // namespace qv
