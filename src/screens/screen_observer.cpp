// The engine's observer on the screen, and the optimiser's and the dialogs'
// view of the main screen: the progress text on the status line, the whole
// screen for the throttled refresh of the search, and the figures alone while
// a dialog box stands over them.

#include "screens/screen_observer.h"

#include "analysis/analysis.h"
#include "analysis/snapshot.h"
#include "app/app.h"
#include "matching/match_network.h"
#include "optimiser/merit.h"
#include "screens/main_screen.h"
#include "screens/results_panel.h"
#include "ui/keys.h"
#include "ui/popup.h"

#include <memory>
#include <string>

namespace qv {

namespace {

constexpr int kCounterColour = 11;

// Runs a display step of a running search on the App and puts the engine's
// records (the design, the analysis state with its caches and patterns, the
// snapshot, the merit, the analysis count) back afterwards, so that what the
// screen shows, and how often, never changes the search.  The display's own
// analyses are neither counted nor key-checked.
template <class Draw> void drawKeepingEngineState(App& app, Draw draw) {
    const auto kept = std::make_unique<Model>(static_cast<const Model&>(app)); // large: not on the stack
    app.observer = &nullObserver();
    app.analysis.search = SearchActivity::None;
    draw();
    static_cast<Model&>(app) = *kept;
}

} // namespace

void ScreenObserver::analysisCounted(const Model& model) {
    // While a search or a match adjustment runs, the count is shown when the
    // screen is refreshed and when it ends, not at every analysis: drawing it
    // cost a twentieth of an analysis.
    if (model.analysis.search != SearchActivity::None) return;
    // The status line shows the count after "Yagi": only the last digit
    // changes, except at every tenth analysis.
    const std::string digits = std::to_string(model.design.analysisCount);
    if (model.design.analysisCount % 10 != 0)
        writeCount(Cell{25, static_cast<int>(digits.size()) + 5}, digits.substr(digits.size() - 1));
    else
        writeCount(Cell{25, 6}, digits);
}

void ScreenObserver::writeCount(Cell at, const std::string& text) {
    Display& display = m_app.display();
    const int previousColour = display.colour();
    if (m_app.screen.colour) display.setColour(kCounterColour);
    display.writeText(at, text);
    display.setColour(previousColour);
}

KeyCheck ScreenObserver::checkKey(Model& model) {
    const int key = readKey(m_app);
    if (key == Key::None) return KeyCheck::Continue;
    AnalysisState& s = model.analysis;
    if (s.search == SearchActivity::Optimising && (key == Key::Up || key == Key::Down)) {
        float& scale = m_app.loop.currentScale;
        scale = static_cast<float>(key == Key::Up ? double(scale) * 1.1 : double(scale) / 1.1);
        // The shown design is the best one, with its patterns in the first bank.
        drawKeepingEngineState(m_app, [&] {
            swapTrial(m_app);
            m_app.analysis.responses.patternBank = 0;
            redrawOptimiserScreen(m_app);
        });
        return KeyCheck::Continue;
    }
    if (key != m_app.ui.currentCommand) keepAsPendingCommand(m_app);
    return KeyCheck::Stop;
}

void ScreenObserver::progress(std::string_view text) {
    showOptimiserStatus(m_app, text);
}

void ScreenObserver::bestDesignChanged(Model&) {
    requestRefresh();
}

void ScreenObserver::searchStep(Model&) {
    if (m_refreshPending) requestRefresh();
}

void ScreenObserver::searchEnded(Model& model) {
    if (m_refreshPending) showBestDesign();
    m_refreshPending = false;
    m_nextRefreshTime = 0.0;
    writeCount(Cell{25, 6}, std::to_string(model.design.analysisCount));
}

void ScreenObserver::figuresChanged(Model& model) {
    refreshOptimiserFigures(m_app);
    if (model.analysis.search == SearchActivity::None && !m_app.display().isTextMode())
        writeCount(Cell{25, 6}, std::to_string(model.design.analysisCount));
}

void ScreenObserver::convergenceBells() {
    m_app.platform.bell();
    m_app.platform.delaySeconds(0.13);
    m_app.platform.bell();
}

void ScreenObserver::requestRefresh() {
    const double update = m_app.env.updateSeconds;
    const double now = m_app.platform.timeOfDaySeconds();
    // Past midnight the clock starts again from 0.
    if (m_nextRefreshTime > now + update + 1.0) m_nextRefreshTime = 0.0;
    if (now < m_nextRefreshTime) {
        m_refreshPending = true;
        return;
    }
    m_nextRefreshTime = now + update;
    if (m_refreshPending || update <= 0.0) {
        m_refreshPending = false;
        showBestDesign();
    } else {
        m_refreshPending = true;
    }
}

void ScreenObserver::showBestDesign() {
    drawKeepingEngineState(m_app, [this] {
        App& app = m_app;
        const std::int32_t count = app.design.analysisCount;
        app.analysis.responses.patternBank = 0;
        restoreSnapshot(app);
        if (!wholeBandOptimisation(app) && app.design.band.bandMode()) {
            analyseLow(app);
            analyseHigh(app);
            computeSwr(app);
        }
        restoreSnapshotCurrents(app);
        app.design.analysisCount = count; // the search's own count
        redrawOptimiserScreen(app);
    });
}

void showOptimiserStatus(App& app, std::string_view text) {
    showStatus(app, text, 13);
}

void redrawOptimiserScreen(App& app) {
    if (app.display().isTextMode()) return; // a test without a screen
    redrawMainScreen(app);
    app.platform.present();
}

void refreshOptimiserFigures(App& app) {
    if (app.search.running || app.display().isTextMode()) return;
    drawResults(app);
    app.platform.present();
}

} // namespace qv
