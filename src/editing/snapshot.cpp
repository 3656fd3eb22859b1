// The design snapshot keeps the best (or reference) design aside: positions,
// half-lengths, the element currents of its last solution with the power
// reference, the response figures of all four frequency indexes, the match
// frequency and the phasing-line impedance.  The optimiser restores it after
// every probe and failed trial, the response graph after its sweep, and the
// error handler before it writes "OUT.YAG".

#include "editing/snapshot.h"

#include "shell/app.h"

namespace qv {

void saveSnapshot(App& app) {
    DesignSnapshot& s = app.editing.snapshot;
    const Design& d = app.design;
    const AnalysisState& a = app.analysis;
    s.elementCount = d.elementCount;
    for (int e = 0; e <= kMaxElements; ++e) {
        const auto i = static_cast<std::size_t>(e);
        s.position[i] = d.elements[i].position;
        s.halfLength[i] = d.elements[i].halfLength;
        s.currentRe[i] = a.currents.re[i];
        s.currentIm[i] = a.currents.im[i];
    }
    for (std::size_t f = 1; f <= 4; ++f) {
        const Response& r = a.responses.response[f];
        s.response[f] = SnapshotResponse{r.resistance, r.reactance, r.swr, r.gain, r.frontToBack};
    }
    s.match = d.band.match;
    s.phasingLineZ = d.phasingLineZ;
    s.powerReference = a.powerReference;
    s.saved = true;
    app.optimiser.referenceMerit = app.optimiser.meritValue;
}

void restoreSnapshot(App& app, SnapshotPart part) {
    const DesignSnapshot& s = app.editing.snapshot;
    if (!s.saved) return;
    Design& d = app.design;
    for (int e = 0; e <= kMaxElements; ++e) {
        const auto i = static_cast<std::size_t>(e);
        d.elements[i].position = s.position[i];
        d.elements[i].halfLength = s.halfLength[i];
    }
    if (part == SnapshotPart::Geometry) return;
    for (std::size_t f = 1; f <= 4; ++f) {
        Response& r = app.analysis.responses.response[f];
        const SnapshotResponse& v = s.response[f];
        r.resistance = v.resistance;
        r.reactance = v.reactance;
        r.swr = v.swr;
        r.gain = v.gain;
        r.frontToBack = v.frontToBack;
    }
    d.band.match = s.match;
    d.phasingLineZ = s.phasingLineZ;
}

void restoreSnapshotCurrents(App& app) {
    const DesignSnapshot& s = app.editing.snapshot;
    if (!s.saved) return;
    AnalysisState& a = app.analysis;
    a.currents.re = s.currentRe;
    a.currents.im = s.currentIm;
    a.powerReference = s.powerReference;
}

bool snapshotSaved(const App& app) { return app.editing.snapshot.saved; }

void resetFixedMarks(App& app) {
    EditingState& st = app.editing;
    st.fixedMarks.fill(false);
    st.fixedMarks[4] = !app.design.dualDriven; // the driven element's length
    st.positionColumnFixed = false;
    st.lengthColumnFixed = false;
}

bool positionFixed(const App& app, int element) {
    const int mark = 2 * element - 1;
    return mark >= 1 && mark <= 2 * kMaxElements && app.editing.fixedMarks[static_cast<std::size_t>(mark)];
}

bool lengthFixed(const App& app, int element) {
    const int mark = 2 * element;
    return mark >= 1 && mark <= 2 * kMaxElements && app.editing.fixedMarks[static_cast<std::size_t>(mark)];
}

} // namespace qv
