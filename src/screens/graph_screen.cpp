#include "screens/graph_screen.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "optimiser/response_sweep.h"
#include "screens/colour_chooser.h"
#include "screens/main_screen.h"
#include "ui/keys.h"

#include <string>
#include <vector>

namespace qv {

namespace {

GraphPoint graphPoint(const SweepPoint& p, double gainOffset) {
    return GraphPoint{p.frequency, static_cast<float>(static_cast<double>(p.gain) - gainOffset),
                      p.frontToBack, p.swr, p.resistance};
}

// The design the graph belongs to: its directory and file name as loaded.
GraphSource graphSource(const App& app) {
    const std::string& path = app.loop.designPath;
    const std::size_t slash = path.find_last_of('/');
    GraphSource source;
    source.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    source.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    source.analysisCount = app.design.analysisCount;
    return source;
}

// While the sweep runs: each point is stored, folded into the extremes and
// drawn at once; a key ends the sweep (F8 and Space are dropped, they would
// act on a graph that is not there yet) and is handled as a graph key.
class SweepScreen : public EngineObserver {
  public:
    SweepScreen(App& app, const std::vector<SweepPoint>& points, double gainOffset)
        : m_app(app), m_points(points), m_gainOffset(gainOffset) {}

    void sweepPointDone(Model&, int index) override {
        GraphSweep& g = m_app.graph;
        const GraphPoint point = graphPoint(m_points[static_cast<std::size_t>(index)], m_gainOffset);
        g.currentCurves.push_back(point);
        foldPoint(g.panels, point);
        drawGraphSegment(m_app.display(), m_app.screen, g, index);
        m_app.platform.present();
    }

    KeyCheck checkKey(Model&) override {
        const int key = readKey(m_app);
        if (key == Key::None || key == Key::F8 || key == Key::Space) return KeyCheck::Continue;
        stopKey = key;
        return KeyCheck::Stop;
    }

    int stopKey = 0;

  private:
    App& m_app;
    const std::vector<SweepPoint>& m_points;
    double m_gainOffset;
};

// Back to the main screen after the design and its figures are restored.
void leaveGraph(App& app, bool twoPages, int mainPage) {
    Display& d = app.display();
    d.resetClip();
    if (!twoPages) {
        // The graph covered the only page: the main loop recomputes and draws.
        d.clearScreen();
        app.loop.recomputeNeeded = true;
        app.loop.fullRedrawRequested = true;
    } else if (app.graph.graphMode == GraphMode::Saved) {
        // Both pages hold a graph now.
        app.loop.fullRedrawRequested = true;
        app.loop.menuRedrawRequested = true;
        redrawMainScreen(app);
    } else {
        // The main screen is still on its page.
        if (app.screen.colour) installPalette(d, app.scheme[PaletteKind::Main]);
        d.setDrawPage(mainPage);
        d.setShowPage(mainPage);
        app.loop.displayPage = static_cast<std::int16_t>(mainPage);
    }
    app.platform.present();
}

} // namespace

void showResponseGraph(App& app) {
    Display& d = app.display();
    const ScreenGeometry& screen = app.screen;
    GraphSweep& g = app.graph;
    const bool twoPages = screen.hiRes && d.pageCount() > 1;
    const int mainPage = d.showPage();
    const double gainOffset = app.env.dBi ? 0.0 : kDbdOffset;
    g.gainUnit = app.env.dBi ? "dBi" : "dBd";
    const GraphSource source = graphSource(app);

    SweepSession session = beginResponseSweep(app);
    std::vector<SweepPoint> points;
    SweepScreen sweepScreen(app, points, gainOffset);
    EngineObserver* const programObserver = app.observer;
    bool complete = false;
    try {
        resetExtremes(g.panels);
        for (const SweepPoint& p : session.bandPoints)
            foldPoint(g.panels, graphPoint(p, gainOffset));
        g.currentLow = session.low;
        g.currentHigh = session.high;

        if (twoPages) d.setDrawPage(1 - mainPage);
        d.resetClip();
        d.clearScreen();
        g.graphMode = GraphMode::Sweeping;
        markAllPanels(g.panels);
        g.currentCurves.clear();
        drawGraphAxes(d, screen, g);
        if (twoPages) {
            if (screen.colour) installPalette(d, app.scheme[PaletteKind::Graph]);
            d.setShowPage(d.drawPage());
        }
        app.platform.present();

        points.reserve(static_cast<std::size_t>(g.pointCount));
        app.observer = &sweepScreen;
        complete = sweepResponses(app, session, g.pointCount, points);
        app.observer = programObserver;
    } catch (...) {
        // An error ends the program with OUT.YAG: the design must be the one
        // the graph started from.
        app.observer = programObserver;
        endResponseSweep(app, session);
        throw;
    }
    // The first complete graph of a run is the reference until F8 replaces it.
    if (complete && g.savedLow == 0.0f) saveAsReference(g, source);
    clampExtremes(g.panels);
    const bool redraw = markPanelsLeavingAxes(g.panels);
    g.graphMode = GraphMode::Current;
    if (redraw) drawGraph(d, screen, g);

    for (int key = sweepScreen.stopKey;; key = 0) {
        if (key == Key::None) {
            app.platform.present();
            key = readKeyBlocking(app);
        }
        if (key == Key::F8 && twoPages) {
            saveAsReference(g, source);
            break;
        }
        if (key == Key::Space && twoPages) {
            if (g.savedLow == 0.0f) break;
            if (g.graphMode == GraphMode::Saved) {
                const int other = 1 - d.showPage();
                d.setDrawPage(other);
                d.setShowPage(other);
            } else {
                drawReferenceGraphs(d, screen, g, source);
            }
            continue;
        }
        if (key == Key::F5 && screen.colour) {
            d.setColour(15);
            d.setCursor(Cell{19, 58});
            chooseColours(app, PaletteKind::Graph);
            break;
        }
        if (key == Key::F10 && twoPages) {
            printShownScreen(app, {.squeeze = false,
                                   .framed = false,
                                   .heading = graphPrintHeading(app.graph.graphMode, app.design.title)});
            continue;
        }
        if (key == 'h') break;
        if (!isCommandLetter(key) && key != Key::Esc && key != Key::Enter && twoPages) {
            drawGraphKeyBox(d, screen);
            continue;
        }
        // Another command runs next; Esc only leaves.
        if (key != Key::Esc) app.ui.pendingCommand = app.ui.keyLower;
        break;
    }

    endResponseSweep(app, session);
    leaveGraph(app, twoPages, mainPage);
}

} // namespace qv
