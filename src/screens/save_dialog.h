#pragma once
// The Save command: names the output file (a design file, an export file or
// the printer) and writes the design there.

namespace qv {

struct App;

void saveDesignDialog(App& app);

} // namespace qv
