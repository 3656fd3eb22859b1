#pragma once
#include <string>
#include <vector>

namespace qv {

// The command-line tools: args[0] is the tool ("--report", "--optimise", ...).
// Returns the exit status; messages go to stdout and stderr.
int runTool(const std::vector<std::string>& args);

} // namespace qv
