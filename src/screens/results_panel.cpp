// The main screen's results panel: the figure columns start at text columns
// 9, 34 and 59, from row 5 (row 2 when the sketches are elevation half
// plots).  The main screen draws sketches, antenna, then the figures, so the
// figures' text cells cover the sketch lines they cross.

#include "screens/results_panel.h"

#include "analysis/analysis.h"
#include "app/app.h"
#include "base/picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

// Monochrome screens draw everything in the one foreground attribute.
int pen(const App& app, int colour) {
    return app.screen.colour ? colour : 15;
}

int firstShown(const App& app) {
    return app.design.band.firstShown();
}
int lastShown(const App& app) {
    return app.design.band.lastShown();
}

int topRow(const App& app) {
    return app.loop.sketchForm == SketchForm::ElevationHalf ? 2 : 5;
}

int figureColumn(int f) {
    return f == kFrequencyLow ? 9 : f == kFrequencyMid ? 34 : 59;
}

void writeAt(App& app, int row, int col, const std::string& text) {
    app.display().writeText(Cell{row, col}, text);
}

} // namespace

MainPanel mainPanel(App& app) {
    return MainPanel{app.display(), app.screen,          app.loop.view,
                     app,           app.loop.sketchForm, app.loop.currentScale};
}

// Every figure keeps to its picture's width: a number too wide for it (a
// frequency of 1e30 MHz, a reference curve of FOM's huge numbers) shows its
// overflow form cut to the field, never over the field beside it.
FigureLine frequencyLine(double mhz) {
    if (mhz < 1000.0) return {1, formatPictureInField("###.### MHz", mhz)};
    return {0, formatPictureInField("####.### MHz", mhz)};
}

FigureLine gainLine(double g, const std::string& unit) {
    if (g > -10.0) return {2, formatPictureInField("##.## &", g, unit)};
    return {1, formatPictureInField("###.## &", g, unit)};
}

FigureLine frontToBackLine(double fb) {
    if (fb > -10.0) return {3, formatPictureInField("##.## dB", fb)};
    return {2, formatPictureInField("###.## db", fb)};
}

FigureLine impedanceLine(double r, double x) {
    const std::string s = x < 0.0 ? "-" : "+";
    const double ax = std::fabs(x);
    if (r < 100.0) {
        const std::string xs = ax < 100.0 ? formatNumberInField(ax, 4, 1) : formatNumberInField(ax, 3, 0);
        return {2, formatNumberInField(r, 4, 1) + s + "j" + xs};
    }
    const std::string xs = ax < 100.0 ? formatNumberInField(ax, 2, 0) : formatNumberInField(ax, 3, 0);
    return {3, formatNumberInField(r, 3, 0) + s + "j" + xs};
}

void drawResults(App& app) {
    Display& d = app.display();
    const int r0 = topRow(app);
    const bool dBi = app.env.dBi;
    const double offset = dBi ? 0.0 : kDbdOffset;
    const std::string unit = dBi ? "dBi" : "dBd";
    const GroundMode ground = app.design.ground.mode;
    const bool adjusting = app.analysis.search == SearchActivity::MatchAdjusting;
    d.resetClip();
    d.setColour(pen(app, 2));
    for (int f = firstShown(app); f <= lastShown(app); ++f) {
        const Response& r = app.analysis.responses.response[static_cast<std::size_t>(f)];
        const int c = figureColumn(f);
        auto put = [&](int row, const FigureLine& l) { writeAt(app, row, c + l.offset, l.text); };
        put(r0, frequencyLine(static_cast<double>(app.design.band.ofIndex(f))));
        put(r0 + 1, gainLine(static_cast<double>(r.gain) - offset, unit));
        put(r0 + 2, frontToBackLine(shownFrontToBack(app, f)));
        put(r0 + 3, impedanceLine(r.resistance, r.reactance));
        if (!adjusting && ground == GroundMode::Height) {
            const double el = static_cast<double>(app.analysis.elevationAngle);
            writeAt(app, r0 + 6, c + 5, formatPictureInField(el < 10.0 ? "#.#\xF8" : "##.#\xF8", el));
        } else if (!adjusting && ground == GroundMode::FreeSpace && app.env.fom != ReferenceCurve::Off) {
            writeAt(app, r0 + 6, c + 3, formatPictureInField("##.# dB", referenceCurveDifference(app, f)));
        }
    }
    // The SWR row, Mid first.
    const int order[3] = {kFrequencyMid, kFrequencyLow, kFrequencyHigh};
    for (int f : order) {
        if (f < firstShown(app) || f > lastShown(app)) continue;
        const float swr = app.analysis.responses.response[static_cast<std::size_t>(f)].swr;
        writeAt(app, r0 + 4, figureColumn(f) + 4, formatPictureInField("##.##", swr));
    }
}

} // namespace qv
