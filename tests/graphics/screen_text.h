#pragma once
// Reading the shown page's text back by text cell.

#include "platform/platform.h"

#include <string>

namespace qv {

// n characters of a row of the shown page from a 1-based column (UTF-8 aware).
inline std::string textAt(const Display& d, int row, int col, int n) {
    const std::string line = d.readBackText()[static_cast<std::size_t>(row - 1)];
    std::string out;
    int column = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len = 1;
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        ++column;
        if (column >= col && column < col + n) out += line.substr(i, len);
        i += len;
    }
    return out;
}

} // namespace qv
