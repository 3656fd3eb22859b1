#pragma once
#include <string>
#include <vector>

namespace qv {

// qv --optimise FILE.YAG [-o OUT.YAG] [--json]: the Optimize command run to
// convergence on a design file; prints the figures before and after, the
// analyses and the time, and writes the result.  Returns the exit status.
int runOptimiseTool(const std::vector<std::string>& args);

} // namespace qv
