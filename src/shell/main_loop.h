#pragma once
// The main sequence: from the file browser to the command loop.

namespace qv {

struct App;

// Never returns normally: every way out ends in exitProgram.
void runMainSequence(App& app);

} // namespace qv
