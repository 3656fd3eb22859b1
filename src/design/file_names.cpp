// Typed file names: directory, name, extension and trailing argument.

#include "design/file_names.h"

#include "base/tokens.h"

namespace qv {

SplitName splitName(const std::string& text) {
    SplitName out;
    std::string t = upperCase(trimBlanks(text));
    if (t.find_first_of("*?") != std::string::npos) t.clear();
    // Everything after the first blank is the argument, kept whole.
    const auto blank = t.find(' ');
    if (blank != std::string::npos) {
        out.arg = trimBlanks(t.substr(blank));
        t.erase(blank);
    }
    const auto separator = t.find_last_of(":\\/");
    if (separator != std::string::npos) {
        out.dir = t.substr(0, separator + 1);
        t.erase(0, separator + 1);
    }
    const auto dot = t.rfind('.');
    if (dot != std::string::npos) {
        out.ext = t.substr(dot);
        t.erase(dot);
    }
    out.name = t;
    return out;
}

} // namespace qv
