#pragma once
// Pieces of the optimisation search that the search, the --optimise tool and
// the tests use directly.

#include <string>

namespace qv {

struct App;

// One trial step of the search from the current design along the gradient in
// app.optimiser.search, times its step scale, with every constraint applied
// element by element.
void applyTrialStep(App& app);

// The status-line text of the Optimize command ("Optimizing Gain + F/B + SWR").
std::string optimisingStatus(const App& app);

// The throttled display refresh: the refresh happens at most once per UPDATE
// seconds; a request inside the interval stays pending.
void requestDisplayRefresh(App& app);
// Shows the best design (the snapshot) on the main screen.
void showBestDesign(App& app);

} // namespace qv
