// The painter of the Graph screen.
//
// Screen layout (text rows and columns of the 25 x 80 grid over the page):
// the gain panel upper left and F/B lower left, SWR upper right and the
// resistance lower right.  Row 13, between the upper and lower panels, holds
// the frequency scale of each half (left label, unit, right label).  The axis
// numbers stand left of each panel: gain and F/B in columns 1-2, SWR and
// resistance ending in column 42; the units stand vertically in column 2
// ("dB" and the gain unit's last letter) and the ohm sign in column 42.
//
// Inside a panel the drawing uses world coordinates: frequency from the low
// edge to the high edge, the curve's value from the axis bottom to its top.
// The grid is dots only: dotted vertical lines at the frequency ticks and
// dotted horizontal lines at the major steps of the value axis, their dots
// falling on each other's lines.

#include "graphics/response_graph.h"

#include "base/picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

constexpr int kMaxDots = 4000; // per grid line, against absurd ranges
constexpr char kOhmSign[] = "\xEA";

bool usableRange(double low, double high) {
    return std::isfinite(low) && std::isfinite(high) && high > low;
}

// The text right-aligned so that it ends in column lastColumn.
void writeRightAligned(Display& display, int row, int lastColumn, const std::string& text) {
    const int col = std::max(1, lastColumn + 1 - static_cast<int>(text.size()));
    display.writeText(Cell{row, col}, text);
}

// Clip rectangle and world window of one panel.
void selectPanel(Display& display, const GraphLayout& layout, GraphCurve curve, double low, double high,
                 const GraphPanel& panel) {
    display.setClip(panelRect(layout, curve));
    display.setWorld(World{low, static_cast<double>(panel.bottom)},
                     World{high, static_cast<double>(panel.top)});
}

void drawGrid(Display& display, const FrequencyScale& scale, double low, double high, const GraphPanel& panel,
              int dotColour) {
    const GridSteps grid = gridSteps(panel.top, panel.bottom);
    const double floorLine = panel.bottom + 0.0001;
    for (double x : frequencyTicks(scale, low, high)) {
        for (int i = 0; i < kMaxDots; ++i) {
            const double y = grid.firstDot - i * grid.minorStep;
            if (!(y > floorLine)) break;
            display.point(World{x, y}, dotColour);
        }
    }
    const double start = scale.firstTick - scale.tickStep;
    for (double y : majorLines(grid, panel.bottom)) {
        for (int j = 1; j <= kMaxDots; ++j) {
            const double x = start + j * scale.dotSpacing;
            if (!(x < high - 0.0001)) break;
            if (x > low + 0.0001) display.point(World{x, y}, dotColour);
        }
    }
}

struct LabelPlace {
    int row = 1;
    int col = 1;
};

LabelPlace labelPlace(GraphCurve curve) {
    switch (curve) {
    case GraphCurve::Gain:
        return {11, 6};
    case GraphCurve::FrontToBack:
        return {24, 6};
    case GraphCurve::Swr:
        return {11, 46};
    case GraphCurve::Resistance:
        return {24, 46};
    }
    return {};
}

} // namespace

double sweepFrequency(const GraphSweep& sweep, int k) {
    const double low = sweep.currentLow;
    const double high = sweep.currentHigh;
    if (sweep.pointCount < 2) return low;
    return low + static_cast<double>(k) / (sweep.pointCount - 1) * (high - low);
}

GraphLayout graphLayout(const ScreenGeometry& geometry) {
    switch (geometry.mode) {
    case 3:
        return GraphLayout{22, 354, 360, 2, 164, 182};
    case 2:
        return GraphLayout{20, 315, 320, 0, 94, 104};
    default:
        return GraphLayout{20, 315, 320, 2, 164, 182}; // 9 and 10
    }
}

PixelRect panelRect(const GraphLayout& layout, GraphCurve curve) {
    const bool right = curve == GraphCurve::Swr || curve == GraphCurve::Resistance;
    const bool lower = curve == GraphCurve::FrontToBack || curve == GraphCurve::Resistance;
    const int ox = right ? layout.dx : 0;
    const int oy = lower ? layout.dy : 0;
    return PixelRect{layout.x0 + ox, layout.y0 + oy, layout.x1 + ox, layout.y1 + oy};
}

int curveColour(const ScreenGeometry& geometry, GraphCurve curve) {
    return geometry.colour ? static_cast<int>(curve) + 1 : 3;
}

