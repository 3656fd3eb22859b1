#pragma once
// The design with the settings it is read, written and analysed under: what
// the design files, the analysis and the optimiser work on.  The program has
// one; a tool or a test builds its own.

#include "design/design.h"
#include "design/fixed_marks.h"
#include "design/match_settings.h"
#include "design/settings.h"

namespace qv {

struct DesignContext {
    Design design;
    UnitSystem units;
    AnalysisOptions options;
    TradeoffWeights tradeoffs;
    DualDrivenOptions dualOptions;
    EnvironmentSettings env;
    MatchSettings match;
    FixedMarks fixedMarks;
    GeometryBackup geometryBackup; // backupGeometry / restoreGeometry
    // A design file has been read far enough that its display unit is in
    // force: an error that ends the program writes "OUT.YAG".
    bool designLoaded = false;
};

} // namespace qv
