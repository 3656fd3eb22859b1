// Placeholder for the moment-method export body (file names ending in "T").
// The export writer replaces this file with the real body; until then such a
// file holds the title and the notes only.

#include "design/design_file.h"

namespace qv {

void writeExportBody(DesignContext& /*context*/, std::string& /*out*/) {}

} // namespace qv
