#pragma once
// What the optimiser and the dialogs of the optimiser and the match show on
// the main screen: the status line, the whole main screen and the figures.

#include <string_view>

namespace qv {

struct App;

// Status line in the progress colour (13).
void showOptimiserStatus(App& app, std::string_view text);
// Redraws the whole main screen for the design now in app.design.
void redrawOptimiserScreen(App& app);
// Redraws the response figures (under any open box); nothing while an
// optimisation runs (its own throttled refresh shows the best design).
void refreshOptimiserFigures(App& app);

} // namespace qv
