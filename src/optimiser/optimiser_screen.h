#pragma once
// What the optimiser and the dialogs of the optimiser and the match show on
// the main screen: the status line and the redraw of the results.

#include <string_view>

namespace qv {

struct App;

// Status line in the progress colour (13).
void showOptimiserStatus(App& app, std::string_view text);
// Redraws the main screen's results for the design now in app.design.
void redrawOptimiserScreen(App& app);
// Redraws the response figures after an SWR recomputation; nothing while an
// optimisation runs (its own throttled refresh shows the best design).
void refreshOptimiserFigures(App& app);

} // namespace qv
