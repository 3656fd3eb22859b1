#pragma once

#include "design/design.h"

#include <array>
#include <cstdint>

namespace qv {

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

// The design snapshot, the fixed marks and the state of the editing dialogs.
struct EditingState {
    DesignSnapshot snapshot;
    std::array<bool, 2 * kMaxElements + 1> fixedMarks{}; // 1..100
    bool positionColumnFixed = false;
    bool lengthColumnFixed = false;
};

} // namespace qv
