/*
 * Tallies how often each of the 64 colours occurs in kColourOrder and expects one apiece.
 */
#include "graphics/colour_order.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ColourOrder, VisitsEachOfThe64ColoursOnce) {
    std::array<int, 64> seen{};
    for (auto c : kColourOrder)
        ++seen[static_cast<std::size_t>(c)];
    for (int n : seen)
        EXPECT_EQ(n, 1);
}

} // namespace
} // namespace qv
