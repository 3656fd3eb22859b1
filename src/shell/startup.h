#pragma once
#include <string>
#include <vector>

namespace qv {

// The whole program: command-line tools (a first word starting with "--"),
// then start-up, the command-line modes and the main sequence.  Returns the
// exit status.
int runQv(int argc, char** argv);

} // namespace qv
