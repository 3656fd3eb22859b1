// The design record's own operations.

#include "design/design.h"

#include "design/design_context.h"
#include "design/design_file.h"

namespace qv {

void resetDesignDefaults(DesignContext& context) {
    Design& d = context.design;
    d.dualDriven = false;
    d.ground.mode = GroundMode::FreeSpace;
    d.permeability = 0.0f; // replaced by 1 when the file is read
    d.phasingLineZ = 0.0f; // replaced by 230
    d.feedZ = 0.0f;        // replaced by 200
    d.resistivity = 4.01e-08f;
    d.analysisCount = 0;
    context.match.type = MatchType::Transformer;
}

float elementPhysicalHalfLength(const Element& e) {
    double sum = 0.0;
    for (int k = 1; k <= e.taper.sectionCount && k <= kMaxSections; ++k) {
        sum += static_cast<double>(e.taper.length[static_cast<std::size_t>(k)]);
    }
    return static_cast<float>(sum);
}

} // namespace qv
