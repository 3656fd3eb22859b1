#pragma once
// File names as the user types them: splitting into directory, name,
// extension and trailing argument.

#include <string>

namespace qv {

struct SplitName {
    std::string dir; // up to and including the last ":", "\" or "/"
    std::string name;
    std::string ext; // from the last "." on
    std::string arg; // from the last blank on, left-trimmed
};

// Trims, upper-cases and splits text; a text with "*" or "?" counts as empty.
SplitName splitName(const std::string& text);

} // namespace qv
