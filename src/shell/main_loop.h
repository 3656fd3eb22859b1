#pragma once
// The main sequence: from the file browser to the command loop.

namespace qv {

struct App;

// Never returns normally: every way out ends in exitProgram.
void runMainSequence(App& app);

// Analyses what is not valid, computes the SWR, redraws the main screen and
// clears the valid flags.
void refreshResponses(App& app);

} // namespace qv
