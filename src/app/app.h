#pragma once
// The program's one instance of every program-wide record: the engine's
// Model, the optimiser's working state, the screen geometry, the colour
// scheme, pop-ups and keys, the command loop's state, the response graph's
// curves, and the platform.  Screens and the shell
// take the App by reference; tests build their own App.

#include "analysis/model.h"
#include "app/loop_state.h"
#include "app/ui_state.h"
#include "design/bracket.h"
#include "design/settings.h"
#include "graphics/colour_scheme.h"
#include "graphics/response_graph.h"
#include "graphics/screen_geometry.h"
#include "optimiser/search_state.h"
#include "platform/platform.h"

#include <string>

namespace qv {

struct App : Model {
    explicit App(Platform& p) : platform(p) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Platform& platform;
    Display& display() { return platform.display(); }

    ScreenGeometry screen;
    ColorScheme scheme; // the four palettes; the settings file holds their colours
    UiState ui;
    LoopState loop;
    SearchState search;
    BracketSettings bracket;              // the Bracket dialog's values; cleared when a design is read
    DualDrivenOptions dualOptionsAtStart; // the dual-driven options as the settings file gave them
    std::string commandLine;              // upper-cased, as typed

    // The Graph command's curves and reference graph: kept for the whole run,
    // across design loads (pointCount is NFREQ).
    GraphSweep graph;
    // "P" numbers the plot files it writes: the number the next one gets.
    int plotCounter = 0;
};

// The settings file with the colour scheme: read at start-up, and written
// by the Options dialog's "Save Options" and the colour chooser's "S".
void loadAllSettings(App& app);
void saveAllSettings(App& app);

} // namespace qv
