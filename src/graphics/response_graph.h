#pragma once
// The painter of the Graph screen: four panels (gain, F/B, SWR, resistance)
// against frequency, with their dotted grids, frames, axis numbers, the
// frequency scale between the upper and lower panels, the curves of a sweep,
// the reference graph on the second page, the headings and the key box.
//
// The screen that owns the sweep gathers the points, keeps a GraphSweep and
// calls these functions; nothing here reads keys or runs an analysis.  A
// sweep pass goes:
//   resetExtremes, foldPoint of the three band points, markAllPanels,
//   clear the drawing page, drawGraphAxes (graphMode Sweeping), show the page,
//   then for every point k: append to currentCurves, foldPoint, and for k > 0
//   drawGraphSegment(k);
//   afterwards clampExtremes, markPanelsLeavingAxes, graphMode Current, and
//   when a panel is marked drawGraph (only the marked panels are redrawn).

#include "graphics/graph_axes.h"
#include "graphics/screen_geometry.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Sweeping: the current graph is being computed and drawn point by point;
// Current: the current graph redrawn from currentCurves; Saved: the
// reference graph is drawn and both display pages hold a complete graph.
enum class GraphMode : int { Sweeping = 0, Current = 1, Saved = 2 };

// The graph screen's data for the whole run; the reference graph survives
// between visits and design loads.
struct GraphSweep {
    int pointCount = 41;                   // NFREQ
    std::vector<GraphPoint> currentCurves; // the graph on screen, point k at index k
    std::vector<GraphPoint> savedCurves;   // the reference graph
    std::string savedDirectory;            // the reference design's directory and file name
    std::string savedFileName;
    std::int32_t savedAnalysisCount = 0;
    float savedLow = 0.0f; // 0: no reference graph yet
    float savedHigh = 0.0f;
    float currentLow = 0.0f; // the range of the graph being drawn
    float currentHigh = 0.0f;
    GraphMode graphMode = GraphMode::Sweeping;
    GraphPanels panels;
    std::string gainUnit = "dBd"; // "dBi" or "dBd": its last letter stands under "dB"
};

// Frequency of sweep point k: low + k / (pointCount - 1) * (high - low).
double sweepFrequency(const GraphSweep& sweep, int k);

// The four panel rectangles: x0..x1, y0..y1 is the gain panel; dx and dy
// move it right (SWR, resistance) and down (F/B, resistance).
struct GraphLayout {
    int x0 = 20;
    int x1 = 315;
    int dx = 320;
    int y0 = 2;
    int y1 = 164;
    int dy = 182;
};

GraphLayout graphLayout(const ScreenGeometry& geometry);
PixelRect panelRect(const GraphLayout& layout, GraphCurve curve);
// 1..4 in panel order on the colour display, 3 for every curve otherwise.
int curveColour(const ScreenGeometry& geometry, GraphCurve curve);

// One pass up to the curves, on the drawing page: the axes of the panels
// marked for redraw (the others keep theirs, so their numbers always match
// their grid), the frequency labels and axis numbers, and grid, frame and
// label of every marked panel (cleared first in Current mode).  Text colours
// are set only on the colour display; on the others the grid and the texts
// use the display's current colour.
void drawGraphAxes(Display& display, const ScreenGeometry& geometry, GraphSweep& sweep);
// The curve segments from point k - 1 to point k in every marked panel;
// the points come from savedCurves in Saved mode, else from currentCurves.
void drawGraphSegment(Display& display, const ScreenGeometry& geometry, const GraphSweep& sweep, int k);
void drawGraphCurves(Display& display, const ScreenGeometry& geometry, const GraphSweep& sweep);
// A whole pass from stored curves (Current or Saved): axes, then in Saved
// mode on a two-page display the drawing page is shown, then the curves.
void drawGraph(Display& display, const ScreenGeometry& geometry, GraphSweep& sweep);

// The design a graph belongs to.
struct GraphSource {
    std::string directory;
    std::string fileName;
    std::int32_t analysisCount = 0;
};

// F8: the current graph becomes the reference graph of this design.
void saveAsReference(GraphSweep& sweep, const GraphSource& current);

struct GraphHeadings {
    std::string current;
    std::string reference;
};

// "Yagi <count>" for each when both graphs belong to the same design file;
// directory and file name when only the file names agree; else the file names.
GraphHeadings graphHeadings(const GraphSource& current, const GraphSweep& sweep);

// The first Space with a reference graph: folds the reference into the
// extremes (both graphs share their axes), draws the reference on the hidden
// page and shows it, then draws the current graph on the other page without
// showing it, each with its heading.  graphMode is Saved afterwards; further
// Space presses only flip the pages.  Needs a two-page display.
void drawReferenceGraphs(Display& display, const ScreenGeometry& geometry, GraphSweep& sweep,
                         const GraphSource& current);

// A heading on row 1 ending in column 80 (colour 15 on the colour display).
void drawGraphHeading(Display& display, const ScreenGeometry& geometry, std::string_view heading);

// The key box's lines without their frame; the F5 line on the colour display only.
std::vector<std::string> graphKeyBoxLines(const ScreenGeometry& geometry);
// The key box at row 10, column 30, 24 columns wide with a single-line frame.
void drawGraphKeyBox(Display& display, const ScreenGeometry& geometry);

// The printer heading of an F10 print: empty in Saved mode, else the title
// centred in letter-quality print between line ends.
std::string graphPrintHeading(GraphMode mode, std::string_view title);

} // namespace qv