void drawGraphAxes(Display& display, const ScreenGeometry& geometry, GraphSweep& sweep) {
    const double low = sweep.currentLow;
    const double high = sweep.currentHigh;
    const GraphLayout layout = graphLayout(geometry);
    const FrequencyScale scale = frequencyScale(low, high);

    // Only a panel that is drawn again gets a new axis: the others keep the
    // axis their grid was drawn with, and the numbers printed below stay true.
    for (GraphCurve c : kGraphCurves) {
        GraphPanel& p = sweep.panels[c];
        if (p.redraw) {
            const AxisRange a = axisRange(c, p.maxValue, p.minValue);
            p.top = a.top;
            p.bottom = a.bottom;
        }
    }

    display.resetClip();
    if (geometry.colour) display.setColour(6);
    for (int half : {0, 40}) {
        display.writeText(Cell{13, scale.leftColumn + 3 + half}, scale.leftText);
        display.writeText(Cell{13, scale.unitColumn + half}, scale.unit);
        display.writeText(Cell{13, scale.rightColumn + 2 + half}, scale.rightText);
    }
    display.writeText(Cell{6, 2}, "d");
    display.writeText(Cell{7, 2}, "B");
    if (!sweep.gainUnit.empty())
        display.writeText(Cell{8, 2}, sweep.gainUnit.substr(sweep.gainUnit.size() - 1));
    display.writeText(Cell{19, 2}, "d");
    display.writeText(Cell{20, 2}, "B");
    display.writeText(Cell{19, 42}, kOhmSign);
    const GraphPanel& gain = sweep.panels[GraphCurve::Gain];
    const GraphPanel& fb = sweep.panels[GraphCurve::FrontToBack];
    display.writeText(Cell{1, 1}, formatNumberField(gain.top, 2, 0));
    display.writeText(Cell{12, 1}, formatNumberField(gain.bottom, 2, 0));
    writeRightAligned(display, 1, 42, shortestDecimal(sweep.panels[GraphCurve::Swr].top));
    display.writeText(Cell{12, 42}, "1");
    display.writeText(Cell{14, 1}, formatNumberField(fb.top, 2, 0));
    display.writeText(Cell{25, 1}, formatNumberField(fb.bottom, 2, 0));

    const bool usable = usableRange(low, high);
    for (GraphCurve c : kGraphCurves) {
        const GraphPanel& p = sweep.panels[c];
        if (!p.redraw) continue;
        const PixelRect rect = panelRect(layout, c);
        selectPanel(display, layout, c, low, high, p);
        if (sweep.graphMode == GraphMode::Current) display.clearClip(0);
        if (geometry.colour) display.setColour(7);
        if (usable) drawGrid(display, scale, low, high, p, display.colour());
        // The frame lies on the clip rectangle's edges, where the world
        // window puts (low, bottom) and (high, top).
        display.rectangle(Pixel{0, 0}, Pixel{rect.right - rect.left, rect.bottom - rect.top}, 5);
        if (geometry.colour) display.setColour(8);
        display.resetClip();
        const LabelPlace at = labelPlace(c);
        display.writeText(Cell{at.row, at.col}, panelLabel(c));
        if (c == GraphCurve::Resistance) {
            if (geometry.colour) display.setColour(6);
            writeRightAligned(display, 14, 42, shortestDecimal(p.top));
            writeRightAligned(display, 25, 42, shortestDecimal(p.bottom));
        }
    }
}

void drawGraphSegment(Display& display, const ScreenGeometry& geometry, const GraphSweep& sweep, int k) {
    const std::vector<GraphPoint>& points =
        sweep.graphMode == GraphMode::Saved ? sweep.savedCurves : sweep.currentCurves;
    const double low = sweep.currentLow;
    const double high = sweep.currentHigh;
    if (k < 1 || k >= static_cast<int>(points.size()) || !usableRange(low, high)) return;
    const GraphPoint& a = points[static_cast<std::size_t>(k - 1)];
    const GraphPoint& b = points[static_cast<std::size_t>(k)];
    const GraphLayout layout = graphLayout(geometry);
    for (GraphCurve c : kGraphCurves) {
        const GraphPanel& p = sweep.panels[c];
        if (!p.redraw) continue;
        selectPanel(display, layout, c, low, high, p);
        display.line(World{a.frequency, curveValue(a, c)}, World{b.frequency, curveValue(b, c)},
                     curveColour(geometry, c));
    }
    display.resetClip();
}

