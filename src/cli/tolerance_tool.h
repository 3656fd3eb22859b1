#pragma once
// qv --tolerance FILE.YAG [--length MM] [--position MM] [--diameter PERCENT]
//                          [--runs N] [--seed S] [--json]

#include <string>
#include <vector>

namespace qv {

int runToleranceTool(const std::vector<std::string>& args);

} // namespace qv
