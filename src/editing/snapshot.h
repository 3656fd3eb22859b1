#pragma once
// The design snapshot: the best or reference design with its currents and
// figures, which the optimiser, the response graph, the element table and the
// error handler copy aside and back.  And the fixed marks of the optimiser.

namespace qv {

struct App;

// Which part of the snapshot restoreSnapshot brings back.
enum class SnapshotPart {
    All,       // positions, half-lengths, response figures, match frequency, phasing-line Z
    Geometry,  // positions and half-lengths only
};

// Copies positions, half-lengths and element currents, the response figures of
// every frequency, the match frequency, the phasing-line impedance and the
// power reference aside; makes referenceMerit = meritValue.
void saveSnapshot(App& app);
void restoreSnapshot(App& app, SnapshotPart part = SnapshotPart::All);
// Copies the element currents and the power reference back into the solution.
void restoreSnapshotCurrents(App& app);
// True once a snapshot has been saved (referenceMerit is then meaningful).
bool snapshotSaved(const App& app);

// Clears every fixed mark and both column toggles, then fixes the length of
// element 2 when the design has one driven element.
void resetFixedMarks(App& app);

// Fixed marks of element e (1..50): mark 2e-1 fixes the position, 2e the length.
bool positionFixed(const App& app, int element);
bool lengthFixed(const App& app, int element);

} // namespace qv
