#pragma once
// The design snapshot: the best or reference design with its currents and
// figures, which the optimiser, the response graph, the element table and the
// error handler copy aside and back.

#include "design/design.h"

#include <array>
#include <cstdint>

namespace qv {

struct Model;

// The figures of one frequency index kept with the snapshot.
struct SnapshotResponse {
    float resistance = 0.0f;
    float reactance = 0.0f;
    float swr = 0.0f;
    float gain = 0.0f;
    float frontToBack = 0.0f;
};

// The saved best or reference design (element 0 and frequency index 0 unused).
struct DesignSnapshot {
    bool saved = false;
    std::int16_t elementCount = 0;
    std::array<float, kMaxElements + 1> position{};
    std::array<float, kMaxElements + 1> halfLength{};
    std::array<float, kMaxElements + 1> currentRe{};
    std::array<float, kMaxElements + 1> currentIm{};
    std::array<SnapshotResponse, 5> response{};
    float match = 0.0f;
    float phasingLineZ = 0.0f;
    float powerReference = 0.0f;
};

// Which part of the snapshot restoreSnapshot brings back.
enum class SnapshotPart {
    All,      // positions, half-lengths, response figures, match frequency, phasing-line Z
    Geometry, // positions and half-lengths only
};

// Copies positions, half-lengths and element currents, the response figures of
// every frequency, the match frequency, the phasing-line impedance and the
// power reference aside; makes referenceMerit = meritValue.
void saveSnapshot(Model& model);
void restoreSnapshot(Model& model, SnapshotPart part = SnapshotPart::All);
// Copies the element currents and the power reference back into the solution.
void restoreSnapshotCurrents(Model& model);
// True once a snapshot has been saved (referenceMerit is then meaningful).
bool snapshotSaved(const Model& model);

} // namespace qv
