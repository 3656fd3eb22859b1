#pragma once
// Code page 437 characters of the dialogs, as one-character strings.

#include <string_view>

namespace qv {

inline constexpr std::string_view kUpDownArrows{"\x18\x19", 2};
inline constexpr std::string_view kFullBlock{"\xdb", 1}; // the input cursor
inline constexpr std::string_view kMarker{"\xaf", 1};    // the field marker

} // namespace qv
