#pragma once
// The engine's observer on the screen: the analysis counter on the status
// line (at every analysis outside a search, at each refresh and at the end
// while one runs), the key check of a running search (Up and Down rescale the sketches
// and redraw with the best design; any other key stops the search and, when
// it is another command, runs next), the progress text, the throttled
// refresh of the best design, and the figures under a dialog box.

#include "analysis/observer.h"
#include "platform/platform.h"

#include <string>
#include <string_view>

namespace qv {

struct App;

class ScreenObserver : public EngineObserver {
  public:
    explicit ScreenObserver(App& app) : m_app(app) {}

    void analysisCounted(const Model& model) override;
    KeyCheck checkKey(Model& model) override;
    void progress(std::string_view text) override;
    void bestDesignChanged(Model& model) override;
    void searchStep(Model& model) override;
    void searchEnded(Model& model) override;
    void figuresChanged(Model& model) override;
    void convergenceBells() override;

  private:
    // The refresh happens at most once per UPDATE seconds; a request inside
    // the interval stays pending.
    void requestRefresh();
    void showBestDesign();
    void writeCount(Cell at, const std::string& text);

    App& m_app;
    double m_nextRefreshTime = 0.0; // seconds of the day
    bool m_refreshPending = false;
};

// Status line in the progress colour (13).
void showOptimiserStatus(App& app, std::string_view text);
// Redraws the whole main screen for the design now in app.design.
void redrawOptimiserScreen(App& app);
// Redraws the response figures (under any open box); nothing while an
// optimisation runs (its own throttled refresh shows the best design).
void refreshOptimiserFigures(App& app);

} // namespace qv