void drawGraphCurves(Display& display, const ScreenGeometry& geometry, const GraphSweep& sweep) {
    const std::size_t n =
        (sweep.graphMode == GraphMode::Saved ? sweep.savedCurves : sweep.currentCurves).size();
    for (std::size_t k = 1; k < n; ++k)
        drawGraphSegment(display, geometry, sweep, static_cast<int>(k));
}

void drawGraph(Display& display, const ScreenGeometry& geometry, GraphSweep& sweep) {
    drawGraphAxes(display, geometry, sweep);
    if (sweep.graphMode != GraphMode::Current && geometry.hiRes) display.setShowPage(display.drawPage());
    drawGraphCurves(display, geometry, sweep);
}

void saveAsReference(GraphSweep& sweep, const GraphSource& current) {
    sweep.savedCurves = sweep.currentCurves;
    sweep.savedDirectory = current.directory;
    sweep.savedFileName = current.fileName;
    sweep.savedAnalysisCount = current.analysisCount;
    sweep.savedLow = sweep.currentLow;
    sweep.savedHigh = sweep.currentHigh;
}

GraphHeadings graphHeadings(const GraphSource& current, const GraphSweep& sweep) {
    const bool sameName = current.fileName == sweep.savedFileName;
    if (sameName && current.directory == sweep.savedDirectory)
        return {"Yagi " + std::to_string(current.analysisCount),
                "Yagi " + std::to_string(sweep.savedAnalysisCount)};
    if (sameName) return {current.directory + current.fileName, sweep.savedDirectory + sweep.savedFileName};
    return {current.fileName, sweep.savedFileName};
}

void drawReferenceGraphs(Display& display, const ScreenGeometry& geometry, GraphSweep& sweep,
                         const GraphSource& current) {
    if (display.pageCount() < 2) return;
    const GraphHeadings headings = graphHeadings(current, sweep);
    foldPoints(sweep.panels, sweep.savedCurves);

    std::swap(sweep.currentLow, sweep.savedLow);
    std::swap(sweep.currentHigh, sweep.savedHigh);
    const int referencePage = 1 - display.showPage();
    display.setDrawPage(referencePage);
    display.clearScreen();
    sweep.graphMode = GraphMode::Saved;
    markAllPanels(sweep.panels);
    drawGraph(display, geometry, sweep);
    drawGraphHeading(display, geometry, headings.reference);

    display.setDrawPage(1 - referencePage);
    std::swap(sweep.currentLow, sweep.savedLow);
    std::swap(sweep.currentHigh, sweep.savedHigh);
    display.clearScreen();
    sweep.graphMode = GraphMode::Current;
    markAllPanels(sweep.panels);
    drawGraph(display, geometry, sweep);
    drawGraphHeading(display, geometry, headings.current);
    sweep.graphMode = GraphMode::Saved;
}

void drawGraphHeading(Display& display, const ScreenGeometry& geometry, std::string_view heading) {
    if (geometry.colour) display.setColour(15);
    // A heading longer than the row keeps its end, where the file name is.
    if (heading.size() > 80) heading.remove_prefix(heading.size() - 80);
    writeRightAligned(display, 1, 80, std::string(heading));
}

std::vector<std::string> graphKeyBoxLines(const ScreenGeometry& geometry) {
    std::vector<std::string> lines;
    if (geometry.colour) lines.emplace_back("  F5    Change Colors ");
    lines.emplace_back("  F8    Save Graph    ");
    lines.emplace_back("  F10   Print Screen  ");
    lines.emplace_back(" Space  Switch Graphs ");
    lines.emplace_back("  Esc   Exit Graph    ");
    return lines;
}

void drawGraphKeyBox(Display& display, const ScreenGeometry& geometry) {
    const std::vector<std::string> lines = graphKeyBoxLines(geometry);
    if (geometry.colour) display.setColour(15);
    const std::string bar(22, '\xC4');
    int row = 10;
    display.writeText(Cell{row++, 30}, "\xDA" + bar + "\xBF");
    for (const std::string& line : lines)
        display.writeText(Cell{row++, 30}, "\xB3" + line + "\xB3");
    display.writeText(Cell{row, 30}, "\xC0" + bar + "\xD9");
}

std::string graphPrintHeading(GraphMode mode, std::string_view title) {
    if (mode == GraphMode::Saved) return {};
    const std::size_t blanks = title.size() < 80 ? (80 - title.size()) / 2 : 0;
    std::string heading = "\r\n\x1bx1";
    heading += std::string(blanks, ' ');
    heading += title;
    heading += "\r\n\x1bx0";
    return heading;
}

} // namespace qv
