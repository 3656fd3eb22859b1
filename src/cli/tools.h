#pragma once
#include <string>
#include <vector>

namespace qv {

// The command-line tools: args[0] is the tool ("--report", "--optimise", ...).
// Returns the exit status; messages go to stdout and stderr.
int runTool(const std::vector<std::string>& args);

// What --help prints: every command-line mode, tool and option, and the
// environment settings.  A bad command line gets it on stderr (status 2).
std::string usageText();

} // namespace qv
