#pragma once
// The main sequence: from the file browser to the command loop, the main
// screen's redraw and the menu.

namespace qv {

struct App;

// Never returns normally: every way out ends in exitProgram.
void runMainSequence(App& app);

// Analyses what is not valid, computes the SWR, redraws the main screen and
// clears the valid flags.
void refreshResponses(App& app);
// The whole main screen on the hidden page, then shown.
void redrawMainScreen(App& app);
// The two menu boxes (opened as pop-ups).
void showMenu(App& app);

} // namespace qv
