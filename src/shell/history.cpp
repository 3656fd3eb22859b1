// The design history ring.  Values are kept as singles, the precision of the
// design fields, so an unchanged design always compares equal to its entry.

#include "shell/history.h"

#include "app/app.h"
#include "screens/results_panel.h"

#include <cmath>

namespace qv {

namespace {

constexpr int kSlot = DesignHistory::kSlotSize;
constexpr int kLastSlot = DesignHistory::kValues - kSlot;

int nextSlot(int s) {
    return s == kLastSlot ? 0 : s + kSlot;
}
int previousSlot(int s) {
    return s == 0 ? kLastSlot : s - kSlot;
}

float flag(bool b) {
    return b ? -1.0f : 0.0f;
}

} // namespace

void historyUpdateMatch(App& app) {
    DesignHistory& h = app.loop.history;
    h.values[static_cast<std::size_t>(h.current + 3)] = app.design.band.match;
}

void historyStore(App& app) {
    DesignHistory& h = app.loop.history;
    const Design& d = app.design;
    auto at = [&](int i) -> float& { return h.values[static_cast<std::size_t>(h.current + i)]; };
    at(0) = static_cast<float>(d.analysisCount);
    at(1) = flag(d.dualDriven);
    at(2) = d.phasingLineZ;
    at(4) = static_cast<float>(d.elementCount);
    for (int e = 1; e <= d.elementCount && e <= kMaxElements; ++e) {
        at(5 + 2 * (e - 1)) = d.elements[static_cast<std::size_t>(e)].position;
        at(6 + 2 * (e - 1)) = d.elements[static_cast<std::size_t>(e)].halfLength;
    }
    h.newest = h.current;
    historyUpdateMatch(app);
}

void historyReset(App& app) {
    DesignHistory& h = app.loop.history;
    h.oldest = 0;
    h.current = 0;
    historyStore(app);
}

bool historyStoreIfChanged(App& app) {
    DesignHistory& h = app.loop.history;
    const Design& d = app.design;
    auto at = [&](int i) { return h.values[static_cast<std::size_t>(h.current + i)]; };
    bool same = at(1) == flag(d.dualDriven) && at(2) == d.phasingLineZ && at(3) == d.band.match &&
                at(4) == static_cast<float>(d.elementCount);
    for (int e = 1; same && e <= d.elementCount && e <= kMaxElements; ++e) {
        same = at(5 + 2 * (e - 1)) == d.elements[static_cast<std::size_t>(e)].position &&
               at(6 + 2 * (e - 1)) == d.elements[static_cast<std::size_t>(e)].halfLength;
    }
    if (same) return false;
    h.current = static_cast<std::int16_t>(nextSlot(h.current));
    if (h.current == h.oldest) h.oldest = static_cast<std::int16_t>(nextSlot(h.oldest)); // the ring is full
    historyStore(app);
    return true;
}

void historyRestore(App& app, int s) {
    DesignHistory& h = app.loop.history;
    Design& d = app.design;
    auto at = [&](int i) { return h.values[static_cast<std::size_t>(s + i)]; };

    // The recomputation that follows counts its analyses again; the offset
    // brings the count back to what it showed when the entry was made.
    const int dual = d.dualDriven ? -1 : 0;
    const int band = d.band.bandMode() ? -1 : 0;
    const int k = (dual + 3) * band - 1;
    d.analysisCount = static_cast<std::int32_t>(std::lround(static_cast<double>(at(0)) + k));

    d.dualDriven = std::lround(at(1)) != 0;
    d.phasingLineZ = at(2);
    d.band.match = at(3);
    long n = std::lround(at(4));
    if (n < 1) n = 1;
    if (n > kMaxElements) n = kMaxElements;
    d.elementCount = static_cast<std::int16_t>(n);
    for (int e = 1; e <= d.elementCount; ++e) {
        d.elements[static_cast<std::size_t>(e)].position = at(5 + 2 * (e - 1));
        d.elements[static_cast<std::size_t>(e)].halfLength = at(6 + 2 * (e - 1));
    }
    if (app.loop.currentElement > d.elementCount) app.loop.currentElement = d.elementCount;

    app.loop.view = antennaViewFor(app.screen, app.design);
    // Figures computed for the design before the restore do not describe this one.
    for (Response& r : app.analysis.responses.response)
        r.valid = 0;
    app.loop.recomputeNeeded = true;
    app.loop.skipMatchAdjust = true;
    // The boxes are forgotten, not closed: the redraw paints over them and
    // shows the menu again if it was up.
    if (app.ui.popupLevel != 0) app.loop.menuRedrawRequested = true;
    app.ui.popupLevel = 0;
}

bool undo(App& app, HistoryJump jump) {
    DesignHistory& h = app.loop.history;
    if (h.current == h.oldest) return false;
    h.current = jump == HistoryJump::ToEnd ? h.oldest : static_cast<std::int16_t>(previousSlot(h.current));
    historyRestore(app, h.current);
    return true;
}

bool redo(App& app, HistoryJump jump) {
    DesignHistory& h = app.loop.history;
    if (h.current == h.newest) return false;
    h.current = jump == HistoryJump::ToEnd ? h.newest : static_cast<std::int16_t>(nextSlot(h.current));
    historyRestore(app, h.current);
    return true;
}

} // namespace qv
