#pragma once

#include <string_view>

namespace qv {

// Shown on the file browser screen and by qv --version.
inline constexpr std::string_view kVersionBanner{"  QV 5.10 "};

} // namespace qv
