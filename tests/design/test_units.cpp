// Lengths read with their unit suffixes.

#include "design/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

// Checks that nextNumber turns a token into metres by its suffix, or by the display unit when it
// has none, and hands back the token as read.
TEST(Units, NextNumberConvertsBySuffixToMetres) {
    UnitSystem inches; // the default display unit: inches
    const float wavelength = 2.0f;
    struct Case {
        const char* token;
        double metres;
    };
    // With a wavelength of 2 m, 0.5w is 0.5 x 2 = 1 m.
    const Case cases[] = {
        {"12.5mm", 0.0125}, {"3cm", 0.03},        {"10in", 10 / 39.37}, {"2ft", 2 / 3.280833},
        {"3m", 3.0},        {"6'", 6 / 3.280833}, {"8\"", 8 / 39.37},   {"0.5w", 1.0},
        {"14", 14 / 39.37}, {"7/8in", 7 / 39.37}, {"2MM", 0.002},       {"%1234.5", 1234.5 / 39.37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        int pos = 0;
        std::string token;
        const float value = nextNumber(c.token, pos, inches, wavelength, &token);
        EXPECT_EQ(token, c.token);
        EXPECT_TRUE(std::fabs(value - c.metres) <= 1e-6 * std::max(1.0, c.metres)) << value;
    }
}

TEST(Units, NextNumberInTheDisplayUnitAndAtTheEndOfTheLine) {
    UnitSystem mm;
    mm.lengthPerMetre = 1000.0f;
    int pos = 0;
    std::string token = "x";
    EXPECT_FLOAT_EQ(nextNumber("250 ", pos, mm, 2.0f, &token), 0.25f);
    EXPECT_EQ(token, "250");
    // The same pos carries on after the first token, so just the trailing blank is left: the value
    // is 0 and the token is emptied.
    EXPECT_EQ(nextNumber("250 ", pos, mm, 2.0f, &token), 0.0f);
    EXPECT_EQ(token, "");
}

} // namespace
} // namespace qv
