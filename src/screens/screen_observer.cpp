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

#include <string>

namespace qv {

namespace {

constexpr int kCounterColour = 11;

} // namespace

void ScreenObserver::analysisCounted(const Model& model) {
    // The status line shows the count after "Yagi": only the last digit
    // changes, except at every tenth analysis.
    const std::string digits = std::to_string(model.design.analysisCount);
    Display& display = m_app.display();
    const int previousColour = display.colour();
    if (m_app.screen.colour) display.setColour(kCounterColour);
    if (model.design.analysisCount % 10 != 0)
        display.writeText(Cell{25, static_cast<int>(digits.size()) + 5}, digits.substr(digits.size() - 1));
    else
        display.writeText(Cell{25, 6}, digits);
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
        swapTrial(model);
        const std::int16_t trialBank = s.responses.patternBank;
        s.responses.patternBank = 0;
        redrawOptimiserScreen(m_app);
        s.responses.patternBank = trialBank;
        swapTrial(model);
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

void ScreenObserver::searchEnded(Model&) {
    if (m_refreshPending) showBestDesign();
    m_refreshPending = false;
    m_nextRefreshTime = 0.0;
}

void ScreenObserver::figuresChanged(Model&) {
    refreshOptimiserFigures(m_app);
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
    App& app = m_app;
    AnalysisState& a = app.analysis;
    const std::int16_t bank = a.responses.patternBank;
    a.responses.patternBank = 0;
    restoreSnapshot(app);
    if (!wholeBandOptimisation(app) && app.design.band.bandMode()) {
        analyseLow(app);
        if (!a.stopRequested) analyseHigh(app);
        computeSwr(app);
    }
    restoreSnapshotCurrents(app);
    redrawOptimiserScreen(app);
    a.responses.patternBank = bank;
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
