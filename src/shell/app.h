#pragma once
// The program's one instance of every program-wide record.  Code that needs a
// record takes the App by reference; tests build their own App.

#include "analysis/analysis_state.h"
#include "design/design.h"
#include "editing/editing_state.h"
#include "graphics/graphics_state.h"
#include "matching/match_settings.h"
#include "optimiser/optimiser_state.h"
#include "platform/platform.h"
#include "shell/loop_state.h"
#include "shell/screen_geometry.h"
#include "shell/settings.h"
#include "shell/ui_state.h"

#include <string>

namespace qv {

// Recovery points and the error handler's own state.
struct ErrorState {
    bool firstMatchGuard = false;
    bool secondMatchGuard = false;
    bool saveDialogActive = false;
    bool readingDesignFile = false;
    bool designLoaded = false; // a display unit is in force: write "OUT.YAG" on an error
};

struct App {
    explicit App(Platform& p) : platform(p) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Platform& platform;
    Display& display() { return platform.display(); }

    // Shell
    ScreenGeometry screen;
    EnvironmentSettings env;
    Palettes palettes;
    ErrorState errors;
    UiState ui;
    LoopState loop;
    std::string commandLine; // upper-cased, as typed

    // Design and program-wide settings
    Design design;
    GeometryBackup geometryBackup; // backupGeometry / restoreGeometry
    UnitSystem units;
    AnalysisOptions options;
    TradeoffWeights tradeoffs;
    DualDrivenOptions dualOptions;

    // Subsystems' own records
    AnalysisState analysis;
    MatchSettings match;
    OptimiserState optimiser;
    EditingState editing;
    GraphicsState graphics;
};

} // namespace qv
