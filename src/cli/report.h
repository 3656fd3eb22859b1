#pragma once
// The figures of the main screen as a record: what `qv --report` prints, what
// `qv --optimise` prints before and after, and what tests of the main screen
// compare against.

#include "design/design.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

struct App;
class Platform;

struct ReportFrequency {
    int index = 2;                 // 1 Low, 2 Mid, 3 High
    std::string name = "mid";      // "low", "mid", "high"
    double mhz = 0.0;
    double gainDbi = 0.0;
    double frontToBackDb = 0.0;    // as the results panel shows it
    double resistance = 0.0;       // ohms
    double reactance = 0.0;
    double swr = 0.0;
};

struct Report {
    std::string title;
    int elements = 0;
    double boomM = 0.0;
    GroundMode ground = GroundMode::FreeSpace;
    double distanceM = 0.0;        // height or stacking distance, 0 in free space
    std::vector<ReportFrequency> frequencies; // the shown frequencies, Low first
    double merit = 0.0;
    long analyses = 0;
};

// A headless App for the command-line tools: no window, an empty key script,
// the environment settings and "qv.ini" read as the program reads them.
struct ToolSession {
    std::unique_ptr<Platform> platform;
    std::unique_ptr<App> app;
};
ToolSession openToolSession();

// Reads the design file and prepares the analysis as the main sequence does
// after loading.  A file that cannot be read raises the design-file error.
void loadDesignForTool(App& app, const std::string& path);

// What the command loop's first entry computes after loading: Low, High (and
// the match impedance for a transformer), Mid, the SWR, the automatic match
// frequency adjustment and the figure of merit.
void analyseAsAfterLoading(App& app);

// The loop entry's match re-tuning: snapshot, adjustMatchFrequency,
// currents of the snapshot, merit saved with the snapshot.
void adjustMatchAsLoopEntry(App& app);

// The record of the figures now in app (no analysis is run).
Report computeReport(App& app);

// Text: one line per shown frequency as the main screen shows it (gain in
// dBd unless DB=DBI), then the figure of merit and the analysis count.
std::string reportText(const Report& report, bool dBi);
// JSON: gain always in dBi.
std::string reportJson(const Report& report);

// JSON string literal of program text (code page 437), with escapes.
std::string jsonString(const std::string& cp437);

} // namespace qv
