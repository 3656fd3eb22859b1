#pragma once
// The program's one instance of every program-wide record: the engine's
// Model, the optimiser's working state, the screen geometry, palettes, pop-ups
// and keys, the command loop's state, and the platform.  Screens and the shell
// take the App by reference; tests build their own App.

#include "analysis/model.h"
#include "app/loop_state.h"
#include "app/ui_state.h"
#include "design/bracket.h"
#include "design/settings.h"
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
    Palettes palettes;
    UiState ui;
    LoopState loop;
    SearchState search;
    BracketSettings bracket;              // the Bracket dialog's values; cleared when a design is read
    DualDrivenOptions dualOptionsAtStart; // the dual-driven options as the settings file gave them
    std::string commandLine;              // upper-cased, as typed
};

} // namespace qv
